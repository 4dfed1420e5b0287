#include "backoffice/JanelasDocumentos.h"

#include "app/JanelasDocumentos.h"
#include "backoffice/frmNotasconsumidor.h"

namespace zv::backoffice {

void RegistrarJanelasDocumentos() {
    auto &j = app::JanelasDocumentosRegistradas();
    j.GerenciadorNFCe = [](app::TContexto &ctx, QWidget *pai) {
        TfrmNotasconsumidor frm(ctx, pai);
        frm.exec();
    };
}

} // namespace zv::backoffice
