#pragma once

// The sale's side of issuing its document: the settings the confirmation reads once, and the port through
// which the emitters show their progress and reach the open coupon's recovery row.

#include "sale/AjustesEmissao.h"
#include "sale/PortaEmissao.h"

namespace zv::app {
class TContexto;
}

namespace zv::sale {

class NotaPendente;
class RecoveryStore;
class ServicosVenda;
struct EmissionState;

// The settings of the sale being confirmed, with the till's contingency period as it stands.
AjustesEmissao AjustesDaVenda(app::TContexto &contexto, const EmissionState &emissao);

class PortaEmissaoVenda : public PortaEmissao {
public:
    PortaEmissaoVenda(ServicosVenda &servicos, RecoveryStore &temp, NotaPendente &notaPendente,
                      EmissionState &emissao)
        : s_(servicos), temp_(temp), notaPendente_(notaPendente), emissao_(emissao) {}

    void Progresso(const std::string &texto) override;
    void Atualiza() override;
    void MostraModo(const std::string &texto, Cor cor) override;
    void Mensagem(const std::string &texto, const std::string &titulo,
                  platform::ui::InfoDialogo::Tipo tipo) override;
    bool Dialogo(const std::string &texto, const std::string &titulo, app::TfrmDialogTipo tipo) override;
    void LiberaEntrada() override;
    QDateTime Agora() override;
    void VinculaNota(const RecoveryStore::NotaEnviada &nota, platform::db::Transaction *transacao) override;
    std::optional<RecoveryStore::NotaEnviada> NotaVinculada() override;
    void MarcaNotaRespondida() override;
    void DesvinculaNota() override;
    void AguardaNota(int numero) override;
    void GuardaContingencia(const ContingenciaNFCe &contingencia) override;

private:
    ServicosVenda &s_;
    RecoveryStore &temp_;
    NotaPendente &notaPendente_;
    EmissionState &emissao_;
};

} // namespace zv::sale
