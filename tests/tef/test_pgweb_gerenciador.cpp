// The PayGo Web manager inside the TEF component, on the stand-in library loaded by path: operations,
// their parameters and references, confirmations, the start-up scan after a crash and pending
// transactions the host reports.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CenarioPGWeb.h"
#include "CenarioTEF.h"
#include "tef/FscTEFDPayGoWeb.h"

using namespace zv::tef;
using zv::test::contar;
using zv::test::lerTexto;

namespace {

// A TEF component as the till sets it up, with the PayGo Web manager on a working folder of its own.
struct CenarioPayGo {
    // Declared first and so destroyed last: the folders outlive the host, the executor and the
    // component, whose log, backups and journal are read back from here.
    zv::test::TempDir dir;
    zv::test::HostTeste host;
    zv::test::HostPGWeb pg;
    zv::test::ExecutorTeste executor;
    std::unique_ptr<TFscTEFD> tef;
    // Borrowed from the component that CriarGP creates it in, so it holds good until the next
    // novoComponente. Read it through this field again after a restart and do not delete it.
    TFscTEFDPayGoWeb *gp = nullptr;

    // The script has to be on disk before the component exists: the stream is a temporary that
    // closes at the end of its own statement, ahead of novoComponente. An empty scenario still
    // creates the file, and the library then answers with values of its own, such as L1, E1 and
    // DEMO.
    explicit CenarioPayGo(const std::string &cenario = "") {
        std::filesystem::create_directories(dir / "pgweb");
        std::ofstream(dir / "pgweb/scenario.txt", std::ios::binary) << cenario;
        novoComponente();
    }
    // The executor is released first, then the component goes while host, pg and executor, which
    // its callbacks lead to, are still there. Leaving this to the reverse order of the members
    // would skip the release.
    ~CenarioPayGo() {
        executor.liberar();
        tef.reset();
    }

    // A component as the program creates it at each start, on the same folders.
    void novoComponente() {
        gp = nullptr;
        // The old component is destroyed before the new one is built, so two of them do not hold
        // the same folders at once. Handlers set on the old manager go with it: a test that needs
        // one for the start-up scan sets it between this call and iniciar.
        tef.reset();
        tef = std::make_unique<TFscTEFD>();
        host.ligar(*tef);
        tef->SetPathBackup(dir / "TEF");
        tef->SetArqLOG(dir / "TEF.log");
        tef->SetEsperaSleep(10);
        tef->EsperaMinimaMensagemFinal = 0;
        gp = &tef->CriarGP<TFscTEFDPayGoWeb>(executor.executor());
        tef->SetGPAtual(gpPayGoWeb);
        gp->SetPathDLL(zv::test::pastaDaBiblioteca(PGWEBLIB_COMPLETA));
        gp->SetDiretorioTrabalho(dir / "pgweb");
        TFscTEFPGWebAPIExibeMenu menu;
        TFscTEFPGWebAPIObtemCampo campo;
        TFscTEFPGWebAPIExibeMensagem msg;
        TFscTEFPGWebAPIAguardaPinPad pinpad;
        pg.ligar(menu, campo, msg, pinpad);
        gp->SetOnExibeMenu(menu);
        gp->SetOnObtemCampo(campo);
        gp->SetOnExibeMensagem(msg);
        gp->SetOnAguardaPinPad(pinpad);
    }
    void iniciar() { tef->Inicializar(gpPayGoWeb); }

    std::string diario() const { return lerTexto(dir / "pgweb/journal.txt"); }
    // The journal from the last start of that operation on.
    std::string desde(const std::string &trecho) const {
        // The last occurrence is taken, so earlier operations with the same code are left out. If
        // the text is not there the result is empty, and a check that something is absent would
        // then pass too; check first that an expected line is present.
        const std::string d = diario();
        const size_t p = d.rfind(trecho);
        return p == std::string::npos ? std::string() : d.substr(p);
    }
    std::vector<std::string> backups() const {
        std::vector<std::string> r;
        std::error_code ec;
        // With the error code, a missing TEF folder gives an empty list instead of an exception.
        // The directory order is not specified, so compare the names themselves just where at most
        // one file is expected.
        for (const auto &e : std::filesystem::directory_iterator(dir / "TEF", ec))
            r.push_back(e.path().filename().string());
        return r;
    }
    bool mostrou(const std::string &trecho) const { return host.contarMensagens(trecho) > 0; }
};

// True when the lines appear in the text in this order.
::testing::AssertionResult emOrdem(const std::string &texto, const std::vector<std::string> &linhas) {
    // The search goes on after the end of each match, so one line cannot serve two entries, while
    // other lines may stand in between. Entries are plain substrings: one without its closing
    // bracket matches as a prefix.
    size_t p = 0;
    for (const auto &l : linhas) {
        const size_t q = texto.find(l, p);
        if (q == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << l << "\" not found in order in:\n" << texto;
        p = q + l.size();
    }
    return ::testing::AssertionSuccess();
}

// One approved sale with references unlike the library's own. They come back in the confirmation
// in the order 50, 68, 69, 54, 53, which reads "5, L5, E5, LOJA, REDE", and in the cancellation as
// parameters with other numbers.
const char *kCartaoComReferencias =
    "transaction|oper=33\n"
    "result|info=50|value=5\nresult|info=68|value=L5\nresult|info=69|value=E5\n"
    "result|info=53|value=REDE\nresult|info=54|value=LOJA\n"
    "result|info=67|value=1\nresult|info=49|value=20261214103000\n"
    "result|info=70|value=AUT123\nresult|info=41|value=1\n"
    "result|info=59|value=1\n";

} // namespace

// The amount goes to the library in cents, 10.00 as 1000, after the parameters that identify the
// program. The sale is approved but nobody confirms it, so it must still be in the backup folder
// and in the pending list at the end.
TEST(PGWebGerenciador, CRTComValorSemDocumento) {
    CenarioPayGo t;
    t.iniciar();
    ASSERT_TRUE(t.tef->Inicializado(gpPayGoWeb));
    EXPECT_TRUE(t.tef->CRT(10.00, "03"));
    EXPECT_TRUE(
        emOrdem(t.desde("PW_iNewTransac(33)"),
                {"PW_iAddParam(36, 399)", "PW_iAddParam(243, FscTEFPGWebAPI 1.0.1)", "PW_iAddParam(39, 2)",
                 "PW_iAddParam(37, 1000)", "PW_iAddParam(38, 986)", "PW_iExecTransac"}));
    // Parameter 40 carries the document number, as the cheque test shows, and must be left out
    // when none is given. The ordered check above has already proved that the journal section is
    // not empty.
    EXPECT_EQ(contar(t.desde("PW_iNewTransac(33)"), "PW_iAddParam(40"), 0u);
    // The response carries the manager's own sequence number and operation name in its internal
    // 899 fields, next to the library's result in 000-000.
    EXPECT_EQ(t.gp->Resp().LeInformacao(899, 102).AsString(), std::to_string(t.gp->IDSeq));
    EXPECT_EQ(t.gp->Resp().LeInformacao(899, 100).AsString(), "CRT");
    EXPECT_EQ(t.gp->Resp().LeInformacao(0, 0).AsString(), "0");
    EXPECT_EQ(t.backups(), std::vector<std::string>{"Fsc_PayGoWeb_001.tef"});
    EXPECT_EQ(t.tef->RespostasPendentes().Count(), 1);
}

// Ties each method to its operation code in the journal: CHQ to 36, PRE to 35 and ATV to 0.
// Amounts are again in cents, 5.00 as 500 and 7.50 as 750.
TEST(PGWebGerenciador, OperacoesPorCodigo) {
    CenarioPayGo t;
    t.iniciar();
    EXPECT_TRUE(t.tef->CHQ(5.00, "02", "123"));
    EXPECT_TRUE(emOrdem(t.desde("PW_iNewTransac(36)"),
                        {"PW_iAddParam(37, 500)", "PW_iAddParam(38, 986)", "PW_iAddParam(40, 123)"}));
    EXPECT_TRUE(t.tef->PRE(7.50));
    EXPECT_TRUE(emOrdem(t.desde("PW_iNewTransac(35)"), {"PW_iAddParam(37, 750)"}));
    EXPECT_TRUE(t.mostrou("TRANSACAO APROVADA"));
    t.tef->ATV(gpPayGoWeb);
    EXPECT_NE(t.diario().find("PW_iNewTransac(0)"), std::string::npos);
    EXPECT_THROW(t.tef->AtivarGP(gpPayGoWeb), EFscTEFDErro);
    // Called on the manager itself, past the component, to compare the text of the refusal.
    try {
        t.gp->AtivarGP();
    } catch (const EFscTEFDErro &e) {
        EXPECT_STREQ(e.what(), "AtivarGP não se aplica a PayGoWeb");
    }
}

TEST(PGWebGerenciador, ADMImprimeEConfirma) {
    // The doubled backslash leaves a backslash and an n in the scenario file, which keeps the
    // two-line report on one script line. A real line break there would start a new script line.
    CenarioPayGo t("transaction|oper=32\ncapture|type=1|info=2|options=RELATORIO:1\n"
                   "result|info=50|value=9\nresult|info=68|value=L9\nresult|info=69|value=E9\n"
                   "result|info=53|value=REDE\nresult|info=54|value=LOJA\nresult|info=67|value=1\n"
                   "result|info=82|value=RELATORIO ADM\\nLINHA 2\n");
    t.iniciar();
    t.host.estado = 'L';
    EXPECT_TRUE(t.tef->ADM(gpPayGoWeb));
    EXPECT_EQ(t.pg.titulos.size(), 1u);
    ASSERT_FALSE(t.host.eventos.empty());
    // std::find compares the whole event, so the report must have been printed as a management
    // report with exactly this text.
    EXPECT_NE(std::find(t.host.eventos.begin(), t.host.eventos.end(), "Via:trGerencial:1:RELATORIO ADM"),
              t.host.eventos.end());
    // The test asks for no confirmation: ADM sends it by itself once the report is out, with the
    // references from the script, and leaves no backup behind.
    EXPECT_NE(t.diario().find("PW_iConfirmation(289, 9, L9, E9, LOJA, REDE) = 0"), std::string::npos);
    EXPECT_TRUE(t.backups().empty());
}

// CNC receives the network, NSU, date, amount and authorization. L5, 5 and LOJA are not among its
// arguments, so the manager has to take them from the sale it still holds. The moment
// 20261214103000 is split into 141226 (day, month, year) and 103000, and AUT123 goes out under
// both 98 and 254.
TEST(PGWebGerenciador, CNCComAsReferenciasDaOriginal) {
    CenarioPayGo t(kCartaoComReferencias);
    t.iniciar();
    ASSERT_TRUE(t.tef->CRT(10.00, "03"));
    const TFscTEFDResp &r = t.gp->Resp();
    // The NSU is the value of info 69, not that of 68, which also looks like a reference.
    ASSERT_EQ(r.NSU, "E5");
    EXPECT_TRUE(t.tef->CNC(r.Rede, std::string(r.NSU), r.DataHoraTransacaoLocal, r.ValorTotal,
                           r.CodigoAutorizacaoTransacao));
    EXPECT_TRUE(emOrdem(t.desde("PW_iNewTransac(34)"),
                        {"PW_iAddParam(53, REDE)", "PW_iAddParam(88, E5)", "PW_iAddParam(87, 141226)",
                         "PW_iAddParam(115, 103000)", "PW_iAddParam(96, 1000)", "PW_iAddParam(98, AUT123)",
                         "PW_iAddParam(254, AUT123)", "PW_iAddParam(120, L5)", "PW_iAddParam(114, 5)",
                         "PW_iAddParam(41, 1)", "PW_iAddParam(54, LOJA)", "PW_iAddParam(59, 1)"}));
}

// Two sales are pending together, and the closing call must settle both with their own references
// instead of repeating the last one. Status 289 confirms and 602417 undoes.
TEST(PGWebGerenciador, CadaCartaoConfirmadoOuDesfeitoComSuasReferencias) {
    struct Caso {
        const char *nome;
        bool confirmar;
        const char *status;
    };
    for (const Caso &c : {Caso{"confirmar", true, "289"}, Caso{"nao confirmar", false, "602417"}}) {
        SCOPED_TRACE(c.nome);
        CenarioPayGo t;
        t.iniciar();
        ASSERT_TRUE(t.tef->CRT(10.00, "03"));
        ASSERT_TRUE(t.tef->CRT(20.00, "03"));
        ASSERT_EQ(t.tef->RespostasPendentes().Count(), 2);
        if (c.confirmar)
            t.tef->ConfirmarTransacoesPendentes();
        else
            t.tef->CancelarTransacoesPendentes();
        const std::string d = t.diario();
        for (const char *refs : {"1, L1, E1, DEMO, DEMO", "2, L2, E2, DEMO, DEMO"})
            EXPECT_EQ(contar(d, std::string("PW_iConfirmation(") + c.status + ", " + refs + ") = 0"), 1u)
                << d;
        // Exactly two calls in the whole journal: neither sale is settled twice or with a second
        // status.
        EXPECT_EQ(contar(d, "PW_iConfirmation"), 2u);
        EXPECT_TRUE(t.backups().empty());
    }
}

TEST(PGWebGerenciador, CDPPeloPinPad) {
    struct Caso {
        const char *entidade;
        const char *chamada; // empty: refused
    };
    // The letters F, J and X select 7, 13 and 3 as the first argument, while a numeric entity such
    // as 12 is passed on as it is. The four expected calls differ, so a search of the whole
    // journal cannot be satisfied by an earlier case.
    const Caso casos[] = {{"F", "PW_iPPGetUserData(7, 11, 11, 30)"},
                          {"J", "PW_iPPGetUserData(13, 14, 14, 30)"},
                          {"X", "PW_iPPGetUserData(3, 8, 9, 30)"},
                          {"12", "PW_iPPGetUserData(12, 3, 5, 30)"},
                          {"99", ""}};
    // The same eleven digits answer every case, J included: the test is about the arguments of the
    // call and the value handed back, not about its length.
    CenarioPayGo t("userdata|value=12345678909\n");
    t.iniciar();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.entidade);
        std::string resposta;
        if (!*c.chamada) {
            try {
                t.tef->CDP(c.entidade, resposta);
                ADD_FAILURE() << "no error";
            } catch (const EFscTEFDErro &e) {
                EXPECT_STREQ(e.what(), "Captura Tipo: 99 não suportada por: TFscTEFDPayGoWeb");
            }
            continue;
        }
        EXPECT_TRUE(t.tef->CDP(c.entidade, resposta));
        EXPECT_EQ(resposta, "12345678909");
        EXPECT_NE(t.diario().find(c.chamada), std::string::npos);
    }
}

TEST(PGWebGerenciador, AposQuedaOBackupEhConfirmadoOuDesfeitoComoOOperadorDecide) {
    struct Caso {
        const char *nome;
        bool jaConfirmado; // the till had sent the confirmation before it fell
        uint32_t decisao;
        const char *noDiario;
        const char *mensagem;
    };
    // Decision 12833 confirms and 12849 undoes. In the third case the sale is already confirmed,
    // so undoing it takes a new cancellation (operation 34) that names the original by E1 in
    // parameter 88.
    const Caso casos[] = {
        {"confirmar", false, 12833, "PW_iConfirmation(12833, 1, L1, E1, DEMO, DEMO) = 0",
         "Transação TEF Confirmada.\r\nFavor reimprimir último Comprovante.\r\nE1\r\n"},
        {"desfazer", false, 12849, "PW_iConfirmation(12849, 1, L1, E1, DEMO, DEMO) = 0",
         "Transação TEF Cancelada.\r\nE1\r\n"},
        {"cancelar a ja confirmada", true, 12849, "PW_iAddParam(88, E1)",
         "Transação TEF Cancelada.\r\nE1\r\n"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        CenarioPayGo t;
        t.iniciar();
        ASSERT_TRUE(t.tef->CRT(10.00, "03"));
        if (c.jaConfirmado)
            t.tef->ConfirmarTransacoesPendentes(false);
        // Confirming with false leaves the backup in place, as a fall right after the confirmation
        // would; the scan depends on this file.
        ASSERT_EQ(t.backups().size(), 1u);

        t.novoComponente(); // the till falls and starts again; the library keeps its state
        // Cleared after novoComponente, because that call links the host to the new component
        // again.
        t.tef->OnDepoisConfirmarTransacoes = nullptr;
        t.tef->OnDepoisCancelarTransacoes = nullptr;
        std::vector<std::string> perguntas;
        // iniciar runs the scan that asks this question, so the handler has to be set before it.
        // The answer goes back through status.
        t.gp->OnAvaliarTransacaoPendente = [&](uint32_t &status, const std::string &msg, TFscTEFDResp &) {
            perguntas.push_back(msg);
            status = c.decisao;
        };
        t.iniciar();
        ASSERT_EQ(perguntas.size(), 1u);
        EXPECT_TRUE(perguntas[0].starts_with("Transação Pendente.\r\n")) << perguntas[0];
        EXPECT_NE(perguntas[0].find("\r\nR$ 10,00\r\nDEMO\r\nNSU: E1 - Autorização: "), std::string::npos);
        EXPECT_NE(t.diario().find(c.noDiario), std::string::npos) << t.diario();
        if (c.jaConfirmado) {
            // The journal is cut at the last PW_iInit, so the cancellation must come from the
            // restart and not from before the fall.
            EXPECT_NE(t.desde("PW_iInit").find("PW_iNewTransac(34)"), std::string::npos);
        }
        EXPECT_TRUE(t.mostrou(c.mensagem));
        EXPECT_TRUE(t.backups().empty());
        EXPECT_TRUE(t.tef->Inicializado(gpPayGoWeb));
    }
}

// The first sale is approved and left unconfirmed; the second ends with -2599 and makes the
// manager settle the first. Without a handler the status stays at 12833, which confirms; a handler
// receives that value and may replace it, here with 12849. The second sale fails either way.
TEST(PGWebGerenciador, PendenteInformadaPeloHostPassaPelaPonte) {
    struct Caso {
        const char *nome;
        bool comHandler;
        const char *status;
    };
    for (const Caso &c : {Caso{"sem handler", false, "12833"}, Caso{"handler desfaz", true, "12849"}}) {
        SCOPED_TRACE(c.nome);
        CenarioPayGo t(std::string(kCartaoComReferencias) + "transaction|oper=33\noutcome|result=-2599\n");
        std::vector<std::string> perguntas;
        if (c.comHandler)
            t.gp->OnAvaliarTransacaoPendente = [&](uint32_t &status, const std::string &msg, TFscTEFDResp &) {
                perguntas.push_back(msg);
                EXPECT_EQ(status, 12833u);
                status = 12849;
            };
        t.iniciar();
        ASSERT_TRUE(t.tef->CRT(10.00, "03"));
        EXPECT_FALSE(t.tef->CRT(10.00, "03"));
        EXPECT_NE(
            t.diario().find(std::string("PW_iConfirmation(") + c.status + ", 5, L5, E5, LOJA, REDE) = 0"),
            std::string::npos)
            << t.diario();
        if (c.comHandler) {
            ASSERT_EQ(perguntas.size(), 1u);
            // Date and amount are missing here, unlike in the question asked by the start-up scan.
            EXPECT_EQ(perguntas[0], "Transação Pendente.\r\nREDE\r\nNSU: E5");
        }
        // Settling the older sale must not overwrite the result of the refused one, in the
        // library's data or in the response.
        EXPECT_EQ(t.gp->PGWebAPI().DadosDaTransacao().ValueInfo(0), "-2599");
        EXPECT_EQ(t.gp->Resp().LeInformacao(0, 0).AsString(), "-2599");
    }
}

TEST(PGWebGerenciador, NumeroDoCartaoNuncaNoLogNemNoBackup) {
    CenarioPayGo t("transaction|oper=33\ncapture|type=3|info=193|cardentry=1\n"
                   "result|info=193|value=4111111111111111\nresult|info=194|value=0931\n"
                   "result|info=67|value=1\nresult|info=69|value=E1\n");
    // Answers to the two typed fields, number and expiry. The expiry is typed with a slash, while
    // the script returns it as 0931, the form searched for below.
    t.pg.respostas = {"4111111111111111", "09/31"};
    t.iniciar();
    ASSERT_TRUE(t.tef->CRT(10.00, "03"));
    ASSERT_EQ(t.backups().size(), 1u);
    const std::string backup = lerTexto(t.dir / ("TEF/" + t.backups()[0]));
    const std::string log = lerTexto(t.dir / "TEF.log");
    // The first six and the last four digits stay: 4111111111111111 becomes 411111******1111. This
    // also proves that the field was saved, so the absence checks below look at a backup that has
    // it.
    EXPECT_NE(backup.find("193-000 = 411111******1111"), std::string::npos) << backup;
    for (const std::string &texto : {backup, log}) {
        EXPECT_EQ(texto.find("4111111111111111"), std::string::npos);
        EXPECT_EQ(texto.find("0931"), std::string::npos);
    }
    EXPECT_EQ(t.gp->Resp().BIN, "411111");
}
