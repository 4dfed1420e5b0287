#include "backoffice/JanelasCaixa.h"

#include "app/JanelasCaixa.h"
#include "backoffice/frmCaixa_Abertura.h"
#include "backoffice/frmSangria.h"
#include "backoffice/frmSuprimento.h"

namespace zv::backoffice {

void RegistrarJanelasCaixa(DestinoComprovante destino, std::function<void()> encerrar) {
    auto &j = app::JanelasCaixaRegistradas();
    j.Sangria = [destino](app::TContexto &ctx, QWidget *pai, std::optional<int> supervisor) {
        TfrmSangria frm(ctx, pai);
        frm.Destino = destino;
        frm.Supervisor = supervisor;
        frm.exec();
    };
    j.Suprimento = [destino](app::TContexto &ctx, QWidget *pai) {
        TfrmSuprimento frm(ctx, pai);
        frm.Destino = destino;
        frm.exec();
    };
    j.Abertura = [destino, encerrar](app::TContexto &ctx, QWidget *pai) {
        TfrmCaixa_Abertura frm(ctx, pai);
        frm.Destino = destino;
        if (encerrar)
            frm.EncerrarPrograma = encerrar;
        frm.exec();
    };
}

} // namespace zv::backoffice
