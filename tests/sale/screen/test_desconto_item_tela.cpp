// The item discount and the promotions at the sale screen, by the keys a cashier and a supervisor press:
// Ctrl+F5, the item number, the value in R$ or %, SIM; the grid, the recovery rows, the totals, the sale
// recorded with its receipt, the supervisor, the promotion sum at F3 and the coupon resumed after a
// restart.

#include "sale/screen/CaixaCancelamento.h"

#include "sale/EmissorComprovante.h"
#include "sale/screen/PainelDescontoItem.h"

#include <QComboBox>
#include <QLabel>

#include <filesystem>
#include <fstream>

namespace zv::sale {
namespace {

// A receipt-only till issuing its own receipt document (the note's XML) over an issuer in EMITENTE, with
// item 3 (CAFE MOIDO) at 25,00.
struct CaixaDesconto : test::CaixaCancelamento {
    std::string pastaComprovantes;
    PainelDescontoItem *pd = nullptr;

    CaixaDesconto() {
        queda();
        pastaComprovantes = t.b.pasta() + "/PDV/Comprovantes";
        t.b.Sql(
            "UPDATE OR INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, CNPJ, IE, CEP, TELEFONE, UF, "
            "COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, BAIRRO, CIDADE, CRT) VALUES ('000001', 1, "
            "'MERCADO DEMONSTRACAO LTDA', 'MERCADO DEMO', '11222333000181', '110042490114', '01310-100', "
            "'(11) 3333-4444', 'SP', '3550308', 'AVENIDA PAULISTA', '1000', 'BELA VISTA', 'SAO PAULO', '1')");
        t.b.Sql("UPDATE PARAMETROS SET ID_EMITENTE = '000001', WEB = 0, PASTA_XML_COMPROVANTES = '" +
                pastaComprovantes + "'");
        t.b.Sql("UPDATE ESTOQUE SET NCM = '10063021', ALIQNACIONAL = 0, PRED_BC = 0");
        test::AtualizarProduto(*t.b.conexao, "6", "PRECO_VENDA = 25");
        std::filesystem::create_directories(t.b.pasta() + "/PDV/snd");
        t.b.v().WebAtivo = true;
        abrirComComprovante({});
    }
    void abrirComComprovante(std::deque<bool> respostas) {
        abrir(std::move(respostas));
        s().emissores.Registrar(std::make_unique<EmissorComprovante>(*t.b.contexto));
        pd = frm->findChild<PainelDescontoItem *>("PainelDescontoItem");
    }
    // 001 ARROZ 25,90, 002 ACUCAR 4,50, 003 CAFE MOIDO 25,00.
    void tresItens() { registrar({"7891000100103", "555", "7000000000006"}); }
    void ctrlF5() {
        frm->ed_barra->setFocus();
        tecla(Qt::Key_F5, Qt::ControlModifier);
    }
    // The panel's caption in sight and whole, over the panel's ground.
    void modoEmVista() {
        QLabel *l = pd->lb_desc_acres_item;
        EXPECT_TRUE(l->isVisible());
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
        EXPECT_TRUE(frm->pn_desc_acres_item->rect().contains(
            QRect(l->mapTo(frm->pn_desc_acres_item, QPoint(0, 0)), l->size())));
        EXPECT_TRUE(frm->rect().contains(frm->pn_desc_acres_item->geometry()));
    }
    // Ctrl+F5, 3, Enter, 0 (to "Valor %"), 10, Enter.
    void dezPorCentoNoItem3() {
        ctrlF5();
        digita("3");
        tecla(Qt::Key_Return);
        digita("0");
        tecla(Qt::Key_Return);
        digita("10");
        tecla(Qt::Key_Return);
    }
    void promocao(const char *codigo, const char *produto, double qtEntrada, int tipoDesc, double desconto) {
        platform::db::Query q(
            *t.b.conexao,
            "INSERT INTO PROMOCAO (CODIGO, ATIVO, TIPO_ENTRADA, ENTRADA, QT_ENTRADA, TIPO_DESC, "
            "DESCONTO, DATA_INICIO, DATA_FIM, C_MAIORQUE, C_CLI_IDENT) VALUES (:C, 1, 0, :E, :QT, "
            ":TD, :D, :INI, :FIM, 0, 0)");
        q.bind(":C", codigo)
            .bind(":E", produto)
            .bind(":QT", qtEntrada)
            .bind(":TD", tipoDesc)
            .bind(":D", desconto)
            .bind(":INI", QDateTime(QDate(2026, 12, 1), QTime(0, 0)))
            .bind(":FIM", QDateTime(QDate(2026, 12, 31), QTime(23, 59)))
            .exec();
    }
};

TEST(DescontoItemTela, CtrlF5DezPorCentoNoItem3AteAVendaGravada) {
    CaixaDesconto c;
    c.tresItens();
    c.ctrlF5();
    ASSERT_TRUE(c.frm->pn_desc_acres_item->isVisible());
    ASSERT_EQ(c.foco(), c.pd->ed_desc_acres_item);
    EXPECT_EQ(c.pd->lb_desc_acres_item->text(), "Número do Item:");
    EXPECT_EQ(c.pd->ed_desc_acres_item->text(), "0");
    EXPECT_EQ(c.pd->ed_desc_acres_item->selectedText(), "0");
    EXPECT_FALSE(c.pd->bt_desc_acres_item_sim->isVisible());
    EXPECT_EQ(c.display(), "DESCONTO EM ITEM...");
    EXPECT_EQ(c.frm->MenuAtivo(), "");

    c.digita("3");
    c.tecla(Qt::Key_Return);
    EXPECT_EQ(c.pd->lb_desc_acres_item->text(), "Valor R$ (Enter vazio: em %)");
    c.modoEmVista();
    EXPECT_EQ(c.display(), "Desconto: 003 CAFE MOIDO ");
    EXPECT_EQ(c.foco(), c.pd->ed_desc_acres_item);
    EXPECT_TRUE(c.pd->ed_desc_acres_item->text().isEmpty());
    ASSERT_FALSE(c.t.bloqueio->chamadas.empty());
    EXPECT_FALSE(c.t.bloqueio->chamadas.back());

    c.digita("0");
    c.tecla(Qt::Key_Return);
    EXPECT_EQ(c.pd->lb_desc_acres_item->text(), "Valor % (Enter vazio: em R$)");
    c.modoEmVista();
    // And back: an empty value again switches to R$.
    c.tecla(Qt::Key_Return);
    EXPECT_EQ(c.pd->lb_desc_acres_item->text(), "Valor R$ (Enter vazio: em %)");
    c.tecla(Qt::Key_Return);
    EXPECT_EQ(c.pd->lb_desc_acres_item->text(), "Valor % (Enter vazio: em R$)");
    c.digita("10");
    c.tecla(Qt::Key_Return);
    EXPECT_EQ(c.pd->lb_desc_acres_item->text(), "Confirma? %");
    EXPECT_EQ(c.display(), "Desconto: 003 CAFE MOIDO DE R$ 2,50");
    EXPECT_FALSE(c.pd->ed_desc_acres_item->isVisible());
    ASSERT_EQ(c.foco(), c.pd->bt_desc_acres_item_sim);
    c.tecla(Qt::Key_Return); // SIM

    const auto &g = c.s().grid;
    ASSERT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Linha(2).Desconto, zv::base::Currency::FromDouble(2.50));
    EXPECT_EQ(g.Linha(3).Texto,
              "<FONT color=\"#FF0000\">Desconto do Item 0003       1,000    -2,50    22,50</FONT>");
    EXPECT_EQ(g.Linha(3).Item, "003");
    EXPECT_EQ(g.Linha(3).Tipo, kLinhaDesconto);
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.total.ToDouble(), 52.90);
    EXPECT_EQ(c.frm->lb_total->text(), "R$ 52,90");
    EXPECT_EQ(c.frm->lb_item->text(), "3");
    EXPECT_DOUBLE_EQ(c.real("select VALOR_DESCONTO from CUPOM_ITEM_TEMP where ITEM = 3 and CANCELADO = 0"),
                     2.5);
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.desconto.ToDouble(), 2.50);
    EXPECT_TRUE(c.exibiu("DESCONTO DE 2,50 EM 0003"));
    EXPECT_EQ(c.display(), "INFORME O PRODUTO...");
    EXPECT_FALSE(c.frm->pn_desc_acres_item->isVisible());
    EXPECT_EQ(c.foco(), c.frm->ed_barra);
    EXPECT_EQ(c.frm->MenuAtivo(), "pop_principal");

    // The same item again: refused in the panel; and it can no longer be cancelled.
    c.ctrlF5();
    c.digita("3");
    c.tecla(Qt::Key_Return);
    EXPECT_TRUE(c.exibiu("ITEM JÁ COM DESCONTO!"));
    EXPECT_EQ(c.display(), "DESCONTO EM ITEM...");
    EXPECT_EQ(c.foco(), c.pd->ed_desc_acres_item);
    c.tecla(Qt::Key_Escape);
    EXPECT_FALSE(c.frm->pn_desc_acres_item->isVisible());
    EXPECT_EQ(c.foco(), c.frm->ed_barra);
    c.pedirCancelamento("3");
    EXPECT_TRUE(c.exibiu("ITEM JÁ CANCELADO!"));
    c.tecla(Qt::Key_Escape);
    EXPECT_EQ(g.RowCount(), 4);

    // Closed in cash: the item discount is shown, not taken a second time; the sale records what was paid
    // and its receipt (the note's XML) carries the same amount.
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F3);
    ASSERT_TRUE(c.pf->isVisible());
    EXPECT_EQ(c.s().fechamento.painel.ModoDescAcre, mdaDescontoValor);
    EXPECT_EQ(c.s().fechamento.painel.TotalPagar, zv::base::Currency::FromDouble(52.90));
    c.tecla(Qt::Key_Return); // form 1: DINHEIRO
    c.digita("52,90");
    c.tecla(Qt::Key_Return);
    ASSERT_EQ(c.foco(), c.pf->bt_confirmar_fechamento);
    c.tecla(Qt::Key_Return);
    ASSERT_FALSE(c.s().cupom.Aberto()) << c.display() << c.t.b.Log();
    EXPECT_DOUBLE_EQ(c.real("select VALOR_TOTAL from CUPOM"), 52.90);
    EXPECT_DOUBLE_EQ(c.real("select VALOR_DESCONTO from CUPOM_ITEM where ITEM = 3"), 2.5);
    std::string xml;
    for (const auto &e : std::filesystem::directory_iterator(c.pastaComprovantes)) {
        std::ifstream f(e.path(), std::ios::binary);
        xml = std::string((std::istreambuf_iterator<char>(f)), {});
    }
    EXPECT_NE(xml.find("<vNF>52.90</vNF>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<vDesc>2.50</vDesc>"), std::string::npos);
}

TEST(DescontoItemTela, ValorAcimaDoItemEEscENao) {
    CaixaDesconto c;
    c.tresItens();
    c.ctrlF5();
    c.digita("2");
    c.tecla(Qt::Key_Return);
    c.digita("4,51"); // ACUCAR costs 4,50
    c.tecla(Qt::Key_Return);
    EXPECT_TRUE(c.exibiu("DESCONTO MAIOR QUE O VALOR DO ITEM!"));
    EXPECT_EQ(c.pd->lb_desc_acres_item->text(), "Valor R$ (Enter vazio: em %)");
    EXPECT_EQ(c.foco(), c.pd->ed_desc_acres_item);
    EXPECT_EQ(c.display(), "Desconto: 002 ACUCAR CRISTAL ");
    // Letters and signs do not enter the value.
    c.digita("-1x");
    EXPECT_EQ(c.pd->ed_desc_acres_item->text(), "1");
    c.digita("4,50");
    c.tecla(Qt::Key_Return);
    EXPECT_EQ(c.pd->lb_desc_acres_item->text(), "Confirma? R$");
    c.tecla(Qt::Key_Tab); // NÃO
    ASSERT_EQ(c.foco(), c.pd->bt_desc_acres_item_nao);
    c.tecla(Qt::Key_Return);
    EXPECT_FALSE(c.frm->pn_desc_acres_item->isVisible());
    EXPECT_EQ(c.display(), "INFORME O PRODUTO...");
    EXPECT_EQ(c.foco(), c.frm->ed_barra);
    EXPECT_EQ(c.s().grid.RowCount(), 3);
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.total.ToDouble(), 55.40);

    // Item not in the coupon, then Esc: nothing changes; menu keys do not act while the panel is open.
    c.ctrlF5();
    c.digita("9");
    c.tecla(Qt::Key_Return);
    EXPECT_TRUE(c.exibiu("ITEM NÃO ENCONTRADO!"));
    EXPECT_EQ(c.foco(), c.pd->ed_desc_acres_item);
    c.tecla(Qt::Key_F3);
    EXPECT_FALSE(c.pf->isVisible());
    c.frm->ed_barra->setFocus();
    EXPECT_EQ(c.foco(), c.pd->ed_desc_acres_item);
    c.tecla(Qt::Key_Escape);
    EXPECT_FALSE(c.frm->pn_desc_acres_item->isVisible());
    EXPECT_EQ(c.foco(), c.frm->ed_barra);
    EXPECT_EQ(c.s().grid.RowCount(), 3);
    EXPECT_FALSE(c.t.bloqueio->chamadas.back());
}

TEST(DescontoItemTela, SemPromocaoOSupervisorVemAntes) {
    CaixaDesconto c;
    c.t.b.v().AutorizaDescAcres = true;
    c.tresItens();
    c.ctrlF5();
    ASSERT_TRUE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(c.pc->lb_cancelar->text(), "Desc/Acresc");
    EXPECT_FALSE(c.frm->pn_desc_acres_item->isVisible());
    c.senha(test::kSenhaCaixa);
    EXPECT_TRUE(c.exibiu("NÃO AUTORIZADO!"));
    EXPECT_FALSE(c.frm->pn_desc_acres_item->isVisible());
    c.senha(test::kSenhaGerente);
    EXPECT_FALSE(c.frm->pn_senha_cancelar->isVisible());
    ASSERT_TRUE(c.frm->pn_desc_acres_item->isVisible());
    ASSERT_EQ(c.foco(), c.pd->ed_desc_acres_item);
    c.digita("1");
    c.tecla(Qt::Key_Return);
    c.digita("1");
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Return); // SIM
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.total.ToDouble(), 54.40);
}

// Promotions run after an item typed in the entry field; with a promotion sum the supervisor is not asked,
// neither for the item discount nor for the coupon's, and F3 applies the sum as an amount discount.
TEST(DescontoItemTela, PromocaoDispensaOSupervisorEF3AplicaASoma) {
    CaixaDesconto c;
    c.t.b.v().AutorizaDescAcres = true;
    c.t.b.v().DescAcres = "1111";
    c.promocao("ACUCAR", "5", 3, 2, 1); // ACUCAR CRISTAL at 4,50: buy 3, one free
    c.registrar({"7X555"});
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.descontoPromocoes, 9.00);
    c.registrar({"7000000000006"});
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.descontoPromocoes, 9.00);

    c.ctrlF5();
    EXPECT_FALSE(c.frm->pn_senha_cancelar->isVisible());
    ASSERT_TRUE(c.frm->pn_desc_acres_item->isVisible());
    c.tecla(Qt::Key_Escape);

    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F3);
    ASSERT_TRUE(c.pf->isVisible());
    EXPECT_FALSE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(c.pf->findChild<QComboBox *>("cb_desc_acre")->currentText(), "Desconto - R$:");
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.desconto.ToDouble(), 9.00);
    EXPECT_EQ(c.s().fechamento.painel.TotalPagar, zv::base::Currency::FromDouble(56.50 - 9.00));
}

// A coupon discount typed at F3 and left with Esc is taken back: the next F3 offers the field again with
// the whole amount, and the sale records only what was given (the item's own discount stays).
TEST(DescontoItemTela, DescontoDoCupomDeixadoComEscNaoFicaNaVenda) {
    for (const bool comDescontoNoItem : {false, true}) {
        SCOPED_TRACE(comDescontoNoItem ? "com desconto no item" : "sem desconto no item");
        CaixaDesconto c;
        c.t.b.v().DescAcres = "1111";
        c.tresItens(); // 55,40
        double descontoItem = 0;
        if (comDescontoNoItem) {
            c.dezPorCentoNoItem3();
            c.tecla(Qt::Key_Return); // SIM
            descontoItem = 2.50;
        }
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F3);
        c.pf->ED_DESC_ACRE->setFocus();
        c.tecla(Qt::Key_F6); // "Desconto - R$:"
        c.digita("5,00");
        c.tecla(Qt::Key_Return);
        if (!comDescontoNoItem) {
            ASSERT_EQ(c.s().fechamento.painel.TotalPagar, zv::base::Currency::FromDouble(50.40));
        }
        c.tecla(Qt::Key_Escape);
        ASSERT_FALSE(c.pf->isVisible());

        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F3);
        EXPECT_DOUBLE_EQ(c.s().cupomAberto.desconto.ToDouble(), descontoItem);
        const double total = 55.40 - descontoItem;
        EXPECT_EQ(c.s().fechamento.painel.TotalPagar, zv::base::Currency::FromDouble(total));
        EXPECT_EQ(c.foco(), comDescontoNoItem ? static_cast<QWidget *>(c.pf->cb_forma[0])
                                              : static_cast<QWidget *>(c.pf->ED_DESC_ACRE));
        c.pf->cb_forma[0]->setFocus();
        c.tecla(Qt::Key_Return);
        c.digita("60,00");
        c.tecla(Qt::Key_Return);
        ASSERT_EQ(c.foco(), c.pf->bt_confirmar_fechamento);
        c.tecla(Qt::Key_Return);
        ASSERT_FALSE(c.s().cupom.Aberto()) << c.display();
        EXPECT_DOUBLE_EQ(c.real("select VALOR_TOTAL from CUPOM"), total);
        EXPECT_DOUBLE_EQ(c.real("select VALOR_DESCONTO from CUPOM"), descontoItem);
        EXPECT_DOUBLE_EQ(c.real("select VALOR_TROCO from CUPOM"), 60.00 - total);
    }
}

// A promotion lasts as long as the items that earned it: the coffee cancelled with F5 takes its promotion
// with it, so F3 applies nothing and the supervisor is asked again for a discount; and a promotion worth
// more than the coupon gives it away at 0,00, never a negative amount to pay.
TEST(DescontoItemTela, PromocaoSegueOsItensVivosENaoPassaDoTotal) {
    CaixaDesconto c;
    c.t.b.v().AutorizaDescAcres = true;
    c.t.b.v().DescAcres = "1111";
    c.promocao("CAFE", "6", 1, 0, 9); // CAFE MOIDO at 25,00: 9,00 off each
    c.registrar({"7000000000006", "7891000100103"});
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.descontoPromocoes, 9.00);
    c.pedirCancelamento("1");
    c.tecla(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.descontoPromocoes, 0);

    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F3);
    ASSERT_TRUE(c.pf->isVisible());
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.desconto.ToDouble(), 0);
    EXPECT_EQ(c.s().fechamento.painel.TotalPagar, zv::base::Currency::FromDouble(25.90));
    EXPECT_EQ(c.foco(), c.pf->findChild<QWidget *>("ED_DESC_ACRE"));
    c.digita("5");
    c.tecla(Qt::Key_Return);
    EXPECT_TRUE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(c.pc->lb_cancelar->text(), "Desc/Acresc Cupom");
    c.tecla(Qt::Key_Escape);
    EXPECT_EQ(c.s().fechamento.painel.TotalPagar, zv::base::Currency::FromDouble(25.90));
    c.tecla(Qt::Key_Return); // form 1: DINHEIRO
    c.digita("25,90");
    c.tecla(Qt::Key_Return);
    ASSERT_EQ(c.foco(), c.pf->bt_confirmar_fechamento);
    c.tecla(Qt::Key_Return);
    ASSERT_FALSE(c.s().cupom.Aberto()) << c.display() << c.t.b.Log();
    EXPECT_DOUBLE_EQ(c.real("select VALOR_TOTAL from CUPOM"), 25.90);
    EXPECT_DOUBLE_EQ(c.real("select VALOR_DESCONTO from CUPOM"), 0);

    c.t.b.Sql("UPDATE PROMOCAO SET DESCONTO = 30");
    c.registrar({"7000000000006"});
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.descontoPromocoes, 25.00); // 30,00 of promotion on 25,00 of items
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F3);
    ASSERT_TRUE(c.pf->isVisible());
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.desconto.ToDouble(), 25.00);
    EXPECT_EQ(c.s().fechamento.painel.TotalPagar, zv::base::Currency::FromDouble(0));
    EXPECT_EQ(c.s().fechamento.painel.Forma(1).Valor, zv::base::Currency::FromDouble(0));
}

// A promotion beside an item's own discount: the sale records both in VALOR_DESCONTO, as F3 showed them,
// also after Esc back to the items and F3 again.
TEST(DescontoItemTela, PromocaoEDescontoDoItemGravadosJuntos) {
    CaixaDesconto c;
    c.t.b.v().DescAcres = "1111";
    c.promocao("CAFE", "6", 1, 0, 9); // CAFE MOIDO at 25,00: 9,00 off each
    c.tresItens();                    // 55,40
    c.dezPorCentoNoItem3();
    c.tecla(Qt::Key_Return); // SIM: 2,50 off the coffee
    ASSERT_DOUBLE_EQ(c.s().cupomAberto.total.ToDouble(), 52.90);
    for (int vez = 0; vez < 2; ++vez) {
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F3);
        ASSERT_TRUE(c.pf->isVisible());
        EXPECT_EQ(c.s().fechamento.painel.DescontoCupom, zv::base::Currency::FromDouble(9.00));
        EXPECT_EQ(c.s().fechamento.painel.TotalPagar, zv::base::Currency::FromDouble(43.90));
        EXPECT_DOUBLE_EQ(c.s().cupomAberto.desconto.ToDouble(), 11.50);
        if (vez == 0) {
            c.tecla(Qt::Key_Escape);
            ASSERT_FALSE(c.pf->isVisible());
            EXPECT_DOUBLE_EQ(c.s().cupomAberto.desconto.ToDouble(), 2.50);
        }
    }
    c.pf->cb_forma[0]->setFocus();
    c.tecla(Qt::Key_Return);
    c.digita("50,00");
    c.tecla(Qt::Key_Return);
    ASSERT_EQ(c.foco(), c.pf->bt_confirmar_fechamento);
    c.tecla(Qt::Key_Return);
    ASSERT_FALSE(c.s().cupom.Aberto()) << c.display();
    EXPECT_DOUBLE_EQ(c.real("select VALOR_PRODUTO from CUPOM"), 52.90);
    EXPECT_DOUBLE_EQ(c.real("select VALOR_DESCONTO from CUPOM"), 11.50);
    EXPECT_DOUBLE_EQ(c.real("select VALOR_TOTAL from CUPOM"), 43.90);
    EXPECT_DOUBLE_EQ(c.real("select VALOR_TROCO from CUPOM"), 6.10);
    EXPECT_DOUBLE_EQ(c.real("select sum(VALOR_DESCONTO) from CUPOM_ITEM where CANCELADO = 0"), 2.50);
}

// An item discount that leaves the coupon worth less than its promotion: the promotion takes what is left,
// no more, and F3 gives the coupon away at 0,00.
TEST(DescontoItemTela, DescontoDoItemAbaixoDaPromocaoLimitaAPromocao) {
    CaixaDesconto c;
    c.t.b.v().DescAcres = "1111";
    c.promocao("CAFE", "6", 1, 0, 9); // CAFE MOIDO at 25,00: 9,00 off each
    c.registrar({"7000000000006"});
    ASSERT_DOUBLE_EQ(c.s().cupomAberto.descontoPromocoes, 9.00);
    c.ctrlF5();
    c.digita("1");
    c.tecla(Qt::Key_Return);
    c.digita("20,00");
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Return); // SIM
    ASSERT_DOUBLE_EQ(c.s().cupomAberto.total.ToDouble(), 5.00);
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.descontoPromocoes, 5.00);
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F3);
    ASSERT_TRUE(c.pf->isVisible());
    EXPECT_EQ(c.s().fechamento.painel.TotalPagar, zv::base::Currency::FromDouble(0));
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.desconto.ToDouble(), 25.00);
}

// The program stops with an item discount on the open coupon: the resumed coupon shows the same total
// and the discount line.
TEST(DescontoItemTela, CupomRetomadoMostraODescontoEOMesmoTotal) {
    CaixaDesconto c;
    c.tresItens();
    c.dezPorCentoNoItem3();
    c.tecla(Qt::Key_Return); // SIM
    ASSERT_EQ(c.frm->lb_total->text(), "R$ 52,90");
    c.queda();
    c.abrirComComprovante({true}); // continue the coupon

    ASSERT_TRUE(c.s().cupom.Aberto());
    EXPECT_EQ(c.frm->lb_total->text(), "R$ 52,90");
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.total.ToDouble(), 52.90);
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.desconto.ToDouble(), 2.50);
    int linhas = 0;
    for (const SaleLine &l : c.s().grid.Linhas())
        if (l.Item == "003" && l.Tipo == kLinhaDesconto) {
            ++linhas;
            EXPECT_NE(l.Texto.find("Desconto do Item 0003"), std::string::npos);
        }
    EXPECT_EQ(linhas, 1);
    c.ctrlF5();
    c.digita("3");
    c.tecla(Qt::Key_Return);
    EXPECT_TRUE(c.exibiu("ITEM JÁ COM DESCONTO!"));
}

} // namespace
} // namespace zv::sale
