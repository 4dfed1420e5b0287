/*
 * Fills the program's registry of document windows with four functions, each of which builds its
 * window as a local object and runs it modally, so a call returns once the operator closes the
 * window, which is then destroyed; this must run before a registered window is opened.
 */
#include "backoffice/JanelasDocumentos.h"

#include "app/PortaJanelasDocumentos.h"
#include "backoffice/frmCupom_Menu.h"
#include "backoffice/frmMeios_Pagamento.h"
#include "backoffice/frmNotasComprovantes.h"
#include "backoffice/frmNotasconsumidor.h"

namespace zv::backoffice {

void RegistrarJanelasDocumentos() {
    auto &j = app::JanelasDocumentosRegistradas();
    j.GerenciadorNFCe = [](app::TContexto &ctx, QWidget *pai) {
        TfrmNotasconsumidor frm(ctx, pai);
        frm.exec();
    };
    j.ListaComprovantes = [](app::TContexto &ctx, QWidget *pai) {
        TfrmNotasComprovantes frm(ctx, pai);
        frm.exec();
    };
    j.ListaVendas = [](app::TContexto &ctx, QWidget *pai) {
        TfrmCupom_Menu frm(ctx, pai);
        frm.exec();
    };
    j.MeiosPagamento = [](app::TContexto &ctx, QWidget *pai) {
        TfrmMeios_Pagamento frm(ctx, pai);
        frm.exec();
    };
}

} // namespace zv::backoffice
