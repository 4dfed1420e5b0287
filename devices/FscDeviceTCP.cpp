/*
 * Sends and receives over a TCP socket for a port text such as "TCP:printer:9100". Conectar splits
 * the text into host and port, closes the old socket, opens the new one and clears waiting input;
 * the sends and reads then work on that socket. Conectar also stores the time-out that the sends
 * use, while the reads take their own.
 */
#include "devices/FscDeviceTCP.h"

#include "devices/FscDevice.h"

#include <chrono>
#include <thread>

namespace zv::devices {

TFscDeviceTCP::TFscDeviceTCP(TFscDevice *AOwner)
    : TFscDeviceClass(AOwner), fsSocket(std::make_unique<SocketTCP>()) {}

void TFscDeviceTCP::Conectar(const std::string &APorta, int ATimeOutMilissegundos) {
    TFscDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    // Drops the first four characters unchecked: "TCP:printer:9100" leaves "printer:9100". A text
    // of four characters or less gives an empty host.
    const std::string R = APorta.size() > 4 ? APorta.substr(4, 255) : std::string();
    const auto dois = R.find(':');
    fsIP = R.substr(0, dois);
    // Takes at most five characters, enough for the highest port, 65535.
    fsPorta = dois == std::string::npos ? std::string() : R.substr(dois + 1, 5);
    if (fsPorta.empty())
        fsPorta = "9100";
    Desconectar(true);
    GravaLog("  IP:" + fsIP + ", Porta:" + fsPorta + ")");
    fsTimeOut = ATimeOutMilissegundos;
    try {
        fsSocket->Conectar(fsIP, fsPorta, ATimeOutMilissegundos);
    } catch (const EFscDeviceErro &e) {
        DoException(e);
    }
    Limpar();
}

void TFscDeviceTCP::Desconectar(bool IgnorarErros) {
    TFscDeviceClass::Desconectar(IgnorarErros);
    fsSocket->FecharSocket();
}

void TFscDeviceTCP::EnviaString(const std::string &AString) {
    GravaLog("  TFscDeviceTCP.EnviaString");
    // With 250 bytes and SendBytesCount 100 the parts are 100, 100 and 50; with no count there is
    // one part. An empty string can give a part size of 0, but then the loop does not run.
    const size_t pedaco =
        fpOwner->SendBytesCount() > 0 ? static_cast<size_t>(fpOwner->SendBytesCount()) : AString.size();
    for (size_t pos = 0; pos < AString.size(); pos += pedaco) {
        const std::string parte = AString.substr(pos, pedaco);
        GravaLog("  BytesToSend:" + std::to_string(parte.size()));
        // Waits at least 100 ms even when the time-out is smaller; a short count is an error.
        if (fsSocket->Enviar(parte, std::max(fsTimeOut, 100)) < static_cast<long>(parte.size()))
            DoException(EFscDeviceErro("Erro ao enviar dados para " + fsIP + ":" + fsPorta));
        if (fpOwner->SendBytesInterval() > 0) {
            GravaLog("  Sleep(" + std::to_string(fpOwner->SendBytesInterval()) + ")");
            std::this_thread::sleep_for(std::chrono::milliseconds(fpOwner->SendBytesInterval()));
        }
    }
}

void TFscDeviceTCP::EnviaByte(uint8_t AByte) {
    if (fsSocket->Enviar(std::string(1, static_cast<char>(AByte)), std::max(fsTimeOut, 100)) < 1)
        DoException(EFscDeviceErro("Erro ao enviar dados para " + fsIP + ":" + fsPorta));
}

std::string TFscDeviceTCP::LeString(int ATimeOutMilissegundos, int NumBytes, const std::string &Terminador) {
    // A byte count wins over a terminator; with neither, one packet is read.
    if (NumBytes > 0)
        return fsSocket->LerExato(NumBytes, ATimeOutMilissegundos);
    if (!Terminador.empty())
        return fsSocket->LerAteTerminador(Terminador, ATimeOutMilissegundos);
    return fsSocket->LerPacote(ATimeOutMilissegundos);
}

uint8_t TFscDeviceTCP::LeByte(int ATimeOutMilissegundos) {
    return fsSocket->LerByte(ATimeOutMilissegundos);
}

} // namespace zv::devices
