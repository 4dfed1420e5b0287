#include "sale/PortaEmissaoVenda.h"

#include "app/Contexto.h"
#include "sale/SaleSession.h"

namespace zv::sale {

AjustesEmissao AjustesDaVenda(SaleSession &sessao) {
    const EmissionState &e = sessao.emissao;
    return LerAjustesEmissao(sessao.dados(), sessao.modulo(), sessao.contexto().settings,
                             {e.ForcaContingencia, e.ContingenciaAte, e.MinutosContingencia});
}

void PortaEmissaoVenda::Progresso(const std::string &texto) {
    s_.Imprime_display(texto, Cor::Branco);
    s_.tela().Repintar();
}

void PortaEmissaoVenda::Atualiza() {
    s_.tela().Repintar();
}

void PortaEmissaoVenda::MostraModo(const std::string &texto, Cor cor) {
    s_.tela().MostrarModo(texto, cor);
}

void PortaEmissaoVenda::Mensagem(const std::string &texto, const std::string &titulo,
                                 platform::ui::InfoDialogo::Tipo tipo) {
    s_.dialogos().CaixaMensagem(texto, titulo, tipo);
}

bool PortaEmissaoVenda::Dialogo(const std::string &texto, const std::string &titulo,
                                app::TfrmDialogTipo tipo) {
    return s_.dialogos().ExibeDialogo(texto, titulo, tipo);
}

void PortaEmissaoVenda::LiberaEntrada() {
    s_.bloqueio().Bloquear(false);
}

QDateTime PortaEmissaoVenda::Agora() {
    return s_.relogio().Agora();
}

void PortaEmissaoVenda::VinculaNota(const RecoveryStore::NotaEnviada &nota,
                                    platform::db::Transaction *transacao) {
    if (transacao)
        s_.temp.GuardaNotaEnviada(nota, *transacao);
    else
        s_.temp.GuardaNotaEnviada(nota);
}

std::optional<RecoveryStore::NotaEnviada> PortaEmissaoVenda::NotaVinculada() {
    return s_.temp.LerNotaEnviada();
}

void PortaEmissaoVenda::MarcaNotaRespondida() {
    s_.temp.MarcaNotaRespondida();
}

void PortaEmissaoVenda::DesvinculaNota() {
    s_.notaPendente.Esquecer();
    if (s_.temp.LerNotaEnviada())
        s_.temp.GuardaDocumento(std::nullopt);
}

void PortaEmissaoVenda::AguardaNota(int numero) {
    s_.notaPendente.NFCePendente = numero;
}

void PortaEmissaoVenda::GuardaContingencia(const ContingenciaNFCe &contingencia) {
    EmissionState &e = s_.emissao;
    e.ForcaContingencia = contingencia.ForcaContingencia;
    e.ContingenciaAte = contingencia.ContingenciaAte;
    e.MinutosContingencia = contingencia.MinutosContingencia;
}

} // namespace zv::sale
