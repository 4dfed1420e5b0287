#pragma once

#include "devices/DeviceErro.h"
#include "devices/DeviceHost.h"
#include "devices/FscDeviceClass.h"
#include "devices/FscDeviceSerial.h"
#include "devices/FscUSBIDDataBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv::devices {

enum TFscDeviceType {
    dtNenhum,
    dtFile,
    dtSerial,
    dtParallel,
    dtTCP,
    dtRawPrinter,
    dtHook,
    dtUSB,
    dtBlueTooth
};
const char *NomeDeviceType(TFscDeviceType t);

using TFscDeviceHookAtivar = std::function<void(const std::string &APort, const std::string &Params)>;
using TFscDeviceHookDesativar = std::function<void(const std::string &APort)>;
using TFscDeviceHookEnviaString = std::function<void(const std::string &cmd)>;
using TFscDeviceHookLeString = std::function<void(int NumBytes, int ATimeOut, std::string &Retorno)>;

struct TPoint {
    int X = 0; // current line
    int Y = 0; // current column
};

class TFscDeviceTCP;
class TFscDeviceLPT;
class TFscDeviceHook;
class TFscDeviceRaw;
class TFscDeviceWinUSB;
class TFscUSBWinDeviceAPI;
class IImpressorasRaw;

// One peripheral reached through one port string. The port says the kind of channel (serial, TCP,
// parallel or file, raw printer queue, USB, caller hooks); every operation goes to that channel and is
// written to the device log.
//
// Port strings, in the order they are tried:
//   "*"                     raw printer: the default print queue
//   "NULL..."               nothing: opens, and sends go nowhere
//   "TCP:host[:port]"       TCP socket (port 9100 when none)
//   "RAW:queue"             raw print job on a CUPS queue ("RAW:\\server\share" matches the queue "share")
//   "BTH:..."               Bluetooth (not served: inert)
//   "....TXT", "FILE:name"  text file
//   "LPTn"                  parallel port: [Portas] LPTn, "/dev/usb/lp(n-1)" or "/dev/lp(n-1)"
//   "COMn", "\\.\COMn"      serial port: [Portas] COMn, "/dev/ttyS(n-1)" by default
//   "DLL..."                caller hooks
//   "USB...", "\\?\usb..."  USB device
//   "/dev/ttyS*", "/dev/ttyUSB*", "/dev/ttyACM*", "/dev/ttyAMA*", "/dev/pts/*", "/dev/serial/*"  serial
//   "/dev/usb/lp*", "/dev/lp*"  parallel
//   the name of a print queue   raw printer
//   a path with "\" or "/"  text file
class TFscDevice {
public:
    TFscDevice();
    ~TFscDevice();
    TFscDevice(const TFscDevice &) = delete;
    TFscDevice &operator=(const TFscDevice &) = delete;

    void SetDefaultValues();
    void Ativar();
    void Desativar();
    TFscDeviceType DeduzirTipoPorta(const std::string &APorta);

    void EnviaString(const std::string &AString);
    void EnviaByte(uint8_t AByte);
    std::string LeString(int ATimeOutMilissegundos = 0, int NumBytes = 0, const std::string &Terminador = "");
    uint8_t LeByte(int ATimeOutMilissegundos = 0);
    void Limpar();
    int BytesParaLer();
    bool EmLinha(int ATimeOutSegundos = 1);
    void ImprimePos(int Linha, int Coluna, const std::string &AString);
    void Eject();

    bool IsSerialPort() const { return fsDeviceType == dtSerial; }
    bool IsParallelPort() const { return fsDeviceType == dtParallel; }
    bool IsTCPPort() const { return fsDeviceType == dtTCP; }
    bool IsRawPort() const { return fsDeviceType == dtRawPrinter; }
    bool IsTXTFilePort() const { return fsDeviceType == dtFile; }
    bool IsDLLPort() const { return fsDeviceType == dtHook; }
    bool IsUSBPort() const { return fsDeviceType == dtUSB; }

    void AcharPortasSeriais(std::vector<std::string> &AStringList, int UltimaPorta = 64);
    void AcharPortasRAW(std::vector<std::string> &AStringList);
    void AcharPortasUSB(std::vector<std::string> &AStringList);
    // The kind and protocol of the USB device the port names (htUnknown and 0 when none); a serial
    // adapter named by a USB port moves the port to its serial node.
    void DetectarTipoEProtocoloDispositivoUSB(TFscUSBHardwareType &TipoHardware, int &ProtocoloFsc);

    std::string DeviceToString(bool OnlyException);
    void GravaLog(const std::string &AString, bool Traduz = false);
    bool TemArqLog() const { return !fsArqLOG.empty(); }
    template <class E> [[noreturn]] void DoException(const E &e) {
        GravaLog(e.Classe() + ": " + e.what());
        throw e;
    }
    // Copies the serial parameters, send settings and hooks (not the port, time-out or log).
    void Assign(const TFscDevice &Source);

    // Serial parameters (kept in the serial channel).
    int Baud() const { return fsDeviceSerial->Baud(); }
    void SetBaud(int v) { fsDeviceSerial->SetBaud(v); }
    int Data() const { return fsDeviceSerial->Data(); }
    void SetData(int v) { fsDeviceSerial->SetData(v); }
    TFscSerialParity Parity() const { return fsDeviceSerial->Parity(); }
    void SetParity(TFscSerialParity v) { fsDeviceSerial->SetParity(v); }
    TFscSerialStop Stop() const { return fsDeviceSerial->Stop(); }
    void SetStop(TFscSerialStop v) { fsDeviceSerial->SetStop(v); }
    TFscHandShake HandShake() const { return fsDeviceSerial->HandShake(); }
    void SetHandShake(TFscHandShake v) { fsDeviceSerial->SetHandShake(v); }
    bool SoftFlow() const { return fsDeviceSerial->SoftFlow(); }
    void SetSoftFlow(bool v) { fsDeviceSerial->SetSoftFlow(v); }
    bool HardFlow() const { return fsDeviceSerial->HardFlow(); }
    void SetHardFlow(bool v) { fsDeviceSerial->SetHardFlow(v); }
    std::string ParamsString() { return fsDeviceSerial->ParamsString(); }
    void SetParamsString(const std::string &v) { fsDeviceSerial->SetParamsString(v); }
    const TFscSerialStatus &OnStatus() const { return fsDeviceSerial->OnStatus(); }
    void SetOnStatus(TFscSerialStatus s) { fsDeviceSerial->SetOnStatus(std::move(s)); }
    PortaSerial &Serial() { return fsDeviceSerial->Serial(); }
    TFscDeviceTCP &DeviceTCP() { return *fsDeviceTCP; }
    TFscDeviceLPT &DeviceLPT() { return *fsDeviceLPT; }
    TFscUSBWinDeviceAPI &WinUSB();

    int MaxBandwidth() const { return fsDeviceAtivo->MaxSendBandwidth(); }
    void SetMaxBandwidth(int v);
    int SendBytesCount() const { return fsSendBytesCount; }
    void SetSendBytesCount(int v) { fsSendBytesCount = v; }
    int SendBytesInterval() const { return fsSendBytesInterval; }
    void SetSendBytesInterval(int v) { fsSendBytesInterval = v; }
    std::string NomeDocumento();
    void SetNomeDocumento(const std::string &v);
    bool ProcessMessages() const { return fProcessMessages; }
    void SetProcessMessages(bool v) { fProcessMessages = v; }

    const TFscDeviceHookAtivar &HookAtivar() const;
    void SetHookAtivar(TFscDeviceHookAtivar h);
    const TFscDeviceHookDesativar &HookDesativar() const;
    void SetHookDesativar(TFscDeviceHookDesativar h);
    const TFscDeviceHookEnviaString &HookEnviaString() const;
    void SetHookEnviaString(TFscDeviceHookEnviaString h);
    const TFscDeviceHookLeString &HookLeString() const;
    void SetHookLeString(TFscDeviceHookLeString h);

    const std::string &ArqLOG() const { return fsArqLOG; }
    void SetArqLOG(const std::string &v);

    TPoint PosImp() const { return fsPosImp; }
    bool Ativo() const { return fsAtivo; }
    void SetAtivo(bool v) { v ? Ativar() : Desativar(); }
    const std::string &Porta() const { return fsPorta; }
    void SetPorta(const std::string &AValue);
    TFscDeviceType DeviceType() const { return fsDeviceType; }
    void SetDeviceType(TFscDeviceType AValue);
    int TimeOut() const;
    void SetTimeOut(int AValue);
    int TimeOutMilissegundos() const { return fsTimeOutMilissegundos; }
    void SetTimeOutMilissegundos(int AValue);

    // Where file ports may write (the data root unless set); ports outside it are refused.
    std::string PastaArquivos();
    void SetPastaArquivos(const std::string &v) { fsPastaArquivos = v; }
    // The print queues of raw ports (CUPS unless set); borrowed.
    IImpressorasRaw &Impressoras();
    void SetImpressoras(IImpressorasRaw *v) { fsImpressoras = v; }
    // The host that runs its events while a send waits; borrowed, may be null.
    IDeviceHost *Host() const { return fsHost; }
    void SetHost(IDeviceHost *v) { fsHost = v; }

private:
    TFscDeviceClass *canalDoTipo(TFscDeviceType t) const;

    TFscDeviceClass *fsDeviceAtivo = nullptr;
    std::unique_ptr<TFscDeviceClass> fsDeviceNenhum;
    std::unique_ptr<TFscDeviceSerial> fsDeviceSerial;
    std::unique_ptr<TFscDeviceTCP> fsDeviceTCP;
    std::unique_ptr<TFscDeviceLPT> fsDeviceLPT;
    std::unique_ptr<TFscDeviceHook> fsDeviceHook;
    std::unique_ptr<TFscDeviceRaw> fsDeviceRaw;
    std::unique_ptr<TFscDeviceWinUSB> fsDeviceWinUSB;
    TPoint fsPosImp;
    std::string fsPorta;
    std::string fsNomeDocumento;
    TFscDeviceType fsDeviceType = dtNenhum;
    int fsTimeOutMilissegundos = 3000;
    bool fsAtivo = false;
    int fsSendBytesCount = 0;
    int fsSendBytesInterval = 0;
    bool fProcessMessages = true;
    std::string fsArqLOG;
    std::string fsPastaArquivos;
    IImpressorasRaw *fsImpressoras = nullptr;
    IDeviceHost *fsHost = nullptr;
};

} // namespace zv::devices
