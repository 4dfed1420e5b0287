#include "printing/raw/Impressao.h"

#include "devices/FscDevice.h"

#include "devices/SocatPty.h"

#include "Apoio.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace zv::printing;
using zv::test::LerArquivo;
using zv::test::Linha;
using zv::test::ScopedEnv;
using zv::test::TempDir;

namespace {

class ImpressaoArquivo : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv home{"ZORVANA_HOME", dir.path()};
    TImpressao imp;
    std::vector<int> pausas;
    std::string porta = dir / "cupom.txt";

    void SetUp() override {
        imp.Dispositivo().SetPastaArquivos(dir.path());
        imp.Pausa = [this](int ms) { pausas.push_back(ms); };
        imp.SetPorta(porta);
        imp.SetConcomitante(true);
    }
    std::string saida() { return LerArquivo(porta); }
};

} // namespace

TEST_F(ImpressaoArquivo, CodigosAlinhamentoECorteDeCadaLinha) {
    const std::string sessenta = "123456789012345678901234567890123456789012345678901234567890";
    struct Caso {
        const char *nome;
        std::string texto;
        TFonte fonte;
        std::string bytes;
    };
    const Caso casos[] = {
        {"centrado impar", "ABC", Centraliza, Linha("", std::string(23, ' ') + "ABC" + std::string(22, ' '))},
        {"centrado par", "AB", Centraliza, Linha("", std::string(23, ' ') + "AB" + std::string(23, ' '))},
        {"vazio centrado", "", Centraliza, Linha("", std::string(48, ' '))},
        {"vazio sem flags", "", 0, Linha("", "")},
        {"negrito condensado", "x", fNegrito | t17cpi | Esquerda,
         Linha("\x1B\x47\x0F", "x" + std::string(47, ' '))},
        // The codes go in one fixed order whatever the flags.
        {"todos os codigos", "y", Justif | t17cpi | t12cpi | t10cpi | tExp | fItalico | fNegrito,
         Linha("\x1B\x47\x1B\x34\x0E\x12\x1B\x4D\x0F\x1B\x61\x33", "y")},
        {"direita longo", sessenta, Direita, Linha("", sessenta.substr(0, 48))},
        {"esquerda longo", sessenta, Esquerda, Linha("", sessenta.substr(0, 48))},
        {"sem flags longo", sessenta, 0, Linha("", sessenta)},
        {"direita curto", "10,00", Direita, Linha("", std::string(43, ' ') + "10,00")},
        {"acentos alinhado", "ação", Esquerda, Linha("", "\x61\x87\x86\x6F" + std::string(44, ' '))},
        {"acentos sem flags", "ação", 0, Linha("", "\x61\x87\x86\x6F")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TempDir d;
        TImpressao i;
        i.Dispositivo().SetPastaArquivos(d.path());
        i.Pausa = nullptr;
        i.SetPorta(d / "linha.txt");
        i.Imprime(c.texto, c.fonte);
        i.FechaImpressao();
        EXPECT_EQ(LerArquivo(d / "linha.txt"), c.bytes);
    }
}

TEST(ConverteAcentos, LetrasDaTabelaEOsDemaisCaracteres) {
    struct Caso {
        const char *texto;
        std::string bytes;
    };
    const Caso casos[] = {
        {"ªº", "\xA6\xA7"},
        {"ÀÁÂÃÄ", "AA\x8F"
                  "AA"},
        {"ÇÈÉÊË", "\x80"
                  "E\x90"
                  "EE"},
        {"ÌÍÎÏÑ", "IIII\xA5"},
        {"ÒÓÔÕÖÙÚÛÜ", "OOOOOUUU\x9A"},
        {"àáâãäç", "\x85\xA0\x83\x86\x84\x87"},
        {"èéêëìíîï", "e\x82\x88\x89i\xA1i\x8B"},
        {"ñòóôõö", "\xA4\x95\xA2\x93o\x94"},
        {"ùúûü", "u\xA3u\x81"},
        // Not in the table: Windows-1252 bytes; no byte at all: "?".
        {"€ß÷→", "\x80\xDF\xF7?"},
        // A text already in the printer's form (Windows-1252 characters, control characters for the bytes
        // that page leaves undefined) keeps its bytes.
        {"‡", "\x87\x86\x81\x8F\x90"},
        // Bytes that are not UTF-8 (raw printer commands) pass unchanged.
        {"\x1B\xE7\xFF", "\x1B\xE7\xFF"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ConverteAcentos(c.texto), c.bytes);
    }
    // An accented text keeps its width once converted, and converting twice changes nothing.
    EXPECT_EQ(AlinhaTexto("São João", 12, '.', Direita), "....S\x86o Jo\x86o");
    EXPECT_EQ(ConverteAcentos(ConverteAcentos("Ação Ünica ªº")), ConverteAcentos("Ação Ünica ªº"));
    // An odd width centres in one column less.
    EXPECT_EQ(AlinhaTexto("ab", 7, '*', Centraliza), "**ab**");
}

TEST_F(ImpressaoArquivo, CadaLinhaAbreEFechaAPortaEOArquivoGuardaTodas) {
    // A file left from before is emptied when the printer first opens it.
    { std::ofstream(porta) << "resto de outro cupom\r\n"; }
    imp.Imprime("um", Esquerda);
    EXPECT_FALSE(imp.ImpressaoAberta());
    imp.Imprime("dois");
    imp.Imprime("três");
    EXPECT_FALSE(imp.ImpressaoAberta());
    EXPECT_EQ(saida(), Linha("", "um" + std::string(46, ' ')) + Linha("", "dois") + Linha("", "tr\x88s"));
    // No printer stands behind a file: its lines are not paced.
    EXPECT_TRUE(pausas.empty());

    // Without Concomitante the port stays open until it is closed.
    imp.SetConcomitante(false);
    imp.Imprime("quatro");
    EXPECT_TRUE(imp.ImpressaoAberta());
    imp.SetLinhasFinal(1);
    imp.Expulsa();
    imp.FechaImpressao();
    EXPECT_FALSE(imp.ImpressaoAberta());
    EXPECT_TRUE(saida().ends_with(Linha("", "quatro") + "\x0C\r\n\x0C\r\n"));
}

TEST_F(ImpressaoArquivo, PortaQueNaoAbreFalhaSemDeixarEstadoEDepoisVolta) {
    const std::string fora = "/nao-existe/zv-cupom.txt";
    imp.SetPorta(fora);
    EXPECT_FALSE(imp.AbreImpressao());
    EXPECT_FALSE(imp.ImpressaoAberta());
    EXPECT_FALSE(imp.ErroAbertura().empty());
    try {
        imp.Imprime("linha", Esquerda);
        FAIL() << "imprimiu numa porta que não abre";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Erro de E/S 103: a porta \"" + fora +
                                                      "\" não está aberta para impressão"))
            << e.what();
    }
    EXPECT_FALSE(imp.ImpressaoAberta());
    EXPECT_TRUE(pausas.empty());
    // A missing serial device fails the same way.
    imp.SetPorta("/dev/pts/99999");
    EXPECT_THROW(imp.Imprime("linha"), EInOutError);
    // The next good port prints normally.
    imp.SetPorta(porta);
    imp.Imprime("ok");
    EXPECT_EQ(saida(), Linha("", "ok"));
    // Expulsa never opens the port itself.
    EXPECT_THROW(imp.Expulsa(), EInOutError);
}

namespace {

// A network printer: takes connections and keeps what each one sent.
class ImpressoraRede {
public:
    ImpressoraRede() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
        porta_ = ntohs(a.sin_port);
    }
    ~ImpressoraRede() { ::close(fd_); }
    int Porta() const { return porta_; }
    // Accepts `conexoes` connections one after the other, each read to its end.
    std::vector<std::string> Receber(int conexoes) {
        std::vector<std::string> r;
        for (int i = 0; i < conexoes; ++i) {
            const int c = ::accept(fd_, nullptr, nullptr);
            std::string dados;
            char buf[512];
            ssize_t n;
            while ((n = ::read(c, buf, sizeof buf)) > 0)
                dados.append(buf, static_cast<size_t>(n));
            ::close(c);
            r.push_back(dados);
        }
        return r;
    }

private:
    int fd_ = -1;
    int porta_ = 0;
};

} // namespace

TEST(ImpressaoRede, ImpressoraTcpRecebeUmaConexaoPorLinha) {
    ImpressoraRede rede;
    std::vector<std::string> recebido;
    std::thread t([&] { recebido = rede.Receber(2); });
    TImpressao imp;
    imp.Pausa = nullptr;
    imp.SetConcomitante(true);
    imp.SetPorta("TCP:127.0.0.1:" + std::to_string(rede.Porta()));
    imp.Imprime("Açúcar", fNegrito | Centraliza);
    imp.Imprime("fim");
    t.join();
    ASSERT_EQ(recebido.size(), 2u);
    EXPECT_EQ(recebido[0], Linha("\x1B\x47", std::string(21, ' ') +
                                                 "A\x87\xA3"
                                                 "car" +
                                                 std::string(21, ' ')));
    EXPECT_EQ(recebido[1], Linha("", "fim"));
}

// Each line opens the port afresh, and opening a serial port drops what waits in it, so the far end
// takes every line before the next one is printed, as a printer does.
TEST(ImpressaoSerial, ImpressoraSerialRecebeCadaLinha) {
    TempDir dir;
    zv::test::SocatPty pty(dir.path());
    ASSERT_TRUE(pty.Pronto());
    zv::test::ExtremoPty impressora(pty.PortaTeste());
    ASSERT_TRUE(impressora.Aberto());
    TImpressao imp;
    imp.Pausa = nullptr;
    imp.SetConcomitante(true);
    imp.SetPorta(pty.PortaPrograma());
    imp.Imprime("Pão de queijo", Esquerda);
    EXPECT_FALSE(imp.ImpressaoAberta());
    const std::string primeira = Linha("", "P\x86o de queijo" + std::string(35, ' '));
    EXPECT_EQ(impressora.LerAte(primeira.size(), 3000), primeira);
    imp.Imprime("R$ 4,50", Direita | tExp);
    const std::string segunda = Linha("\x0E", std::string(41, ' ') + "R$ 4,50");
    EXPECT_EQ(impressora.LerAte(segunda.size(), 3000), segunda);
}

// A serial printer without handshake never takes two lines within 50 ms: the wait comes before a line,
// for what is left of the 50 ms since the one before it, and nothing is waited after a line, so the last
// of a burst holds the cashier no longer than its writing. With a handshake the printer holds the port
// back itself and no line waits.
TEST(ImpressaoSerial, LinhasEspacadasSoSemControleDeFluxo) {
    using namespace std::chrono_literals;
    TempDir dir;
    zv::test::SocatPty pty(dir.path());
    ASSERT_TRUE(pty.Pronto());
    zv::test::ExtremoPty impressora(pty.PortaTeste());
    ASSERT_TRUE(impressora.Aberto());
    TImpressao imp;
    std::chrono::steady_clock::time_point agora{};
    std::vector<int> pausas;
    imp.Agora = [&] { return agora; };
    imp.Pausa = [&](int ms) {
        pausas.push_back(ms);
        agora += std::chrono::milliseconds(ms);
    };
    imp.SetConcomitante(true);
    imp.SetPorta(pty.PortaPrograma());
    enum class Fluxo { Nenhum, RtsCts, XonXoff };
    struct Passo {
        std::chrono::milliseconds antes; // time gone by since the previous line
        const char *texto;
        Fluxo fluxo;
        std::vector<int> pausas; // the waits asked for, all lines so far
    };
    const Passo passos[] = {
        {0ms, "um", Fluxo::Nenhum, {}},           {20ms, "dois", Fluxo::Nenhum, {30}},
        {60ms, "tres", Fluxo::Nenhum, {30}},      {0ms, "quatro", Fluxo::Nenhum, {30, 50}},
        {50ms, "cinco", Fluxo::Nenhum, {30, 50}}, {0ms, "seis", Fluxo::RtsCts, {30, 50}},
        {0ms, "sete", Fluxo::XonXoff, {30, 50}},
    };
    for (const auto &p : passos) {
        SCOPED_TRACE(p.texto);
        imp.Dispositivo().SetHardFlow(p.fluxo == Fluxo::RtsCts);
        imp.Dispositivo().SetSoftFlow(p.fluxo == Fluxo::XonXoff);
        agora += p.antes;
        imp.Imprime(p.texto);
        EXPECT_EQ(pausas, p.pausas);
        // Read before the next line: opening the port again drops what it still holds.
        const std::string linha = Linha("", p.texto);
        EXPECT_EQ(impressora.LerAte(linha.size(), 3000), linha);
    }
}
