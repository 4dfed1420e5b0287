// The dial-up TEF against a far side that plays the manager program in a temporary data root: it takes
// each request from REQ, answers the status and the response in RESP as scripted, and keeps what it got.

#include "tef/TefDiscado.h"

#include "GerenciadorDiscado.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace zv::tef;
using namespace zv::test::discado;
namespace fs = std::filesystem;

namespace {

// A till on a temporary data root: the manager's folders under it, the local folder in its program folder.
struct Discado {
    zv::test::TempDir dir;
    std::string raiz = dir.path() + "/";
    std::string local = raiz + "PDV/TEF_DIAL/";
    // The component works on this same object, so a test can read TefErro and the counter here
    // after a call.
    TEstadoTefDiscado estado;
    std::vector<std::string> avisos, perguntas, mensagens, log;
    std::deque<bool> respostas; // to "Gerenciador Padrão não está ativo!"
    // Not replaced by novo: the manager program goes on running while the till starts again.
    std::unique_ptr<Gerenciador> gerenciador = std::make_unique<Gerenciador>(raiz + "TEF_DIAL/");
    std::unique_ptr<TTefDiscado> tef;

    Discado() { novo(); }
    // The program as it starts again: same folders, a new state.
    void novo() {
        // Emptied in place, so what the next component knows about an earlier payment must come
        // from the files.
        estado = {};
        HostTefDiscado h;
        // The handlers capture this and write into the members, so a Discado must stay where it
        // was built. Since tef is declared last, it is destroyed before the lists and the manager.
        h.Aviso = [this](const std::string &t, const std::string &) { avisos.push_back(t); };
        h.Pergunta = [this](const std::string &t, const std::string &) {
            perguntas.push_back(t);
            // With no answer queued the operator says no, so an unexpected question ends the
            // attempt instead of repeating it.
            if (respostas.empty())
                return false;
            const bool r = respostas.front();
            respostas.pop_front();
            return r;
        };
        // Just the last of the four display lines is kept.
        h.Mensagem = [this](const std::array<std::string, 4> &l, int) { mensagens.push_back(l[3]); };
        h.Log = [this](const std::string &l) { log.push_back(l); };
        tef = std::make_unique<TTefDiscado>(estado, raiz, local, h);
        // Short waits keep the failure cases quick. The tests rely on them: the missing status
        // costs at least 8 x 50 = 400 ms, and the response limit of 1.5 s lies above the one
        // second allowed to a refused request.
        tef->PausaStatus = std::chrono::milliseconds(50);
        tef->PausaResposta = std::chrono::milliseconds(50);
        tef->LimiteResposta = std::chrono::milliseconds(1500);
    }
    bool existe(const std::string &arquivo) const { return fs::exists(arquivo); }
    std::string resp() const { return raiz + "TEF_DIAL/RESP/IntPos.001"; }
    bool logTem(const std::string &trecho) const {
        for (const auto &l : log)
            if (l.find(trecho) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

// Follows one payment to its end: an ATV to see that the manager answers, the CRT with 12.34 sent
// as 1234, the receipt file, and then the confirmation, which sends the references from the
// response back to the manager.
TEST(TefDiscado, CartaoPagoComprovanteEConfirmacao) {
    Discado d;
    ASSERT_TRUE(d.tef->TEF_Cartao(Tef_Redecard, "000123", 12.34)) << (d.log.empty() ? "" : d.log.back());
    EXPECT_EQ(ler(d.local + "gp.tmp"), "REDECARD\r\n");
    const auto pedidos = d.gerenciador->pedidos();
    ASSERT_EQ(d.gerenciador->headers(), (std::vector<std::string>{"ATV", "CRT"}));
    EXPECT_EQ(campo(pedidos[1], "002-000"), "000123");
    EXPECT_EQ(campo(pedidos[1], "003-000"), "1234");
    EXPECT_EQ(campo(pedidos[1], "004-000"), "0");
    EXPECT_NE(pedidos[1].find("999-999 = 0\r\n"), std::string::npos);
    // The receipt is written twice, each time followed by three lines of blanks.
    EXPECT_EQ(ler(d.local + "TEF.Imp"), "COMPROVANTE REDECARD\r\nVALOR 12,34\r\n   \r\n   \r\n   \r\n"
                                        "COMPROVANTE REDECARD\r\nVALOR 12,34\r\n   \r\n   \r\n   \r\n");
    EXPECT_EQ(d.mensagens, (std::vector<std::string>{"TRANSACAO APROVADA"}));
    // The local copy stays until the payment is settled; after a crash it is what remains to undo
    // the payment with.
    EXPECT_TRUE(d.existe(d.local + "IntPos.001"));

    d.tef->TefConfirma();
    EXPECT_EQ(d.estado.TefErro, "0");
    const std::string cnf = d.gerenciador->pedidos().back();
    EXPECT_EQ(campo(cnf, "000-000"), "CNF");
    EXPECT_EQ(campo(cnf, "027-000"), "REF1");
    EXPECT_EQ(campo(cnf, "012-000"), "123456");
    EXPECT_EQ(campo(cnf, "010-000"), "REDECARD");
    // Confirming clears the response, the local copy and the receipt, so the next start finds
    // nothing pending.
    EXPECT_FALSE(d.existe(d.resp()));
    EXPECT_FALSE(d.existe(d.local + "IntPos.001"));
    EXPECT_FALSE(d.existe(d.local + "TEF.Imp"));
}

TEST(TefDiscado, FalhasDoGerenciador) {
    struct Caso {
        const char *nome;
        Passo crt;
        bool aprovado;
        const char *noLog;
    };
    // Each Passo alters one thing in how the manager handles the CRT; the other settings keep
    // their defaults, which give an approved payment.
    Passo semStatus;
    semStatus.status = false;
    Passo outroHeader;
    outroHeader.outroHeader = "CHQ";
    Passo outraId;
    outraId.outraId = 5;
    Passo antiga;
    antiga.antiga = true;
    Passo recusada;
    recusada.situacao = "5";
    Passo semResposta;
    semResposta.resposta = false;
    Passo pipe;
    pipe.pipe = true;
    // A stale response and a pipe do not fail the payment: the till passes over them and still
    // gets its own answer. The remaining cases end in refusal. An empty log text means that the
    // log is not checked.
    const Caso casos[] = {
        {"sem status", semStatus, false, "sem status"},
        {"outro header", outroHeader, false, "status inválido"},
        {"outra identificação", outraId, false, "status inválido"},
        {"resposta antiga primeiro", antiga, true, ""},
        {"transação recusada", recusada, false, ""},
        {"nenhuma resposta", semResposta, false, "no tempo limite"},
        // Opened, it would hold the till until someone wrote to it.
        {"um pipe no lugar da resposta", pipe, true, "é um pipe"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Discado d;
        // The first step answers the ATV normally, so the fault falls on the CRT that follows.
        d.gerenciador->roteiro({Passo{}, c.crt});
        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_EQ(d.tef->TEF_Cartao(Tef_Redecard, "1", 10), c.aprovado);
        if (*c.noLog) {
            EXPECT_TRUE(d.logTem(c.noLog));
        }
        // The status file must be gone whatever the outcome, or the next request could take it for
        // its own answer.
        EXPECT_FALSE(d.existe(d.raiz + "TEF_DIAL/RESP/IntPos.Sts"));
        if (std::string(c.nome) == "sem status") {
            // Eight waits of the status pause.
            EXPECT_GE(std::chrono::steady_clock::now() - inicio, 8 * d.tef->PausaStatus);
        }
        if (std::string(c.nome) == "transação recusada") {
            // A refused payment leaves no response behind, and the operator sees the manager's
            // text together with the status.
            EXPECT_FALSE(d.existe(d.resp()));
            ASSERT_FALSE(d.avisos.empty());
            EXPECT_NE(d.avisos.back().find("TRANSACAO APROVADA - Status 5"), std::string::npos);
        }
    }
}

TEST(TefDiscado, ComprovanteEParcelas) {
    {
        Discado d;
        Passo semVias;
        semVias.vias = false;
        // An approved payment without receipt lines is still a success, but no receipt file may
        // appear.
        d.gerenciador->roteiro({Passo{}, semVias});
        ASSERT_TRUE(d.tef->TEF_Cartao(Tef_Redecard, "1", 10));
        EXPECT_FALSE(d.existe(d.local + "TEF.Imp"));
    }
    {
        Discado d;
        Passo duas;
        duas.parcelas = 2;
        d.gerenciador->roteiro({Passo{}, duas});
        ASSERT_TRUE(d.tef->TEF_Cartao(Tef_Redecard, "1", 10));
        // One fixed-width line per instalment, numbered 01 and 02 at the start. The trailing
        // blanks belong to the format and are compared too.
        EXPECT_EQ(ler(d.local + "TEFParc.txt"), "0115012021617         2           \r\n"
                                                "0215012022617         2           \r\n");
    }
}

TEST(TefDiscado, PedidoNaoRetiradoFalhaOProximo) {
    Discado d;
    Passo largado;
    largado.consome = false;
    // The single step applies to the ATV, so the payment stops there and no CRT goes out.
    d.gerenciador->roteiro({largado});
    EXPECT_FALSE(d.tef->TEF_Cartao(Tef_Redecard, "1", 10));
    // The ATV was left in REQ: the next request fails at once and says why.
    d.tef->TefEnviaComando("ATV");
    EXPECT_EQ(d.estado.TefErro, "1");
    EXPECT_TRUE(d.logTem("não retirou o pedido anterior"));
    // The manager still counts one request: the second was not written over the one left waiting.
    EXPECT_EQ(d.gerenciador->pedidos().size(), 1u);
}

TEST(TefDiscado, GerenciadorInativoPerguntaENaoEncerra) {
    Discado d;
    Passo semStatus;
    semStatus.status = false;
    // The first two steps leave the ATV without a status, and each time the operator answers yes
    // to trying again. The third step answers the ATV and the fourth the CRT, so two questions
    // precede an approved payment.
    d.gerenciador->roteiro({semStatus, semStatus, Passo{}, Passo{}});
    d.respostas = {true, true};
    EXPECT_TRUE(d.tef->TEF_Cartao(Tef_Redecard, "1", 10));
    EXPECT_EQ(d.perguntas, (std::vector<std::string>{"Gerenciador Padrão não está ativo!",
                                                     "Gerenciador Padrão não está ativo!"}));
    Discado e;
    // No answer is queued here, so the operator says no after one question and the payment ends
    // with error 1.
    e.gerenciador->roteiro({semStatus});
    EXPECT_FALSE(e.tef->TEF_Cartao(Tef_Redecard, "1", 10));
    EXPECT_EQ(e.perguntas.size(), 1u);
    EXPECT_EQ(e.estado.TefErro, "1");
}

TEST(TefDiscado, ConfirmacaoSemPendenteDesfazimentoEPendenteNaVolta) {
    Discado d;
    d.tef->TefPreparaCampos();
    d.tef->TefConfirma();
    ASSERT_FALSE(d.avisos.empty());
    // The operator is told that nothing is pending, yet the CNF still goes to the manager, as the
    // next check shows.
    EXPECT_EQ(d.avisos.front(), "Não existe nenhuma operação pendente!");
    EXPECT_EQ(d.gerenciador->headers(), (std::vector<std::string>{"CNF"}));

    ASSERT_TRUE(d.tef->TEF_Cartao(Tef_Redecard, "7", 12.34));
    d.tef->TefNaoConfirma();
    EXPECT_EQ(d.avisos.back(), "Cancelada a transação:\r\nRede: REDECARD\r\nDoc No: 123456\r\nValor:12,34");
    EXPECT_EQ(d.gerenciador->headers().back(), "NCN");

    // A crash between the response and its confirmation: the next start gives the manager back the
    // local copy and undoes it.
    ASSERT_TRUE(d.tef->TEF_Cartao(Tef_Redecard, "8", 5));
    // With the response gone from RESP, the local copy is the one trace of the payment. novo then
    // drops what was in memory, so REF1 in the NCN below can come from that copy alone.
    fs::remove(d.resp());
    d.novo();
    d.tef->TefPendente();
    const auto h = d.gerenciador->headers();
    // Guards the index below: with fewer than two headers, the unsigned subtraction would wrap
    // around.
    ASSERT_GE(h.size(), 2u);
    EXPECT_EQ(h[h.size() - 2], "ATV");
    EXPECT_EQ(h.back(), "NCN");
    EXPECT_EQ(campo(d.gerenciador->pedidos().back(), "027-000"), "REF1");
    EXPECT_FALSE(d.existe(d.local + "IntPos.001"));
}

TEST(TefDiscado, ChequeVisanetContadorEPastaAberta) {
    Discado d;
    // Cheques on this network are refused before anything is sent, not even an ATV.
    EXPECT_FALSE(d.tef->TEF_Cheque(Tef_Visanet, "1", 10));
    EXPECT_TRUE(d.gerenciador->pedidos().empty());

    // The identification counter goes on across starts.
    for (int esperado = 1; esperado <= 3; ++esperado) {
        // novo resets the state to its initial values, so the number has to come back from the
        // file.
        d.novo();
        d.tef->TefProximaIdentificacao();
        EXPECT_EQ(d.estado.TefIdentificacao, esperado);
    }
    // The counter 3 is stored as four bytes, lowest first. The explicit length is needed because
    // the text would otherwise end at the first zero byte.
    EXPECT_EQ(ler(d.local + "TEFDelphi.dat"), std::string("\x03\x00\x00\x00", 4));

    ::chmod((d.raiz + "TEF_DIAL/RESP").c_str(), 0777);
    // RESP is now open to every user (0777). The till refuses to work with it, sends nothing and
    // names the folder to the operator.
    EXPECT_FALSE(d.tef->TEF_Cartao(Tef_Redecard, "1", 10));
    ASSERT_FALSE(d.avisos.empty());
    EXPECT_NE(d.avisos.back().find(d.raiz + "TEF_DIAL/RESP"), std::string::npos);
    EXPECT_TRUE(d.gerenciador->pedidos().empty());
}

// The manager's group may write in REQ: a link, a pipe or a folder laid under the request's temporary name
// is refused without being opened (nothing written where the link points, no wait on the pipe), logged and
// shown to the operator, and the payment ends at once.
TEST(TefDiscado, PedidoSobreLinkPipeOuPastaEhRecusado) {
    struct Caso {
        // Serves twice: as the name of the case and as the ending of the expected message, so its
        // wording must match what the component writes.
        const char *descricao;
        std::function<void(const std::string &tmp, const std::string &alvo)> plantar;
    };
    const Caso casos[] = {
        {"um link", [](const std::string &tmp, const std::string &alvo) { fs::create_symlink(alvo, tmp); }},
        {"um pipe",
         [](const std::string &tmp, const std::string &) { ASSERT_EQ(::mkfifo(tmp.c_str(), 0660), 0); }},
        {"uma pasta", [](const std::string &tmp, const std::string &) { fs::create_directory(tmp); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        Discado d;
        const std::string tmp = d.raiz + "TEF_DIAL/REQ/IntPos.tmp";
        const std::string alvo = d.raiz + "PDV/cfg-do-caixa.txt";
        // Creates PDV as well, the parent of the local folder, where the target file is written
        // next; the link in the local folder needs it too.
        fs::create_directories(d.local);
        gravar(alvo, "conteudo do caixa");
        // An ASSERT inside the pipe's function returns from that function alone; the failure is
        // recorded, but this test goes on.
        c.plantar(tmp, alvo);
        // The till's own TEF folder is the group's too: what it writes there replaces a link laid there.
        fs::create_symlink(alvo, d.local + "gp.tmp");

        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_FALSE(d.tef->TEF_Cartao(Tef_Redecard, "000123", 12.34));
        // One second is less than the 1.5 s response limit, so a till that waited for an answer or
        // hung on the pipe would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(1));
        // Covers both links: the one under the request's name, in the first case, and the one
        // under gp.tmp, planted in all three.
        EXPECT_EQ(ler(alvo), "conteudo do caixa");
        // gp.tmp must now be a file of its own with the network's name: the link was replaced, not
        // followed.
        EXPECT_FALSE(fs::is_symlink(d.local + "gp.tmp"));
        EXPECT_EQ(ler(d.local + "gp.tmp"), "REDECARD\r\n");
        EXPECT_TRUE(d.gerenciador->pedidos().empty());
        // For the first case this reads as the path of IntPos.tmp followed by "é um link"; log and
        // notice must give the same reason.
        const std::string motivo = tmp + " é " + c.descricao;
        EXPECT_TRUE(d.logTem("recusado: " + motivo)) << (d.log.empty() ? "" : d.log.back());
        ASSERT_FALSE(d.avisos.empty());
        EXPECT_EQ(d.avisos.front(),
                  "Não foi possível gravar o pedido ao gerenciador do TEF: " + motivo + ".");
    }
}
