/*
 * Checks that SaleRecordWriter::Gravar turns a finished coupon into stored rows as one unit, and
 * that a refused or failed sale leaves the recovery rows as they were. Each test builds a Caixa,
 * whose constructor seeds an open coupon. The sale tests then take a RegistroVenda from venda(),
 * change what the case is about, call Gravar and read the tables back. Writer, seeding and checks
 * share the one connection and context of BancoTeste. Gravar takes the record by reference and may
 * renumber it, so the sale is inspected after the call as well as the tables. The last test drives
 * RecoveryStore directly, without a sale.
 */
#include "sale/SaleRecordWriter.h"

#include "app/BancoTeste.h"
#include "app/Utilitarios.h"
#include "platform/db/Query.h"
#include "sale/RecoveryStore.h"

#include <gtest/gtest.h>

namespace zv::sale {
namespace {

using platform::db::Query;
using test::BancoTeste;

// A till with an open coupon 000007 (recovery rows and PDV_ABERTO "SIM") and an exchange voucher.
struct Caixa {
    BancoTeste b;
    Caixa() {
        // The fatal ASSERT_ macros of gtest cannot be used in a constructor, so a failure here is
        // only recorded and the seeding goes on.
        EXPECT_TRUE(b.CriarModulo());
        // The movement starts at 08:00 while the coupon opens at 09:30:15, so the check on HORA
        // can tell which of the two times was stored.
        b.contexto->principal.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
        // Operator 3 is expected back in three places: as the coupon's operator, as its seller
        // when none is chosen, and as the one who redeemed the voucher.
        b.contexto->principal.CodOperador = 3;
        b.Sql("INSERT INTO SEQUENCIA (NUMERO) VALUES ('7')");
        // The count of CUPOM_TEMP is how the tests see the outcome: 0 once the sale is recorded, 1
        // while the coupon can still be resumed.
        b.Sql("INSERT INTO CUPOM_TEMP (NUMERO, CCF, ECF, DATA, HORA, TOTALIZADO, PAGO1, FINALIZADO) VALUES "
              "('000007', '000007', 'CX001', '2026-12-14', '09:30:15', 1, 1, 1)");
        // Only one item is held for recovery while venda() carries two, so a count of 2 in
        // CUPOM_ITEM shows that the items come from the record passed to Gravar and not from this
        // row.
        b.Sql("INSERT INTO CUPOM_ITEM_TEMP (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
              "VALOR_UNITARIO, VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, "
              "COD_TOTALIZADOR, CANCELADO, GRADE) VALUES ('k1', '000007', 1, 10, 'UN', 2, 5.95, 11.9, 0, 0, "
              "11.9, '000', 18, 'T1', 0, 0)");
        // The open coupon's payment sits under the key 'temp'. A recorded sale removes it and
        // writes its own payments under the coupon's key; a refused one leaves it.
        b.Sql("INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO) VALUES "
              "('1abcdefghij', 'temp', 'DINHEIRO', 50, 1, 'CUPOM NAO FISCAL', 1)");
        // V123 is worth 5.00 and open, since DATA_RESGATE is left null. The payment cases are
        // measured against that value.
        b.Sql("INSERT INTO TROCA (CODIGO, IDENT, COD_CUPOM, VALOR) VALUES (1, 'V123', 'x', 5)");
        b.Sql("UPDATE PARAMETROS SET PDV_ABERTO = 'SIM', NFCE_SERIE = 2");
    }

    // Builds a separate record on each call: 11.90 to pay, 50.00 in cash, 38.10 in change. A test
    // can alter its copy freely, and a retry can start from a clean one.
    RegistroVenda venda() const {
        RegistroVenda v;
        v.cupom.numero = "000007";
        v.cupom.abertura = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 15));
        v.cupom.consumidor = ConsumidorPadrao();
        v.cupom.LimparIdentificacao();
        v.cupom.quantidadeItens = 1;
        v.cupom.total = base::Currency::FromDouble(11.9);
        v.cupom.totalPagar = base::Currency::FromDouble(11.9);
        v.cupom.pago = 50;
        v.cupom.troco = base::Currency::FromDouble(38.1);
        ItemCupom item;
        item.numero = 1;
        item.codigo = "10";
        item.quantidade = 2;
        // Raw currency counts ten-thousandths: 5.95 is 59500, and two units make 119000, which is
        // 11.90.
        item.unitario = base::Currency::FromRaw(59500);
        item.total = base::Currency::FromRaw(119000);
        item.cst = "060";
        item.unidade = "UN";
        item.aliquota = 18;
        // Copied after the live item is filled in, so it shares price and unit and differs in
        // number, flag and CST. Its 11.90 is left out of the totals and of quantidadeItens, yet
        // the row must still be written.
        ItemCupom cancelado = item;
        cancelado.numero = 2;
        cancelado.cancelado = true;
        cancelado.cst = "040";
        v.cupom.itens = {item, cancelado};
        v.formas[0] = {"DINHEIRO", 50, 1};
        DocumentoEmitido &doc = v.cupom.documento.emplace();
        doc.sucesso = true;
        doc.contingencia = true;
        doc.caminho = "/dados/comprovantes/CP000007.xml";
        return v;
    }

    // Reads the first column of the first row as a number. It gives -1 when there is no row, so a
    // missing row cannot pass for an expected 0. Some checks use it to read a plain column instead
    // of a count.
    long long contar(const std::string &sql) {
        Query q(*b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    std::string texto(const std::string &sql) {
        Query q(*b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toString().toStdString() : "<none>";
    }
};

// Follows one successful sale through the tables it touches: header, items, payments, consumer,
// recovery rows, till state and voucher.
TEST(SaleRecordWriter, WritesTheWholeSaleAndClosesTheOpenCoupon) {
    Caixa c;
    auto v = c.venda();
    v.cupom.voucherTroca = "V123";
    // The 5.00 by voucher and 45.00 in cash still add up to the 50.00 in cupom.pago, and the
    // voucher part equals the open value of V123.
    v.formas[0] = {"TROCA", 5, 10};
    v.formas[1] = {"DINHEIRO", 45, 1};
    SaleRecordWriter w(*c.b.contexto, c.b.modulo().Local());
    const std::string chave = w.Gravar(v);
    // No stored coupon holds 000007, so the number is kept and the key is the one CodigoCupom
    // derives from it.
    EXPECT_EQ(chave, app::CodigoCupom(*c.b.contexto, "000007"));

    Query q(*c.b.conexao, "select * from CUPOM");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.texto("NUMERO"), "000007");
    EXPECT_EQ(q.texto("ECF"), "CX001");
    EXPECT_DOUBLE_EQ(q.real("VALOR_TOTAL"), 11.9);
    EXPECT_DOUBLE_EQ(q.real("VALOR_PAGO"), 50);
    EXPECT_DOUBLE_EQ(q.real("VALOR_TROCO"), 38.1);
    EXPECT_EQ(q.inteiro("OFFLINE"), 2);
    EXPECT_EQ(q.texto("CHAVE_NFCE"), "/dados/comprovantes/CP000007.xml");
    EXPECT_EQ(q.texto("NFCE_CANCELADA"), "N");
    EXPECT_EQ(q.inteiro("NFCE_SERIE"), 2);
    EXPECT_EQ(q.inteiro("COD_OPERADOR"), 3);
    EXPECT_EQ(q.inteiro("COD_VENDEDOR"), 3); // no seller chosen
    EXPECT_TRUE(q.isNull("COD_CLIENTE"));    // the final consumer has no customer row here
    EXPECT_EQ(q.value("HORA").toTime(), QTime(9, 30, 15));
    // The table started empty, so a second row would mean the sale was written twice.
    EXPECT_FALSE(q.next());

    EXPECT_EQ(c.contar("select count(*) from CUPOM_ITEM where COD_CUPOM = '" + chave + "'"), 2);
    // The totaliser follows the CST of the item sold: 060 gives F1 here and 040 gives I1 below.
    // The T1 in the recovery row is not carried over.
    EXPECT_EQ(c.texto("select COD_TOTALIZADOR from CUPOM_ITEM where ITEM = 1"), "F1");
    EXPECT_EQ(c.contar("select CANCELADO from CUPOM_ITEM where ITEM = 2"), 1);
    EXPECT_EQ(c.texto("select COD_TOTALIZADOR from CUPOM_ITEM where ITEM = 2"), "I1");
    EXPECT_EQ(c.texto("select TIPO from CUPOM_FORMA where COD_CUPOM = '" + chave + "'"), "CUPOM NAO FISCAL");
    EXPECT_EQ(c.contar("select count(*) from CUPOM_FORMA where COD_CUPOM = 'temp'"), 0);
    EXPECT_EQ(c.texto("select NOME from CUPOM_CONSUMIDOR where CODIGO = '" + chave + "'"),
              "CONSUMIDOR FINAL");
    EXPECT_EQ(c.contar("select count(*) from CUPOM_TEMP"), 0);
    // The item rows wait for the next opening, no coupon's: nothing would resume them.
    EXPECT_TRUE(RecoveryStore(*c.b.conexao, c.b.v().CodCaixa).LerItens().empty());
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "NAO");
    // Selects OPERADOR itself, not a count. A voucher left open fails the date condition, returns
    // no row and shows up as -1.
    EXPECT_EQ(c.contar("select OPERADOR from TROCA where IDENT = 'V123' and DATA_RESGATE is not null"), 3);
}

// What the sale leaves to the back office and the pumps is recorded with it, so that a stop before they
// hear of it leaves it to the next start: the table it sold to close (with the orders it took) and its
// live items' fuel deliveries as sold.

// A voucher typed into the coupon and then replaced by other payments was not spent: it stays open.
TEST(SaleRecordWriter, AVoucherTheSaleDidNotTakeAsTrocaStaysOpen) {
    Caixa c;
    auto v = c.venda();
    // The payments from venda() stay as they are, 50.00 in cash, so the coupon holds a voucher
    // number with no TROCA payment to spend it.
    v.cupom.voucherTroca = "V123";
    SaleRecordWriter w(*c.b.contexto, c.b.modulo().Local());
    w.Gravar(v);
    EXPECT_EQ(c.contar("select count(*) from CUPOM"), 1);
    EXPECT_EQ(c.contar("select count(*) from TROCA where IDENT = 'V123' and DATA_RESGATE is null"), 1);
}
// A TROCA payment is the value of an open voucher the coupon holds, redeemed by the sale in its transaction;
// otherwise the sale is refused with nothing written: no voucher at all, an amount above the voucher's, a
// number no voucher has, or a voucher the other instance on the same data redeemed meanwhile.
TEST(SaleRecordWriter, ATrocaPaymentRedeemsItsOpenVoucherOrTheSaleIsRefused) {
    // gastoAntes has the voucher redeemed before the sale is recorded; gravada tells whether
    // Gravar should succeed or throw.
    struct Caso {
        const char *nome, *voucher;
        long long trocaCentavos;
        bool gastoAntes, gravada;
    };
    // Amounts are in cents: 500 matches the voucher's 5.00, while 3000 asks for 30.00 from it.
    const Caso casos[] = {
        {"the voucher's value", "V123", 500, false, true},
        {"no voucher typed", "", 500, false, false},
        {"above the voucher's value", "V123", 3000, false, false},
        {"unknown number", "V999", 500, false, false},
        {"spent by the other instance", "V123", 500, true, false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new till for each case, because a recorded sale spends the voucher and clears the open
        // coupon the next case needs.
        Caixa c;
        // Plays the other instance's redemption with its own key and amount, so that a refused
        // sale that overwrote either one would be noticed.
        if (caso.gastoAntes)
            c.b.Sql("UPDATE TROCA SET DATA_RESGATE = CURRENT_TIMESTAMP, VALOR_FINAL = 8.99, CUPOM_RESGATE = "
                    "'OUTRA' WHERE IDENT = 'V123'");
        auto v = c.venda();
        v.cupom.voucherTroca = caso.voucher;
        // Cents times 100 gives the raw value: 500 becomes 50000, or 5.00. Cash covers the rest,
        // 45.00, so the payments add up to 50.00 in each case and only the voucher decides the
        // outcome.
        const auto troca = base::Currency::FromRaw(caso.trocaCentavos * 100);
        v.formas[0] = {"TROCA", troca, 10};
        v.formas[1] = {"DINHEIRO", base::Currency::FromRaw(5000 * 100) - troca, 1};
        SaleRecordWriter w(*c.b.contexto, c.b.modulo().Local());
        std::string chave;
        if (caso.gravada) {
            chave = w.Gravar(v);
        } else {
            EXPECT_ANY_THROW(w.Gravar(v));
        }
        EXPECT_EQ(c.contar("select count(*) from CUPOM"), caso.gravada ? 1 : 0);
        // The seeded 'temp' payment is excluded, since it rightly survives a refusal and would
        // hide the expected 0.
        EXPECT_EQ(c.contar("select count(*) from CUPOM_FORMA where COD_CUPOM <> 'temp'"),
                  caso.gravada ? 2 : 0);
        EXPECT_EQ(c.contar("select count(*) from CUPOM_TEMP"), caso.gravada ? 0 : 1);
        // Redeemed by this sale for the coupon's total, or left as it was.
        const std::string esperado = caso.gravada ? chave + "|1190" : caso.gastoAntes ? "OUTRA|899" : "|";
        // The amount is compared as whole cents to avoid decimal formatting: 11.90 reads as 1190
        // and 8.99 as 899. The coalesce calls turn an open voucher into a bare "|" where a null
        // would blank the whole concatenation.
        EXPECT_EQ(c.texto("select coalesce(CUPOM_RESGATE, '') || '|' || coalesce(cast(VALOR_FINAL * 100 as "
                          "integer), '') from TROCA where IDENT = 'V123'"),
                  esperado);
    }
}

// The imported document is noted on the CUPOM_TEMP row, which the sale deletes, so it has to reach
// PARAMETROS in the same write or it would be lost.
TEST(SaleRecordWriter, TheTableToCloseAndTheDeliveriesSoldGoWithTheSale) {
    Caixa c;
    c.b.v().HabPosto = true;
    c.b.Sql("UPDATE CUPOM_TEMP SET IMPORTADO_TIPO = 3, IMPORTADO_CODIGO = 12, IMPORTADO_PEDIDOS = '41,42', "
            "IMPORTADO_ANTERIOR = '0000', IMPORTADO_COMPLETO = 1");
    auto v = c.venda();
    v.cupom.itens[0].abastecimento = 77;
    v.cupom.itens[1].abastecimento = 78; // cancelled: its delivery was not sold
    SaleRecordWriter(*c.b.contexto, c.b.modulo().Local()).Gravar(v);

    // In SQL a null in any part makes the whole concatenation null, so this one comparison fails
    // if any of the five columns was left unset.
    EXPECT_EQ(c.texto("select RESERVA_TIPO || ' ' || RESERVA_CODIGO || ' ' || RESERVA_FEITA || ' ' || "
                      "RESERVA_ANTERIOR || ' ' || RESERVA_PEDIDOS from PARAMETROS"),
              "3 12 3 0000 41,42"); // table 12, sold: its claim replaced cer 0000, orders 41 and 42
    // Reads the state itself, expecting 2. A delivery that was not recorded would give -1.
    EXPECT_EQ(c.contar("select SITUACAO from POSTO_ABASTECIMENTO where REGISTRO = 77"), 2);
    EXPECT_EQ(c.contar("select count(*) from POSTO_ABASTECIMENTO where REGISTRO = 78"), 0);
}

// Breaks the sale at the item step, after the header row, to show that the header is rolled back
// with the rest and the open coupon stays as it was.
TEST(SaleRecordWriter, AFailureAfterTheCouponRowLeavesNothingAndTheRetryWritesOnce) {
    Caixa c;
    auto ruim = c.venda();
    ruim.cupom.itens[1].unidade = "UNIDADES"; // too long for the column: the item insert fails
    SaleRecordWriter w(*c.b.contexto, c.b.modulo().Local());
    try {
        w.Gravar(ruim);
        FAIL() << "the item row should fail";
    } catch (const ERegistroVenda &e) {
        // The exception carries the step that failed as text; writing the items is step "3".
        EXPECT_EQ(e.etapa(), "3");
    }
    EXPECT_EQ(c.contar("select count(*) from CUPOM"), 0);
    EXPECT_EQ(c.contar("select count(*) from CUPOM_ITEM"), 0);
    EXPECT_EQ(c.contar("select count(*) from CUPOM_TEMP"), 1); // still resumable
    EXPECT_EQ(c.contar("select count(*) from CUPOM_ITEM_TEMP"), 1);
    EXPECT_EQ(c.contar("select count(*) from CUPOM_FORMA where COD_CUPOM = 'temp'"), 1);
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "SIM");
    // The caller's record keeps its number as well, so a failed attempt does not use one up.
    EXPECT_EQ(ruim.cupom.numero, "000007");

    auto boa = c.venda();
    // The same writer is used again on purpose: a failed call must not leave it, or the
    // connection's transaction, unable to record the next sale.
    w.Gravar(boa);
    EXPECT_EQ(c.contar("select count(*) from CUPOM"), 1);
    EXPECT_EQ(c.texto("select NUMERO from CUPOM"), "000007");
    EXPECT_EQ(c.contar("select count(*) from CUPOM_ITEM"), 2);
}

TEST(SaleRecordWriter, AVariantWithLongTextsIsRecordedCutToTheColumns) {
    Caixa c;
    auto v = c.venda();
    v.cupom.itens[0].cor = "AZUL MARINHO"; // ESTOQUE_GRADE keeps 15 characters, the sale's row 5
    v.cupom.itens[0].tamanho = "EXTRA GRANDE";
    // Twenty digits, of which the column keeps the first thirteen: 7891234567890.
    v.cupom.itens[0].codBarras = "78912345678901234567";
    v.cupom.itens[0].grade = true;
    SaleRecordWriter w(*c.b.contexto, c.b.modulo().Local());
    w.Gravar(v);
    // The fifth character of "AZUL MARINHO" is the space, so the cut text ends in it and the
    // comparison is exact about that.
    EXPECT_EQ(c.texto("select COR from CUPOM_ITEM where ITEM = 1"), "AZUL ");
    EXPECT_EQ(c.texto("select TAMANHO from CUPOM_ITEM where ITEM = 1"), "EXTRA");
    EXPECT_EQ(c.texto("select GRADE_CODBARRAS from CUPOM_ITEM where ITEM = 1"), "7891234567890");
}

// A number a stored coupon holds moves the whole sale past the highest number stored (the latest coupon
// stays the one with the highest number), and the coupon comes back with it.
TEST(SaleRecordWriter, ATakenNumberMovesTheWholeSalePastTheHighest) {
    Caixa c;
    c.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES ('a', '000007', 0, 1)");
    // With 000041 stored as well, the next free number after 000007 would be 8 but the expected
    // one is 42, which tells "past the highest" from "next free".
    c.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES ('b', '000041', 0, 1)");
    const std::string pasta = c.b.pasta() + "/comprovantes";
    c.b.Sql("UPDATE PARAMETROS SET PASTA_XML_COMPROVANTES = '" + pasta + "'");
    auto venda = c.venda();
    venda.cupom.documento->caminho.clear(); // the receipt's file is named after the number
    const std::string idEcf = c.b.v().IdECF;
    // The expected key is IdECF padded on the left with zeros to 20 characters, then "001", then
    // the number in 12 digits. The padding requires IdECF to have at most 20 characters.
    const std::string esperada = std::string(20 - idEcf.size(), '0') + idEcf + "001" + "000000000042";

    const std::string chave = SaleRecordWriter(*c.b.contexto, c.b.modulo().Local()).Gravar(venda);
    EXPECT_EQ(chave, esperada);
    // Gravar changes the number in the record it was given, so whatever the caller does next with
    // the coupon uses 000042.
    EXPECT_EQ(venda.cupom.numero, "000042");
    EXPECT_EQ(c.texto("select NUMERO || '/' || CCF from CUPOM where CODIGO = '" + chave + "'"),
              "000042/000042");
    EXPECT_EQ(c.texto("select CHAVE_NFCE from CUPOM where CODIGO = '" + chave + "'"),
              pasta + "/CP000042.xml");
    EXPECT_EQ(c.contar("select count(*) from CUPOM where NUMERO = '000007'"), 1); // the other coupon's alone
    // Item keys start with the coupon's key, so they have to be rebuilt from the new number too,
    // not just COD_CUPOM.
    EXPECT_EQ(c.contar("select count(*) from CUPOM_ITEM where COD_CUPOM = '" + chave +
                       "' and CODIGO starting with '" + chave + "'"),
              2);
    EXPECT_EQ(c.contar("select count(*) from CUPOM_ITEM"), 2);
    // A payment's key is the coupon's key followed by its position in three digits, 001 for the
    // first.
    EXPECT_EQ(c.texto("select CODIGO || '/' || COD_CUPOM from CUPOM_FORMA where COD_CUPOM <> 'temp'"),
              chave + "001/" + chave);
    EXPECT_EQ(c.contar("select count(*) from CUPOM_CONSUMIDOR where CODIGO = '" + chave + "'"), 1);
    // The sequence is left one past the number used: 42 was taken, so 43 comes next.
    EXPECT_EQ(c.texto("select NUMERO from SEQUENCIA"), "43");
    EXPECT_NE(c.b.Log().find("Nova sequencia Modificada... Novo Numero:42"), std::string::npos);
}

// An NFC-e stores its access key in CHAVE_NFCE, while the SAT and the receipt, which have no key
// here, store the file name there. CHAVE_NFCE_OFF is filled only for the contingency NFC-e, with
// its file.
TEST(SaleRecordWriter, DocumentDataByKind) {
    struct Case {
        const char *nome;
        TipoDocumento tipo;
        DocumentoEmitido doc;
        int offline;
        const char *chaveNfce, *chaveOff, *protocolo;
        int nfceNum;
    };
    // In each document the fifth value is the number expected in NFCE_NUM, followed by the file,
    // the key and the protocol. An empty protocol is expected to be stored as null, not as empty
    // text.
    const Case cases[] = {
        {"authorised NFC-e",
         TipoDocumento::NFCe,
         {true, true, false, false, 15, "/x/k-nfe.xml", "3526", "135"},
         0,
         "3526",
         "<null>",
         "135",
         15},
        {"contingency NFC-e",
         TipoDocumento::NFCe,
         {true, false, true, false, 16, "/c/k-nfe.xml", "3527", ""},
         1,
         "3527",
         "/c/k-nfe.xml",
         "<null>",
         16},
        {"SAT",
         TipoDocumento::SAT,
         {true, false, false, false, 99, "AD3526.xml", "", ""},
         0,
         "AD3526.xml",
         "<null>",
         "<null>",
         99},
        {"receipt",
         TipoDocumento::Comprovante,
         {true, false, true, false, 0, "/r/CP000007.xml", "", ""},
         2,
         "/r/CP000007.xml",
         "<null>",
         "<null>",
         0},
    };
    Caixa c;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.nome);
        // The till is reused, so the previous sale must go or 000007 would count as taken and the
        // coupon would be renumbered. The recovery rows are gone after the first case, so the
        // later ones also show that Gravar works without them.
        for (const char *t : {"CUPOM_CONSUMIDOR", "CUPOM_ITEM", "CUPOM_FORMA", "CUPOM"})
            c.b.Sql(std::string("DELETE FROM ") + t);
        auto v = c.venda();
        v.cupom.tipoDocumento = k.tipo;
        v.cupom.documento = k.doc;
        SaleRecordWriter(*c.b.contexto, c.b.modulo().Local()).Gravar(v);
        Query q(*c.b.conexao, "select * from CUPOM");
        q.exec();
        ASSERT_TRUE(q.next());
        auto campo = [&](const char *col) { return q.isNull(col) ? std::string("<null>") : q.texto(col); };
        EXPECT_EQ(q.inteiro("OFFLINE"), k.offline);
        EXPECT_EQ(campo("CHAVE_NFCE"), k.chaveNfce);
        EXPECT_EQ(campo("CHAVE_NFCE_OFF"), k.chaveOff);
        EXPECT_EQ(campo("NFCE_PROTOCOLO"), k.protocolo);
        EXPECT_EQ(q.inteiro("NFCE_NUM"), k.nfceNum);
    }
}

// The fiscal and the receipt-only instance of a till each record their own claim of a back-office document:
// one's record, clearing and reading never touch the other's, and a record an older version left is the
// fiscal instance's.
TEST(SaleRecordWriter, EachInstanceOnTheTillKeepsItsOwnClaim) {
    Caixa c;
    const int caixa = c.b.contexto->modulo.CodCaixa;
    // Both stores use the same connection and the same till number; only the last argument, the
    // instance, separates their records.
    RecoveryStore fiscal(*c.b.conexao, caixa, nullptr, RecoveryStore::kInstanciaFiscal);
    RecoveryStore comprovante(*c.b.conexao, caixa, nullptr, 0);
    // Renders a claim as type, code, state and previous value, for example "3 12 feita 0000". It
    // gives "nenhuma" when there is no claim and "-" when no previous value was kept.
    const auto ler = [](RecoveryStore &r) {
        const auto g = r.LerReserva();
        if (!g)
            return std::string("nenhuma");
        return std::to_string(static_cast<int>(g->tipo)) + " " + std::to_string(g->codigo) + " " +
               (g->feita ? "feita" : "pedida") + " " + g->anterior.value_or("-");
    };
    // Written with plain SQL and no mark of an instance, as a record from before the instances
    // were told apart.
    c.b.Sql("UPDATE PARAMETROS SET RESERVA_TIPO = 1, RESERVA_CODIGO = 50, RESERVA_FEITA = 1");
    EXPECT_EQ(ler(fiscal), "1 50 feita -");
    EXPECT_EQ(ler(comprovante), "nenhuma");

    comprovante.GuardaReserva({TipoImportacao::Mesa, 12, std::string("0000"), false});
    EXPECT_EQ(ler(fiscal), "1 50 feita -");
    // The same claim is saved first as asked for and then as done; the second save must replace
    // the first, with the other instance saving its own afterwards.
    comprovante.GuardaReserva({TipoImportacao::Mesa, 12, std::string("0000"), true});
    fiscal.GuardaReserva({TipoImportacao::Orcamento, 60, std::nullopt, false});
    EXPECT_EQ(ler(fiscal), "2 60 pedida -");
    EXPECT_EQ(ler(comprovante), "3 12 feita 0000");

    comprovante.ApagaReserva();
    EXPECT_EQ(ler(comprovante), "nenhuma");
    EXPECT_EQ(ler(fiscal), "2 60 pedida -");
    // The same check the other way round: now the fiscal claim is cleared and the receipt-only one
    // must survive.
    comprovante.GuardaReserva({TipoImportacao::PreVenda, 51, std::nullopt, true});
    fiscal.ApagaReserva();
    EXPECT_EQ(ler(fiscal), "nenhuma");
    EXPECT_EQ(ler(comprovante), "1 51 feita -");
}

} // namespace
} // namespace zv::sale
