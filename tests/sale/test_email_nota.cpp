// The question after a sale whose note was issued: whether the note goes by e-mail, the address asked
// when the consumer has none, and the mail sent (to a server that refuses, so the attempt shows in the
// log and the operator is told).

#include "sale/FakesVenda.h"

#include "platform/os/Paths.h"
#include "sale/EmissorNFCe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zv::sale {
namespace {

struct JanelaEmail : JanelasVenda {
    int aberta = 0;
    std::string digitado; // empty: "Cancelar"
    bool Email(std::string &endereco) override {
        ++aberta;
        if (digitado.empty())
            return false;
        endereco = digitado;
        return true;
    }
};

struct EmailNota {
    test::SessaoTeste t;
    JanelaEmail *janela = nullptr;
    std::unique_ptr<SaleSession> s;

    void abrir(int perguntaEmail) {
        t.b.Sql("UPDATE PARAMETROS SET PERGUNTA_EMAIL = " + std::to_string(perguntaEmail));
        t.b.contexto->settings.Gravar("Email", "Servidor", "127.0.0.1");
        t.b.contexto->settings.Gravar("Email", "Porta", "1");
        auto p = t.Portas();
        auto j = std::make_unique<JanelaEmail>();
        janela = j.get();
        p.janelasVenda = std::move(j);
        s = std::make_unique<SaleSession>(*t.b.contexto, std::move(p));
    }
    int envios() const {
        std::ifstream f(t.b.pasta() + "/PDV/logPDV.txt", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(f)), {});
        int n = 0;
        for (size_t i = log.find("FEMAIL"); i != std::string::npos; i = log.find("FEMAIL", i + 1))
            ++n;
        return n;
    }
};

TEST(EmailNota, AskedOnlyWithTheSetting) {
    EmailNota f;
    auto &t = f.t;
    f.abrir(1);
    f.s->envioEmail.PerguntaEmailNota("000042", "cliente@exemplo.com.br");
    EXPECT_TRUE(t.dialogos->vistos.empty());
    EXPECT_EQ(f.envios(), 0);
}

TEST(EmailNota, NoSendsNothing) {
    EmailNota f;
    auto &t = f.t;
    f.abrir(0);
    t.dialogos->respostas = {false};
    f.s->envioEmail.PerguntaEmailNota("000042", "cliente@exemplo.com.br");
    ASSERT_EQ(t.dialogos->vistos.size(), 1u);
    EXPECT_EQ(t.dialogos->vistos[0].texto, "Deseja Enviar por E-Mail?");
    EXPECT_EQ(t.dialogos->vistos[0].titulo, "Zorvanatec");
    EXPECT_EQ(f.janela->aberta, 0);
    EXPECT_EQ(f.envios(), 0);
}

TEST(EmailNota, AddressAskedWhenMissingAndTheNoteSent) {
    struct Caso {
        const char *nome;
        std::string antes, digitado;
        int janela, envios;
    };
    const Caso casos[] = {
        {"known address", "cliente@exemplo.com.br", "", 0, 1},
        {"typed address", "", "novo@exemplo.com.br", 1, 1},
        {"window cancelled", "", "", 1, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        EmailNota f;
        f.abrir(0);
        f.t.dialogos->respostas = {true, false}; // send; not again when it fails
        f.janela->digitado = c.digitado;
        f.s->envioEmail.PerguntaEmailNota("000042", c.antes);
        EXPECT_EQ(f.janela->aberta, c.janela);
        EXPECT_EQ(f.envios(), c.envios);
    }
}

// The server refuses the mail: the operator is told, with the address and the reason, and may send it
// again once; when that fails too, the operator is told the note is kept.
TEST(EmailNota, AMailThatFailsIsToldAndSentAgain) {
    struct Caso {
        const char *nome;
        std::deque<bool> respostas;
        int envios;
        size_t dialogos;
    };
    const Caso casos[] = {
        {"sent again", {true, true}, 2, 3},
        {"not again", {true, false}, 1, 2},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        EmailNota f;
        auto &t = f.t;
        f.abrir(0);
        t.dialogos->respostas = c.respostas;
        f.s->envioEmail.PerguntaEmailNota("000042", "cliente@exemplo.com.br");
        EXPECT_EQ(f.envios(), c.envios);
        ASSERT_EQ(t.dialogos->vistos.size(), c.dialogos);
        for (size_t i = 1; i < c.dialogos; ++i) {
            const std::string &texto = t.dialogos->vistos[i].texto;
            EXPECT_TRUE(texto.starts_with("A NFC-e 000042 não foi enviada para cliente@exemplo.com.br.\r\n"))
                << texto;
            EXPECT_NE(texto.find("Erro na conexão ou autenticação: "), std::string::npos) << texto;
        }
        EXPECT_TRUE(t.dialogos->vistos[1].texto.ends_with("Enviar novamente?"));
        if (c.dialogos == 3) {
            EXPECT_TRUE(t.dialogos->vistos[2].texto.ends_with("A nota continua guardada."))
                << t.dialogos->vistos[2].texto;
        }
    }
}

// The XML the mail carries is the note as it was issued: the contingency note while it is not sent, the
// authorised note of the transmitted folder otherwise.
TEST(EmailNota, TheSalesXmlAsIssued) {
    EmailNota f;
    f.abrir(0);
    auto &b = f.t.b;
    const std::string chave = "35261211222333000181650010000000429000000425";
    const std::string offline = b.pasta() + "/NFCe/contingencias/202612/" + chave + "-nfe.xml";
    std::filesystem::create_directories(std::filesystem::path(offline).parent_path());
    std::ofstream(offline) << "<NFe/>";
    b.Sql("UPDATE PARAMETROS SET NFCE_UF = 'SP', NFCE_PASTA_TRANSMITIDAS = '" + b.pasta() +
          "/NFCe/transmitidas'");
    b.modulo().ConfigurarNFCe();
    for (const auto &[numero, situacao] : {std::pair{"000042", 1}, std::pair{"000043", 3}})
        b.Sql("INSERT INTO CUPOM (CODIGO, CANCELADO, COD_CAIXA, NUMERO, OFFLINE, CHAVE_NFCE, CHAVE_NFCE_OFF) "
              "VALUES ('" +
              std::string(numero) + "', 0, " + std::to_string(b.v().CodCaixa) + ", '" + numero + "', " +
              std::to_string(situacao) + ", '" + chave + "', '" + offline + "')");
    EXPECT_EQ(ArquivoDaNotaDaVenda(b.modulo(), *b.conexao, b.v().CodCaixa, "000042"), offline);
    const std::string enviada = ArquivoDaNotaDaVenda(b.modulo(), *b.conexao, b.v().CodCaixa, "000043");
    EXPECT_TRUE(enviada.starts_with(b.pasta() + "/NFCe/transmitidas/")) << enviada;
    EXPECT_TRUE(enviada.ends_with("/202612/" + chave + "-nfe.xml")) << enviada;
    EXPECT_TRUE(ArquivoDaNotaDaVenda(b.modulo(), *b.conexao, b.v().CodCaixa, "000099").empty());
}

} // namespace
} // namespace zv::sale
