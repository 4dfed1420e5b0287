// The dial-up TEF against a far side that plays the manager program in a temporary data root: it takes
// each request from REQ, answers the status and the response in RESP as scripted, and keeps what it got.

#include "tef/TefDiscado.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace zv::tef;
namespace fs = std::filesystem;

namespace {

std::string ler(const std::string &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void gravar(const std::string &arquivo, const std::string &texto) {
    { std::ofstream(arquivo + ".w", std::ios::binary) << texto; }
    fs::rename(arquivo + ".w", arquivo);
}

std::string campo(const std::string &texto, const std::string &codigo) {
    const auto p = texto.find(codigo + " = ");
    if (p == std::string::npos)
        return {};
    const auto fim = texto.find("\r\n", p);
    return texto.substr(p + 10, fim - p - 10);
}

// One answer of the manager to one request.
struct Passo {
    bool consome = true;     // takes the request (false: leaves it in REQ)
    bool status = true;      // writes IntPos.Sts
    std::string outroHeader; // a status naming another header
    int outraId = 0;         // a status naming another identification
    bool resposta = true;    // answers ADM, CRT, CHQ and CNC
    bool antiga = false;     // an older response first
    std::string situacao = "0";
    bool vias = true;
    int parcelas = 0;
};

class Gerenciador {
public:
    explicit Gerenciador(std::string pasta) : p_(std::move(pasta)) {
        fs::create_directories(p_ + "REQ");
        fs::create_directories(p_ + "RESP");
        ::chmod(p_.c_str(), 0770);
        ::chmod((p_ + "REQ").c_str(), 0770);
        ::chmod((p_ + "RESP").c_str(), 0770);
        t_ = std::thread([this] { laco(); });
    }
    ~Gerenciador() {
        fim_ = true;
        t_.join();
    }
    void roteiro(std::deque<Passo> passos) {
        std::lock_guard l(m_);
        passos_ = std::move(passos);
    }
    std::vector<std::string> pedidos() {
        std::lock_guard l(m_);
        return pedidos_;
    }
    std::vector<std::string> headers() {
        std::vector<std::string> h;
        for (const auto &p : pedidos())
            h.push_back(campo(p, "000-000"));
        return h;
    }

private:
    void laco() {
        const std::string req = p_ + "REQ/IntPos.001";
        while (!fim_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::error_code ec;
            if (!fs::exists(req, ec) || parado_)
                continue;
            const std::string pedido = ler(req);
            Passo passo;
            {
                std::lock_guard l(m_);
                if (!passos_.empty()) {
                    passo = passos_.front();
                    passos_.pop_front();
                }
                pedidos_.push_back(pedido);
            }
            if (!passo.consome) {
                parado_ = true;
                continue;
            }
            fs::remove(req, ec);
            const std::string header = campo(pedido, "000-000");
            const int id = std::stoi(campo(pedido, "001-000"));
            if (passo.status)
                gravar(p_ + "RESP/IntPos.Sts",
                       "000-000 = " + (passo.outroHeader.empty() ? header : passo.outroHeader) +
                           "\r\n001-000 = " + std::to_string(id + passo.outraId) + "\r\n999-999 = 0\r\n");
            if (!passo.resposta ||
                !(header == "ADM" || header == "CRT" || header == "CHQ" || header == "CNC"))
                continue;
            const std::string resp = p_ + "RESP/IntPos.001";
            if (passo.antiga) {
                gravar(resp, resposta(header, id - 1, passo, pedido));
                while (fs::exists(resp, ec) && !fim_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            gravar(resp, resposta(header, id, passo, pedido));
        }
    }
    static std::string resposta(const std::string &header, int id, const Passo &passo,
                                const std::string &pedido) {
        std::string r = "000-000 = " + header + "\r\n001-000 = " + std::to_string(id) +
                        "\r\n002-000 = " + campo(pedido, "002-000") +
                        "\r\n003-000 = " + campo(pedido, "003-000") + "\r\n009-000 = " + passo.situacao +
                        "\r\n010-000 = REDECARD\r\n012-000 = 123456\r\n";
        if (passo.parcelas > 0) {
            r += "018-000 = " + std::to_string(passo.parcelas) + "\r\n";
            for (int i = 1; i <= passo.parcelas; ++i) {
                char linha[96];
                std::snprintf(linha, sizeof linha,
                              "019-%03d = 1501202%d\r\n020-%03d = 617\r\n021-%03d = 2\r\n", i, i, i, i);
                r += linha;
            }
        }
        r += "027-000 = REF1\r\n";
        if (passo.vias)
            r += "028-000 = 2\r\n029-001 = \"COMPROVANTE REDECARD\"\r\n029-002 = \"VALOR 12,34\"\r\n";
        else
            r += "028-000 = 0\r\n";
        r += "030-000 = TRANSACAO APROVADA\r\n999-999 = 0\r\n";
        return r;
    }

    std::string p_;
    std::thread t_;
    std::atomic<bool> fim_{false}, parado_{false};
    std::mutex m_;
    std::deque<Passo> passos_;
    std::vector<std::string> pedidos_;
};

// A till on a temporary data root: the manager's folders under it, the local folder in its program folder.
struct Discado {
    zv::test::TempDir dir;
    std::string raiz = dir.path() + "/";
    std::string local = raiz + "PDV/TEF_DIAL/";
    TEstadoTefDiscado estado;
    std::vector<std::string> avisos, perguntas, mensagens, log;
    std::deque<bool> respostas; // to "Gerenciador Padrão não está ativo!"
    std::unique_ptr<Gerenciador> gerenciador = std::make_unique<Gerenciador>(raiz + "TEF_DIAL/");
    std::unique_ptr<TTefDiscado> tef;

    Discado() { novo(); }
    // The program as it starts again: same folders, a new state.
    void novo() {
        estado = {};
        HostTefDiscado h;
        h.Aviso = [this](const std::string &t, const std::string &) { avisos.push_back(t); };
        h.Pergunta = [this](const std::string &t, const std::string &) {
            perguntas.push_back(t);
            if (respostas.empty())
                return false;
            const bool r = respostas.front();
            respostas.pop_front();
            return r;
        };
        h.Mensagem = [this](const std::array<std::string, 4> &l, int) { mensagens.push_back(l[3]); };
        h.Log = [this](const std::string &l) { log.push_back(l); };
        tef = std::make_unique<TTefDiscado>(estado, raiz, local, h);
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
    EXPECT_EQ(ler(d.local + "TEF.Imp"), "COMPROVANTE REDECARD\r\nVALOR 12,34\r\n   \r\n   \r\n   \r\n"
                                        "COMPROVANTE REDECARD\r\nVALOR 12,34\r\n   \r\n   \r\n   \r\n");
    EXPECT_EQ(d.mensagens, (std::vector<std::string>{"TRANSACAO APROVADA"}));
    EXPECT_TRUE(d.existe(d.local + "IntPos.001"));

    d.tef->TefConfirma();
    EXPECT_EQ(d.estado.TefErro, "0");
    const std::string cnf = d.gerenciador->pedidos().back();
    EXPECT_EQ(campo(cnf, "000-000"), "CNF");
    EXPECT_EQ(campo(cnf, "027-000"), "REF1");
    EXPECT_EQ(campo(cnf, "012-000"), "123456");
    EXPECT_EQ(campo(cnf, "010-000"), "REDECARD");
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
    const Caso casos[] = {
        {"sem status", semStatus, false, "sem status"},
        {"outro header", outroHeader, false, "status inválido"},
        {"outra identificação", outraId, false, "status inválido"},
        {"resposta antiga primeiro", antiga, true, ""},
        {"transação recusada", recusada, false, ""},
        {"nenhuma resposta", semResposta, false, "no tempo limite"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Discado d;
        d.gerenciador->roteiro({Passo{}, c.crt});
        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_EQ(d.tef->TEF_Cartao(Tef_Redecard, "1", 10), c.aprovado);
        if (*c.noLog)
            EXPECT_TRUE(d.logTem(c.noLog));
        EXPECT_FALSE(d.existe(d.raiz + "TEF_DIAL/RESP/IntPos.Sts"));
        if (std::string(c.nome) == "sem status")
            // Eight waits of the status pause.
            EXPECT_GE(std::chrono::steady_clock::now() - inicio, 8 * d.tef->PausaStatus);
        if (std::string(c.nome) == "transação recusada") {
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
        EXPECT_EQ(ler(d.local + "TEFParc.txt"), "0115012021617         2           \r\n"
                                                "0215012022617         2           \r\n");
    }
}

TEST(TefDiscado, PedidoNaoRetiradoFalhaOProximo) {
    Discado d;
    Passo largado;
    largado.consome = false;
    d.gerenciador->roteiro({largado});
    EXPECT_FALSE(d.tef->TEF_Cartao(Tef_Redecard, "1", 10));
    // The ATV was left in REQ: the next request fails at once and says why.
    d.tef->TefEnviaComando("ATV");
    EXPECT_EQ(d.estado.TefErro, "1");
    EXPECT_TRUE(d.logTem("não retirou o pedido anterior"));
    EXPECT_EQ(d.gerenciador->pedidos().size(), 1u);
}

TEST(TefDiscado, GerenciadorInativoPerguntaENaoEncerra) {
    Discado d;
    Passo semStatus;
    semStatus.status = false;
    d.gerenciador->roteiro({semStatus, semStatus, Passo{}, Passo{}});
    d.respostas = {true, true};
    EXPECT_TRUE(d.tef->TEF_Cartao(Tef_Redecard, "1", 10));
    EXPECT_EQ(d.perguntas, (std::vector<std::string>{"Gerenciador Padrão não está ativo!",
                                                     "Gerenciador Padrão não está ativo!"}));
    Discado e;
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
    EXPECT_EQ(d.avisos.front(), "Não existe nenhuma operação pendente!");
    EXPECT_EQ(d.gerenciador->headers(), (std::vector<std::string>{"CNF"}));

    ASSERT_TRUE(d.tef->TEF_Cartao(Tef_Redecard, "7", 12.34));
    d.tef->TefNaoConfirma();
    EXPECT_EQ(d.avisos.back(), "Cancelada a transação:\r\nRede: REDECARD\r\nDoc No: 123456\r\nValor:12,34");
    EXPECT_EQ(d.gerenciador->headers().back(), "NCN");

    // A crash between the response and its confirmation: the next start gives the manager back the
    // local copy and undoes it.
    ASSERT_TRUE(d.tef->TEF_Cartao(Tef_Redecard, "8", 5));
    fs::remove(d.resp());
    d.novo();
    d.tef->TefPendente();
    const auto h = d.gerenciador->headers();
    ASSERT_GE(h.size(), 2u);
    EXPECT_EQ(h[h.size() - 2], "ATV");
    EXPECT_EQ(h.back(), "NCN");
    EXPECT_EQ(campo(d.gerenciador->pedidos().back(), "027-000"), "REF1");
    EXPECT_FALSE(d.existe(d.local + "IntPos.001"));
}

TEST(TefDiscado, ChequeVisanetContadorEPastaAberta) {
    Discado d;
    EXPECT_FALSE(d.tef->TEF_Cheque(Tef_Visanet, "1", 10));
    EXPECT_TRUE(d.gerenciador->pedidos().empty());

    // The identification counter goes on across starts.
    for (int esperado = 1; esperado <= 3; ++esperado) {
        d.novo();
        d.tef->TefProximaIdentificacao();
        EXPECT_EQ(d.estado.TefIdentificacao, esperado);
    }
    EXPECT_EQ(ler(d.local + "TEFDelphi.dat"), std::string("\x03\x00\x00\x00", 4));

    ::chmod((d.raiz + "TEF_DIAL/RESP").c_str(), 0777);
    EXPECT_FALSE(d.tef->TEF_Cartao(Tef_Redecard, "1", 10));
    ASSERT_FALSE(d.avisos.empty());
    EXPECT_NE(d.avisos.back().find(d.raiz + "TEF_DIAL/RESP"), std::string::npos);
    EXPECT_TRUE(d.gerenciador->pedidos().empty());
}
