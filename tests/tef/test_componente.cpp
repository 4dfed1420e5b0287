/*
 * Exercises the TEF component, which holds the drivers and reaches the till through events. Most
 * rules are in one table: a case runs a small action on a new scenario and the text of the error
 * it raises, or an empty text, is compared. The other tests follow values from the component down
 * to a driver, the order of the host's events around a question, and the start of several drivers
 * when one of them fails. The scenario supplies a component with its events set, a test host, a
 * driver of kind gpTefDial and a temporary folder.
 */
#include "tef/FscTEFD.h"

#include <gtest/gtest.h>

#include "CenarioTEF.h"

using namespace zv::tef;
using zv::test::CenarioTEF;
using zv::test::HostTeste;

namespace {

// Runs the action; the error's text, or "" when it raised nothing.
template <class F> std::string erroDe(F &&acao) {
    // Only errors derived from std::exception become text; anything else leaves the function and
    // fails the test.
    try {
        acao();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

// Takes events away by name so that a case can list several at once. A name that is not in the
// chain changes nothing.
void semEvento(TFscTEFD &t, const std::string &nome) {
    if (nome == "OnExibeMsg")
        t.OnExibeMsg = nullptr;
    else if (nome == "OnComandaECF")
        t.OnComandaECF = nullptr;
    else if (nome == "OnAguardaResp")
        t.OnAguardaResp = nullptr;
    else if (nome == "OnComandaECFAbreVinculado")
        t.OnComandaECFAbreVinculado = nullptr;
    else if (nome == "OnComandaECFImprimeVia")
        t.OnComandaECFImprimeVia = nullptr;
    else if (nome == "OnInfoECF")
        t.OnInfoECF = nullptr;
}

// Puts one response in the pending list, which takes it over. That is enough for the component to
// refuse changes to the settings that decide how payments are handled.
void comPendente(TFscTEFD &t) {
    auto r = std::make_unique<TFscTEFDRespTXT>();
    r->ValorTotal = 10;
    t.RespostasPendentes().Add(std::move(r));
}

} // namespace

TEST(TEFComponente, CasosDoComponente) {
    // The whole message is compared, with its CRLF line ends, as it lists for the programmer the
    // letters the event may return.
    const std::string retornoEstado = "Retorno de \"OnInfoEcf( ineEstadoECF, Retorno )\" deve ser:\r\n"
                                      "\"L\" = Livre\r\n\"V\" = Venda de Itens\r\n"
                                      "\"P\" - Pagamento (ou SubTotal efetuado)\r\n"
                                      "\"C\" ou \"R\" - CDC ou Cupom Vinculado\r\n"
                                      "\"G\" ou \"R\" - Relatório Gerencial\r\n"
                                      "\"N\" - Recebimento Não Fiscal\r\n\"O\" - Outro";
    struct Case {
        const char *nome;
        std::function<void(CenarioTEF &)> acao;
        std::string erro; // "" = accepted
    };
    // The returned function outlives this call, as it is stored in the table, so the list and the
    // kind are captured by copy. Most cases remove more than one event: the error must name the
    // one checked first, not just any missing one.
    const auto inicializarSem = [](std::vector<std::string> eventos, TFscTEFDTipo gp) {
        return [eventos, gp](CenarioTEF &c) {
            for (const auto &e : eventos)
                semEvento(*c.tef, e);
            c.tef->Inicializar(gp);
        };
    };
    // The letter is captured by copy. A refused letter raises inside EstadoECF, before the
    // comparison, so the expected L matters only to accepted letters; a small l has to come back
    // as L.
    const auto estado = [](const char *letra) {
        return [letra](CenarioTEF &c) {
            c.tef->OnInfoECF = [letra](TFscTEFDInfoECF, std::string &r) { r = letra; };
            EXPECT_EQ(c.tef->EstadoECF(), 'L');
        };
    };
    // A negative value stands for a handler that leaves its result untouched, which the component
    // reports as an operation not handled. A result of 0 is reported as an operation that failed.
    const auto retornoECF = [](int retorno) {
        return [retorno](CenarioTEF &c) {
            c.tef->OnComandaECF = [retorno](TFscTEFDOperacaoECF, TFscTEFDResp &, int &r) {
                if (retorno >= 0)
                    r = retorno;
            };
            c.tef->ComandarECF(opeFechaCupom);
        };
    };
    // OnAguardaResp is demanded for gpCliSiTef, ahead of OnComandaECFAbreVinculado, while
    // gpTefDial starts without it.
    const Case cases[] = {
        // Required events, checked in their order.
        {"sem eventos",
         inicializarSem({"OnExibeMsg", "OnComandaECF", "OnComandaECFAbreVinculado", "OnComandaECFImprimeVia",
                         "OnInfoECF"},
                        gpTefDial),
         "Evento \"OnExibeMsg\" não programado"},
        {"sem OnComandaECF", inicializarSem({"OnComandaECF", "OnInfoECF"}, gpTefDial),
         "Evento \"OnComandaECF\" não programado"},
        {"CliSiTef sem OnAguardaResp",
         inicializarSem({"OnAguardaResp", "OnComandaECFAbreVinculado"}, gpCliSiTef),
         "Evento \"OnAguardaResp\" não programado"},
        {"sem OnComandaECFAbreVinculado",
         inicializarSem({"OnComandaECFAbreVinculado", "OnInfoECF"}, gpTefDial),
         "Evento \"OnComandaECFAbreVinculado\" não programado"},
        {"sem OnComandaECFImprimeVia", inicializarSem({"OnComandaECFImprimeVia", "OnInfoECF"}, gpTefDial),
         "Evento \"OnComandaECFImprimeVia\" não programado"},
        {"sem OnInfoECF", inicializarSem({"OnInfoECF"}, gpTefDial), "Evento \"OnInfoECF\" não programado"},
        {"sem OnAguardaResp basta", inicializarSem({"OnAguardaResp"}, gpTefDial), ""},
        {"gerenciador que o programa nao tem",
         [](CenarioTEF &c) {
             // With this event set the check of events passes and the start gets as far as looking
             // for a driver, which does not exist for this kind.
             c.tef->OnAguardaResp = [](const std::string &, int, bool &) {};
             c.tef->Inicializar(gpCliSiTef);
         },
         "Gerenciador Padrão não disponível: CliSiTef"},

        {"EsperaSleep 5", [](CenarioTEF &c) { c.tef->SetEsperaSleep(5); },
         "Valor mínimo de EsperaSleep deve ser: 10"},
        {"EsperaSleep 10", [](CenarioTEF &c) { c.tef->SetEsperaSleep(10); }, ""},
        {"EsperaSleep 500", [](CenarioTEF &c) { c.tef->SetEsperaSleep(500); }, ""},
        {"EsperaSleep 501", [](CenarioTEF &c) { c.tef->SetEsperaSleep(501); },
         "Valor máximo de EsperaSleep deve ser: 500"},

        {"MultiplosCartoes igual com pendentes",
         [](CenarioTEF &c) {
             // Setting the value already in force is accepted even with a response pending; only a
             // change is refused, as the next case shows with true.
             comPendente(*c.tef);
             c.tef->SetMultiplosCartoes(false);
         },
         ""},
        {"MultiplosCartoes com pendentes",
         [](CenarioTEF &c) {
             comPendente(*c.tef);
             c.tef->SetMultiplosCartoes(true);
         },
         "Existem Respostas Pendentes. Não é possível alterar \"MultiplosCartoes\""},
        {"AutoEfetuarPagamento com pendentes",
         [](CenarioTEF &c) {
             comPendente(*c.tef);
             c.tef->SetAutoEfetuarPagamento(true);
         },
         "Existem Respostas Pendentes. Não é possível alterar \"AutoEfetuarPagamento\""},
        {"AutoFinalizarCupom com pendentes",
         [](CenarioTEF &c) {
             comPendente(*c.tef);
             c.tef->SetAutoFinalizarCupom(false);
         },
         "Existem Respostas Pendentes. Não é possível alterar \"AutoFinalizarCupom\""},
        {"PathBackup com o gerenciador inicializado",
         [](CenarioTEF &c) {
             // The folder can be chosen until a manager is started; after that the setter refuses.
             c.tef->Inicializar(gpTefDial);
             c.tef->SetPathBackup(c.dir / "outro");
         },
         "PathBackup não pode ser modificado com o FscTEFD Inicializado"},
        {"PathBackup aparado",
         [](CenarioTEF &c) {
             // Blanks at both ends and the closing backslash are dropped, but the blank inside
             // "Backup TEF" belongs to the name.
             c.tef->SetPathBackup("  " + c.dir.path() + "/Backup TEF\\ ");
             EXPECT_EQ(c.tef->PathBackup(), c.dir.path() + "/Backup TEF");
         },
         ""},
        {"NumeroMaximoCartoes negativo",
         [](CenarioTEF &c) {
             // A negative number is not an error but is stored as 0.
             c.tef->SetNumeroMaximoCartoes(-2);
             EXPECT_EQ(c.tef->NumeroMaximoCartoes(), 0);
         },
         ""},

        {"estado X", estado("X"), retornoEstado},
        {"estado l", estado("l"), ""},
        {"ComandarECF nao tratado", retornoECF(-1),
         "Operação [opeFechaCupom] não tratada em \"OnComandaECF\""},
        {"ComandarECF com erro", retornoECF(0), "Erro ao executar Operação: [opeFechaCupom]"},
        {"subtotal ilegivel",
         [](CenarioTEF &c) {
             // The event answers, but with text that is not a number; the error names the query
             // that was made.
             c.tef->OnInfoECF = [](TFscTEFDInfoECF, std::string &r) { r = "abc"; };
             c.tef->InfoECFAsDouble(ineSubTotal, -98787158);
         },
         "Erro na conversão do Valor Retornado de: OnInfoECF( ineSubTotal)"},
        {"QR code sem OnExibeQRCode",
         [](CenarioTEF &c) {
             // With no event for the QR code, its text goes out as a customer message with the
             // prefix QRCODE=, so it is not lost.
             c.tef->DoExibeQRCode("00020101");
             ASSERT_FALSE(c.host.mensagens.empty());
             EXPECT_EQ(c.host.mensagens.back(),
                       std::make_pair(opmExibirMsgCliente, std::string("QRCODE=00020101")));
         },
         ""},
    };
    for (const auto &caso : cases) {
        SCOPED_TRACE(caso.nome);
        // A new scenario for each case keeps removed events and pending responses from reaching
        // the next one.
        CenarioTEF c;
        EXPECT_EQ(erroDe([&] { caso.acao(c); }), caso.erro);
    }
}

TEST(TEFComponente, PadroesEValoresPassadosAosGerenciadores) {
    zv::test::TempDir raiz;
    // The default backup folder is built from this variable, so it is set before the component
    // exists and points to a folder of the test.
    zv::test::ScopedEnv home("ZORVANA_HOME", raiz.path());
    TFscTEFD t;
    EXPECT_EQ(t.GPAtual(), gpPayGo);
    EXPECT_EQ(t.PathBackup(), raiz.path() + "/PDV/TEF");
    EXPECT_EQ(t.EsperaSleep(), 250);
    EXPECT_EQ(t.NumVias(), 2);
    EXPECT_TRUE(t.AutoFinalizarCupom());
    EXPECT_EQ(t.MaximoTentativas(), 3);
    // Nothing may be done with a kind the program has no driver for.
    EXPECT_EQ(erroDe([&] { t.ATV(); }), "Gerenciador Padrão não disponível: PayGo");

    // The component keeps the driver and hands back a reference to it. A second driver of the same
    // kind is refused, with an error that names the kind.
    auto &d = t.CriarGP<zv::test::TEFDialTeste>();
    EXPECT_EQ(erroDe([&] { t.CriarGP<zv::test::TEFDialTeste>(); }),
              "Gerenciador Padrão já existente: TEF Dial");
    // A value set on the component reaches the driver that was created before it.
    t.SetNumVias(1);
    t.SetArqLOG("a.log");
    EXPECT_EQ(d.NumVias(), 1);
    EXPECT_EQ(d.ArqLOG, "a.log");
    // A driver given its own value keeps it.
    d.SetNumVias(3);
    d.ArqLOG = "proprio.log";
    d.EsperaSTS = 9;
    // None of the three may reach the driver: it stays with 3 copies, proprio.log and 9, although
    // the component now holds 2, b.log and 11.
    t.SetNumVias(2);
    t.SetArqLOG("b.log");
    t.SetEsperaSTS(11);
    EXPECT_EQ(d.NumVias(), 3);
    EXPECT_EQ(d.ArqLOG, "proprio.log");
    EXPECT_EQ(d.EsperaSTS, 9);

    // Selecting nothing keeps the current driver.
    t.SetGPAtual(gpTefDial);
    t.SetGPAtual(gpNenhum);
    EXPECT_EQ(t.GPAtual(), gpNenhum);
    // The addresses are compared, so it must be the same driver object, not just one of the same
    // kind.
    EXPECT_EQ(&t.TEF(), &d);

    t.Identificacao.SetNomeAplicacao("  Zorvana ");
    EXPECT_EQ(t.Identificacao.NomeAplicacao(), "Zorvana");
}

// The first half records the order of the host's events while a question is asked with the
// keyboard blocked. The second half measures the minimum time a final message stays on screen.
TEST(TEFComponente, PerguntaDesbloqueiaAEntradaEAsEsperasChamamOHost) {
    CenarioTEF c;
    std::vector<std::string> ordem;
    c.tef->OnBloqueiaMouseTeclado = [&](bool b, bool &tratado) {
        ordem.push_back(b ? "bloqueia" : "desbloqueia");
        tratado = true;
    };
    c.tef->OnLimpaTeclado = [&](bool &) { ordem.push_back("limpa"); };
    c.tef->OnRestauraFocoAplicacao = [&](bool &) { ordem.push_back("foco"); };
    c.tef->OnExibeMsg = [&](TFscTEFDOperacaoMensagem, const std::string &, int &r) {
        ordem.push_back("pergunta");
        r = 6;
    };
    c.tef->BloquearMouseTeclado(true);
    EXPECT_EQ(c.tef->DoExibeMsg(opmYesNo, "Continuar ?"), 6);
    EXPECT_TRUE(c.tef->TecladoBloqueado());
    // Input has to be free and the keyboard cleared before the question appears, or the operator
    // could not answer it, or old keys would answer instead. The block comes back afterwards,
    // which is why TecladoBloqueado still says true.
    EXPECT_EQ(ordem,
              (std::vector<std::string>{"bloqueia", "foco", "desbloqueia", "limpa", "pergunta", "bloqueia"}));

    // A message kept on screen holds the next one for the minimum time, letting the host run meanwhile.
    c.tef->EsperaMinimaMensagemFinal = 1;
    int processados = 0, aguardas = 0;
    c.tef->OnProcessarMensagens = [&] { ++processados; };
    c.tef->OnAguardaResp = [&](const std::string &arq, int, bool &) {
        // Counts just the calls made for this wait; calls under another name add 0.
        aguardas += arq == "TempoMinimoMensagemFinal";
    };
    // The true marks the message as one to be kept; the wait falls on the next call, even though
    // that one only removes the message.
    c.tef->DoExibeMsg(opmExibirMsgOperador, "APROVADO", true);
    const auto inicio = std::chrono::steady_clock::now();
    c.tef->DoExibeMsg(opmRemoverMsgOperador, "");
    // The limit is 100 ms under the minimum of one second, as a margin for timing.
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(900));
    EXPECT_GT(processados, 0);
    EXPECT_GT(aguardas, 0);
}

// One driver starts and the other fails. The failure is still reported, but it must not keep the
// other driver from starting.
TEST(TEFComponente, InicializarTodosJuntaOsErros) {
    // A second manager kind whose program is not there.
    struct TEFDiscTeste : TFscTEFDClassTXT {
        explicit TEFDiscTeste(TFscTEFDDono &d) : TFscTEFDClassTXT(d) {
            SetTipo(gpTefDisc);
            Name = "TEFDisc";
        }
    };
    CenarioTEF c;
    auto &disc = c.tef->CriarGP<TEFDiscTeste>();
    // The second driver gets files of its own, so the two do not read each other's answers.
    // Nothing answers on these names.
    disc.SetArqTemp(c.dir / "disc.tmp");
    disc.SetArqReq(c.dir / "disc.001");
    disc.SetArqSTS(c.dir / "disc.sts");
    disc.SetArqResp(c.dir / "disc.resp");
    disc.EsperaSTS = 1;
    disc.Habilitado = true;
    c.driver->Habilitado = true;

    // No status comes for the second driver, so it tries to start its program, and no program name
    // was set.
    EXPECT_EQ(erroDe([&] { c.tef->Inicializar(); }), "Nome do executável do Gerenciador Padrão não definido");
    EXPECT_TRUE(c.driver->Inicializado());
    EXPECT_FALSE(disc.Inicializado());

    c.tef->DesInicializar();
    EXPECT_FALSE(c.driver->Inicializado());
    EXPECT_FALSE(c.tef->Inicializado(gpTefDial));
    // Stopping the drivers does not change which kind is selected.
    EXPECT_EQ(c.tef->GPAtual(), gpTefDial);
}
