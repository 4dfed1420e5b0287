// The sale screen's start after the program stopped mid-sale: the interrupted coupon rebuilt from its
// recovery rows and continued or cancelled, the lost coupon cancelled under a six-digit number, numbers
// never given twice, and the previous day's closing asked for.

#include "sale/screen/CaixaCancelamento.h"

#include "sale/CouponNumbering.h"

namespace zv::sale {
namespace {

using test::CaixaCancelamento;

// Items 001 ARROZ 25,90, 002 ACUCAR 4,50 (cancelled) and 003 CAFE MOIDO 15,00, then the stop.
void vendaInterrompida(CaixaCancelamento &c) {
    c.registrar({"7891000100103", "555", "7000000000006"});
    c.pedirCancelamento("2");
    c.tecla(Qt::Key_Return);
    ASSERT_EQ(c.s().grid.RowCount(), 4);
    c.queda();
}

bool perguntou(const test::DialogosFalsos &d, const std::string &inicio) {
    for (const auto &v : d.vistos)
        if (v.texto.starts_with(inicio))
            return true;
    return false;
}

TEST(RecuperacaoCupom, SimRetomaOsItensComOCancelamentoEGravaOCupomUmaVez) {
    CaixaCancelamento c;
    vendaInterrompida(c);
    c.abrir({true});
    EXPECT_TRUE(perguntou(*c.t.dialogos, "Existe um cupom que não foi finalizado!\rNúmero: 000001\rData: "));
    auto &s = c.s();
    ASSERT_TRUE(s.cupom.Aberto());
    EXPECT_EQ(s.cupomAberto.numero, "000001");
    const auto &g = s.grid;
    ASSERT_EQ(g.RowCount(), 4);
    const int tipos[] = {kLinhaItem, kLinhaCancelamento, kLinhaCancelamento, kLinhaItem};
    const char *itens[] = {"001", "002", "002", "003"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.Linha(i).Tipo, tipos[i]);
        EXPECT_EQ(g.Linha(i).Item, itens[i]);
    }
    EXPECT_EQ(g.Linha(2).Texto,
              "<FONT color=\"#FF0000\">Cancelamento do Item 0002      -1,000     4,50    -4,50</FONT>");
    EXPECT_EQ(g.Linha(0).Produto, "ARROZ TIPO 1 5KG");
    EXPECT_EQ(s.cupomAberto.quantidadeItens, 2);
    EXPECT_DOUBLE_EQ(s.cupomAberto.total.ToDouble(), 40.9);
    EXPECT_EQ(c.frm->lb_total->text(), "R$ 40,90");
    EXPECT_EQ(c.foco(), c.frm->ed_barra);

    c.registrar({"555"});
    EXPECT_EQ(g.Linha(g.RowCount() - 1).Item, "004");
    c.tecla(Qt::Key_F3);
    c.tecla(Qt::Key_Return); // discount
    c.tecla(Qt::Key_Return); // DINHEIRO
    c.digita("50,00");
    c.tecla(Qt::Key_Return);
    ASSERT_EQ(c.foco(), static_cast<QWidget *>(c.pf->bt_confirmar_fechamento));
    c.tecla(Qt::Key_Return);
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(
        c.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 0 and VALOR_TOTAL = 45.4"),
        1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM"), 4);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 1 and ITEM = 2"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);

    c.registrar({"555"});
    EXPECT_EQ(s.cupomAberto.numero, "000002");
}

// The consumer's CPF given with Ctrl+I shows on the screen and stays with the coupon through a stop: the
// resumed coupon names it still, is shown open ("INFORME O PRODUTO..."), and its sale records it.
TEST(RecuperacaoCupom, ConsumidorDoCtrlIEOCupomAbertoVoltamComOCupom) {
    CaixaCancelamento c;
    c.registrar({"555"});
    c.t.janelas->escolheCliente = [&](app::ConsumidorDocumento &consumidor) {
        consumidor.codigo = "000001";
        consumidor.cpf = "52998224725";
    };
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_I, Qt::ControlModifier);
    const QString rotulo = QString::fromStdString("Consumidor: " + c.s().cupomAberto.consumidor.nome +
                                                  " - CPF/CNPJ: 52998224725");
    EXPECT_EQ(c.frm->lblconsumidor->text(), rotulo);
    c.queda();
    c.abrir({true});
    auto &s = c.s();
    ASSERT_TRUE(s.cupom.Aberto());
    EXPECT_EQ(s.cupomAberto.consumidor.cpf, "52998224725");
    EXPECT_EQ(c.frm->lblconsumidor->text(), rotulo);
    EXPECT_EQ(c.display(), "INFORME O PRODUTO...");

    c.tecla(Qt::Key_F3);
    c.tecla(Qt::Key_Return); // discount
    c.tecla(Qt::Key_Return); // DINHEIRO
    c.digita("4,50");
    c.tecla(Qt::Key_Return);
    ASSERT_EQ(c.foco(), static_cast<QWidget *>(c.pf->bt_confirmar_fechamento));
    c.tecla(Qt::Key_Return);
    EXPECT_EQ(c.texto("select CPF from CUPOM_CONSUMIDOR"), "52998224725");
}

// A receipt-only instance started beside the one selling a coupon (both on the same till's database):
// it is never offered that coupon, and its own sale leaves that coupon's rows and the till's open mark
// alone; the instance that opened the coupon finds it at its next start.
TEST(RecuperacaoCupom, OutraInstanciaNaoTocaOCupomAberto) {
    CaixaCancelamento c;
    auto &principal = c.t.b.contexto->principal;
    principal.InstanciaCupom = 1;
    vendaInterrompida(c); // the fiscal instance's coupon 000001, still being sold

    principal.InstanciaCupom = 0;
    c.abrir({false}); // a "Não" here would record the other instance's coupon cancelled
    EXPECT_FALSE(perguntou(*c.t.dialogos, "Existe um cupom que não foi finalizado!"));
    EXPECT_FALSE(c.s().cupom.Aberto());
    c.registrar({"555"});
    EXPECT_EQ(c.s().cupomAberto.numero, "000002");
    c.tecla(Qt::Key_F3);
    c.tecla(Qt::Key_Return); // discount
    c.tecla(Qt::Key_Return); // DINHEIRO
    c.digita("4,50");
    c.tecla(Qt::Key_Return);
    ASSERT_EQ(c.foco(), static_cast<QWidget *>(c.pf->bt_confirmar_fechamento));
    c.tecla(Qt::Key_Return);
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000002' and CANCELADO = 0"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP where NUMERO = '000001'"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP where COD_CUPOM = '000001'"), 4);
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "SIM");
    c.queda();

    // The receipt-only instance again: still nothing of its own to resume.
    c.abrir({false});
    EXPECT_FALSE(perguntou(*c.t.dialogos, "Existe um cupom que não foi finalizado!"));
    EXPECT_FALSE(c.s().cupom.Aberto());
    c.queda();

    principal.InstanciaCupom = 1;
    c.abrir({true});
    EXPECT_TRUE(perguntou(*c.t.dialogos, "Existe um cupom que não foi finalizado!\rNúmero: 000001\rData: "));
    ASSERT_TRUE(c.s().cupom.Aberto());
    EXPECT_EQ(c.s().cupomAberto.numero, "000001");
    EXPECT_EQ(c.s().grid.RowCount(), 4);
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.total.ToDouble(), 25.90 + 15.00);
}

TEST(RecuperacaoCupom, NaoCancelaOCupomComSeusItens) {
    CaixaCancelamento c;
    vendaInterrompida(c);
    c.abrir({false});
    EXPECT_FALSE(c.s().cupom.Aberto());
    EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 1"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 1"), 2);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), 0);
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "NAO");
    c.registrar({"555"});
    EXPECT_EQ(c.s().cupomAberto.numero, "000002");
}

// F3, no discount, DINHEIRO with the amount, CONFIRMAR.
void pagarEmDinheiro(CaixaCancelamento &c, const QString &valor) {
    c.tecla(Qt::Key_F3);
    c.tecla(Qt::Key_Return); // discount
    c.tecla(Qt::Key_Return); // DINHEIRO
    c.digita(valor);
    c.tecla(Qt::Key_Return);
    ASSERT_EQ(c.foco(), static_cast<QWidget *>(c.pf->bt_confirmar_fechamento));
    c.tecla(Qt::Key_Return);
}

// The resumed coupon 000002 holds its one item (ACUCAR 4,50) and nothing of the coupon sold before it.
void retomadoComSeuItem(CaixaCancelamento &c) {
    auto &s = c.s();
    ASSERT_TRUE(s.cupom.Aberto());
    EXPECT_EQ(s.cupomAberto.numero, "000002");
    EXPECT_EQ(s.grid.RowCount(), 1);
    EXPECT_EQ(s.cupomAberto.quantidadeItens, 1);
    EXPECT_DOUBLE_EQ(s.cupomAberto.total.ToDouble(), 4.5);
    pagarEmDinheiro(c, "4,50");
    EXPECT_EQ(
        c.n("select count(*) from CUPOM where NUMERO = '000002' and CANCELADO = 0 and VALOR_TOTAL = 4.5"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM i join CUPOM c on c.CODIGO = i.COD_CUPOM where "
                  "c.NUMERO = '000002'"),
              1);
}

// A stop right after a sale was recorded: the start offers and records nothing, though the sold coupon's
// item rows wait for the next opening; that coupon, stopped in turn, comes back with its own item only.
TEST(RecuperacaoCupom, VendaGravadaNaoVoltaNemEntraNoCupomSeguinte) {
    CaixaCancelamento c;
    c.registrar({"7891000100103", "555", "7000000000006"});
    pagarEmDinheiro(c, "50,00");
    ASSERT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 0"), 1);
    c.queda();
    c.abrir({});
    EXPECT_FALSE(perguntou(*c.t.dialogos, "Existe um cupom"));
    EXPECT_FALSE(c.s().cupom.Aberto());
    EXPECT_TRUE(c.s().temp.LerItens().empty());
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM"), 3);
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "NAO");

    c.registrar({"555"});
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), 1);
    c.queda();
    c.abrir({true});
    EXPECT_TRUE(perguntou(*c.t.dialogos, "Existe um cupom que não foi finalizado!\rNúmero: 000002"));
    retomadoComSeuItem(c);
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 2);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM"), 4);
}

// The item rows a sold coupon leaves behind (000001, recorded): never offered at the start, cleared by the
// next coupon's opening, and never resumed with it.
TEST(RecuperacaoCupom, LinhasDoCupomVendidoNaoSaoRetomadas) {
    CaixaCancelamento c;
    c.queda();
    c.t.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES ('V1', '000001', 0, 1)");
    for (int item = 1; item <= 3; ++item)
        c.t.b.Sql("INSERT INTO CUPOM_ITEM_TEMP (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
                  "VALOR_UNITARIO, VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, "
                  "ALIQUOTA, CANCELADO, GRADE, COD_TOTALIZADOR) VALUES ('V1-" +
                  std::to_string(item) + "', '000001', " + std::to_string(item) +
                  ", 5, 'UN', 1, 4.5, 4.5, 0, 0, 4.5, '000', 18, 0, 0, 'T1')");
    c.abrir({});
    EXPECT_FALSE(perguntou(*c.t.dialogos, "Existe um cupom"));
    EXPECT_FALSE(c.s().cupom.Aberto());
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);

    c.registrar({"555"});
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP where COD_CUPOM = '000002'"), 1);
    c.queda();
    c.abrir({true});
    retomadoComSeuItem(c);
}

TEST(RecuperacaoCupom, LinhaDeRecuperacaoComMarcaNaoTambemEOferecida) {
    // The stop came between the coupon's recovery row and its mark: every new sale failed on its number.
    CaixaCancelamento c;
    c.registrar({"555"});
    c.queda();
    c.t.b.Sql("UPDATE PARAMETROS SET PDV_ABERTO = 'NAO'");
    c.abrir({true});
    EXPECT_TRUE(perguntou(*c.t.dialogos, "Existe um cupom que não foi finalizado!\rNúmero: 000001"));
    EXPECT_TRUE(c.s().cupom.Aberto());
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "SIM");
}

TEST(RecuperacaoCupom, NumeroNovoAcimaDoCupomAberto) {
    test::SessaoTeste t;
    t.b.Sql("INSERT INTO CUPOM_TEMP (NUMERO, CCF, ECF, DATA, HORA) VALUES ('000007', '000007', 'CX001', "
            "'2026-12-14', '10:00:00')");
    EXPECT_EQ(CouponNumbering(*t.b.conexao).ProximoCOO(), "000008");
    t.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES ('X', '000009', 0, 1)");
    EXPECT_EQ(CouponNumbering(*t.b.conexao).ProximoCOO(), "000010");
}

TEST(RecuperacaoCupom, SemLinhaOCupomPerdidoECanceladoComSeisDigitos) {
    CaixaCancelamento c;
    c.queda();
    c.t.b.Sql("UPDATE PARAMETROS SET PDV_ABERTO = 'SIM'");
    c.abrir({});
    EXPECT_TRUE(perguntou(*c.t.dialogos, "Existe um cupom que não foi finalizado!\rNúmero: 000001\r"
                                         "O cupom será cancelado automaticamente!"));
    EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 1"), 1);
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "NAO");
    EXPECT_FALSE(c.s().cupom.Aberto());
}

TEST(RecuperacaoCupom, ProdutoQueSaiuDoEstoqueContinuaNoCupom) {
    CaixaCancelamento c;
    c.registrar({"7891000100103", "555"});
    c.queda();
    c.t.b.Sql("DELETE FROM ESTOQUE WHERE CODIGO = 5");
    c.abrir({true});
    ASSERT_EQ(c.s().grid.RowCount(), 2);
    // Named as it was registered: its recovery row keeps the name.
    EXPECT_EQ(c.s().grid.Linha(1).Produto, "ACUCAR CRISTAL");
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.total.ToDouble(), 30.4);
}

TEST(RecuperacaoCupom, SemEmitenteOProgramaEncerra) {
    CaixaCancelamento c;
    c.queda();
    c.t.b.Sql("DELETE FROM EMITENTE");
    c.abrir({});
    EXPECT_TRUE(perguntou(
        *c.t.dialogos,
        "Não foi possível carregar o emitente!\nCertifique de que esteja configurado no CONFIGPDV"));
    EXPECT_EQ(c.t.janelas->abertas, std::vector<std::string>{"EncerrarPrograma"});
    EXPECT_FALSE(c.frm->isVisible());
}

TEST(RecuperacaoCupom, CaixaDoDiaAnteriorPedeOFechamentoEFechaATela) {
    CaixaCancelamento c;
    c.queda();
    c.t.b.contexto->principal.DataAbertura = QDateTime(QDate(2026, 12, 13), QTime(9, 0)); // 25 h before
    c.abrir({});
    EXPECT_TRUE(
        perguntou(*c.t.dialogos, "O caixa do dia anterior não foi fechado, favor realizar o fechamento."));
    EXPECT_EQ(c.t.janelas->abertas, std::vector<std::string>{"FechamentoCaixa"});
    EXPECT_FALSE(c.frm->isVisible());
}

} // namespace
} // namespace zv::sale
