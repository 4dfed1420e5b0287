/*
 * Drives the till's message boxes with simulated keys and checks the answers, the log and what is
 * on the screen. ExibeDialogo returns only once the box is answered, so the keys are sent from
 * inside: DriverTeste calls aoExibir with each box as it appears, or answers from respostas, and
 * lists the boxes shown in vistos. Other tests look at the input lock, the application-wide
 * cursor, the focus and the frame of the plain message box.
 */
#include "BancoTeste.h"
#include "DriverTeste.h"

#include "app/frmDialog.h"
#include "app/frmMsg_Operador.h"
#include "platform/ui/Cores.h"
#include "platform/ui/PlataformaUi.h"

#include <QLabel>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zv::app;
using zv::test::BancoTeste;
using zv::test::DriverTeste;
namespace ui = zv::platform::ui;

// The last argument of ExibeDialogo holds the box for one second, in which Enter and Esc do
// nothing. The two early keys must leave it open, and only the Enter sent at 1200 ms closes it,
// with true.
TEST(Dialogo, ErroComEsperaIgnoraEnterEEscPeloTempoDepoisConfirma) {
    BancoTeste b({}, false);
    DriverTeste driver;
    bool visivelDepoisDoPrimeiroEnter = false;
    QString legenda;
    driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *janela) {
        auto *d = static_cast<TfrmDialog *>(janela);
        legenda = d->btnConfirmar->text();
        QTest::keyClick(janela, Qt::Key_Return);
        QTest::keyClick(janela, Qt::Key_Escape);
        visivelDepoisDoPrimeiroEnter = janela->isVisible();
        // Fires 200 ms after the hold ends. Had an early key closed the box, the call would return
        // before the 1000 ms checked below.
        QTimer::singleShot(1200, janela, [janela] { QTest::keyClick(janela, Qt::Key_Return); });
    };
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_TRUE(ExibeDialogo(*b.contexto, "Falha na impressora", "Zorvana", tdtErro, false, 1));
    EXPECT_GE(relogio.elapsed(), 1000);
    EXPECT_TRUE(visivelDepoisDoPrimeiroEnter);
    EXPECT_EQ(legenda, "(Enter)\r\nSair");
}

TEST(Dialogo, PerguntaEscRespondeNaoEEnterSim) {
    BancoTeste b({}, false);
    DriverTeste driver;
    struct Caso {
        Qt::Key tecla;
        bool resposta;
    };
    // Key_Return is the main Enter and Key_Enter the one of the numeric keypad; both must say yes.
    for (const Caso c :
         {Caso{Qt::Key_Escape, false}, Caso{Qt::Key_Return, true}, Caso{Qt::Key_Enter, true}}) {
        bool cancelarVisivel = false;
        driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *janela) {
            // Read before the key is sent, since the key closes the box.
            cancelarVisivel = static_cast<TfrmDialog *>(janela)->btnCancelar->isVisible();
            QTest::keyClick(janela, c.tecla);
        };
        EXPECT_EQ(ExibeDialogo(*b.contexto, "Confirma?", "Zorvanatec", tdtPergunta), c.resposta);
        EXPECT_TRUE(cancelarVisivel);
    }
    // Esc also closes an information box, with false.
    driver.aoExibir = [](const ui::InfoDialogo &, QWidget *janela) {
        QTest::keyClick(janela, Qt::Key_Escape);
    };
    EXPECT_FALSE(ExibeDialogo(*b.contexto, "Aviso", "Zorvana", tdtInfo));
}

// With ModuloAtivo set and the sale screen visible, no box opens: information and errors return
// true and go to the log, while a question returns false and leaves no line there.
TEST(Dialogo, ModoDoModuloDePedidosNaoMostraERegistraNoLog) {
    BancoTeste b;
    ASSERT_TRUE(b.CriarModulo());
    DriverTeste driver;
    QWidget venda;
    venda.show();
    b.contexto->frmVenda = &venda;
    b.v().ModuloAtivo = true;

    EXPECT_TRUE(ExibeDialogo(*b.contexto, "Produto sem estoque", "Zorvanatec", tdtInfo));
    EXPECT_TRUE(ExibeDialogo(*b.contexto, "Erro grave", "Zorvana", tdtErro));
    EXPECT_FALSE(ExibeDialogo(*b.contexto, "Deseja imprimir?", "Zorvanatec", tdtPergunta));
    EXPECT_TRUE(driver.vistos.empty());
    const std::string log = b.Log();
    EXPECT_NE(log.find("] : KDIALOG: Título: Zorvanatec Texto: Produto sem estoque"), std::string::npos)
        << log;
    EXPECT_NE(log.find("KDIALOG: Título: Zorvana Texto: Erro grave"), std::string::npos);
    EXPECT_EQ(log.find("Deseja imprimir?"), std::string::npos);

    // Forced: shown and answered.
    driver.respostas = {true};
    // The fifth argument forces the box open, so the answer comes from the driver and not from the
    // silent default.
    EXPECT_TRUE(ExibeDialogo(*b.contexto, "Deseja lançar algum suprimento?", "Zorvana", tdtPergunta, true));
    ASSERT_EQ(driver.vistos.size(), 1u);
    EXPECT_EQ(driver.vistos[0].tipo, ui::InfoDialogo::Tipo::Pergunta);

    // Sale screen hidden: shown again.
    venda.hide();
    // ModuloAtivo is still true here; hiding the sale screen is enough to bring the boxes back.
    driver.respostas = {false};
    EXPECT_FALSE(ExibeDialogo(*b.contexto, "Continuar?", "Zorvana", tdtPergunta));
    EXPECT_EQ(driver.vistos.size(), 2u);
}

// While input is locked the typed "123" is lost. ExibeDialogo has to lift the lock, or the
// operator could not answer the box, and the same keys reach the field afterwards.
TEST(Dialogo, BloqueioDeEntradaEngoleTeclasEODialogoOLibera) {
    BancoTeste b({}, false);
    DriverTeste driver;
    QLineEdit campo;
    campo.show();
    auto &plataforma = ui::PlataformaUi::Instancia();
    plataforma.BloquearEntrada(true);
    QTest::keyClicks(&campo, "123");
    EXPECT_EQ(campo.text(), "");
    driver.respostas = {true};
    ExibeDialogo(*b.contexto, "Cartão recusado", "Zorvana", tdtErro);
    EXPECT_FALSE(plataforma.EntradaBloqueada());
    QTest::keyClicks(&campo, "123");
    EXPECT_EQ(campo.text(), "123");
}

TEST(Dialogo, JanelaDeEsperaEscondeOPonteiroAoSumirEStatusMostraAMensagem) {
    TfrmMsg_Operador espera;
    espera.lb_msg->setText("Aguarde! Imprimindo Meios de Pagamento...");
    espera.show();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Hiding the wait window does not give the normal pointer back: it leaves a blank one as the
    // override.
    espera.hide();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // Override cursors form a stack shared by the whole application, so all of them are taken off
    // before the next test runs.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();

    TfrmStatus status;
    status.MensagemStatus("Homologação", "Enviando NFC-e...");
    EXPECT_TRUE(status.isVisible());
    EXPECT_EQ(status.lblStatus->text(), "Enviando NFC-e...");
    // The first argument, "Homologação", does not appear in pnTitulo, whose text ends with a
    // space.
    EXPECT_EQ(status.pnTitulo->text(), "Status Comunicação SEFAZ ");
}

TEST(Dialogo, FocoNumControleEscondidoNaoFazNada) {
    QWidget janela;
    auto *visivel = new QLineEdit(&janela);
    auto *escondido = new QLineEdit(&janela);
    janela.show();
    escondido->hide();
    // A widget has the focus only while its window is active, so without this the last check could
    // not hold.
    QApplication::setActiveWindow(&janela);
    // Focused first, so that its still having the focus at the end proves that the hidden control
    // and the null pointer changed nothing.
    ui::FocarControle(visivel);
    ui::FocarControle(escondido);
    ui::FocarControle(nullptr);
    EXPECT_FALSE(escondido->hasFocus());
    EXPECT_TRUE(visivel->hasFocus());
}

// The plain question box speaks the operator's language whatever translations the machine has.
TEST(Dialogo, CaixaDePerguntaEmPortugues) {
    BancoTeste b({}, false);
    DriverTeste driver;
    QStringList botoes;
    driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *janela) {
        for (auto *botao : janela->findChildren<QPushButton *>())
            botoes << botao->text();
        QTest::keyClick(janela, Qt::Key_Escape);
    };
    // The final true brings the yes and no buttons even to a box of type Erro.
    ui::CaixaMensagem(nullptr, "Deseja tentar outra vez?", "Zorvana", ui::InfoDialogo::Tipo::Erro, true);
    // Sorted so that the test does not depend on the order of the buttons in the box.
    botoes.sort();
    EXPECT_EQ(botoes, (QStringList{QStringLiteral("&Não"), QStringLiteral("&Sim")}));
}

// Without a window manager a message box has no border of its own: it draws its frame, so it stands out
// from the grey window it opens over.
TEST(Dialogo, CaixaDeMensagemComMoldura) {
    BancoTeste b({}, false);
    DriverTeste driver;
    QWidget janela;
    janela.resize(600, 400);
    janela.show();
    QImage imagem;
    driver.aoExibir = [&](const ui::InfoDialogo &, QWidget *caixa) {
        // Taken while the box is still open, before Enter closes it.
        imagem = caixa->grab().toImage();
        QTest::keyClick(caixa, Qt::Key_Return);
    };
    ui::CaixaMensagem(&janela, "Favor selecionar uma mesa", "Atenção", ui::InfoDialogo::Tipo::Aviso);
    ASSERT_FALSE(imagem.isNull());
    const QColor moldura = QColor::fromRgb(zv::platform::ui::cores::kFaixaTitulo);
    const int w = imagem.width(), h = imagem.height();
    // The first four points are the middles of the edges. The last two lie one pixel in from
    // opposite corners, so the frame must be at least two pixels thick: in a 200 by 100 image they
    // are (1, 1) and (198, 98).
    for (const QPoint p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1),
                           QPoint(1, 1), QPoint(w - 2, h - 2)}) {
        SCOPED_TRACE(std::to_string(p.x()) + "," + std::to_string(p.y()));
        EXPECT_EQ(imagem.pixelColor(p), moldura);
    }
}
