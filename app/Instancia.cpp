#include "app/Instancia.h"

#include "app/Contexto.h"
#include "platform/os/Paths.h"
#include "platform/ui/PlataformaUi.h"

namespace zv::app {

namespace ui = platform::ui;

TInstancia::TInstancia() = default;
TInstancia::~TInstancia() = default;

bool TInstancia::Decidir(TContexto &ctx) {
    auto comprovante = [&] {
        ctx.principal.InstanciaFiscal = 0;
        ctx.principal.InstanciaCupom = 0;
        titulo_ = kTituloComprovante;
        return true;
    };
    if (ctx.linha.somenteComprovante)
        return comprovante();

    // Only a fiscal instance holds the lock, so a start next to a receipt-only one becomes fiscal.
    trava_ = std::make_unique<QLockFile>(
        QString::fromStdString(platform::os::PastaDoPrograma() + "zorvana-nfce.lock"));
    trava_->setStaleLockTime(0);
    if (trava_->tryLock(0)) {
        ctx.principal.InstanciaFiscal = 1;
        ctx.principal.InstanciaCupom = 1;
        titulo_ = kTituloFiscal;
        return true;
    }
    trava_.reset();

    const int lockum = ctx.frmmodulo ? ctx.frmmodulo->RetornaIntegerTabela("LOCKUM_APP", "PARAMETROS",
                                                                           "COD_CAIXA", ctx.modulo.CodCaixa)
                                     : 0;
    if (lockum == 1) {
        ui::CaixaMensagem(
            nullptr,
            "Já existe uma sessão aberta de NFC-e, por questões de segurança e integridade, será aberta "
            "uma instância apenas para comprovante não fiscal.",
            "Atenção", ui::InfoDialogo::Tipo::Erro);
        return comprovante();
    }
    ui::CaixaMensagem(nullptr, "Já existe uma sessão aberta do Aplicativo.", "Atenção",
                      ui::InfoDialogo::Tipo::Erro);
    ctx.Terminar = true;
    return false;
}

} // namespace zv::app
