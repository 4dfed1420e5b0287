// The order program's commands, each written by the fake order program and answered by one tick.

#include "ModuloTeste.h"

#include "orders/RotinasModulo.h"

#include <sys/stat.h>

namespace zv::orders {
namespace {

using test::ModuloTeste;

// Binary mode keeps the bytes as they are on disk, so callers can compare a file exactly, line
// ends and UTF-8 included. A file that cannot be opened gives an empty string, because the stream
// iterator is then at its end from the start.
std::string ler(const std::string &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Appends the text `vezes` times. Zero or a negative count never enters the loop and gives an
// empty string.
std::string repetir(const std::string &texto, int vezes) {
    std::string r;
    for (int i = 0; i < vezes; ++i)
        r += texto;
    return r;
}

// A file of the order program written as it does: another name, then renamed.
void entregar(const std::string &pasta, const std::string &nome, const std::string &conteudo) {
    // Makes missing parent folders too and accepts one that already exists, so a test may hand
    // over a file before any tick has run.
    std::filesystem::create_directories(pasta);
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // rename below moves a complete file.
    std::ofstream(pasta + "/" + nome + ".tmp", std::ios::binary) << conteudo;
    // Both names are in the same folder, so the final name appears in one step and a tick can
    // never see it with half its content.
    std::filesystem::rename(pasta + "/" + nome + ".tmp", pasta + "/" + nome);
}

// A product of the local file; `codigo` as stored.
void Produto(ModuloTeste &t, const std::string &codigo, const std::string &barra, const std::string &nome,
             double preco, const std::string &unidade = "UN", const std::string &grupo = "1",
             int situacao = 0) {
    // Inserts straight through the till's connection, bypassing the program's own registration.
    // The code is bound as text, so leading zeros survive: "000012" stays six characters, which
    // matters where a command names the product as 12 or 0012.
    platform::db::Query(
        *t.caixa.b.conexao,
        "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, SITUACAO, GRUPO, IAT, "
        "IPPT, FCP_PERCENT, SEM_GTIN) VALUES (:C, :B, :N, :U, :P, :S, :G, 'A', 'T', 0, 0)")
        .bind(":C", codigo)
        .bind(":B", barra)
        .bind(":N", nome)
        .bind(":U", unidade)
        .bind(":P", preco)
        .bind(":S", situacao)
        .bind(":G", grupo)
        .exec();
}

// A finished coupon of an order number, at a time of the till's day.
void Cupom(ModuloTeste &t, const std::string &numero, int numped, const QDateTime &quando) {
    // The coupon's moment is split in two: DATA holds the day at midnight and HORA the time alone.
    // A coupon of the 13th at 17:00 is therefore stored as the 13th 00:00 plus 17:00, and telling
    // whether it falls in the till's period takes both columns. The row belongs to till 1 and is
    // not cancelled.
    platform::db::Query(*t.caixa.b.conexao,
                        "INSERT INTO CUPOM (CODIGO, NUMERO, DATA, HORA, CANCELADO, COD_CAIXA, "
                        "NUMPED) VALUES (:C, :N, :D, :H, 0, 1, :P)")
        .bind(":C", "CX001" + numero)
        .bind(":N", numero)
        .bind(":D", QDateTime(quando.date(), QTime(0, 0)))
        .bind(":H", quando.time())
        .bind(":P", numped)
        .exec();
}

// Runs every row of the table through the same path: set up the till, write one command, tick,
// compare the whole answer, then look at the side effects. Each row gets its own ModuloTeste, so a
// check such as COUNT(*) = 0 does not depend on the rows before it.
TEST(ModuloComandos, ComandosRespondemEGravamComoOProgramaDePedidosEspera) {
    // `resposta` is the whole answer as tipo|status|message, so a success with no message ends in
    // a bare bar, as in "0|OK|". `preparar` and `conferir` may be nullptr, which makes an empty
    // std::function; calling one would throw, hence the tests before each call.
    struct Caso {
        const char *tipo, *texto;
        std::function<void(ModuloTeste &)> preparar;
        const char *resposta;
        std::function<void(ModuloTeste &)> conferir;
    };
    // Several rows repeat a command type to cover its outcomes, so a failure is told apart by the
    // type and text in the trace together with the expected answer. The order of the rows has no
    // effect on the result.
    const Caso casos[] = {
        {"0", "", [](ModuloTeste &t) { t.caixa.b.Sql("UPDATE PARAMETROS SET GAVETA_TIPO = 1"); }, "0|OK|",
         [](ModuloTeste &t) { ASSERT_EQ(t.impressora->gavetas.size(), 1u); }},
        // Another drawer kind: nothing opens, the answer is still "OK".
        {"0", "", [](ModuloTeste &t) { t.caixa.b.Sql("UPDATE PARAMETROS SET GAVETA_TIPO = 0"); }, "0|OK|",
         [](ModuloTeste &t) { EXPECT_TRUE(t.impressora->gavetas.empty()); }},
        {"0", "",
         [](ModuloTeste &t) {
             // The drawer has to be enabled as kind 1 first: with kind 0 the printer is not asked
             // at all and its error text below could never reach the answer.
             t.caixa.b.Sql("UPDATE PARAMETROS SET GAVETA_TIPO = 1");
             t.impressora->respostaGaveta = "Porta da gaveta não encontrada";
         },
         "0|ERRO|Porta da gaveta não encontrada", nullptr},
        {"2", "", [](ModuloTeste &t) { t.caixa.b.Sql("UPDATE PARAMETROS SET MODULO_NUMPED = 41"); },
         "2|OK|41", [](ModuloTeste &t) { EXPECT_EQ(t.caixa.b.v().NumPedModulo, 41); }},
        {"3", "", [](ModuloTeste &t) { t.caixa.b.Sql("UPDATE PARAMETROS SET MODULO_MIRVENAS_NUMBAT = 7"); },
         "3|OK|7", nullptr},
        {"7", "12",
         [](ModuloTeste &t) {
             // The house number is text, '10A', and must reach the printed form unchanged; a
             // numeric reading would lose the letter.
             t.caixa.b.Sql("INSERT INTO CLIENTE (CODIGO, NOME, CPF, END_NUM, TELEFONE3) VALUES (12, 'ANA', "
                           "'52998224725', '10A', '1133334444')");
         },
         "7|OK|",
         [](ModuloTeste &t) {
             // The ASSERT leaves the lambda when nothing was printed, so the index 0 below is not
             // read from an empty vector.
             ASSERT_EQ(t.impressao->impressos.size(), 1u);
             const auto &i = t.impressao->impressos[0];
             EXPECT_EQ(i.modelo, "InformacoesCliente.fr3");
             EXPECT_EQ(i.variavel("nome"), "ANA");
             EXPECT_EQ(i.variavel("numero"), "10A");
             EXPECT_EQ(i.variavel("telefone3"), "1133334444");
         }},
        {"7", "99", nullptr, "7|ERRO|Cliente 99 não encontrado.", nullptr},
        {"8", "", nullptr, "8|OK|",
         [](ModuloTeste &t) {
             EXPECT_EQ(t.janelas->abertas, std::vector<std::string>{"FechamentoCaixa"});
             // The order is the point: the timer goes off before the main screen is hidden and
             // comes back on only after it is shown again, so no further command is polled while
             // the closing window is up.
             EXPECT_EQ(t.tela.eventos,
                       (std::vector<std::string>{"tmrModulo off", "Ocultar", "Exibir", "tmrModulo on"}));
         }},
        {"13", "", nullptr, "13|OK|",
         [](ModuloTeste &t) {
             EXPECT_EQ(t.janelas->abertas, std::vector<std::string>{"FechamentoOperador"});
         }},
        {"9", "50,00;troco do dia", nullptr, "9|OK|",
         [](ModuloTeste &t) {
             EXPECT_EQ(t.caixa.texto("SELECT DESCRICAO FROM NAO_FISCAL"), "SANGRIA");
             // Amounts are compared as whole cents, which keeps the check independent of how the
             // database writes decimals: 50,00 becomes 50 * 100 = 5000.
             EXPECT_EQ(t.caixa.texto("SELECT CAST(VALOR * 100 AS INTEGER) FROM NAO_FISCAL"), "5000");
             EXPECT_EQ(t.caixa.texto("SELECT MOTIVO FROM NAO_FISCAL"), "troco do dia");
             EXPECT_FALSE(t.caixa.vias.empty());
         }},
        {"10", "1.234,5;fundo", nullptr, "10|OK|",
         [](ModuloTeste &t) {
             EXPECT_EQ(t.caixa.texto("SELECT DESCRICAO FROM NAO_FISCAL"), "SUPRIMENTO");
             // The dot groups thousands and the comma starts the decimals: "1.234,5" is 1234.5, so
             // 123450 cents. Reading the dot as a decimal point would give another amount.
             EXPECT_EQ(t.caixa.texto("SELECT CAST(VALOR * 100 AS INTEGER) FROM NAO_FISCAL"), "123450");
         }},
        // Both parts are needed, and a value.
        {"9", "50,00", nullptr, "9|ERRO|Comando sem valor e motivo (valor;motivo): '50,00'",
         [](ModuloTeste &t) { EXPECT_EQ(t.caixa.n("SELECT COUNT(*) FROM NAO_FISCAL"), 0); }},
        {"10", "abc;fundo", nullptr, "10|ERRO|'abc' não é um valor numérico válido",
         [](ModuloTeste &t) { EXPECT_EQ(t.caixa.n("SELECT COUNT(*) FROM NAO_FISCAL"), 0); }},
        {"14", "", nullptr, "14|OK|",
         [](ModuloTeste &t) {
             // Minimising leaves out the Ocultar and Exibir pair of the closing commands, but the
             // timer is still stopped and restarted around it.
             EXPECT_EQ(t.tela.eventos,
                       (std::vector<std::string>{"tmrModulo off", "Minimizar", "tmrModulo on"}));
         }},
        {"16", "", nullptr, "16|OK|", nullptr},
        // A sale order without its order file.
        {"99", "REALIZAR", nullptr, "-1|OK|", nullptr},
        {"1", "", [](ModuloTeste &t) { t.fiscal->codigo = 108; }, "1|ERRO|Erro de status : 'SEFAZ OFFLINE'",
         nullptr},
        {"1", "", nullptr, "1|OK|", nullptr},
        {"4", "", nullptr, "4|ERRO|Erro de cancelamento de cupom : 'SEFAZ OFFLINE'", nullptr},
    };
    // The "7" passed below is the number in the command file's name, the same for all rows, and is
    // unrelated to the command type.
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.texto);
        ModuloTeste t;
        if (c.preparar)
            c.preparar(t);
        // The module's log is printed when the answer differs, since it often holds the error that
        // led there.
        EXPECT_EQ(t.Comando("7", c.tipo, c.texto), c.resposta) << t.Log();
        // Answered or failed, the command file is gone.
        EXPECT_FALSE(t.Existe(t.pasta() + "/COMANDO7.xml"));
        if (c.conferir)
            c.conferir(t);
    }
}

// With a coupon open the closings, the withdrawal and the supply are refused as their keys refuse them,
// in the answer's error form, and nothing is opened or recorded.
TEST(ModuloComandos, FechamentosSangriaESuprimentoComCupomAbertoSaoRecusados) {
    // No setup or check functions are needed here: the refusal must leave the same untouched state
    // for all four commands, so the loop checks it once for all.
    struct Caso {
        const char *tipo, *texto, *resposta;
    };
    const Caso casos[] = {
        {"8", "", "8|ERRO|CUPOM ABERTO! FINALIZE-O ANTES DO FECHAMENTO"},
        {"13", "", "13|ERRO|CUPOM ABERTO!"},
        {"9", "50,00;troco do dia", "9|ERRO|CUPOM ABERTO! FINALIZE-O ANTES DA SANGRIA"},
        {"10", "1.234,5;fundo", "10|ERRO|CUPOM ABERTO! FINALIZE-O ANTES DO SUPRIMENTO"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tipo);
        ModuloTeste t;
        // Puts the session's coupon in the open state without selling anything, which is enough
        // for the commands to be refused.
        t.sessao->cupom.FlagsAbertura();
        EXPECT_EQ(t.Comando("7", c.tipo, c.texto), c.resposta) << t.Log();
        EXPECT_TRUE(t.janelas->abertas.empty());
        // Only the timer events appear: the refusal comes before the screen is hidden. The timer
        // must be on again even after an error, or no later command would be read.
        EXPECT_EQ(t.tela.eventos, (std::vector<std::string>{"tmrModulo off", "tmrModulo on"}));
        EXPECT_EQ(t.caixa.n("SELECT COUNT(*) FROM NAO_FISCAL"), 0);
        EXPECT_TRUE(t.caixa.vias.empty());
        // A refused command must not close or reset the sale in progress, so the coupon is still
        // open at the end.
        EXPECT_TRUE(t.sessao->cupom.Aberto());
    }
}

// Follows one drink order from its PED file to the printed ticket, then the two variations: a size
// for which nothing is made, and a till with no kitchen printer.
TEST(ModuloComandos, BatidoImprimeOTicketResponderRealizarEDepoisOK) {
    ModuloTeste t;
    // This value is expected back on the ticket as `numbatido`, 15.
    t.caixa.b.Sql("UPDATE PARAMETROS SET MODULO_NUMPED = 15");
    // The two printers get different names so that the ticket shows which one was chosen. With
    // both set, the kitchen one wins.
    t.caixa.b.contexto->principal.PortaImpressora = "RECIBO";
    t.caixa.b.contexto->principal.PortaImpressoraCozinha = "COZINHA";
    const std::string ped = "<ZORVANA><item><tamanho>G</tamanho><batido><tipo>AÇAÍ</tipo></batido>"
                            "<Frutas><f><nome>BANANA</nome></f><f><nome>MORANGO</nome></f></Frutas>"
                            "<extras><e><descricao>GRANOLA</descricao></e></extras></item></ZORVANA>";
    // The drink file is tied to its command by number: command 31 reads PED31.xml. It must be in
    // place before the command is written, since one tick handles both.
    t.Arquivo(t.pasta(), "PED31.xml", ped);
    EXPECT_EQ(t.Comando("31", "5"), "5|OK|");
    // Comando returns only the last answer. The earlier "REALIZAR" is visible just in `respostas`,
    // which keeps the answers in the order they were given.
    EXPECT_EQ(t.modulo->respostas, (std::vector<std::string>{"5|REALIZAR|", "5|OK|"}));
    ASSERT_EQ(t.impressao->impressos.size(), 1u);
    const auto &i = t.impressao->impressos[0];
    EXPECT_EQ(i.modelo, "impmirvenasBatido.fr3");
    EXPECT_EQ(i.impressora, "COZINHA");
    EXPECT_EQ(i.variavel("classebatido"), "AÇAÍ");
    EXPECT_EQ(i.variavel("tamanhobatido"), "G");
    // Each entry is followed by ", ", the last one too, so the list ends in a comma and a space.
    // The printed form receives it that way.
    EXPECT_EQ(i.variavel("listafrutas"), "BANANA, MORANGO, ");
    EXPECT_EQ(i.variavel("listaextras"), "GRANOLA, ");
    EXPECT_EQ(i.variavel("numbatido"), "15");
    // The drink file is removed once its ticket is printed, so the order is not made twice.
    EXPECT_FALSE(t.Existe(t.pasta() + "/PED31.xml"));

    // Size "X": nothing made, the drink file stays, only the final "OK". Without a kitchen printer the
    // receipt printer takes the ticket.
    t.caixa.b.contexto->principal.PortaImpressoraCozinha.clear();
    t.Arquivo(t.pasta(), "PED32.xml",
              "<ZORVANA><item><tamanho>X</tamanho><batido><tipo>AÇAÍ</tipo></batido></item></ZORVANA>");
    EXPECT_EQ(t.Comando("32", "5"), "5|OK|");
    // Still 1, the ticket of order 31: size X added none.
    EXPECT_EQ(t.impressao->impressos.size(), 1u);
    EXPECT_TRUE(t.Existe(t.pasta() + "/PED32.xml"));
    // The same drink as the first order, now with the kitchen printer's name empty, so the only
    // difference in the outcome is the printer.
    t.Arquivo(t.pasta(), "PED33.xml", ped);
    EXPECT_EQ(t.Comando("33", "5"), "5|OK|");
    ASSERT_EQ(t.impressao->impressos.size(), 2u);
    EXPECT_EQ(t.impressao->impressos[1].impressora, "RECIBO");
}

// The order program's new customer takes the till's own band of codes, which no import replaces.
TEST(ModuloComandos, NovoClienteDoCliXmlComOCodigoSeguinte) {
    ModuloTeste t;
    // Two customers, one on each side of the band. The next code comes from the high one,
    // 2000000040 + 1 = 2000000041; code 40 neither sets the next number nor is touched.
    t.caixa.b.Sql("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (40, 'JA EXISTE')");
    t.caixa.b.Sql("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (2000000040, 'DO CAIXA')");
    // The customer file sits in the module's folder, not beside the commands, and its name carries
    // no number, so command 8 finds it without any link between the two.
    t.Arquivo(t.pastaModulo(), "CLI.xml",
              "<ZORVANA><nome>JOÃO DA SILVA</nome><cpf>52998224725</cpf><cep>01001000</cep><endereco>RUA A"
              "</endereco><numero>5</numero><complemento>AP 1</complemento><bairro>SÉ</bairro><cidade>SÃO "
              "PAULO</cidade><uf>SP</uf><telefone1>111</telefone1><telefone2>222</telefone2></ZORVANA>");
    EXPECT_EQ(t.Comando("8", "6"), "6|OK|");
    EXPECT_EQ(t.modulo->respostas, (std::vector<std::string>{"6|REALIZAR|", "6|OK|"}));
    EXPECT_EQ(t.caixa.texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 2000000041"), "JOÃO DA SILVA");
    // Joining the columns checks them in one query. In SQL a NULL makes the whole `||` chain NULL,
    // so a single field left unset fails the comparison.
    EXPECT_EQ(t.caixa.texto("SELECT END_NUM || '/' || BAIRRO || '/' || CIDADE || '/' || TELEFONE2 || '/' || "
                            "SITUACAO || '/' || EX FROM CLIENTE WHERE CODIGO = 2000000041"),
              "5/SÉ/SÃO PAULO/222/1/0");
    EXPECT_FALSE(t.Existe(t.pastaModulo() + "/CLI.xml"));
    // Without CLI.xml the command does nothing.
    EXPECT_EQ(t.Comando("9", "6"), "6|OK|");
    // The two customers inserted at the start plus the new one: the second command 6 added nobody.
    EXPECT_EQ(t.caixa.n("SELECT COUNT(*) FROM CLIENTE"), 3);
}

// Stock movements: a row per known product with its whole name and unit, the unknown one skipped.
TEST(ModuloComandos, MovimentosDeEstoqueGravamBaixaItens) {
    ModuloTeste t;
    // The long name and the five-letter unit would show up any shortening on the way to
    // BAIXA_ITENS.
    Produto(t, "000012", "789000000012", "REFRIGERANTE DE COLA GARRAFA PET 2 LITROS", 7.5, "GARRA");
    // The movement numbers start here: the first row is stored under '30/PBE'.
    t.caixa.b.Sql("UPDATE SEQUENCIA SET BAIXA = 30");
    // "12" and "0012" both lead to the product stored as "000012", so the match ignores how many
    // leading zeros the order program writes. 999 exists nowhere and must not stop the movement
    // after it.
    t.Arquivo(
        t.pastaModulo(), "MOVESTQ.xml",
        "<ZORVANA><m><c>12</c><q>2,5</q></m><m><c>999</c><q>1</q></m><m><c>0012</c><q>1</q></m></ZORVANA>");
    EXPECT_EQ(t.Comando("1", "15"), "15|OK|");
    EXPECT_EQ(t.caixa.n("SELECT COUNT(*) FROM BAIXA_ITENS"), 2);
    EXPECT_EQ(
        t.caixa.texto("SELECT CODPRODUTO || '|' || PRODUTO || '|' || UNIDADE || '|' || EX FROM BAIXA_ITENS "
                      "WHERE CODBAIXA = '30/PBE'"),
        "000012|REFRIGERANTE DE COLA GARRAFA PET 2 LITROS|GARRA|0");
    // The total is quantity times the sale price: 2,5 * 7.5 = 18.75, or 1875 cents, and the unit
    // price 7.5 is 750.
    EXPECT_EQ(
        t.caixa.texto("SELECT CAST(TOTAL * 100 AS INTEGER) || '|' || CAST(UNITARIO * 100 AS INTEGER) FROM "
                      "BAIXA_ITENS WHERE CODBAIXA = '30/PBE'"),
        "1875|750");
    // Only recorded movements use up a number: 30 plus the two rows gives 32. The skipped product
    // left no gap.
    EXPECT_EQ(t.caixa.n("SELECT BAIXA FROM SEQUENCIA"), 32);
    EXPECT_FALSE(t.Existe(t.pastaModulo() + "/MOVESTQ.xml"));
}

// Order numbers within the till's period only; 12 reprints the number after the one given; a number
// nobody carries is an error and never the latest coupon.
TEST(ModuloComandos, CancelamentoEReimpressaoPeloNumeroDoPedido) {
    ModuloTeste t;
    const QDateTime agora = QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5)); // the fake clock
    // The till was opened the evening before, so its period runs over midnight. Comparing days
    // alone would either lose the morning's sales or take in those made before the opening.
    t.caixa.b.contexto->principal.DataAbertura = QDateTime(QDate(2026, 12, 13), QTime(18, 0));
    // Order 41 is on two coupons on purpose. Only 000051 is later than the opening at 18:00, so it
    // is the one that must be found.
    Cupom(t, "000050", 41, QDateTime(QDate(2026, 12, 13), QTime(17, 0))); // before the opening
    Cupom(t, "000051", 41, QDateTime(QDate(2026, 12, 14), QTime(7, 0)));  // next morning: in the period
    Cupom(t, "000052", 42, agora.addSecs(-60));
    std::vector<std::string> cancelados, reimpressos;
    // Stands in for the real cancellation: it notes the coupon number it was handed and reports
    // success, so the test sees exactly which coupon was chosen.
    t.modulo->CancelaCupomFechado = [&](const std::string &n) {
        cancelados.push_back(n);
        return true;
    };
    // Reports failure, which turns the answer into an error, yet the number is noted first, so the
    // choice of coupon can still be checked.
    t.modulo->ReimprimeCupomFechado = [&](const std::string &n) {
        reimpressos.push_back(n);
        return false;
    };
    EXPECT_EQ(t.Comando("1", "11", "41"), "11|OK|");
    EXPECT_EQ(cancelados, std::vector<std::string>{"000051"});
    EXPECT_NE(t.Log().find("Mirvenas - Pedido 41 - 000051 Cancelado."), std::string::npos);
    // Command 12 adds one to the number given: 41 looks for order 42, which is coupon 000052.
    EXPECT_EQ(t.Comando("2", "12", "41"), "12|ERRO|Erro de reimpressao de cupom : '?'");
    EXPECT_EQ(reimpressos, std::vector<std::string>{"000052"});
    EXPECT_NE(t.Log().find("Mirvenas - Pedido 42 - 000052 reimpresso."), std::string::npos);

    EXPECT_EQ(t.Comando("3", "11", "77"), "11|ERRO|Pedido 77 não encontrado nas vendas deste caixa.");
    // 42 + 1 = 43, which no coupon carries, although order 42 itself exists.
    EXPECT_EQ(t.Comando("4", "12", "42"), "12|ERRO|Pedido 43 não encontrado nas vendas deste caixa.");
    // An empty text is refused as a number before any coupon is looked up.
    EXPECT_EQ(t.Comando("5", "11", ""), "11|ERRO|'' não é um valor inteiro válido");
    // None of the failed lookups reached the cancellation: 000051 is still the only coupon handed
    // to it.
    EXPECT_EQ(cancelados.size(), 1u);

    // Until the coupon cancellation answers, the seam's refusal is the error text.
    t.modulo->CancelaCupomFechado = [](const std::string &) { return false; };
    // Order 42 is found this time, so the error comes from the refusal itself and not from the
    // lookup.
    EXPECT_EQ(t.Comando("6", "11", "42"), "11|ERRO|Erro de cancelamento de cupom : 'SEFAZ OFFLINE'");
}

TEST(ModuloComandos, ContadoresSoDesteCaixa) {
    ModuloTeste t;
    // This UPDATE has no WHERE, so it must run before the second till's row is inserted;
    // afterwards it would overwrite both tills.
    t.caixa.b.Sql("UPDATE PARAMETROS SET MODULO_NUMPED = 10, MODULO_MIRVENAS_NUMBAT = 5");
    t.caixa.b.Sql(test::linhaParametros(2, "", "", "000002"));
    t.caixa.b.Sql("UPDATE PARAMETROS SET MODULO_NUMPED = 70, MODULO_MIRVENAS_NUMBAT = 9 WHERE COD_CAIXA = 2");
    // The SQL above changes the table only. The session also keeps the order number in memory, so
    // it is brought to the same 10 before the sums.
    t.caixa.b.v().NumPedModulo = 10;
    // The two sums do not count alike: adding 2 to the order number takes 10 to 13, one more than
    // the argument, while -1 on the drink number takes 5 to exactly 4.
    t.sessao->SomaNumPedidoModulo(2);
    t.sessao->SomaNumBatidoModulo(-1);
    EXPECT_EQ(t.caixa.n("SELECT MODULO_NUMPED FROM PARAMETROS WHERE COD_CAIXA = 1"), 13);
    EXPECT_EQ(t.caixa.n("SELECT MODULO_MIRVENAS_NUMBAT FROM PARAMETROS WHERE COD_CAIXA = 1"), 4);
    // The value in memory follows the table, so the next order number read from either is the
    // same.
    EXPECT_EQ(t.caixa.b.v().NumPedModulo, 13);
    // Till 2 keeps its 70 and 9: the sums are limited to the row of the till in use.
    EXPECT_EQ(t.caixa.n("SELECT MODULO_NUMPED FROM PARAMETROS WHERE COD_CAIXA = 2"), 70);
    EXPECT_EQ(t.caixa.n("SELECT MODULO_MIRVENAS_NUMBAT FROM PARAMETROS WHERE COD_CAIXA = 2"), 9);
}

// --- The protocol ---------------------------------------------------------------------------------------

TEST(ModuloProtocolo, ApenasComandoEmMaiusculasUmPorTickOUltimoPrimeiro) {
    // Three valid commands wait together and are answered over three ticks in the order 4, 2, 1.
    // The fourth tick shows that comando3.xml is not merely waiting its turn: the prefix must be
    // in capitals, while the ending may be .xml or .XML.
    ModuloTeste t;
    t.Escrever("1", "16");
    t.Escrever("2", "3");
    t.Arquivo(t.pasta(), "comando3.xml", "<ZORVANA><tipo>16</tipo><texto/></ZORVANA>");
    t.Arquivo(t.pasta(), "COMANDO4.XML", "<ZORVANA><tipo>16</tipo><texto/></ZORVANA>");
    t.Tick();
    EXPECT_EQ(t.Resposta("4"), "16|OK|");
    EXPECT_EQ(t.Resposta("2"), "<sem resposta>");
    t.Tick();
    // The 1 is the drink number a new till starts with in these tests.
    EXPECT_EQ(t.Resposta("2"), "3|OK|1");
    EXPECT_EQ(t.Resposta("1"), "<sem resposta>");
    t.Tick();
    EXPECT_EQ(t.Resposta("1"), "16|OK|");
    t.Tick();
    EXPECT_EQ(t.Resposta("3"), "<sem resposta>");
    EXPECT_TRUE(t.Existe(t.pasta() + "/comando3.xml"));
    // The folders are the till user's own.
    struct stat st {};
    // `st` holds nothing useful unless the call succeeds, so the test stops here otherwise.
    ASSERT_EQ(::stat(t.pasta().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions; 0700 gives the owner full
    // access and group and others none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(t.pastaModulo().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A command file that cannot be read as a command (malformed, nested too deep for the protocol, without
// its nodes) is logged, answered "ERRO" once and set aside: the commands after it go on.
TEST(ModuloProtocolo, ArquivoIlegivelERespondidoEAfastado) {
    // As many unclosed "<a>" as fit just under 350 * 1024 bytes: 358400 / 3 - 10 = 119456 of them,
    // 358368 bytes, and 358387 with the root tags. The nesting is to be refused for its depth
    // before the missing end tags are noticed.
    const std::string profundo = "<ZORVANA>" + repetir("<a>", 350 * 1024 / 3 - 10) + "</ZORVANA>";
    // `mensagem` is only how the error begins; what follows may be the XML reader's own wording,
    // which the test does not pin down.
    struct Caso {
        std::string conteudo;
        const char *mensagem;
    };
    // In order: a root that is never closed, a command without `texto`, the right nodes under
    // another root, a document type with an entity, and nesting that is too deep. The first two
    // words of the message tell whether the XML failed to parse or parsed without the expected
    // nodes.
    const Caso casos[] = {
        {"<ZORVANA><tipo>3</tipo>", "Node não encontrada. "},
        {"<ZORVANA><tipo>3</tipo></ZORVANA>", "Problema na leitura de comando. Node"},
        {"<OUTRO><tipo>3</tipo><texto/></OUTRO>", "Problema na leitura de comando. Node"},
        {"<!DOCTYPE z [<!ENTITY a \"b\">]><ZORVANA><tipo>3</tipo><texto>&a;</texto></ZORVANA>",
         "Node não encontrada. XML com DTD"},
        {profundo, "Node não encontrada. XML com elementos aninhados demais."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensagem);
        ModuloTeste t;
        entregar(t.pasta(), "COMANDO5.xml", c.conteudo);
        // A good command waits beside the bad one, to show that the bad one does not block it.
        t.Escrever("1", "16");
        // The log only grows, so cutting off its earlier length leaves just what this tick wrote.
        const auto antes = t.Log();
        t.Tick();
        const std::string log = t.Log().substr(antes.size());
        EXPECT_NE(log.find(std::string("Erro operacional -1: ") + c.mensagem), std::string::npos) << log;
        EXPECT_NE(log.find("Arquivo do módulo afastado: COMANDO5.xml"), std::string::npos) << log;
        // rfind with position 0 can match only at the very start, so this checks that the answer
        // begins with the text. The -1 takes the place of the command type.
        EXPECT_EQ(t.Resposta("5").rfind(std::string("-1|ERRO|") + c.mensagem, 0), 0u) << t.Resposta("5");
        EXPECT_FALSE(t.Existe(t.pasta() + "/COMANDO5.xml"));
        EXPECT_TRUE(t.Existe(t.pastaModulo() + "/errors/COMANDO5.xml"));
        // back() on an empty vector is undefined, so the test must stop here if no event was
        // recorded.
        ASSERT_FALSE(t.tela.eventos.empty());
        EXPECT_EQ(t.tela.eventos.back(), "tmrModulo on");
        // The next command runs at the next tick.
        t.Tick();
        EXPECT_EQ(t.Resposta("1"), "16|OK|");
    }
    ModuloTeste t;
    // Well-formed XML with all its nodes, but a type that is not an integer. The answer needs that
    // type as well, so writing the error answer fails in turn, which is the third log entry
    // checked below.
    t.Arquivo(t.pasta(), "COMANDO6.xml", "<ZORVANA><tipo>abc</tipo><texto/></ZORVANA>");
    t.Tick();
    const std::string log = t.Log();
    EXPECT_NE(log.find("Erro Modulo modulo: Comando(abc) 'abc' não é um valor"), std::string::npos) << log;
    EXPECT_NE(log.find("Erro Modulo modulo: 'abc' não é um valor inteiro válido"), std::string::npos) << log;
    EXPECT_NE(log.find("Erro ao gerar Erro(kkk): 'abc' não é um valor inteiro válido"), std::string::npos)
        << log;
}

// A command file over the size limit, or one whose failure cannot even be answered (a tipo that is no
// number), is set aside at once: the commands after it run at the next ticks, and it is logged once.
TEST(ModuloProtocolo, ComandoGrandeOuSemRespostaNaoPrendeAFila) {
    // The padding alone is as long as the limit, so with the tags around it the file is over the
    // limit whatever the constant is set to.
    const std::string grande =
        "<ZORVANA><tipo>16</tipo><texto>" + std::string(kTamanhoMaximoXml, ' ') + "</texto></ZORVANA>";
    struct Caso {
        std::string conteudo;
        const char *resposta, *log;
    };
    // The first row can still be answered, under type -1. The second has no usable type, so no
    // answer file appears and the log is the only trace of it.
    const Caso casos[] = {
        {grande, "-1|ERRO|Arquivo XML maior que o permitido.",
         "Arquivo do módulo afastado: COMANDO5.xml (Arquivo XML maior que o permitido.)"},
        {"<ZORVANA><tipo>abc</tipo><texto/></ZORVANA>", "<sem resposta>",
         "Arquivo do módulo afastado: COMANDO5.xml ('abc' não é um valor inteiro válido"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.log);
        ModuloTeste t;
        entregar(t.pasta(), "COMANDO5.xml", c.conteudo);
        t.Escrever("1", "16");
        t.Tick();
        EXPECT_EQ(t.Resposta("5"), c.resposta);
        EXPECT_NE(t.Log().find(c.log), std::string::npos) << t.Log();
        EXPECT_TRUE(t.Existe(t.pastaModulo() + "/errors/COMANDO5.xml"));
        t.Tick();
        EXPECT_EQ(t.Resposta("1"), "16|OK|");
        // Both files are dealt with by now. Comparing the log's size over one more tick shows that
        // the file set aside is not picked up and reported again.
        const auto antes = t.Log().size();
        t.Tick();
        EXPECT_EQ(t.Log().size(), antes) << "nothing left to read";
    }
    // A customer file over the limit: the command answers "ERRO" and the file is set aside.
    ModuloTeste t;
    entregar(t.pastaModulo(), "CLI.xml",
             "<ZORVANA><nome>" + std::string(kTamanhoMaximoXml, 'A') + "</nome></ZORVANA>");
    // The command file itself was read correctly, so the error goes out under its own type, 6, and
    // not under -1.
    EXPECT_EQ(t.Comando("2", "6"), "6|ERRO|Arquivo XML maior que o permitido.");
    EXPECT_FALSE(t.Existe(t.pastaModulo() + "/CLI.xml"));
    EXPECT_TRUE(t.Existe(t.pastaModulo() + "/errors/CLI.xml"));
}

// The order program's other files read as XML: the protocol's few levels, never a file nested deeper.
TEST(ModuloProtocolo, XmlAninhadoDemaisERecusado) {
    // Walks root, a, b and reads c, four levels in all. at() throws if a level is missing, so a
    // wrong tree fails the test instead of reading out of range.
    EXPECT_EQ(
        LerXmlTexto("<ZORVANA><a><b><c>x</c></b></a></ZORVANA>").filhos.at(0).filhos.at(0).TextoFilho("c"),
        "x");
    // The limit counts the root and is inclusive: exactly kProfundidadeMaximaXml levels are
    // accepted, and one more, below, is refused.
    const std::string raso = repetir("<a>", kProfundidadeMaximaXml) + repetir("</a>", kProfundidadeMaximaXml);
    EXPECT_NO_THROW(LerXmlTexto(raso));
    const std::string fundo =
        repetir("<a>", kProfundidadeMaximaXml + 1) + repetir("</a>", kProfundidadeMaximaXml + 1);
    EXPECT_THROW(LerXmlTexto(fundo), EModulo);
    // Far beyond the limit and never closed: it too has to end in an ordinary EModulo that callers
    // can catch.
    EXPECT_THROW(LerXmlTexto(repetir("<a>", 100000)), EModulo);
}

// A link or a name that could leave the folder is never read, answered or deleted; the link is set aside
// (the file it points at stays as it was).
TEST(ModuloProtocolo, LinkEIdentificadorInseguroNaoTocamNada) {
    ModuloTeste t;
    // No tick has run yet, and the link below can only be created in a folder that exists.
    std::filesystem::create_directories(t.pasta());
    // The target holds a complete command, so following the link would start it and show up in the
    // screen's events.
    const std::string alvo = t.caixa.b.pasta() + "/segredo.xml";
    std::ofstream(alvo) << "<ZORVANA><tipo>0</tipo><texto/></ZORVANA>";
    std::filesystem::create_symlink(alvo, t.pasta() + "/COMANDO9.xml");
    // Between "COMANDO" and ".xml" the identifier is "..", which IdentificadorSeguro refuses.
    t.Arquivo(t.pasta(), "COMANDO...xml", "<ZORVANA><tipo>16</tipo><texto/></ZORVANA>");
    // Two ticks, so that a refusal repeated at each tick would appear twice in the log.
    t.Tick();
    t.Tick();
    const std::string afastados = t.pastaModulo() + "/errors";
    // is_symlink looks at the entry itself: the link was moved as a link, and no copy of its
    // target was made.
    EXPECT_TRUE(std::filesystem::is_symlink(afastados + "/COMANDO9.xml"));
    EXPECT_EQ(ler(alvo), "<ZORVANA><tipo>0</tipo><texto/></ZORVANA>");
    EXPECT_TRUE(t.Existe(t.pasta() + "/COMANDO...xml"));
    // The file with the refused name is all that is left: no answer was written for either of the
    // two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.pasta()), {}), 1);
    EXPECT_TRUE(t.tela.eventos.empty()); // no command started
    // Logged once each, not at every tick.
    const std::string log = t.Log();
    EXPECT_NE(
        log.find("Arquivo de comando recusado: COMANDO9.xml é um link, não um arquivo comum; movido para "),
        std::string::npos)
        << log;
    // The first and the last occurrence are at the same place, so the name appears once in the
    // whole log.
    EXPECT_EQ(log.find("COMANDO9.xml"), log.rfind("COMANDO9.xml"));
}

// Every file the order program hands over (command, drink, customer, stock movements) must be a regular
// file: a link, a pipe or a folder under its name is never opened, is logged once and set aside, and a
// command that needed it answers "ERRO".
TEST(ModuloProtocolo, ArquivosDoModuloQueNaoSaoArquivosComunsSaoAfastados) {
    enum Tipo { Link, Pipe, Pasta };
    // A row describes an object placed under a name the module reads. With a `tipoComando` the
    // file is reached through that command; without one the tick finds it itself, except ENV4.xml,
    // which the loop recognises by name.
    struct Caso {
        const char *nome;
        bool naPastaDoModulo; // CLI.xml and MOVESTQ.xml sit one folder up
        Tipo tipo;
        const char *tipoComando; // the command that reads it ("" for the command file itself)
        const char *descricao;
    };
    const Caso casos[] = {
        {"COMANDO4.xml", false, Pipe, "", "um pipe"},
        {"COMANDO4.xml", false, Pasta, "", "uma pasta"},
        {"PED4.xml", false, Link, "5", "um link"},
        {"PED4.xml", false, Pipe, "5", "um pipe"},
        {"CLI.xml", true, Link, "6", "um link"},
        {"MOVESTQ.xml", true, Pasta, "15", "uma pasta"},
        // The sale order's file, read by command 99 through LerArquivoEntregue.
        {"ENV4.xml", false, Link, "", "um link"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.nome) + " " + c.descricao);
        ModuloTeste t;
        std::filesystem::create_directories(t.pasta());
        const std::string pasta = c.naPastaDoModulo ? t.pastaModulo() : t.pasta();
        const std::string caminho = pasta + "/" + c.nome;
        const std::string alvo = t.caixa.b.pasta() + "/fora.xml";
        // Content that would pass as a drink file. If a link were followed, a ticket could be
        // printed, which the empty `impressos` below rules out.
        std::ofstream(alvo)
            << "<ZORVANA><a><tamanho>G</tamanho><batido><tipo>X</tipo></batido></a></ZORVANA>";
        switch (c.tipo) {
        case Link:
            std::filesystem::create_symlink(alvo, caminho);
            break;
        case Pipe:
            // Opening a pipe for reading normally waits for a writer, and there is none here, so a
            // module that opened it would hang. Its kind has to be found out without opening it.
            ASSERT_EQ(mkfifo(caminho.c_str(), 0600), 0);
            break;
        case Pasta:
            std::filesystem::create_directory(caminho);
            break;
        }
        // Asks the database anew at each call, so the counts before and after can be compared. It
        // gives -1 if the query returns no row.
        const auto clientes = [&t] {
            platform::db::Query q(*t.caixa.b.conexao, "SELECT COUNT(*) FROM CLIENTE");
            q.exec();
            return q.next() ? q.value(0).toLongLong() : -1;
        };
        const long long antes = clientes();
        // Must come before the test of `tipoComando`, which is empty for this row and would send
        // it to the plain tick, where no command reads the file.
        if (std::string(c.nome) == "ENV4.xml") {
            EXPECT_THROW(t.modulo->LerArquivoEntregue(caminho), EModulo);
            EXPECT_EQ(t.modulo->LerArquivoEntregue(caminho), std::nullopt); // set aside: no longer there
        } else if (*c.tipoComando) {
            EXPECT_EQ(t.Comando("4", c.tipoComando),
                      std::string(c.tipoComando) + "|ERRO|Arquivo recusado: " + c.nome);
        } else {
            t.Tick();
            EXPECT_TRUE(t.tela.eventos.empty()); // no command started
        }
        // One more tick after the refusal: an object left in its place would be met again and
        // logged a second time.
        t.Tick();
        // symlink_status examines the entry and not what it points at. Following the link would
        // say whether fora.xml exists, which is not the question.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(caminho)));
        EXPECT_TRUE(
            std::filesystem::exists(std::filesystem::symlink_status(t.pastaModulo() + "/errors/" + c.nome)));
        EXPECT_TRUE(t.impressao->impressos.empty());
        EXPECT_EQ(clientes(), antes);
        const std::string log = t.Log();
        const std::string linha =
            std::string(c.nome) + " é " + c.descricao + ", não um arquivo comum; movido para";
        const auto p = log.find(linha);
        EXPECT_NE(p, std::string::npos) << log;
        // Searches again from just after the first match, so a second report of the same file
        // fails the test.
        EXPECT_EQ(log.find(linha, p + 1), std::string::npos) << log; // once
    }
}

// The answer file as the order program parses it: declared utf-8, indented, three children in order.
TEST(ModuloProtocolo, RespostaEmUtf8Indentada) {
    ModuloTeste t;
    t.caixa.b.Sql("UPDATE PARAMETROS SET MODULO_NUMPED = 5");
    // The returned text is ignored: this test is about the file itself, so it reads the bytes from
    // disk.
    t.Comando("77", "2");
    // An exact comparison, so the two-space indentation, the order of the three children and the
    // final line end are all part of what is fixed here.
    EXPECT_EQ(ler(t.pasta() + "/RESPOSTA77.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                  "<ZORVANA>\n"
                                                  "  <tipo>2</tipo>\n"
                                                  "  <resposta>OK</resposta>\n"
                                                  "  <mensagem>5</mensagem>\n"
                                                  "</ZORVANA>\n");
}

TEST(ModuloRotinas, NormalizaInteiroEDecimais) {
    // The number is rewritten in its plain form: leading zeros go and the sign stays. Trailing
    // letters and an empty text are errors and are not read as 7 or 0.
    EXPECT_EQ(NormalizaInteiro("007"), "7");
    EXPECT_EQ(NormalizaInteiro("-3"), "-3");
    EXPECT_THROW(NormalizaInteiro("7a"), EModulo);
    EXPECT_THROW(NormalizaInteiro(""), EModulo);
    EXPECT_DOUBLE_EQ(LerDecimalRegional("1.234,5"), 1234.5);
    // Dots are accepted as thousands marks, as in the line above, but not at arbitrary places.
    EXPECT_THROW(LerDecimalRegional("12.5.1"), EModulo);
    // The reverse direction: a decimal comma, no padding zeros and no comma at all for a whole
    // number, so 12.5 gives "12,5" and 10 gives "10".
    EXPECT_EQ(TextoNumero(12.5), "12,5");
    EXPECT_EQ(TextoNumero(10), "10");
    EXPECT_EQ(TextoNumero(0.125), "0,125");
    // The digest comes as 32 hexadecimal digits in lower case; a comparison with upper-case text
    // would fail.
    EXPECT_EQ(MD5Texto("1234"), "81dc9bdb52d04dc20036dbd8313ed055");
    // Letters, digits, hyphen and underscore pass. Dots, slashes and an empty text do not, because
    // the identifier becomes part of file names such as RESPOSTA77.xml and must not lead to
    // another folder.
    EXPECT_TRUE(IdentificadorSeguro("a-1_B"));
    EXPECT_FALSE(IdentificadorSeguro(".."));
    EXPECT_FALSE(IdentificadorSeguro("a/b"));
    EXPECT_FALSE(IdentificadorSeguro(""));
}

} // namespace
} // namespace zv::orders
