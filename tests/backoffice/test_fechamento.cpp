// The closing summary on a real local database: a table of periods with their rows, kind totals,
// withdrawal and supply totals and record; the simple summary; the totals grids; the stored closing
// row; the widening of the closing table of older databases.

#include "CaixaTeste.h"

#include "app/AtualizadorEsquema.h"
#include "backoffice/MovimentoCaixa.h"
#include "backoffice/ResumoFechamento.h"
#include "platform/db/Query.h"
#include "sale/SaleRecordWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

namespace zv::backoffice {
namespace {

using test::CaixaTeste;
using Par = std::pair<std::string, std::string>;

// Days passed to the helpers are offsets from this date, and parametros() opens its period at
// 08:00 on it. The tests also hold dates worked out from it as plain text ('2026-12-11',
// "2026-12-11T21:30:15.250Z"), so changing it means changing those too.
const QDate kDia(2026, 12, 10);

// Fills the tables the closing reads, one small helper per kind of row. Each table case builds its
// own instance, and the empty-period case counts on finding no sales or movements from the cases
// before it.
struct Fechamento : CaixaTeste {
    // One counter shared by coupons, movements and items. The prefix tells them apart, so a coupon
    // followed by a movement gives CUP1 and NF2, and no code comes twice within a test.
    int proximo = 1;

    // Gives a seller code a name. The grouped summary takes its headings from here ("Vendas -
    // Operador ANA"); a seller with no such row is headed by the bare code, as 777 is.
    void adm(int codigo, const std::string &nome) {
        platform::db::Query(*b.conexao, "INSERT INTO ADM (CODIGO, INFO1) VALUES (:C, :N)")
            .bind(":C", codigo)
            .bind(":N", nome)
            .exec();
    }
    // A coupon of the day (offset in days from kDia) and time, with its payments {form, kind, amount}.
    struct Pgto {
        // Becomes the row label of the summary, so two payments with the same text are added into
        // one row.
        const char *forma;
        // Index into TotalTipoFechamento, 0 to 10. It is stored apart from the form's text and
        // also decides the tPag code of the record: 0 gives "01", 2 gives "03", 3 gives "04".
        int tipo;
        // Amount handed over, before change. Change belongs to the coupon, not to a payment.
        double valor;
    };
    // Writes the coupon and then its payments, and returns its code so that item() can hang
    // products on it. The trailing numbers are easy to misplace: change, seller, cancelled flag,
    // discount, surcharge, operator. In a call ending in 20, 777, 0, 5 the 5 is a discount, not an
    // operator.
    std::string cupom(int dia, QTime hora, std::vector<Pgto> pgtos, double troco = 0, int vendedor = 777,
                      int cancelado = 0, double desconto = 0, double acrescimo = 0, int operador = 3) {
        const std::string codigo = "CUP" + std::to_string(proximo++);
        // DATA holds the day at midnight and HORA the time, in separate columns. A period that
        // crosses midnight can therefore only be judged by taking both together.
        platform::db::Query(*b.conexao,
                            "INSERT INTO CUPOM (CODIGO, DATA, HORA, CANCELADO, COD_VENDEDOR, COD_OPERADOR, "
                            "COD_CAIXA, VALOR_TROCO, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_PRODUTO) VALUES "
                            "(:C, :D, :H, :X, :V, :O, 1, :T, :DS, :AC, 0)")
            .bind(":C", codigo)
            .bind(":D", QVariant(QDateTime(kDia.addDays(dia), QTime(0, 0))))
            .bind(":H", QVariant(hora))
            .bind(":X", cancelado)
            .bind(":V", vendedor)
            .bind(":O", operador)
            .bind(":T", troco)
            .bind(":DS", desconto)
            .bind(":AC", acrescimo)
            .exec();
        // Numbers the payments within the coupon (CUP1F1, CUP1F2), so the same form paid twice
        // stays two rows and counts twice in the "(n)" of the summary.
        int n = 0;
        for (const auto &p : pgtos)
            platform::db::Query(*b.conexao,
                                "INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, "
                                "FORMA_TIPO) VALUES (:C, :CC, :F, :V, 1, 'VENDA', :T)")
                .bind(":C", codigo + "F" + std::to_string(++n))
                .bind(":CC", codigo)
                .bind(":F", p.forma)
                .bind(":V", p.valor)
                .bind(":T", p.tipo)
                .exec();
        return codigo;
    }
    // Writes a cash movement. The amount goes in positive even for a withdrawal; the minus sign of
    // "SANGRIA (-)" is put there by the summary. The seller column receives the operator, which is
    // what an operator closing is expected to filter by.
    void movimento(int dia, QTime hora, const char *indice, const char *descricao, double valor,
                   int vendedor = 3) {
        platform::db::Query(
            *b.conexao, "INSERT INTO NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, DENOMINACAO, "
                        "HORA, CODVENDEDOR) VALUES (:C, '001', :D, :I, :DS, :V, 'CN', :H, :VD)")
            .bind(":C", "NF" + std::to_string(proximo++))
            .bind(":D", QVariant(QDateTime(kDia.addDays(dia), QTime(0, 0))))
            .bind(":I", indice)
            .bind(":DS", descricao)
            .bind(":V", valor)
            .bind(":H", QVariant(hora))
            .bind(":VD", vendedor)
            .exec();
    }
    // The name matters here, not just the code: the drink families are told apart by it, as "MD
    // ACAI" and "GD ACAI" fall into different ones.
    void produto(const std::string &codigo, const std::string &nome) {
        platform::db::Query(*b.conexao,
                            "INSERT INTO ESTOQUE (CODIGO, NOME, IAT, IPPT, SITUACAO, FCP_PERCENT, "
                            "SEM_GTIN) VALUES (:C, :N, 'A', 'T', 1, 0, 0)")
            .bind(":C", codigo)
            .bind(":N", nome)
            .exec();
    }
    // Quantity and line total are the figures that count. The unit price is fixed at 1 and ITEM at
    // 1 whatever is passed, so they must not be relied on to agree with the total. The product
    // number must match the code given to produto() for the name to be found.
    void item(const std::string &cupom, int produto, double qtde, double total) {
        platform::db::Query(
            *b.conexao, "INSERT INTO CUPOM_ITEM (CODIGO, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, "
                        "VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, "
                        "COD_TOTALIZADOR, CANCELADO, COD_CUPOM) VALUES (:C, 1, :P, 'UN', :Q, 1, :T, 0, 0, "
                        ":T, '000', 0, 'F1', 0, :CC)")
            .bind(":C", "IT" + std::to_string(proximo++))
            .bind(":P", produto)
            .bind(":Q", qtde)
            .bind(":T", total)
            .bind(":CC", cupom)
            .exec();
    }
};

// The common starting point: a whole-till closing with awkward texts. Settings not assigned here,
// such as TIPO_Z and IMP_PRODUTOS, keep the defaults of the structure, and a test that depends on
// one sets it itself.
ParametrosFechamento parametros() {
    ParametrosFechamento p;
    // Opening at 08:00 leaves room for a sale on the same day but before the opening, which a
    // comparison by date alone would wrongly let in.
    p.InicioPeriodo = QDateTime(kDia, QTime(8, 0));
    p.FimPeriodo = QDateTime(kDia.addDays(1), QTime(23, 59, 59));
    // Punctuated on purpose: the record is expected to carry the digits alone, "12345678000195".
    p.EmitenteCNPJ = "12.345.678/0001-95";
    // Text with leading zeros that the record must turn into the plain number 1.
    p.CodCaixa = "001";
    // An accent, quotes and a backslash in one name, so that a record built without escaping fails
    // to parse in registroValido().
    p.NomeOperador = "ZÉ \"BOLA\" \\ X";
    // Carries a fixed offset of three hours behind UTC, so the expected time does not depend on
    // the machine's zone: 18:30:15.250 here is 21:30:15.250Z in the record.
    p.Agora = QDateTime(QDate(2026, 12, 11), QTime(18, 30, 15, 250), QTimeZone(-3 * 3600));
    return p;
}

// True when `esperadas` appear in `linhas` in this order (other rows may lie between).
::testing::AssertionResult contemEmOrdem(const std::vector<LinhaResumo> &linhas,
                                         const std::vector<Par> &esperadas) {
    // Index of the next expected row. It moves on only when label and value both match, so one
    // pass proves the order. Labels that repeat, such as "Total", are matched at their first
    // occurrence after the row before.
    size_t i = 0;
    for (const auto &l : linhas)
        if (i < esperadas.size() && l.Forma == esperadas[i].first && l.Valor == esperadas[i].second)
            ++i;
    // An empty expectation succeeds at once, whatever the rows are.
    if (i == esperadas.size())
        return ::testing::AssertionSuccess();
    // The whole grid goes into the message, because the first missing row alone does not tell
    // whether its value, its label or its position is wrong.
    std::string todas;
    for (const auto &l : linhas)
        todas += "\n  [" + l.Forma + "] [" + l.Valor + "]";
    // Here i is below the size of the expectation, so indexing it is valid, and it names the first
    // row that was not found.
    return ::testing::AssertionFailure()
           << "missing [" << esperadas[i].first << "] [" << esperadas[i].second << "] in:" << todas;
}

// Looks for the exact label and ignores the value. It is used to prove that a section is absent,
// which contemEmOrdem() cannot do since it lets unexpected rows pass.
bool temRotulo(const std::vector<LinhaResumo> &linhas, const std::string &rotulo) {
    for (const auto &l : linhas)
        if (l.Forma == rotulo)
            return true;
    return false;
}

// Checks the record as a reader would receive it, whatever the case. It expects the operator's
// name from parametros(), so parameters with another name would fail here.
void registroValido(const std::string &registro) {
    QJsonParseError erro{};
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(registro), &erro);
    // A fatal assertion leaves only this function, not the test that called it. It keeps the name
    // check below from running on a document that did not parse.
    ASSERT_EQ(erro.error, QJsonParseError::NoError) << registro;
    // Reading the name back proves that the escaping loses nothing, which a search for the escaped
    // text would not.
    EXPECT_EQ(doc.object().value("nome_operador").toString(), QString::fromUtf8("ZÉ \"BOLA\" \\ X"));
    // The record must be a single line.
    EXPECT_EQ(registro.find('\n'), std::string::npos);
}

// Runs ResumoFechamento() once per case, each on its own rows, and compares the grid, the kind
// totals, the movement totals and the record of that one result, so that figures derived from the
// same payments cannot drift apart unnoticed.
TEST(ResumoFechamento, PeriodsGiveTheirRowsTotalsAndRecord) {
    struct Caso {
        const char *nome;
        // Fills the database before the summary is read.
        std::function<void(Fechamento &)> dados;
        // Changes the common parameters for this case; left empty when they serve as they are.
        std::function<void(ParametrosFechamento &)> ajuste;
        // Rows expected in this order, with others allowed between them.
        std::vector<Par> linhas;
        std::map<int, double> tipos; // kinds not listed are 0
        // Positive amounts, although the grid shows the withdrawal with a minus sign.
        double sangria, suprimento;
        // Fragments that must appear in the record character for character, spacing included.
        std::vector<std::string> noRegistro;
        // Labels that must not appear anywhere in the grid.
        std::vector<std::string> semRotulos;
    };
    const Caso casos[] = {
        {"cash with change, debit, a cancelled sale and the cash movements",
         [](Fechamento &f) {
             // 100 paid with 20 of change counts as 80, and the last argument is a discount of 5.
             // With the debit payment the sales come to 130, while the drawer holds 80 - 30 + 50 =
             // 100.
             f.cupom(0, QTime(10, 0), {{"DINHEIRO", 0, 100}}, 20, 777, 0, 5);
             f.cupom(0, QTime(11, 0), {{"CARTAO DEBITO", 3, 50}});
             // Cancelled, so its 40 is listed under the cancellations and in the record's
             // "cancelamentos", and stays out of the sales and of the total of kind 0.
             f.cupom(0, QTime(12, 0), {{"DINHEIRO", 0, 40}}, 0, 777, 1);
             f.movimento(0, QTime(13, 0), "SA", "SANGRIA", 30);
             f.movimento(0, QTime(14, 0), "SU", "SUPRIMENTO", 50);
             // Inside the period but of an index the summary leaves out: neither the label nor the
             // 999 may show.
             f.movimento(0, QTime(15, 0), "RG", "RECEBIMENTO", 999);
             // Listed among the cash operations with its 10,00, yet not part of the cash total,
             // which stays at 100,00.
             f.movimento(0, QTime(16, 0), "AF", "AFERICAO", 10);
         },
         {},
         {{"Vendas - Formas de Pagamento", ""},
          {"CARTAO DEBITO", "(1) 50,00"},
          {"DINHEIRO (+)", "(1) 80,00"},
          {"Total", "130,00"},
          {"Sub-Total", "130,00"},
          {"Operações em Caixa", ""},
          {"AFERICAO", "10,00"},
          {"SANGRIA (-)", "-30,00"},
          {"SUPRIMENTO (+)", "50,00"},
          {"DINHEIRO (+)", "80,00"},
          {"TOTAL EM DINHEIRO", "100,00"},
          {"Cancelamentos - Formas de Pagamento", ""},
          {"DINHEIRO (+)", "(1) 40,00"},
          {"Descontos e acrescimos", ""},
          {"Descontos", "-5"},
          {"Acrescimo", "0"},
          {"Total", "-5,00"}},
         {{0, 80}, {3, 50}},
         30,
         50,
         {"{\"cnpj\": \"12345678000195\",\"data_fechamento\": \"2026-12-11T21:30:15.250Z\",\"numero_caixa\": "
          "1,\"nome_operador\": \"ZÉ \\\"BOLA\\\" \\\\ X\",\"finalizadoras\": [{\"tPag\": \"01\",\"vPag\": "
          "80},{\"tPag\": \"04\",\"vPag\": 50}],\"cancelamentos\": [{\"tPag\": \"01\",\"vPag\": 40}],"
          "\"total_descontos\": 5,\"total_acrescimo\": 0,\"movimento_caixa\": [{\"tMov\": \"AFERICAO\","
          "\"vMov\": 10},{\"tMov\": \"SANGRIA\",\"vMov\": 30},{\"tMov\": \"SUPRIMENTO\",\"vMov\": 50}]}"},
         {"RECEBIMENTO", "Produtos", "Mirvenas Vendas", "Divergencias"}},
        {"change once per coupon, from its cash only",
         [](Fechamento &f) {
             // Two cash payments and a single change of 20. Joining coupon and payments carelessly
             // would take the change off twice; the right figure is 120 - 20 = 100.
             f.cupom(0, QTime(10, 0), {{"DINHEIRO", 0, 60}, {"DINHEIRO", 0, 60}}, 20);
             // The change of 5 comes off the 20 in cash and leaves the card's 30,10 whole. Cash is
             // then 100 + 15 = 115 over three payments, hence "(3) 115,00".
             f.cupom(0, QTime(10, 5), {{"DINHEIRO", 0, 20}, {"CARTAO CREDITO", 2, 30.1}}, 5);
             // Kinds 9 and 10 share the code "99" in the record but must remain two entries, with
             // 1 and 2, rather than one of 3.
             f.cupom(0, QTime(10, 9), {{"VALE REFEICAO", 6, 12.34}, {"CONVENIO", 9, 1}, {"OUTROS", 10, 2}});
         },
         {},
         {{"CARTAO CREDITO", "(1) 30,10"},
          {"CONVENIO", "(1) 1,00"},
          {"DINHEIRO (+)", "(3) 115,00"},
          {"OUTROS", "(1) 2,00"},
          {"VALE REFEICAO", "(1) 12,34"},
          {"Total", "160,44"},
          {"TOTAL EM DINHEIRO", "115,00"}},
         {{0, 115}, {2, 30.1}, {6, 12.34}, {9, 1}, {10, 2}},
         0,
         0,
         {"\"finalizadoras\": [{\"tPag\": \"01\",\"vPag\": 115},{\"tPag\": \"03\",\"vPag\": 30.1},{\"tPag\": "
          "\"11\",\"vPag\": 12.34},{\"tPag\": \"99\",\"vPag\": 1},{\"tPag\": \"99\",\"vPag\": 2}]"},
         {}},
        {"grouped by seller, one of them without an ADM row",
         [](Fechamento &f) {
             // Only 501 gets a name; 777 is left without one to show the heading falling back to
             // the code.
             f.adm(501, "ANA");
             f.cupom(0, QTime(10, 0), {{"DINHEIRO", 0, 10}}, 0, 501);
             f.cupom(0, QTime(10, 1), {{"PIX", 10, 25}}, 0, 777);
             // A cancelled sale of the same seller and form: it gets a heading of its own under
             // the cancellations and does not raise the 25 of kind 10.
             f.cupom(0, QTime(10, 2), {{"PIX", 10, 7}}, 0, 777, 1);
         },
         [](ParametrosFechamento &p) { p.FechamentoAgruparVendedor = true; },
         {{"Vendas - Operador ANA", ""},
          {"DINHEIRO (+)", "(1) 10,00"},
          {"Vendas - Operador 777", ""},
          {"PIX", "(1) 25,00"},
          {"Total", "35,00"},
          {"Cancelamentos - Operador 777", ""},
          {"PIX", "(1) 7,00"}},
         {{0, 10}, {10, 25}},
         0,
         0,
         {"\"finalizadoras\": [{\"tPag\": \"01\",\"vPag\": 10},{\"tPag\": \"99\",\"vPag\": 25}]",
          "\"cancelamentos\": [{\"tPag\": \"99\",\"vPag\": 7}]"},
         {"Vendas - Formas de Pagamento", "Cancelamentos - Formas de Pagamento"}},
        {"a till open past midnight keeps its sales by date and time together",
         [](Fechamento &f) {
             // At 07:00 the clock is earlier than the 08:00 opening, but the day is the next one,
             // so the sale belongs to the period. Comparing times without their days would drop
             // it.
             f.cupom(1, QTime(7, 0), {{"DINHEIRO", 0, 10}});
             // One minute before the opening, on the opening day: out.
             f.cupom(0, QTime(7, 59), {{"DINHEIRO", 0, 99}});
             // Half an hour into the day after the end: out. The odd amounts 99, 98 and 97 make it
             // plain in a failure which row slipped in.
             f.cupom(2, QTime(0, 30), {{"DINHEIRO", 0, 98}});
             // The same rule for movements: this withdrawal counts and the one at the same hour of
             // the opening day does not, which leaves 10 - 4 = 6 in cash.
             f.movimento(1, QTime(6, 0), "SA", "SANGRIA", 4);
             f.movimento(0, QTime(6, 0), "SA", "SANGRIA", 97);
         },
         {},
         {{"DINHEIRO (+)", "(1) 10,00"},
          {"Total", "10,00"},
          {"SANGRIA (-)", "-4,00"},
          {"TOTAL EM DINHEIRO", "6,00"}},
         {{0, 10}},
         4,
         0,
         {},
         {}},
        {"an empty period",
         [](Fechamento &) {},
         {},
         {{"Total", "0,00"},
          {"Sub-Total", "0,00"},
          {"DINHEIRO (+)", "0,00"},
          {"TOTAL EM DINHEIRO", "0,00"},
          {"Descontos", "-"},
          {"Acrescimo", ""},
          {"Total", "0,00"}},
         {},
         0,
         0,
         {"\"finalizadoras\": [],\"cancelamentos\": [],\"total_descontos\": 0,\"total_acrescimo\": 0,"
          "\"movimento_caixa\": []}"},
         {}},
        {"drink families, products of every seller and the blind count",
         [](Fechamento &f) {
             // Each name lands in a family: the cups by MD and GD, "MD TRIO ACAI" in "Trio Açaí M"
             // and not among the cups, "SUCO TRIO" in the plain "Trio", and both waffles together
             // in "Waffle".
             f.produto("1", "MD ACAI");
             f.produto("2", "GD ACAI");
             f.produto("3", "MD TRIO ACAI");
             f.produto("4", "SALADA SIMPLES");
             f.produto("5", "M1 WAFFLE");
             f.produto("6", "TR WAFFLE");
             f.produto("7", "SUCO TRIO");
             // The two coupons differ in seller and operator. A closing of the whole till must
             // take the products of both.
             const auto a = f.cupom(0, QTime(10, 0), {{"DINHEIRO", 0, 30}}, 0, 777, 0, 0, 0, 3);
             const auto b = f.cupom(0, QTime(11, 0), {{"DINHEIRO", 0, 20}}, 0, 501, 0, 0, 0, 4);
             f.item(a, 1, 2, 10);
             f.item(a, 3, 1, 12);
             f.item(a, 5, 1, 8);
             // With the 2 units above, "MD ACAI" reaches 3,5 in the products section but 2 in
             // "Copos M": the family counts item lines, not quantities. That is also why its total
             // is 8, the number of items written here.
             f.item(b, 1, 1.5, 5);
             f.item(b, 2, 1, 6);
             f.item(b, 4, 1, 4);
             f.item(b, 6, 1, 3);
             f.item(b, 7, 1, 2);
         },
         [](ParametrosFechamento &p) {
             p.Mirvenas = true;
             // Zero is the value that brings the products section; the first case, which leaves
             // the setting alone, expects no "Produtos" row.
             p.IMP_PRODUTOS = 0;
             p.TIPO_Z = 3;
             // Stands in for the blind count. It receives the calculated result and answers with
             // the differences, which the summary turns into the "Divergencias" rows.
             p.conferencia = [](const ResultadoFechamento &r) {
                 // The kind totals must already be complete when the count is asked for: 30 + 20.
                 EXPECT_EQ(r.TotalTipoFechamento[0], Currency(50));
                 // Starts with every difference at zero. A zero difference gives no row, which is
                 // why "Cartão de Crédito R$ " is expected to be absent.
                 Divergencias d{};
                 // The raw value has four decimal places, so -12345000 is -1234.5 and shows as
                 // "-1.234,50".
                 d[0] = Currency::FromRaw(-12345000);
                 // Position 9 is the supply, shown under "Suprimento R$ ".
                 d[9] = Currency(2);
                 return std::optional<Divergencias>(d);
             };
         },
         {{"Mirvenas Vendas", ""},
          {"Copos M", "2"},
          {"Copos G", "1"},
          {"Salada de Frutas Simples", "1"},
          {"Salada de Frutas Premium", "0"},
          {"Trio", "1"},
          {"Trio Açaí M", "1"},
          {"Trio Açaí G", "0"},
          {"Waffle", "2"},
          {"Total", "8"},
          {"Divergencias", ""},
          {"Dinheiro R$ ", "-1.234,50"},
          {"Suprimento R$ ", "2,00"},
          {"Produtos", ""},
          {"GD ACAI", "(1) 6,00"},
          {"M1 WAFFLE", "(1) 8,00"},
          {"MD ACAI", "(3,5) 15,00"},
          {"MD TRIO ACAI", "(1) 12,00"},
          {"SALADA SIMPLES", "(1) 4,00"},
          {"SUCO TRIO", "(1) 2,00"},
          {"TR WAFFLE", "(1) 3,00"}},
         {{0, 50}},
         0,
         0,
         {",\"mir_vendas\": [{\"descricao\": \"Copos M\",\"quantidade\": 2,\"valor\": 0},{\"descricao\": "
          "\"Copos "
          "G\",\"quantidade\": 1,\"valor\": 0},{\"descricao\": \"Salada de Frutas Simples\",\"quantidade\": "
          "1,"
          "\"valor\": 0},{\"descricao\": \"Salada de Frutas Premium\",\"quantidade\": 0,\"valor\": 0},"
          "{\"descricao\": \"Trio\",\"quantidade\": 1,\"valor\": 0},{\"descricao\": \"Trio Acai M\","
          "\"quantidade\": 1,\"valor\": 0},{\"descricao\": \"Trio Acai G\",\"quantidade\": 0,\"valor\": 0},"
          "{\"descricao\": \"Waffle\",\"quantidade\": 2,\"valor\": 0}]}"},
         {"Cartão de Crédito R$ "}},
        {"an operator closing keeps its operator's sales and products",
         [](Fechamento &f) {
             f.produto("1", "MD ACAI");
             // Same seller, form and product as the next coupon; only the operator and the amounts
             // differ, so nothing but the operator can separate them. The discount here is 1, the
             // other's is 2.
             const auto a = f.cupom(0, QTime(10, 0), {{"DINHEIRO", 0, 30}}, 0, 777, 0, 1, 0, 3);
             const auto b = f.cupom(0, QTime(11, 0), {{"DINHEIRO", 0, 20}}, 0, 777, 0, 2, 0, 4);
             f.item(a, 1, 2, 30);
             f.item(b, 1, 5, 20);
         },
         [](ParametrosFechamento &p) {
             // Turns the closing of the till into that of one operator; CodOperadorFechamento then
             // selects whose. Sales, discounts and products all have to follow it.
             p.bFecharCaixa = false;
             p.CodOperadorFechamento = 4;
             p.IMP_PRODUTOS = 0;
         },
         {{"DINHEIRO (+)", "(1) 20,00"}, {"Descontos", "-2"}, {"Produtos", ""}, {"MD ACAI", "(5) 20,00"}},
         {{0, 20}},
         0,
         0,
         {"\"total_descontos\": 2,"},
         {}},
        {"an operator closing counts that operator's withdrawals and supplies, not another's",
         [](Fechamento &f) {
             // Operator 4 ends with 30 - 7 + 5 = 28 in cash. Counting operator 3's movements as
             // well would give 48.
             f.cupom(0, QTime(10, 0), {{"DINHEIRO", 0, 30}}, 0, 777, 0, 0, 0, 4);
             f.movimento(0, QTime(12, 0), "SA", "SANGRIA", 7, 4);
             f.movimento(0, QTime(12, 5), "SA", "SANGRIA", 40, 3);
             f.movimento(0, QTime(13, 0), "SU", "SUPRIMENTO", 5, 4);
             f.movimento(0, QTime(13, 5), "SU", "SUPRIMENTO", 60, 3);
         },
         [](ParametrosFechamento &p) {
             p.bFecharCaixa = false;
             p.CodOperadorFechamento = 4;
         },
         {{"SANGRIA (-)", "-7,00"}, {"SUPRIMENTO (+)", "5,00"}, {"TOTAL EM DINHEIRO", "28,00"}},
         {{0, 30}},
         7,
         5,
         {},
         {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Built inside the loop so that no case sees the rows of another.
        Fechamento f;
        c.dados(f);
        ParametrosFechamento p = parametros();
        // The adjustment may be empty, and calling an empty std::function throws.
        if (c.ajuste)
            c.ajuste(p);
        const auto r = ResumoFechamento(*f.b.conexao, p);
        EXPECT_TRUE(contemEmOrdem(r.GridFechamento, c.linhas));
        for (const auto &rotulo : c.semRotulos)
            EXPECT_FALSE(temRotulo(r.GridFechamento, rotulo)) << rotulo;
        // All eleven kinds are checked, the unlisted ones against zero, so an amount booked under
        // the wrong kind fails twice: where it is missing and where it turned up.
        for (int k = 0; k <= 10; ++k) {
            const auto it = c.tipos.find(k);
            EXPECT_EQ(r.TotalTipoFechamento[static_cast<size_t>(k)],
                      Currency::FromDouble(it == c.tipos.end() ? 0.0 : it->second))
                << "kind " << k;
        }
        EXPECT_EQ(r.TotalSangriaFechamento, Currency::FromDouble(c.sangria));
        EXPECT_EQ(r.TotalSuprimentoFechamento, Currency::FromDouble(c.suprimento));
        for (const auto &trecho : c.noRegistro)
            EXPECT_NE(r.RegistroFechamento.find(trecho), std::string::npos) << r.RegistroFechamento;
        // Applied to every case, so a section added to the record in one of them cannot break its
        // syntax unnoticed.
        registroValido(r.RegistroFechamento);
        // Bold must follow from the row's type alone: titles and totals are bold, no other row is.
        for (const auto &l : r.GridFechamento)
            EXPECT_EQ(l.negrito, l.tipo == TipoLinha::Titulo || l.tipo == TipoLinha::Total) << l.Forma;
    }
}

// The simple summary shows each form at its full amount and takes the change off on a line of its
// own, while the kind totals already have it deducted. The test then sets the grids against that,
// and the window's combined reading against the separate ones.
TEST(ResumoFechamento, SimpleSummaryAndTotalsGrids) {
    Fechamento f;
    f.cupom(0, QTime(10, 0), {{"DINHEIRO", 0, 100}, {"CARTAO CREDITO", 2, 30}}, 20);
    // Another seller and the same form: 30 + 15 must come out as one row of 45,00.
    f.cupom(0, QTime(10, 1), {{"CARTAO CREDITO", 2, 15}}, 0, 501);
    f.cupom(0, QTime(10, 2), {{"DINHEIRO", 0, 9}}, 0, 777, 1);
    f.cupom(0, QTime(7, 0), {{"DINHEIRO", 0, 1}}); // before the opening, same day: only the date-only grids
    f.movimento(0, QTime(13, 0), "SA", "SANGRIA", 30);
    f.movimento(0, QTime(14, 0), "SU", "SUPRIMENTO", 50);
    // Written under operator 4, the only movement that is; the operator grid further down depends
    // on it.
    f.movimento(0, QTime(15, 0), "AF", "AFERICAO", 10, 4);
    f.movimento(0, QTime(15, 0), "RG", "RECEBIMENTO", 5);
    ParametrosFechamento p = parametros();
    // Zero makes MontarFechamento() build the simple summary.
    p.TIPO_Z = 0;
    const auto r = MontarFechamento(*f.b.conexao, p);
    EXPECT_TRUE(contemEmOrdem(r.GridFechamento, {{"", ""},
                                                 {"Formas de Pgto Vendas", ""},
                                                 {"CARTAO CREDITO", "45,00"},
                                                 {"DINHEIRO", "100,00"},
                                                 {"Total", "145,00"},
                                                 {"Troco (-)", "-20,00"},
                                                 {"Sub-Total", "125,00"},
                                                 {"Resumo - Dinheiro em Caixa", ""},
                                                 {"DINHEIRO", "80,00"},
                                                 {"AFERICAO", "10,00"},
                                                 {"SANGRIA (-)", "-30,00"},
                                                 {"SUPRIMENTO (+)", "50,00"},
                                                 {"TOTAL EM DINHEIRO", "100,00"},
                                                 {"Formas de Pgto Canceladas", ""},
                                                 {"DINHEIRO", "9,00"},
                                                 {"Total Cancelamentos", "9,00"}}));
    // One row per form, whichever sellers sold through it.
    EXPECT_EQ(std::count_if(r.GridFechamento.begin(), r.GridFechamento.end(),
                            [](const LinhaResumo &l) { return l.Forma == "CARTAO CREDITO"; }),
              1);
    // The closing row of a simple closing still holds the period's real figures.
    EXPECT_EQ(r.TotalTipoFechamento[0], Currency(80));
    // 30 + 15. The cash total beside it is 100 - 20, net of change although the grid's cash row
    // shows 100,00.
    EXPECT_EQ(r.TotalTipoFechamento[2], Currency(45));
    EXPECT_EQ(r.TotalSangriaFechamento, Currency(30));
    registroValido(r.RegistroFechamento);

    // The gross grid takes the payments as they were made: 100 with its change still in, 9 of the
    // cancelled coupon and 1 from before the opening, 110 in all.
    const std::vector<LinhaTotal> bruto = {{"1", "CARTAO CREDITO", "45,00"}, {"2", "DINHEIRO", "110,00"}};
    EXPECT_EQ(TotaisFechamentoFormas(*f.b.conexao, p, false), bruto);
    // The net grid drops the cancelled coupon and the change: 100 - 20 + 1 = 81.
    const std::vector<LinhaTotal> liquido = {{"1", "CARTAO CREDITO", "45,00"}, {"2", "DINHEIRO", "81,00"}};
    EXPECT_EQ(TotaisFechamentoFormas(*f.b.conexao, p, true), liquido);
    // The movements grid lists every index found, RECEBIMENTO included, and keeps withdrawals
    // positive; the sign is a matter of the summary.
    const std::vector<LinhaTotal> outros = {{"AF", "AFERICAO", "10,00"},
                                            {"RG", "RECEBIMENTO", "5,00"},
                                            {"SA", "SANGRIA", "30,00"},
                                            {"SU", "SUPRIMENTO", "50,00"}};
    EXPECT_EQ(TotaisFechamentoOutros(*f.b.conexao, p), outros);
    // The same data seen by operator 4, who has only the AFERICAO movement.
    p.bFecharCaixa = false;
    p.CodOperadorFechamento = 4;
    const std::vector<LinhaTotal> doOperador = {{"AF", "AFERICAO", "10,00"}};
    EXPECT_EQ(TotaisFechamentoOutros(*f.b.conexao, p), doOperador);

    // The window reads the payments once for the summary and its grids, and shows the same figures, the
    // coupon before the opening counted in the grids only.
    f.cupom(0, QTime(11, 0), {{"DINHEIRO", 0, 12}}, 0, 777, 0, 0, 0, 4);
    // Both kinds of summary, for the till and for one operator. Operator 4's coupon added just
    // before makes the two scopes differ, so a window that ignored the operator would be caught.
    for (const int tipoZ : {0, 1})
        for (const bool caixa : {true, false}) {
            SCOPED_TRACE(std::to_string(tipoZ) + (caixa ? " caixa" : " operador"));
            ParametrosFechamento j = parametros();
            j.TIPO_Z = tipoZ;
            j.bFecharCaixa = caixa;
            j.CodOperadorFechamento = 3;
            // One call gives the summary and both grids. It is compared with the separate
            // functions rather than with fixed figures, so the two ways have to change together.
            const auto janela = MontarFechamentoJanela(*f.b.conexao, j);
            const auto separado = MontarFechamento(*f.b.conexao, j);
            EXPECT_EQ(janela.resumo.GridFechamento, separado.GridFechamento);
            EXPECT_EQ(janela.resumo.TotalTipoFechamento, separado.TotalTipoFechamento);
            EXPECT_EQ(janela.resumo.RegistroFechamento, separado.RegistroFechamento);
            // The window shows the net grid for any summary but the simple one, where it shows the
            // gross.
            EXPECT_EQ(janela.formas, TotaisFechamentoFormas(*f.b.conexao, j, tipoZ != 0));
            EXPECT_EQ(janela.outros, TotaisFechamentoOutros(*f.b.conexao, j));
        }

    // No cancelled coupon: no cancellation section at all.
    Fechamento vazio;
    // With no rows at all the totals are still written, as 0,00.
    const auto s = ResumoFechamentoSimples(*vazio.b.conexao, parametros());
    EXPECT_FALSE(temRotulo(s.GridFechamento, "Formas de Pgto Canceladas"));
    EXPECT_TRUE(
        contemEmOrdem(s.GridFechamento, {{"Total", "0,00"}, {"Troco (-)", "0,00"}, {"Sub-Total", "0,00"}}));
}

// GravarFechamento() neither opens nor commits a transaction: the row and the step of the sequence
// take effect or vanish with the caller's. The first block lets it vanish, the second keeps it.
TEST(ResumoFechamento, StoredRowEqualsTheResultsInTheCallersTransaction) {
    Fechamento f;
    // The sequence holds the next number to use. The closing takes 41 and leaves 42 behind.
    f.b.Sql("UPDATE SEQUENCIA SET FECHAMENTO = 41");
    f.cupom(0, QTime(10, 0), {{"DINHEIRO", 0, 100}, {"VALE REFEICAO", 6, 12.34}}, 20);
    f.movimento(0, QTime(13, 0), "SA", "SANGRIA", 30.5);
    f.movimento(0, QTime(14, 0), "SU", "SUPRIMENTO", 50.25);
    const auto r = ResumoFechamento(*f.b.conexao, parametros());
    // Long enough to show that the operator's name is stored whole.
    const std::string nome(150, 'N');
    const QDateTime agora(kDia, QTime(22, 0));

    {
        // Leaving the block without commit() rolls back, which the two counts after it prove.
        platform::db::Transaction t(*f.b.conexao);
        EXPECT_EQ(GravarFechamento(*f.b.conexao, r, agora, 1, nome), 41);
        // Not committed: nothing stays.
    }
    EXPECT_EQ(f.n("SELECT COUNT(*) FROM FECHAMENTOS"), 0);
    // The number went back as well, so the next closing takes 41 again and no gap is left.
    EXPECT_EQ(f.n("SELECT FECHAMENTO FROM SEQUENCIA"), 41);

    platform::db::Transaction t(*f.b.conexao);
    EXPECT_EQ(GravarFechamento(*f.b.conexao, r, agora, 1, nome), 41);
    t.commit();
    EXPECT_EQ(f.n("SELECT FECHAMENTO FROM SEQUENCIA"), 42);
    platform::db::Query q(*f.b.conexao, "SELECT * FROM FECHAMENTOS");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.inteiro("CODIGO"), 41);
    EXPECT_EQ(q.value("DATA").toDateTime(), agora);
    EXPECT_EQ(q.inteiro("COD_CAIXA"), 1);
    EXPECT_EQ(q.texto("OPERADOR"), nome);
    // Net of change, 100 - 20, as in the kind totals.
    EXPECT_DOUBLE_EQ(q.real("F_DINHEIRO"), 80.0);
    EXPECT_DOUBLE_EQ(q.real("F_VALE_REF"), 12.34);
    // A kind without sales is stored as zero.
    EXPECT_DOUBLE_EQ(q.real("F_CHEQUE"), 0.0);
    EXPECT_DOUBLE_EQ(q.real("SANGRIA"), 30.5);
    EXPECT_DOUBLE_EQ(q.real("SUPRIMENTO"), 50.25);
    // Stored byte for byte as the summary produced it, not built again from the columns.
    EXPECT_EQ(q.value("JSON").toByteArray().toStdString(), r.RegistroFechamento);
    EXPECT_EQ(q.texto("ERRO_ENVIO"), "");
    EXPECT_EQ(q.inteiro("EX"), 0);
    EXPECT_EQ(q.inteiro("WEB_EX"), 0);
    // A single row: the attempt that was rolled back left none beside it.
    EXPECT_FALSE(q.next());
}

// Read inside the caller's transaction, the summary and the window count what that transaction wrote, the
// products section included (read elsewhere, it would miss them).
TEST(ResumoFechamento, ProductsWrittenInTheCallersTransactionAreCounted) {
    Fechamento f;
    f.produto("1", "MD ACAI");
    // cupom() runs first and its code goes straight into item(), which ties the product to the
    // sale.
    f.item(f.cupom(0, QTime(10, 0), {{"DINHEIRO", 0, 10}}), 1, 1, 10);
    ParametrosFechamento p = parametros();
    p.IMP_PRODUTOS = 0;
    p.TIPO_Z = 3;
    // The starting point, before any transaction: 1 unit for 10,00.
    EXPECT_TRUE(contemEmOrdem(ResumoFechamento(*f.b.conexao, p).GridFechamento,
                              {{"Produtos", ""}, {"MD ACAI", "(1) 10,00"}}));

    // Left open to the end of the test, so what follows can only be seen through this same
    // connection.
    platform::db::Transaction t(*f.b.conexao);
    f.item(f.cupom(0, QTime(11, 0), {{"DINHEIRO", 0, 20}}), 1, 2, 20);
    // Committed and uncommitted rows together: 10 + 20 in cash over two payments, and 1 + 2 units
    // of the product.
    const std::vector<Par> esperadas{
        {"DINHEIRO (+)", "(2) 30,00"}, {"Produtos", ""}, {"MD ACAI", "(3) 30,00"}};
    EXPECT_TRUE(contemEmOrdem(ResumoFechamento(*f.b.conexao, p).GridFechamento, esperadas));
    EXPECT_TRUE(contemEmOrdem(MontarFechamentoJanela(*f.b.conexao, p).resumo.GridFechamento, esperadas));
}

// A till opened at 21:00 whose operator logged in before midnight sells and withdraws on both sides of
// it. Written as the till writes them (the sale writer, the movement's own routine), every one of those
// rows is in the summary, the kind totals the blind count compares with, the record and both grids.
TEST(ResumoFechamento, SalesAndMovementsPastMidnightStayInTheirPeriod) {
    // Rows come from the real writers here and not from the helpers, because the point is which
    // day they put on a row after midnight.
    Fechamento f;
    auto &principal = f.b.contexto->principal;
    // Stays on the first day throughout, even for sales and movements of the next one. A writer
    // that dated rows by it would put them on the wrong side of midnight.
    principal.DataMovimento = QDateTime(kDia, QTime(22, 0)); // the login's day
    // Fills in the least a sale needs, one item and one cash payment of the same amount, and hands
    // it to the sale writer.
    auto vender = [&](const char *coo, const QDateTime &abertura, double valor) {
        sale::RegistroVenda v;
        v.cupom.numero = coo;
        v.cupom.abertura = abertura; // as the coupon's opening reads the clock
        v.cupom.quantidadeItens = 1;
        v.cupom.total = v.cupom.totalPagar = v.cupom.pago = base::Currency::FromDouble(valor);
        sale::ItemCupom item;
        item.numero = 1;
        item.codigo = "10";
        item.quantidade = 1;
        item.unitario = item.total = base::Currency::FromDouble(valor);
        item.cst = "060";
        item.unidade = "UN";
        v.cupom.itens = {item};
        v.formas[0] = {"DINHEIRO", base::Currency::FromDouble(valor), 0};
        // The document is optional in the coupon, so it is created in place and filled through the
        // reference.
        sale::DocumentoEmitido &doc = v.cupom.documento.emplace();
        doc.sucesso = doc.contingencia = true;
        sale::SaleRecordWriter(*f.b.contexto, *f.b.conexao).Gravar(v);
    };
    // Amounts are in cents: 500 is shown as 5,00.
    auto movimento = [&](TipoMovimento tipo, long long centavos, QTime hora) {
        MovimentoCaixa m;
        m.tipo = tipo;
        m.centavos = centavos;
        m.IdECF = "001";
        // The login's day goes in beside the true day below. The two differ on purpose, since only
        // the true day with its hour places the movement correctly.
        m.DataMovimento = principal.DataMovimento;
        m.indice = tipo == TipoMovimento::Sangria ? "SA" : "SU";
        m.dia = kDia.addDays(1);
        m.hora = hora;
        m.CodOperador = 3;
        m.CodCaixa = 1;
        GravarMovimento(*f.b.conexao, m);
    };
    vender("000001", QDateTime(kDia, QTime(22, 30)), 10);
    vender("000002", QDateTime(kDia.addDays(1), QTime(0, 30)), 20);
    // Earlier by the clock than the 21:00 opening, but on the following day, so it counts.
    vender("000003", QDateTime(kDia.addDays(1), QTime(7, 0)), 40);
    movimento(TipoMovimento::Sangria, 500, QTime(0, 40));
    movimento(TipoMovimento::Suprimento, 1000, QTime(1, 0));
    // The two sales after midnight carry the day on which they were opened, not that of the login.
    EXPECT_EQ(f.n("SELECT COUNT(*) FROM CUPOM WHERE DATA = '2026-12-11'"), 2);

    ParametrosFechamento p = parametros();
    // Moves the opening to 21:00. The end stays that of parametros(), 23:59:59 of the next day.
    p.InicioPeriodo = QDateTime(kDia, QTime(21, 0));
    // Empty until the count is asked for, so the comparison further down also proves that the
    // callback ran.
    std::optional<Currency> dinheiroCalculado;
    p.TIPO_Z = 3;
    p.conferencia = [&](const ResultadoFechamento &r) -> std::optional<Divergencias> {
        dinheiroCalculado = r.TotalTipoFechamento[0];
        // No answer from the count; the rest of the summary must come out all the same.
        return std::nullopt;
    };
    const auto r = ResumoFechamento(*f.b.conexao, p);
    // 10 + 20 + 40 = 70 in sales over three payments, and 70 - 5 + 10 = 75 in cash.
    EXPECT_TRUE(contemEmOrdem(r.GridFechamento, {{"DINHEIRO (+)", "(3) 70,00"},
                                                 {"Total", "70,00"},
                                                 {"SANGRIA (-)", "-5,00"},
                                                 {"SUPRIMENTO (+)", "10,00"},
                                                 {"TOTAL EM DINHEIRO", "75,00"}}));
    EXPECT_EQ(r.TotalTipoFechamento[0], Currency(70));
    EXPECT_EQ(dinheiroCalculado, Currency(70));
    EXPECT_EQ(r.TotalSangriaFechamento, Currency(5));
    EXPECT_EQ(r.TotalSuprimentoFechamento, Currency(10));
    EXPECT_NE(r.RegistroFechamento.find("{\"tPag\": \"01\",\"vPag\": 70}"), std::string::npos)
        << r.RegistroFechamento;
    const auto formas = TotaisFechamentoFormas(*f.b.conexao, p, true);
    ASSERT_EQ(formas.size(), 1u);
    EXPECT_EQ(formas[0].Valor, "70,00");
    // The withdrawal comes first and the supply second.
    const auto outros = TotaisFechamentoOutros(*f.b.conexao, p);
    ASSERT_EQ(outros.size(), 2u);
    EXPECT_EQ(outros[0].Valor, "5,00");
    EXPECT_EQ(outros[1].Valor, "10,00");
}

// The discounts line counts every discount the period's sales gave, whatever gave it: the item discount of
// Ctrl+F5 (2,50), a quote's discounts on its items (0,50 and 0,60 a unit, 2,70 in all) and the coupon's own
// (3,00); the surcharges line the coupon's surcharge (1,50). Each sale written by the sale's own writer.
TEST(ResumoFechamento, DiscountsLineCountsEveryDiscountWhateverGaveIt) {
    Fechamento f;
    f.b.v().CasasDecimais = 2;
    f.b.contexto->principal.DataMovimento = QDateTime(kDia, QTime(8, 0));
    using base::Currency;
    struct Item {
        // How the discount relates to the total depends on the flag below. For an item's own
        // discount the total is still gross: 2 x 12.50 = 25.00, with 2.50 to come off. For a
        // quote's, it is per unit and already off: 3 x 15.90 - 3 x 0.50 = 46.20.
        double qtde, preco, total, desconto;
        // True for a discount given on the item itself, false for one that came with a quote.
        bool doItem;
    };
    // Builds the coupon's totals from its items under those two rules, so that each sale reaches
    // the writer with figures that agree.
    auto vender = [&](const char *coo, std::vector<Item> itens, double descontoCupom, double acrescimoCupom) {
        sale::RegistroVenda v;
        v.cupom.numero = coo;
        v.cupom.abertura = QDateTime(kDia, QTime(10, 0));
        Currency custam, descontosDoItem;
        int n = 0;
        for (const Item &i : itens) {
            sale::ItemCupom item;
            item.numero = ++n;
            item.codigo = "10";
            item.quantidade = i.qtde;
            item.unitario = Currency::FromDouble(i.preco);
            item.total = Currency::FromDouble(i.total);
            item.desconto = Currency::FromDouble(i.desconto);
            item.descontoDoItem = i.doItem;
            item.cst = "060";
            item.unidade = "UN";
            v.cupom.itens.push_back(item);
            // Only an item's own discount is taken off here. A quote's is already out of the
            // total, and subtracting it would count it twice.
            custam += Currency::FromDouble(i.total - (i.doItem ? i.desconto : 0));
            if (i.doItem)
                descontosDoItem += item.desconto;
        }
        v.cupom.quantidadeItens = n;
        v.cupom.total = custam;
        // The coupon's discount holds the items' own and the one on the coupon, but not a quote's.
        // For the second sale it is zero, so the 2.70 can only be counted from its items.
        v.cupom.desconto = descontosDoItem + Currency::FromDouble(descontoCupom);
        v.cupom.acrescimo = Currency::FromDouble(acrescimoCupom);
        // Starts from the sum already reduced by the items' own discounts, so only the coupon's
        // discount and surcharge remain to be applied.
        v.cupom.totalPagar = v.cupom.pago =
            custam - Currency::FromDouble(descontoCupom) + Currency::FromDouble(acrescimoCupom);
        v.formas[0] = {"DINHEIRO", v.cupom.totalPagar, 0};
        sale::DocumentoEmitido &doc = v.cupom.documento.emplace();
        doc.sucesso = doc.contingencia = true;
        sale::SaleRecordWriter(*f.b.contexto, *f.b.conexao).Gravar(v);
    };
    // 25.00 - 2.50 + 7.90 = 30.40 to pay.
    vender("000001", {{2, 12.50, 25.00, 2.50, true}, {1, 7.90, 7.90, 0, false}}, 0, 0);
    // 3 x 0.50 + 2 x 0.60 = 2.70 of discount, with 46.20 + 31.60 = 77.80 to pay.
    vender("000002", {{3, 15.90, 46.20, 0.50, false}, {2, 16.40, 31.60, 0.60, false}}, 0, 0);
    vender("000003", {{1, 30.00, 30.00, 0, false}}, 3.00, 0);
    vender("000004", {{1, 10.00, 10.00, 0, false}}, 0, 1.50);

    const auto r = ResumoFechamento(*f.b.conexao, parametros());
    // 2.50 + 2.70 + 3.00 = 8.20, and -8.20 + 1.50 = -6.70. The two lines drop trailing zeros
    // ("-8,2") while the total keeps two places.
    EXPECT_TRUE(contemEmOrdem(
        r.GridFechamento,
        {{"Descontos e acrescimos", ""}, {"Descontos", "-8,2"}, {"Acrescimo", "1,5"}, {"Total", "-6,70"}}));
    // The record gives the discount without a sign and with a decimal point.
    EXPECT_NE(r.RegistroFechamento.find("\"total_descontos\": 8.2,\"total_acrescimo\": 1.5"),
              std::string::npos)
        << r.RegistroFechamento;
}

TEST(ResumoFechamento, UpdaterWidensTheClosingTableOfOlderDatabasesKeepingItsRows) {
    Fechamento f;
    f.b.Sql("DROP TABLE FECHAMENTOS");
    // A narrower table, with a name of 20 characters and a voucher column that holds no cents. It
    // replaces the one the fixture came with.
    f.b.Sql("CREATE TABLE FECHAMENTOS (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, CODIGO INTEGER NOT NULL, "
            "DATA TIMESTAMP NOT NULL, COD_CAIXA INTEGER, OPERADOR VARCHAR(20), F_VALE_REF INTEGER, "
            "EX INTEGER NOT NULL, WEB_EX INTEGER NOT NULL, CONSTRAINT PK_FECHAMENTOS PRIMARY KEY (ID))");
    // A row from before the change, which must survive it with its values.
    f.b.Sql("INSERT INTO FECHAMENTOS (CODIGO, DATA, OPERADOR, F_VALE_REF, EX, WEB_EX) VALUES "
            "(7, '2026-01-02 10:00:00', 'MARIA', 12, 1, 0)");
    app::AtualizadorEsquema(*f.b.conexao).Atualizar();
    EXPECT_EQ(f.texto("SELECT OPERADOR FROM FECHAMENTOS WHERE CODIGO = 7"), "MARIA");
    EXPECT_EQ(f.n("SELECT F_VALE_REF FROM FECHAMENTOS WHERE CODIGO = 7"), 12);
    // Neither value would fit the old columns: the name is longer than 20 and an integer would
    // lose the 0.34.
    f.b.Sql("UPDATE FECHAMENTOS SET OPERADOR = '" + std::string(150, 'N') + "', F_VALE_REF = 12.34");
    EXPECT_EQ(f.texto("SELECT OPERADOR FROM FECHAMENTOS"), std::string(150, 'N'));
    // Compared as whole cents, 1234, which shows the fraction was kept without depending on how a
    // decimal is turned into text.
    EXPECT_EQ(f.texto("SELECT CAST(F_VALE_REF * 100 AS INTEGER) FROM FECHAMENTOS"), "1234");
    // A second start finds nothing left to widen.
    EXPECT_NO_THROW(app::AtualizadorEsquema(*f.b.conexao).Atualizar());
}

// LerParametrosFechamento() reads the row of one till; each case rewrites that row and reads it
// into fresh parameters.
TEST(ResumoFechamento, TillSettingsComeFromItsParametrosRow) {
    Fechamento f;
    // Uses a till the database already has, since the cases update its row and do not insert one.
    const auto caixa = f.n("SELECT MIN(COD_CAIXA) FROM PARAMETROS");
    ASSERT_GE(caixa, 0);
    struct Caso {
        int tipoZ, impProdutos, moduloAtivado;
        const char *moduloTipo;
        // Expected only with MODULO_ATIVADO at 0 and the type spelled exactly "Mirvenas". A 1 in
        // the first or capitals in the second gives false.
        bool mirvenas;
    };
    const Caso casos[] = {
        {3, 0, 0, "Mirvenas", true}, {0, 1, 1, "Mirvenas", false}, {1, 1, 0, "MIRVENAS", false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.moduloTipo);
        platform::db::Query(*f.b.conexao,
                            "UPDATE PARAMETROS SET TIPO_Z = :Z, IMP_PRODUTOS = :I, MODULO_ATIVADO "
                            "= :A, MODULO_TIPO = :T WHERE COD_CAIXA = :C")
            .bind(":Z", c.tipoZ)
            .bind(":I", c.impProdutos)
            .bind(":A", c.moduloAtivado)
            .bind(":T", c.moduloTipo)
            .bind(":C", static_cast<int>(caixa))
            .exec();
        // New for each case, so a setting that was not read cannot pass on the value of the case
        // before.
        ParametrosFechamento p;
        LerParametrosFechamento(*f.b.conexao, static_cast<int>(caixa), p);
        EXPECT_EQ(p.TIPO_Z, c.tipoZ);
        EXPECT_EQ(p.IMP_PRODUTOS, c.impProdutos);
        EXPECT_EQ(p.Mirvenas, c.mirvenas);
        EXPECT_FALSE(p.SqlServer);
    }
}

TEST(ResumoFechamento, RecordTexts) {
    struct Caso {
        std::string texto;
        const char *json;
    };
    const Caso textos[] = {
        {"A\"B\\C", "\"A\\\"B\\\\C\""}, {"L1\nL2\t\x01", "\"L1\\nL2\\t\\u0001\""}, {"Açaí", "\"Açaí\""}};
    for (const auto &c : textos)
        EXPECT_EQ(TextoJson(c.texto), c.json);
    // Raw values carry four decimal places: 12345000 is 1234.5 and 3000 is 0.3. Numbers are
    // written with a point, no thousands separator and no trailing zeros, so 80 has no decimals,
    // and the last one shows that a large amount keeps its cents.
    const std::pair<Currency, const char *> numeros[] = {
        {Currency::FromRaw(12345000), "1234.5"},
        {Currency(80), "80"},
        {Currency::FromRaw(3000), "0.3"},
        {Currency::FromRaw(-12500), "-1.25"},
        {Currency::FromRaw(1234567890123400), "123456789012.34"}};
    for (const auto &[v, t] : numeros)
        EXPECT_EQ(NumeroJson(v), t);
}

} // namespace
} // namespace zv::backoffice
