#pragma once

#include "devices/FluxoFd.h"

#include <functional>
#include <string>

namespace zv::devices {

// Status events of the serial port object (the device's `OnStatus`).
enum TFscSerialEvento { seConectar, seFechar, seEnviar, seLer };
using TFscSerialStatus = std::function<void(TFscSerialEvento evento, const std::string &valor)>;

// The serial port object under the serial channel: a termios port in raw mode.
class PortaSerial : public FluxoFd {
public:
    // Opens the device node; on failure returns false and keeps errno in UltimoErro.
    bool Conectar(const std::string &dispositivo);
    void Configurar(int baud, int dataBits, char paridade, int stopCodigo, bool softFlow, bool hardFlow);
    void FecharPorta();
    void Descartar() override;

    // Modem lines; on a port without them (a pseudo-terminal) the sets do nothing and the reads are false.
    bool DefinirRTS(bool ligado);
    bool DefinirDTR(bool ligado);
    bool CTS();
    bool DSR();

    int UltimoErro = 0;
    int DeadlockTimeout = 1000;
    TFscSerialStatus OnStatus;

private:
    bool modem(int bit, bool ligado);
    bool linha(int bit);
};

// Sets a speed that has no termios constant (termios2); false when the driver refuses it.
bool DefinirVelocidadeLivre(int fd, int baud);

} // namespace zv::devices
