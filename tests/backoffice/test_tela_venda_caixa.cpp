// The till's windows as the sale screen opens them, registered as the program registers them: Ctrl+R
// and Ctrl+S behind the supervisor, and the opening at the screen's start while the till is closed.

#include "CaixaTeste.h"
#include "ConsultaTeste.h"

#include "app/PortaJanelasCaixa.h"
#include "app/UtilitariosTela.h"
#include "backoffice/JanelasCaixa.h"
#include "backoffice/frmCaixa_Abertura.h"
#include "backoffice/frmSangria.h"
#include "backoffice/frmSuprimento.h"
#include "sale/FakesVenda.h"
#include "sale/screen/PortsQt.h"
#include "sale/screen/frmVenda.h"

#include <QLineEdit>
#include <QTimer>

namespace zv::backoffice {
namespace {

using test::Digita;
using test::Tecla;

// The program's windows, with the supervisor's password answered as scripted (supervisor 7).
struct JanelasComSupervisor : sale::AppWindows {
    JanelasComSupervisor(app::TContexto &c) : AppWindows(c), ctx(c) {}
    app::TContexto &ctx;
    bool aceita = true;
    int pedidos = 0;
    // Every request is counted, a refused one too, so the tests can tell "asked and refused" from
    // "not asked". The answer goes into ctx.modulo as well as into the return value. A refusal
    // leaves CodSupervisor as it was.
    bool SenhaSupervisor() override {
        ++pedidos;
        ctx.modulo.SupervisorAutorizado = aceita;
        if (aceita)
            ctx.modulo.CodSupervisor = 7;
        return aceita;
    }
};

// The handler must exist before the key or call that opens the window. Its feito flag is read
// afterwards to see whether the window of that type appeared.
template <typename W> using AoAbrir = test::AoAbrirJanela<W>;

// The constructor prepares the database and the registration, the test may then change parameters
// or queue answers, and abrir() builds the screen last. Until abrir() has run, janelas and
// dialogos are null, so avisos() must not be called earlier.
struct TelaCaixa {
    // Declared first and therefore destroyed last: the screen and its session are built over the
    // context held in here.
    test::CaixaTeste t;
    std::shared_ptr<test::DialogosFalsos> dialogos;
    // Does not own the object; abrir() hands its ownership to the ports of the session.
    JanelasComSupervisor *janelas = nullptr;
    std::unique_ptr<sale::TfrmVenda> frm;
    int encerrado = 0;

    explicit TelaCaixa(bool caixaAberto = true) {
        // Has to be set before abrir(), because a closed till makes the opening window run during
        // the screen's start.
        t.b.contexto->principal.CaixaAberto = caixaAberto;
        // The store's issuer, without which the sale screen does not start.
        t.b.Sql("UPDATE OR INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, CNPJ, UF) VALUES ('000001', 1, "
                "'LOJA DE "
                "TESTE LTDA', "
                "'11222333000181', 'SP')");
        // The callback holds this fixture's address and counts how often the windows ask for the
        // program to end.
        RegistrarJanelasCaixa(t.Pdf(), [this] { ++encerrado; });
    }
    ~TelaCaixa() {
        if (frm)
            frm->close();
        // The registry is global and its callback points at this fixture, so it is emptied before
        // the fixture goes. Otherwise a later test could call into a destroyed object.
        app::JanelasCaixaRegistradas() = {};
    }
    void abrir() {
        test::FalsosVenda f;
        sale::SalePorts p = test::PortasFalsas(&f);
        // The local f ends with this method; the shared pointer copied here keeps the dialogs
        // readable by avisos().
        dialogos = f.dialogos;
        auto ja = std::make_unique<JanelasComSupervisor>(*t.b.contexto);
        // The raw pointer is taken before the move below, which leaves ja null.
        janelas = ja.get();
        p.janelas = std::move(ja);
        auto &ctx = *t.b.contexto;
        frm = std::make_unique<sale::TfrmVenda>(ctx, std::make_unique<sale::SaleSession>(ctx, std::move(p)));
        test::Mostrar(*frm);
        // Puts the keyboard on the sale screen, where the simulated shortcuts have to arrive.
        frm->ed_barra->setFocus();
    }
    std::vector<std::string> avisos() const {
        std::vector<std::string> r;
        // Dialogs come out in the order they were shown, as title, colon and text, for example
        // "Atenção: As funções de venda serão bloqueadas!".
        for (const auto &v : dialogos->vistos)
            r.push_back(v.titulo + ": " + v.texto);
        return r;
    }
};

TEST(TelaVendaCaixa, CtrlRWithASupervisorRecordsTheWithdrawalUnderHisCode) {
    TelaCaixa c;
    // Written before abrir(), so the screen and the withdrawal both find it in place. With 0 here
    // the test expects two entries in t.vias.
    c.t.b.Sql("UPDATE PARAMETROS SET HAB_2V_SANGRIA = 0");
    c.abrir();
    AoAbrir<TfrmSangria> sangria([](TfrmSangria &) {
        // Tab leaves the field that has the focus on opening, so that the amount lands in the next
        // one. The supply test types its amount without it.
        Tecla(Qt::Key_Tab);
        Digita("50,00");
        Tecla(Qt::Key_Return);
        Tecla(Qt::Key_Return);
    });
    Tecla(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(sangria.feito);
    EXPECT_EQ(c.janelas->pedidos, 1);
    // The 7 is the code that SenhaSupervisor() left in ctx.modulo, now stored with the withdrawal.
    EXPECT_EQ(c.t.n("SELECT COD_SUP FROM NAO_FISCAL WHERE CODIGO = 'CX001SAN12'"), 7);
    // Multiplying by 100 compares whole cents, 50.00 becoming 5000, so the database's way of
    // writing decimals does not matter.
    EXPECT_EQ(c.t.texto("SELECT CAST(VALOR * 100 AS INTEGER) FROM NAO_FISCAL WHERE CODIGO = 'CX001SAN12'"),
              "5000");
    // The withdrawal took number 12, as its code CX001SAN12 shows, and the sequence has moved on
    // to 13.
    EXPECT_EQ(c.t.n("SELECT SANGRIA FROM SEQUENCIA"), 13);
    // Stops the test here if the count differs, since the next line indexes the second entry.
    ASSERT_EQ(c.t.vias.size(), 2u);
    const std::string pdf = test::PdfTexto(c.t.vias[1]);
    EXPECT_NE(pdf.find("Valor: R$ 50,00"), std::string::npos) << pdf;
}

TEST(TelaVendaCaixa, RefusedSupervisorOpensNothing) {
    for (const auto tecla : {Qt::Key_R, Qt::Key_S}) {
        SCOPED_TRACE(tecla);
        // A new fixture for each key, so the count of one request and the empty table hold for
        // that key alone.
        TelaCaixa c;
        c.abrir();
        // Possible only after abrir(), which sets janelas.
        c.janelas->aceita = false;
        // Armed although no window is expected: should one appear, reject() closes it and the test
        // fails instead of hanging.
        AoAbrir<TfrmMovimentoCaixa> janela([](TfrmMovimentoCaixa &w) { w.reject(); });
        Tecla(tecla, Qt::ControlModifier);
        // Gives a window that opens late the time to show itself before its absence is checked.
        QTest::qWait(50);
        EXPECT_EQ(c.janelas->pedidos, 1);
        EXPECT_FALSE(janela.feito);
        EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM NAO_FISCAL"), 0);
    }
}

TEST(TelaVendaCaixa, CtrlSWithASupervisorRecordsTheSupply) {
    TelaCaixa c;
    c.abrir();
    AoAbrir<TfrmSuprimento> suprimento([](TfrmSuprimento &) {
        Digita("80");
        Tecla(Qt::Key_Return);
        Tecla(Qt::Key_Return);
    });
    Tecla(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(suprimento.feito);
    // The supply keeps no supervisor code, while the withdrawal above stores 7.
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM NAO_FISCAL WHERE CODIGO = 'CX001SUP3' AND COD_SUP IS NULL"), 1);
    // The supply also leaves one payment row under the same code as its NAO_FISCAL row.
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM CUPOM_FORMA WHERE CODIGO = 'CX001SUP3'"), 1);
    EXPECT_EQ(c.t.vias.size(), 1u);
}

TEST(TelaVendaCaixa, StartWithTheTillClosedRunsTheOpening) {
    {
        SCOPED_TRACE("opened");
        TelaCaixa c(false);
        // Queued before abrir(), because the opening asks its question while the screen is still
        // starting.
        c.t.driver.respostas = {false}; // no supply
        AoAbrir<TfrmCaixa_Abertura> abertura([](TfrmCaixa_Abertura &) { Tecla(Qt::Key_Return); });
        c.abrir();
        EXPECT_TRUE(abertura.feito);
        EXPECT_TRUE(c.t.b.contexto->principal.CaixaAberto);
        // The settings rows (the parameter rows the screen's start reads live in the same table).
        EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM CONFIG WHERE CAIXA_SITUACAO = 'ABERTO' AND CODIGO < " +
                        std::to_string(app::kPrimeiroCodigoParametro)),
                  2);
        EXPECT_TRUE(c.avisos().empty());
    }
    {
        SCOPED_TRACE("given up");
        TelaCaixa c(false);
        // The same queue answers a different question here: Escape asks whether to cancel, and
        // true confirms it.
        c.t.driver.respostas = {true}; // yes to the cancel question
        AoAbrir<TfrmCaixa_Abertura> abertura([](TfrmCaixa_Abertura &) { Tecla(Qt::Key_Escape); });
        c.abrir();
        EXPECT_TRUE(abertura.feito);
        // Giving up calls the registered callback exactly once, and the till stays closed.
        EXPECT_EQ(c.encerrado, 1);
        EXPECT_FALSE(c.t.b.contexto->principal.CaixaAberto);
        EXPECT_EQ(c.avisos(), std::vector<std::string>{"Atenção: As funções de venda serão bloqueadas!"});
    }
    {
        SCOPED_TRACE("already open");
        TelaCaixa c(true);
        // No opening is expected; done(0) would close one that came up by mistake, so the test
        // could not hang.
        AoAbrir<TfrmCaixa_Abertura> abertura([](TfrmCaixa_Abertura &w) { w.done(0); });
        c.abrir();
        QTest::qWait(30);
        EXPECT_FALSE(abertura.feito);
        EXPECT_TRUE(c.avisos().empty());
    }
}

} // namespace
} // namespace zv::backoffice
