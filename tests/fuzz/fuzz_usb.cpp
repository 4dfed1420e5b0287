// What a USB device tells the till: its sysfs facts (vendor and product numbers, the maker's, product
// and serial strings the device itself reports, the interface class) and the CUPS queue's device URI,
// read into the device list and looked up by name; then the bytes it answers, read by count, by
// terminator and by packet. The input's first nine lines are the facts, the rest is the answer.
#include "AlvoFuzz.h"

#include "devices/FscUSBWinDeviceAPI.h"
#include "devices/FscUSBWinDeviceList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;
using zv::devices::TFscUSBWinDeviceAPI;

namespace {

void gravar(const fs::path &arquivo, const std::string &conteudo) {
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << conteudo << "\n";
}

struct Arvore {
    fs::path raiz = fs::temp_directory_path() / ("zv-fuzz-usb-" + std::to_string(getpid()));
    fs::path dispositivo = raiz / "sys/bus/usb/devices/1-1";
    fs::path interface_ = raiz / "sys/bus/usb/devices/1-1:1.0";
    fs::path fifo = raiz / "fifo";
    int escrita = -1; // the device's end of the FIFO

    Arvore() {
        fs::create_directories(dispositivo);
        fs::create_directories(interface_ / "usbmisc/lp0");
        fs::create_directories(raiz / "dev/usb");
        ::mkfifo(fifo.c_str(), 0600);
        fs::create_symlink(fifo, raiz / "dev/usb/lp0");
        escrita = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    // Whatever the last answer left in the FIFO.
    void esvaziar() const {
        char b[4096];
        while (::read(escrita, b, sizeof b) > 0) {
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    static const Arvore arvore;
    const std::string texto = zv::fuzz::Texto(dados, tamanho);
    std::array<std::string, 9> fatos;
    size_t p = 0;
    for (auto &f : fatos) {
        const size_t fim = std::min(texto.find('\n', p), texto.size());
        f = texto.substr(std::min(p, texto.size()), fim - std::min(p, texto.size()));
        p = std::min(fim + 1, texto.size());
    }
    // A pipe holds 64 KB: more would block the device's side.
    const std::string resposta = texto.substr(p, 32 * 1024);

    const char *atributos[] = {"idVendor", "idProduct", "manufacturer", "product", "serial"};
    for (size_t i = 0; i < 5; ++i)
        gravar(arvore.dispositivo / atributos[i], fatos[i]);
    gravar(arvore.interface_ / "bInterfaceClass", fatos[5]);
    gravar(arvore.dispositivo / "busnum", fatos[6]);
    gravar(arvore.dispositivo / "devnum", fatos[7]);

    TFscUSBWinDeviceAPI api;
    api.RaizSysfs = (arvore.raiz / "sys").string();
    api.RaizDev = (arvore.raiz / "dev").string();
    const std::string uri = fatos[8];
    api.FilasCups = [uri] { return std::vector<zv::devices::TFilaCupsUSB>{{"Fila", uri}}; };
    try {
        api.FindUSBKnownDevices();
        api.FindUSBPrinters();
        auto &lista = api.DeviceList();
        for (int i = 0; i < lista.Count(); ++i) {
            (void)lista.FindDeviceByDescription(lista.Items(i).DeviceName());
            (void)lista.FindDeviceByDescription(zv::devices::NormalizarNomeDispositivoUSB(fatos[3]));
        }
    } catch (const std::exception &) {
    }

    arvore.esvaziar();
    if (::write(arvore.escrita, resposta.data(), resposta.size()) < 0)
        return 0;
    try {
        try {
            api.Connect("USB"); // the first device found: its node is the FIFO
        } catch (const std::exception &) {
            api.Connect("USB:" + arvore.fifo.string());
        }
        const size_t contados = resposta.empty() ? 1 : static_cast<unsigned char>(resposta[0]) % 64 + 1;
        (void)api.ReceiveNumBytes(static_cast<int>(contados), 1);
        for (int vez = 0; vez < 8; ++vez) {
            if (api.ReceiveTerminated("\r", 1).empty() && api.ReceiveTerminated("\x03", 1).empty() &&
                api.ReceivePacket(1).empty())
                break;
        }
    } catch (const std::exception &) {
    }
    api.Close();
    arvore.esvaziar();
    return 0;
}
