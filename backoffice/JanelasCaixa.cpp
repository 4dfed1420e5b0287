/*
 * Fills the program's table of till windows with functions that build a window on the stack, set
 * its options and run it modally. The destination and the ending function are captured by value,
 * so they stay valid after registration returns. Registration must come before the first use of an
 * entry, and a second one replaces the first.
 */
#include "backoffice/JanelasCaixa.h"

#include "app/PortaJanelasCaixa.h"
#include "backoffice/frmCaixa_Abertura.h"
#include "backoffice/frmCaixa_Fechamento.h"
#include "backoffice/frmSangria.h"
#include "backoffice/frmSuprimento.h"

namespace zv::backoffice {

void RegistrarJanelasCaixa(DestinoComprovante destinoRelatorio, std::function<void()> encerrar) {
    auto &j = app::JanelasCaixaRegistradas();
    // Each window prints to the default printer unless another destination was given.
    j.Sangria = [destinoRelatorio](app::TContexto &ctx, QWidget *pai, std::optional<int> supervisor) {
        TfrmSangria frm(ctx, pai);
        // Assigned when given, since an empty function would wipe out the window's own default.
        if (destinoRelatorio)
            frm.Destino = destinoRelatorio;
        frm.Supervisor = supervisor;
        frm.exec();
    };
    j.Suprimento = [destinoRelatorio](app::TContexto &ctx, QWidget *pai) {
        TfrmSuprimento frm(ctx, pai);
        if (destinoRelatorio)
            frm.Destino = destinoRelatorio;
        frm.exec();
    };
    j.Abertura = [destinoRelatorio, encerrar](app::TContexto &ctx, QWidget *pai) {
        TfrmCaixa_Abertura frm(ctx, pai);
        if (destinoRelatorio)
            frm.Destino = destinoRelatorio;
        if (encerrar)
            frm.EncerrarPrograma = encerrar;
        frm.exec();
    };
    j.Fechamento = [destinoRelatorio, encerrar](app::TContexto &ctx, QWidget *pai, bool bFecharCaixa,
                                                std::function<bool()> senha,
                                                std::function<void()> menuFiscal) {
        TfrmCaixa_Fechamento frm(ctx, pai);
        frm.bFecharCaixa = bFecharCaixa;
        // Assigned even when empty, unlike in the other windows: here an empty destination is
        // passed on as the choice of the receipt printer.
        frm.Destino = destinoRelatorio;
        frm.SenhaSupervisor = std::move(senha);
        frm.MenuFiscal = std::move(menuFiscal);
        // Without a given function the window keeps its own way of ending the program.
        if (encerrar)
            frm.EncerrarPrograma = encerrar;
        frm.exec();
    };
}

} // namespace zv::backoffice
