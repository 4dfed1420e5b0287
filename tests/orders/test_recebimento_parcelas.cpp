// The recording of an instalment receipt against the back office: the titles, the receipt rows and the
// till's movements of each case, in one transaction.

#include "ReceberTeste.h"
#include "RetaguardaMotores.h"

#include "orders/RecebimentoParcelas.h"
#include "platform/db/Query.h"

namespace zv::orders {
namespace {

using test::InserirTitulo;

// Records instalment receipts on both engines, Firebird and MariaDB, and reads back the titles,
// receipt rows and till movements they leave. A case sets the rates with Config, inserts titles,
// reads them through Lista, turns them into a receipt with Base, changes the amounts under test
// and hands it to Gravar, which commits. Config has to come before Lista, because the rates are
// read along with the list. Amounts in Recebimento are whole cents while the tables are compared
// as decimal text, so 10200 here is 102.00 there.
class Gravacao : public test::NosDoisMotores<test::ReceberTeste> {
protected:
    // The customer's titles as the list shows them on 10/01/2026 (1% a day, 2% fine, no grace).
    std::vector<TituloReceber> Lista() {
        return TitulosDoCliente(servidor(), "000002", FiltroSituacao::Abertas, QDate(2026, 1, 10),
                                LerTaxas(servidor()));
    }
    // Sums the titles but sets no means of payment: each test fills in dinheiro, cartao or
    // chequeav. The totals are not worked out again afterwards, so a test that changes the
    // interest or the discount has to change rtotal too.
    Recebimento Base(const std::vector<TituloReceber> &titulos) {
        Recebimento r;
        r.cliente = "000002";
        r.nome = "JOAO DA SILVA DOS SANTOS PEREIRA";
        r.selecionados = titulos;
        for (const auto &t : titulos) {
            r.rliquido += t.VALOR_ATUAL;
            r.SelecaoJuros += t.JUROS;
            r.rtotal += t.RESTANTE;
            // A negative balance is credit the customer holds; subtracting it adds its size, so a
            // title of -8.00 raises SelecaoCredito by 800.
            if (t.VALOR_ATUAL < 0)
                r.SelecaoCredito -= t.VALOR_ATUAL;
        }
        r.rjuros = r.SelecaoJuros;
        r.edata = r.dataCaixa = QDate(2026, 1, 10);
        r.CodCaixa = 1;
        r.CodOperador = 3;
        return r;
    }
    // Commits only after GravarRecebimento returns; when that throws, commit is skipped and the
    // exception reaches the test, which the failure case relies on.
    ResultadoRecebimento Gravar(const Recebimento &r) {
        platform::db::Transaction t(servidor());
        auto res = GravarRecebimento(servidor(), r);
        t.commit();
        return res;
    }
    std::string Titulo(const std::string &codigo) {
        return Texto(
            "SELECT valor_pago || '|' || valor_atual || '|' || situacao FROM c000049 WHERE codigo = '" +
            codigo + "'");
    }
    // Ordering by codigo fixes the sequence of the rows, so the tests check the order of the
    // movements as well as their contents.
    std::string Movimentos() {
        std::string s;
        platform::db::Query q(
            r(), "SELECT movimento || ':' || valor || '/' || entrada || '/' || saida || ' ' || historico "
                 "FROM c000044 ORDER BY codigo");
        q.exec();
        while (q.next())
            s += q.value(0).toString().toStdString() + "\n";
        return s;
    }
};

TEST_P(Gravacao, UmTituloComTrocoOuCredito) {
    struct Caso {
        const char *nome;
        bool credito;
        const char *titulo, *recibo, *movimentos;
        long long troco, creditoRes;
    };
    // Both cases pay 110.00 against 102.00. With change, the title takes 102.00 and closes; as
    // credit, it takes all 110.00 and stays open at -8.00. The cash movement follows the title:
    // 102.00 or 110.00.
    const Caso casos[] = {
        {"troco", false, "102.00|0.00|2", "110.00|8.00|0.00|2.00",
         "9:102.00/102.00/0.00 Recebto. JOAO DA SILVA DOS SA - Docto: DOC1\n"
         "13:2.00/0.00/0.00 Juros Recebido JOAO DA SILVA DOS SA - Docto: DOC1\n",
         800, 0},
        {"crédito", true, "110.00|-8.00|1", "110.00|0.00|8.00|2.00",
         "9:110.00/110.00/0.00 Recebto. JOAO DA SILVA DOS SA - Docto: DOC1\n"
         "13:2.00/0.00/0.00 Juros Recebido JOAO DA SILVA DOS SA - Docto: DOC1\n",
         0, 800},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh database per case: movement codes restart at 00000001, and the unfiltered reads
        // of c000050 below expect a single receipt.
        ASSERT_TRUE(bancos_->Recriar());
        test::InserirCaixaRetaguarda(r(), "000001", 1, "2026-01-10");
        test::InserirCliente(r(), {.codigo = "000002", .nome = "JOAO DA SILVA"});
        Config("contasreceber_taxajuros = 0, contasreceber_multa = 2");
        InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-09"});
        auto r0 = Base(Lista());
        ASSERT_EQ(r0.rtotal, 10000); // taxa 0: the fine is shown, not charged
        // This interest is set on the receipt, not on the title, so rtotal goes up by the same
        // 200; 11000 in cash then leaves 800 over.
        r0.rjuros = 200;             // 2,00 of interest
        r0.rtotal = 10200;
        r0.dinheiro = 11000;
        r0.comoCredito = c.credito;
        const auto res = Gravar(r0);
        EXPECT_EQ(res.troco, c.troco);
        EXPECT_EQ(res.credito, c.creditoRes);
        EXPECT_EQ(Titulo("000001/01"), c.titulo);
        EXPECT_EQ(
            Texto("SELECT valor_pago || '|' || troco || '|' || credito || '|' || valor_juros FROM c000050"),
            c.recibo);
        EXPECT_EQ(Texto("SELECT codconta FROM c000050"), "000001/01");
        EXPECT_EQ(Movimentos(), c.movimentos);
        EXPECT_EQ(
            Texto(
                "SELECT codigo || '|' || codcaixa || '|' || codoperador || '|' || data FROM c000044 ORDER BY "
                "codigo"),
            "00000001|000001|000003|10/01/2026");
    }
}

TEST_P(Gravacao, ResiduoDeUmCentavoQuitaEDescontoEntraComoMovimento) {
    Config("contasreceber_taxajuros = 0, contasreceber_multa = 0");
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-15", .valor_atual = 100.01});
    auto r0 = Base(Lista());
    // With 5.00 off, 100.01 leaves 95.01 to pay; the card brings 95.00, and the missing cent is
    // dropped instead of keeping the title open at 0.01.
    r0.rdesconto2 = 500;
    r0.rtotal = 10001 - 500;
    r0.cartao = 9500; // one cent short
    Gravar(r0);
    EXPECT_EQ(Titulo("000001/01"), "95.00|0.00|2");
    EXPECT_EQ(Movimentos(), "12:95.00/0.00/0.00 Recebto. JOAO DA SILVA DOS SA - Docto: DOC1\n"
                            "14:5.00/0.00/0.00 Desc.Recebto. JOAO DA SILVA DOS SA - Docto: DOC1\n");
}

// Two tills receive parts of the same title at once: the one that read it first holds it; the other waits
// (here: gives up) instead of writing over the first payment, and its next try counts both.
TEST_P(Gravacao, DoisCaixasRecebendoOMesmoTituloSomamOsDoisPagamentos) {
    Config("contasreceber_taxajuros = 0, contasreceber_multa = 0");
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-15", .valor_atual = 100});
    auto primeiro = Base(Lista());
    primeiro.dinheiro = 3000;
    auto segundo = primeiro;
    segundo.dinheiro = 2000;
    // The other till must give up on the locked title within a bound: MariaDB's lock wait; the embedded
    // Firebird connection waits for as long as the lock is held.
    if (GetParam() == test::Motor::Firebird)
        GTEST_SKIP() << "sem limite de espera por bloqueio na conexão Firebird";
    auto outroCaixa = bancos_->NovaConexao(test::BancosRetaguarda::kRetaguarda);
    platform::db::Query(*outroCaixa, "SET SESSION innodb_lock_wait_timeout = 1").exec();

    // The first till reads the titles of its receipt (the payment window does, before its questions).
    platform::db::Transaction t(servidor());
    // This read has to lock the title inside t, and t stays open across the next block; otherwise
    // the second till would record its 20.00 and nothing would throw.
    ASSERT_EQ(TitulosSelecionados(servidor(), primeiro).size(), 1u);
    {
        platform::db::Transaction t2(*outroCaixa);
        EXPECT_THROW(GravarRecebimento(*outroCaixa, segundo), std::exception);
    }
    GravarRecebimento(servidor(), primeiro);
    t.commit();
    {
        platform::db::Transaction t2(*outroCaixa);
        // The same receipt is sent again, its titles still as read before the first payment, yet
        // the result is 100.00 - 30.00 - 20.00 = 50.00: the recording has to start from the stored
        // balance, not from the list.
        GravarRecebimento(*outroCaixa, segundo);
        t2.commit();
    }
    EXPECT_EQ(Titulo("000001/01"), "50.00|50.00|1");
}

TEST_P(Gravacao, TrocoPagoNoCartaoViraLinhaDeTroco) {
    Config("contasreceber_taxajuros = 0, contasreceber_multa = 0");
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-15"});
    auto r0 = Base(Lista());
    // 120.00 on the card for a title of 100.00: the 20.00 of change gets a row of its own under 9,
    // with saida filled. When cash is paid in, as in the first test, the change is taken off the
    // payment's row instead.
    r0.cartao = 12000;
    Gravar(r0);
    EXPECT_EQ(Movimentos(), "12:120.00/0.00/0.00 Recebto. JOAO DA SILVA DOS SA - Docto: DOC1\n"
                            "9:-20.00/0.00/20.00 Troco no Recebto. JOAO DA SILVA DOS SA - Docto: DOC1\n");
}

TEST_P(Gravacao, VariosTitulosPorCaso) {
    struct Caso {
        const char *nome;
        long long dinheiro, chequeav;
        bool credito, restante;
        const char *t1, *t2, *re, *pagos, *dinheiros, *cheques;
    };
    // The titles are worth 50.00 and 60.00 and are paid in order, so 70.00 settles the first and
    // leaves 20.00 for the second. Each means is split by title value, not by amount paid: cash
    // 30.00 x 50/110 = 13.64, and 16.36. With restante, or with credit, both titles close and the
    // difference, 40.00 or -10.00, becomes title 000001/RE. With change, 10.00 comes off first, so
    // 110.00 of cash is split as 50.00 and 60.00.
    const Caso casos[] = {
        {"pago em parte", 3000, 4000, false, false, "50.00|0.00|2", "20.00|40.00|1", "<nenhuma linha>",
         "50.00,20.00", "13.64,16.36", "18.18,21.82"},
        {"parcela do restante", 3000, 4000, false, true, "50.00|0.00|2", "60.00|0.00|2",
         "RESTAN|40.00|RESTANTE DEBITO|CARTEIRA|1", "50.00,60.00", "13.64,16.36", "18.18,21.82"},
        {"pago a mais, como crédito", 12000, 0, true, false, "50.00|0.00|2", "60.00|0.00|2",
         "RESTAN|-10.00|RESTANTE DEBITO|CARTEIRA|1", "50.00,60.00", "54.55,65.45", "0.00,0.00"},
        {"pago a mais, com troco", 12000, 0, false, false, "50.00|0.00|2", "60.00|0.00|2", "<nenhuma linha>",
         "50.00,60.00", "50.00,60.00", "0.00,0.00"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(bancos_->Recriar());
        test::InserirCliente(r(), {.codigo = "000002", .nome = "JOAO DA SILVA"});
        Config("contasreceber_taxajuros = 0, contasreceber_multa = 0");
        InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-15", .valor_atual = 50});
        InserirTitulo(r(), {.codigo = "000001/02", .data_vencimento = "2026-02-15", .valor_atual = 60});
        auto r0 = Base(Lista());
        r0.dinheiro = c.dinheiro;
        r0.chequeav = c.chequeav;
        r0.comoCredito = c.credito;
        r0.gerarRestante = c.restante;
        const auto res = Gravar(r0);
        EXPECT_EQ(Titulo("000001/01"), c.t1);
        EXPECT_EQ(Titulo("000001/02"), c.t2);
        EXPECT_EQ(Texto("SELECT codvenda || '|' || valor_atual || '|' || documento || '|' || tipo || '|' || "
                        "situacao FROM "
                        "c000049 WHERE codigo = '000001/RE'"),
                  c.re);
        // restante must be empty exactly when no RE title exists. Without std::string, the
        // comparison would be between two addresses, not two texts.
        EXPECT_EQ(res.restante.empty(), std::string(c.re) == "<nenhuma linha>");
        EXPECT_EQ(Juntas("SELECT valor_pago || '' FROM c000050 ORDER BY codconta"), c.pagos);
        // Each means column adds up to what was received in it.
        EXPECT_EQ(Juntas("SELECT dinheiro || '' FROM c000050 ORDER BY codconta"), c.dinheiros);
        EXPECT_EQ(Juntas("SELECT chequeav || '' FROM c000050 ORDER BY codconta"), c.cheques);
    }
}

TEST_P(Gravacao, JurosDosRecibosSomamOsJurosLancados) {
    // 1% a day: 10 days on 33,33 and 5 days on 66,67; the operator adds 1,00 more.
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2025-12-31", .valor_atual = 33.33});
    InserirTitulo(r(), {.codigo = "000001/02", .data_vencimento = "2026-01-05", .valor_atual = 66.67});
    Config("contasreceber_multa = 0");
    auto r0 = Base(Lista());
    // Each title rounds to cents by itself: 33.33 x 1% x 10 = 3.333 and 66.67 x 1% x 5 = 3.3335
    // both give 3.33, hence 666 and not the 667 of a rounded sum.
    ASSERT_EQ(r0.SelecaoJuros, 333 + 333);
    // Interest becomes 766 and the total 10766. The extra 100 comes from no title, yet the
    // receipts together must still account for it to the cent.
    r0.rjuros = r0.SelecaoJuros + 100;
    r0.rtotal = r0.rliquido + r0.rjuros;
    r0.dinheiro = r0.rtotal;
    Gravar(r0);
    EXPECT_EQ(N("SELECT ROUND(SUM(valor_juros) * 100) FROM c000050"), r0.rjuros);
    EXPECT_EQ(N("SELECT ROUND(valor * 100) FROM c000044 WHERE movimento = 13"), r0.rjuros);
}

TEST_P(Gravacao, FalhaDepoisDoPrimeiroTituloNaoDeixaNada) {
    Config("contasreceber_taxajuros = 0, contasreceber_multa = 0");
    InserirTitulo(r(), {.codigo = "000001/01", .data_vencimento = "2026-01-15", .valor_atual = 50});
    InserirTitulo(r(), {.codigo = "000001/02", .data_vencimento = "2026-02-15", .valor_atual = 60});
    auto r0 = Base(Lista());
    r0.dinheiro = 11000;
    // A required column that the insert does not fill makes it fail. MariaDB commits implicitly on
    // ALTER TABLE, so the column is added before Gravar's transaction and dropped after it;
    // inside, the partial work would be kept.
    Sql("ALTER TABLE c000044 ADD fora INTEGER NOT NULL"); // the movements cannot be written
    EXPECT_THROW(Gravar(r0), platform::db::EBancoDados);
    Sql("ALTER TABLE c000044 DROP fora");
    EXPECT_EQ(Titulo("000001/01"), "0.00|50.00|1");
    EXPECT_EQ(Titulo("000001/02"), "0.00|60.00|1");
    EXPECT_EQ(N("SELECT COUNT(*) FROM c000050"), 0);
    EXPECT_EQ(N("SELECT COUNT(*) FROM c000044"), 0);
}

ZV_NOS_DOIS_MOTORES(Gravacao);

} // namespace
} // namespace zv::orders
