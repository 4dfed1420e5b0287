// "Recebimento" (Ctrl+B) on the sale screen: the back-office connection opened for the receivables window
// and closed after it, and the retry question when the back office cannot be reached.

#include "ModuloTeste.h"
#include "ReceberTeste.h"

#include "app/DANFCe.h"
#include "backoffice/EditValor.h"
#include "orders/frmcontasreceber.h"
#include "orders/frmcontasreceber_pgto.h"
#include "platform/report/PdfTools.h"
#include "sale/EmissorDocumento.h"
#include "sale/ModuloPedidos.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>

namespace zv::orders {
namespace {

using test::BancosRetaguarda;

// Drives the sale screen by keyboard against a real back-office database, with the till's dialogs,
// windows and printer replaced by fakes. The fixture prepares a till with one customer and one
// open title and registers the real receivables window; Abrir then builds a session around the
// fakes and shows the screen. Each test presses Ctrl+B in the barcode field. What happens inside
// the windows is checked by callbacks that have to be queued with NaJanela before the key that
// opens the window. The emitter defined first returns an empty document and prints nothing, so
// fiscal output plays no part.
struct EmissorNulo : sale::EmissorDocumento {
    sale::TipoDocumento Tipo() const override { return sale::TipoDocumento::Comprovante; }
    sale::DocumentoEmitido Emitir(const sale::Cupom &, const sale::AjustesEmissao &,
                                  sale::PortaEmissao &) override {
        return {};
    }
    void Imprimir(const sale::DocumentoEmitido &, const sale::ImpressaoDocumento &) override {}
};

class TelaRecebimento : public zv::test::SuiteRetaguarda {
protected:
    void SetUp() override {
        SuiteRetaguarda::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is tested here
        // before bancos_ is used.
        if (HasFatalFailure())
            return;
        auto &b = caixa.b;
        // The connection starts closed, so a test that later finds it open knows that the shortcut
        // opened it.
        b.modulo().Conexao_server = bancos_->NovaConexao(BancosRetaguarda::kRetaguarda);
        b.modulo().Conexao_server->Fechar();
        b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1");
        b.contexto->principal.InstanciaFiscal = 0;
        b.contexto->principal.CaixaAberto = true;
        b.v().CodCaixa = 1;
        test::InserirCliente(bancos_->retaguarda(), {.codigo = "000002", .nome = "JOAO DA SILVA"});
        // Due 13/12/2026, one day before the session's clock, so the title is already overdue when
        // the window lists it.
        test::InserirTitulo(bancos_->retaguarda(), {.codigo = "000001/01", .data_vencimento = "2026-12-13"});
        RegistrarJanelaContasReceber();
    }
    // The screen goes first, then the registered opener is emptied: that slot is shared by the
    // whole process and would otherwise carry over into the next test, along with any locals its
    // function captured.
    void TearDown() override {
        if (frm)
            frm->close();
        frm.reset();
        sale::JanelaContasReceberRegistrada() = {};
    }
    void
    Abrir(std::unique_ptr<test::ImpressoraFalsa> impressora = std::make_unique<test::ImpressoraFalsa>()) {
        test::FalsosVenda f;
        sale::SalePorts p = test::PortasFalsas(&f); // clock: 14/12/2026
        // The fakes are shared pointers, so the test can still script and read them after the
        // session has taken the ports.
        dialogos = f.dialogos;
        janelas = f.janelas;
        p.impressora = std::move(impressora);
        auto s = std::make_unique<sale::SaleSession>(*caixa.b.contexto, std::move(p));
        s->emissores.Registrar(std::make_unique<EmissorNulo>());
        frm = std::make_unique<sale::TfrmVenda>(*caixa.b.contexto, std::move(s));
        test::Mostrar(*frm);
    }

    // Declared before frm so that it is destroyed after it: the screen and its session refer to
    // this till's context.
    test::CaixaTeste caixa;
    std::shared_ptr<test::DialogosFalsos> dialogos;
    std::shared_ptr<test::JanelasFalsas> janelas;
    std::unique_ptr<sale::TfrmVenda> frm;
};

TEST_F(TelaRecebimento, CtrlBAbreAsContasComOServidorEFechaOServidorDepois) {
    Abrir();
    auto &servidor = *caixa.b.modulo().Conexao_server;
    ASSERT_FALSE(servidor.Aberta());
    // These starting values fail the checks at the end if the window never opens and the callback
    // never runs.
    bool aberta = false, servidorAberto = false;
    int linhas = -1;
    QDate hoje;
    test::NaJanela("frmcontasreceber", [&](QWidget *w) {
        auto *j = static_cast<Tfrmcontasreceber *>(w);
        aberta = j->windowTitle() == "CONTAS A RECEBER | Módulo de Consulta e Baixa";
        // On the screen: no edge, column or button out of sight (the right edge too wherever the screen is
        // as wide as the window can be).
        const QRect tela = j->screen()->availableGeometry(), janela = j->frameGeometry();
        EXPECT_GE(janela.left(), tela.left()) << janela.left();
        EXPECT_GE(janela.top(), tela.top()) << janela.top();
        if (janela.width() <= tela.width()) {
            EXPECT_LE(janela.right(), tela.right()) << janela.right() << " > " << tela.right();
        }
        EXPECT_LE(janela.bottom(), tela.bottom()) << janela.bottom() << " > " << tela.bottom();
        servidorAberto = servidor.Aberta();
        hoje = j->Hoje;
        // "2" finds customer 000002, whose single title gives the one row expected below.
        j->edit1->setText("2");
        QTest::keyClick(j->edit1, Qt::Key_Return);
        linhas = j->wwDBGrid1->rowCount();
        // Escape ends the window, after which the connection must be closed again.
        QTest::keyClick(j->edit1, Qt::Key_Escape);
    });
    // The sale screen lower than the top of the screen: centred over it, the window's lower edge fell off.
    frm->move(0, 300);
    frm->ed_barra->setFocus();
    QTest::keyClick(frm->ed_barra, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(servidorAberto);
    EXPECT_EQ(hoje, QDate(2026, 12, 14)); // the session's clock
    EXPECT_EQ(linhas, 1);
    EXPECT_FALSE(servidor.Aberta());
}

TEST_F(TelaRecebimento, SemServidorPerguntaDeNovoAteONao) {
    auto p = bancos_->Parametros(BancosRetaguarda::kRetaguarda);
    p.porta = 1; // nobody listens
    // Keeps each failed attempt short, since the test goes through two of them.
    p.tempoLimite = 1;
    caixa.b.modulo().Conexao_server = std::make_unique<platform::db::Conexao>(p);
    Abrir();
    dialogos->respostas = {true, false}; // once more, then no
    bool abriu = false;
    // Replaces the opener registered in SetUp, so any attempt to show the window without a
    // connection is noticed.
    sale::JanelaContasReceberRegistrada() = [&](sale::SaleSession &) { abriu = true; };
    frm->ed_barra->setFocus();
    QTest::keyClick(frm->ed_barra, Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(abriu);
    int perguntas = 0;
    // Each exact match adds 1. The first failure asks and gets yes, the second asks and gets no,
    // which makes 2.
    for (const auto &v : dialogos->vistos)
        perguntas += v.texto == "Não foi possível se conectar ao servidor!\rDeseja tentar outra vez?";
    EXPECT_EQ(perguntas, 2);
}

// The receipt printer's lines, kept.
struct ImpressoraDeLinhas : test::ImpressoraFalsa {
    // Not owned: the vector belongs to the test and must outlive the screen that holds this
    // printer.
    std::vector<std::string> *linhas;
    explicit ImpressoraDeLinhas(std::vector<std::string> *l) : linhas(l) {}
    std::string ImprimeLinha(const std::string &, const std::string &texto) override {
        linhas->push_back(texto);
        return "OK";
    }
};

// A title received through Ctrl+B: the raw "RECIBO DE PAGAMENTO" comes out of the till's receipt printer,
// or, on a till without one, is kept as a PDF and the operator told where (it was never printed).
TEST_F(TelaRecebimento, ReciboDePagamentoNaImpressoraOuEmPdf) {
    // The till's day in the back office is the same as the session clock's, 14/12/2026.
    test::InserirCaixaRetaguarda(bancos_->retaguarda(), "000001", 1, "2026-12-14");
    for (const bool impressora : {true, false}) {
        SCOPED_TRACE(impressora ? "impressora de recibos" : "sem impressora");
        namespace fs = std::filesystem;
        // PDFs and messages from the first round would otherwise be counted in the second.
        fs::remove_all(app::PastaPDF());
        caixa.driver.vistos.clear();
        caixa.b.Sql(std::string("UPDATE PARAMETROS SET IMPRESSORA_TIPO = ") + (impressora ? "1" : "0"));
        std::vector<std::string> linhas;
        bool recebeu = false;
        // Both rounds get the same recording printer and differ only in IMPRESSORA_TIPO, so an
        // empty list in the second shows that the setting alone kept the receipt away from it.
        Abrir(std::make_unique<ImpressoraDeLinhas>(&linhas));
        test::NaJanela("frmcontasreceber", [&](QWidget *w) {
            auto *j = static_cast<Tfrmcontasreceber *>(w);
            j->edit1->setText("2");
            QTest::keyClick(j->edit1, Qt::Key_Return);
            ASSERT_EQ(j->wwDBGrid1->rowCount(), 1);
            // Queued from inside the first window's callback, because F2 below is what opens this
            // second one.
            test::NaJanela("frmcontasreceber_pgto", [&](QWidget *pw) {
                recebeu = true;
                auto *p = static_cast<Tfrmcontasreceber_pgto *>(pw);
                // Pays exactly the total shown, whatever interest the overdue day adds, so there
                // is no difference to settle as change or credit.
                p->rdinheiro->DefinirCentavos(p->rtotal->Centavos());
                p->bgravar->click();
            });
            j->wwDBGrid1->setFocus();
            QTest::keyClick(j->wwDBGrid1, Qt::Key_F2);
            // Recording the payment closes only the payment window; the browser has to be ended
            // separately.
            j->done(QDialog::Rejected);
        });
        frm->ed_barra->setFocus();
        QTest::keyClick(frm->ed_barra, Qt::Key_B, Qt::ControlModifier);
        ASSERT_TRUE(recebeu) << testing::PrintToString(caixa.mensagens());
        std::vector<std::string> recibos;
        // The folder was removed above and may not have been created again, and iterating over a
        // missing folder throws.
        if (fs::exists(app::PastaPDF()))
            for (const auto &e : fs::directory_iterator(app::PastaPDF()))
                if (e.path().filename().string().starts_with("ReciboPagamento"))
                    recibos.push_back(e.path().string());
        if (impressora) {
            ASSERT_FALSE(linhas.empty());
            EXPECT_EQ(linhas.front(), "<e>   RECIBO DE PAGAMENTO</e>");
            EXPECT_EQ(linhas.back(), "          Assinatura do Funcionário");
            EXPECT_TRUE(recibos.empty());
        } else {
            EXPECT_TRUE(linhas.empty());
            ASSERT_EQ(recibos.size(), 1u);
            const std::string pdf = test::PdfTexto(recibos.front());
            for (const char *esperado : {"RECIBO DE PAGAMENTO", "Cliente: JOAO DA SILVA", "Assinatura"})
                EXPECT_NE(pdf.find(esperado), std::string::npos) << esperado << "\n" << pdf;
            // The message must carry the full path of the very file found in the folder.
            EXPECT_TRUE(caixa.viu("Sem impressora: o recibo foi gravado em PDF:\n" + recibos.front()));
        }
        frm->close();
        frm.reset();
        // Opens the title again for the next round, since a settled title no longer appears in the
        // list and the row count of 1 would fail.
        platform::db::Query(bancos_->retaguarda(),
                            "update c000049 set situacao = 1, valor_pago = 0, valor_atual = 100")
            .exec();
    }
}

} // namespace
} // namespace zv::orders
