#pragma once

#include "devices/FscDeviceClass.h"
#include "devices/FscUSBWinDeviceAPI.h"

#include <memory>
#include <string>
#include <vector>

namespace zv::devices {

// The USB channel (its access object takes the owner's log file through the owner's ArqLOG): "USB:" + a
// device name the list gives, "USB" alone for the first device found, or the path of a device node.
class TFscDeviceWinUSB : public TFscDeviceClass {
public:
    explicit TFscDeviceWinUSB(TFscDevice *AOwner);
    const char *NomeClasse() const override { return "TFscDeviceWinUSB"; }

    int TimeOutMilissegundos() const override { return fsWinUSB->TimeOut(); }
    void SetTimeOutMilissegundos(int v) override { fsWinUSB->SetTimeOut(v); }
    void Conectar(const std::string &APorta, int ATimeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    void EnviaString(const std::string &AString) override;
    std::string LeString(int ATimeOutMilissegundos, int NumBytes, const std::string &Terminador) override;

    // Appends "USB:" + the name of each device found (the list is not cleared).
    void AcharPortasUSB(std::vector<std::string> &AStringList);
    void DetectarTipoEProtocoloDispositivoUSB(const std::string &APorta, TFscUSBHardwareType &TipoHardware,
                                              int &ProtocoloFsc);

    TFscUSBWinDeviceAPI &WinUSB() { return *fsWinUSB; }

private:
    std::unique_ptr<TFscUSBWinDeviceAPI> fsWinUSB;
};

} // namespace zv::devices
