/*
 * Exercises the serial and TCP channels of TFscDevice against live peers: a socat pseudo-terminal
 * pair for serial and a loopback listener for TCP. The serial cases share a fixture that opens the
 * far end and sends the device log to a temporary folder, so a test can check both the bytes that
 * crossed and what was logged about them. The port has to be set before Ativar, because the kind
 * of channel follows from it; EnviaString and LeString then carry the data. The TCP exchange runs
 * its server on a second thread, since accepting and reading block there.
 */
#include "devices/FscDevice.h"
#include "devices/FscDeviceTCP.h"

#include "SocatPty.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace zv::devices;
using zv::test::ExtremoPty;
using zv::test::SocatPty;
using zv::test::TempDir;

namespace {

// Binary mode keeps the CR LF line ends as they are on disk. A file that cannot be opened reads as
// an empty string.
std::string lerArquivo(const std::string &nome) {
    std::ifstream in(nome, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class CanalSerial : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use longe
        // without checking it for null.
        ASSERT_TRUE(pty.Pronto()) << "socat não iniciou";
        longe = std::make_unique<ExtremoPty>(pty.PortaTeste());
        ASSERT_TRUE(longe->Aberto());
        d.SetArqLOG(tmp / "device.log");
    }
    // The order of these members matters: pty is built from tmp.path(), and destruction runs
    // backwards, so the device and the far end close before socat ends and its folder goes.
    TempDir tmp;
    SocatPty pty{tmp.path()};
    std::unique_ptr<ExtremoPty> longe;
    TFscDevice d;
};

// A listener on 127.0.0.1 that accepts one client.
class Escuta {
public:
    Escuta() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so sin_port is 0 and the system picks a free port; getsockname then reads back
        // the number that was chosen.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(fd_, 1);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        porta_ = ntohs(a.sin_port);
    }
    ~Escuta() {
        // cliente_ stays -1 when no client was accepted, as in the closed-port test.
        if (cliente_ >= 0)
            ::close(cliente_);
        ::close(fd_);
    }
    int Porta() const { return porta_; }
    // Blocks until a client connects, so it belongs on a thread other than the one that calls
    // Ativar.
    void Aceitar() { cliente_ = ::accept(fd_, nullptr, nullptr); }
    // The negation uses up the result of write; with GCC a bare cast to void does not silence the
    // unused-result warning.
    void Enviar(const std::string &s) { (void)!::write(cliente_, s.data(), s.size()); }
    // A stream socket may hand over fewer bytes than asked, so this loops until n have come. If
    // the peer closes or an error occurs first, the result is shorter than n.
    std::string Receber(size_t n) {
        std::string r(n, '\0');
        size_t feito = 0;
        while (feito < n) {
            const ssize_t k = ::read(cliente_, r.data() + feito, n - feito);
            if (k <= 0)
                break;
            feito += static_cast<size_t>(k);
        }
        r.resize(feito);
        return r;
    }

private:
    int fd_ = -1;
    int cliente_ = -1;
    int porta_ = 0;
};

} // namespace

TEST_F(CanalSerial, EnviaELeNosTresModos) {
    d.SetParamsString("BAUD=4800 DATA=7 PARITY=E STOP=2");
    d.SetPorta(pty.PortaPrograma());
    ASSERT_EQ(d.DeviceType(), dtSerial);
    d.Ativar();
    ASSERT_TRUE(d.Ativo());

    d.EnviaString("\x05"
                  "PESO?\r");
    EXPECT_EQ(longe->LerAte(7, 2000), "\x05"
                                      "PESO?\r");

    // One write serves two counted reads: 3 bytes, then the 2 left over, so bytes beyond the count
    // must be kept.
    longe->Escrever("12345");
    EXPECT_EQ(d.LeString(2000, 3, ""), "123");
    EXPECT_EQ(d.LeString(2000, 2, ""), "45");

    // The literal is split because a hex escape swallows every hex digit after it; joined, \x02
    // and the 01 would be read as one number.
    longe->Escrever("\x02"
                    "01.234\x03\rresto");
    EXPECT_EQ(d.LeString(2000, 0, "\r"), "\x02"
                                         "01.234\x03");
    // With neither count nor terminator LeString returns what is there, here the text left behind
    // the CR.
    EXPECT_EQ(d.LeString(2000, 0, ""), "resto");

    longe->Escrever("abc");
    // Gives the bytes time to cross the pty before they are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(d.BytesParaLer(), 3);
    d.Limpar();
    EXPECT_EQ(d.BytesParaLer(), 0);

    // Silence: each mode gives up after its time-out with an error.
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_THROW(d.LeString(300, 0, ""), EFscDeviceTimeout);
    EXPECT_THROW(d.LeString(300, 4, ""), EFscDeviceTimeout);
    EXPECT_THROW(d.LeString(300, 0, "\r"), EFscDeviceTimeout);
    // Three waits of 300 ms make about 0.9 s; the bound leaves room for a slow machine but still
    // catches a read that hangs on.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(3));
    EXPECT_TRUE(d.EmLinha(1)); // no handshake: always on line
    d.Desativar();

    // Read after Desativar, because the last check looks for the line that call writes.
    const std::string log = lerArquivo(tmp / "device.log");
    EXPECT_NE(log.find("Ativar - Porta Serial: " + pty.PortaPrograma()), std::string::npos);
    // Control bytes appear in the log as names in brackets, so ENQ and CR can be searched as plain
    // text.
    EXPECT_NE(log.find("EnviaString([ENQ]PESO?[CR])"), std::string::npos);
    EXPECT_NE(log.find("LeString(2000, 0, [CR])"), std::string::npos);
    EXPECT_NE(log.find("  [STX]01.234[ETX]"), std::string::npos);
    EXPECT_NE(log.find("Exception: Tempo esgotado"), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        log, std::regex("(^|\n)-- \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} Desativar\r\n")));
}

TEST_F(CanalSerial, EnviaEmPedacosComPausa) {
    d.SetSendBytesCount(10);
    d.SetSendBytesInterval(50);
    d.SetPorta(pty.PortaPrograma());
    d.Ativar();
    const std::string texto = "0123456789abcdefghijKLMNO";
    const auto inicio = std::chrono::steady_clock::now();
    d.EnviaString(texto);
    // 25 bytes in pieces of 10 go out as 10, 10 and 5. The bound of 150 ms is three pauses of 50
    // ms, so the last piece is followed by one too.
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(150));
    EXPECT_EQ(longe->LerAte(texto.size(), 2000), texto);
    const std::string log = lerArquivo(tmp / "device.log");
    size_t pedacos = 0;
    for (size_t p = log.find("BytesToSend:"); p != std::string::npos; p = log.find("BytesToSend:", p + 1))
        ++pedacos;
    EXPECT_EQ(pedacos, 3u);
}

TEST_F(CanalSerial, PortaInexistente) {
    d.SetPorta("/dev/pts/99999");
    try {
        d.Ativar();
        FAIL() << "abriu uma porta inexistente";
    } catch (const EFscDeviceErro &e) {
        EXPECT_STREQ(e.what(), "Porta /dev/pts/99999 não encontrada");
    }
    EXPECT_FALSE(d.Ativo());
}

TEST_F(CanalSerial, LeituraTemLimiteDeTamanho) {
    d.SetPorta(pty.PortaPrograma());
    d.Ativar();
    d.Serial().LimiteLeitura = 100;
    // 251 bytes against a limit of 100: the first read returns 100, the second collects 100 more
    // without meeting the CR and throws, and the third finds the last 50 and the terminator.
    longe->Escrever(std::string(250, 'x') + "\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(d.LeString(1000, 0, "").size(), 100u); // the rest stays for the next read
    try {
        d.LeString(1000, 0, "\r");
        FAIL() << "leu além do limite";
    } catch (const EFscDeviceErro &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Resposta de " + pty.PortaPrograma() + " passou de 100 bytes sem o terminador");
    }
    // The bytes past the limit were dropped; the rest of that answer and the next come as they are.
    EXPECT_EQ(d.LeString(1000, 0, "\r"), std::string(50, 'x'));
    longe->Escrever("fim\r");
    EXPECT_EQ(d.LeString(1000, 0, "\r"), "fim");
}

TEST(CanalTCP, ConectaEnviaELe) {
    Escuta escuta;
    // The lambda uses escuta by reference, so the thread must be joined before escuta goes out of
    // scope.
    std::thread servidor([&] {
        escuta.Aceitar();
        const std::string pedido = escuta.Receber(5);
        escuta.Enviar(pedido == "\x05PESO" ? std::string("\x02"
                                                         "001234\x03") +
                                                 "OK\r\n"
                                           : "ERRO\r\n");
    });
    TFscDevice d;
    // The listener has been listening since its constructor, so the connection can complete even
    // if the thread has not reached accept yet.
    d.SetPorta("TCP:127.0.0.1:" + std::to_string(escuta.Porta()));
    d.Ativar();
    d.EnviaString("\x05PESO");
    // STX, six digits and ETX make 8 bytes. The OK may arrive in the same segment and must wait
    // for the next read.
    EXPECT_EQ(d.LeString(2000, 8, ""), "\x02"
                                       "001234\x03");
    EXPECT_EQ(d.LeString(2000, 0, "\r\n"), "OK");
    servidor.join();
    d.Desativar();
}

TEST(CanalTCP, PortaFechadaEPortaPadrao) {
    int porta = 0;
    {
        Escuta fechada; // takes a free port, then lets it go
        porta = fechada.Porta();
    }
    TFscDevice d;
    d.SetPorta("TCP:127.0.0.1:" + std::to_string(porta));
    try {
        d.Ativar();
        FAIL() << "conectou numa porta fechada";
    } catch (const EFscDeviceErro &e) {
        EXPECT_EQ(std::string(e.what()), "Conexão recusada por 127.0.0.1:" + std::to_string(porta));
    }
    EXPECT_FALSE(d.Ativo());

    struct Case {
        const char *porta;
        const char *ip;
        const char *tcp;
    };
    // A missing or empty port number becomes 9100, and a longer one is cut to five digits: 123456
    // gives 12345.
    const Case cases[] = {
        {"TCP:127.0.0.1", "127.0.0.1", "9100"},
        {"TCP:127.0.0.1:", "127.0.0.1", "9100"},
        {"TCP:127.0.0.1:123456", "127.0.0.1", "12345"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.porta);
        TFscDevice t;
        t.SetTimeOutMilissegundos(500);
        t.SetPorta(c.porta);
        // Only the parsed address is under test, so it does not matter whether anything answers on
        // these ports.
        try {
            t.Ativar();
            t.Desativar();
        } catch (const EFscDeviceErro &) {
        }
        EXPECT_EQ(t.DeviceTCP().IP(), c.ip);
        EXPECT_EQ(t.DeviceTCP().Porta(), c.tcp);
    }
}
