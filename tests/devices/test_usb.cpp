/*
 * Tests USB printers against a made-up machine: text files laid out like Linux sysfs, a device
 * folder whose nodes link to pseudo-terminals, and a fixed list of CUPS queues. The first two
 * tests cover the table of vendor and product ids and the search by name; the others build on the
 * ArvoreUSB fixture. There the search turns the tree into an ordered list, Connect picks an entry
 * by name and opens its node, and the bytes come out at the far end of the pty. apontar has to be
 * called before the first search or Connect, or the real machine would be searched.
 */
#include "devices/FscDevice.h"
#include "devices/FscUSBWinDeviceAPI.h"

#include "SocatPty.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using namespace zv::devices;
using zv::test::ExtremoPty;
using zv::test::SocatPty;
using zv::test::TempDir;
namespace fs = std::filesystem;

namespace {

// The line break copies sysfs, where attribute values end in one, so the code that reads them has
// to strip it.
void escrever(const fs::path &arquivo, const std::string &conteudo) {
    fs::create_directories(arquivo.parent_path());
    std::ofstream(arquivo) << conteudo << "\n";
}

// Creates the folder and returns its name, so that a member initialiser can prepare it before
// SocatPty uses it.
std::string pasta(const std::string &p) {
    fs::create_directories(p);
    return p;
}

// Returns the exception text for a direct comparison; the fixed text at the end marks a call that
// did not throw.
template <class F> std::string mensagemDe(F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// A sysfs tree and a /dev folder: a receipt printer on the printer driver, a printer that is a serial
// (ACM) device, a device of a vendor the table does not know, a known device with two interfaces and no
// node, and a vendor-interface device. The printer and the serial node are pseudo-terminals.
class ArvoreUSB : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ptyImpressora.Pronto() && ptySerial.Pronto()) << "socat não iniciou";
        // Entries are named as in sysfs: bus and port for a device, and the same name followed by
        // configuration and interface number for its interfaces.
        dispositivo("1-1", "04b8", "0e03", "EPSON", "TM-T20", "X1", 2);
        interface_("1-1:1.0", "07", "usbmisc/lp0");
        dispositivo("1-2", "20d1", "7008", "Elgin", "I9", "", 3);
        interface_("1-2:1.0", "02", "tty/ttyACM0");
        interface_("1-2:1.1", "0a", "");
        dispositivo("1-3", "abcd", "1234", "Ninguem", "Coisa", "", 4);
        interface_("1-3:1.0", "03", "");
        dispositivo("1-4", "0b1b", "0003", "Bematech", "MP-4200 TH", "", 5);
        interface_("1-4:1.0", "08", "");
        interface_("1-4:1.1", "0a", "");
        dispositivo("1-5", "23b8", "0005", "Daruma", "DR800", "", 6);
        interface_("1-5:1.0", "ff", "");
        fs::create_directories(dev / "usb");
        // Links with the usual node names lead to the ptys, so whatever is written to usb/lp0 can
        // be read back through impressora.
        fs::create_symlink(ptyImpressora.PortaPrograma(), dev / "usb/lp0");
        fs::create_symlink(ptySerial.PortaPrograma(), dev / "ttyACM0");
        impressora = std::make_unique<ExtremoPty>(ptyImpressora.PortaTeste());
        serial = std::make_unique<ExtremoPty>(ptySerial.PortaTeste());
    }

    void dispositivo(const std::string &nome, const char *vid, const char *pid, const char *fabricante,
                     const char *produto, const char *serie, int numero) {
        const fs::path p = sys / "bus/usb/devices" / nome;
        escrever(p / "idVendor", vid);
        escrever(p / "idProduct", pid);
        escrever(p / "manufacturer", fabricante);
        escrever(p / "product", produto);
        // A device without a serial number gets no such file at all, rather than an empty one.
        if (*serie)
            escrever(p / "serial", serie);
        // Drops the bus part of the name: "1-4" gives "4". This relies on a bus number of one
        // digit, which busnum below fixes at 1.
        escrever(p / "devpath", nome.substr(2));
        escrever(p / "bcdDevice", "0100");
        escrever(p / "busnum", "1");
        escrever(p / "devnum", std::to_string(numero));
    }

    void interface_(const std::string &nome, const char *classe, const std::string &no) {
        const fs::path p = sys / "bus/usb/devices" / nome;
        escrever(p / "bInterfaceClass", classe);
        // The node is a folder under the interface, such as usbmisc/lp0, and its last part is the
        // node name. An empty value leaves the interface without a node.
        if (!no.empty())
            fs::create_directories(p / no);
    }

    void apontar(TFscUSBWinDeviceAPI &api) {
        api.RaizSysfs = sys.string();
        api.RaizDev = dev.string();
        api.FilasCups = [] {
            return std::vector<TFilaCupsUSB>{{"Rede", "socket://10.0.0.9:9100"},
                                             {"TM20", "usb://EPSON/TM-T20?serial=X1"}};
        };
    }

    // Initialisers run in this order, so tmp must come first: the two roots and both pty folders
    // are built from it. The far ends come last and therefore close first.
    TempDir tmp;
    fs::path sys = tmp / "sys";
    fs::path dev = tmp / "dev";
    SocatPty ptyImpressora{pasta(tmp / "pi")};
    SocatPty ptySerial{pasta(tmp / "ps")};
    std::unique_ptr<ExtremoPty> impressora, serial;
};

} // namespace

TEST(TabelaUSB, CopiaEmbutidaEArquivo) {
    TempDir tmp;
    TFscUSBIDDataBase embutida(tmp / "FscUSBID.ini"); // no file: the built-in copy
    struct Case {
        const char *vid, *pid, *fabricante, *modelo;
        TFscUSBHardwareType tipo;
        int protocolo;
        bool achou;
    };
    // A known vendor with an unknown product still counts as found, with an empty model, as for
    // 04b8:ffff. An unknown vendor gives false and empty values.
    const Case cases[] = {
        {"0483", "5743", "STMicroelectronics", "Tanca,TP-550", htPOSPrinter, 10, true},
        {"0525", "a4a7", "PLX Technology", "Tanca, TS-1000", htFiscal, 2, true},
        {"0a5f", "00d3", "Zebra", "GC420t", htLabelPrinter, 0, true},
        {"1753", "0b00", "Gertec", "G250", htUnknown, 0, true},
        {"067b", "2303", "Prolific", "USB-to-Serial Comm Port", htUnknown, 0, true},
        {"04b8", "ffff", "Epson", "", htUnknown, 0, true},
        {"abcd", "0001", "", "", htUnknown, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.vid) + ":" + c.pid);
        // The strings and the protocol start with values that no case expects, so an output left
        // unset shows up even when nothing is found.
        std::string fabricante = "x", modelo = "x";
        int protocolo = -1;
        TFscUSBHardwareType tipo = htFiscal;
        EXPECT_EQ(embutida.FindDeviceByID(c.vid, c.pid, fabricante, modelo, protocolo, tipo), c.achou);
        EXPECT_EQ(fabricante, c.fabricante);
        EXPECT_EQ(modelo, c.modelo);
        EXPECT_EQ(tipo, c.tipo);
        EXPECT_EQ(protocolo, c.protocolo);
    }
    EXPECT_TRUE(embutida.Ini().ExisteChave("Vendors", "3036"));
    // The section count catches a built-in copy that has lost part of its table.
    EXPECT_EQ(embutida.Ini().Secoes().size(), 17u);

    std::string f, m;
    int p = 0;
    TFscUSBHardwareType t = htUnknown;
    // Ids must be hexadecimal; the g here and the x below are not, and the message says which of
    // the two ids was wrong.
    EXPECT_EQ(mensagemDe([&] { embutida.FindDeviceByID("04g8", "0e03", f, m, p, t); }),
              "VendorID inválido [04g8]");
    EXPECT_EQ(mensagemDe([&] { embutida.FindDeviceByID("04b8", "0e0x", f, m, p, t); }),
              "ProductID inválido [0e0x]");
    // Choosing a missing file by name is an error, while the constructor falls back to the
    // built-in copy.
    EXPECT_EQ(mensagemDe([&] { embutida.SetFileName(tmp / "outra.ini"); }),
              "Arquivo: " + (tmp / "outra.ini") + " não encontrado");

    // A file in place of the built-in copy; a kind or protocol that is not a number reads as 0.
    escrever(tmp / "FscUSBID.ini", "; local\n[Vendors]\n1234=Acme\n[1234]\n0001=Balcão X;2;abc\n");
    TFscUSBIDDataBase arquivo(tmp / "FscUSBID.ini");
    EXPECT_TRUE(arquivo.FindDeviceByID("1234", "0001", f, m, p, t));
    EXPECT_EQ(f, "Acme");
    // The entry holds model, kind and protocol between semicolons: 2 gives htLabelPrinter, and abc
    // gives protocol 0.
    EXPECT_EQ(m, "Balcão X");
    EXPECT_EQ(t, htLabelPrinter);
    EXPECT_EQ(p, 0);
    // The file replaces the built-in table and is not merged with it, so the Epson id is now
    // unknown.
    EXPECT_FALSE(arquivo.FindDeviceByID("04b8", "0e03", f, m, p, t));
}

TEST(TabelaUSB, NomesDosDispositivos) {
    TempDir tmp;
    TFscUSBWinDeviceList lista(tmp / "FscUSBID.ini");
    EXPECT_EQ(lista.FindDeviceByDescription("Epson"), -1); // empty list
    // This model text already carries a brand before its comma and stands alone. TM-T20 gets the
    // vendor name in front, and an id that is not in the table is shown as the two ids.
    EXPECT_EQ(lista.New("0483", "5743").DeviceName(), "Tanca,TP-550");
    EXPECT_EQ(lista.New("04B8", "0E03").DeviceName(), "Epson, TM-T20");
    EXPECT_EQ(lista.Items(1).VendorID(), "04b8");
    EXPECT_EQ(lista.New("abcd", "0001").DeviceName(), "abcd, 0001");
    // The same id is added twice, as items 3 and 4, so only the friendly name can tell these two
    // apart.
    lista.New("067b", "2303").SetFrendlyName("Printer (COM7)");
    lista.New("067b", "2303").SetFrendlyName("Adaptador (ttyUSB0)");
    lista.Items(4).SetGUID("1-4");
    EXPECT_EQ(mensagemDe([&] { lista.New("zz", "0001"); }), "VendorID inválido [zz]");

    struct Case {
        const char *nome;
        int indice;
    };
    // An empty name takes the first entry, and part of a name is enough in either case. The port
    // number in parentheses does not decide: "Printer (ttyUSB0)" gives 3, although item 4 is the
    // one on ttyUSB0.
    const Case cases[] = {{"", 0},
                          {"epson", 1},
                          {"Printer (COM12)", 3},
                          {"Adaptador (ttyUSB3)", 4},
                          {"ADAPTADOR (TTYUSB0)", 4},
                          {"Printer (ttyUSB0)", 3},
                          {"Zebra", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(lista.FindDeviceByDescription(c.nome), c.indice);
    }
    EXPECT_EQ(lista.FindDeviceByGUID("1-4"), 4);
    // Only item 4 was given a GUID; a blank one must not match the entries that have none.
    EXPECT_EQ(lista.FindDeviceByGUID(" "), -1);
}

TEST_F(ArvoreUSB, AcharPortasUSBNaOrdemDasClasses) {
    TFscDevice d;
    apontar(d.WinUSB());
    // The list already has an entry, to show that the USB ports are appended and nothing is
    // cleared.
    std::vector<std::string> portas{"COM1"};
    d.AcharPortasUSB(portas);
    // The order follows the device classes and not the bus addresses, so 1-5 comes before 1-4.
    // Device 1-3 is left out because its vendor is not in the table, and the printer appears
    // twice: as a device and as its queue.
    const std::vector<std::string> esperadas = {"COM1",     "USB:Epson, TM-T20", "USB:I9 (ttyACM0)",
                                                "USB:TM20", "USB:Daruma, DR800", "USB:Bematech, MP-4200 TH"};
    EXPECT_EQ(portas, esperadas);

    TFscUSBWinDeviceList &lista = d.WinUSB().DeviceList();
    // The device with two interfaces must be listed only once.
    ASSERT_EQ(lista.Count(), 5);
    EXPECT_EQ(lista.Items(0).ClassGUID(), kClasseUSBImpressora);
    EXPECT_EQ(lista.Items(0).DeviceInterface(), (dev / "usb/lp0").string());
    EXPECT_EQ(lista.Items(0).HardwareID(), "USB\\VID_04B8&PID_0E03&REV_0100");
    EXPECT_EQ(lista.Items(0).USBPort(), "1");
    EXPECT_EQ(lista.Items(1).DeviceInterface(), (dev / "ttyACM0").string());
    // The queue has no node of its own and gets that of the printer it belongs to.
    EXPECT_EQ(lista.Items(2).DeviceInterface(), (dev / "usb/lp0").string());
    // Without a node the path is built from bus and device number, padded to three digits: 1 and 6
    // give 001/006. The vendor-interface device has one more part at the end, which 1-4 below does
    // not.
    EXPECT_EQ(lista.Items(3).DeviceInterface(), (dev / "bus/usb/001/006/TM").string());
    EXPECT_EQ(lista.Items(4).DeviceInterface(), (dev / "bus/usb/001/005").string());
    EXPECT_EQ(lista.Items(4).GUID(), "1-4");

    // Known devices of one kind only; a tree that is not there gives -1 per class.
    d.WinUSB().SetHardwareType(htLabelPrinter);
    EXPECT_EQ(d.WinUSB().FindUSBPrinters(), 4);
    d.WinUSB().RaizSysfs = (tmp / "nada");
    EXPECT_EQ(d.WinUSB().FindUSBPrinters(), -5);
}

TEST_F(ArvoreUSB, AbrePeloNomeELeComTempo) {
    TFscUSBWinDeviceAPI api(tmp / "usb.log");
    apontar(api);
    api.Connect("USB:Epson, TM-T20");
    EXPECT_TRUE(api.Active());
    EXPECT_EQ(api.DeviceIndex(), 0);
    // The result is the number of bytes written: ESC, @, three letters and a line feed make 6.
    EXPECT_EQ(api.SendData("\x1b@Ola\n"), 6);
    EXPECT_EQ(impressora->LerAte(6, 2000), "\x1b@Ola\n");

    // Counted and terminated reads keep the rest for the next read.
    impressora->Escrever("12345\x02OK\rresto\r");
    // One write feeds three reads: 3 bytes by count, then up to the first CR, then up to the
    // second. The terminators are dropped.
    EXPECT_EQ(api.ReceiveNumBytes(3, 2000), "123");
    EXPECT_EQ(api.ReceiveTerminated("\r", 2000), "45\x02OK");
    EXPECT_EQ(api.ReceiveTerminated("\r", 2000), "resto");
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(api.ReceiveTerminated("\r", 300), ""); // a time-out is no error
    EXPECT_EQ(api.ReceivePacket(300), "");
    // Two waits of 300 ms make about 0.6 s.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(1500));

    // A device that never sends the terminator cannot grow the buffer past its limit.
    api.LimiteLeitura = 8;
    impressora->Escrever("0123456789ABCDEF");
    // Lets all 16 bytes arrive before the read, so that they are over the limit of 8 at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(api.ReceiveTerminated("\r", 500), "");
    impressora->Escrever("ok\r");
    // Had any of the 16 bytes been kept, they would stand in front of this answer.
    EXPECT_EQ(api.ReceiveTerminated("\r", 2000), "ok");
    api.Close();
    EXPECT_FALSE(api.Active());

    // "USB" alone is the first device; a serial name matches whatever its port number.
    api.Connect("USB");
    EXPECT_EQ(api.DeviceIndex(), 0);
    // Called while the first device is still open; the bytes sent below must reach the serial one.
    // No ttyACM5 exists, so the entry is found by I9 alone.
    api.Connect("USB:I9 (ttyACM5)");
    EXPECT_EQ(api.DeviceIndex(), 1);
    EXPECT_EQ(api.InterfaceName(), "USB:I9 (ttyACM5)");
    api.SendData("I9");
    EXPECT_EQ(serial->LerAte(2, 2000), "I9");

    std::ifstream in(tmp / "usb.log");
    // The empty braces stand for the iterator that marks the end of the stream.
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(log.find("ReceiveTerminated: Terminator: [CR], TimeOut: 2000"), std::string::npos);
    EXPECT_NE(log.find("  Buffer Lido: 12345[STX]OK[CR]resto[CR]"), std::string::npos);
    EXPECT_NE(log.find(" - ReceivePacket: TimeOut: 300"), std::string::npos);
    EXPECT_NE(log.find("  ReadFile: TimeOut"), std::string::npos);
}

TEST_F(ArvoreUSB, ErrosDoCanal) {
    TFscUSBWinDeviceAPI api;
    apontar(api);
    EXPECT_EQ(mensagemDe([&] { api.SendData("x"); }), "Dispositivo USB não está aberto");
    EXPECT_EQ(mensagemDe([&] { api.ReceivePacket(10); }), "Dispositivo USB não está aberto");
    EXPECT_EQ(mensagemDe([&] { api.Connect("USB:Zebra"); }), "Erro, dispositivo [USB:Zebra] não encontrado");
    // The tree yields five entries, 0 to 4, so 5 is the first index past the end.
    EXPECT_EQ(mensagemDe([&] { api.SetDeviceIndex(5); }), "Dispositivo USB num: 5 não existe");

    // A path that names nothing is not created.
    const std::string falta = tmp / "sem-impressora";
    // A path after the prefix is opened directly, without being in the device list.
    EXPECT_EQ(mensagemDe([&] { api.Connect("USB:" + falta); }),
              "Erro 00000002 ao abrir o Porta USB USB:" + falta);
    EXPECT_FALSE(fs::exists(falta));
    escrever(falta, "um arquivo comum");
    // The plain file now exists but is refused all the same, with a different error number from
    // the missing path.
    EXPECT_EQ(mensagemDe([&] { api.Connect("USB:" + falta); }),
              "Erro 00000013 ao abrir o Porta USB USB:" + falta);
    EXPECT_FALSE(api.Active());

    // A write nobody takes gives up at its time-out.
    const std::string fifo = tmp / "fifo";
    // Nobody reads this FIFO, and 1 MiB is more than a Linux pipe holds by default, so the write
    // stalls partway and has to run into its 300 ms limit.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    api.Connect("USB:" + fifo);
    const std::string dados(1 << 20, 'x');
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(mensagemDe([&] { api.SendData(dados, 300); }),
              "Erro TimeOut, ao enviar 1048576 bytes para USB");
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(1500));

    TFscUSBWinDeviceAPI vazio;
    // With no tree and no function to list queues, both sources of devices are empty.
    vazio.RaizSysfs = tmp / "nada";
    vazio.FilasCups = nullptr;
    EXPECT_EQ(mensagemDe([&] { vazio.Connect("USB"); }), "Nenhum dispositivo USB encontrado");
}

TEST_F(ArvoreUSB, DispositivoPelaPortaDoDevice) {
    TFscDevice d;
    apontar(d.WinUSB());
    d.SetArqLOG(tmp / "device.log");
    d.SetPorta("USB:Epson, TM-T20");
    ASSERT_EQ(d.DeviceType(), dtUSB);
    d.Ativar();
    d.EnviaString("cupom");
    EXPECT_EQ(impressora->LerAte(5, 2000), "cupom");
    impressora->Escrever("A\rB");
    // The first read ends at the CR, and the B that came with it is left for the counted read.
    EXPECT_EQ(d.LeString(1000, 0, "\r"), "A");
    EXPECT_EQ(d.LeString(1000, 1, ""), "B");
    d.Desativar();
    // The log file was set on the device before the port and must have been passed on to the USB
    // channel.
    EXPECT_NE(d.WinUSB().LogFile().find("device.log"), std::string::npos);

    struct Case {
        const char *porta;
        TFscUSBHardwareType tipo;
        int protocolo;
        std::string portaDepois;
    };
    // Part of a name is enough to look up kind and protocol, and the port stays as written. A
    // printer on a serial node has its port replaced by that node, found here in spite of the
    // wrong number. An unknown name gives htUnknown and 0, not the -1 set before the call.
    const Case cases[] = {
        {"USB:Bematech", htPOSPrinter, 2, "USB:Bematech"},
        {"USB:Daruma, DR800", htPOSPrinter, 3, "USB:Daruma, DR800"},
        {"USB:I9 (ttyACM9)", htPOSPrinter, 1, (dev / "ttyACM0").string()},
        {"USB:Zebra", htUnknown, 0, "USB:Zebra"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.porta);
        d.SetPorta(c.porta);
        TFscUSBHardwareType tipo = htUnknown;
        int protocolo = -1;
        d.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
        EXPECT_EQ(tipo, c.tipo);
        EXPECT_EQ(protocolo, c.protocolo);
        EXPECT_EQ(d.Porta(), c.portaDepois);
    }
}
