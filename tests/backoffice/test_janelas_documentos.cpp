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
#include "sale/FakesVenda.h"
#include "sale/screen/PortsQt.h"
#include "sale/screen/frmVenda.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/frmsenha.h"

namespace zv::backoffice {
namespace {

// Closes each document window that comes up (answering the supervisor box), noting which it was.
struct FechaJanelas {
    QTimer timer;
    std::vector<std::string> abertas;
    FechaJanelas() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (auto *s = qobject_cast<app::TfrmSenha_Supervisor *>(w)) {
                abertas.push_back("senha");
                QTest::keyClicks(s->ed_senha, "4321");
                QTest::keyClick(s->ed_senha, Qt::Key_Return);
                return;
            }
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
            if (!fechar)
                return;
            abertas.push_back(w->objectName().toStdString());
            QTest::mouseClick(static_cast<QWidget *>(fechar), Qt::LeftButton);
        });
        timer.start(10);
    }
};

struct Registro {
    Registro() { RegistrarJanelasDocumentos(); }
    ~Registro() { app::JanelasDocumentosRegistradas() = {}; }
};

TEST(JanelasDocumentos, MainWindowButtonOpensTheNfceManager) {
    test::CaixaTeste t;
    Registro registro;
    app::TfrmPrincipal principal(*t.b.contexto);
    t.b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, SITUACAO) VALUES (20, 'GERENTE', '" +
            app::GerarHashSenha("4321") + "', '4', 1)");
    FechaJanelas fecha;
    principal.Config->click();
    principal.btnRel->click();
    EXPECT_EQ(fecha.abertas, (std::vector<std::string>{"frmNotasconsumidor", "senha", "frmCupom_Menu"}));
    EXPECT_TRUE(t.driver.vistos.empty());

    // Nothing registered: the operator is told.
    app::JanelasDocumentosRegistradas() = {};
    principal.Config->click();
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
        p.janelas = std::make_unique<sale::AppWindows>(*t.b.contexto);
        auto &ctx = *t.b.contexto;
        sale::TfrmVenda frm(ctx, std::make_unique<sale::SaleSession>(ctx, std::move(p)));
        test::Mostrar(frm);
        frm.ed_barra->setFocus();
        FechaJanelas fecha;
        test::Tecla(Qt::Key_N, Qt::ControlModifier);
        // The offscreen platform leaves no window active once the modal one closed.
        QApplication::setActiveWindow(&frm);
        frm.ed_barra->setFocus();
        test::Tecla(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(fecha.abertas,
                  (std::vector<std::string>{instancia == 0 ? "frmNotasconsumidor" : "frmNotasComprovantes",
                                            "frmCupom_Menu"}));
        // The payment-means report's handler, which no key reaches.
        frm.sessao().MeiosdePagamento1Click();
        EXPECT_EQ(fecha.abertas.back(), "frmMeios_Pagamento");
        frm.close();
    }
}

} // namespace
} // namespace zv::backoffice
