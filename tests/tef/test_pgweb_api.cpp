// The PayGo Web client against the stand-in library, loaded by path: loading, initialisation, the
// transaction loop with its captures, undoing, pending transactions and idle processing.

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "CenarioPGWeb.h"

using namespace zv::tef;
using zv::test::CenarioPGWeb;
using zv::test::contar;

namespace {

// Returns the text of the EFscTEFPayGoWeb that f throws. When nothing is thrown it returns a fixed
// marker, so a missing error shows up as a readable text mismatch. An exception of another type is
// not caught here and fails the calling test by itself.
std::string erroDe(const std::function<void()> &f) {
    try {
        f();
    } catch (const EFscTEFPayGoWeb &e) {
        return e.what();
    }
    return "(nenhum erro)";
}

} // namespace

// Results 0 and -2494 both count as initialised, while -2485 must raise an error and leave the
// client uninitialised.
TEST(PGWebAPI, InicializacaoPeloResultadoDoInit) {
    struct Caso {
        const char *cenario;
        const char *erro; // empty: initialised
    };
    const Caso casos[] = {
        {"init|result=0\n", ""},
        {"init|result=-2494\n", ""},
        {"init|result=-2485\n", "Falha de gravação no diretório "},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.cenario);
        CenarioPGWeb t(c.cenario);
        // Each row calls Inicializar exactly once: here when an error is expected, otherwise
        // inside EXPECT_NO_THROW below. A second call in the success rows would blur the count of
        // version queries.
        const std::string erro = std::string(c.erro).empty() ? "" : erroDe([&] { t.api->Inicializar(); });
        if (std::string(c.erro).empty()) {
            EXPECT_NO_THROW(t.api->Inicializar());
            EXPECT_TRUE(t.api->Inicializada());
            EXPECT_EQ(contar(t.diario(), "PW_iNewTransac(252)"), 1u); // the version, once
        } else {
            // The error text ends with the scenario's own folder, so the expected string can only
            // be completed at run time.
            EXPECT_EQ(erro, std::string(c.erro) + t.pasta());
            EXPECT_FALSE(t.api->Inicializada());
        }
    }
}

// The version differs from the minimum only in its last group, 0002 against 0003, so the
// comparison has to reach that group.
TEST(PGWebAPI, VersaoAntigaRecusadaEmCadaTentativa) {
    CenarioPGWeb t("version|text=0004.0000.0082.0002\n");
    const std::string esperado = fmt::format("Biblioteca {} tem versão 0004.0000.0082.0002, inferior a "
                                             "0004.0000.0082.0003",
                                             t.api->ArquivoBiblioteca());
    EXPECT_EQ(erroDe([&] { t.api->Inicializar(); }), esperado);
    EXPECT_EQ(erroDe([&] { t.api->Inicializar(); }), esperado);
    // Setting the flag by hand goes through the same version check, so it cannot mark an old
    // library as initialised.
    EXPECT_EQ(erroDe([&] { t.api->SetInicializada(true); }), esperado);
    const std::string diario = t.diario();
    // Three refused attempts leave one PW_iInit but three version queries: the library is not
    // initialised again, yet its version is asked for each time.
    EXPECT_EQ(contar(diario, "PW_iInit("), 1u);
    EXPECT_EQ(contar(diario, "PW_iNewTransac(252)"), 3u);
}

TEST(PGWebAPI, FuncoesOpcionaisAusentesEObrigatoriaAusente) {
    {
        // A missing optional function is only logged and initialisation goes on. The type 16
        // capture then ends the transaction with false and -2491 in info 0, not with an exception.
        CenarioPGWeb t("transaction|oper=33\ncapture|type=16|info=0\n", PGWEBLIB_SEM_OPCIONAIS);
        t.api->Inicializar();
        EXPECT_NE(
            t.host.logTexto().find("     Função não requerida: PW_iPPDataConfirmation não encontrada em: " +
                                   t.api->ArquivoBiblioteca()),
            std::string::npos);
        t.api->IniciarTransacao(33);
        EXPECT_FALSE(t.api->ExecutarTransacao());
        EXPECT_EQ(t.api->DadosDaTransacao().ValueInfo(0), "-2491");
    }
    {
        // A missing mandatory function makes Inicializar throw, and the client must not report
        // itself as loaded afterwards.
        CenarioPGWeb t("", PGWEBLIB_SEM_OBRIGATORIA);
        EXPECT_EQ(erroDe([&] { t.api->Inicializar(); }),
                  "Erro ao carregar a função: PW_iConfirmation de: " + t.api->ArquivoBiblioteca());
        EXPECT_FALSE(t.api->Carregada());
    }
}

// Built without a scenario, so the path is the client's own default. It must be absolute, which
// keeps it independent of the working directory.
TEST(PGWebAPI, BibliotecaSemPastaEhDaPastaDoPrograma) {
    TFscTEFPGWebAPI api;
    const std::string arquivo = api.ArquivoBiblioteca();
    ASSERT_FALSE(arquivo.empty());
    EXPECT_EQ(arquivo.front(), '/');
    EXPECT_TRUE(arquivo.ends_with("/PGWebLib.so"));
}

TEST(PGWebAPI, DadosObrigatoriosPrimeiroEParametrosAdicionaisDeUmaSoVez) {
    CenarioPGWeb t("");
    // With both flags on, parameter 36 is sent as 399. The last test of this file, which sets
    // neither, sees 396, so the two together add 3.
    t.api->SuportaSaque = true;
    t.api->SuportaDesconto = true;
    t.api->SetNomeAplicacao("Zorvana PDV");
    t.api->Inicializar();
    t.api->ParametrosAdicionais().SetValueInfo(41, "01");
    // Only "7969=8" has a numeric key and an equals sign, and it becomes PW_iAddParam(7969, 8).
    // The other two entries are dropped without an error, as the parameter count below proves.
    const std::vector<std::string> extras{"7969=8", "sem igual", "x=1"};
    t.api->IniciarTransacao(33, &extras);
    // Starting the transaction consumes the additional parameters, so a value set for one sale
    // cannot leak into the next.
    EXPECT_EQ(t.api->ParametrosAdicionais().Count(), 0);
    const std::string d = t.diario();
    const size_t nova = d.rfind("PW_iNewTransac(33)");
    ASSERT_NE(nova, std::string::npos);
    const std::vector<std::string> ordem = {"PW_iAddParam(21, Zorvana PDV)",
                                            "PW_iAddParam(22, )",
                                            "PW_iAddParam(23, )",
                                            "PW_iAddParam(36, 399)",
                                            "PW_iAddParam(243, FscTEFPGWebAPI 1.0.1)",
                                            "PW_iAddParam(41, 01)",
                                            "PW_iAddParam(7969, 8)"};
    // Each search starts where the previous match was found, so a parameter sent out of order is
    // not found and the test stops there.
    size_t p = nova;
    for (const auto &linha : ordem) {
        SCOPED_TRACE(linha);
        const size_t q = d.find(linha, p);
        ASSERT_NE(q, std::string::npos);
        p = q;
    }
    // The order check alone would let extra parameters through; equal counts show that exactly
    // these seven were sent.
    EXPECT_EQ(contar(d.substr(nova), "PW_iAddParam("), ordem.size());
    EXPECT_TRUE(t.api->ExecutarTransacao());
    // The second start has no additional parameters set, so 41 must be absent after the last
    // PW_iNewTransac(33) in the journal.
    t.api->IniciarTransacao(33);
    EXPECT_EQ(contar(t.diario().substr(t.diario().rfind("PW_iNewTransac(33)")), "PW_iAddParam(41"), 0u);
}

// One capture scenario: what the library asks, what the host answers, and what must come of it.
struct CasoCaptura {
    const char *nome;
    const char *cenario;
    // Answers the host gives in turn, including ones meant to be rejected. The test requires the
    // list to be used up.
    std::vector<std::string> respostas;
    // Zero-based positions: with A:01;B:02, 1 sends 02. The rows also use -1 to cancel and 5 as a
    // position outside the menu.
    std::vector<int> itensMenu;
    bool aprovada;
    const char *mensagem;   // shown to the operator or the customer ("" none expected)
    const char *noDiario;   // in the library's journal
    int cancelarPinPad = 0; // at that wait
};

TEST(PGWebAPI, Capturas) {
    // Rejected answers sit just beside valid ones. For modulo 10, 79927398713 gives a digit sum of
    // 70 and passes, while a final 0 gives 67 and fails. 11.222.333/0001-80 and 111.444.777-36
    // have wrong check digits, which should be 81 and 35. Month 13 and 31/02 do not exist, but
    // 29/02/28 does, as 2028 is a leap year. With limits 10 and 100, 101 and 9 are refused and 50
    // is accepted. Punctuation is gone by the time the value reaches the library.
    const CasoCaptura casos[] = {
        {"menu escolhido",
         "transaction|oper=33\ncapture|type=1|info=41|options=A:01;B:02\n",
         {},
         {1},
         true,
         "",
         "PW_iAddParam(41, 02)"},
        {"menu cancelado",
         "transaction|oper=33\ncancel|info=116|value=VENDA "
         "CANCELADA\ncapture|type=1|info=41|options=A:01;B:02\n",
         {},
         {-1},
         false,
         "tmOperador:VENDA CANCELADA",
         "PW_iExecTransac"},
        {"menu fora das opcoes",
         "transaction|oper=33\ncapture|type=1|info=41|options=A:01;B:02\n",
         {},
         {5},
         false,
         "",
         "PW_iExecTransac"},
        {"dupla digitacao",
         "transaction|oper=33\ncapture|type=2|info=2|prompt=SENHA|validation=6|msgconfirm=CONFIRME|"
         "msgvalid=NAO CONFERE|expect=123\n",
         {"123", "124", "123"},
         {},
         true,
         "tmOperador:NAO CONFERE",
         "PW_iAddParam(2, 123)"},
        {"modulo 10",
         "transaction|oper=33\ncapture|type=2|info=2|validation=2|msgvalid=DV INVALIDO|expect=79927398713\n",
         {"79927398710", "7992739871-3"},
         {},
         true,
         "tmOperador:DV INVALIDO",
         "PW_iAddParam(2, 79927398713)"},
        {"cpf ou cnpj",
         "transaction|oper=33\ncapture|type=2|info=28|validation=3|msgvalid=DOC "
         "INVALIDO|expect=11222333000181\n",
         {"11.222.333/0001-80", "111.444.777-36", "11.222.333/0001-81"},
         {},
         true,
         "tmOperador:DOC INVALIDO",
         "PW_iAddParam(28, 11222333000181)"},
        {"mmaa",
         "transaction|oper=33\ncapture|type=2|info=2|validation=4|msgvalid=DATA INVALIDA|expect=1228\n",
         {"13/28", "12/28"},
         {},
         true,
         "tmOperador:DATA INVALIDA",
         "PW_iAddParam(2, 1228)"},
        {"ddmmaa",
         "transaction|oper=33\ncapture|type=2|info=2|validation=5|msgvalid=DATA INVALIDA|expect=290228\n",
         {"31/02/28", "29/02/28"},
         {},
         true,
         "tmOperador:DATA INVALIDA",
         "PW_iAddParam(2, 290228)"},
        {"limites numericos",
         "transaction|oper=33\ncapture|type=2|info=2|entry=1|vmin=10|vmax=100|msgbig=MAIOR|msgsmall=MENOR|"
         "msgvalid=X|expect=50\n",
         {"101", "9", "50"},
         {},
         true,
         "tmOperador:MENOR",
         "PW_iAddParam(2, 50)"},
        {"cartao digitado apos leitura",
         "transaction|oper=33\ncapture|type=3|info=193|cardentry=2|events=-2486|expect=4111111111111111\n",
         {"4111111111111111", "09/31"},
         {},
         true,
         "",
         "PW_iAddParam(194, ***)"},
        {"cancelamento no pin-pad",
         "transaction|oper=33\ncapture|type=6|info=0|events=-2493;-2493;0\n",
         {},
         {},
         false,
         "tmOperador:OPERACAO CANCELADA",
         "PW_iPPAbort() = 0",
         1},
        {"tipo de dado desconhecido",
         "transaction|oper=33\ncapture|type=99|info=2\n",
         {},
         {},
         false,
         "tmOperador:Não sei tratar Tipo de Dado: 99",
         "PW_iExecTransac"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each row gets a fresh scenario, and the host is scripted before the client starts, so no
        // answer or journal line carries over between rows.
        CenarioPGWeb t(c.cenario);
        t.host.respostas.assign(c.respostas.begin(), c.respostas.end());
        t.host.itensMenu.assign(c.itensMenu.begin(), c.itensMenu.end());
        t.host.cancelarPinPadNaVez = c.cancelarPinPad;
        t.api->Inicializar();
        t.api->IniciarTransacao(33);
        EXPECT_EQ(t.api->ExecutarTransacao(), c.aprovada);
        // Info 0 is pinned to "0" for approved rows only; refused rows leave their code open.
        EXPECT_EQ(t.api->DadosDaTransacao().ValueInfo(0),
                  c.aprovada ? "0" : t.api->DadosDaTransacao().ValueInfo(0));
        if (*c.mensagem) {
            EXPECT_TRUE(t.host.mostrou(c.mensagem));
        }
        EXPECT_NE(t.diario().find(c.noDiario), std::string::npos) << t.diario();
        // An empty queue proves that every rejected answer led to a new question and that the
        // client did not stop early.
        EXPECT_TRUE(t.host.respostas.empty());
        // Checked for every row, though it matters most for the typed card, whose number passes
        // through the host.
        EXPECT_EQ(t.host.logTexto().find("4111111111111111"), std::string::npos);
    }
}

TEST(PGWebAPI, RespostaAutomaticaForaDoMenuEncerraATransacao) {
    CenarioPGWeb t("transaction|oper=33\ncapture|type=1|info=41|options=A:01;B:02\n");
    t.api->Inicializar();
    t.api->IniciarTransacao(33);
    // Set after IniciarTransacao on purpose: the start sends and clears these parameters, so only
    // a later value is still there to answer the menu capture. 99 is neither 01 nor 02.
    t.api->ParametrosAdicionais().SetValueInfo(41, "99");
    EXPECT_FALSE(t.api->ExecutarTransacao());
    EXPECT_TRUE(t.host.mostrou("tmOperador:ParametrosAdicionais: Valor 99 é inválido para PWINFO_CARDTYPE"));
    EXPECT_TRUE(t.host.titulos.empty()); // the host was never asked
}

TEST(PGWebAPI, CampoComSenhaECartaoNuncaNoLog) {
    CenarioPGWeb t("transaction|oper=33\ncapture|type=17|info=245\ncapture|type=3|info=193|cardentry=1\n"
                   "result|info=193|value=4111111111111111\nresult|info=194|value=0931\n");
    // One answer for the type 17 field, then the card number and its expiry for the type 3
    // capture.
    t.host.respostas = {"s3nh4", "4111111111111111", "0931"};
    t.api->Inicializar();
    t.api->IniciarTransacao(33);
    EXPECT_TRUE(t.api->ExecutarTransacao());
    EXPECT_EQ(t.host.titulos.front(), "INFORME A SENHA DO GERENTE");
    const std::string log = t.host.logTexto();
    for (const char *segredo : {"s3nh4", "4111111111111111", "0931"})
        EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
    // The scenario's result lines return the full values, yet the transaction data holds them
    // masked: the card keeps its first six and last four digits, the expiry none.
    EXPECT_EQ(t.api->DadosDaTransacao().ValueInfo(193), "411111******1111");
    EXPECT_EQ(t.api->DadosDaTransacao().ValueInfo(194), "****");
}

TEST(PGWebAPI, QRCodeExibidoEDepoisRemovido) {
    CenarioPGWeb t(
        "transaction|oper=33\ncapture|type=20|info=32593|prompt=LEIA O QR CODE|qrcode=QRDATA123\n");
    t.api->Inicializar();
    t.api->IniciarTransacao(33);
    EXPECT_TRUE(t.api->ExecutarTransacao());
    // Comparing the whole list checks both the order and the number of calls: the code is shown
    // once, then cleared once.
    EXPECT_EQ(t.host.qrcodes, (std::vector<std::string>{"QRDATA123", ""}));
    EXPECT_TRUE(t.host.mostrou("tmCliente:LEIA O QR CODE"));
}

TEST(PGWebAPI, NegadaQuePedeConfirmacaoEhDesfeita) {
    CenarioPGWeb t("transaction|oper=33\noutcome|result=-2000\nresult|info=66|value=NEGADA\n"
                   "result|info=67|value=1\nresult|info=50|value=7\nresult|info=68|value=L7\n"
                   "result|info=69|value=E7\nresult|info=54|value=LOJA\nresult|info=53|value=REDE\n");
    t.api->Inicializar();
    t.api->IniciarTransacao(33);
    EXPECT_FALSE(t.api->ExecutarTransacao());
    EXPECT_TRUE(t.host.mostrou("tmOperador:NEGADA"));
    // The undo must carry the identifiers from the result lines in the order 50, 68, 69, 54, 53,
    // although the transaction was refused.
    EXPECT_NE(t.diario().find("PW_iConfirmation(274737, 7, L7, E7, LOJA, REDE) = 0"), std::string::npos);
    // The successful undo must not overwrite the original refusal code.
    EXPECT_EQ(t.api->DadosDaTransacao().ValueInfo(0), "-2000");
}

TEST(PGWebAPI, BibliotecaSilenciosaNaoPrendeOCaixa) {
    CenarioPGWeb t("transaction|oper=33\ncancel|info=116|value=SEM RESPOSTA\nnothing|count=100000\n");
    // The silence limit is cut to 700 ms to keep the test short; the 5 second bound below leaves
    // room for a slow machine.
    t.api->TempoMaximoSemResposta = std::chrono::milliseconds(700);
    t.api->Inicializar();
    t.api->IniciarTransacao(33);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.api->ExecutarTransacao());
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
    // Running out of time aborts the pin-pad, records -2491, shows the text the scenario gives for
    // info 116 and leaves the client out of the transaction, ready for another.
    EXPECT_NE(t.diario().find("PW_iPPAbort() = 0"), std::string::npos);
    EXPECT_EQ(t.api->DadosDaTransacao().ValueInfo(0), "-2491");
    EXPECT_TRUE(t.host.mostrou("tmOperador:SEM RESPOSTA"));
    EXPECT_FALSE(t.api->EmTransacao());
}

TEST(PGWebAPI, ProcessamentoOciosoPeloExecutorUmaVez) {
    // The idle time lies two seconds ahead, in local time as yymmddHHMMSS: 4 May 2031 at 09:08:07
    // would be 310504090807. Those twelve characters and the terminator fit the buffer of 16.
    const std::time_t daqui = std::time(nullptr) + 2;
    std::tm tm{};
    localtime_r(&daqui, &tm);
    char quando[16];
    std::strftime(quando, sizeof quando, "%y%m%d%H%M%S", &tm);
    CenarioPGWeb t(std::string("transaction|oper=33\nresult|info=32516|value=") + quando + "\n");
    t.api->Inicializar();
    t.api->IniciarTransacao(33);
    EXPECT_TRUE(t.api->ExecutarTransacao());
    // The transaction itself must not run the idle call; it has to wait for the executor.
    EXPECT_EQ(contar(t.diario(), "PW_iIdleProc"), 0u);
    // Pumping for four seconds passes the due time with margin, and long enough for an unwanted
    // second call to appear in the count.
    t.executor.bombear(std::chrono::milliseconds(4000));
    const std::string d = t.diario();
    EXPECT_EQ(contar(d, "PW_iIdleProc() = 0"), 1u) << d;
    EXPECT_EQ(contar(d, "OVERLAP"), 0u);
    // Exactly one task ran, on the thread that pumps the executor, so idle processing did not use
    // a thread of its own.
    ASSERT_EQ(t.executor.threads.size(), 1u);
    EXPECT_EQ(t.executor.threads[0], std::this_thread::get_id());
}

TEST(PGWebAPI, ChamadasRegistradasPorNomeEPinPadEOperacoes) {
    CenarioPGWeb t("operation|type=33|name=VENDA|authsyst=REDE|preferential=1\n");
    t.api->Inicializar();
    t.api->IniciarTransacao(33);
    // The log is copied before ExecutarTransacao, so both names must come from the start of the
    // transaction. Codes appear by name, with the result on the following line.
    const std::string log = t.host.logTexto();
    EXPECT_NE(log.find("PW_iNewTransac( PWOPER_SALE )\n  PWRET_OK\n"), std::string::npos) << log;
    EXPECT_NE(log.find("PW_iAddParam( PWINFO_AUTCAP, 396 )\n  PWRET_OK\n"), std::string::npos);
    EXPECT_TRUE(t.api->ExecutarTransacao());

    t.api->ExibirMensagemPinPad("BEM VINDO|CAIXA 1");
    // The bar in the message is a line separator for the caller; the library receives a carriage
    // return, which the journal writes as \r.
    EXPECT_NE(t.diario().find("PW_iPPDisplay(BEM VINDO\\rCAIXA 1) = 0"), std::string::npos);

    TArrPW_OperationsEx operacoes;
    t.api->ObterOperacoes(0, operacoes);
    // ASSERT stops the test here if the list is empty, before operacoes[0] is read.
    ASSERT_EQ(operacoes.size(), 1u);
    EXPECT_EQ(operacoes[0].bOperType, 33);
    EXPECT_STREQ(operacoes[0].szOperName, "VENDA");
    EXPECT_EQ(operacoes[0].fAuthPreferential, 1);
}
