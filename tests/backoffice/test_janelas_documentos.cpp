// The NFC-e manager opened as the program registers it: from the main window's "NFC-e Vendas" and from
// the sale screen's Ctrl+N on the fiscal instance.

#include "CaixaTeste.h"

#include "app/PortaJanelasDocumentos.h"
#include "app/Senha.h"
#include "app/frmPrincipal.h"
#include "backoffice/JanelasDocumentos.h"
#include "backoffice/frmCupom_Menu.h"
#include "backoffice/frmMeios_Pagamento.h"
#include "backoffice/frmNotasComprovantes.h"
#include "backoffice/frmNotasconsumidor.h"
#include "platform/db/Query.h"
#include "sale/FakesVenda.h"
#include "sale/screen/PortsQt.h"
#include "sale/screen/frmVenda.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <tuple>

#include "app/frmsenha.h"

namespace zv::backoffice {
namespace {

// Closes each document window that comes up (answering the supervisor box), noting which it was.
struct FechaJanelas {
    // The timer keeps firing inside the event loop of a modal window, which is how a window gets
    // closed while the test's own call is still waiting for it.
    QTimer timer;
    // One entry for each window handled, in order of appearance. The supervisor box is noted as
    // "senha", the others by object name.
    std::vector<std::string> abertas;
    // Looks at a document window before it is closed.
    std::function<void(TJanelaDocumentosVenda &)> antesDeFechar;
    FechaJanelas() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // With no modal window up this is null; every cast below then gives null and the tick
            // does nothing.
            QWidget *w = QApplication::activeModalWidget();
            if (auto *s = qobject_cast<app::TfrmSenha_Supervisor *>(w)) {
                abertas.push_back("senha");
                // The password must be the one whose hash the test stores in ADM.
                QTest::keyClicks(s->ed_senha, "4321");
                QTest::keyClick(s->ed_senha, Qt::Key_Return);
                return;
            }
            // This window is closed by its cancel button, so it cannot share the label click used
            // for the others.
            if (auto *mp = qobject_cast<TfrmMeios_Pagamento *>(w)) {
                abertas.push_back(w->objectName().toStdString());
                QTest::mouseClick(mp->bt_cancelar, Qt::LeftButton);
                return;
            }
            QLabel *fechar = nullptr;
            if (auto *n = qobject_cast<TfrmNotasconsumidor *>(w))
                fechar = n->imgClose;
            else if (auto *c = qobject_cast<TfrmNotasComprovantes *>(w))
                fechar = c->imgClose;
            else if (auto *v = qobject_cast<TfrmCupom_Menu *>(w))
                fechar = v->imgClose;
            // Other modal windows are neither noted nor closed here.
            if (!fechar)
                return;
            abertas.push_back(w->objectName().toStdString());
            // The hook runs while the window is still open, so it can read and press its controls.
            // It is optional, and calling an empty std::function would throw.
            if (auto *d = dynamic_cast<TJanelaDocumentosVenda *>(w); d && antesDeFechar)
                antesDeFechar(*d);
            QTest::mouseClick(static_cast<QWidget *>(fechar), Qt::LeftButton);
        });
        timer.start(10);
    }
};

// Ties the registration to the test's scope. The registry is global, so without the destructor one
// test's windows would still be registered in the next.
struct Registro {
    Registro() { RegistrarJanelasDocumentos(); }
    ~Registro() { app::JanelasDocumentosRegistradas() = {}; }
};

TEST(JanelasDocumentos, MainWindowButtonOpensTheNfceManager) {
    test::CaixaTeste t;
    Registro registro;
    app::TfrmPrincipal principal(*t.b.contexto);
    // Gives the supervisor box an account that accepts 4321, the password FechaJanelas types.
    t.b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, SITUACAO) VALUES (20, 'GERENTE', '" +
            app::GerarHashSenha("4321") + "', '4', 1)");
    FechaJanelas fecha;
    principal.Config->click();
    principal.btnRel->click();
    // The manager opens straight away from Config, while btnRel asks for the supervisor first and
    // then opens the sales list.
    EXPECT_EQ(fecha.abertas, (std::vector<std::string>{"frmNotasconsumidor", "senha", "frmCupom_Menu"}));
    EXPECT_TRUE(t.driver.vistos.empty());

    // Nothing registered: the operator is told.
    app::JanelasDocumentosRegistradas() = {};
    principal.Config->click();
    // Still the three windows from before: the click opened nothing and only the message came up.
    EXPECT_EQ(fecha.abertas.size(), 3u);
    EXPECT_TRUE(t.viu("Gerenciador de NFC-e indisponível neste programa."));
}

// Ctrl+N opens the NFC-e manager on the fiscal instance and the receipt list on the other; Ctrl+P the
// sales list, without a supervisor.
TEST(JanelasDocumentos, SaleScreenKeysOpenTheDocumentWindows) {
    for (const int instancia : {0, 1}) {
        SCOPED_TRACE(instancia);
        test::CaixaTeste t;
        Registro registro;
        t.b.contexto->principal.CaixaAberto = true;
        t.b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0");
        t.b.contexto->principal.InstanciaFiscal = instancia;
        sale::SalePorts p = test::PortasFalsas();
        // All ports are fakes except this one, which opens the real windows. It has to be set
        // before p is moved into the session.
        p.janelas = std::make_unique<sale::AppWindows>(*t.b.contexto);
        auto &ctx = *t.b.contexto;
        sale::TfrmVenda frm(ctx, std::make_unique<sale::SaleSession>(ctx, std::move(p)));
        test::Mostrar(frm);
        frm.ed_barra->setFocus();
        FechaJanelas fecha;
        test::Tecla(Qt::Key_N, Qt::ControlModifier);
        // The offscreen platform leaves no window active once the modal one closed.
        QApplication::setActiveWindow(&frm);
        // Focus goes back to the barcode field so that the next key reaches the sale screen.
        frm.ed_barra->setFocus();
        test::Tecla(Qt::Key_P, Qt::ControlModifier);
        // The absence of "senha" is part of the check: neither key asked for a supervisor.
        EXPECT_EQ(fecha.abertas,
                  (std::vector<std::string>{instancia == 0 ? "frmNotasconsumidor" : "frmNotasComprovantes",
                                            "frmCupom_Menu"}));
        // The payment-means report's handler, which no key reaches.
        frm.sessao().MeiosdePagamento1Click();
        EXPECT_EQ(fecha.abertas.back(), "frmMeios_Pagamento");
        frm.close();
    }
}

// After midnight Ctrl+N opens the documents on the movement's period: the sale of 23:59 of the day's
// work is listed beside today's.
TEST(JanelasDocumentos, CtrlNAfterMidnightListsTheMovementsPeriod) {
    // Taken once, so the sales inserted and the dates expected rest on the same day.
    const QDate hoje = QDate::currentDate();
    for (const int instancia : {0, 1}) {
        SCOPED_TRACE(instancia);
        test::CaixaTeste t;
        Registro registro;
        t.b.contexto->principal.CaixaAberto = true;
        // The movement began yesterday while the clock says today, as for a till still open past
        // midnight.
        t.b.contexto->principal.DataMovimento = QDateTime(hoje.addDays(-1), QTime(0, 0));
        t.b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0");
        t.b.contexto->principal.InstanciaFiscal = instancia;
        // C1 and C2 fall on the two days of the period, yesterday and today. C3, from the day
        // before them, must stay out. The day goes in DATA at midnight and the time separately in
        // HORA.
        for (const auto &[codigo, dia, hora] :
             {std::tuple{"C1", hoje.addDays(-1), QTime(23, 59)}, std::tuple{"C2", hoje, QTime(0, 5)},
              std::tuple{"C3", hoje.addDays(-2), QTime(12, 0)}})
            platform::db::Query(*t.b.conexao,
                                "INSERT INTO CUPOM (CODIGO, NUMERO, DATA, HORA, VALOR_TOTAL, CANCELADO, "
                                "COD_CAIXA, OFFLINE) VALUES (:C, :C, :D, :H, 10, 0, 1, 2)")
                .bind(":C", codigo)
                .bind(":D", QVariant(QDateTime(dia, QTime(0, 0))))
                .bind(":H", QVariant(hora))
                .exec();
        sale::SalePorts p = test::PortasFalsas();
        p.janelas = std::make_unique<sale::AppWindows>(*t.b.contexto);
        auto &ctx = *t.b.contexto;
        sale::TfrmVenda frm(ctx, std::make_unique<sale::SaleSession>(ctx, std::move(p)));
        test::Mostrar(frm);
        frm.ed_barra->setFocus();
        FechaJanelas fecha;
        QDate inicio, fim;
        // Stays at -1 if the hook never runs, which an empty list, 0, could not be told from.
        int linhas = -1;
        // Reads the dates as the window opened with them, before btnOK runs the search, and counts
        // the rows after it. The captured locals are filled during the key press below, which
        // returns once the window has closed.
        fecha.antesDeFechar = [&](TJanelaDocumentosVenda &j) {
            inicio = j.dataini->date();
            fim = j.datafin->date();
            j.btnOK->click();
            linhas = j.grid->rowCount();
        };
        test::Tecla(Qt::Key_N, Qt::ControlModifier);
        // Stops here if no window came up, since the dates below would never have been filled.
        ASSERT_EQ(fecha.abertas.size(), 1u);
        EXPECT_EQ(inicio, hoje.addDays(-1));
        EXPECT_EQ(fim, hoje);
        // C1 and C2, without C3.
        EXPECT_EQ(linhas, 2);
        frm.close();
    }
}

} // namespace
} // namespace zv::backoffice
