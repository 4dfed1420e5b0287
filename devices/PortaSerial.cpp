/*
 * Opens a tty node, puts it in raw mode and sets its line parameters and modem lines through
 * termios and ioctl. Conectar hands the descriptor to the FluxoFd base; Configurar, Descartar and
 * the modem calls then work on it while the port is open. Conectar reports failure by its return
 * value and UltimoErro, while Configurar throws EFscDeviceErro.
 */
#include "devices/PortaSerial.h"

#include "devices/DeviceErro.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace zv::devices {

namespace {

struct Velocidade {
    int baud;
    speed_t constante;
};

constexpr Velocidade kVelocidades[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool constanteDe(int baud, speed_t &c) {
    for (const auto &v : kVelocidades)
        if (v.baud == baud) {
            c = v.constante;
            return true;
        }
    return false;
}

} // namespace

bool PortaSerial::Conectar(const std::string &dispositivo) {
    // Closing first lets OnStatus report seFechar with the old Nome, before it is overwritten.
    FecharPorta();
    Nome = dispositivo;
    // O_NONBLOCK keeps open from waiting for a carrier, and O_NOCTTY keeps the port from becoming
    // the controlling terminal.
    const int fd = ::open(dispositivo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        UltimoErro = errno;
        return false;
    }
    if (!::isatty(fd)) {
        // A regular file or another kind of node is not a serial port.
        ::close(fd);
        // Set by hand, since close may have changed errno.
        UltimoErro = ENOTTY;
        return false;
    }
    UltimoErro = 0;
    Adotar(fd);
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        // With VMIN and VTIME at 0 a read returns at once with whatever bytes are there.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &t);
    }
    if (OnStatus)
        OnStatus(seConectar, dispositivo);
    return true;
}

// Does nothing on a closed port. The byte interval covers four characters, with a floor of 20 ms:
// 1200 baud gives 40000 / 1200 = 33, while 9600 gives 4, raised to 20.
void PortaSerial::Configurar(int baud, int dataBits, char paridade, int stopCodigo, bool softFlow,
                             bool hardFlow) {
    if (!Aberto())
        return;
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        throw EFscDeviceErro("Erro configurando a porta " + Nome + ": " + std::strerror(errno));
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    // CS8 has all the size bits set, so adding CS7 without clearing them would leave 8 bits.
    t.c_cflag &= ~CSIZE;
    switch (dataBits) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    default:
        t.c_cflag |= CS8;
        break;
    }
    // cfmakeraw clears PARENB but not PARODD or CMSPAR, so bits of an earlier mode are removed
    // here. With CMSPAR the parity bit is fixed: 1 with PARODD (mark), 0 without it (space).
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (paridade) {
    case 'O':
        t.c_cflag |= PARENB | PARODD;
        break;
    case 'E':
        t.c_cflag |= PARENB;
        break;
    case 'M':
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 'S':
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // termios has no 1.5 stop bits: CSTOPB gives 1.5 on UARTs set to 5 data bits and 2 otherwise.
    if (stopCodigo != 0)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag &= ~CSTOPB;
    if (hardFlow)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~CRTSCTS;
    if (softFlow)
        t.c_iflag |= IXON | IXOFF;
    else
        t.c_iflag &= ~(IXON | IXOFF | IXANY);
    speed_t c;
    const bool padrao = constanteDe(baud, c);
    if (padrao) {
        ::cfsetispeed(&t, c);
        ::cfsetospeed(&t, c);
    }
    if (::tcsetattr(fd_, TCSANOW, &t) != 0)
        throw EFscDeviceErro("Erro configurando a porta " + Nome + ": " + std::strerror(errno));
    // A speed outside the table, such as 250000, must come after tcsetattr, because
    // DefinirVelocidadeLivre reads the settings back and changes only the speed. If it is refused,
    // the other settings are already applied.
    if (!padrao && !DefinirVelocidadeLivre(fd_, baud))
        throw EFscDeviceErro("Velocidade " + std::to_string(baud) + " não suportada pela porta " + Nome);
    // Ten bit times per character; a packet read ends after a few silent characters.
    IntervaloEntreBytesMs = std::max(20, 40000 / std::max(baud, 1));
}

void PortaSerial::FecharPorta() {
    // Read before Fechar, so that closing a closed port raises no event.
    const bool estava = Aberto();
    Fechar();
    if (estava && OnStatus)
        OnStatus(seFechar, Nome);
}

void PortaSerial::Descartar() {
    if (Aberto())
        ::tcflush(fd_, TCIOFLUSH);
    FluxoFd::Descartar();
}

bool PortaSerial::modem(int bit, bool ligado) {
    if (!Aberto())
        return false;
    // TIOCMBIS and TIOCMBIC change only the given bit, so setting RTS leaves DTR alone.
    return ::ioctl(fd_, ligado ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

// False can mean that the line is off, the port is closed or the query failed; callers cannot tell
// which.
bool PortaSerial::linha(int bit) {
    int estado = 0;
    if (!Aberto() || ::ioctl(fd_, TIOCMGET, &estado) != 0)
        return false;
    return (estado & bit) != 0;
}

bool PortaSerial::DefinirRTS(bool ligado) {
    return modem(TIOCM_RTS, ligado);
}
bool PortaSerial::DefinirDTR(bool ligado) {
    return modem(TIOCM_DTR, ligado);
}
bool PortaSerial::CTS() {
    return linha(TIOCM_CTS);
}
bool PortaSerial::DSR() {
    return linha(TIOCM_DSR);
}

} // namespace zv::devices
