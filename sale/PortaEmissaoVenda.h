#pragma once

// The sale's side of issuing its document: the settings the confirmation reads once, and the port through
// which the emitters show their progress and reach the open coupon's recovery row.

#include "sale/AjustesEmissao.h"
#include "sale/PortaEmissao.h"

namespace zv::sale {

class SaleSession;

// The settings of the sale the session confirms, with the till's contingency period as it stands.
AjustesEmissao AjustesDaVenda(SaleSession &sessao);

class PortaEmissaoVenda : public PortaEmissao {
public:
    explicit PortaEmissaoVenda(SaleSession &sessao) : s_(sessao) {}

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
    SaleSession &s_;
};

} // namespace zv::sale
