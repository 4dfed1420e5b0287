/*
 * Finds USB devices through sysfs and the CUPS queues, puts them in a device list, and opens one
 * for sending and receiving. A search reads the devices with their interfaces and adds entries
 * that hold the path to open. Connect turns a name into such a path and opens either a kernel node
 * or, for a usbfs path, a libusb channel; FUSBHandle holds it until Close. SendData and
 * ReceivePacket need that open channel, and the reads by count and by terminator share
 * FInternalBuffer for bytes that came early.
 */
#include "devices/FscUSBWinDeviceAPI.h"

#include "devices/DeviceErro.h"
#include "devices/DeviceTexto.h"
#include "fiscal/base/sistema.h"
#include "platform/os/CodePage.h"

#include <cups/cups.h>
#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zv::devices {

using namespace texto;
namespace fs = std::filesystem;

namespace {

using Relogio = std::chrono::steady_clock;

// Never below 0, because poll takes a negative time as wait for ever.
int restante(Relogio::time_point prazo) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

// --- What sysfs says of the USB devices ------------------------------------------------------------

struct InterfaceSysfs {
    std::string nome;   // "1-1:1.0"
    std::string classe; // bInterfaceClass, "07"
    std::string lp;     // "lp0" when the printer driver holds it
    std::string tty;    // "ttyUSB0" or "ttyACM0" when a serial driver holds it
};

struct DispositivoSysfs {
    std::string nome; // "1-1"
    std::string vendor, product, fabricante, produto, serie, devpath, bcd;
    int barramento = 0, numero = 0;
    std::vector<InterfaceSysfs> interfaces;
};

std::string atributo(const fs::path &pasta, const char *nome) {
    std::ifstream in(pasta / nome);
    std::string linha;
    std::getline(in, linha);
    return Aparar(linha);
}

std::vector<std::string> nomesEm(const fs::path &pasta) {
    std::vector<std::string> r;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(pasta, ec))
        r.push_back(e.path().filename().string());
    // Directory order is not defined; sorting keeps the results repeatable.
    std::sort(r.begin(), r.end());
    return r;
}

std::string primeiroQueComeca(const fs::path &pasta, std::initializer_list<const char *> prefixos) {
    for (const auto &n : nomesEm(pasta))
        for (const char *p : prefixos)
            if (ComecaCom(n, p))
                return n;
    return {};
}

// The devices under <raiz>/bus/usb/devices with their interfaces, in name order; false when the folder
// cannot be read.
bool lerDispositivos(const std::string &raiz, std::vector<DispositivoSysfs> &r) {
    const fs::path base = fs::path(raiz) / "bus/usb/devices";
    std::error_code ec;
    if (!fs::is_directory(base, ec))
        return false;
    const auto nomes = nomesEm(base);
    for (const auto &n : nomes) {
        // A name with a colon, such as "1-1:1.0", is an interface and is picked up under its
        // device below.
        if (n.find(':') != std::string::npos)
            continue;
        const fs::path p = base / n;
        DispositivoSysfs d;
        d.nome = n;
        d.vendor = atributo(p, "idVendor");
        d.product = atributo(p, "idProduct");
        d.fabricante = atributo(p, "manufacturer");
        d.produto = atributo(p, "product");
        d.serie = atributo(p, "serial");
        d.devpath = atributo(p, "devpath");
        d.bcd = atributo(p, "bcdDevice");
        d.barramento = InteiroOu(atributo(p, "busnum"), 0);
        d.numero = InteiroOu(atributo(p, "devnum"), 0);
        for (const auto &i : nomes) {
            // The colon keeps device "1-1" from taking "1-1.2:1.0", which belongs to a device
            // behind a hub.
            if (!ComecaCom(i, n + ":"))
                continue;
            const fs::path q = base / i;
            InterfaceSysfs it;
            it.nome = i;
            it.classe = Minusculas(atributo(q, "bInterfaceClass"));
            it.lp = primeiroQueComeca(q / "usbmisc", {"lp"});
            if (it.lp.empty())
                it.lp = primeiroQueComeca(q / "usb", {"lp"});
            // USB serial drivers put ttyUSBn directly in the interface folder, while the ACM
            // driver puts ttyACMn under "tty", so both places are searched.
            it.tty = primeiroQueComeca(q, {"ttyUSB", "ttyACM"});
            if (it.tty.empty())
                it.tty = primeiroQueComeca(q / "tty", {"ttyACM", "ttyUSB"});
            d.interfaces.push_back(std::move(it));
        }
        r.push_back(std::move(d));
    }
    return true;
}

std::string noUsbfs(const std::string &raizDev, const DispositivoSysfs &d) {
    char s[32];
    // Three digits each: bus 1, device 4 gives "/bus/usb/001/004". Connect counts on those seven
    // characters after "/bus/usb/".
    std::snprintf(s, sizeof s, "/bus/usb/%03d/%03d", d.barramento, d.numero);
    return raizDev + s;
}

std::string idHardware(const DispositivoSysfs &d) {
    return "USB\\VID_" + Maiusculas(d.vendor) + "&PID_" + Maiusculas(d.product) + "&REV_" + Maiusculas(d.bcd);
}

std::string decodificarUri(const std::string &s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        // Decodes only a complete pair of hex digits, so "TM%2DT20" becomes "TM-T20" while a stray
        // "%" or "%zz" stays as it is and stoi gets valid input.
        if (s[i] == '%' && i + 2 < s.size() && zv::base::TextoHexadecimal(s.substr(i + 1, 2))) {
            r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            r += s[i] == '+' ? ' ' : s[i];
        }
    }
    return r;
}

} // namespace

std::vector<TFilaCupsUSB> FilasCupsLocais() {
    std::vector<TFilaCupsUSB> r;
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        // The string belongs to dests, so it is copied into the result before cupsFreeDests; a
        // queue with no such option gets an empty Uri.
        const char *uri = cupsGetOption("device-uri", dests[i].num_options, dests[i].options);
        r.push_back({dests[i].name, uri ? uri : ""});
    }
    cupsFreeDests(n, dests);
    return r;
}

// --- The open device ---------------------------------------------------------------------------------

class CanalUSB {
public:
    virtual ~CanalUSB() = default;
    // Sends within ms; returns what went out. On a time-out sets esgotou, on a failure sets erro.
    virtual int Escrever(const std::string &dados, int ms, bool &esgotou, int &erro) = 0;
    // Reads up to max bytes within ms: the count, 0 when nothing came, -1 on a failure (erro set).
    virtual int Ler(char *buf, int max, int ms, int &erro) = 0;
    virtual void DescartarEnvio() {}
};

// A kernel node (printer, serial adapter, or whatever node a path names): poll and read/write.
class CanalNo : public CanalUSB {
public:
    explicit CanalNo(int fd) : fd_(fd) {}
    ~CanalNo() override { ::close(fd_); }

    // Opens an existing character device or FIFO; never creates anything. -1 and errno on failure.
    static int Abrir(const std::string &caminho) {
        // O_NONBLOCK makes reads and writes return at once, so poll alone sets how long they wait;
        // O_NOCTTY keeps a serial node from becoming the program's controlling terminal.
        const int fd = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st {};
        // Turns away regular files, which a mistyped path could name and which would take the data
        // without any device.
        if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
            ::close(fd);
            // Set after close, which could change errno; Connect reads errno for its message.
            errno = ENODEV;
            return -1;
        }
        // A serial adapter passes every byte as it is.
        termios t{};
        if (::isatty(fd) && ::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            // CLOCAL ignores the modem control lines and CREAD turns the receiver on, so an
            // adapter with no carrier signal still works.
            t.c_cflag |= CLOCAL | CREAD;
            ::tcsetattr(fd, TCSANOW, &t);
        }
        return fd;
    }

    int Escrever(const std::string &dados, int ms, bool &esgotou, int &erro) override {
        const auto prazo = Relogio::now() + std::chrono::milliseconds(ms);
        size_t feito = 0;
        while (feito < dados.size()) {
            const ssize_t n = ::write(fd_, dados.data() + feito, dados.size() - feito);
            if (n > 0) {
                feito += static_cast<size_t>(n);
                continue;
            }
            // A full queue or an interrupted call is no failure; the loop waits in poll and writes
            // again.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                erro = errno;
                break;
            }
            pollfd p{fd_, POLLOUT, 0};
            const int r = ::poll(&p, 1, restante(prazo));
            // If poll reports an error or hang-up without POLLOUT while time is left, the loop
            // goes back to write, which then gives the error code.
            if (r == 0 || (r > 0 && !(p.revents & POLLOUT) && restante(prazo) == 0)) {
                esgotou = true;
                break;
            }
            if (r < 0 && errno != EINTR) {
                erro = errno;
                break;
            }
        }
        return static_cast<int>(feito);
    }

    int Ler(char *buf, int max, int ms, int &erro) override {
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, ms);
        if (r == 0 || (r < 0 && errno == EINTR))
            return 0;
        if (r < 0) {
            erro = errno;
            return -1;
        }
        const ssize_t n = ::read(fd_, buf, static_cast<size_t>(max));
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return 0;
        erro = n == 0 ? EIO : errno; // the device went away
        return -1;
    }

    void DescartarEnvio() override {
        // Drops bytes the terminal driver has accepted but not yet sent; tcflush works on
        // terminals alone.
        if (::isatty(fd_))
            ::tcflush(fd_, TCOFLUSH);
    }

private:
    int fd_;
};

// A device with no kernel node, through its usbfs node and libusb: the bulk endpoints of its first
// interface that has both (a vendor interface first when the path ends in "/TM").
class CanalLibusb : public CanalUSB {
public:
    ~CanalLibusb() override {
        // Release comes before close, and the handle is closed before the context; fd_ goes last
        // because libusb leaves a wrapped descriptor for its owner to close.
        if (h_) {
            libusb_release_interface(h_, interface_);
            libusb_close(h_);
        }
        if (ctx_)
            libusb_exit(ctx_);
        if (fd_ >= 0)
            ::close(fd_);
    }

    // 0 when open; else an error code (errno, or a libusb code made positive).
    int Abrir(const std::string &no, bool fornecedor) {
        fd_ = ::open(no.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0)
            return errno;
        // Has to be set before libusb_init: the node is opened by path, so scanning the bus is not
        // needed.
        libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY);
        int r = libusb_init(&ctx_);
        if (r == 0)
            r = libusb_wrap_sys_device(ctx_, static_cast<intptr_t>(fd_), &h_);
        if (r != 0)
            return -r;
        libusb_config_descriptor *cfg = nullptr;
        if ((r = libusb_get_active_config_descriptor(libusb_get_device(h_), &cfg)) != 0)
            return -r;
        bool achou = false;
        // Pass 0 takes vendor interfaces alone and runs when fornecedor is true; pass 1 takes any
        // interface with a bulk pair. Without the second pass a device lacking a suitable vendor
        // interface would fail to open.
        for (int passo = fornecedor ? 0 : 1; passo < 2 && !achou; ++passo) {
            for (int i = 0; i < cfg->bNumInterfaces && !achou; ++i) {
                if (cfg->interface[i].num_altsetting < 1)
                    continue;
                const libusb_interface_descriptor &d = cfg->interface[i].altsetting[0];
                if (passo == 0 && d.bInterfaceClass != LIBUSB_CLASS_VENDOR_SPEC)
                    continue;
                // 0 means not found, which works because endpoint address 0 is the control
                // endpoint and never bulk. With several bulk endpoints in one direction the last
                // one is used.
                uint8_t in = 0, out = 0;
                for (int e = 0; e < d.bNumEndpoints; ++e) {
                    const auto &ep = d.endpoint[e];
                    if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                        continue;
                    ((ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) ? in : out) = ep.bEndpointAddress;
                }
                if (in && out) {
                    interface_ = d.bInterfaceNumber;
                    epIn_ = in;
                    epOut_ = out;
                    achou = true;
                }
            }
        }
        libusb_free_config_descriptor(cfg);
        if (!achou)
            return ENODEV;
        // Makes the claim detach a kernel driver that holds the interface, and the release give it
        // back.
        libusb_set_auto_detach_kernel_driver(h_, 1);
        if ((r = libusb_claim_interface(h_, interface_)) != 0) {
            // Closed and cleared here so the destructor does not release an interface that was
            // never claimed.
            libusb_close(h_);
            h_ = nullptr;
            return -r;
        }
        return 0;
    }

    int Escrever(const std::string &dados, int ms, bool &esgotou, int &erro) override {
        int feito = 0;
        // feito counts bytes that went out even when the transfer times out or fails, so it is
        // returned in those cases too.
        const int r = libusb_bulk_transfer(
            h_, epOut_, reinterpret_cast<unsigned char *>(const_cast<char *>(dados.data())),
            static_cast<int>(dados.size()), &feito, static_cast<unsigned>(ms));
        if (r == LIBUSB_ERROR_TIMEOUT)
            esgotou = true;
        else if (r != 0)
            erro = -r;
        return feito;
    }

    int Ler(char *buf, int max, int ms, int &erro) override {
        int lidos = 0;
        // libusb takes a time of 0 as no limit, so 0 is raised to 1 ms.
        const int r = libusb_bulk_transfer(h_, epIn_, reinterpret_cast<unsigned char *>(buf), max, &lidos,
                                           static_cast<unsigned>(std::max(ms, 1)));
        // Data that came with a time-out or error is handed over first; a lasting error shows up
        // on the next read.
        if (lidos > 0)
            return lidos;
        if (r == 0 || r == LIBUSB_ERROR_TIMEOUT)
            return 0;
        erro = -r;
        return -1;
    }

private:
    int fd_ = -1;
    libusb_context *ctx_ = nullptr;
    libusb_device_handle *h_ = nullptr;
    int interface_ = 0;
    uint8_t epIn_ = 0, epOut_ = 0;
};

// --- The access object -------------------------------------------------------------------------------

TFscUSBWinDeviceAPI::TFscUSBWinDeviceAPI(const std::string &ALogFile)
    : FDeviceList(std::make_unique<TFscUSBWinDeviceList>()), FLogFile(ALogFile) {}

TFscUSBWinDeviceAPI::~TFscUSBWinDeviceAPI() {
    try {
        Close();
    } catch (...) {
    }
    UnLoadAPI();
}

// Enumeration reads sysfs and needs no library; the flag keeps the object's life cycle readable.
void TFscUSBWinDeviceAPI::LoadAPI() {
    FLoaded = true;
}

void TFscUSBWinDeviceAPI::UnLoadAPI() {
    FLoaded = false;
}

// Adds entries for the interfaces (or CUPS queues) that fit the class and returns how many were
// added, or -1 when sysfs cannot be read. It does not clear the list, so searches can be chained.
int TFscUSBWinDeviceAPI::FindUSBDevicesByGUID(const std::string &AGUID, TFscUSBWinDeviceList *ADeviceList,
                                              const std::string &DeviceSufix) {
    TFscUSBWinDeviceList &lista = ADeviceList ? *ADeviceList : *FDeviceList;
    LoadAPI();
    const std::string classe = Minusculas(AGUID);
    if (classe == kClasseUSBFilaCups)
        return adicionarFilasCups(lista);
    std::vector<DispositivoSysfs> dispositivos;
    if (!lerDispositivos(RaizSysfs, dispositivos))
        return -1;
    int r = 0;
    for (const auto &d : dispositivos) {
        if (d.vendor.empty() || d.product.empty())
            continue;
        for (const auto &i : d.interfaces) {
            std::string caminho, amigavel;
            // A printer needs an lp node and a port a tty node, while a vendor interface must have
            // neither, since a driver that holds it offers its own node.
            if (classe == kClasseUSBImpressora && !i.lp.empty()) {
                caminho = RaizDev + "/usb/" + i.lp;
            } else if (classe == kClasseUSBPorta && !i.tty.empty()) {
                caminho = RaizDev + "/" + i.tty;
                amigavel = " (" + i.tty + ")";
            } else if (classe == kClasseUSBFornecedor && i.classe == "ff" && i.lp.empty() && i.tty.empty()) {
                caminho = noUsbfs(RaizDev, d);
            } else if (classe == kClasseUSBDispositivo) {
                // Fits any interface, so a device with three interfaces is added three times here;
                // FindUSBKnownDevices removes the repeats.
                caminho = noUsbfs(RaizDev, d);
            } else {
                continue;
            }
            try {
                TFscUSBWinDevice &dev = lista.New(d.vendor, d.product);
                dev.SetClassGUID(classe);
                // The suffix travels inside the path, as in "/dev/bus/usb/001/004/TM", and Connect
                // splits it off again.
                dev.SetDeviceInterface(caminho + DeviceSufix);
                dev.SetUSBPort(d.devpath);
                dev.SetGUID(d.nome);
                dev.SetHardwareID(idHardware(d));
                // The node goes into the name in brackets, as in "USB Serial (ttyUSB0)", which is
                // how a serial port name is later matched to the device.
                if (!amigavel.empty())
                    dev.SetFrendlyName((d.produto.empty() ? dev.DeviceFscName() : d.produto) + amigavel);
                ++r;
            } catch (const EFscDeviceErro &e) {
                DoLog("  " + i.nome + ": " + e.what());
            }
        }
    }
    return r;
}

int TFscUSBWinDeviceAPI::adicionarFilasCups(TFscUSBWinDeviceList &lista) {
    std::vector<DispositivoSysfs> dispositivos;
    if (!lerDispositivos(RaizSysfs, dispositivos))
        return -1;
    int r = 0;
    for (const auto &fila : FilasCups ? FilasCups() : std::vector<TFilaCupsUSB>{}) {
        if (!ComecaCom(Minusculas(fila.Uri), "usb://"))
            continue;
        // usb://Make/Model?serial=...: the device with that serial number, else with that make and model.
        std::string resto = fila.Uri.substr(6), serie;
        if (const auto q = resto.find('?'); q != std::string::npos) {
            const std::string params = resto.substr(q + 1);
            resto.erase(q);
            // For "serial=ABC&interface=1" s is 0 and "&" is at 10, so 10 - 0 - 7 = 3 characters
            // are taken; with no "&" the count is huge and substr stops at the end.
            if (const auto s = params.find("serial="); s != std::string::npos)
                serie = decodificarUri(params.substr(s + 7, params.find('&', s) - s - 7));
        }
        const auto barra = resto.find('/');
        const std::string marca = Maiusculas(decodificarUri(resto.substr(0, barra)));
        const std::string modelo =
            barra == std::string::npos ? std::string() : Maiusculas(decodificarUri(resto.substr(barra + 1)));
        const DispositivoSysfs *achado = nullptr;
        for (const auto &d : dispositivos) {
            // A URI with a serial number matches by that number alone, so two printers of one
            // model stay apart; make and model decide when it has none.
            const bool pelaSerie = !serie.empty() && d.serie == serie;
            const bool peloNome = Maiusculas(d.fabricante) == marca && Maiusculas(d.produto) == modelo;
            if (pelaSerie || (serie.empty() && peloNome)) {
                achado = &d;
                break;
            }
        }
        if (!achado || achado->vendor.empty() || achado->product.empty())
            continue;
        std::string caminho = noUsbfs(RaizDev, *achado);
        for (const auto &i : achado->interfaces)
            if (!i.lp.empty()) {
                caminho = RaizDev + "/usb/" + i.lp;
                break;
            }
        try {
            TFscUSBWinDevice &dev = lista.New(achado->vendor, achado->product);
            dev.SetClassGUID(kClasseUSBFilaCups);
            dev.SetDeviceInterface(caminho);
            dev.SetUSBPort(achado->devpath);
            dev.SetGUID(achado->nome);
            dev.SetHardwareID(idHardware(*achado));
            dev.SetFrendlyName(fila.Nome);
            ++r;
        } catch (const EFscDeviceErro &e) {
            DoLog("  " + fila.Nome + ": " + e.what());
        }
    }
    return r;
}

int TFscUSBWinDeviceAPI::FindUSBPrinters(TFscUSBWinDeviceList *ADeviceList) {
    TFscUSBWinDeviceList &lista = ADeviceList ? *ADeviceList : *FDeviceList;
    // Emptied first, as the searches below append. FindUSBKnownDevices comes last so that it can
    // drop devices the earlier ones already listed.
    lista.Clear();
    int r = FindUSBDevicesByGUID(kClasseUSBImpressora, &lista);
    r += FindUSBDevicesByGUID(kClasseUSBPorta, &lista);
    r += FindUSBDevicesByGUID(kClasseUSBFilaCups, &lista);
    r += FindUSBDevicesByGUID(kClasseUSBFornecedor, &lista, "/TM");
    r += FindUSBKnownDevices(&lista);
    return r;
}

int TFscUSBWinDeviceAPI::FindUSBKnownDevices(TFscUSBWinDeviceList *ADeviceList) {
    TFscUSBWinDeviceList &lista = ADeviceList ? *ADeviceList : *FDeviceList;
    const int inicio = lista.Count();
    if (FindUSBDevicesByGUID(kClasseUSBDispositivo, &lista) < 0)
        return -1;
    int i = inicio;
    // i moves on only when an entry stays, because Delete shifts the next one into its place.
    while (i < lista.Count()) {
        TFscUSBWinDevice &d = lista.Items(i);
        // An entry stays when its kind passes the FHardwareType filter, its vendor name is known,
        // and the list gives its own index for its GUID. With entries of one device at 2 and 5, a
        // search that finds 2 removes 5.
        const bool fica = (FHardwareType == htUnknown || FHardwareType == d.DeviceKind()) &&
                          !d.VendorName().empty() && lista.FindDeviceByGUID(d.GUID()) == i;
        if (fica)
            ++i;
        else
            lista.Delete(i);
    }
    return lista.Count() - inicio;
}

void TFscUSBWinDeviceAPI::SetDeviceIndex(int AValue) {
    if (AValue == FDeviceIndex)
        return;
    // A negative index passes and means that no list entry is selected.
    if (AValue >= FDeviceList->Count())
        throw EFscDeviceErro("Dispositivo USB num: " + std::to_string(AValue) + " não existe");
    Close();
    FDeviceIndex = AValue;
}

bool TFscUSBWinDeviceAPI::Active() const {
    return FUSBHandle != nullptr;
}

// The old channel is closed first and FInterfaceName is set last, so after a failure nothing is
// open and the name is empty.
void TFscUSBWinDeviceAPI::Connect(const std::string &AInterfaceName) {
    Close();
    std::string nome = Aparar(AInterfaceName);
    // "USB:Epson" leaves "Epson", and "USB" or "USB:" leaves an empty name, which picks entry 0
    // below.
    if (ComecaCom(Maiusculas(nome), "USB"))
        nome = nome.size() > 4 ? nome.substr(4) : std::string();
    // An existing list is used as it is, so a device plugged in later is found by name after a new
    // FindUSBPrinters.
    if (FDeviceList->Count() == 0)
        FindUSBPrinters();
    std::string caminho;
    if (!nome.empty() && !ComecaCom(nome, "\\\\") && !ComecaCom(nome, "/")) {
        const int i = FDeviceList->FindDeviceByDescription(nome);
        if (i < 0)
            throw EFscDeviceErro("Erro, dispositivo [" + AInterfaceName + "] não encontrado");
        SetDeviceIndex(i);
    } else if (!nome.empty()) {
        SetDeviceIndex(-1);
        caminho = nome;
    } else {
        if (FDeviceList->Count() == 0)
            throw EFscDeviceErro("Nenhum dispositivo USB encontrado");
        SetDeviceIndex(0);
    }
    if (FDeviceIndex >= 0)
        caminho = FDeviceList->Items(FDeviceIndex).DeviceInterface();

    // A usbfs node (with an optional suffix) goes through libusb; any other path is a device node.
    const std::string usbfs = RaizDev + "/bus/usb/";
    int erro = 0;
    if (ComecaCom(caminho, usbfs) && caminho.size() >= usbfs.size() + 7) {
        auto canal = std::make_unique<CanalLibusb>();
        // With RaizDev "/dev" the prefix has 13 characters, so "/dev/bus/usb/001/004/TM" splits
        // after 20 into the node and "/TM", which asks for a vendor interface first.
        erro = canal->Abrir(caminho.substr(0, usbfs.size() + 7),
                            ComecaCom(caminho.substr(usbfs.size() + 7), "/TM"));
        if (erro == 0)
            FUSBHandle = std::move(canal);
    } else {
        const int fd = CanalNo::Abrir(caminho);
        if (fd >= 0)
            FUSBHandle = std::make_unique<CanalNo>(fd);
        else
            erro = errno;
    }
    if (!FUSBHandle)
        throw EFscDeviceErro("Erro " + zv::base::CodigoErroEmHexa(erro ? erro : ENOENT) +
                             " ao abrir o Porta USB " + AInterfaceName);
    // Bytes left from the former device must not be mixed with answers from this one.
    FInternalBuffer.clear();
    FInterfaceName = AInterfaceName;
}

void TFscUSBWinDeviceAPI::Close() {
    FUSBHandle.reset();
    FInterfaceName.clear();
}

void TFscUSBWinDeviceAPI::verificarAberto() {
    if (!FUSBHandle)
        throw EFscDeviceErro("Dispositivo USB não está aberto");
}

int TFscUSBWinDeviceAPI::SendData(const std::string &AData, int ATimeout) {
    verificarAberto();
    bool esgotou = false;
    int erro = 0;
    const int n = FUSBHandle->Escrever(AData, tempo(ATimeout), esgotou, erro);
    // A time-out may come after part of the data went out; what still waits in a serial queue is
    // dropped so it does not run into the next send.
    if (esgotou) {
        FUSBHandle->DescartarEnvio();
        throw EFscDeviceErro("Erro TimeOut, ao enviar " + std::to_string(AData.size()) + " bytes para USB");
    }
    if (erro != 0)
        throw EFscDeviceErro("Erro " + zv::base::CodigoErroEmHexa(erro) + ", ao enviar " +
                             std::to_string(AData.size()) + " bytes para USB");
    return n;
}

// Returns the data of one successful read, at most 1024 bytes, or an empty string on time-out or
// failure, which the caller cannot tell apart.
std::string TFscUSBWinDeviceAPI::ReceivePacket(int ATimeOut) {
    verificarAberto();
    const int t = tempo(ATimeOut);
    DoLog("ReceivePacket: TimeOut: " + std::to_string(t));
    const auto prazo = Relogio::now() + std::chrono::milliseconds(t);
    std::string r;
    do {
        char buf[1024];
        int erro = 0;
        const int n = FUSBHandle->Ler(buf, sizeof buf, restante(prazo), erro);
        DoLog("  ReadFile: Err: " + std::to_string(erro));
        if (n == 0) {
            DoLog("  ReadFile: TimeOut");
            break;
        }
        DoLog("  Err: " + std::to_string(erro) + ", BytesReaded: " + std::to_string(std::max(n, 0)));
        if (n < 0)
            break; // a failed read is no error: the caller gets what came
        r.assign(buf, static_cast<size_t>(n));
        DoLog("  Buffer Lido: " + r, true);
    } while (r.empty() && Relogio::now() < prazo);
    return r;
}

// Gathers packets in FInternalBuffer until n bytes are there or the time is up. Asked for 4 with
// 10 received, it returns 4 and keeps 6 for the next read; on time-out it returns fewer, possibly
// none.
std::string TFscUSBWinDeviceAPI::ReceiveNumBytes(int BytesToRead, int ATimeout) {
    if (BytesToRead <= 0)
        return {};
    const int t = tempo(ATimeout);
    DoLog("ReceiveNumBytes: BytesToRead: " + std::to_string(BytesToRead) + ", TimeOut: " + std::to_string(t));
    const size_t n = static_cast<size_t>(BytesToRead);
    const auto prazo = Relogio::now() + std::chrono::milliseconds(t);
    while (FInternalBuffer.size() < n && Relogio::now() < prazo)
        FInternalBuffer += ReceivePacket(std::max(restante(prazo), 1));
    std::string r = FInternalBuffer.substr(0, n);
    FInternalBuffer.erase(0, r.size());
    return r;
}

std::string TFscUSBWinDeviceAPI::ReceiveTerminated(const std::string &ATerminator, int ATimeOut) {
    if (ATerminator.empty())
        return {};
    const int t = tempo(ATimeOut);
    DoLog("ReceiveTerminated: Terminator: " + ATerminator + ", TimeOut: " + std::to_string(t), true);
    const auto prazo = Relogio::now() + std::chrono::milliseconds(t);
    size_t pos;
    // The search runs before the clock is looked at, so a terminator already in the buffer is
    // found even with no time left, and pos is current when the loop ends.
    while ((pos = FInternalBuffer.find(ATerminator)) == std::string::npos && Relogio::now() < prazo) {
        // The limit is at least the terminator's length, since a shorter buffer could not contain
        // it yet.
        if (FInternalBuffer.size() >= std::max(LimiteLeitura, ATerminator.size())) {
            // Bytes that never end in the terminator are dropped, so later reads start clean.
            DoLog("  Descartados " + std::to_string(FInternalBuffer.size()) + " bytes sem o terminador");
            FInternalBuffer.clear();
            return {};
        }
        FInternalBuffer += ReceivePacket(std::max(restante(prazo), 1));
    }
    // On time-out the bytes stay in the buffer, so a later call can complete the answer.
    if (pos == std::string::npos)
        return {};
    // The terminator is removed but not returned: "OK;AB" with ";" gives "OK" and leaves "AB".
    std::string r = FInternalBuffer.substr(0, pos);
    FInternalBuffer.erase(0, pos + ATerminator.size());
    return r;
}

void TFscUSBWinDeviceAPI::DoLog(const std::string &AMessage, bool Translate, bool AddTimeStamp) {
    const std::string linha = Translate ? TraduzirControles(AMessage) : platform::os::Utf8ParaAnsi(AMessage);
    bool tratado = false;
    // The callback can set tratado to keep the line out of the file; otherwise it goes to FLogFile
    // when that has a name.
    if (FOnLog)
        FOnLog(linha, tratado);
    if (tratado || FLogFile.empty())
        return;
    GravarLinhaLog(FLogFile, (AddTimeStamp ? "-- " + AgoraDiaMesHora() + " - " : std::string()) + linha,
                   false);
}

} // namespace zv::devices
