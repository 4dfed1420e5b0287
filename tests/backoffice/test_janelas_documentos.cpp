// The NFC-e manager opened as the program registers it: from the main window's "NFC-e Vendas" and from
// the sale screen's Ctrl+N on the fiscal instance.

#include "CaixaTeste.h"

#include "app/JanelasDocumentos.h"
#include "app/frmPrincipal.h"
#include "backoffice/JanelasDocumentos.h"
#include "backoffice/frmNotasconsumidor.h"
#include "sale/FakesVenda.h"
#include "sale/screen/PortsQt.h"
#include "sale/screen/frmVenda.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace zv::backoffice {
namespace {

// Closes the first NFC-e manager that comes up, noting that it did.
struct FechaGerenciador {
    QTimer timer;
    int abertos = 0;
    FechaGerenciador() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *w = qobject_cast<TfrmNotasconsumidor *>(QApplication::activeModalWidget())) {
                ++abertos;
                QTest::mouseClick(static_cast<QWidget *>(w->imgClose), Qt::LeftButton);
            }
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
    FechaGerenciador fecha;
    principal.Config->click();
    EXPECT_EQ(fecha.abertos, 1);
    EXPECT_TRUE(t.driver.vistos.empty());

    // Nothing registered: the operator is told.
    app::JanelasDocumentosRegistradas() = {};
    principal.Config->click();
    EXPECT_EQ(fecha.abertos, 1);
    EXPECT_TRUE(t.viu("Gerenciador de NFC-e indisponível neste programa."));
}

TEST(JanelasDocumentos, CtrlNOpensTheNfceManagerOnTheFiscalInstance) {
    test::CaixaTeste t;
    Registro registro;
    t.b.contexto->principal.CaixaAberto = true;
    t.b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0");
    t.b.contexto->principal.InstanciaFiscal = 0;
    sale::SalePorts p;
    p.pausa = std::make_unique<test::PausaFalsa>();
    p.relogio = std::make_unique<test::RelogioFixo>();
    p.dialogos = std::make_unique<test::DialogosFalsos>();
    p.janelas = std::make_unique<sale::AppWindows>(*t.b.contexto);
    p.processos = std::make_unique<test::ProcessosFalsos>();
    p.bloqueio = std::make_unique<test::BloqueioFalso>();
    p.fiscal = std::make_unique<test::FiscalFalso>();
    auto &ctx = *t.b.contexto;
    sale::TfrmVenda frm(ctx, std::make_unique<sale::SaleSession>(ctx, std::move(p)));
    test::Mostrar(frm);
    frm.ed_barra->setFocus();
    FechaGerenciador fecha;
    test::Tecla(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(fecha.abertos, 1);
    frm.close();
}

} // namespace
} // namespace zv::backoffice
