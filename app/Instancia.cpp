#include "app/Instancia.h"

#include "app/Contexto.h"
#include "platform/os/Paths.h"
#include "platform/ui/PlataformaUi.h"

namespace zv::app {

namespace ui = platform::ui;

TInstancia::TInstancia() = default;
TInstancia::~TInstancia() = default;

namespace {

constexpr const char *kMsgComprovanteAberto =
    "Já existe uma sessão aberta apenas para comprovante não fiscal neste caixa.";

std::unique_ptr<QLockFile> Trava(const char *nome) {
    auto trava = std::make_unique<QLockFile>(QString::fromStdString(platform::os::PastaDoPrograma() + nome));
    trava->setStaleLockTime(0);
    if (trava->tryLock(0))
        return trava;
    return nullptr;
}

} // namespace

bool TInstancia::Decidir(TContexto &ctx) {
    // The receipt-only instance's coupon has one key on the data root: a second one would resume, end and
    // record the first one's coupon as its own.
    auto recusaComprovante = [&] {
        ui::CaixaMensagem(nullptr, kMsgComprovanteAberto, "Atenção", ui::InfoDialogo::Tipo::Erro);
        ctx.Terminar = true;
        return false;
    };
    auto comprovante = [&] {
        ctx.principal.InstanciaFiscal = 0;
        ctx.principal.InstanciaCupom = 0;
        titulo_ = kTituloComprovante;
        return true;
    };
    if (ctx.linha.somenteComprovante) {
        trava_ = Trava(kTravaComprovante);
        return trava_ ? comprovante() : recusaComprovante();
    }

    // The fiscal lock is the fiscal instance's alone, so a start next to a receipt-only one becomes fiscal.
    trava_ = Trava(kTravaFiscal);
    if (trava_) {
        ctx.principal.InstanciaFiscal = 1;
        ctx.principal.InstanciaCupom = 1;
        titulo_ = kTituloFiscal;
        return true;
    }
    const int lockum = ctx.frmmodulo ? ctx.frmmodulo->RetornaIntegerTabela("LOCKUM_APP", "PARAMETROS",
                                                                           "COD_CAIXA", ctx.modulo.CodCaixa)
                                     : 0;
    if (lockum == 1) {
        trava_ = Trava(kTravaComprovante);
        if (!trava_)
            return recusaComprovante();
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
