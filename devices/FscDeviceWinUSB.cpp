/*
 * Drives a USB device through a TFscUSBWinDeviceAPI: connects, sends text in parts with an
 * optional pause, and reads by count, terminator or packet. Errors raised while connecting,
 * sending or reading are passed to DoException. It also lists the devices found as port names, and
 * matches a port name against that list to give the device's kind and protocol, after which it may
 * move the owner from the USB port to a serial one.
 */
#include "devices/FscDeviceWinUSB.h"

#include "devices/DeviceTexto.h"
#include "devices/FscDevice.h"

#include <chrono>
#include <thread>

namespace zv::devices {

using namespace texto;

TFscDeviceWinUSB::TFscDeviceWinUSB(TFscDevice *AOwner)
    : TFscDeviceClass(AOwner), fsWinUSB(std::make_unique<TFscUSBWinDeviceAPI>()) {}

void TFscDeviceWinUSB::Conectar(const std::string &APorta, int ATimeOutMilissegundos) {
    TFscDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    try {
        fsWinUSB->Connect(APorta);
    } catch (const EFscDeviceErro &e) {
        DoException(e);
    }
    fsWinUSB->SetTimeOut(ATimeOutMilissegundos);
}

void TFscDeviceWinUSB::Desconectar(bool IgnorarErros) {
    TFscDeviceClass::Desconectar(IgnorarErros);
    fsWinUSB->Close();
}

void TFscDeviceWinUSB::EnviaString(const std::string &AString) {
    GravaLog("  TFscDeviceWinUSB.EnviaString");
    // Kept at 1 or more so the loop step is never 0. For 250 bytes and SendBytesCount 100 the
    // parts are 100, 100 and 50.
    const size_t pedaco = fpOwner->SendBytesCount() > 0 ? static_cast<size_t>(fpOwner->SendBytesCount())
                                                        : std::max<size_t>(AString.size(), 1);
    try {
        for (size_t pos = 0; pos < AString.size(); pos += pedaco) {
            const std::string parte = AString.substr(pos, pedaco);
            GravaLog("  BytesToSend:" + std::to_string(parte.size()));
            fsWinUSB->SendData(parte);
            // The pause follows the last part too, so a send of three parts sleeps three times.
            if (fpOwner->SendBytesInterval() > 0) {
                GravaLog("  Sleep(" + std::to_string(fpOwner->SendBytesInterval()) + ")");
                std::this_thread::sleep_for(std::chrono::milliseconds(fpOwner->SendBytesInterval()));
            }
        }
    } catch (const EFscDeviceErro &e) {
        DoException(e);
    }
}

std::string TFscDeviceWinUSB::LeString(int ATimeOutMilissegundos, int NumBytes,
                                       const std::string &Terminador) {
    try {
        // A count takes precedence over a terminator; with neither, a single packet is returned.
        if (NumBytes > 0)
            return fsWinUSB->ReceiveNumBytes(NumBytes, ATimeOutMilissegundos);
        if (!Terminador.empty())
            return fsWinUSB->ReceiveTerminated(Terminador, ATimeOutMilissegundos);
        return fsWinUSB->ReceivePacket(ATimeOutMilissegundos);
    } catch (const EFscDeviceErro &e) {
        DoException(e);
    }
}

void TFscDeviceWinUSB::AcharPortasUSB(std::vector<std::string> &AStringList) {
    GravaLog("AcharPortasUSB");
    // Rebuilds the list, so devices plugged in or removed since the last search are taken into
    // account.
    fsWinUSB->FindUSBPrinters();
    TFscUSBWinDeviceList &lista = fsWinUSB->DeviceList();
    for (int i = 0; i < lista.Count(); ++i)
        AStringList.push_back("USB:" + lista.Items(i).DeviceName());
}

void TFscDeviceWinUSB::DetectarTipoEProtocoloDispositivoUSB(const std::string &APorta,
                                                            TFscUSBHardwareType &TipoHardware,
                                                            int &ProtocoloFsc) {
    TFscUSBWinDeviceList &lista = fsWinUSB->DeviceList();
    // Uses the list as it is when it has entries; if a search still finds none, both output
    // arguments keep the caller's values.
    if (lista.Count() == 0)
        fsWinUSB->FindUSBPrinters();
    if (lista.Count() == 0)
        return;
    const std::string porta = Maiusculas(APorta);
    // "COM3" is sought as "(COM3)", brackets included, so it does not match "(COM30)"; a "USB"
    // port is compared without its first four characters.
    const std::string prefixo = porta.substr(0, 3);
    const std::string resto =
        NormalizarNomeDispositivoUSB(porta.size() > 4 ? porta.substr(4) : std::string());
    // A serial node path ("/dev/ttyUSB0") is found by its name in parentheses, as "COMn" is.
    const auto barra = porta.rfind('/');
    const std::string nomeNo = barra == std::string::npos ? std::string() : porta.substr(barra + 1);
    for (int i = 0; i < lista.Count(); ++i) {
        TFscUSBWinDevice &d = lista.Items(i);
        bool casa = false;
        if (prefixo == "COM")
            casa = Maiusculas(d.FrendlyName()).find("(" + porta + ")") != std::string::npos;
        else if (prefixo == "\\\\?")
            casa = ComecaCom(Maiusculas(d.DeviceInterface()), porta);
        else if (prefixo == "USB")
            casa = ComecaCom(Maiusculas(NormalizarNomeDispositivoUSB(d.DeviceName())), resto);
        else if (ComecaCom(APorta, "/") && !nomeNo.empty())
            casa = Maiusculas(d.FrendlyName()).find("(" + nomeNo + ")") != std::string::npos;
        if (!casa)
            continue;
        TipoHardware = d.DeviceKind();
        ProtocoloFsc = d.FscProtocol();
        // A serial adapter is then reached through the serial channel, by its node.
        const std::string nome = d.DeviceName();
        const auto abre = nome.rfind('(');
        const auto fecha = nome.rfind(')');
        // Applies when the owner's type is USB: for "Adapter (ttyUSB0)" the brackets are at 8 and
        // 16, so the 7 characters between them become the node name under RaizDev.
        if (fpOwner->DeviceType() == dtUSB && abre != std::string::npos && fecha != std::string::npos &&
            fecha > abre) {
            const std::string tty = nome.substr(abre + 1, fecha - abre - 1);
            if (ComecaCom(tty, "tty"))
                fpOwner->SetPorta(fsWinUSB->RaizDev + "/" + tty);
            else if (ComecaCom(Maiusculas(tty), "COM"))
                fpOwner->SetPorta(tty);
        }
        // The first match in list order decides; with no match the output arguments are left as
        // they were.
        return;
    }
}

} // namespace zv::devices
