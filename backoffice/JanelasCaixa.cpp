#include "backoffice/JanelasCaixa.h"

#include "app/PortaJanelasCaixa.h"
#include "backoffice/frmCaixa_Abertura.h"
#include "backoffice/frmCaixa_Fechamento.h"
#include "backoffice/frmSangria.h"
#include "backoffice/frmSuprimento.h"

namespace zv::backoffice {

void RegistrarJanelasCaixa(DestinoComprovante destinoRelatorio, std::function<void()> encerrar) {
    auto &j = app::JanelasCaixaRegistradas();
    const DestinoComprovante destino = destinoRelatorio ? destinoRelatorio : ImpressoraPadrao();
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
    j.Fechamento = [destinoRelatorio, encerrar](app::TContexto &ctx, QWidget *pai, bool bFecharCaixa,
                                                std::function<bool()> senha,
                                                std::function<void()> menuFiscal) {
        TfrmCaixa_Fechamento frm(ctx, pai);
        frm.bFecharCaixa = bFecharCaixa;
        frm.Destino = destinoRelatorio;
        frm.SenhaSupervisor = std::move(senha);
        frm.MenuFiscal = std::move(menuFiscal);
        if (encerrar)
            frm.EncerrarPrograma = encerrar;
        frm.exec();
    };
}

} // namespace zv::backoffice
