// The goods exchange and its voucher (rendered to PDF, its EAN-13 read back with zbarimg), and the
// vehicle data window.

#include "ModuloTeste.h"

#include "backoffice/DocumentosVenda.h"
#include "backoffice/ResumoFechamento.h"
#include "backoffice/frmMeios_Pagamento.h"
#include "orders/frmvenda_troca.h"
#include "platform/report/Ean13.h"
#include "platform/report/PdfTools.h"
#include "sale/ModuloPedidos.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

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
    EXPECT_EQ(t.caixa.texto("SELECT CANCELADO || '|' || CANC_EX FROM CUPOM"), "0|0");
    EXPECT_EQ(t.cancelados(), "1:1 2:0 3:1 ");
    EXPECT_EQ(
        t.caixa.texto("SELECT CAST(VALOR * 100 AS INTEGER) || '|' || COD_CUPOM || '|' || IDENT FROM TROCA"),
        "750|000010|" + j->Voucher());
    ASSERT_EQ(j->Voucher().size(), 12u);
    ASSERT_EQ(t.caixa.vias.size(), 1u);
    const std::string texto = test::PdfTexto(t.caixa.vias[0]);
    // The number is printed under the bar code too, for a till whose scanner cannot read it.
    for (const std::string &esperado :
         {std::string("VOUCHER DE TROCA"), std::string("VALOR"), std::string("R$7,50"),
          std::string("Número: 000010"), std::string("14/12/26 10:30:05"), j->Voucher()})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
    const QString doze = QString::fromStdString(j->Voucher());
    const std::string ean = j->Voucher() + std::to_string(platform::report::Ean13DigitoVerificador(doze));
    EXPECT_EQ(test::PdfQrCodes(t.caixa.vias[0], t.caixa.b.pasta()), ean + "\n");
}

// Without a window manager nothing places a window or draws its title: the exchange opens centred over
// the sale screen, its heading in sight, and says what it is on its own band.
TEST(Troca, JanelaCentradaNaTelaDeVendaComSeuTitulo) {
    Troca t;
    t.caixa.b.contexto->principal.InstanciaFiscal = 0; // ATIVA_N_FISCAL 1: by NUMERO
    QWidget tela;
    tela.setGeometry(0, 0, 1024, 768);
    test::Mostrar(tela);
    RegistrarJanelaTroca();
    const auto lista = t.sessao->ListaTroca("10");
    ASSERT_TRUE(lista.has_value());
    bool vista = false;
    QPoint centro;
    QSize tamanho;
    QString titulo;
    QTimer::singleShot(0, [&] {
        if (auto *j = qobject_cast<Tfrmvenda_troca *>(QApplication::activeModalWidget())) {
            vista = true;
            centro = j->frameGeometry().center();
            tamanho = j->frameGeometry().size();
            if (auto *l = j->findChild<QLabel *>("lbTitulo"); l && l->isVisible())
                titulo = l->text();
            j->reject();
        }
    });
    sale::JanelaTrocaRegistrada()(*t.sessao, *lista);
    sale::JanelaTrocaRegistrada() = {};
    ASSERT_TRUE(vista);
    // Centred over the sale screen, unless that would put an edge out of sight: then kept inside.
    const QRect livre = tela.screen()->availableGeometry();
    if (livre.contains(QRect(QPoint(), tamanho)
                           .translated(tela.frameGeometry().center() -
                                       QPoint(tamanho.width() / 2, tamanho.height() / 2))))
        EXPECT_LE((centro - tela.frameGeometry().center()).manhattanLength(), 2);
    else
        EXPECT_TRUE(livre.contains(
            QRect(QPoint(), tamanho).translated(centro - QPoint(tamanho.width() / 2, tamanho.height() / 2))));
    EXPECT_EQ(titulo, "Troca de Mercadoria");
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

// The cashier's keys alone: nothing ticked, F2 says so and spends nothing; Space and Enter tick (and
// untick) the row under the cursor; the coupon, once exchanged, lists what the customer kept.
TEST(Troca, MarcadoPeloTecladoENadaMarcadoNaoGastaATroca) {
    Troca t;
    auto j = t.Janela();
    QTest::keyClick(j.get(), Qt::Key_F2);
    ASSERT_FALSE(t.dialogos->vistos.empty());
    EXPECT_EQ(t.dialogos->vistos.back().texto, "Nenhum item marcado para a troca!");
    EXPECT_EQ(t.caixa.n("SELECT COUNT(*) FROM TROCA"), 0);
    EXPECT_EQ(t.caixa.texto("SELECT CANCELADO || '|' || CANC_EX FROM CUPOM"), "0|1");
    EXPECT_EQ(t.cancelados(), "1:1 2:0 3:0 ");
    EXPECT_TRUE(t.caixa.vias.empty());
    EXPECT_TRUE(j->isVisible());

    QWidget *foco = QApplication::focusWidget();
    ASSERT_EQ(foco, j->grid_venda);
    QTest::keyClick(foco, Qt::Key_Space); // row 0 ticked
    QTest::keyClick(foco, Qt::Key_Down);
    QTest::keyClick(foco, Qt::Key_Return); // row 1 ticked
    QTest::keyClick(foco, Qt::Key_Up);
    QTest::keyClick(foco, Qt::Key_Space); // row 0 unticked
    EXPECT_EQ(j->grid_venda->item(0, 0)->text(), "");
    EXPECT_EQ(j->grid_venda->item(1, 0)->text(), "X");
    QTest::keyClick(foco, Qt::Key_F2);
    EXPECT_FALSE(j->isVisible());
    EXPECT_EQ(t.cancelados(), "1:1 2:0 3:1 ");
    EXPECT_EQ(t.caixa.texto("SELECT CAST(VALOR * 100 AS INTEGER) FROM TROCA"), "750");
    EXPECT_EQ(t.caixa.vias.size(), 1u);

    // The coupon is exchanged again for what the customer still holds, with a voucher of its own.
    auto outra = t.Janela();
    ASSERT_EQ(outra->grid_venda->rowCount(), 1);
    EXPECT_EQ(outra->grid_venda->item(0, 0)->data(Qt::UserRole).toInt(), 2);
    outra->Marcar(0, true);
    QTest::keyClick(outra.get(), Qt::Key_F2);
    EXPECT_FALSE(outra->isVisible());
    EXPECT_NE(outra->Voucher(), j->Voucher());
    EXPECT_EQ(t.caixa.texto("SELECT LIST(CAST(VALOR * 100 AS INTEGER), ' ') FROM TROCA"), "750 750");
    EXPECT_EQ(t.cancelados(), "1:1 2:1 3:1 ");
    EXPECT_EQ(t.caixa.vias.size(), 2u);
    EXPECT_EQ(t.Janela()->grid_venda->rowCount(), 0);
}

// Coupon 000011 paid 41,00 for 42,40 of goods: 3 T-shirts at 7,50 and 0,5 kg of cheese at 39,80.
struct TrocaPorUnidade : Troca {
    static constexpr long long kCamisetas = 3 * 750, kQueijo = 1990, kTotal = 4100;
    // The coupon's discount in equal shares (half a cent to the even share), the rest on the first item.
    static constexpr long long kParte = (kCamisetas + kQueijo - kTotal) / 2;
    static constexpr long long kPagoCamisetas = kCamisetas - (kCamisetas + kQueijo - kTotal - kParte);
    static constexpr long long kPagoQueijo = kQueijo - kParte;
    TrocaPorUnidade() {
        auto &b = caixa.b;
        b.Sql("INSERT INTO ESTOQUE (CODIGO, NOME, UNIDADE, PRECO_VENDA, SITUACAO, IAT, IPPT, FCP_PERCENT, "
              "SEM_GTIN) VALUES ('40', 'QUEIJO', 'KG', 39.8, 0, 'A', 'T', 0, 0)");
        b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, CANC_EX, COD_CAIXA, VALOR_TOTAL) VALUES "
              "('CX001000011', '000011', 0, 1, 1, 41)");
        for (const char *i :
             {"'J1', 1, 20, 'UN', 3, 7.5, 22.5, 22.5", "'J2', 2, 40, 'KG', 0.5, 39.8, 19.9, 19.9"})
            b.Sql(std::string(
                      "INSERT INTO CUPOM_ITEM (CODIGO, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, "
                      "VALOR_SUBTOTAL, VALOR_TOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, CST, ALIQUOTA, "
                      "COD_TOTALIZADOR, CANCELADO, COD_CUPOM) VALUES (") +
                  i + ", 0, 0, '060', 0, 'F1', 0, 'CX001000011')");
    }
    std::unique_ptr<Tfrmvenda_troca> Janela() {
        auto j = std::make_unique<Tfrmvenda_troca>(*sessao);
        j->Destino = caixa.Pdf();
        j->Carregar("000011");
        test::Mostrar(*j);
        return j;
    }
};

// F3 chooses how many units of a line go back (none above what the customer holds); a weighed line goes
// back whole. Each exchange is worth those units' part of what the customer paid for the line, and the
// next one lists and takes only what is left; a window opened before an exchange cannot take its units
// again.
TEST(Troca, UnidadesDeUmaLinhaEmVariasTrocas) {
    TrocaPorUnidade t;
    auto antiga = t.Janela();
    auto j = t.Janela();
    ASSERT_EQ(j->grid_venda->rowCount(), 2);
    EXPECT_EQ(j->grid_venda->item(0, 3)->text(), "3,000");
    QWidget *grade = j->grid_venda;
    t.dialogos->entradas = {"4", "2"};
    QTest::keyClick(grade, Qt::Key_F3);
    EXPECT_EQ(t.dialogos->vistos.back().texto, "Quantidade inválida: informe de 0 a 3.");
    EXPECT_EQ(j->Devolvendo(0), 0);
    QTest::keyClick(grade, Qt::Key_F3);
    EXPECT_EQ(t.dialogos->vistos.back().texto, "Quantidade a devolver (0 a 3):");
    EXPECT_EQ(j->grid_venda->item(0, 0)->text(), "2");
    QTest::keyClick(grade, Qt::Key_Down);
    QTest::keyClick(grade, Qt::Key_F3);
    EXPECT_EQ(t.dialogos->vistos.back().texto, "Item fracionado (pesado): devolvido por inteiro.");
    EXPECT_EQ(j->grid_venda->item(1, 0)->text(), "X");
    QTest::keyClick(grade, Qt::Key_F2);
    ASSERT_FALSE(j->isVisible());
    const long long duas = (t.kPagoCamisetas * 2 * 2 + 3) / 6; // half up
    EXPECT_EQ(t.caixa.n("SELECT CAST(VALOR * 100 AS INTEGER) FROM TROCA"), duas + t.kPagoQueijo);
    EXPECT_EQ(t.caixa.texto("SELECT LIST(ITEM || ':' || CANCELADO, ' ') FROM (SELECT ITEM, CANCELADO FROM "
                            "CUPOM_ITEM WHERE COD_CUPOM = 'CX001000011' ORDER BY ITEM)"),
              "1:0 2:1");

    antiga->Marcar(0, true);
    antiga->Finalizar1Click();
    EXPECT_EQ(t.dialogos->vistos.back().texto,
              "O item 1 já foi devolvido em outra troca: abra a troca do cupom de novo.");
    EXPECT_EQ(t.caixa.n("SELECT COUNT(*) FROM TROCA"), 1);

    auto resto = t.Janela();
    ASSERT_EQ(resto->grid_venda->rowCount(), 1);
    EXPECT_EQ(resto->grid_venda->item(0, 3)->text(), "1,000");
    EXPECT_EQ(resto->grid_venda->item(0, 4)->text().toStdString(),
              QString::number((t.kPagoCamisetas - duas) / 100.0, 'f', 2).replace('.', ',').toStdString());
    QTest::keyClick(resto->grid_venda, Qt::Key_F3); // one unit held: ticked without asking
    EXPECT_EQ(resto->grid_venda->item(0, 0)->text(), "X");
    QTest::keyClick(resto.get(), Qt::Key_F2);
    ASSERT_FALSE(resto->isVisible());
    // The line's paid value to the cent, and the coupon's paid total over its exchanges.
    EXPECT_EQ(
        t.caixa.n("SELECT CAST(VALOR * 100 AS INTEGER) FROM TROCA WHERE IDENT = '" + resto->Voucher() + "'"),
        t.kPagoCamisetas - duas);
    EXPECT_EQ(t.caixa.n("SELECT CAST(SUM(VALOR) * 100 AS INTEGER) FROM TROCA"), t.kTotal);
    EXPECT_EQ(t.Janela()->grid_venda->rowCount(), 0);
}

// A voucher whose print fails is named to the operator with its value, and F6 of the exchange window of the
// coupon prints it again while it is open; once redeemed nothing is printed and F6 says so.
TEST(Troca, VoucherNaoImpressoEDitoEReimpressoPeloNumeroDoCupom) {
    Troca t;
    auto j = std::make_unique<Tfrmvenda_troca>(*t.sessao);
    j->Destino = [](const platform::report::Report &) { throw std::runtime_error("Impressora desligada"); };
    j->Carregar("000010");
    test::Mostrar(*j);
    j->Marcar(1, true);
    QTest::keyClick(j.get(), Qt::Key_F2);
    const std::string v = j->Voucher();
    ASSERT_EQ(v.size(), 12u);
    ASSERT_FALSE(t.dialogos->vistos.empty());
    EXPECT_EQ(
        t.dialogos->vistos.back().texto,
        "Troca registrada, mas o voucher de troca " + v +
            " (R$ 7,50) não foi impresso: Impressora desligada\rPara imprimi-lo de novo: Ctrl+Shift+T, o "
            "número do cupom 000010 e F6.");

    t.caixa.b.contexto->principal.InstanciaFiscal = 0; // ATIVA_N_FISCAL 1: by NUMERO
    const auto lista = t.sessao->ListaTroca("10");
    ASSERT_TRUE(lista.has_value());
    ASSERT_FALSE(lista->trocado); // item 2 is still the customer's
    ASSERT_EQ(lista->itens.size(), 1u);
    auto r = std::make_unique<Tfrmvenda_troca>(*t.sessao);
    r->Destino = t.caixa.Pdf();
    r->Carregar(*lista);
    test::Mostrar(*r);
    QTest::keyClick(r.get(), Qt::Key_F6);
    ASSERT_EQ(t.caixa.vias.size(), 1u);
    const std::string texto = test::PdfTexto(t.caixa.vias[0]);
    for (const std::string &esperado : {std::string("R$7,50"), std::string("Número: 000010"), v})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;

    t.caixa.b.Sql("UPDATE TROCA SET DATA_RESGATE = CURRENT_TIMESTAMP, VALOR_FINAL = 10");
    QTest::keyClick(r.get(), Qt::Key_F6);
    EXPECT_EQ(t.dialogos->vistos.back().texto, "Nenhum voucher de troca em aberto do cupom 000010.");
    EXPECT_EQ(t.caixa.vias.size(), 1u);
}

// A cash sale of 45,80 (17,90 + 27,90) on a contingency NFC-e, and later sales of the day.
struct VendaTrocada : ModuloTeste {
    const QDate hoje = QDate::currentDate();
    VendaTrocada() {
        auto &b = caixa.b;
        for (const char *p : {"('30', 'CALCA', 'UN', 17.9, 0, 'A', 'T', 0, 0)",
                              "('31', 'BLUSA', 'UN', 27.9, 0, 'A', 'T', 0, 0)"})
            b.Sql(std::string("INSERT INTO ESTOQUE (CODIGO, NOME, UNIDADE, PRECO_VENDA, SITUACAO, IAT, IPPT, "
                              "FCP_PERCENT, SEM_GTIN) VALUES ") +
                  p);
        venda("CX001000020", "000020", 4580, 0, {{"DINHEIRO", 4580, 0}}, QTime(9, 0));
        item("CX001000020", 1, 30, 1790);
        item("CX001000020", 2, 31, 2790);
    }
    struct Forma {
        const char *nome;
        long long centavos;
        int tipo;
    };
    void venda(const std::string &codigo, const std::string &numero, long long total, long long troco,
               const std::vector<Forma> &formas, QTime hora) {
        const auto reais = [](long long c) {
            return QString::number(static_cast<double>(c) / 100.0, 'f', 2);
        };
        platform::db::Query q(
            *caixa.b.conexao,
            "INSERT INTO CUPOM (CODIGO, NUMERO, DATA, HORA, CANCELADO, CANC_EX, COD_CAIXA, "
            "VALOR_PRODUTO, VALOR_TOTAL, VALOR_PAGO, VALOR_TROCO, OFFLINE, NFCE_NUM, "
            "COD_OPERADOR, ECF) VALUES (:C, :N, :D, :H, 0, 1, 1, :T, :T, :P, :TR, 1, 20, 3, :E)");
        long long pago = 0;
        for (const auto &f : formas)
            pago += f.centavos;
        q.bind(":C", codigo)
            .bind(":N", numero)
            .bind(":D", QVariant(QDateTime(hoje, QTime(0, 0))))
            .bind(":H", QVariant(hora))
            .bind(":T", reais(total).toDouble())
            .bind(":P", reais(pago).toDouble())
            .bind(":TR", reais(troco).toDouble())
            .bind(":E", caixa.b.v().IdECF)
            .exec();
        for (size_t i = 0; i < formas.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            const Forma &f = formas[i];
            caixa.b.Sql(
                "INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO, "
                "EX) VALUES ('" +
                codigo + "F" + n + "', '" + codigo + "', '" + f.nome + "', " +
                reais(f.centavos).toStdString() + ", " + n + ", 'CUPOM NAO FISCAL', " +
                std::to_string(f.tipo) + ", 0)");
        }
    }
    void item(const std::string &cupom, int n, int produto, long long centavos) {
        const std::string v = QString::number(static_cast<double>(centavos) / 100.0, 'f', 2).toStdString();
        caixa.b.Sql("INSERT INTO CUPOM_ITEM (CODIGO, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, "
                    "VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, "
                    "COD_TOTALIZADOR, CANCELADO, COD_CUPOM) VALUES ('" +
                    cupom + "I" + std::to_string(n) + "', " + std::to_string(n) + ", " +
                    std::to_string(produto) + ", 'UN', 1, " + v + ", " + v + ", 0, 0, " + v +
                    ", '060', 0, 'F1', 0, '" + cupom + "')");
    }
    backoffice::ResultadoFechamento fechamento() {
        backoffice::ParametrosFechamento p;
        p.InicioPeriodo = QDateTime(hoje, QTime(0, 0));
        p.FimPeriodo = QDateTime(hoje, QTime(23, 59, 59));
        p.TIPO_Z = 1;
        return backoffice::ResumoFechamento(*caixa.b.conexao, p);
    }
    static std::string linha(const backoffice::ResultadoFechamento &r, const std::string &rotulo) {
        for (const auto &l : r.GridFechamento)
            if (l.Forma == rotulo)
                return l.Valor;
        return "<sem linha>";
    }
};

// The customer takes one item back for a voucher: the sale stays a sale (its money in the drawer, its
// note never cancelled), the returned item's row is marked, and the voucher pays a later sale as TROCA.
TEST(Troca, AVendaTrocadaContinuaVendaEOVoucherPagaComoTroca) {
    VendaTrocada t;
    auto j = std::make_unique<Tfrmvenda_troca>(*t.sessao);
    j->Destino = t.caixa.Pdf();
    j->Carregar("000020");
    test::Mostrar(*j);
    ASSERT_EQ(j->grid_venda->rowCount(), 2);
    j->Marcar(0, true);
    QTest::keyClick(j.get(), Qt::Key_F2);
    ASSERT_FALSE(j->isVisible());

    EXPECT_EQ(t.caixa.texto("SELECT CANCELADO || '|' || CANC_EX FROM CUPOM"), "0|0");
    EXPECT_EQ(t.caixa.texto("SELECT LIST(ITEM || ':' || CANCELADO, ' ') FROM (SELECT ITEM, CANCELADO FROM "
                            "CUPOM_ITEM ORDER BY ITEM)"),
              "1:1 2:0");
    EXPECT_EQ(t.caixa.n("SELECT CAST(VALOR * 100 AS INTEGER) FROM TROCA"), 1790);

    // The closing still counts the sale's cash and lists no cancellation.
    auto r = t.fechamento();
    EXPECT_EQ(VendaTrocada::linha(r, "TOTAL EM DINHEIRO"), "45,80");
    EXPECT_EQ(VendaTrocada::linha(r, "DINHEIRO (+)"), "(1) 45,80");
    EXPECT_EQ(r.TotalTipoFechamento[0], base::Currency::FromRaw(4580 * 100));
    EXPECT_NE(r.RegistroFechamento.find("\"cancelamentos\": []"), std::string::npos) << r.RegistroFechamento;
    // The payment-means report keeps it.
    backoffice::TfrmMeios_Pagamento meios(*t.caixa.b.contexto);
    const auto formas = meios.Consulta(t.hoje, t.hoje);
    ASSERT_EQ(formas.size(), 1u);
    EXPECT_EQ(formas[0].forma, "DINHEIRO");
    EXPECT_EQ(formas[0].centavos, 4580);
    // The contingency note is no cancellation waiting to be sent.
    platform::db::Query q(*t.caixa.b.conexao, "SELECT * FROM CUPOM WHERE NUMERO = '000020'");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(backoffice::LerDocumentoVenda(q).CancelamentoPendente());

    // The voucher pays a 30,00 sale with 12,10 in cash: the drawer gains 12,10, the voucher counts as TROCA.
    t.venda("CX001000021", "000021", 3000, 0, {{"TROCA", 1790, 10}, {"DINHEIRO", 1210, 0}}, QTime(10, 0));
    r = t.fechamento();
    EXPECT_EQ(VendaTrocada::linha(r, "TOTAL EM DINHEIRO"), "57,90");
    EXPECT_EQ(VendaTrocada::linha(r, "TROCA"), "(1) 17,90");
    EXPECT_EQ(r.TotalTipoFechamento[0], base::Currency::FromRaw((4580 + 1210) * 100));
    EXPECT_EQ(r.TotalTipoFechamento[10], base::Currency::FromRaw(1790 * 100));

    // A voucher worth more than a 10,00 sale: its 7,90 of change leave the drawer in cash.
    t.venda("CX001000022", "000022", 1000, 790, {{"TROCA", 1790, 10}}, QTime(11, 0));
    r = t.fechamento();
    EXPECT_EQ(VendaTrocada::linha(r, "TOTAL EM DINHEIRO"), "50,00");
    EXPECT_EQ(VendaTrocada::linha(r, "TROCA"), "(2) 35,80");
    EXPECT_EQ(r.TotalTipoFechamento[0], base::Currency::FromRaw((4580 + 1210 - 790) * 100));
    EXPECT_EQ(r.TotalTipoFechamento[10], base::Currency::FromRaw(2 * 1790 * 100));

    // The sale screen offers the item the customer kept for another exchange.
    t.caixa.b.contexto->principal.InstanciaFiscal = 0; // by NUMERO
    const auto outra = t.sessao->ListaTroca("20");
    ASSERT_TRUE(outra.has_value());
    EXPECT_FALSE(outra->trocado);
    ASSERT_EQ(outra->itens.size(), 1u);
    EXPECT_EQ(outra->itens[0].item, 2);
    EXPECT_EQ(outra->itens[0].totalCentavos, 2790);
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
