// The closing's reach beyond the till: the stock-minimum list read from the back office and the closing
// report mailed through the local SMTP-over-TLS responder; the pump meter readings read from the fuel
// database at a filling station.

#include "BancosRetaguarda.h"
#include "TelaFechamentoTeste.h"

#include "app/frmmodulo.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <chrono>
#include <thread>

namespace zv::backoffice {
namespace {

using namespace teste;
using test::BancosRetaguarda;
using test::Tecla;

// The test authority's server certificates, made once for the whole run.
const std::string &pastaCertificados() {
    // Both statics live until the program ends, so every caller shares one folder. The server's
    // pair handed to the responder and the authority file handed to the mail client therefore come
    // from the same run of the script and match each other.
    static test::TempDir dir;
    static const bool feito = [] {
        // Runs on the first call only, because it initialises a static. The script's output is
        // discarded, so its exit status is the one sign of failure.
        const std::string cmd = std::string("bash ") + ZV_SOURCE_DIR +
                                "/tests/fiscal/dfe/data/gerar-certificados-servidor.sh " + dir.path() +
                                " > /dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }();
    // Kept outside the initialiser so that each test asking for the folder fails when the script
    // did, not just the first.
    EXPECT_TRUE(feito);
    return dir.path();
}

// The local SMTP-over-TLS responder: every session it served, as JSON lines.
class ResponderSmtps {
public:
    // Starts the Python script with its certificate, its key and the file it records sessions in,
    // then reads the port from the first line of its output. The loop gives up after 60 waits of
    // at most a second, or at once if the process has ended. With no readable number the port is
    // 0, which the test rejects before going on.
    ResponderSmtps() {
        const std::string pasta = pastaCertificados();
        saida_ = dir_.path() + "/sessoes.jsonl";
        p_.start("python3",
                 {QString(ZV_SOURCE_DIR) + "/tests/app/data/responder-smtps.py",
                  QString::fromStdString(pasta + "/servidor.pem"),
                  QString::fromStdString(pasta + "/servidor.key"), QString::fromStdString(saida_)});
        // Its port comes once python and TLS are up, which takes a while on a loaded machine.
        for (int i = 0; i < 60 && !p_.canReadLine() && p_.state() != QProcess::NotRunning; ++i)
            p_.waitForReadyRead(1000);
        porta_ = p_.readLine().trimmed().toInt();
    }
    // Ends the process before the members are destroyed, so it is no longer writing when dir_
    // removes its folder.
    ~ResponderSmtps() {
        p_.kill();
        p_.waitForFinished(3000);
    }
    int Porta() const { return porta_; }
    // Polls the file up to 100 times, 50 ms apart, so about five seconds at most. Each pass reads
    // from the start, hence the clear, without which sessions would be counted twice. On timeout
    // it returns what it has, and it may return more than asked for, so the caller must check the
    // size.
    std::vector<QJsonObject> Sessoes(size_t esperadas) const {
        std::vector<QJsonObject> r;
        for (int i = 0; i < 100; ++i) {
            r.clear();
            std::ifstream f(saida_);
            for (std::string linha; std::getline(f, linha);)
                r.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(linha)).object());
            if (r.size() >= esperadas)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return r;
    }

private:
    test::TempDir dir_;
    std::string saida_;
    QProcess p_;
    int porta_ = 0;
};

class FechamentoRetaguarda : public test::SuiteRetaguarda {};

TEST_F(FechamentoRetaguarda, ClosingMailsTheReportWithoutCopiesAndTheProductsBelowTheirMinimum) {
    ResponderSmtps smtp;
    ASSERT_GT(smtp.Porta(), 0);
    auto &r = bancos_->retaguarda();
    test::InserirProduto(r, {.codigo = "000010", .produto = "ARROZ"});
    test::InserirProduto(r, {.codigo = "000011", .produto = "FEIJAO", .codbarra = "7891234567896"});
    // ARROZ has 2 against a minimum of 5 and must be listed; FEIJAO has 9 against 5 and must not.
    test::InserirLinha(r, "c000100", {{"codproduto", "000010"}, {"estoque_atual", 2}, {"estoqueminimo", 5}});
    test::InserirLinha(r, "c000100", {{"codproduto", "000011"}, {"estoque_atual", 9}, {"estoqueminimo", 5}});

    TelaFechamento c;
    c.cupom("CUP1", "DINHEIRO", 0, 100);
    // With no copies to print, the mailed report is the only one produced. ENVIA_EST at 0 goes
    // with the stock list being sent, as the second session shows.
    c.parametros("QTD_VIAS_FECHAMENTO = 0, ENVIA_EST = 0");
    auto &ctx = *c.t.b.contexto;
    // A second connection to the same database that was filled through r above.
    ctx.frmmodulo->Conexao_server = bancos_->NovaConexao(BancosRetaguarda::kRetaguarda);
    ctx.modulo.ImpFechamento = true;
    ctx.modulo.EmailFechamento = true;
    ctx.modulo.EmailDestinoFechamento = "gerente@loja.teste";
    auto &s = ctx.settings;
    s.Gravar("Email", "Servidor", "127.0.0.1");
    // The responder's port is known only at run time, so the mail settings are written here from
    // the running object.
    s.Gravar("Email", "Porta", std::to_string(smtp.Porta()));
    s.Gravar("Email", "Usuario", "automail");
    s.Gravar("Email", "Senha", "senha-teste");
    s.Gravar("Email", "Remetente", "automail@loja.teste");
    // The responder's certificate is signed by the test authority, which the system does not know,
    // so the client needs the authority's file to accept the TLS connection.
    s.Gravar("Email", "ArquivoCAExtra", pastaCertificados() + "/ac-servidor.pem");
    c.abrir();
    // Must be in place before Ctrl+F, as it answers the closing window with F2 when that window
    // opens. Its feito flag tells whether that happened.
    AoAbrir<TfrmCaixa_Fechamento> janela([](TfrmCaixa_Fechamento &) { Tecla(Qt::Key_F2); });
    Tecla(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(janela.feito);

    EXPECT_TRUE(c.t.vias.empty()); // no copies
    const auto sessoes = smtp.Sessoes(2);
    ASSERT_EQ(sessoes.size(), 2u);
    // The report goes when it is printed, before the till's rows; the stock list follows.
    const std::string relatorio = sessoes[0]["mensagem"].toString().toStdString();
    // A failure shows just the first 2000 characters, as the attached PDF would flood the output.
    EXPECT_NE(relatorio.find("filename=\"Attach.pdf\""), std::string::npos) << relatorio.substr(0, 2000);
    EXPECT_EQ(sessoes[0]["para"].toArray().at(0).toString(), "<gerente@loja.teste>");
    const std::string estoque = sessoes[1]["mensagem"].toString().toStdString();
    EXPECT_EQ(estoque.find("filename="), std::string::npos); // the stock list has no attachment
    // The stock list: the product below its minimum only.
    const auto corpo = [](const std::string &m) {
        // Looks for the text part first, so that the blank line found next ends that part's
        // headers and not the message's. The 4 skips the two line breaks, and the text runs to the
        // next boundary. Line breaks inside the base64 do not matter, since fromBase64 ignores
        // characters outside its alphabet.
        const auto i = m.find("Content-Type: text/plain");
        const auto inicio = m.find("\r\n\r\n", i) + 4;
        const auto fim = m.find("\r\n--", inicio);
        return QByteArray::fromBase64(QByteArray::fromStdString(m.substr(inicio, fim - inicio)))
            .toStdString();
    };
    const std::string linhas = corpo(estoque);
    EXPECT_NE(linhas.find("Produto: ARROZ atingiu o estoque minimo, Estoque Atual: 2"), std::string::npos)
        << linhas;
    EXPECT_EQ(linhas.find("FEIJAO"), std::string::npos) << linhas;
    // The PDF sent is the closing report.
    const std::string pdf =
        test::PdfTexto(platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "Attach.pdf"));
    EXPECT_NE(pdf.find("Fechamento de Caixa"), std::string::npos) << pdf;
    EXPECT_EQ(c.t.n("SELECT COUNT(*) FROM FECHAMENTOS"), 1);
}

TEST_F(FechamentoRetaguarda, PumpReadingsStartAtTheLatestFinalReadingAndPrint) {
    auto &posto = bancos_->posto();
    test::InserirBico(posto, {.bico = 1, .hexa = "01", .combustivel = "GASOLINA COMUM"});
    test::InserirBico(posto, {.bico = 2, .hexa = "02", .combustivel = "DIESEL S10"});
    // Each fuelling reaches its nozzle by canal matching the nozzle's hexa: 1 and 2 belong to
    // nozzle 1, 3 and 4 to nozzle 2.
    test::InserirAbastecimento(posto,
                               {.registro = 1, .canal = "01", .total_r = 50, .ppu = 5, .encerrante = 995});
    test::InserirAbastecimento(posto,
                               {.registro = 2, .canal = "01", .total_r = 60, .ppu = 6, .encerrante = 1010});
    test::InserirAbastecimento(posto,
                               {.registro = 3, .canal = "02", .total_r = 40, .ppu = 4, .encerrante = 50});
    test::InserirAbastecimento(posto,
                               {.registro = 4, .canal = "02", .total_r = 40, .ppu = 4, .encerrante = 60});

    TelaFechamento c;
    // Earlier closings of nozzle 1: its meter passed 999, so "999.000" is the larger text.
    for (const char *fim : {"999.000", "1005.000"})
        platform::db::Query(*c.t.b.conexao,
                            "INSERT INTO ENCERRANTES (Bico, Hexa, Enc_inicial, Enc_final) VALUES "
                            "(1, '01', '0', :F)")
            .bind(":F", fim)
            .exec();
    c.parametros("IMP_ENC = 0");
    auto &ctx = *c.t.b.contexto;
    ctx.frmmodulo->conexao_posto = bancos_->NovaConexao(BancosRetaguarda::kPosto);
    ctx.modulo.HabPosto = true;
    c.abrir();
    AoAbrir<TfrmCaixa_Fechamento> janela([](TfrmCaixa_Fechamento &) { Tecla(Qt::Key_F2); });
    Tecla(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(janela.feito);

    std::vector<std::string> linhas;
    // ID > 2 leaves out the two earlier closings inserted above. The amount is read in whole cents
    // so that the comparison does not depend on how a decimal is written as text.
    platform::db::Query q(*c.t.b.conexao,
                          "SELECT Bico, Enc_inicial, Enc_final, CAST(Reais * 100 AS INTEGER) AS R, "
                          "Combustivel, Operador FROM ENCERRANTES WHERE ID > 2 ORDER BY ID");
    q.exec();
    while (q.next())
        linhas.push_back(q.texto("Bico") + "|" + q.texto("Enc_inicial") + "|" + q.texto("Enc_final") + "|" +
                         q.texto("R") + "|" + q.texto("Combustivel") + "|" + q.texto("Operador"));
    // Nozzle 1 starts at its last closing, 1005.000, not at the 995 of its first fuelling, and
    // sold 50 + 60 = 110.00, or 11000 cents. Nozzle 2 has no earlier closing, so it starts at its
    // first fuelling's 50, ends at 60 and sold 40 + 40 = 80.00.
    EXPECT_EQ(linhas, (std::vector<std::string>{"1|1005.000|1010|11000|GASOLINA COMUM|MARIA",
                                                "2|50|60|8000|DIESEL S10|MARIA"}));
    ASSERT_EQ(c.t.vias.size(), 1u); // ImpFechamento off: the readings only
    const std::string pdf = c.pdf(0);
    for (const char *s : {"GASOLINA COMUM", "DIESEL S10", "1005.000", "1010"})
        EXPECT_NE(pdf.find(s), std::string::npos) << s << "\n" << pdf;
}

} // namespace
} // namespace zv::backoffice
