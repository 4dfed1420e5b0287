// The main window's TEF answers: its three operator dialogs driven by the keys an operator presses, the
// menu of the order module, the "ECF" state and the pending-transaction question.

#include "BancoTeste.h"
#include "DriverTeste.h"

#include "app/TEFPrincipal.h"
#include "app/frExibeMensagem.h"
#include "app/frMenuTEF.h"
#include "app/frObtemCampo.h"
#include "platform/os/Paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

using namespace zv::app;
using namespace zv::tef;
using zv::test::BancoTeste;
using zv::test::DriverTeste;
namespace ui = zv::platform::ui;

namespace {

// A TEF window object on its own test bench, with a driver whose aoExibir hook acts on each dialog
// while it is open. The order of the members matters: tef is built from the bench's context and
// the sale, and destruction in reverse order drops it before both.
struct TefTeste {
    BancoTeste b{{"-firebird"}, false};
    DriverTeste driver;
    std::unique_ptr<TVenda> venda;
    std::unique_ptr<TTEFPrincipal> tef;
    TefTeste() {
        venda = std::make_unique<TVenda>(zv::platform::os::PastaDoPrograma() + "venda.ini");
        tef = std::make_unique<TTEFPrincipal>(*b.contexto, *venda, nullptr);
    }
};

// Message boxes shown meanwhile (the size warnings) are closed with OK.
bool fecharCaixa(QWidget *janela) {
    // The cast gives null for a window of another class, so the hook can pass whatever dialog it
    // receives.
    if (auto *caixa = qobject_cast<QMessageBox *>(janela)) {
        // Queued on the event loop, so the hook returns before the box closes. With the box as
        // context object, the call is dropped if the box is destroyed first.
        QTimer::singleShot(0, caixa, [caixa] { caixa->accept(); });
        return true;
    }
    return false;
}

} // namespace

// The chosen item comes back counted from zero: the key "2" picks "2 - DEBITO" and gives 1. No
// Enter or OK is sent in the first menu, so the digit alone must close it.
TEST(TEFPrincipal, MenuNumeradoFechaComODigito) {
    TefTeste t;
    bool okPresente = false;
    t.driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *janela) {
        auto *menu = static_cast<TFormMenuTEF *>(janela);
        // Read inside the hook because the buttons are visible only while the menu is open; the
        // result is checked after the call returns.
        okPresente = menu->btOK->isVisible() && !menu->btVoltar->isVisible();
        QTest::keyClicks(menu->lbOpcoes, "2");
    };
    int item = 0;
    bool cancelado = false;
    t.tef->FscTEFD1PayGoWebExibeMenu("TIPO DE CARTAO", {"1 - CREDITO", "2 - DEBITO", "3 - VOUCHER"}, item,
                                     cancelado);
    EXPECT_EQ(item, 1);
    EXPECT_FALSE(cancelado);
    EXPECT_TRUE(okPresente);

    // Without numbers a digit chooses nothing: the operator moves and presses OK; Esc cancels.
    bool aindaAberto = false;
    t.driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *janela) {
        auto *menu = static_cast<TFormMenuTEF *>(janela);
        QTest::keyClicks(menu->lbOpcoes, "2");
        aindaAberto = menu->isVisible();
        QTest::keyClick(menu->lbOpcoes, Qt::Key_Down);
        menu->btOK->click();
    };
    // Back to 0, so that the 1 expected below comes from this menu: one press of Down from the
    // first row, then OK.
    item = 0;
    t.tef->FscTEFD1PayGoWebExibeMenu("REDE", {"CIELO", "REDE", "GETNET"}, item, cancelado);
    EXPECT_TRUE(aindaAberto);
    EXPECT_EQ(item, 1);
    EXPECT_FALSE(cancelado);
    t.driver.aoExibir = [](const ui::InfoDialogo &, QWidget *janela) {
        QTest::keyClick(janela, Qt::Key_Escape);
    };
    t.tef->FscTEFD1PayGoWebExibeMenu("REDE", {"CIELO", "REDE"}, item, cancelado);
    EXPECT_TRUE(cancelado);
}

TEST(TEFPrincipal, MenuNoModoMirvenasFicaComOItemPreSelecionado) {
    TefTeste t;
    t.b.CopiarBancoModelo();
    ASSERT_TRUE(t.b.CriarModulo()) << (t.b.erros.empty() ? "" : t.b.erros.front());
    t.b.Sql("UPDATE PARAMETROS SET MODULO_TIPO = 'Mirvenas'");
    t.b.v().ModuloAtivo = true;
    bool exibido = false;
    // If the menu did open, Esc would close it and let the test fail on exibido instead of
    // blocking in the call.
    t.driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *janela) {
        exibido = true;
        QTest::keyClick(janela, Qt::Key_Escape);
    };
    // A value other than 0 shows that the caller's preselected item is kept and not reset to the
    // first one.
    int item = 2;
    bool cancelado = false;
    t.tef->FscTEFD1PayGoWebExibeMenu("TIPO", {"A", "B", "C"}, item, cancelado);
    EXPECT_FALSE(exibido);
    EXPECT_EQ(item, 2);
    EXPECT_FALSE(cancelado);
}

TEST(TEFPrincipal, MensagemContaOsSegundosEFechaSozinha) {
    TefTeste t;
    std::set<std::string> legendas;
    // Declared outside the hook because the hook returns while the message is still counting; a
    // local timer would die there and sample nothing.
    QTimer amostra;
    t.driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *janela) {
        auto *m = static_cast<TFormExibeMensagem *>(janela);
        QObject::connect(&amostra, &QTimer::timeout, m,
                         [&legendas, m] { legendas.insert(m->btOk->text().toStdString()); });
        // Sampling every 50 ms catches captions that last about a second each.
        amostra.start(50);
    };
    QElapsedTimer relogio;
    relogio.start();
    t.tef->PayGoWebExibeMensagem("APROVADA", tmOperador, 3000);
    amostra.stop();
    // The bounds around the 3000 ms asked leave room for timer granularity and a slow machine.
    EXPECT_GE(relogio.elapsed(), 2500);
    EXPECT_LT(relogio.elapsed(), 5000);
    EXPECT_TRUE(legendas.count("OK (2)")) << legendas.size();
    EXPECT_TRUE(legendas.count("OK (1)"));

    // A click on the message stops the count: the dialog then waits for OK.
    bool abertoDepois = false;
    t.driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *janela) {
        auto *m = static_cast<TFormExibeMensagem *>(janela);
        QTest::mouseClick(m->lMensagem, Qt::LeftButton);
        // Checked 1500 ms on, later than the 1000 ms given to the message: still being open proves
        // that the count stopped, and the caption is back to a plain "OK".
        QTimer::singleShot(1500, m, [&abertoDepois, m] {
            abertoDepois = m->isVisible() && m->btOk->text() == "OK";
            m->btOk->click();
        });
    };
    t.tef->PayGoWebExibeMensagem("APROVADA", tmOperador, 1000);
    EXPECT_TRUE(abertoDepois);

    // Without a time it waits for OK; a negative time only writes the display line.
    std::string display;
    t.tef->OnDisplay = [&](const std::string &texto) { display = texto; };
    bool esperou = false;
    t.driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *janela) {
        auto *m = static_cast<TFormExibeMensagem *>(janela);
        // With no time given, only this click ends the dialog; the pause before it shows that it
        // does not close at once.
        QTimer::singleShot(1200, m, [&esperou, m] {
            esperou = m->isVisible();
            m->btOk->click();
        });
    };
    t.tef->PayGoWebExibeMensagem("INSIRA O CARTAO", tmOperador, 0);
    EXPECT_TRUE(esperou);
    t.tef->PayGoWebExibeMensagem("PASSE O CARTAO", tmOperador, -1);
    EXPECT_EQ(display, "PASSE O CARTAO");
}

TEST(TEFPrincipal, CampoDeValorEmCentavos) {
    TefTeste t;
    std::string mostrado;
    t.driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *janela) {
        auto *c = static_cast<TFormObtemCampo *>(janela);
        // The letter is dropped and the digits fill from the cents: 1234 shows as "R$ 12,34",
        // while the answer carries only the digits "1234".
        QTest::keyClicks(c->edtResposta, "12a34");
        mostrado = c->edtResposta->text().toStdString();
        QTest::keyClick(c->edtResposta, Qt::Key_Return);
    };
    TFscTEFPGWebAPIDefinicaoCampo d;
    d.Titulo = "VALOR DO SAQUE";
    d.MascaraDeCaptura = "@.@@@.@@@,@@";
    std::string resposta;
    // Starts as true, so the false expected below must have been written by the call.
    bool validado = false, cancelado = true;
    t.tef->FscTEFD1PayGoWebObtemCampo(d, resposta, validado, cancelado);
    EXPECT_EQ(mostrado, "R$ 12,34");
    EXPECT_EQ(resposta, "1234");
    EXPECT_FALSE(cancelado);
}

TEST(TEFPrincipal, CampoComMascaraPedeTodasAsPosicoes) {
    TefTeste t;
    std::vector<std::string> passos;
    t.driver.aoExibir = [&](const ui::InfoDialogo &info, QWidget *janela) {
        // The size warning opened from inside the field dialog reaches this same hook, so it has
        // to be sorted out before the cast to TFormObtemCampo.
        if (fecharCaixa(janela)) {
            passos.push_back(info.texto);
            return;
        }
        auto *c = static_cast<TFormObtemCampo *>(janela);
        QTest::keyClicks(c->edtResposta, "1x23");
        passos.push_back(c->edtResposta->text().toStdString());
        QTest::keyClick(c->edtResposta, Qt::Key_Return); // ignored: 3 of 4
        passos.push_back(c->isVisible() ? "aberto" : "fechado");
        c->btOk->click(); // refused with the minimum size
        // The delay lets the warning be shown and closed first; the field must then still be open
        // with its text, ready for the missing digit.
        QTimer::singleShot(300, c, [c, &passos] {
            passos.push_back(c->isVisible() ? "aberto" : "fechado");
            QTest::keyClicks(c->edtResposta, "45");
            passos.push_back(c->edtResposta->text().toStdString());
            QTest::keyClick(c->edtResposta, Qt::Key_Return);
        });
    };
    TFscTEFPGWebAPIDefinicaoCampo d;
    d.Titulo = "VALIDADE DO CARTAO";
    d.MascaraDeCaptura = "@@/@@";
    d.TiposEntradaPermitidos = 1;
    std::string resposta;
    bool validado = false, cancelado = true;
    t.tef->FscTEFD1PayGoWebObtemCampo(d, resposta, validado, cancelado);
    // The mask has four positions. "1x23" loses the letter and shows "12/3"; Return and OK both
    // leave the field open; "45" adds only the 4, as the 5 has no position left. The answer drops
    // the slash.
    const std::vector<std::string> esperado = {"12/3", "aberto", "O Tamanho Mínimo para este campo e: 4",
                                               "aberto", "12/34"};
    EXPECT_EQ(passos, esperado);
    EXPECT_EQ(resposta, "1234");
    EXPECT_FALSE(cancelado);
}

TEST(TEFPrincipal, EstadoDoECFPeloStatusDaVenda) {
    TefTeste t;
    // Only a started sale and one in payment have letters of their own; waiting for the TEF
    // reports "L", just like a finished or free sale.
    const std::pair<TStatusVenda, const char *> casos[] = {{TStatusVenda::stsIniciada, "V"},
                                                           {TStatusVenda::stsEmPagamento, "P"},
                                                           {TStatusVenda::stsAguardandoTEF, "L"},
                                                           {TStatusVenda::stsFinalizada, "L"},
                                                           {TStatusVenda::stsLivre, "L"}};
    for (const auto &[status, letra] : casos) {
        t.tef->SetStatusVenda(status);
        std::string r;
        t.tef->FscTEFD1InfoECF(ineEstadoECF, r);
        EXPECT_EQ(r, letra);
    }
}

TEST(TEFPrincipal, PendenteDesconhecidaPerguntaAoOperador) {
    TefTeste t;
    for (const bool sim : {false, true}) {
        // One answer for the one question of each round: false first, then true.
        t.driver.respostas = {sim};
        TFscTEFDResp r;
        r.NSU = "999";
        r.Rede = "CIELO";
        // Neither expected code is 0, so the status must have been set from the operator's answer.
        uint32_t status = 0;
        t.tef->FscTEFD1PayGoWebAvaliarTransacaoPendente(status, "Transação Pendente.", r);
        EXPECT_EQ(status, sim ? 12833u : 12849u);
        ASSERT_FALSE(t.driver.vistos.empty());
        EXPECT_EQ(t.driver.vistos.back().texto, "Transação Pendente.\r\n\r\nConfirmar ?");
    }
}

TEST(TEFPrincipal, QRCodeEmBitmapNaFotoDoProduto) {
    TefTeste t;
    std::string arquivo;
    // The callback receives the path of a written file, not the image, so the test loads it back
    // from disk.
    t.tef->OnExibeImagem = [&](const std::string &a) { arquivo = a; };
    t.tef->FscTEFD1ExibeQRCode("abc");
    EXPECT_EQ(arquivo, zv::platform::os::PastaDoPrograma() + "qrcode.bmp");
    const QImage imagem(QString::fromStdString(arquivo));
    ASSERT_FALSE(imagem.isNull());
    // A version-1 code: 21 modules and a quiet zone of two on each side, one pixel per module.
    EXPECT_EQ(imagem.width(), 25);
    EXPECT_EQ(imagem.height(), 25);
    // With two pixels of margin, (1, 1) is the last of the quiet zone and (2, 2) is the corner
    // module of the finder pattern, which is dark in a QR code.
    EXPECT_EQ(QColor(imagem.pixel(1, 1)), QColor(Qt::white));
    EXPECT_EQ(QColor(imagem.pixel(2, 2)), QColor(Qt::black));
}

// A pending transaction's sale is its number, day and opening time: recorded and not cancelled confirms it;
// another day, another opening time or a cancelled coupon of the same number do not; a name of another
// form is not known (the operator is asked).
TEST(TEFPrincipal, VendaDaTransacaoPeloNumeroDiaEHora) {
    TefTeste t;
    t.b.CopiarBancoModelo();
    ASSERT_TRUE(t.b.CriarModulo()) << (t.b.erros.empty() ? "" : t.b.erros.front());
    t.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, DATA, HORA, CANCELADO, COD_CAIXA) VALUES "
            "('A', '000007', '2026-12-15', '10:11:12', 0, 1)");
    t.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, DATA, HORA, CANCELADO, COD_CAIXA) VALUES "
            "('B', '000008', '2026-12-15', '10:20:00', 1, 1)");
    struct Caso {
        const char *venda;
        // Three results: true for a recorded sale, false for one that is not, and no value when
        // the name cannot be read.
        std::optional<bool> gravada;
    };
    // The form is number|yyyymmdd|hhmmss, so the first case matches coupon A on 2026-12-15 at
    // 10:11:12. The next two differ by one day and by one second. The fourth matches coupon B in
    // full and fails only on CANCELADO 1. The last has three parts, but its day and time are too
    // short.
    const Caso casos[] = {{"000007|20261215|101112", true},  {"000007|20261214|101112", false},
                          {"000007|20261215|101113", false}, {"000008|20261215|102000", false},
                          {"000007", std::nullopt},          {"", std::nullopt},
                          {"000007|2026|1011", std::nullopt}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.venda);
        // An empty optional is not equal to false, so an unreadable name reported as "not
        // recorded" would fail here.
        EXPECT_EQ(t.tef->VendaGravada(c.venda), c.gravada);
    }
}
