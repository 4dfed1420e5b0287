// The instalment receipt window over the receivables browser: the keys of a payment in cash with change,
// the discount limits, a bank receipt, and the receipts printed (three template copies as PDF files, the
// raw receipt's lines, its two NAO_FISCAL rows).

#include "ReceberTeste.h"
#include "RetaguardaMotores.h"

#include "ContrasteTela.h"

#include "app/DANFCe.h"
#include "backoffice/EditValor.h"
#include "backoffice/ResumoFechamento.h"
#include "orders/frmContasreceber_banco.h"
#include "orders/frmcontasreceber.h"
#include "orders/frmcontasreceber_pgto.h"
#include "platform/os/Paths.h"
#include "platform/report/ImpressaoOuPdf.h"

#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace zv::orders {
namespace {

using test::InserirTitulo;

class TelaPgto : public test::NosDoisMotores<test::ReceberTeste> {
protected:
    void SetUp() override {
        ReceberTeste::SetUp();
        if (HasFatalFailure())
            return;
        namespace fs = std::filesystem;
        const fs::path pasta = fs::path(platform::os::PastaDoPrograma()) / "Report";
        fs::create_directories(pasta);
        fs::copy_file(fs::path(ZV_RESOURCES_DIR) / "Report/ComprovanteDeRecebimento.fr3",
                      pasta / "ComprovanteDeRecebimento.fr3", fs::copy_options::overwrite_existing);
        auto &p = b->contexto->principal;
        p.CodOperador = 3;
        p.NomeOperador = "MARIA";
        p.PortaImpressora = "LPT1";
        p.DataMovimento = QDateTime(QDate(2026, 1, 10), QTime(0, 0));
        b->v().IdECF = "CX001";
        b->v().TotalizadorRecebimento = "RC";
        b->v().NomeTotalizadorRecebimento = "RECEBIMENTO";
        b->v().GNF = "000007";
        b->v().GRG = "000002";
        // 1% a day, no fine, no grace.
        Config("contasreceber_multa = 0");
    }
    std::unique_ptr<Tfrmcontasreceber> Browser() {
        auto j = std::make_unique<Tfrmcontasreceber>(
            *b->contexto, servidor(), [this] { return supervisor; }, QDate(2026, 1, 10));
        j->ImprimeLinha = [this](const std::string &porta, const std::string &linha) {
            EXPECT_EQ(porta, "LPT1");
            linhas.push_back(linha);
        };
        j->DestinoComprovante = [this](const platform::report::Report &r) {
            const std::string arquivo = b->pasta() + "/via" + std::to_string(vias.size() + 1) + ".pdf";
            r.exportPdf(QString::fromStdString(arquivo), {});
            vias.push_back(arquivo);
        };
        test::Mostrar(*j);
        j->edit1->setFocus();
        j->edit1->setText("2");
        test::Tecla(Qt::Key_Return);
        return j;
    }
    // Opens the receipt window with F2 (or F3 for every title) and runs `passo` on it.
    void Receber(Tfrmcontasreceber &j, Qt::Key tecla, std::function<void(Tfrmcontasreceber_pgto &)> passo) {
        bool aberta = false;
        test::NaJanela("frmcontasreceber_pgto", [&](QWidget *w) {
            aberta = true;
            passo(*static_cast<Tfrmcontasreceber_pgto *>(w));
            if (w->isVisible())
                static_cast<QDialog *>(w)->reject();
        });
        QApplication::setActiveWindow(&j);
        j.wwDBGrid1->setFocus();
        QTest::keyClick(j.wwDBGrid1, tecla);
        EXPECT_TRUE(aberta);
    }
    static void Digitar(QWidget *campo, const QString &texto) {
        campo->setFocus();
        static_cast<QLineEdit *>(campo)->clear();
        QTest::keyClicks(campo, texto);
        QTest::keyClick(campo, Qt::Key_Tab);
    }
    std::string Titulo(const std::string &codigo) {
        return Texto(
            "SELECT valor_pago || '|' || valor_atual || '|' || situacao FROM c000049 WHERE codigo = '" +
            codigo + "'");
    }
    std::string Local(const std::string &sql) {
        platform::db::Query q(*b->conexao, sql);
        q.exec();
        std::string r;
        while (q.next())
            r += q.value(0).toString().toStdString() + "\n";
        return r;
    }

    void CadaFormaMoveComOQueEntrou(const std::string &totalizador);

    bool supervisor = true;
    std::vector<std::string> linhas, vias;
};

TEST_P(TelaPgto, DinheiroComTrocoGravaEImprime) {
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-08"}); // 2 days: 2,00
    auto j = Browser();
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 1);
    driver.respostas = {false}; // the difference is not credit: change
    Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
        EXPECT_EQ(p.rliquido->Centavos(), 10000);
        EXPECT_EQ(p.rjuros->Centavos(), 200);
        EXPECT_EQ(p.rtotal->Centavos(), 10200);
        EXPECT_FALSE(p.rjuros->isEnabled());
        EXPECT_EQ(p.edata->date(), QDate(2026, 1, 10));
        Digitar(p.rdinheiro, "110");
        EXPECT_EQ(p.rdiferenca->text(), "-8,00");
        p.bgravar->click();
    });
    EXPECT_TRUE(Viu("T R O C O \r8,00"));
    EXPECT_EQ(Titulo("000001/01"), "102.00|0.00|2");
    EXPECT_EQ(
        Texto("SELECT valor_pago || '|' || troco || '|' || valor_juros || '|' || caixa_banco FROM c000050"),
        "110.00|8.00|2.00|1");
    EXPECT_EQ(Juntas("SELECT movimento || ':' || valor FROM c000044 ORDER BY codigo"), "9:102.00,13:2.00");
    EXPECT_EQ(j->wwDBGrid1->rowCount(), 0); // filtered again: nothing open

    // Three template copies with the amount received.
    ASSERT_EQ(vias.size(), 3u);
    const std::string pdf = test::PdfTexto(vias[0]);
    for (const char *esperado : {"JOAO DA SILVA", "R$ 110,00", "MARIA", "PDV: 1"})
        EXPECT_NE(pdf.find(esperado), std::string::npos) << esperado << "\n" << pdf;
    // The raw receipt and its two rows, keyed by the 35-character coupon code.
    ASSERT_GE(linhas.size(), 12u);
    EXPECT_EQ(linhas[0], "<e>   RECIBO DE PAGAMENTO</e>");
    EXPECT_NE(linhas[5].find("(Cento e Dois Reais.)"), std::string::npos) << linhas[5];
    EXPECT_EQ(
        Local("SELECT CODIGO || '|' || INDICE || '|' || DESCRICAO || '|' || CAST(VALOR * 100 AS INTEGER) || "
              "'|' || COALESCE(COO, '') || '|' || COALESCE(GNF, '') || '|' || COALESCE(GRG, '-') || '|' || "
              "DENOMINACAO FROM NAO_FISCAL ORDER BY ID"),
        "000000000000000CX001001000000000001|RC|RECEBIMENTO|10200|||-|CN\n"
        "000000000000000CX001001000000000001|RG|RELATÓRIO GERENCIAL|0|00001|000007|000002|RG\n");
}

// With the keys alone: the browser with a title ticked and the receipt window (its "Juros/Multa" closed
// to the cashier) read on their own pixels; Enter in the last amount goes to "Gravar", which shows its
// focus, and Enter there records the payment.
TEST_P(TelaPgto, PeloTecladoLegivelEEnterNoGravarGrava) {
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-08"}); // 2 days: 2,00
    auto j = Browser();
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 1);
    j->wwDBGrid1->setFocus();
    QTest::keyClick(j->wwDBGrid1, Qt::Key_Space); // the title ticked
    QTest::qWait(20);
    EXPECT_EQ(test::TextosIlegiveis(*j), std::vector<std::string>{});
    EXPECT_EQ(test::CabecalhosCortados(*j), std::vector<std::string>{});
    driver.respostas = {false}; // the difference is not credit: change
    Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
        ASSERT_FALSE(p.rjuros->isEnabled());
        QTest::qWait(20);
        EXPECT_EQ(test::TextosIlegiveis(p), std::vector<std::string>{});
        Digitar(p.rdinheiro, "102");
        p.rboleto->setFocus();
        QTest::keyClick(p.rboleto, Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), p.bgravar);
        QTest::keyClick(p.bgravar, Qt::Key_Return);
    });
    EXPECT_EQ(Titulo("000001/01"), "102.00|0.00|2");
    EXPECT_EQ(vias.size(), 3u);
}

// A till with no printer at all keeps the three copies as PDFs and says where, and the payment stands.
// From "Desconto (%)" to "Gravar" by Enter alone: each Enter lands on a control in sight that takes keys
// and shows that it has them (its pixels change with the focus).
TEST_P(TelaPgto, CadaEnterDoDescontoAoGravarCaiEmControleQueSeVe) {
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-08"});
    auto j = Browser();
    Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
        QTest::qWait(20);
        p.rdesconto1->setFocus();
        for (int enter = 1; enter <= 12 && QApplication::focusWidget() != p.bgravar; ++enter) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QWidget *w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr) << "Enter " << enter;
            SCOPED_TRACE("Enter " + std::to_string(enter) + ": " + w->objectName().toStdString());
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(w->isEnabled());
            const QImage com = w->grab().toImage();
            w->clearFocus();
            const QImage sem = w->grab().toImage();
            w->setFocus();
            EXPECT_NE(com, sem); // the focus shows
        }
        EXPECT_EQ(QApplication::focusWidget(), p.bgravar);
    });
}

TEST_P(TelaPgto, SemImpressoraAsViasFicamEmPdf) {
    if (!platform::report::noPrinter({}))
        GTEST_SKIP() << "this machine has a printer";
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-10"});
    auto j = Browser();
    j->DestinoComprovante = nullptr;
    Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
        Digitar(p.rdinheiro, "100");
        p.bgravar->click();
    });
    EXPECT_EQ(Titulo("000001/01"), "100.00|0.00|2");
    std::vector<std::string> pdfs;
    for (const auto &e : std::filesystem::directory_iterator(app::PastaPDF()))
        if (e.path().filename().string().starts_with("Comprovante_"))
            pdfs.push_back(e.path().string());
    ASSERT_EQ(pdfs.size(), 3u);
    for (const auto &pdf : pdfs) {
        EXPECT_NE(test::PdfTexto(pdf).find("R$ 100,00"), std::string::npos) << pdf;
        EXPECT_TRUE(Viu("Sem impressora: o comprovante foi gravado em PDF:\n" + pdf)) << pdf;
    }
    EXPECT_FALSE(Viu("Houve erro no processamento!"));
}

TEST_P(TelaPgto, TresTitulosNoReciboEmOrdemDeVencimento) {
    test::InserirCliente(r(),
                         {.codigo = "000003", .nome = "MARIA APARECIDA DOS SANTOS FERREIRA DE OLIVEIRA"});
    for (const auto &[codigo, venc, doc, venda, valor] :
         std::initializer_list<std::tuple<const char *, const char *, const char *, const char *, double>>{
             {"000007/02", "2026-02-10", "NF-000123-B", "1234567", 60},
             {"000007/01", "2026-01-20", "NF1", "77", 50},
             {"000007/03", "2026-03-10", "NF2", "000007", 40}})
        InserirTitulo(r(), {.codigo = codigo,
                            .codcliente = "000003",
                            .codvenda = venda,
                            .documento = doc,
                            .data_vencimento = venc,
                            .valor_atual = valor});
    auto j = std::make_unique<Tfrmcontasreceber>(
        *b->contexto, servidor(), [] { return true; }, QDate(2026, 1, 10));
    j->ImprimeLinha = [this](const std::string &, const std::string &linha) { linhas.push_back(linha); };
    j->DestinoComprovante = [this](const platform::report::Report &) { vias.push_back("via"); };
    test::Mostrar(*j);
    j->edit1->setFocus();
    j->edit1->setText("3");
    test::Tecla(Qt::Key_Return);
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 3);
    driver.respostas = {true}; // the overpayment stays as credit
    Receber(*j, Qt::Key_F3, [&](Tfrmcontasreceber_pgto &p) {
        Digitar(p.rdinheiro, "160");
        p.bgravar->click();
    });
    EXPECT_EQ(vias.size(), 3u);
    // The credit became a title of its own; the three titles are settled.
    EXPECT_EQ(Texto("SELECT valor_atual || '|' || codvenda FROM c000049 WHERE codigo LIKE '%/RE'"),
              "-10.00|RESTAN");
    const std::vector<std::string> esperadas = {
        "<e>   RECIBO DE PAGAMENTO</e>",
        std::string(48, '-'),
        "Cliente: <b>MARIA APARECIDA DOS SANTOS FERREIRA DE</b>",
        "CPF: <b>52998224725</b>",
        std::string(48, '-'),
        "Recebemos do cliente acima informado, a importânciade <b>(Cento e Sessenta Reais.)</b>referente ao "
        "recebimento da(s) prestção(ões) abaixo relacionada(s):",
        std::string(48, '-'),
        "Vencimento  Cupom      Documento      Valor - R$",
        std::string(48, '-'),
        "20/01/2026  000077    NF1                  50,00",
        "10/02/2026  123456    NF-000123-           60,00",
        "10/03/2026  000007    NF2                  40,00",
        std::string(48, '-'),
        "                                TOTAL:    150,00",
        "                             DESCONTO:      0,00",
        "                            ACRESCIMO:      0,00",
        "                            PAGAMENTO:    160,00",
        "                             RESTANTE:    -10,00",
        std::string(48, '-'),
        "Para maior clareza firmamos o presente.         ",
        "",
        "sábado, 10 de janeiro de 2026.",
        "",
        "",
        "",
        std::string(48, '-'),
        "          Assinatura do Funcionário",
    };
    EXPECT_EQ(linhas, esperadas);
}

TEST_P(TelaPgto, LimitesDeDescontoEBanco) {
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-15"});
    test::InserirContaCorrente(r(), "000001", "1111-1", "BANCO A");
    auto j = Browser();
    // Discounts refused by the store.
    Config("contasreceber_desconto_permitir = 0");
    Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
        Digitar(p.rdesconto2, "0");
        Digitar(p.rdinheiro, "100");
        p.bgravar->click();
        EXPECT_FALSE(p.isVisible()); // 0,00 passes
    });
    EXPECT_EQ(Titulo("000001/01"), "100.00|0.00|2");

    ASSERT_TRUE(bancos_->Recriar());
    test::InserirCaixaRetaguarda(r(), "000001", 1, "2026-01-10");
    test::InserirCliente(r(), {.codigo = "000002", .nome = "JOAO DA SILVA"});
    test::InserirContaCorrente(r(), "000001", "1111-1", "BANCO A");
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-15"});
    Config("contasreceber_desconto_permitir = 0");
    QApplication::setActiveWindow(j.get());
    j->edit1->setFocus();
    QTest::keyClick(j->edit1, Qt::Key_Return);
    Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
        Digitar(p.rdesconto2, "5");
        EXPECT_EQ(p.rtotal->Centavos(), 9500);
        Digitar(p.rdinheiro, "95");
        p.bgravar->click();
        EXPECT_TRUE(p.isVisible());
        EXPECT_TRUE(Viu("Não é permitido dar desconto no recebimento! Favor se informar com a gerência!"));

        // Over the limit: the supervisor, who refuses.
        Config("contasreceber_desconto_permitir = 1, contasreceber_desconto_percent = 2");
        supervisor = false;
        p.bgravar->click();
        EXPECT_TRUE(Viu("Desconto máximo permito:\r ---> R$ 2,00%  <--- \rÉ necessário autorização para "
                        "prosseguir! \rDeseja continuar?"));
        EXPECT_TRUE(Viu("Desculpe! Seu acesso não foi autorizado!"));
        EXPECT_EQ(N("SELECT COUNT(*) FROM c000050"), 0);

        // Accepted, into the bank.
        supervisor = true;
        p.rbanco->click();
        EXPECT_FALSE(p.rmeio->isVisible());
        test::NaJanela("frmContasreceber_banco", [](QWidget *w) {
            auto *banco = static_cast<TfrmContasreceber_banco *>(w);
            EXPECT_EQ(banco->Edit1->text(), "Recebto. JOAO DA SILVA - Docto: DOC1");
            banco->econta->setFocus();
            banco->econta->setText("1111-1");
            QTest::keyClick(banco->econta, Qt::Key_Return);
            banco->bgravarClick();
        });
        p.bgravar->click();
        EXPECT_FALSE(p.isVisible());
    });
    EXPECT_EQ(Texto("SELECT valor || '|' || codcontacorrente FROM c000042"), "95.00|000001");
    EXPECT_EQ(Juntas("SELECT movimento || ':' || valor FROM c000044 ORDER BY codigo"), "15:95.00,14:5.00");
    EXPECT_EQ(Texto("SELECT caixa_banco FROM c000050"), "2");
}

// Each receipt moves the till's expected amount of the form it came in by, and the raw receipt names what
// was received: a 50,00 part payment of a 123,19 title in cash, then a 120,00 title by card. The closing
// reads the means from the receipt's rows, with the store's receipts totalizer set and without one (a
// store with no fiscal printer has no reason to set it).
TEST_P(TelaPgto, CadaFormaDoCaixaMoveComOQueEntrou) {
    CadaFormaMoveComOQueEntrou("RC");
}
TEST_P(TelaPgto, SemTotalizadorCadaFormaDoCaixaMoveComOQueEntrou) {
    CadaFormaMoveComOQueEntrou("");
}

void TelaPgto::CadaFormaMoveComOQueEntrou(const std::string &totalizador) {
    b->v().TotalizadorRecebimento = totalizador;
    b->v().NomeTotalizadorRecebimento = totalizador.empty() ? "" : "RECEBIMENTO";
    if (totalizador.empty())
        b->Sql("UPDATE CONFIG SET TOTALIZADOR_NF_RECEBIMENTO = NULL, NOME_TOTALIZADOR_NF_RECEBIMENTO = NULL");
    else
        b->Sql("UPDATE OR INSERT INTO CONFIG (CODIGO, TOTALIZADOR_NF_RECEBIMENTO, "
               "NOME_TOTALIZADOR_NF_RECEBIMENTO) VALUES (1, 'RC', 'RECEBIMENTO') MATCHING (CODIGO)");
    InserirTitulo(r(), {.codigo = "000001/01",
                        .data_vencimento = "2026-01-10",
                        .valor_original = 123.19,
                        .valor_atual = 123.19});
    InserirTitulo(
        r(),
        {.codigo = "000001/02", .data_vencimento = "2026-01-20", .valor_original = 120, .valor_atual = 120});
    auto j = Browser();
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 2);
    Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
        EXPECT_EQ(p.rtotal->Centavos(), 12319);
        Digitar(p.rdinheiro, "50");
        p.bgravar->click();
    });
    EXPECT_EQ(Titulo("000001/01"), "50.00|73.19|1");
    ASSERT_GE(linhas.size(), 6u);
    EXPECT_NE(linhas[5].find("<b>(Cinquenta Reais.)</b>"), std::string::npos) << linhas[5];
    EXPECT_EQ(Local("SELECT COALESCE(INDICE, '') || '|' || COALESCE(MOTIVO, '-') || '|' || CAST(VALOR * 100 "
                    "AS INTEGER) FROM NAO_FISCAL ORDER BY ID"),
              totalizador + "|DINHEIRO|5000\nRG|-|0\n");

    const QDate dia = QDate::fromString(QString::fromStdString(Local("SELECT CAST(DATA AS DATE) FROM "
                                                                     "NAO_FISCAL WHERE DENOMINACAO = 'CN'")
                                                                   .substr(0, 10)),
                                        Qt::ISODate);
    ASSERT_TRUE(dia.isValid());
    const auto fechamento = [&](int tipoZ = 1) {
        backoffice::ParametrosFechamento p;
        p.InicioPeriodo = QDateTime(dia, QTime(0, 0));
        p.FimPeriodo = QDateTime(dia, QTime(23, 59, 59));
        p.TIPO_Z = tipoZ;
        return backoffice::MontarFechamento(*b->conexao, p);
    };
    const auto linha = [](const backoffice::ResultadoFechamento &f, const std::string &rotulo) {
        for (const auto &l : f.GridFechamento)
            if (l.Forma == rotulo)
                return l.Valor;
        return std::string("<sem linha>");
    };
    auto f = fechamento();
    EXPECT_EQ(linha(f, "TOTAL EM DINHEIRO"), "50,00");
    EXPECT_EQ(f.TotalTipoFechamento[0], base::Currency::FromRaw(5000 * 100));

    linhas.clear();
    QApplication::setActiveWindow(j.get());
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 2);
    j->wwDBGrid1->setCurrentCell(1, 0);
    Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
        EXPECT_EQ(p.rtotal->Centavos(), 12000);
        Digitar(p.rcartao, "120");
        p.bgravar->click();
    });
    EXPECT_EQ(Titulo("000001/02"), "120.00|0.00|2");
    ASSERT_GE(linhas.size(), 6u);
    EXPECT_NE(linhas[5].find("<b>(Cento e Vinte Reais.)</b>"), std::string::npos) << linhas[5];
    f = fechamento();
    EXPECT_EQ(linha(f, "TOTAL EM DINHEIRO"), "50,00");
    EXPECT_EQ(linha(f, "RECEBIMENTO CARTAO"), "120,00");
    EXPECT_EQ(f.TotalTipoFechamento[0], base::Currency::FromRaw(5000 * 100));
    EXPECT_EQ(f.TotalTipoFechamento[2], base::Currency::FromRaw(12000 * 100));
    // The simple summary lists the card part apart from the cash in the drawer.
    f = fechamento(0);
    std::vector<std::string> rotulos;
    for (const auto &l : f.GridFechamento)
        rotulos.push_back(l.Forma + "=" + l.Valor);
    const auto pos = [&](const std::string &r) { return std::find(rotulos.begin(), rotulos.end(), r); };
    ASSERT_NE(pos("RECEBIMENTO=50,00"), rotulos.end());
    ASSERT_NE(pos("TOTAL EM DINHEIRO=50,00"), rotulos.end());
    ASSERT_NE(pos("RECEBIMENTO CARTAO=120,00"), rotulos.end());
    EXPECT_LT(pos("RECEBIMENTO=50,00"), pos("TOTAL EM DINHEIRO=50,00"));
    EXPECT_GT(pos("RECEBIMENTO CARTAO=120,00"), pos("TOTAL EM DINHEIRO=50,00"));
}

TEST_P(TelaPgto, AlterarJurosPedeSupervisor) {
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-08"});
    auto j = Browser();
    supervisor = false;
    Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
        EXPECT_TRUE(Viu("Não autorizado!"));
        EXPECT_FALSE(p.rjuros->isEnabled());
        supervisor = true;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
        ASSERT_TRUE(p.rjuros->isEnabled());
        Digitar(p.rjuros, "5");
        EXPECT_EQ(p.rtotal->Centavos(), 10500);
        EXPECT_EQ(p.JurosDiferenca, 200 - 500);
    });
}

// The title paid in the back office and the money in the till's drawer are recorded together: while the
// receipt's copies and its raw receipt print (where a power cut or a stop may come), the till already
// counts what came in, 50,00 in cash and 30,00 by card of a 123,19 title.
TEST_P(TelaPgto, AoImprimirOTituloEAGavetaJaConcordam) {
    b->Sql(
        "UPDATE OR INSERT INTO CONFIG (CODIGO, TOTALIZADOR_NF_RECEBIMENTO, NOME_TOTALIZADOR_NF_RECEBIMENTO) "
        "VALUES (1, 'RC', 'RECEBIMENTO') MATCHING (CODIGO)");
    InserirTitulo(r(), {.codigo = "000001/01",
                        .data_vencimento = "2026-01-10",
                        .valor_original = 123.19,
                        .valor_atual = 123.19});
    auto j = Browser();
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 1);
    std::vector<std::string> vistos;
    const auto conferir = [&](const std::string &onde) {
        vistos.push_back(onde + ": " + Titulo("000001/01") + " | " +
                         Local("SELECT COALESCE(MOTIVO, '-') || '=' || CAST(VALOR * 100 AS INTEGER) FROM "
                               "NAO_FISCAL WHERE INDICE = 'RC' ORDER BY ID"));
    };
    j->DestinoComprovante = [&](const platform::report::Report &) { conferir("via"); };
    j->ImprimeLinha = [&](const std::string &, const std::string &linha) {
        if (linha.find("RECIBO DE PAGAMENTO") != std::string::npos)
            conferir("recibo");
    };
    Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
        Digitar(p.rdinheiro, "50");
        Digitar(p.rcartao, "30");
        p.bgravar->click();
    });
    const std::string ambos = "80.00|43.19|1 | DINHEIRO=5000\nCARTAO=3000\n";
    EXPECT_EQ(vistos, (std::vector<std::string>{"via: " + ambos, "via: " + ambos, "via: " + ambos,
                                                "recibo: " + ambos}));
}

// Another till received part of the title after this till's list read it: the change asked for and the
// amounts worked out were the list's, so nothing is written (the title once went negative, the customer's
// overpayment lost in it) and the operator is told; the other till's payment stands.
TEST_P(TelaPgto, TituloPagoEmOutroCaixaDepoisDaListaNadaGrava) {
    const long long devido = 10000, pagoNoOutro = 6000, entregue = 15000;
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-10"});
    auto j = Browser();
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 1);
    driver.respostas = {false}; // the difference is not credit: change
    Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
        Digitar(p.rdinheiro, QString::number(entregue / 100));
        platform::db::Query(r(),
                            "update c000049 set valor_pago = :P, valor_atual = :A where codigo = '000001/01'")
            .bind(":P", pagoNoOutro / 100.0)
            .bind(":A", (devido - pagoNoOutro) / 100.0)
            .exec();
        p.bgravar->click();
    });
    const auto dinheiro = [](long long c) {
        return QString::number(c / 100) + "." + QString::number(c % 100).rightJustified(2, '0');
    };
    EXPECT_EQ(Titulo("000001/01"),
              (dinheiro(pagoNoOutro) + "|" + dinheiro(devido - pagoNoOutro) + "|1").toStdString());
    EXPECT_EQ(Local("SELECT COUNT(*) FROM NAO_FISCAL"), "0\n");
    bool avisado = false;
    for (const auto &v : driver.vistos)
        avisado = avisado || v.texto.starts_with("Um dos títulos selecionados foi recebido em outro caixa");
    EXPECT_TRUE(avisado);
}

// Another till receiving a title: its own connection holds the title's row locked (from a thread of its
// own, which lets go when the test is done with it, or after two minutes should the receipt never give up).
class TituloEmOutroCaixa {
public:
    TituloEmOutroCaixa(platform::db::ParametrosConexao parametros, const std::string &codigo) {
        caixa_ = std::thread([this, parametros, codigo] {
            platform::db::Conexao c(parametros);
            c.Abrir();
            platform::db::Transaction t(c);
            platform::db::Query(c, "update c000049 set documento = documento where codigo = :C")
                .bind(":C", codigo)
                .exec();
            std::unique_lock l(m_);
            preso_ = true;
            cv_.notify_all();
            cv_.wait_for(l, std::chrono::minutes(2), [this] { return soltar_; });
        });
        std::unique_lock l(m_);
        cv_.wait(l, [this] { return preso_; });
    }
    ~TituloEmOutroCaixa() {
        {
            std::lock_guard l(m_);
            soltar_ = true;
        }
        cv_.notify_all();
        caixa_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool preso_ = false, soltar_ = false;
    std::thread caixa_;
};

// A title another till holds: every question is answered before anything is locked, the receipt gives up
// after a few seconds saying why and writes nothing (it once waited, frozen, for as long as the other till
// kept it); once the other till is done it goes through.
TEST_P(TelaPgto, TituloRecebidoEmOutroCaixaEsperaPoucoEAvisa) {
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-10"});
    auto j = Browser();
    ASSERT_EQ(j->wwDBGrid1->rowCount(), 1);
    auto outro = std::make_unique<TituloEmOutroCaixa>(
        bancos_->Parametros(test::BancosRetaguarda::kRetaguarda), "000001/01");
    const auto receber = [&] {
        driver.vistos.clear();
        driver.respostas = {false}; // the difference is not credit: change
        Receber(*j, Qt::Key_F2, [&](Tfrmcontasreceber_pgto &p) {
            Digitar(p.rdinheiro, "150");
            p.bgravar->click();
        });
    };
    receber();
    std::vector<std::string> vistos;
    for (const auto &v : driver.vistos)
        vistos.push_back(v.texto);
    EXPECT_EQ(vistos, (std::vector<std::string>{"A diferença será lançada como crédito?", "T R O C O \r50,00",
                                                "Um dos títulos selecionados está sendo recebido em outro "
                                                "caixa!\rNada foi gravado: aguarde e tente novamente."}));
    outro.reset();
    EXPECT_EQ(Titulo("000001/01"), "0.00|100.00|1");
    EXPECT_EQ(Local("SELECT COUNT(*) FROM NAO_FISCAL"), "0\n");

    receber();
    EXPECT_EQ(Titulo("000001/01"), "100.00|0.00|2");
    EXPECT_EQ(Local("SELECT COUNT(*) FROM NAO_FISCAL WHERE DENOMINACAO = 'CN'"), "1\n");
}

ZV_NOS_DOIS_MOTORES(TelaPgto);

} // namespace
} // namespace zv::orders
