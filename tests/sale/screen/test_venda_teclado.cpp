// A whole cash sale at the sale screen, by the keys a cashier presses: item, F3, the cash amount, Enter,
// CONFIRMAR; the records, the receipt printer's file and the display line afterwards.

#include "sale/FakesVenda.h"
#include "sale/ProdutosTeste.h"
#include "sale/screen/TelaVendaTeste.h"

#include "app/frmmodulo.h"
#include "printing/raw/Impressao.h"
#include "sale/EmissorComprovante.h"
#include "sale/NFCeDaVenda.h"
#include "sale/PortaEmissaoVenda.h"
#include "sale/screen/PainelFechamento.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zv::sale {
namespace {

using test::SessaoTeste;

// The receipt document: a file name, issued once per call.
struct ComprovanteTeste : EmissorDocumento {
    int emitidos = 0;
    TipoDocumento Tipo() const override { return TipoDocumento::Comprovante; }
    DocumentoEmitido Emitir(const Cupom &cupom, const AjustesEmissao &, PortaEmissao &) override {
        ++emitidos;
        return {true, false, true, false, 0, "/comprovantes/CP" + cupom.numero + ".xml",
                "",   "",    "",   false, ""};
    }
    void Imprimir(const DocumentoEmitido &, const ImpressaoDocumento &) override {}
};

// A receipt-only till with the test products, a receipt printer writing to a file and cash as the
// first payment form.
struct Caixa {
    SessaoTeste t;
    std::unique_ptr<TfrmVenda> frm;
    PainelFechamento *p = nullptr;
    ComprovanteTeste *comprovante = nullptr;
    std::string arquivoImpressora;

    // comprovanteReal: the till's own receipt document (EmissorComprovante) over an issuer in EMITENTE,
    // written to `pastaComprovantes`, with its outbox copy.
    std::string pastaComprovantes;

    explicit Caixa(bool comprovanteReal = false) {
        test::SemearProdutos(*t.b.conexao);
        if (comprovanteReal) {
            pastaComprovantes = t.b.pasta() + "/PDV/Comprovantes";
            t.b.Sql(
                "UPDATE OR INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, CNPJ, IE, CEP, TELEFONE, "
                "UF, "
                "COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, BAIRRO, CIDADE, CRT) VALUES ('000001', 1, "
                "'MERCADO DEMONSTRACAO LTDA', 'MERCADO DEMO', '11222333000181', '110042490114', "
                "'01310-100', '(11) 3333-4444', 'SP', '3550308', 'AVENIDA PAULISTA', '1000', "
                "'BELA VISTA', 'SAO PAULO', '1')");
            t.b.Sql("UPDATE PARAMETROS SET ID_EMITENTE = '000001', WEB = 0, PASTA_XML_COMPROVANTES = '" +
                    pastaComprovantes + "'");
            t.b.Sql("UPDATE ESTOQUE SET NCM = '10063021', ALIQNACIONAL = 0, PRED_BC = 0");
            std::filesystem::create_directories(t.b.pasta() + "/PDV/snd");
        }
        t.b.Sql("UPDATE PARAMETROS SET PERGUNTA_PLACA = 1, ATIVA_N_FISCAL = 1, PDV_ABERTO = 'NAO', "
                "LIMITE_PRECO = 1000");
        auto &m = t.b.v();
        m.FormasDinheiro = {"DINHEIRO"};
        m.FormasCheque = {"CHEQUE"};
        t.b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}, {"CHEQUE", 0, 0, 2, 1}};
        auto &p0 = t.b.contexto->principal;
        p0.InstanciaFiscal = 0;
        p0.CodOperador = 1;
        p0.DataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
        p0.TipoImpressora = app::TImpressora::NaoFiscal;
        arquivoImpressora = t.b.pasta() + "/impressora.txt";
        p0.PortaImpressora = arquivoImpressora;

        frm = std::make_unique<TfrmVenda>(*t.b.contexto, t.NovaSessao());
        auto &s = frm->sessao();
        test::ImpressoraSemPausa(s);
        if (comprovanteReal) {
            t.b.v().WebAtivo = true;
            s.emissores.Registrar(std::make_unique<EmissorComprovante>(*t.b.contexto));
        } else {
            auto c = std::make_unique<ComprovanteTeste>();
            comprovante = c.get();
            s.emissores.Registrar(std::move(c));
        }
        p = frm->findChild<PainelFechamento *>("pn_fechamento");
        test::MostrarTelaVenda(*frm);
    }
    ~Caixa() {
        frm->sessao().cupom.ZerarFlags();
        frm->close();
    }
    QWidget *foco() const { return QApplication::focusWidget(); }
    void tecla(Qt::Key k) { QTest::keyClick(foco(), k); }
    void digita(const QString &texto) {
        if (auto *ed = qobject_cast<QLineEdit *>(foco()))
            ed->selectAll();
        QTest::keyClicks(foco(), texto);
    }
    // "2X" + code, Enter, F3, no discount, cash, the amount, Enter, CONFIRMAR.
    void vender(const QString &entrada, const QString &valor) {
        digita(entrada);
        tecla(Qt::Key_Return);
        tecla(Qt::Key_F3);
        tecla(Qt::Key_Return); // discount field
        tecla(Qt::Key_Return); // form 1: DINHEIRO
        digita(valor);
        tecla(Qt::Key_Return);
    }
    void confirmar() {
        ASSERT_EQ(foco(), p->bt_confirmar_fechamento);
        tecla(Qt::Key_Return);
    }
    long long n(const std::string &sql) { return t.Inteiro(sql); }
    double real(const std::string &sql) {
        platform::db::Query q(*t.b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toDouble() : -1;
    }
    static std::string ler(const std::string &arquivo) {
        std::ifstream f(arquivo, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }
    std::string impresso() const { return ler(arquivoImpressora); }
    static int contar(const std::string &texto, const std::string &trecho) {
        int n = 0;
        for (auto i = texto.find(trecho); i != std::string::npos; i = texto.find(trecho, i + 1))
            ++n;
        return n;
    }
};

TEST(VendaTeclado, CashSaleWithChangeFromTheKeysToTheRecords) {
    Caixa c;
    c.vender("2X555", "10,00");
    EXPECT_EQ(c.p->ed_troco->text(), "1,00");
    c.confirmar();

    EXPECT_EQ(c.comprovante->emitidos, 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_DOUBLE_EQ(c.real("select VALOR_TOTAL from CUPOM"), 9);
    EXPECT_DOUBLE_EQ(c.real("select VALOR_PAGO from CUPOM"), 10);
    EXPECT_DOUBLE_EQ(c.real("select VALOR_TROCO from CUPOM"), 1);
    EXPECT_EQ(c.n("select OFFLINE from CUPOM"), 2);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where QTDE = 2 and COD_PRODUTO = 5"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA where FORMA = 'DINHEIRO' and VALOR = 10 and "
                  "TIPO = 'CUPOM NAO FISCAL'"),
              1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA"), 1); // no temporary row left
    EXPECT_EQ(c.n("select count(*) from CUPOM_CONSUMIDOR"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_TRUE(c.frm->sessao().temp.LerItens().empty()); // its rows wait for the next opening, no coupon's
    EXPECT_EQ(c.n("select count(*) from PARAMETROS where PDV_ABERTO = 'NAO'"), 1);

    const std::string recibo = c.impresso();
    EXPECT_NE(recibo.find("DINHEIRO"), std::string::npos);
    EXPECT_NE(recibo.find("VL. PAGO"), std::string::npos);
    EXPECT_NE(recibo.find("TROCO:    1,00"), std::string::npos);

    EXPECT_EQ(c.frm->lb_produto->text().toStdString(), "Pago: R$ 10,00            Troco: R$ 1,00");
    EXPECT_FALSE(c.p->isVisible());
    EXPECT_EQ(c.foco(), c.frm->ed_barra);
    c.frm->sessao().fechamento.TimerTrocoTimer();
    EXPECT_EQ(c.frm->lb_produto->text().toStdString(), "             C A I X A    L I V R E");
}

TEST(VendaTeclado, AFaultAfterTheCouponRowThenConfirmingAgainRecordsOneSale) {
    Caixa c;
    c.vender("2X555", "10,00");
    c.t.b.Sql("CREATE EXCEPTION E_ITEM 'item recusado'");
    c.t.b.Sql("CREATE TRIGGER T_ITEM FOR CUPOM_ITEM BEFORE INSERT AS BEGIN EXCEPTION E_ITEM; END");
    c.confirmar();
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), 1);
    EXPECT_TRUE(c.frm->sessao().cupom.Aberto());
    ASSERT_FALSE(c.t.dialogos->vistos.empty());
    EXPECT_TRUE(c.t.dialogos->vistos.back().texto.starts_with("Erro encontrado: "));

    c.t.b.Sql("DROP TRIGGER T_ITEM");
    c.confirmar();
    EXPECT_EQ(c.comprovante->emitidos, 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_EQ(c.frm->lb_produto->text().toStdString(), "Pago: R$ 10,00            Troco: R$ 1,00");
}

// A percentage that leaves a third decimal: the amount to pay is settled once in cents (half away from
// zero) and the proposed cash, one card, or cash plus the card proposed for the rest all close the sale
// with that amount, no change and no second form.
TEST(VendaTeclado, PercentageLeavingAThirdDecimalIsPaidInCentsByCashCardOrBoth) {
    struct Caso {
        const char *entrada;
        int f6;            // F6 presses in the discount field: 0 discount %, 2 surcharge %
        const char *valor; // typed percentage
        double totalPagar; // settled amount
    };
    const Caso casos[] = {
        {"7891000100103", 0, "3", 25.12},      // 25,90 - 0,777 = 25,123
        {"2X555", 0, "3,5", 8.69},             // 9,00 - 0,315 = 8,685, half up
        {"7891000100103", 2, "7", 27.71},      // 25,90 + 1,813 = 27,713
        {"3X7000000000004", 0, "1,25", 53.33}, // 54,00 - 0,675 = 53,325
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.entrada + std::string(" ") + caso.valor);
        Caixa c;
        auto &m = c.t.b.v();
        m.DescAcres = "1111";
        m.AutorizaDescAcres = false;
        m.HabTEF = false;
        m.FormasCartaoDebito = {"CARTAO DEBITO"};
        c.t.b.modulo().tbForma_Pgto = {
            {"DINHEIRO", 0, 0, 1, 0}, {"CARTAO DEBITO", 0, 0, 4, 1}, {"CHEQUE", 0, 0, 2, 2}};
        c.frm->sessao().FormCreate();
        // An amount as the panel's edit shows it, in the till's mask.
        auto valor = [](const QLineEdit *ed) { return ed->text().remove('.').replace(',', '.').toDouble(); };

        // 0: the proposed cash; 1: one card for the proposed amount; 2: 5,00 in cash, the card the rest.
        for (int forma = 0; forma < 3; ++forma) {
            SCOPED_TRACE(forma);
            c.digita(caso.entrada);
            c.tecla(Qt::Key_Return);
            c.tecla(Qt::Key_F3);
            ASSERT_EQ(c.foco(), c.p->ED_DESC_ACRE);
            for (int i = 0; i < caso.f6; ++i)
                c.tecla(Qt::Key_F6);
            c.digita(caso.valor);
            c.tecla(Qt::Key_Return);
            EXPECT_DOUBLE_EQ(valor(c.p->ed_total_pagar), caso.totalPagar);
            ASSERT_EQ(c.foco(), c.p->cb_forma[0]);
            if (forma == 1)
                c.tecla(Qt::Key_Down);
            c.tecla(Qt::Key_Return);
            EXPECT_DOUBLE_EQ(valor(c.p->ed_forma[0]), caso.totalPagar);
            if (forma == 2) {
                c.digita("5,00");
                c.tecla(Qt::Key_Return);
                ASSERT_EQ(c.foco(), c.p->cb_forma[1]);
                EXPECT_EQ(c.p->cb_forma[1]->currentText(), "CARTAO DEBITO");
                c.tecla(Qt::Key_Return);
            }
            c.tecla(Qt::Key_Return);
            EXPECT_DOUBLE_EQ(valor(c.p->ed_troco), 0);
            EXPECT_FALSE(c.p->ed_forma[forma == 2 ? 2 : 1]->isVisible());
            c.confirmar();
            EXPECT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
        }

        EXPECT_EQ(c.n("select count(*) from CUPOM"), 3);
        platform::db::Query q(*c.t.b.conexao,
                              "select NUMERO, VALOR_PRODUTO, VALOR_DESCONTO, VALOR_ACRESCIMO, "
                              "VALOR_TOTAL, VALOR_PAGO, VALOR_TROCO from CUPOM order by NUMERO");
        q.exec();
        while (q.next()) {
            SCOPED_TRACE(q.texto("NUMERO"));
            const double produto = q.value("VALOR_PRODUTO").toDouble();
            EXPECT_NEAR(q.value("VALOR_TOTAL").toDouble(), caso.totalPagar, 1e-9);
            EXPECT_NEAR(q.value("VALOR_PAGO").toDouble(), caso.totalPagar, 1e-9);
            EXPECT_NEAR(q.value("VALOR_TROCO").toDouble(), 0, 1e-9);
            EXPECT_NEAR(produto - q.value("VALOR_DESCONTO").toDouble() +
                            q.value("VALOR_ACRESCIMO").toDouble(),
                        caso.totalPagar, 1e-6);
        }
        EXPECT_NEAR(c.real("select sum(VALOR) from CUPOM_FORMA"), 3 * caso.totalPagar, 1e-6);
        EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA where FORMA = 'CARTAO DEBITO'"), 2);
    }
}

// The receipt is issued, the printer fails at the subtotal, the cashier leaves the panel, adds an item
// and confirms again: the receipt file and its outbox copy describe the sale as recorded, two items and
// its new total, not the first attempt's.
TEST(VendaTeclado, ACouponChangedAfterItsReceiptWasIssuedGetsANewReceipt) {
    Caixa c(true);
    c.digita("2X555");
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_F3);
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Return); // 9,00 in cash
    auto &principal = c.t.b.contexto->principal;
    principal.PortaImpressora = c.t.b.pasta() + "/sem-pasta/impressora.txt";
    c.confirmar();
    ASSERT_TRUE(c.frm->sessao().cupom.Aberto());
    const std::string arquivo = c.pastaComprovantes + "/CP" + c.frm->sessao().cupomAberto.numero + ".xml";
    ASSERT_TRUE(std::filesystem::exists(arquivo)) << c.t.b.Log();
    EXPECT_NE(Caixa::ler(arquivo).find("<vNF>9.00</vNF>"), std::string::npos);

    principal.PortaImpressora = c.arquivoImpressora;
    c.tecla(Qt::Key_Escape);
    ASSERT_EQ(c.foco(), c.frm->ed_barra);
    c.vender("123", "19,00"); // 10,00 more: 19,00
    c.confirmar();

    ASSERT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_DOUBLE_EQ(c.real("select VALOR_TOTAL from CUPOM"), 19);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM"), 2);
    const std::string xml = Caixa::ler(arquivo);
    EXPECT_NE(xml.find("<vNF>19.00</vNF>"), std::string::npos);
    EXPECT_EQ(Caixa::contar(xml, "<det nItem="), 2);
    EXPECT_EQ(Caixa::ler(c.t.b.pasta() + "/PDV/snd/" + std::filesystem::path(arquivo).filename().string()),
              xml);
}

// The sale screen loads the issuer of EMITENTE when it is created: the receipt of a receipt-only sale and
// a note built from the coupon name it (not an empty issuer with a CNPJ of zeros).
TEST(VendaTeclado, TheReceiptAndTheNoteNameTheIssuerOfEmitente) {
    Caixa c(true);
    c.digita("2X555");
    c.tecla(Qt::Key_Return);

    ValoresFechamento pago;
    pago.pagamentos[0] = {"DINHEIRO", 9, 1};
    pago.totalPagar = 9;
    auto &s = c.frm->sessao();
    nfe::TNFe nota;
    NFCeMontagem m;
    const Cupom cupom = CupomDaSessao(s.cupomAberto, pago);
    ASSERT_TRUE(MontaNFCe("1", EntradaNFCe(cupom, AjustesDaVenda(s.contexto(), s.emissao), s.conexao()), nota,
                          m, [&c](const std::string &t) { c.t.b.contexto->logs.Log(t); }))
        << c.t.b.Log();
    EXPECT_EQ(nota.Emit.CNPJCPF, "11222333000181");
    EXPECT_EQ(nota.Emit.xNome, "MERCADO DEMONSTRACAO LTDA");
    EXPECT_EQ(nota.Emit.xFant, "MERCADO DEMO");
    EXPECT_EQ(nota.Emit.IE, "110042490114");
    EXPECT_EQ(nota.Emit.EnderEmit.xLgr, "AVENIDA PAULISTA");

    c.tecla(Qt::Key_F3);
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Return);
    c.confirmar();
    ASSERT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
    const std::string xml =
        Caixa::ler(c.pastaComprovantes + "/CP" + c.frm->sessao().cupomAberto.numero + ".xml");
    EXPECT_NE(xml.find("<CNPJ>11222333000181</CNPJ>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<xNome>MERCADO DEMONSTRACAO LTDA</xNome>"), std::string::npos);
    EXPECT_NE(xml.find("<IE>110042490114</IE>"), std::string::npos);
    EXPECT_EQ(xml.find("00000000000000"), std::string::npos);
}

// Item entry takes quantities in the till's format only: a prefix that is no quantity before a code is
// refused as such (no coupon opened, no product searched), a name with an "X" is still searched, and
// letters typed into the quantity edit are not taken.
TEST(VendaTeclado, AQuantityOutsideTheTillsFormatIsRefused) {
    Caixa c;
    for (const char *entrada : {"ABCX7891000100103", "1,5,5X555", "2*3X5"}) {
        SCOPED_TRACE(entrada);
        c.digita(entrada);
        c.tecla(Qt::Key_Return);
        EXPECT_EQ(c.frm->lb_produto->text().toStdString(), "QUANTIDADE INVÁLIDA!");
        EXPECT_FALSE(c.frm->sessao().cupom.Aberto());
        EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
    }
    c.digita("CAIXA");
    c.tecla(Qt::Key_Return);
    EXPECT_NE(c.frm->lb_produto->text().toStdString(), "QUANTIDADE INVÁLIDA!");

    c.t.b.v().MudaQtde = true;
    c.frm->ed_barra->setFocus();
    c.digita("555");
    c.tecla(Qt::Key_Return);
    ASSERT_EQ(c.foco(), c.frm->ed_qtde);
    c.digita("1,00abc");
    EXPECT_EQ(c.frm->ed_qtde->text(), "1,00");
    c.digita("3");
    EXPECT_EQ(c.frm->ed_qtde->text(), "3");
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Return);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP where QTDE = 3 and VALOR_TOTAL = 13.5"), 1);
}

} // namespace
} // namespace zv::sale
