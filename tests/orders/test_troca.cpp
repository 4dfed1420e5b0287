// The goods exchange and its voucher (rendered to PDF, its EAN-13 read back with zbarimg), and the
// vehicle data window.

#include "ModuloTeste.h"

#include "orders/frmvenda_troca.h"
#include "platform/report/Ean13.h"
#include "platform/report/PdfTools.h"

#include <QLineEdit>
#include <QTableWidget>

namespace zv::orders {
namespace {

using test::ModuloTeste;

// Coupon 000010: item 1 (product 10) cancelled during the sale, items 2 and 3 of product 20 at 7,50.
struct Troca : ModuloTeste {
    Troca() {
        auto &b = caixa.b;
        for (const char *p : {"('10', 'SUCO', 'UN', 4, 0, 'A', 'T', 0, 0)",
                              "('20', 'CAMISETA', 'UN', 7.5, 0, 'A', 'T', 0, 0)"})
            b.Sql(std::string("INSERT INTO ESTOQUE (CODIGO, NOME, UNIDADE, PRECO_VENDA, SITUACAO, IAT, IPPT, "
                              "FCP_PERCENT, SEM_GTIN) VALUES ") +
                  p);
        b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, CANC_EX, COD_CAIXA, VALOR_TOTAL) VALUES "
              "('CX001000010', "
              "'000010', 0, 1, 1, 15)");
        item(1, 10, 4, 1);
        item(2, 20, 7.5, 0);
        item(3, 20, 7.5, 0);
    }
    void item(int n, int produto, double valor, int cancelado) {
        caixa.b.Sql("INSERT INTO CUPOM_ITEM (CODIGO, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, "
                    "VALOR_SUBTOTAL, "
                    "VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, COD_TOTALIZADOR, "
                    "CANCELADO, COD_CUPOM) "
                    "VALUES ('I" +
                    std::to_string(n) + "', " + std::to_string(n) + ", " + std::to_string(produto) +
                    ", 'UN', 1, " + std::to_string(valor) + ", " + std::to_string(valor) + ", 0, 0, " +
                    std::to_string(valor) + ", '060', 0, 'F1', " + std::to_string(cancelado) +
                    ", 'CX001000010')");
    }
    std::unique_ptr<Tfrmvenda_troca> Janela() {
        auto j = std::make_unique<Tfrmvenda_troca>(*sessao);
        j->Destino = caixa.Pdf();
        j->Carregar("000010");
        test::Mostrar(*j);
        return j;
    }
    std::string cancelados() {
        std::string r;
        platform::db::Query q(*caixa.b.conexao, "SELECT ITEM, CANCELADO FROM CUPOM_ITEM ORDER BY ITEM");
        q.exec();
        while (q.next())
            r += std::to_string(q.inteiro("ITEM")) + ":" + std::to_string(q.inteiro("CANCELADO")) + " ";
        return r;
    }
};

TEST(Troca, SoOItemMarcadoVoltaEOVoucherTemSeuValorESeuCodigo) {
    Troca t;
    auto j = t.Janela();
    ASSERT_EQ(j->grid_venda->rowCount(), 2); // the live items
    EXPECT_EQ(j->grid_venda->item(1, 1)->text(), "CAMISETA");
    j->Marcar(1, true);
    QTest::keyClick(j.get(), Qt::Key_F2);
    EXPECT_FALSE(j->isVisible());
    EXPECT_EQ(t.caixa.texto("SELECT CANCELADO || '|' || CANC_EX FROM CUPOM"), "1|0");
    EXPECT_EQ(t.cancelados(), "1:1 2:0 3:1 ");
    EXPECT_EQ(
        t.caixa.texto("SELECT CAST(VALOR * 100 AS INTEGER) || '|' || COD_CUPOM || '|' || IDENT FROM TROCA"),
        "750|000010|" + j->Voucher());
    ASSERT_EQ(j->Voucher().size(), 12u);
    ASSERT_EQ(t.caixa.vias.size(), 1u);
    const std::string texto = test::PdfTexto(t.caixa.vias[0]);
    // The number is printed under the bar code too, for a till whose scanner cannot read it.
    for (const std::string esperado :
         {std::string("VOUCHER DE TROCA"), std::string("VALOR"), std::string("R$7,50"),
          std::string("Número: 000010"), std::string("14/12/26 10:30:05"), j->Voucher()})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
    const QString doze = QString::fromStdString(j->Voucher());
    const std::string ean = j->Voucher() + std::to_string(platform::report::Ean13DigitoVerificador(doze));
    EXPECT_EQ(test::PdfQrCodes(t.caixa.vias[0], t.caixa.b.pasta()), ean + "\n");
}

// The list the sale screen finds for the coupon (Ctrl+Shift+T) loaded into the window: today's prices are
// shown, and the exchange still takes back each ticked item by its own number and total.
TEST(Troca, ListaDaTelaDeVendaCarregadaNaJanelaTrocaPeloNumeroDoItem) {
    Troca t;
    t.caixa.b.Sql("UPDATE ESTOQUE SET PRECO_VENDA = 9.9 WHERE CODIGO = '20'");
    t.caixa.b.contexto->principal.InstanciaFiscal = 0; // ATIVA_N_FISCAL 1: by NUMERO
    const auto lista = t.sessao->ListaTroca("10");
    ASSERT_TRUE(lista.has_value());
    auto j = std::make_unique<Tfrmvenda_troca>(*t.sessao);
    j->Destino = t.caixa.Pdf();
    j->Carregar(*lista);
    test::Mostrar(*j);
    ASSERT_EQ(j->grid_venda->rowCount(), 2);
    EXPECT_EQ(j->scod_cupom, "000010");
    EXPECT_EQ(j->grid_venda->item(0, 2)->text(), "9,90");
    j->Marcar(1, true);
    QTest::keyClick(j.get(), Qt::Key_F2);
    EXPECT_EQ(t.cancelados(), "1:1 2:0 3:1 ");
    EXPECT_EQ(t.caixa.texto("SELECT CAST(VALOR * 100 AS INTEGER) FROM TROCA"), "750");
}

TEST(Troca, NadaMarcadoDaVoucherZeradoETrocarDeNovoERecusado) {
    Troca t;
    auto j = t.Janela();
    QTest::keyClick(j.get(), Qt::Key_F2);
    EXPECT_EQ(t.caixa.texto("SELECT CAST(VALOR * 100 AS INTEGER) FROM TROCA"), "0");
    EXPECT_EQ(t.cancelados(), "1:1 2:0 3:0 ");
    ASSERT_EQ(t.caixa.vias.size(), 1u);
    EXPECT_NE(test::PdfTexto(t.caixa.vias[0]).find("R$0,00"), std::string::npos);

    auto outra = t.Janela();
    outra->Marcar(0, true);
    QTest::keyClick(outra.get(), Qt::Key_F2);
    EXPECT_EQ(t.dialogos->vistos.back().texto, "Cupom já trocado ou cancelado!");
    EXPECT_EQ(t.caixa.n("SELECT COUNT(*) FROM TROCA"), 1);
    EXPECT_EQ(t.cancelados(), "1:1 2:0 3:0 ");
    EXPECT_EQ(t.caixa.vias.size(), 1u);
    EXPECT_TRUE(outra->isVisible());
}

TEST(Troca, Ean13DigitoVerificador) {
    EXPECT_EQ(platform::report::Ean13DigitoVerificador("789100010010"), 3);
    EXPECT_EQ(platform::report::Ean13DigitoVerificador("400638133393"), 1);
    EXPECT_EQ(platform::report::Ean13Image("7891000100103").width(), 11 + 95 + 7);
    EXPECT_THROW(platform::report::Ean13Image("7891000100104"), std::exception);
    EXPECT_THROW(platform::report::Ean13Image("78910001001A"), std::exception);
}

TEST(Placa, GravaEmMaiusculasECancelarMantemOAnterior) {
    sale::VeiculoCupom v;
    {
        Tfrm_placa j(v);
        test::Mostrar(j);
        j.Placa->setFocus();
        QTest::keyClicks(j.Placa, "abc1d23");
        j.Km->setFocus();
        QTest::keyClicks(j.Km, "120500");
        j.Motorista->setFocus();
        QTest::keyClicks(j.Motorista, "jose");
        QTest::keyClick(&j, Qt::Key_F2);
        EXPECT_EQ(j.result(), QDialog::Accepted);
    }
    EXPECT_EQ(v.Placa, "ABC1D23");
    EXPECT_EQ(v.Km, "120500");
    EXPECT_EQ(v.Motorista, "JOSE");
    Tfrm_placa j(v);
    test::Mostrar(j);
    j.Placa->setFocus();
    QTest::keyClicks(j.Placa, "zzz9z99");
    QTest::keyClick(j.Placa, Qt::Key_Escape);
    EXPECT_EQ(v.Placa, "ABC1D23");
}

// "Yes" to the closing panel's question opens the window, and the sale carries the plate.
TEST(Placa, SimNaPerguntaDoFechamentoAbreAJanela) {
    ModuloTeste t;
    t.caixa.b.Sql("UPDATE PARAMETROS SET PERGUNTA_PLACA = 0");
    int abertas = 0;
    sale::JanelaPlacaRegistrada() = [&](sale::VeiculoCupom &v) {
        ++abertas;
        v.Placa = "ABC1D23";
    };
    t.sessao->cupom.FlagsAbertura();
    t.sessao->cupomAberto.total = zv::base::Currency(10);
    t.sessao->fechamento.FecharCupom1Click();
    sale::JanelaPlacaRegistrada() = {};
    EXPECT_EQ(abertas, 1);
    EXPECT_TRUE(t.sessao->cupomAberto.veiculo.InformaPlaca);
    EXPECT_EQ(t.sessao->cupomAberto.veiculo.Placa, "ABC1D23");
}

} // namespace
} // namespace zv::orders
