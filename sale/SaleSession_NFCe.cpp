// The NFC-e of the sale as the screen sees it: the forced contingency of the menu and the lock on the
// coupon while its note may be valid (or while cards were charged for it).

#include "sale/SaleSession.h"

namespace zv::sale {

void SaleSession::btnmodocontingenciaClick() {
    emissao.ForcaContingencia = true;
    tela().MostrarModo("EM CONTINGENCIA", Cor::Vermelho);
    // For the rest of the program's run.
    QDateTime ate = relogio().Agora().addSecs(59'999'999'999'940LL);
    if (!ate.isValid())
        ate = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59));
    emissao.ContingenciaAte = ate;
}

bool SaleSession::CupomPresoAoDocumento() const {
    return notaPendente.NFCePendente > 0 || notaPendente.NotaEnviadaRetomada ||
           (cupomAberto.documento && cupomAberto.tipoDocumento != TipoDocumento::Comprovante);
}

bool SaleSession::CupomPresoAosCartoes(bool avisar) {
    if (!cupom.Aberto())
        return false;
    const std::string retido = cartoes.ValorRetido();
    if (retido.empty())
        return false;
    if (avisar) {
        bloqueio().Bloquear(false);
        dialogos().ExibeDialogo(retido, "TEF", app::tdtInfo);
    }
    return true;
}

bool SaleSession::DocumentoSendoEmitido(bool pagamento) {
    const bool notaValida =
        notaPendente.NFCePendente > 0 ||
        (!pagamento && ((cupomAberto.documento && cupomAberto.tipoDocumento != TipoDocumento::Comprovante) ||
                        notaPendente.NotaEnviadaRetomada));
    if (!notaValida || !cupom.Aberto())
        return false;
    Imprime_display("DOCUMENTO SENDO EMITIDO!", Cor::Amarelo);
    pausa().Pausar(1000);
    Imprime_display_anterior();
    return true;
}

} // namespace zv::sale
