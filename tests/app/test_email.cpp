/*
 * Sends mail from the module to a local SMTP server over TLS and checks both what arrived and what
 * the log says. ResponderSmtps starts a Python script, reads the port from its first line of
 * output, and later reads the sessions that the script writes as one JSON object per line.
 * contaDeTeste puts that port into the Email settings, so the responder must be up first and the
 * settings written before EnviarFEmail. Failures do not reach the caller, so the tests look for
 * them in the log.
 */
#include "BancoTeste.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using zv::test::BancoTeste;
using zv::test::linhaParametros;
using zv::test::TempDir;

namespace {

// The test authority's server certificates, made once for the whole run.
const std::string &pastaCertificados() {
    static TempDir dir;
    // Runs the script on the first call only, after dir exists. The check below is repeated on
    // each call, so a failed script shows in every test that needs the certificates.
    static const bool feito = [] {
        const std::string cmd = std::string("bash ") + ZV_SOURCE_DIR +
                                "/tests/fiscal/dfe/data/gerar-certificados-servidor.sh " + dir.path();
        return std::system(cmd.c_str()) == 0;
    }();
    EXPECT_TRUE(feito);
    return dir.path();
}

// The local SMTP-over-TLS responder with one of the server certificates.
class ResponderSmtps {
public:
    ResponderSmtps(const std::string &certificado, QStringList opcoes = {}) {
        const std::string pasta = pastaCertificados();
        saida_ = dir_.path() + "/sessoes.jsonl";
        QStringList args{QString(ZV_TEST_DATA) + "/responder-smtps.py",
                         QString::fromStdString(pasta + "/" + certificado + ".pem"),
                         QString::fromStdString(pasta + "/" + certificado + ".key"),
                         QString::fromStdString(saida_)};
        // The loop below gives the script up to 60 waits of one second, and stops sooner if a line
        // is ready or the process has ended.
        p_.start("python3", args + opcoes);
        // Its port comes once python and TLS are up, which takes a while on a loaded machine.
        for (int i = 0; i < 60 && !p_.canReadLine() && p_.state() != QProcess::NotRunning; ++i)
            p_.waitForReadyRead(1000);
        // No output, or text that is not a number, gives port 0, which the tests stop at with
        // ASSERT_GT.
        porta_ = p_.readLine().trimmed().toInt();
    }
    ~ResponderSmtps() {
        p_.kill();
        p_.waitForFinished(3000);
    }
    int Porta() const { return porta_; }
    // The sessions written so far, waiting a little for the last ones (a session is written once the
    // client has gone).
    std::vector<QJsonObject> Sessoes(size_t esperadas = 0) const {
        // Waits at most 100 times 50 ms, about five seconds, then returns whatever is there, so
        // the caller must check the size. With esperadas at 0 it does not wait at all.
        for (int i = 0; i < 100 && lerSessoes().size() < esperadas; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return lerSessoes();
    }

private:
    // Reads the whole file again on each call. Before the first session there may be no file yet,
    // which simply gives an empty list.
    std::vector<QJsonObject> lerSessoes() const {
        std::vector<QJsonObject> r;
        std::ifstream f(saida_);
        for (std::string linha; std::getline(f, linha);)
            r.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(linha)).object());
        return r;
    }

    TempDir dir_;
    std::string saida_;
    QProcess p_;
    int porta_ = 0;
};

void contaDeTeste(BancoTeste &b, int porta) {
    auto &s = b.contexto->settings;
    s.Gravar("Email", "Servidor", "127.0.0.1");
    s.Gravar("Email", "Porta", std::to_string(porta));
    s.Gravar("Email", "Usuario", "automail");
    s.Gravar("Email", "Senha", "senha-teste");
    s.Gravar("Email", "Remetente", "automail@loja.teste");
    // Makes the client accept the test authority, so the "servidor" certificate passes the check
    // while "desconhecida" is still refused.
    s.Gravar("Email", "ArquivoCAExtra", pastaCertificados() + "/ac-servidor.pem");
}

// Finds the part by a piece of its headers, skips the four characters of the blank line that ends
// them, and decodes up to the next boundary. Gives an empty text if the header is not there; line
// breaks inside the base64 are ignored by fromBase64.
std::string decodificar(const std::string &mensagem, const std::string &depoisDe) {
    const auto i = mensagem.find(depoisDe);
    if (i == std::string::npos)
        return "";
    const auto inicio = mensagem.find("\r\n\r\n", i) + 4;
    const auto fim = mensagem.find("\r\n--", inicio);
    return QByteArray::fromBase64(QByteArray::fromStdString(mensagem.substr(inicio, fim - inicio)))
        .toStdString();
}

} // namespace

TEST(Email, EntregaMensagemEAnexoAoServidorVerificado) {
    ResponderSmtps r("servidor");
    ASSERT_GT(r.Porta(), 0);
    BancoTeste b;
    b.Sql(linhaParametros(1));
    ASSERT_TRUE(b.CriarModulo());
    contaDeTeste(b, r.Porta());
    const std::string anexo = b.pasta() + "/fechamento.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is attached.
    std::ofstream(anexo, std::ios::binary) << "TOTAL 123,45\r\n";

    b.modulo().EnviarFEmail("Fechamento nº 3", "Olá, segue o relatório.", "cliente@consumidor.teste", anexo);

    const auto sessoes = r.Sessoes(1);
    ASSERT_EQ(sessoes.size(), 1u);
    const auto &s = sessoes[0];
    EXPECT_EQ(s["login"].toString(), "automail");
    EXPECT_EQ(s["de"].toString(), "<automail@loja.teste>");
    EXPECT_EQ(s["para"].toArray().at(0).toString(), "<cliente@consumidor.teste>");
    const std::string m = s["mensagem"].toString().toStdString();
    EXPECT_NE(m.find("From: \"Zorvana Automail\" <automail@loja.teste>\r\n"), std::string::npos) << m;
    EXPECT_NE(m.find("Reply-To: automail@loja.teste\r\n"), std::string::npos);
    EXPECT_NE(m.find("To: cliente@consumidor.teste\r\n"), std::string::npos);
    // The "º" is outside ASCII, so the subject has to travel as an encoded word.
    EXPECT_NE(m.find("Subject: =?iso-8859-1?B?"), std::string::npos);
    // The body must arrive in ISO-8859-1, where "á" is the single byte e1 and "ó" is f3, not the
    // two bytes each takes in UTF-8.
    EXPECT_EQ(decodificar(m, "Content-Type: text/plain; charset=iso-8859-1"),
              "Ol\xe1, segue o relat\xf3rio.");
    EXPECT_EQ(decodificar(m, "filename=\"fechamento.txt\""), "TOTAL 123,45\r\n");
    EXPECT_NE(b.Log().find("FEMAIL - Mensagem enviada com sucesso!"), std::string::npos);

    // No recipient given: the closing's own address; a missing attachment is left out.
    b.v().EmailDestinoFechamento = "gerente@loja.teste";
    b.modulo().EnviarFEmail("Fechamento", "Corpo", "", b.pasta() + "/nao-existe.txt");
    // Sessoes gives every session since the start, so the second message is at index 1.
    const auto depois = r.Sessoes(2);
    ASSERT_EQ(depois.size(), 2u);
    EXPECT_EQ(depois[1]["para"].toArray().at(0).toString(), "<gerente@loja.teste>");
    EXPECT_EQ(depois[1]["mensagem"].toString().toStdString().find("Content-Disposition: attachment"),
              std::string::npos);
    // The password of the account must not get into the log.
    EXPECT_EQ(b.Log().find("senha-teste"), std::string::npos);
}

// Each case breaks one step: the login, the server's certificate, the sending, or the recipient.
// EnviarFEmail must return without throwing, write the line for that step, and write neither the
// success line nor the password.
TEST(Email, FalhasSoNoLog) {
    struct Caso {
        const char *nome;
        const char *certificado;
        QStringList opcoes;
        std::string email;
        std::string linhaLog;
        bool semConexao; // the connection or the login failed
    };
    const Caso casos[] = {
        {"login recusado",
         "servidor",
         {"--recusar-login"},
         "c@x.teste",
         "FEMAIL - Erro na conexão ou autenticação: ",
         true},
        {"certificado de autoridade desconhecida",
         "desconhecida",
         {},
         "c@x.teste",
         "FEMAIL - Erro na conexão ou autenticação: ",
         true},
        {"envio recusado",
         "servidor",
         {"--recusar-envio"},
         "c@x.teste",
         "FEMAIL - Erro ao enviar a mensagem: ",
         false},
        {"sem destinatario", "servidor", {}, "", "FEMAIL - Erro ao enviar a mensagem: ", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ResponderSmtps r(c.certificado, c.opcoes);
        ASSERT_GT(r.Porta(), 0);
        BancoTeste b;
        b.Sql(linhaParametros(1));
        ASSERT_TRUE(b.CriarModulo());
        contaDeTeste(b, r.Porta());
        // An empty address falls back to this one, so it is cleared to leave the last case with no
        // recipient at all.
        b.v().EmailDestinoFechamento = "";
        b.modulo().EnviarFEmail("Cupom", "Corpo", c.email, "");
        const std::string log = b.Log();
        EXPECT_NE(log.find(c.linhaLog), std::string::npos) << log;
        EXPECT_EQ(log.find("FEMAIL - Mensagem enviada com sucesso!"), std::string::npos);
        EXPECT_EQ(log.find("senha-teste"), std::string::npos);
        // Not connected: nothing was handed over.
        if (c.semConexao && std::string(c.certificado) == "servidor") {
            // A refused login still leaves a session, and its message must be an explicit null: a
            // missing key would be undefined, for which isNull is false. The case of the unknown
            // certificate is left out of this check.
            for (const auto &s : r.Sessoes(1))
                EXPECT_TRUE(s["mensagem"].isNull());
        }
    }
}
