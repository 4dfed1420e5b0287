/*
 * Follows card transactions through the TEF component while they are pending: approval, the
 * numbered backup file, confirmation, the closing of the coupon, the voucher prints, and
 * cancellation or recovery at the next start. Most tests build a scenario with a component, a
 * simulated manager and a simulated host, set the options, call Inicializar and then CRT or ADM.
 * They then compare the ordered requests the manager received, the backups on disk, the pending
 * list and what the host was told. The order of requests matters throughout: CNF confirms, NCN
 * undoes a transaction not yet confirmed, and CNC cancels a confirmed one. Inicializar also
 * settles backups left on disk, so the recovery tests prepare options, host state and files before
 * calling it.
 */
#include "tef/FscTEFD.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "CenarioTEF.h"

using namespace zv::tef;
using zv::test::CenarioTEF;
using zv::test::existeArquivo;
using zv::test::lerArquivo;
using V = std::vector<std::string>;

namespace {

// Returns the message of the exception the action throws, or an empty text when it throws none.
// The case tables can therefore write "no error expected" as "".
template <class F> std::string erroDe(F &&acao) {
    try {
        acao();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

// The cast to a reference throws std::bad_cast if the entry is of another type, so a wrong entry
// fails the test instead of giving a null pointer.
TFscTEFDResp &pendente(TFscTEFD &t, int i) {
    return dynamic_cast<TFscTEFDResp &>(t.RespostasPendentes().Objects(i));
}

} // namespace

TEST(TEFPendentes, CartoesAprovadosDeixamBackupsNumerados) {
    CenarioTEF c;
    c.tef->SetMultiplosCartoes(true);
    c.tef->Inicializar(gpTefDial);

    EXPECT_TRUE(c.tef->CRT(10, "03", "COO 000123"));
    EXPECT_TRUE(c.tef->CRT(20, "03", "COO 000123"));
    EXPECT_TRUE(c.tef->CRT(30, "04", "COO 000123"));

    ASSERT_EQ(c.tef->RespostasPendentes().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto &r = pendente(*c.tef, i);
        // The list counts from 0 and the backup files from 1, hence i + 1.
        EXPECT_EQ(r.ArqBackup(), c.backup(i + 1));
        EXPECT_TRUE(existeArquivo(c.backup(i + 1)));
        EXPECT_EQ(r.NSU, "N" + std::to_string(i + 1));
        EXPECT_EQ(r.TipoGP, gpTefDial);
    }
    EXPECT_EQ(pendente(*c.tef, 2).IndiceFPG_ECF(), "04");
    const std::string terceiro = lerArquivo(c.backup(3));
    // The backup holds one field per line; 012-000 carries the NSU and 899-002 the payment index,
    // so the payment can be rebuilt from the file alone.
    EXPECT_NE(terceiro.find("012-000 = N3\r\n"), std::string::npos);
    EXPECT_NE(terceiro.find("899-002 = 04\r\n"), std::string::npos);
    // The scenario's sale is 100.00, and 10 + 20 + 30 leaves 40.
    EXPECT_DOUBLE_EQ(c.tef->RespostasPendentes().SaldoRestante(), 40);

    // Several cards: each new card first confirms the earlier ones, and their backups say so.
    EXPECT_EQ(c.pedidos(), (V{"CRT:", "CNF:N1", "CRT:", "CNF:N2", "CRT:"}));
    EXPECT_NE(lerArquivo(c.backup(1)).find("899-001 = S\r\n"), std::string::npos);
    // The last card has no later card to trigger its confirmation, so its backup must not carry
    // the confirmed mark yet.
    EXPECT_EQ(lerArquivo(c.backup(3)).find("899-001 = S"), std::string::npos);

    // The first free number is taken again.
    std::filesystem::remove(c.backup(2));
    EXPECT_TRUE(c.tef->CRT(5, "03"));
    EXPECT_EQ(pendente(*c.tef, 3).ArqBackup(), c.backup(2));
    EXPECT_NE(c.log().find("TEFDial CopiarResposta: CRT - "), std::string::npos);
}

TEST(TEFPendentes, PagamentosRecusadosAntesDoGerenciador) {
    struct Case {
        const char *nome;
        char estado;
        double troco;
        int maximo; // NumeroMaximoCartoes (MultiplosCartoes on when > 0)
        V antes;    // cards approved first, as "valor"
        double valor;
        std::string erro;
    };
    // The sale is 100.00. After a card of 50 the balance is 50: without change 50.01 is too much,
    // while with change up to 10 the limit is 60.00, which passes, and 60.02 does not. With at
    // most three cards, the third must pay what is left: after 10 and 20 that is 70, so 30 is
    // refused. After 10, 20 and 70 a fourth card is refused by the count.
    const Case cases[] = {
        {"valor quase zero", 'V', 0, 0, {}, 0.004, "Valor inválido"},
        {"ECF livre",
         'L',
         0,
         0,
         {},
         10,
         "ECF deve estar em Estado de \"Venda\", \"Pagamento\" ou \"Não Fiscal\""},
        {"acima do saldo sem troco",
         'V',
         0,
         0,
         {"50"},
         50.01,
         "Operação TEF deve ser limitada ao Saldo restante a Pagar"},
        {"troco no limite", 'V', 10, 0, {"50"}, 60.00, ""},
        {"troco acima do limite", 'V', 10, 0, {"50"}, 60.02, "Operação TEF permite Troco Máximo de R$ 10.00"},
        {"ultimo cartao deve pagar o saldo",
         'V',
         0,
         3,
         {"10", "20"},
         30,
         "Multiplos Cartões Limitado a 3 operações.\r\nEsta Operação TEF deve ser igual ao Saldo a Pagar"},
        {"limite de cartoes", 'V', 10, 3, {"10", "20", "70"}, 1, "Multiplos Cartões Limitado a 3 operações."},
    };
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.nome);
        CenarioTEF c;
        // Cards of 10, 20 and 70 pay the whole sale. Without this the coupon would close by itself
        // and empty the list before the payment under test.
        c.tef->SetAutoFinalizarCupom(false);
        c.tef->SetTrocoMaximo(caso.troco);
        c.tef->SetMultiplosCartoes(caso.maximo > 0);
        c.tef->SetNumeroMaximoCartoes(caso.maximo);
        c.tef->Inicializar(gpTefDial);
        for (const auto &v : caso.antes)
            ASSERT_TRUE(c.tef->CRT(std::stod(v), "03"));
        // Set only after the earlier cards, which need an open sale to be approved.
        c.host.estado = caso.estado;
        // Taken after the earlier cards, so any request added later belongs to the payment under
        // test.
        const size_t pedidos = c.gp->Pedidos().size();
        EXPECT_EQ(erroDe([&] { c.tef->CRT(caso.valor, "03"); }), caso.erro);
        if (!caso.erro.empty()) {
            EXPECT_EQ(c.gp->Pedidos().size(), pedidos) << "a refused payment never reaches the manager";
        }
    }
}

TEST(TEFPendentes, CartaoRecusadoQueCobriaOSaldo) {
    struct Case {
        const char *nome;
        int resposta; // to "continue with other forms"
        bool cancelado;
    };
    for (const auto &caso : {Case{"continua", 6, false}, Case{"desiste", 7, true}}) {
        SCOPED_TRACE(caso.nome);
        // Multiple cards are not switched on here, so the second CRT does not confirm the first
        // card, and that card can still be undone with NCN.
        CenarioTEF c;
        c.tef->Inicializar(gpTefDial);
        ASSERT_TRUE(c.tef->CRT(40, "03"));
        std::string pergunta;
        c.host.responder = [&](const std::string &msg) {
            pergunta = msg;
            return caso.resposta;
        };
        // Switched on after the first approval, so only the card of 60, which would have paid the
        // rest of the 100.00, is refused.
        c.respostas.recusarCartao = true;
        EXPECT_FALSE(c.tef->CRT(60, "03"));
        EXPECT_EQ(pergunta, "Gostaria de continuar a transação com outra(s) forma(s) de pagamento ?");
        EXPECT_EQ(c.host.contarMensagens("TRANSACAO NEGADA"), 1u);
        EXPECT_EQ(c.host.cancelado, caso.cancelado);
        // Going on with another form of payment keeps the approved card of 40 and its backup.
        // Giving up cancels the coupon and removes both.
        EXPECT_EQ(c.tef->RespostasPendentes().Count(), caso.cancelado ? 0 : 1);
        EXPECT_EQ(existeArquivo(c.backup(1)), !caso.cancelado);
        if (caso.cancelado) {
            // The approved card was never confirmed: it is undone.
            EXPECT_EQ(c.pedidos(), (V{"CRT:", "CRT:", "NCN:N1"}));
            EXPECT_EQ(c.host.canceladas, V{"N1"});
        }
    }
}

TEST(TEFPendentes, FechamentoDoCupomEComprovantes) {
    struct Case {
        const char *nome;
        bool confirmarAntes;
        int falhas;   // voucher prints that fail (a missing template)
        int resposta; // to "Erro na impressão"
        V pedidos;    // what the manager receives after the second card
        bool cupomCancelado;
        const char *tipoImpresso; // report kind of the copies that printed
    };
    // In all four cases N1 is confirmed when the second card starts, so only the requests after
    // the second CRT differ. When printing is given up before N2 is confirmed, N2 is undone with
    // NCN but N1 needs a CNC. When both were confirmed beforehand, giving up the print cancels
    // nothing. One failure answered with 6 prints the copies again in a managerial report.
    const Case cases[] = {
        {"confirmadas antes e impressas", true, 0, 7, {"CNF:N2"}, false, "trVinculado"},
        {"confirmadas antes, impressao abandonada", true, 99, 7, {"CNF:N2"}, false, ""},
        {"impressao abandonada cancela tudo", false, 99, 7, {"NCN:N2", "CNC:N1"}, true, ""},
        {"impressao repetida em relatorio gerencial", false, 1, 6, {"CNF:N2"}, false, "trGerencial"},
    };
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.nome);
        CenarioTEF c;
        c.tef->SetMultiplosCartoes(true);
        c.tef->SetConfirmarAntesDosComprovantes(caso.confirmarAntes);
        c.tef->Inicializar(gpTefDial);

        // A countdown of the prints that must still fail. 99 outlasts every attempt, while 1 lets
        // the second attempt succeed.
        int falhas = caso.falhas;
        std::vector<std::string> antesDaPrimeiraVia;
        bool primeira = true;
        // Runs before each copy is printed. It records the requests sent up to the first copy,
        // checks the lock, and throws while failures are left.
        c.host.antesDeImprimir = [&](TFscTEFDTipoRelatorio, int, const V &) {
            if (primeira)
                antesDaPrimeiraVia = c.pedidos();
            primeira = false;
            EXPECT_TRUE(c.host.bloqueado) << "input is locked while vouchers print";
            if (falhas > 0) {
                --falhas;
                throw std::runtime_error("Modelo de comprovante não encontrado: Report/ComprovanteTEF.fr3");
            }
        };
        c.host.responder = [&](const std::string &) { return caso.resposta; };

        // Two cards of one payment index; the second pays the rest and the coupon closes by itself.
        ASSERT_TRUE(c.tef->CRT(60, "03", "COO 000123"));
        // This call brings the total to 100.00 and so runs the whole closing: payment, coupon and
        // vouchers. All the checks below look at what it left behind.
        c.tef->CRT(40, "03", "COO 000123");

        const auto &ev = c.host.eventos;
        // One payment for the group, registered before the coupon closes.
        EXPECT_EQ(
            std::count_if(ev.begin(), ev.end(), [](const auto &e) { return e.rfind("Pagamento:", 0) == 0; }),
            1);
        // Both cards use index 03, so they are registered as one payment of 60 + 40.
        const auto pagamento = std::find(ev.begin(), ev.end(), "Pagamento:03:100.00");
        ASSERT_NE(pagamento, ev.end());
        EXPECT_LT(std::find(ev.begin(), ev.end(), "opeSubTotalizaCupom"), pagamento);
        EXPECT_GT(std::find(ev.begin(), ev.end(), "opeFechaCupom"), pagamento);

        if (caso.confirmarAntes) {
            EXPECT_EQ(antesDaPrimeiraVia, (V{"CRT:", "CNF:N1", "CRT:", "CNF:N2"}))
                << "every transaction is confirmed before the first voucher";
        }
        const V pedidos = c.pedidos();
        // The first three requests are the CRT and CNF of N1 and the CRT of N2; the rest is what
        // the closing sent.
        EXPECT_EQ(V(pedidos.begin() + 3, pedidos.end()), caso.pedidos);
        EXPECT_EQ(c.host.cancelado, caso.cupomCancelado);

        // An empty kind means that no copy was printed, so there is no sequence to check.
        if (*caso.tipoImpresso) {
            const std::string t = caso.tipoImpresso;
            // Each transaction prints its two copies before the next one starts. Paper feed and
            // the message to tear off come between copies, but not after the last one, where the
            // report is closed instead.
            const V vias{"Via:" + t + ":1:VIA N1", "opePulaLinhas", "Msg:Destaque a 1ª Via",
                         "Via:" + t + ":2:VIA N1", "opePulaLinhas", "Msg:Destaque a 2ª Via",
                         "Via:" + t + ":1:VIA N2", "opePulaLinhas", "Msg:Destaque a 1ª Via",
                         "Via:" + t + ":2:VIA N2"};
            const auto inicio = std::find(ev.begin(), ev.end(), vias.front());
            ASSERT_NE(inicio, ev.end());
            EXPECT_EQ(V(inicio, std::min(ev.end(), inicio + static_cast<long>(vias.size()))), vias);
            if (t == "trVinculado") {
                // The linked voucher is opened once for the whole group, with the coupon number,
                // the payment index and the group's total, right before its first copy.
                EXPECT_EQ(*(inicio - 1), "AbreVinculado:000123:03:100.00");
            }
            EXPECT_EQ(*(inicio + static_cast<long>(vias.size())),
                      t == "trVinculado" ? "opeFechaVinculado" : "opeFechaGerencial");
        }

        // Whatever happened, the sale's list is empty, no backup is left and input is given back.
        EXPECT_EQ(c.tef->RespostasPendentes().Count(), 0);
        EXPECT_FALSE(existeArquivo(c.backup(1)));
        EXPECT_FALSE(existeArquivo(c.backup(2)));
        EXPECT_FALSE(c.host.bloqueado);
        // Shows that input really was locked along the way; otherwise the check that it is free at
        // the end would also pass if nothing had ever locked it.
        EXPECT_TRUE(c.host.bloqueouAlgumaVez);
        EXPECT_FALSE(c.tef->TecladoBloqueado());
        if (caso.falhas > 0) {
            EXPECT_NE(c.log().find("Erro: Modelo de comprovante não encontrado"), std::string::npos);
        }
    }
}

TEST(TEFPendentes, ConfirmarPendentesMarcaOsBackups) {
    // Confirmed but not yet printed: should the sale be cancelled now, the transaction is cancelled (CNC),
    // never undone (NCN) as if it had not been confirmed.
    CenarioTEF c;
    c.tef->SetAutoFinalizarCupom(false);
    c.tef->Inicializar(gpTefDial);
    ASSERT_TRUE(c.tef->CRT(30, "03"));
    c.tef->ConfirmarTransacoesPendentes(false);
    // The confirmed mark is written to the file too, so the knowledge that a CNC is needed
    // outlives the program.
    EXPECT_NE(lerArquivo(c.backup(1)).find("899-001 = S\r\n"), std::string::npos);
    EXPECT_EQ(c.host.confirmadas, V{"N1"});

    c.tef->CancelarTransacoesPendentes();
    // The transaction was confirmed, so the cancellation must send CNC; an NCN here would be the
    // wrong request.
    EXPECT_EQ(c.pedidos(), (V{"CRT:", "CNF:N1", "CNC:N1"}));
    EXPECT_EQ(c.host.canceladas, V{"N1"});
    EXPECT_FALSE(existeArquivo(c.backup(1)));
    EXPECT_EQ(c.tef->RespostasPendentes().Count(), 0);
}

TEST(TEFPendentes, GruposDePagamento) {
    TFscTEFD t;
    struct P {
        const char *indice;
        int ordem;
        double valor;
    };
    // Entries are grouped by payment index and order together, and the groups come out sorted by
    // order first, then by index. The two "03" entries with order 0 merge, while the "03" with
    // order 2 stays apart and comes last, after "04" with order 1.
    for (const P &p : {P{"03", 2, 10}, P{"01", 0, 5}, P{"03", 0, 20.10}, P{"03", 0, 30.20}, P{"04", 1, 7}}) {
        auto r = std::make_unique<TFscTEFDRespTXT>();
        r->SetIndiceFPG_ECF(p.indice);
        r->SetOrdemPagamento(p.ordem);
        r->ValorTotal = p.valor;
        t.RespostasPendentes().Add(std::move(r));
    }
    TFscTEFDArrayGrupoRespostasPendentes g;
    t.AgruparRespostasPendentes(g);
    ASSERT_EQ(g.size(), 4u);
    const std::pair<std::string, int> esperado[] = {{"01", 0}, {"03", 0}, {"04", 1}, {"03", 2}};
    for (size_t i = 0; i < g.size(); ++i)
        EXPECT_EQ(std::make_pair(g[i].IndiceFPG_ECF, g[i].OrdemPagamento), esperado[i]);
    // 20.10 + 30.20, the two entries merged under index "03" and order 0.
    EXPECT_DOUBLE_EQ(g[1].Total, 50.30);
}

TEST(TEFPendentes, TextosEspeciaisSemViasNumaSoMensagem) {
    CenarioTEF c;
    c.tef->SetAutoFinalizarCupom(false);
    c.tef->Inicializar(gpTefDial);
    // A response with texts but no receipt lines, so there is nothing to print and only the
    // operator can be told.
    auto r = std::make_unique<TFscTEFDRespTXT>();
    r->TipoGP = gpTefDial;
    r->TextoEspecialOperador = "CHEQUE APROVADO";
    r->TextoEspecialCliente = "OBRIGADO";
    c.tef->RespostasPendentes().Add(std::move(r));
    c.host.estado = 'L';
    c.tef->ImprimirTransacoesPendentes();
    // The operator's and the customer's texts share one message with a blank line between them, so
    // there is one message to acknowledge instead of two.
    EXPECT_EQ(c.host.contarMensagens("CHEQUE APROVADO\r\n\r\nOBRIGADO"), 1u);
    EXPECT_EQ(c.tef->RespostasPendentes().Count(), 0);
}

TEST(TEFPendentes, DepoisDeUmaQuedaOBackupEConfirmadoNaPartida) {
    CenarioTEF c;
    c.tef->SetConfirmarAntesDosComprovantes(true);
    c.tef->Inicializar(gpTefDial);
    ASSERT_TRUE(c.tef->CRT(30, "03"));
    ASSERT_TRUE(existeArquivo(c.backup(1)));

    // The program stops with the card approved and not confirmed; at the next start the coupon is gone.
    c.novoComponente();
    // The option belongs to the component, so the new one needs it again before Inicializar
    // settles the backups.
    c.tef->SetConfirmarAntesDosComprovantes(true);
    // With no coupon open and confirmation set to come before the vouchers, the card left over is
    // confirmed. An open sale would have it cancelled instead, as the next test shows.
    c.host.estado = 'L';
    c.tef->Inicializar(gpTefDial);

    EXPECT_EQ(c.pedidos(), (V{"CRT:", "CNF:N1"}));
    EXPECT_FALSE(existeArquivo(c.backup(1)));
    EXPECT_EQ(c.host.confirmadas, V{"N1"});
    // The operator is told once about the transaction; the whole text is checked next.
    EXPECT_EQ(c.host.contarMensagens("NSU: N1"), 1u);
    EXPECT_EQ(
        c.host.contarMensagens("Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\nNSU: N1\r\n\r\n"
                               "(Para Cielo utilizar os 6 últimos dígitos.)"),
        1u);
    EXPECT_EQ(c.tef->RespostasPendentes().Count(), 0);
}

TEST(TEFPendentes, CancelamentoNaPartida) {
    struct Case {
        const char *nome;
        bool recusarCNC;
        int resposta; // to "Não foi possível Cancelar"
        V pedidos;
        bool confirmadaFica;
    };
    // The unconfirmed U2 is undone before the confirmed C1 is cancelled, although C1 has the lower
    // backup number. A refused CNC is tried again while the operator answers 6, but only three
    // times in all, so a manager that keeps refusing cannot hold up the start for ever. Answer 7
    // stops after the first try.
    const Case cases[] = {
        {"desfaz antes de cancelar", false, 6, {"NCN:U2", "CNC:C1"}, false},
        {"cancelamento sempre recusado para no limite",
         true,
         6,
         {"NCN:U2", "CNC:C1", "CNC:C1", "CNC:C1"},
         true},
        {"operador desiste do cancelamento", true, 7, {"NCN:U2", "CNC:C1"}, true},
    };
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.nome);
        CenarioTEF c;
        // The last argument marks the backup as confirmed: C1 is settled with CNC, and U2, not
        // confirmed, with NCN.
        c.gravarBackup(1, "C1", true);
        c.gravarBackup(2, "U2", false);
        c.respostas.recusarCancelamento = caso.recusarCNC;
        c.host.responder = [&](const std::string &) { return caso.resposta; };
        // A sale still open at start: what was left of it is cancelled.
        c.tef->SetConfirmarAntesDosComprovantes(true);
        c.host.estado = 'V';
        c.tef->Inicializar(gpTefDial);

        EXPECT_EQ(c.pedidos(), caso.pedidos);
        EXPECT_FALSE(existeArquivo(c.backup(2)));
        // The file goes only when its transaction is settled. A refused cancellation leaves it on
        // disk.
        EXPECT_EQ(existeArquivo(c.backup(1)), caso.confirmadaFica);
        if (caso.confirmadaFica) {
            // Never silent: the operator is told, the log names the transaction, the backup waits for the
            // next start.
            EXPECT_EQ(c.host.canceladas, V{"U2"});
            EXPECT_EQ(c.host.contarMensagens("Transação TEF não finalizada"), 1u);
            EXPECT_EQ(c.host.contarMensagens("NSU: C1\r\nValor: 25.00"), 1u);
            EXPECT_NE(c.log().find("Transação TEF não finalizada: CRT - Rede: REDE NSU: C1 Valor: 25.00"),
                      std::string::npos);
        } else {
            EXPECT_EQ(c.host.canceladas, (V{"U2", "C1"}));
        }
    }
}

TEST(TEFPendentes, MilesimoBackupERecusadoSemSobrescrever) {
    CenarioTEF c;
    c.tef->SetAutoFinalizarCupom(false);
    c.tef->Inicializar(gpTefDial);
    // Takes every number from 1 to 999, so the search for a free one finds nothing.
    for (int n = 1; n <= 999; ++n)
        std::ofstream(c.backup(n)) << "000-000 = CRT\r\n";
    std::string erro;
    try {
        c.tef->CRT(10, "03");
    } catch (const EFscTEFDErro &e) {
        // Only this exception type is caught, so another kind of error fails the test instead of
        // filling the text.
        erro = e.what();
    }
    // Only the beginning is compared, since the message may go on after the name of the manager.
    EXPECT_EQ(erro.rfind("Não há número livre para o Backup da Transação TEF: TEFDial", 0), 0u) << erro;
    // The first and last files still hold what the loop wrote, so no number was reused when none
    // was free.
    EXPECT_EQ(lerArquivo(c.backup(1)), "000-000 = CRT\r\n");
    EXPECT_EQ(lerArquivo(c.backup(999)), "000-000 = CRT\r\n");
    // A transaction that could not be backed up does not enter the pending list.
    EXPECT_EQ(c.tef->RespostasPendentes().Count(), 0);
}

TEST(TEFPendentes, ComprovanteDeOperacaoAdministrativa) {
    struct Case {
        const char *nome;
        bool falha;
        std::string erro;
        V pedidos;
    };
    // An administrative operation is confirmed only after its report has printed. When the print
    // is given up it is still unconfirmed, so NCN undoes it and ADM raises the error.
    const Case cases[] = {
        {"impresso e confirmado", false, "", {"ADM:", "CNF:A1"}},
        {"impressao abandonada desfaz", true, "Impressão de Relatório Falhou", {"ADM:", "NCN:A1"}},
    };
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.nome);
        CenarioTEF c;
        c.tef->Inicializar(gpTefDial);
        // No sale is open, which is the state in which a managerial report can be printed on its
        // own.
        c.host.estado = 'L';
        if (caso.falha)
            c.host.antesDeImprimir = [](TFscTEFDTipoRelatorio, int, const V &) {
                throw std::runtime_error("Impressora sem papel");
            };
        EXPECT_EQ(erroDe([&] { c.tef->ADM(); }), caso.erro);
        EXPECT_EQ(c.pedidos(), caso.pedidos);
        if (!caso.falha) {
            const auto &ev = c.host.eventos;
            // Compares the complete list of events, so an additional command or a missing closing
            // of the report would also fail.
            EXPECT_EQ(ev, (V{"opeAbreGerencial", "Via:trGerencial:1:RELATORIO", "opePulaLinhas",
                             "Msg:Destaque a 2ª Via", "Via:trGerencial:2:RELATORIO", "opeFechaGerencial"}));
            EXPECT_EQ(c.host.confirmadas, V{"A1"});
        }
        // Holds for both outcomes: confirmed or undone, the transaction is settled and nothing is
        // left for the next start.
        EXPECT_FALSE(existeArquivo(c.backup(1)));
        EXPECT_FALSE(c.host.bloqueado);
        EXPECT_EQ(c.tef->RespostasPendentes().Count(), 0);
    }
}

TEST(TEFPendentes, ConfirmacaoNaPartidaQueSempreFalha) {
    CenarioTEF c;
    c.gravarBackup(1, "U1", false);
    c.respostas.confirmacaoInvalida = true;
    c.tef->SetConfirmarAntesDosComprovantes(true);
    c.host.estado = 'L';
    c.tef->Inicializar(gpTefDial);

    // An invalid reply is retried without asking for a new card, and the tries stop at three so
    // that the start can finish.
    EXPECT_EQ(c.pedidos(), (V{"CNF:U1", "CNF:U1", "CNF:U1"}));
    // The transaction is still open, so its backup must stay for another start to settle.
    EXPECT_TRUE(existeArquivo(c.backup(1)));
    EXPECT_EQ(c.host.contarMensagens("Transação TEF não finalizada: CNF não efetuado"), 1u);
    // A failed confirmation must not be announced as a completed transaction, and the host's list
    // of confirmed ones stays empty.
    EXPECT_EQ(c.host.contarMensagens("Transação TEF efetuada"), 0u);
    EXPECT_TRUE(c.host.confirmadas.empty());
    EXPECT_NE(
        c.log().find("ConfirmarRespostasDoBackup: Transação TEF não finalizada: CRT - Rede: REDE NSU: U1"),
        std::string::npos);
}

TEST(TEFPendentes, PagamentoRegistradoACadaCartao) {
    struct Case {
        const char *nome;
        bool falha;
        bool aprovado;
    };
    for (const auto &caso : {Case{"registrado", false, true}, Case{"registro abandonado", true, false}}) {
        SCOPED_TRACE(caso.nome);
        CenarioTEF c;
        // With this option the payment is registered in the coupon right after each approval,
        // instead of once per group when the coupon closes.
        c.tef->SetAutoEfetuarPagamento(true);
        c.tef->Inicializar(gpTefDial);
        // Setting ret to 0 reports that the payment command failed, which leads to the question
        // about trying again.
        if (caso.falha)
            c.tef->OnComandaECFPagamento = [](const std::string &, double, int &ret) { ret = 0; };
        // The result is false in the second case although the manager approved the card: the
        // payment never reached the coupon, so the card was undone.
        EXPECT_EQ(c.tef->CRT(30, "03"), caso.aprovado);
        EXPECT_FALSE(c.host.bloqueado);
        if (caso.aprovado) {
            // A card of 30 does not pay the sale of 100.00, so the payment is the only command
            // sent and the coupon stays open.
            EXPECT_EQ(c.host.eventos, V{"Pagamento:03:30.00"});
            EXPECT_NE(pendente(*c.tef, 0).OrdemPagamento(), 0) << "registered in the coupon";
            // A registered payment lowers the amount still due: 100 - 30 = 70.
            EXPECT_DOUBLE_EQ(c.tef->RespostasPendentes().SaldoAPagar, 70);
            EXPECT_TRUE(existeArquivo(c.backup(1)));
        } else {
            EXPECT_EQ(c.host.contarMensagens("Erro na impressão.\r\nDeseja tentar novamente ?"), 1u);
            EXPECT_TRUE(c.host.cancelado);
            EXPECT_EQ(c.pedidos(), (V{"CRT:", "NCN:N1"}));
            EXPECT_EQ(c.tef->RespostasPendentes().Count(), 0);
            EXPECT_FALSE(existeArquivo(c.backup(1)));
        }
    }
}

TEST(TEFPendentes, CupomEmEstadoInesperadoCancelaEDesbloqueia) {
    CenarioTEF c;
    // The card pays the whole sale, so automatic closing is switched off to let the test change
    // the handler first and call FinalizarCupom itself.
    c.tef->SetAutoFinalizarCupom(false);
    c.tef->Inicializar(gpTefDial);
    ASSERT_TRUE(c.tef->CRT(100, "03"));
    // The host opens a managerial report instead of taking the subtotal.
    const auto comanda = c.tef->OnComandaECF;
    c.tef->OnComandaECF = [&](TFscTEFDOperacaoECF op, TFscTEFDResp &r, int &ret) {
        // The host handles the command first and the state is changed afterwards; the other way
        // round, the host's own handling could overwrite the new state.
        comanda(op, r, ret);
        if (op == opeSubTotalizaCupom)
            c.host.estado = 'G';
    };
    // The error reaches the caller only after the clean-up: input is free, the card is undone, and
    // its backup and list entry are gone.
    EXPECT_EQ(erroDe([&] { c.tef->FinalizarCupom(false); }), "ECF deve estar em Venda ou Pagamento");
    EXPECT_FALSE(c.host.bloqueado);
    EXPECT_EQ(c.tef->RespostasPendentes().Count(), 0);
    EXPECT_EQ(c.pedidos(), (V{"CRT:", "NCN:N1"}));
    EXPECT_FALSE(existeArquivo(c.backup(1)));
}

// A sale that stops cancels its own cards only: a card another sale left pending keeps its backup for the
// start, which settles it by that sale; the backup names the sale it was charged for.
TEST(TEFPendentes, CancelarUmaVendaSoDesfazOsSeusCartoes) {
    CenarioTEF c;
    c.tef->Inicializar(gpTefDial);
    // Set before the card is charged, because the backup stores this text as field 899-200.
    c.tef->SetVendaAtual("000001|20261215|101010");
    EXPECT_TRUE(c.tef->CRT(10, "03"));
    // Its confirmation failed: it left the sale's list, its backup waits.
    c.tef->RespostasPendentes().Clear();

    c.tef->SetVendaAtual("000002|20261215|102020");
    EXPECT_TRUE(c.tef->CRT(20, "03"));
    c.tef->CancelarTransacoesPendentes();

    // N1 is no longer in the list but its backup is on disk. It belongs to another sale, so
    // cancelling the second sale sends nothing for it.
    EXPECT_EQ(c.pedidos(), (V{"CRT:", "CRT:", "NCN:N2"}));
    EXPECT_TRUE(existeArquivo(c.backup(1)));
    EXPECT_FALSE(existeArquivo(c.backup(2)));
    EXPECT_NE(lerArquivo(c.backup(1)).find("899-200 = 000001|20261215|101010\r\n"), std::string::npos);
    // The host is told only about the card of the current sale.
    EXPECT_EQ(c.host.canceladas, V{"N2"});

    // With no sale named (the start), every backup is dealt with.
    c.tef->SetVendaAtual("");
    c.tef->CancelarTransacoesPendentes();
    // The same call now removes the file it left alone above, because no sale narrows the choice
    // any more.
    EXPECT_FALSE(existeArquivo(c.backup(1)));
}
