// A whole cash sale at the sale screen, by the keys a cashier presses: item, F3, the cash amount, Enter,
// CONFIRMAR; the records, the receipt printer's file and the display line afterwards.

#include "sale/FakesVenda.h"
#include "sale/ProdutosTeste.h"

#include "app/frmmodulo.h"
#include "printing/raw/Impressao.h"
#include "sale/screen/PainelFechamento.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace zv::sale {
namespace {

using test::SessaoTeste;

// The receipt document: a file name, issued once per call.
struct ComprovanteTeste : EmissorDocumento {
    int emitidos = 0;
    TipoDocumento Tipo() const override { return TipoDocumento::Comprovante; }
    DocumentoEmitido Emitir(SaleSession &s) override {
        ++emitidos;
        return {true, false, true, false, 0, "/comprovantes/CP" + s.modulo().COO + ".xml", "", "", ""};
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

    Caixa() {
        test::SemearProdutos(*t.b.conexao);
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
        auto &rotinas = dynamic_cast<ReceiptPrinterRaw &>(s.impressora()).rotinas();
        rotinas.CriaImpressao();
        rotinas.Impressao->Pausa = nullptr;
        auto c = std::make_unique<ComprovanteTeste>();
        comprovante = c.get();
        s.emissores.Registrar(std::move(c));
        p = frm->findChild<PainelFechamento *>("pn_fechamento");
        frm->show();
        QApplication::setActiveWindow(frm.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        frm->ed_barra->setFocus();
        QCoreApplication::processEvents();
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
    std::string impresso() const {
        std::ifstream f(arquivoImpressora, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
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
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), 0);
    EXPECT_EQ(c.n("select count(*) from PARAMETROS where PDV_ABERTO = 'NAO'"), 1);

    const std::string recibo = c.impresso();
    EXPECT_NE(recibo.find("DINHEIRO"), std::string::npos);
    EXPECT_NE(recibo.find("VL. PAGO"), std::string::npos);
    EXPECT_NE(recibo.find("TROCO:    1,00"), std::string::npos);

    EXPECT_EQ(c.frm->lb_produto->text().toStdString(), "Pago: R$ 10,00            Troco: R$ 1,00");
    EXPECT_FALSE(c.p->isVisible());
    EXPECT_EQ(c.foco(), c.frm->ed_barra);
    c.frm->sessao().TimerTrocoTimer();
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

} // namespace
} // namespace zv::sale
