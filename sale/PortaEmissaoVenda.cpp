/*
 * Passes the requests of a document's emission on to the sale: screen, dialogs, input lock and
 * clock through the services object, the bound note through the recovery store, and the awaited
 * number into the pending-note object. The port holds only references, so those objects must
 * outlive it. The contingency period makes a round trip: AjustesDaVenda hands it to the emission
 * and GuardaContingencia stores what comes back.
 */
#include "sale/PortaEmissaoVenda.h"

#include "app/Contexto.h"
#include "sale/CouponState.h"
#include "sale/NotaPendente.h"
#include "sale/ServicosVenda.h"

namespace zv::sale {

AjustesEmissao AjustesDaVenda(app::TContexto &contexto, const EmissionState &e) {
    // The three contingency values are passed by position, so their order here matters.
    return LerAjustesEmissao(*contexto.frmmodulo, contexto.modulo, contexto.settings,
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
    // With a transaction, the note is stored together with the other writes made in it, so they
    // stand or fall as one.
    if (transacao)
        temp_.GuardaNotaEnviada(nota, *transacao);
    else
        temp_.GuardaNotaEnviada(nota);
}

std::optional<RecoveryStore::NotaEnviada> PortaEmissaoVenda::NotaVinculada() {
    return temp_.LerNotaEnviada();
}

void PortaEmissaoVenda::MarcaNotaRespondida() {
    temp_.MarcaNotaRespondida();
}

void PortaEmissaoVenda::DesvinculaNota() {
    notaPendente_.Esquecer();
    // The pending note is forgotten in either case, but the stored document is cleared only when a
    // note is bound to it.
    if (temp_.LerNotaEnviada())
        temp_.GuardaDocumento(std::nullopt);
}

void PortaEmissaoVenda::AguardaNota(int numero) {
    notaPendente_.NFCePendente = numero;
}

void PortaEmissaoVenda::GuardaContingencia(const ContingenciaNFCe &contingencia) {
    // A reference to the shared state and not a copy, so the next call of AjustesDaVenda on it
    // sees these values.
    EmissionState &e = emissao_;
    e.ForcaContingencia = contingencia.ForcaContingencia;
    e.ContingenciaAte = contingencia.ContingenciaAte;
    e.MinutosContingencia = contingencia.MinutosContingencia;
}

} // namespace zv::sale
