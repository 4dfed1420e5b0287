/*
 * Runs the file-exchange driver against a scripted manager that works on its own thread, with all
 * files in a temporary folder. DonoTeste takes the component's place: it records the states,
 * messages and waits the driver reports, and lets a test step in through callbacks. Cenario gives
 * the driver and the manager the same paths and sets short waits. Starting the driver already
 * sends an ATV, and another goes ahead of an operation, so many tests start the driver first, then
 * queue an empty script for that ATV and after it the script under test. Checks look at what the
 * manager received, which files are left, and the log.
 */
#include "tef/FscTEFD.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include <gtest/gtest.h>

#include "GerenciadorTeste.h"
#include "TempDir.h"
#include "platform/os/CodePage.h"

using namespace zv::tef;
using zv::test::GerenciadorTeste;

namespace {

// The TEF component as a driver sees it, recording what the driver asks of it.
class DonoTeste : public TFscTEFD {
public:
    DonoTeste() {
        SetAutoFinalizarCupom(false);
        // A sale of 1000.00 being paid.
        OnInfoECF = [](TFscTEFDInfoECF op, std::string &ret) {
            // Other queries than state and subtotal are answered with "0".
            ret = op == ineEstadoECF ? "V" : op == ineSubTotal ? "1000.00" : "0";
        };
    }
    // SetEsperaSleep refuses values under 10; overriding the getter gets round that limit and
    // keeps the tests quick.
    int EsperaSleep() const override { return 5; }
    TFscTEFDTipo GPAtual() const override { return gpNenhum; }
    // States are collected in order instead of being applied, so a test can compare the whole
    // sequence the driver went through.
    void SetEstadoReq(TFscTEFDReqEstado e) override { estadosReq.push_back(e); }
    void SetEstadoResp(TFscTEFDRespEstado e) override { estadosResp.push_back(e); }
    bool TecladoBloqueado() const override { return teclado; }
    void BloquearMouseTeclado(bool b) override { teclado = b; }
    void RestaurarFocoAplicacao() override { ++focos; }
    // Runs inside the driver's wait, on the test's own thread. Through the callback a test can
    // stop the wait by setting interromper, or try to use the driver again in the middle of it.
    void AguardaResp(const std::string &arquivo, int segundos, bool &interromper) override {
        ++esperas;
        if (aoAguardar)
            aoAguardar(arquivo, segundos, interromper);
    }
    void AntesFinalizarRequisicao(TFscTEFDReq &req) override {
        if (antesFinalizar)
            antesFinalizar(req);
    }
    // The result tells the driver whether the host took the line; when it is true the driver
    // leaves the log file alone.
    bool GravarLog(TFscTEFDTipo, const std::string &linha) override {
        if (tomarLog)
            linhasTomadas.push_back(linha);
        return tomarLog;
    }
    // Answers at once with 6, so no test waits for an operator.
    int DoExibeMsg(TFscTEFDOperacaoMensagem op, const std::string &msg) override {
        mensagens.push_back({op, msg});
        return 6;
    }

    std::vector<TFscTEFDReqEstado> estadosReq;
    std::vector<TFscTEFDRespEstado> estadosResp;
    std::vector<std::pair<TFscTEFDOperacaoMensagem, std::string>> mensagens;
    // Both callbacks may stay empty; they are tested before being called.
    std::function<void(const std::string &, int, bool &)> aoAguardar;
    std::function<void(TFscTEFDReq &)> antesFinalizar;
    bool teclado = false;
    bool tomarLog = false;
    std::vector<std::string> linhasTomadas;
    int focos = 0;
    int esperas = 0;
};

// A missing file reads as an empty text, which the polling loops here count on.
std::string ler(const std::string &nome) {
    std::ifstream in(nome, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool existe(const std::string &nome) {
    return std::filesystem::exists(nome);
}

// A file-exchange driver with its files in a temporary folder and the test manager on the other side.
struct Cenario {
    // The order of the members matters. The driver holds a reference to dono, so dono comes first;
    // the manager is last and is therefore destroyed first, which ends its thread before the
    // driver and the folder go away.
    zv::test::TempDir dir;
    DonoTeste dono;
    TFscTEFDClassTXT tef{dono};
    std::unique_ptr<GerenciadorTeste> gp;

    // With false nobody answers the requests, as if no manager were running.
    explicit Cenario(bool comGerenciador = true) {
        std::filesystem::create_directories(dir / "req");
        std::filesystem::create_directories(dir / "resp");
        tef.Name = "TEFTeste";
        std::filesystem::create_directories(dir / "TEF");
        dono.SetPathBackup(dir / "TEF");
        // The blanks around the name are deliberate: a configured name with stray blanks must
        // still work.
        tef.SetArqTemp(" " + (dir / "req/IntPos.tmp") + " ");
        tef.SetArqReq(dir / "req/IntPos.001");
        tef.SetArqSTS(dir / "resp/IntPos.sts");
        tef.SetArqResp(dir / "resp/IntPos.001");
        tef.ArqLOG = dir / "TEF.log";
        // Waits are in seconds and kept low, since several tests let them run out.
        tef.EsperaSTS = 1;
        tef.EsperaResposta = 5;
        tef.EsperaAtivacaoGP = 10;
        // Built after the setters, with the names read back from the driver, so both sides use
        // exactly the same files.
        if (comGerenciador)
            gp = std::make_unique<GerenciadorTeste>(tef.ArqReq(), tef.ArqSTS(), tef.ArqResp());
    }
    // The log in the program's own text form (it is written in Windows-1252).
    std::string log() const { return zv::platform::os::AnsiParaUtf8(ler(dir / "TEF.log")); }
};

} // namespace

// Follows one approved payment from the start of the driver to its confirmation, looking at the
// request received, the files left, the states reported and the log.
TEST(TEFGerenciador, CicloCompletoDeUmPagamento) {
    Cenario c;
    c.tef.SetInicializado(true);
    ASSERT_TRUE(c.tef.Inicializado());
    c.gp->Programar({}); // the ATV of the start
    GerenciadorTeste::Roteiro aprovado;
    aprovado.campos = {{"009-000", "0"},
                       {"010-000", "REDE"},
                       {"012-000", "123456"},
                       {"028-000", "1"},
                       {"029-001", "\"COMPROVANTE\""}};
    c.gp->Programar({}); // the ATV before the payment
    c.gp->Programar(aprovado);
    // Called before the request is handed over, so the host can add fields of its own; field 777
    // must reach the manager.
    c.dono.antesFinalizar = [](TFscTEFDReq &req) { req.GravaInformacao(777, 0, "do host"); };

    // Each request takes the next number: the ATV ahead of the payment gets 41001 and the CRT
    // 41002.
    c.tef.IDSeq = 41000;
    EXPECT_TRUE(c.tef.CRT(10.00, "03", "COO 000123", 0));

    const auto pedidos = c.gp->Pedidos();
    ASSERT_EQ(pedidos.size(), 3u);
    EXPECT_EQ(pedidos[0].header, "ATV");
    EXPECT_EQ(pedidos[1].header, "ATV");
    EXPECT_EQ(pedidos[1].id, 41001);
    const auto &crt = pedidos[2];
    EXPECT_EQ(crt.header, "CRT");
    EXPECT_EQ(crt.id, 41002);
    EXPECT_TRUE(crt.completo);
    // The text COO is dropped and the leading zeros of 000123 stay, so the document is handled as
    // text, not as a number.
    EXPECT_EQ(crt.campos.at("002-000"), "000123");
    EXPECT_EQ(crt.campos.at("003-000"), "1000");
    EXPECT_EQ(crt.campos.at("004-000"), "0");
    EXPECT_EQ(crt.campos.at("777-000"), "do host");

    // The request went through its temporary name; the approved response stays for the confirmation.
    EXPECT_FALSE(existe(c.tef.ArqTemp()));
    EXPECT_FALSE(existe(c.tef.ArqReq()));
    EXPECT_FALSE(existe(c.tef.ArqSTS()));
    EXPECT_TRUE(existe(c.tef.ArqResp()));
    EXPECT_FALSE(c.tef.AguardandoResposta());

    const auto &e = c.dono.estadosReq;
    // The two ATV requests have already added their own states, so just the last five belong to
    // the payment.
    const std::vector<TFscTEFDReqEstado> ultimos(e.end() - 5, e.end());
    EXPECT_EQ(ultimos, (std::vector<TFscTEFDReqEstado>{reqIniciando, reqCriandoArquivo, reqAguardandoResposta,
                                                       reqConferindoResposta, reqFinalizada}));
    // Here the whole list is compared: the ATV requests have no response and must not add any
    // state.
    EXPECT_EQ(c.dono.estadosResp,
              (std::vector<TFscTEFDRespEstado>{respAguardandoResposta, respNenhum, respConcluida}));

    const std::string log = c.log();
    // The time differs at each run, so only its shape is checked: day and month, then the time
    // down to milliseconds.
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(^-- \d\d/\d\d \d\d:\d\d:\d\d:\d\d\d - TEFTeste Inicializado\r\n)")));
    EXPECT_NE(log.find("TEFTeste FinalizarRequisicao: CRT, Renomeando: " + c.tef.ArqTemp() +
                       " para: " + c.tef.ArqReq() + "\r\n"),
              std::string::npos);
    EXPECT_NE(log.find(", Fim da Espera de: " + c.tef.ArqSTS() + " Recebido\r\n"), std::string::npos);
    EXPECT_NE(
        log.find("TEFTeste LerRespostaRequisicao: CRT, Fim da Espera de: " + c.tef.ArqResp() + " Recebido"),
        std::string::npos);

    // The confirmation has a status only.
    c.gp->Programar({});
    c.tef.CNF("REDE", "123456", "FIN", "123");
    // Three requests had arrived before, so reaching five means that the CNF also had another
    // request ahead of it.
    ASSERT_TRUE(c.gp->AguardarPedidos(5));
    EXPECT_EQ(c.gp->Pedidos().back().header, "CNF");
    EXPECT_EQ(c.gp->Pedidos().back().campos.at("012-000"), "123456");
}

TEST(TEFGerenciador, OperacoesComResposta) {
    Cenario c;
    c.tef.SetInicializado(true);
    c.tef.IDSeq = 6;

    // Any result but an approval ends here: the operation returns false, the text of field 030 is
    // shown to the operator and the response file is deleted, since there is nothing to confirm.
    GerenciadorTeste::Roteiro negado;
    negado.campos = {{"009-000", "5"}, {"030-000", "TRANSACAO NEGADA"}};
    c.gp->Programar({});
    c.gp->Programar(negado);
    EXPECT_FALSE(c.tef.ADM());
    ASSERT_FALSE(c.dono.mensagens.empty());
    EXPECT_EQ(c.dono.mensagens.back(), std::make_pair(opmOK, std::string("TRANSACAO NEGADA")));
    EXPECT_FALSE(existe(c.tef.ArqResp()));

    // The answer typed by the customer comes back in field 007 and is passed on through the output
    // argument.
    GerenciadorTeste::Roteiro cdp;
    cdp.campos = {{"009-000", "0"}, {"007-000", "12345678909"}};
    c.gp->Programar({});
    c.gp->Programar(cdp);
    std::string resposta;
    EXPECT_TRUE(c.tef.CDP("01", resposta));
    EXPECT_EQ(resposta, "12345678909");
    EXPECT_EQ(c.gp->Pedidos().back().campos.at("006-000"), "01");

    // Empty scripts are enough: their default response has 009-000 = 0, which counts as approved.
    c.gp->Programar({});
    c.gp->Programar({});
    // 25.5 becomes 2550 cents and the date is sent as day, month, year. The empty last argument
    // must leave field 013 out, not send it empty.
    EXPECT_TRUE(c.tef.CNC("REDE", "999", zv::base::CodificarDataHora(2025, 3, 1), 25.5, ""));
    const auto cnc = c.gp->Pedidos().back();
    EXPECT_EQ(cnc.campos.at("003-000"), "2550");
    EXPECT_EQ(cnc.campos.at("022-000"), "01032025");
    EXPECT_EQ(cnc.campos.count("013-000"), 0u);
}

TEST(TEFGerenciador, GerenciadorQueNaoRespondeEAtivadoUmaVez) {
    struct Case {
        const char *nome;
        bool autoAtivar;
        int silencios; // requests the manager ignores
        bool ativa;
        size_t pedidos;
    };
    // With one silence the first ATV is ignored, the program is started and the second ATV is
    // answered: two requests. With nine, the second is ignored too, and there must still be just
    // two, so the driver does not go on starting the program. Without automatic start, one request
    // is all.
    const Case cases[] = {
        {"ativado e responde", true, 1, true, 2},
        {"ativado e continua calado", true, 9, false, 2},
        {"sem ativacao automatica", false, 9, false, 1},
    };
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.nome);
        Cenario c;
        const std::string marca = c.dir / "iniciado";
        // A small script plays the manager program. It appends a line, so a second start would
        // leave two lines and fail the exact comparison further down.
        const std::string programa = c.dir / "gerenciador.sh";
        {
            std::ofstream sh(programa);
            sh << "#!/bin/sh\necho iniciado >> '" << marca << "'\n";
        }
        // The file is created without the right to be executed.
        std::filesystem::permissions(programa, std::filesystem::perms::owner_all);
        c.tef.SetGPExeName(programa);
        c.tef.AutoAtivarGP = caso.autoAtivar;
        GerenciadorTeste::Roteiro calado;
        calado.semStatus = true;
        // Queued before the start, because SetInicializado sends its ATV at once.
        for (int i = 0; i < caso.silencios; ++i)
            c.gp->Programar(calado);

        const auto inicio = std::chrono::steady_clock::now();
        if (caso.ativa) {
            c.tef.SetInicializado(true);
        } else {
            try {
                c.tef.SetInicializado(true);
                FAIL() << "sem erro";
            } catch (const EFscTEFDGPNaoResponde &e) {
                EXPECT_STREQ(e.what(), "O gerenciador padrão TEFTeste não está ativo !");
            }
        }
        // only guards against an endless wait; a loaded machine may take several seconds
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(30));
        EXPECT_EQ(c.gp->Pedidos().size(), caso.pedidos);
        const size_t avisos = c.dono.mensagens.size();
        // The operator is told once before the program is started, and not at all when automatic
        // start is off.
        EXPECT_EQ(avisos, caso.autoAtivar ? 1u : 0u);
        if (caso.autoAtivar) {
            EXPECT_EQ(c.dono.mensagens[0].second,
                      "O Gerenciador Padrão não está ativo e será ativado automaticamente!");
            // the shell may start late under load, and its redirection creates the file before writing it
            for (int i = 0; i < 2000 && ler(marca) != "iniciado\n"; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(ler(marca), "iniciado\n");
            // The new program may take the screen, so the till has to ask for the focus again.
            EXPECT_EQ(c.dono.focos, 1);
        }
        // Holds in all three cases: the first ATV goes unanswered in each of them, and the end of
        // that wait must be in the log.
        EXPECT_NE(c.log().find(" Não recebido\r\n"), std::string::npos);
    }
}

// With automatic start on but no program set, the error has to say what is missing from the
// settings. The general one, that the manager is not active, would hide the cause, so it counts as
// a failure.
TEST(TEFGerenciador, AtivarSemExecutavel) {
    Cenario c(false);
    c.tef.AutoAtivarGP = true;
    try {
        c.tef.SetInicializado(true);
        FAIL();
    } catch (const EFscTEFDGPNaoResponde &) {
        FAIL() << "should name the missing program";
    } catch (const EFscTEFDErro &e) {
        EXPECT_STREQ(e.what(), "Nome do executável do Gerenciador Padrão não definido");
    }
}

// A status is accepted only when it repeats the operation and the number of the request and ends
// with its trailer. Each case breaks one of these and leaves the others right.
TEST(TEFGerenciador, StatusQueNaoEDoPedido) {
    struct Case {
        const char *nome;
        std::string header;
        int deslocamento;
        bool semTrailer;
    };
    const Case cases[] = {
        {"outra operacao", "CNC", 0, false},
        {"outro numero", "", 1, false},
        {"sem trailer", "", 0, true},
    };
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.nome);
        Cenario c;
        c.tef.SetInicializado(true);
        GerenciadorTeste::Roteiro r;
        r.headerStatus = caso.header;
        r.deslocamentoIdStatus = caso.deslocamento;
        r.statusSemTrailer = caso.semTrailer;
        // The response is already on disk when the bad status is read, which lets the test check
        // that the driver deletes it too.
        r.respostaAntesDoStatus = true;
        c.gp->Programar({});
        c.gp->Programar(r);
        try {
            c.tef.ADM();
            FAIL() << "sem erro";
        } catch (const EFscTEFDSTSInvalido &e) {
            EXPECT_STREQ(e.what(), "Falha na comunicação com o Gereciador Padrão: TEFTeste");
        }
        // Both files must go, or the next request could take them for its own answer.
        EXPECT_FALSE(existe(c.tef.ArqResp()));
        EXPECT_FALSE(existe(c.tef.ArqSTS()));
        // The request is cleared as well, so the failed one does not block the next.
        EXPECT_EQ(c.tef.Req().Header(), "");
    }
}

// A response with an older number must not be taken for the current one: it is removed and logged,
// and the wait goes on.
TEST(TEFGerenciador, RespostaVelhaEDesprezada) {
    Cenario c;
    c.tef.SetInicializado(true);
    GerenciadorTeste::Roteiro r;
    r.respostaVelhaAntes = true;
    r.campos = {{"009-000", "0"}, {"030-000", "OK"}};
    c.gp->Programar({});
    c.gp->Programar(r);
    // The steps of an operation are called one by one, in this order, so that the response can
    // still be examined in Resp() before FinalizarResposta closes it.
    c.tef.IniciarRequisicao("ADM");
    c.tef.FinalizarRequisicao();
    c.tef.LerRespostaRequisicao();
    EXPECT_EQ(c.tef.Resp().ID, c.tef.Req().ID());
    EXPECT_TRUE(c.tef.Resp().TransacaoAprovada());
    const std::string log = c.log();
    const std::string desprezado =
        "TEFTeste LerRespostaRequisicao: ADM, Arquivo inválido desprezado: \"" + c.tef.ArqResp() + "\"";
    EXPECT_NE(log.find(desprezado), std::string::npos);
    // The log keeps the content of the discarded file; its number is one below that of the
    // request.
    EXPECT_NE(log.find("001-000 = " + std::to_string(c.tef.Req().ID() - 1)), std::string::npos);
    c.tef.FinalizarResposta(true);
}

// A pipe under the response's name is thrown away unread (opening it would hold the till) and the wait
// goes on to the real response.
TEST(TEFGerenciador, PipeNoLugarDaRespostaEDesprezado) {
    Cenario c;
    c.tef.SetInicializado(true);
    GerenciadorTeste::Roteiro r;
    r.pipeAntes = true;
    r.campos = {{"009-000", "0"}, {"030-000", "OK"}};
    c.gp->Programar({});
    c.gp->Programar(r);
    // The same three steps as in the test of the stale response, again to look at Resp() before it
    // is closed.
    c.tef.IniciarRequisicao("ADM");
    c.tef.FinalizarRequisicao();
    c.tef.LerRespostaRequisicao();
    EXPECT_TRUE(c.tef.Resp().TransacaoAprovada());
    // The log also says what kind of object was found. On failure the whole log is printed.
    EXPECT_NE(c.log().find("Arquivo inválido desprezado: \"" + c.tef.ArqResp() + "\" (um pipe)"),
              std::string::npos)
        << c.log();
    c.tef.FinalizarResposta(true);
}

TEST(TEFGerenciador, SegundoPedidoDuranteAEsperaERecusado) {
    Cenario c;
    c.tef.SetInicializado(true);
    GerenciadorTeste::Roteiro lento;
    // The delay makes the driver wait for the response, so the host is called while the request is
    // still open.
    lento.atrasoRespostaMs = 100;
    c.gp->Programar({});
    c.gp->Programar(lento);
    std::string recusa;
    // The host is called from inside the wait, as when an operator presses a key meanwhile, and
    // tries to start a payment on the same driver.
    c.dono.aoAguardar = [&](const std::string &, int segundos, bool &) {
        // Calls with a negative number of seconds are left out, and once refused the attempt is
        // not repeated.
        if (segundos < 0 || !recusa.empty())
            return;
        try {
            c.tef.IniciarRequisicao("CRT");
        } catch (const EFscTEFDErro &e) {
            recusa = e.what();
        }
    };
    // The refused request must not harm the one in progress: the ADM still ends approved.
    EXPECT_TRUE(c.tef.ADM());
    EXPECT_EQ(recusa, "Requisição anterior não concluida");
    // The ATV of the start, the ATV ahead of the ADM and the ADM itself; the refused CRT did not
    // reach the manager.
    EXPECT_EQ(c.gp->Pedidos().size(), 3u);
}

TEST(TEFGerenciador, EsperasTemLimite) {
    // A manager that gives the status but never the response.
    {
        Cenario c;
        c.tef.SetInicializado(true);
        c.tef.EsperaResposta = 1;
        GerenciadorTeste::Roteiro sem;
        sem.semResposta = true;
        // Set as the default, not queued, so it holds for all later requests. The ATV is not
        // affected, as it needs a status and no response.
        c.gp->padrao = sem;
        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_THROW(c.tef.ADM(), EFscTEFArquivo);
        // One second of waiting plus a margin; the 5 seconds set by the scenario would not fit.
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(4));
        // After the timeout the driver must be free again, with no request file left for a manager
        // to pick up late.
        EXPECT_FALSE(c.tef.AguardandoResposta());
        EXPECT_FALSE(existe(c.tef.ArqReq()));
        EXPECT_NE(c.log().find("Tempo de espera esgotado"), std::string::npos);
    }
    // The host stops the wait.
    {
        Cenario c;
        c.tef.SetInicializado(true);
        GerenciadorTeste::Roteiro sem;
        sem.semResposta = true;
        c.gp->padrao = sem;
        int chamadas = 0;
        c.dono.aoAguardar = [&](const std::string &arq, int, bool &interromper) {
            // The host is called for the status wait too, so only calls that name the response
            // file count. The third one asks to stop.
            if (arq == c.tef.ArqResp() && ++chamadas == 3)
                interromper = true;
        };
        EXPECT_THROW(c.tef.ADM(), EFscTEFArquivo);
        EXPECT_GE(chamadas, 3);
    }
}

// A response file left from an earlier run is deleted at the start when its status says that it
// needs no confirmation, and kept when it may still be pending.
TEST(TEFGerenciador, InicializarApagaRespostaEncerrada) {
    // What the pending-transaction check finds at start-up, before the manager is asked whether it runs.
    struct Driver : TFscTEFDClassTXT {
        using TFscTEFDClassTXT::TFscTEFDClassTXT;
        // Takes the place of the real check and notes what it would find. It runs within
        // SetInicializado, so the cleaning has to be done by then.
        void VerificarTransacoesPendentesClass(bool) override {
            respostaFicou = existe(ArqResp());
            respostaLimpa = Resp().Header.empty();
        }
        bool respostaFicou = false, respostaLimpa = false;
    };
    struct Case {
        const char *status;
        bool apagada;
    };
    // The status is compared without regard to case or outer blanks, so " ff " counts as FF. With
    // 0 the transaction was approved and may still need confirming, so the file must stay.
    for (const auto &caso : {Case{"FF", true}, Case{" ff ", true}, Case{"101", true}, Case{"0", false}}) {
        SCOPED_TRACE(caso.status);
        Cenario c;
        // A second driver on the same files; the one in the scenario is not started, so the two do
        // not compete.
        Driver tef(c.dono);
        tef.Name = "TEFTeste";
        tef.SetArqTemp(c.tef.ArqTemp());
        tef.SetArqReq(c.tef.ArqReq());
        tef.SetArqSTS(c.tef.ArqSTS());
        tef.SetArqResp(c.tef.ArqResp());
        GerenciadorTeste::GravarAtomico(tef.ArqResp(),
                                        std::string("000-000 = CRT\r\n009-000 = ") + caso.status + "\r\n");
        // A temporary file left by an interrupted request has to go at the start, whatever the
        // response says.
        GerenciadorTeste::GravarAtomico(tef.ArqTemp(), "lixo");
        tef.SetInicializado(true);
        EXPECT_EQ(tef.respostaFicou, !caso.apagada);
        // Also true when the file stays: reading it to decide must not leave its fields loaded in
        // the driver.
        EXPECT_TRUE(tef.respostaLimpa);
        EXPECT_FALSE(existe(tef.ArqTemp()));
    }
}

TEST(TEFGerenciador, RegrasDosPedidos) {
    Cenario c;
    // EXPECT_THROW checks the type but drops the error, so the inner catch compares the text and
    // throws it again.
    EXPECT_THROW(
        {
            try {
                c.tef.IniciarRequisicao("ADM");
            } catch (const EFscTEFDGPNaoInicializado &e) {
                EXPECT_STREQ(e.what(), "Gerenciador Padrão: TEFTeste não foi inicializado");
                throw;
            }
        },
        EFscTEFDGPNaoInicializado);
    // There is no open request to finish, as the attempt above was refused.
    EXPECT_THROW(c.tef.FinalizarRequisicao(), EFscTEFDErro);

    c.tef.SetInicializado(true);
    c.gp->Programar({});
    // A number given by the caller is used as it is and the sequence goes on from it: 7, then 8.
    // It also shows that an ATV has no other ATV ahead of it, which would have taken a number.
    c.tef.IniciarRequisicao("ATV", 7);
    EXPECT_EQ(c.tef.Req().ID(), 7);
    c.tef.FinalizarRequisicao();
    c.tef.IniciarRequisicao("ATV");
    EXPECT_EQ(c.tef.Req().ID(), 8);
    // Before being handed over the request waits under its temporary name.
    EXPECT_EQ(ler(c.tef.ArqTemp()), "000-000 = ATV\r\n001-000 = 8\r\n");
    // The two lines compared above have no trailer yet; it is added in this step, before the file
    // takes its final name, so the manager does not see an unfinished request.
    c.tef.FinalizarRequisicao();

    try {
        // Not every kind of driver has this operation; the base one refuses it with an error that
        // names the operation and the class.
        c.tef.ExibirMensagemPinPad("OLA");
        FAIL();
    } catch (const EFscTEFDErro &e) {
        EXPECT_STREQ(e.what(), "ExibirMensagemPinPad não disponível para: TFscTEFDClassTXT");
    }
}

TEST(TEFGerenciador, MensagemDoNCN) {
    struct Case {
        const char *rede;
        const char *nsu;
        double valor;
        const char *mensagem;
    };
    // A detail appears only when it has a value, and the blank line only when there is at least
    // one. The lines of Rede and NSU end in CRLF but Valor does not, so the case with just the NSU
    // ends in a line break. 12.5 is shown as 12,50.
    const Case cases[] = {
        {"", "", 0, "Última Transação TEF foi cancelada"},
        {"REDE", "123", 12.5,
         "Última Transação TEF foi cancelada\r\n\r\nRede: REDE\r\nNSU: 123\r\nValor: 12,50"},
        {"", "123", 0, "Última Transação TEF foi cancelada\r\n\r\nNSU: 123\r\n"},
    };
    Cenario c;
    c.tef.SetInicializado(true);
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.mensagem);
        // The scenario is shared by the cases, so earlier messages are removed to make the count
        // of one hold.
        c.dono.mensagens.clear();
        c.tef.NCN(caso.rede, caso.nsu, "FIN", caso.valor, "");
        ASSERT_EQ(c.dono.mensagens.size(), 1u);
        EXPECT_EQ(c.dono.mensagens[0].second, caso.mensagem);
    }
}

TEST(TEFGerenciador, LogNaoMostraCartaoNemSenha) {
    Cenario c;
    // With this on, the content of the fields goes to the log, which is where card data could show
    // up.
    c.tef.LogDebug = true;
    c.tef.SetInicializado(true);
    GerenciadorTeste::Roteiro r;
    // A card number appears once in a field of its own and once inside a sentence, since both must
    // be masked.
    r.campos = {{"009-000", "0"},
                {"030-000", "CARTAO 4111111111111111 APROVADO"},
                {"193-000", "5162920000001234"},
                {"194-000", "1227"},
                {"245-000", "segredo"}};
    c.gp->Programar({});
    c.gp->Programar(r);
    EXPECT_TRUE(c.tef.ADM());
    const std::string log = c.log();
    EXPECT_EQ(log.find("4111111111111111"), std::string::npos);
    EXPECT_EQ(log.find("5162920000001234"), std::string::npos);
    EXPECT_EQ(log.find("segredo"), std::string::npos);
    EXPECT_EQ(log.find("194-000 = 1227"), std::string::npos);
    // The first six and the last four digits stay, so support can find the sale, and the six
    // between become asterisks: 4111111111111111 turns into 411111******1111.
    EXPECT_NE(log.find("CARTAO 411111******1111 APROVADO"), std::string::npos);
    EXPECT_NE(log.find("193-000 = 516292******1234"), std::string::npos);
    // This value is replaced whole, without showing even its length.
    EXPECT_NE(log.find("245-000 = ***"), std::string::npos);
}

// Compares the fields the manager really received for a cheque, a cancellation and a
// pre-authorisation.
TEST(TEFGerenciador, CamposDosPedidosDeChequeCancelamentoEPreAutorizacao) {
    Cenario c;
    c.tef.SetInicializado(true);
    c.gp->padrao.campos = {{"009-000", "0"}};

    // A cheque: the person's kind only when given, currency 0, the clearing code not sent.
    c.dono.teclado = true;
    // The blank person kind means that none was given, so field 006 must be missing below; 99.90
    // is sent as 9990.
    EXPECT_TRUE(c.tef.CHQ(99.90, "02", "55", "CMC7X", ' ', "12345678909",
                          zv::base::CodificarDataHora(2025, 5, 6), "001", "1234", "5", "98765", "0", "000123",
                          "9", "COMP"));
    // The manager's own screens need the keyboard.
    EXPECT_FALSE(c.dono.teclado);
    auto p = c.gp->Pedidos().back();
    EXPECT_EQ(p.header, "CHQ");
    // The whole map is compared, so a field too many fails just like a missing one. The number
    // comes from the request itself, as it is not fixed in advance.
    const std::map<std::string, std::string> cheque{
        {"000-000", "CHQ"},         {"001-000", std::to_string(p.id)},
        {"002-000", "55"},          {"003-000", "9990"},
        {"004-000", "0"},           {"005-000", "CMC7X"},
        {"007-000", "12345678909"}, {"008-000", "06052025"},
        {"033-000", "001"},         {"034-000", "1234"},
        {"035-000", "5"},           {"036-000", "98765"},
        {"037-000", "0"},           {"038-000", "000123"},
        {"039-000", "9"},           {"999-999", "0"}};
    EXPECT_EQ(p.campos, cheque);

    // Cancelling the current response sends its own references back.
    c.tef.Resp().Conteudo.GravaInformacao(0, 0, "CRT");
    c.tef.Resp().Conteudo.GravaInformacao(3, 0, "2500");
    c.tef.Resp().Conteudo.GravaInformacao(6, 0, "J");
    c.tef.Resp().Conteudo.GravaInformacao(10, 0, "REDE");
    c.tef.Resp().Conteudo.GravaInformacao(12, 0, "777");
    c.tef.Resp().Conteudo.GravaInformacao(13, 0, "AUT9");
    c.tef.Resp().Conteudo.GravaInformacao(22, 0, "01022025");
    c.tef.Resp().Conteudo.GravaInformacao(23, 0, "101112");
    // Carries the fields just written into the response's properties, so it has to come after the
    // last of them.
    c.tef.Resp().ConteudoToProperty();
    // Without arguments the cancellation takes its data from the current response: amount, person
    // kind, network, NSU, authorisation, date and time must all come back as they were.
    EXPECT_TRUE(c.tef.CNC());
    p = c.gp->Pedidos().back();
    EXPECT_EQ(p.header, "CNC");
    EXPECT_EQ(p.campos.at("003-000"), "2500");
    EXPECT_EQ(p.campos.at("006-000"), "J");
    EXPECT_EQ(p.campos.at("010-000"), "REDE");
    EXPECT_EQ(p.campos.at("012-000"), "777");
    EXPECT_EQ(p.campos.at("013-000"), "AUT9");
    EXPECT_EQ(p.campos.at("022-000"), "01022025");
    EXPECT_EQ(p.campos.at("023-000"), "101112");

    // Here the last argument is the currency: 1 must arrive as 004-000 = 1, in contrast to the 0
    // of the cheque.
    EXPECT_TRUE(c.tef.PRE(12.00, "COO 9", 1));
    p = c.gp->Pedidos().back();
    EXPECT_EQ(p.header, "PRE");
    EXPECT_EQ(p.campos.at("002-000"), "9");
    EXPECT_EQ(p.campos.at("003-000"), "1200");
    EXPECT_EQ(p.campos.at("004-000"), "1");

    // Less than half a cent rounds to zero, and a payment of nothing is refused with an error.
    EXPECT_THROW(c.tef.CRT(0.004, "01"), EFscTEFDErro);
}

TEST(TEFGerenciador, HostPodeTomarAsLinhasDoLog) {
    Cenario c;
    c.dono.tomarLog = true;
    c.tef.SetInicializado(true);
    // Not even an empty log file may be created when the host takes the lines.
    EXPECT_FALSE(existe(c.dir / "TEF.log"));
    ASSERT_FALSE(c.dono.linhasTomadas.empty());
    // The host gets the bare text, without the time and the line end that the file has.
    EXPECT_EQ(c.dono.linhasTomadas[0], "TEFTeste Inicializado");
    // With true as second argument the control bytes 2 and 3 are written as [STX] and [ETX], so
    // the line stays readable.
    c.tef.GravaLog(std::string("RX \x02OK\x03"), true);
    EXPECT_EQ(c.dono.linhasTomadas.back(), "RX [STX]OK[ETX]");
}
