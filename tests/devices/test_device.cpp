/*
 * Checks TFscDevice without hardware: how a port string becomes a device type and a Linux path,
 * and how serial parameters, time-outs, hooks, print queues and file output behave. FilasFalsas
 * takes the place of the print system, so what EnviaString sends to a queue ends in a vector the
 * test can inspect; the hook tests swap the channel for lambdas in the same way. File and mapping
 * tests work in temporary folders, with ZORVANA_HOME pointed at one where paths or port settings
 * depend on it. Types are set by SetPorta, and the port can be changed only while the device is
 * inactive.
 */
#include "devices/DeviceTexto.h"
#include "devices/FscDevice.h"
#include "devices/FscDeviceLPT.h"
#include "devices/FscDeviceRaw.h"
#include "devices/PortasSistema.h"
#include "platform/os/Settings.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

using namespace zv::devices;
using zv::test::ScopedEnv;
using zv::test::TempDir;

namespace {

// Print queues of a test: records every job, can refuse them.
class FilasFalsas : public IImpressorasRaw {
public:
    std::vector<std::string> filas;
    // Index into filas; -1 means that there is no default queue.
    int padrao = -1;
    bool recusar = false;
    struct Job {
        std::string fila, documento, dados;
    };
    // Accepted jobs in the order they were sent.
    std::vector<Job> jobs;

    std::vector<std::string> Listar() override { return filas; }
    int IndicePadrao() override { return padrao; }
    void ImprimirRaw(const std::string &f, const std::string &d, const std::string &dados) override {
        // Throws before the job is recorded, so a refused job does not appear in jobs.
        if (recusar)
            throw EFscDeviceErro("Erro ao imprimir em [" + f + "] (cupsCreateJob): fila parada");
        jobs.push_back({f, d, dados});
    }
};

// Binary mode keeps CR LF intact for exact comparison. A file that cannot be opened also reads as
// an empty string.
std::string lerArquivo(const std::string &nome) {
    std::ifstream in(nome, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Turns an exception into its text so that it can be compared in one line. When nothing is thrown
// the fixed text comes back, and the comparison fails with a readable message.
template <class F> std::string mensagemDe(F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(nenhum erro)";
}

} // namespace

// The time stamps of the device logs: local time to the millisecond.
TEST(TextoDevice, CarimbosDeHora) {
    struct Case {
        std::string texto;
        const char *forma;
    };
    // The three forms differ only in the date before the time: none, two groups or three groups of
    // two digits.
    const Case cases[] = {
        {zv::devices::texto::AgoraHora(), R"(\d\d:\d\d:\d\d:\d{3})"},
        {zv::devices::texto::AgoraDiaMesHora(), R"(\d\d/\d\d \d\d:\d\d:\d\d:\d{3})"},
        {zv::devices::texto::AgoraDataHora(), R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d{3})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texto);
        // regex_match must cover the whole string, so stray text before or after the stamp fails.
        // The form is checked, not the time itself.
        EXPECT_TRUE(std::regex_match(c.texto, std::regex(c.forma)));
    }
}

TEST(PortaDevice, GramaticaDasPortas) {
    // Declared before the device because SetImpressoras is given its address; the queues are then
    // destroyed after the device that refers to them.
    FilasFalsas filas;
    filas.filas = {"EPSON_TM20", "Cozinha"};
    TFscDevice d;
    d.SetImpressoras(&filas);
    struct Case {
        const char *porta;
        TFscDeviceType tipo;
    };
    // A bare name such as Cozinha is a raw printer only because it is in the queue list; XYZ,
    // which matches nothing, has no type. The serial and parallel nodes under /dev are told apart
    // from other absolute paths, which count as files. A text file is recognised by its ending in
    // either case.
    const Case cases[] = {
        {"*", dtRawPrinter},
        {" *", dtNenhum}, // compared exactly as passed
        {"NULL", dtNenhum},
        {"tcp:192.168.0.10:9100", dtTCP},
        {"raw:EPSON_TM20", dtRawPrinter},
        {"BTH:00:11:22", dtBlueTooth},
        {"C:\\Zorvanatec\\PDV\\saida.txt", dtFile},
        {"/var/tmp/pasta/saida.TXT", dtFile},
        {"FILE:qualquer", dtFile},
        {"lpt1", dtParallel},
        {"com3", dtSerial},
        {"\\\\.\\COM10", dtSerial},
        {"DLL", dtHook},
        {"USB:Elgin i9", dtUSB},
        {"\\\\?\\usb#vid_0b1b&pid_0003", dtUSB},
        {"/dev/ttyS0", dtSerial},
        {"/dev/ttyUSB0", dtSerial},
        {"/dev/ttyACM1", dtSerial},
        {"/dev/pts/7", dtSerial},
        {"/dev/serial/by-id/usb-Toledo", dtSerial},
        {"/dev/usb/lp0", dtParallel},
        {"/dev/lp0", dtParallel},
        {"Cozinha", dtRawPrinter},
        {"EPSON_TM20", dtRawPrinter},
        {"C:\\dados\\balanca", dtFile},
        {"/var/tmp/balanca", dtFile},
        {"XYZ", dtNenhum},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.porta);
        EXPECT_EQ(d.DeduzirTipoPorta(c.porta), c.tipo);
    }
}

TEST(PortaDevice, SetPortaAparaENormaliza) {
    FilasFalsas filas;
    TFscDevice d;
    d.SetImpressoras(&filas);
    struct Case {
        const char *entrada;
        const char *guardada;
        TFscDeviceType tipo;
    };
    // Short LPT and COM names are stored in capitals, while Linux paths keep their case, which
    // matters to the file system. Blanks are trimmed here, so " * " becomes the default printer
    // although DeduzirTipoPorta rejects " *".
    const Case cases[] = {
        {"lpt1", "LPT1", dtParallel},
        {"com3", "COM3", dtSerial},
        {" * ", "*", dtRawPrinter},
        {"tcp:10.0.0.1:9100", "tcp:10.0.0.1:9100", dtTCP},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", dtSerial},
    };
    // The same device is reused, so each case also shows that the port and type of the one before
    // are replaced.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entrada);
        d.SetPorta(c.entrada);
        EXPECT_EQ(d.Porta(), c.guardada);
        EXPECT_EQ(d.DeviceType(), c.tipo);
    }
}

TEST(PortaDevice, PortasDoWindowsViramDispositivos) {
    TempDir tmp;
    // The file paths expected at the end of this test are built on this folder.
    ScopedEnv home("ZORVANA_HOME", tmp.path());
    // COM numbers start at 1 and ttyS numbers at 0, so COM10 maps to ttyS9. A path that is already
    // a Linux device passes unchanged.
    EXPECT_EQ(DispositivoSerial("COM1"), "/dev/ttyS0");
    EXPECT_EQ(DispositivoSerial("COM3"), "/dev/ttyS2");
    EXPECT_EQ(DispositivoSerial("\\\\.\\COM10"), "/dev/ttyS9");
    EXPECT_EQ(DispositivoSerial("/dev/ttyUSB0"), "/dev/ttyUSB0");
    const std::string lpt = DispositivoParalelo("LPT1");
    // Either node is accepted, so the result does not hang on which one this machine has.
    EXPECT_TRUE(lpt == "/dev/usb/lp0" || lpt == "/dev/lp0") << lpt;
    {
        zv::platform::os::Settings cfg;
        // An entry under Portas wins over the numbering rule: COM2 would be ttyS1, but must now
        // give ttyUSB0.
        cfg.Gravar("Portas", "COM2", "/dev/ttyUSB0");
        cfg.Gravar("Portas", "LPT2", "/dev/usb/lp3");
    }
    EXPECT_EQ(DispositivoSerial("COM2"), "/dev/ttyUSB0");
    EXPECT_EQ(DispositivoParalelo("LPT2"), "/dev/usb/lp3");
    // The Windows root folder is replaced by the home folder and backslashes become slashes; a
    // bare file name lands in the PDV folder.
    EXPECT_EQ(ArquivoDaPorta("FILE:C:\\Zorvanatec\\PDV\\x.txt"), tmp.path() + "/PDV/x.txt");
    EXPECT_EQ(ArquivoDaPorta("saida.txt"), tmp.path() + "/PDV/saida.txt");
}

TEST(PortaDevice, ErrosDaPortaEDoTipo) {
    FilasFalsas filas;
    TFscDevice d;
    d.SetImpressoras(&filas);
    EXPECT_EQ(mensagemDe([&] { d.Ativar(); }), "Porta não definida");
    d.SetPorta("XYZ");
    // An unrecognised port gets no type, so Ativar reports it just like a port that was never set.
    EXPECT_EQ(mensagemDe([&] { d.Ativar(); }), "Porta não definida");
    EXPECT_FALSE(d.Ativo());
    d.SetPorta("COM1");
    EXPECT_EQ(mensagemDe([&] { d.SetDeviceType(dtTCP); }),
              "Tipo de dispositivo informado não condiz com o valor da Porta");
    // The refused type must leave the deduced one in place.
    EXPECT_EQ(d.DeviceType(), dtSerial);
    d.SetDeviceType(dtFile); // file and serial may stand for each other
    EXPECT_EQ(d.DeviceType(), dtFile);

    // NULL has no device type either, yet unlike XYZ it can be activated, and whatever is sent to
    // it is discarded.
    d.SetPorta("NULL");
    d.Ativar();
    EXPECT_TRUE(d.Ativo());
    d.EnviaString("vai para lugar nenhum");
    EXPECT_EQ(mensagemDe([&] { d.SetPorta("COM2"); }),
              "Não é possível mudar a Porta com o Dispositivo Ativo");
    d.Desativar();
    EXPECT_FALSE(d.Ativo());
}

TEST(PortaDevice, TempoDeEspera) {
    TFscDevice d;
    EXPECT_EQ(d.TimeOutMilissegundos(), 3000);
    // Whole seconds have a minimum of 1, so 0 becomes 1000 ms.
    d.SetTimeOut(0);
    EXPECT_EQ(d.TimeOutMilissegundos(), 1000);
    d.SetTimeOutMilissegundos(500);
    // Milliseconds are cut down to whole seconds, again with a minimum of 1: 500 reads as 1 and
    // 4700 as 4.
    EXPECT_EQ(d.TimeOut(), 1);
    d.SetTimeOutMilissegundos(4700);
    EXPECT_EQ(d.TimeOut(), 4);
}

TEST(PortaDevice, ImpressaoPosicionadaPelosGanchos) {
    TFscDevice d;
    std::vector<std::string> enviados;
    d.SetHookEnviaString([&](const std::string &s) { enviados.push_back(s); });
    d.SetPorta("DLL");
    d.Ativar();
    d.ImprimePos(2, 5, "AB");
    ASSERT_EQ(enviados.size(), 1u);
    // Row 2, column 5 from the start position: two line feeds, five spaces, then the text, all in
    // one send.
    EXPECT_EQ(enviados[0], "\n\n     AB");
    // Row 1 lies above row 2, and paper cannot go back, so a form feed goes out first as a send of
    // its own. One line feed then reaches row 1, and a carriage return brings the column back to
    // 0.
    d.ImprimePos(1, 0, "C");
    ASSERT_EQ(enviados.size(), 3u);
    EXPECT_EQ(enviados[1], "\x0C");
    EXPECT_EQ(enviados[2], "\n\rC");
    // X holds the row and Y the column: the single character printed at column 0 leaves Y at 1.
    EXPECT_EQ(d.PosImp().X, 1);
    EXPECT_EQ(d.PosImp().Y, 1);
}

TEST(PortaDevice, GanchosAtivarLerEDesativar) {
    TFscDevice d;
    std::string ativada, params, desativada;
    // One piece is handed out per hook call. The fourth is there to show that the device stops
    // asking once it has enough.
    std::vector<std::string> pedacos = {"12\r", "ab", "cd", "nunca lido"};
    size_t proximo = 0;
    d.SetHookAtivar([&](const std::string &p, const std::string &pr) {
        ativada = p;
        params = pr;
    });
    d.SetHookDesativar([&](const std::string &p) { desativada = p; });
    // The hook ignores the count and the time-out it is given, so it is up to the device to join
    // pieces and decide when to stop.
    d.SetHookLeString([&](int, int, std::string &r) { r = pedacos[proximo++]; });
    d.SetPorta("DLL:balanca");
    d.Ativar();
    EXPECT_EQ(ativada, "DLL:balanca");
    EXPECT_EQ(params, "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE= MAXBANDWIDTH=0 SENDBYTESCOUNT=0 "
                      "SENDBYTESINTERVAL=0");
    EXPECT_EQ(d.LeString(1000, 0, "\r"), "12"); // ends at the piece with the terminator, which is dropped
    // Four bytes take two calls, "ab" and "cd"; with the earlier read that makes the three calls
    // checked below.
    EXPECT_EQ(d.LeString(1000, 4, ""), "abcd");
    EXPECT_EQ(proximo, 3u);
    d.Desativar();
    EXPECT_EQ(desativada, "DLL:balanca");
}

TEST(PortaDevice, ParametrosSeriais) {
    TFscDevice d;
    // Both ends of the range are included: 50 and 4000000 are taken, 49 and 4000001 throw.
    EXPECT_THROW(d.SetBaud(49), EFscDeviceErro);
    EXPECT_THROW(d.SetBaud(4000001), EFscDeviceErro);
    d.SetBaud(50);
    d.SetBaud(4000000);
    EXPECT_EQ(mensagemDe([&] { d.SetData(9); }),
              "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8");
    d.SetDefaultValues();
    // ParamsString lists only values that differ from the defaults, so it is empty here, while
    // DeviceToString(false) lists them in full.
    EXPECT_EQ(d.ParamsString(), "");
    EXPECT_EQ(d.DeviceToString(false), "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE= MAXBANDWIDTH=0 "
                                       "SENDBYTESCOUNT=0 SENDBYTESINTERVAL=0");

    // Handshake and flow flags move together; setting one must not leave the other stale.
    d.SetHandShake(hsRTS_CTS);
    EXPECT_TRUE(d.HardFlow());
    EXPECT_FALSE(d.SoftFlow());
    d.SetHandShake(hsNenhum);
    EXPECT_FALSE(d.HardFlow());
    EXPECT_FALSE(d.SoftFlow());

    d.SetBaud(4800);
    // Names and values are accepted in lower case. DATA is not mentioned and stands at its default
    // of 8, so it is also absent from the text rebuilt below.
    d.SetParamsString("baud=19200 parity=e stop=2 handshake=rts/cts");
    EXPECT_EQ(d.Baud(), 19200);
    EXPECT_EQ(d.Parity(), pEven);
    EXPECT_EQ(d.Stop(), s2);
    EXPECT_EQ(d.HandShake(), hsRTS_CTS);
    EXPECT_TRUE(d.HardFlow());
    EXPECT_EQ(d.Data(), 8);
    EXPECT_EQ(d.ParamsString(), "BAUD=19200 PARITY=E STOP=2 HANDSHAKE=RTS/CTS HARDFLOW");

    struct Case {
        const char *texto;
        int baud;
        TFscSerialStop stop;
    };
    // Each call starts again from the defaults: STOP was 2 before the first case and must be s1
    // after it, and the 4800 of that case falls back to 9600 when the next value is not a number.
    const Case cases[] = {
        {"BAUD = 4800", 4800, s1},
        {"BAUD=rapido", 9600, s1},
        {"STOP=1.5", 9600, s1}, // only "1,5" is one and a half
        {"STOP=1,5 DATA=7", 9600, s1eMeio},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texto);
        d.SetParamsString(c.texto);
        EXPECT_EQ(d.Baud(), c.baud);
        EXPECT_EQ(d.Stop(), c.stop);
    }
    // The bare word SOFTFLOW, with no value, is enough to select the XON/XOFF handshake.
    d.SetParamsString("SENDBYTESCOUNT=10 SENDBYTESINTERVAL=50 SOFTFLOW");
    EXPECT_EQ(d.SendBytesCount(), 10);
    EXPECT_EQ(d.SendBytesInterval(), 50);
    EXPECT_EQ(d.HandShake(), hsXON_XOFF);
}

TEST(PortaDevice, ImpressoraRaw) {
    FilasFalsas filas;
    filas.filas = {"Caixa", "Cozinha", "\\\\srv\\Balcao"};
    // The default is index 1, Cozinha, which is where the job sent to "*" must go.
    filas.padrao = 1;
    TFscDevice d;
    d.SetImpressoras(&filas);
    d.SetNomeDocumento("  Cupom  ");

    d.SetPorta("RAW:Caixa");
    d.Ativar();
    d.EnviaString("linha\r\n\x1B"
                  "m");
    d.Desativar();
    d.SetPorta("*");
    d.Ativar();
    d.EnviaString("padrao");
    d.Desativar();
    d.SetPorta("RAW:Balcao"); // share name of a network queue
    d.Ativar();
    d.EnviaString("rede");
    d.Desativar();
    // Three rounds of Ativar, EnviaString and Desativar give three jobs. The bytes arrive as sent,
    // with CR LF and ESC untouched, and the document name without its outer blanks.
    ASSERT_EQ(filas.jobs.size(), 3u);
    EXPECT_EQ(filas.jobs[0].fila, "Caixa");
    EXPECT_EQ(filas.jobs[0].documento, "Cupom");
    EXPECT_EQ(filas.jobs[0].dados, "linha\r\n\x1B"
                                   "m");
    EXPECT_EQ(filas.jobs[1].fila, "Cozinha");
    // The share name was enough to find the queue, but the job goes out under the full network
    // name.
    EXPECT_EQ(filas.jobs[2].fila, "\\\\srv\\Balcao");

    d.SetPorta("RAW:Inexistente");
    EXPECT_EQ(mensagemDe([&] { d.Ativar(); }), "Impressora não encontrada [Inexistente]");
    EXPECT_FALSE(d.Ativo());

    // A queue that refuses the job is a failure, never a silent success.
    d.SetPorta("RAW:Caixa");
    d.Ativar();
    // Set after Ativar, so the refusal strikes during the send and has to reach the caller of
    // EnviaString.
    filas.recusar = true;
    EXPECT_EQ(mensagemDe([&] { d.EnviaString("x"); }),
              "Erro ao imprimir em [Caixa] (cupsCreateJob): fila parada");

    FilasFalsas vazio;
    TFscDevice semFilas;
    semFilas.SetImpressoras(&vazio);
    semFilas.SetPorta("*");
    EXPECT_EQ(mensagemDe([&] { semFilas.Ativar(); }), "Erro Nenhuma impressora Padrão foi detectada");
}

TEST(PortaDevice, ArquivoRecebeTodasAsLinhasEmOrdem) {
    TempDir tmp;
    const std::string arq = tmp / "saida.txt";
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the port opens.
    std::ofstream(arq) << "restos de outro dia\n";
    TFscDevice d;
    // Names the folder in which a file port may write; a file elsewhere is refused.
    d.SetPastaArquivos(tmp.path());
    d.SetPorta("FILE:" + arq);
    d.Ativar();
    EXPECT_EQ(lerArquivo(arq), ""); // opening starts a fresh file
    d.EnviaString("linha 1\r\n");
    d.EnviaString("linha 2\r\n");
    d.EnviaString("linha 3\r\n");
    // Read while the device is still active, so each send must have reached the file by the time
    // EnviaString returns.
    EXPECT_EQ(lerArquivo(arq), "linha 1\r\nlinha 2\r\nlinha 3\r\n");
    d.Desativar();

    d.SetPorta(tmp / "outra.TXT");
    EXPECT_EQ(d.DeviceType(), dtFile);
    // With the thread in use the same must hold: the 100 lines come before the final one, and both
    // sends are complete when the file is read, with no Desativar in between.
    d.DeviceLPT().UsarThread = true;
    d.Ativar();
    std::string grande;
    for (int i = 0; i < 100; ++i)
        grande += "item " + std::to_string(i) + "\r\n";
    d.EnviaString(grande);
    d.EnviaString("fim\r\n");
    EXPECT_EQ(lerArquivo(tmp / "outra.TXT"), grande + "fim\r\n");
}

TEST(PortaDevice, PortaDeArquivoNaoApagaArquivosAlheios) {
    TempDir tmp;
    // A second folder beside the permitted one, holding a file that has to survive each attempt
    // below.
    TempDir fora;
    const std::string alheio = fora / "importante.txt";
    std::ofstream(alheio) << "dados";
    TFscDevice d;
    d.SetPastaArquivos(tmp.path());

    d.SetPorta("FILE:" + alheio);
    EXPECT_NE(mensagemDe([&] { d.Ativar(); }).find("não permitida"), std::string::npos);
    // This path begins with the permitted folder but climbs out of it through "..", so comparing
    // the beginning of the raw text would let it pass.
    d.SetPorta("FILE:" + tmp.path() + "/../" + std::filesystem::path(fora.path()).filename().string() +
               "/importante.txt");
    EXPECT_NE(mensagemDe([&] { d.Ativar(); }).find("não permitida"), std::string::npos);

    const std::string link = tmp / "link.txt";
    // The link itself lies in the permitted folder but leads outside, so checking the folder is
    // not enough; it is refused for not being a plain file.
    std::filesystem::create_symlink(alheio, link);
    d.SetPorta("FILE:" + link);
    EXPECT_NE(mensagemDe([&] { d.Ativar(); }).find("não é um arquivo comum"), std::string::npos);
    EXPECT_FALSE(d.Ativo());
    EXPECT_EQ(lerArquivo(alheio), "dados");

    // A parallel port must be a device: a missing one or a plain file is refused, never created.
    ScopedEnv home("ZORVANA_HOME", tmp.path());
    const std::string falso = tmp / "lp_falso";
    std::ofstream(falso) << "intacto";
    // Maps LPT4 to a plain file through the settings, so the refusal has to come from what the
    // path is and not from its name.
    zv::platform::os::Settings().Gravar("Portas", "LPT4", falso);
    d.SetPorta("LPT4");
    EXPECT_NE(mensagemDe([&] { d.Ativar(); }).find("não acessível"), std::string::npos);
    EXPECT_EQ(lerArquivo(falso), "intacto");
    d.SetPorta("/dev/usb/lp97");
    EXPECT_NE(mensagemDe([&] { d.Ativar(); }).find("não acessível"), std::string::npos);
    // Opening with a create flag would leave a plain file under /dev that later passes for a
    // printer.
    EXPECT_FALSE(std::filesystem::exists("/dev/usb/lp97"));
}
