/*
 * Passes the sale's TEF calls to the TEF object that the finder returns at that moment. Every
 * forwarded call goes through tef(), which looks the object up anew and, once Ligar has named a
 * session, points its display and image callbacks at that session's screen. With no TEF the two
 * getters give null and the other forwarded calls do nothing. The brand choice and the dial-up
 * message open their own windows and need no TEF.
 */
#include "sale/screen/PortaTEFPrincipal.h"

#include "app/TEFPrincipal.h"
#include "app/TefDiscadoJanelas.h"
#include "platform/ui/PlataformaUi.h"
#include "sale/SaleSession.h"

#include <QFile>
#include <QTimer>

namespace zv::sale {

// The callbacks are set again on each lookup, so a TEF object created since the last call, or a
// newly linked session, is hooked up before it is used.
app::TTEFPrincipal *PortaTEFPrincipal::tef() {
    app::TTEFPrincipal *t = tef_ ? tef_() : nullptr;
    if (t && sessao_) {
        SaleSession *s = sessao_;
        t->OnDisplay = [s](const std::string &texto) { s->Imprime_display(texto, Cor::Branco); };
        t->OnExibeImagem = [s](const std::string &arquivo) {
            QFile f(QString::fromStdString(arquivo));
            // An image file that cannot be opened leaves the picture on screen as it was.
            if (f.open(QIODevice::ReadOnly))
                s->tela().FotoProduto(f.readAll());
        };
    }
    return t;
}

void PortaTEFPrincipal::Ligar(SaleSession &sessao) {
    sessao_ = &sessao;
}

tef::TFscTEFD *PortaTEFPrincipal::FscTEFD1() {
    auto *t = tef();
    return t ? &t->FscTEFD1 : nullptr;
}

tef::TVenda *PortaTEFPrincipal::Venda() {
    auto *t = tef();
    return t ? &t->Venda() : nullptr;
}

void PortaTEFPrincipal::SetStatusVenda(tef::TStatusVenda status) {
    if (auto *t = tef())
        t->SetStatusVenda(status);
}

void PortaTEFPrincipal::ConfigurarTEF() {
    if (auto *t = tef())
        t->ConfigurarTEF();
}

void PortaTEFPrincipal::FinalizarVendaTef() {
    if (auto *t = tef())
        t->FinalizarVendaTef();
}

void PortaTEFPrincipal::CancelarVendaTef() {
    if (auto *t = tef())
        t->CancelarVendaTef();
}

void PortaTEFPrincipal::InterromperFluxo() {
    if (auto *t = tef())
        t->InterromperFluxo = true;
}

void PortaTEFPrincipal::ADM() {
    if (auto *t = tef())
        t->ADM();
}

int PortaTEFPrincipal::EscolheBandeiraTEF(bool cheque) {
    app::TfrmTef_Bandeira janela(cheque);
    if (auto *driver = platform::ui::PlataformaUi::Instancia().Driver()) {
        const platform::ui::InfoDialogo info{"Esolha a Bandeira do TEF:", "TEF - Bandeiras",
                                             platform::ui::InfoDialogo::Tipo::Pergunta, false};
        // The zero-delay timer fires only once exec() below runs its event loop, so the driver is
        // handed a window already open. With the window as context, the call is dropped if the
        // window goes first.
        QTimer::singleShot(0, &janela, [driver, info, &janela] { driver->Exibido(info, &janela); });
    }
    janela.exec();
    return janela.BandeiraTEF;
}

void PortaTEFPrincipal::MensagemTefDiscado(const std::array<std::string, 4> &linhas, int segundos) {
    app::TfrmMensagem janela;
    janela.Exibir(linhas, segundos);
}

} // namespace zv::sale
