#pragma once

#include "devices/FscUSBWinDeviceList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv::devices {

// The interface classes searched, in the order the device list gives them.
constexpr const char *kClasseUSBImpressora = "usb-impressora";   // printer interfaces: /dev/usb/lpN
constexpr const char *kClasseUSBPorta = "usb-porta-serial";      // serial adapters: ttyUSBn, ttyACMn
constexpr const char *kClasseUSBFilaCups = "usb-fila-cups";      // CUPS queues on a usb:// device
constexpr const char *kClasseUSBFornecedor = "usb-fornecedor";   // vendor interfaces with no node ("/TM")
constexpr const char *kClasseUSBDispositivo = "usb-dispositivo"; // every USB device (known devices)

using TFscGravarLog = std::function<void(const std::string &ALogLine, bool &Tratado)>;

// A CUPS print queue and the device URI it prints to.
struct TFilaCupsUSB {
    std::string Nome;
    std::string Uri;
};
// The CUPS queues of the local server.
std::vector<TFilaCupsUSB> FilasCupsLocais();

class CanalUSB;

// Finds the USB devices of this machine (from sysfs) and talks to one of them with time-outs: a device
// with a kernel node (printer, serial adapter) through the node, any other through libusb's bulk
// endpoints on its usbfs node.
class TFscUSBWinDeviceAPI {
public:
    explicit TFscUSBWinDeviceAPI(const std::string &ALogFile = "");
    ~TFscUSBWinDeviceAPI();
    TFscUSBWinDeviceAPI(const TFscUSBWinDeviceAPI &) = delete;
    TFscUSBWinDeviceAPI &operator=(const TFscUSBWinDeviceAPI &) = delete;

    void LoadAPI();
    void UnLoadAPI();
    // A null list means the object's own.
    int FindUSBPrinters(TFscUSBWinDeviceList *ADeviceList = nullptr);
    int FindUSBKnownDevices(TFscUSBWinDeviceList *ADeviceList = nullptr);
    int FindUSBDevicesByGUID(const std::string &AGUID, TFscUSBWinDeviceList *ADeviceList = nullptr,
                             const std::string &DeviceSufix = "");

    void Connect(const std::string &AInterfaceName);
    void Close();
    // A time-out of 0 means TimeOut.
    int SendData(const std::string &AData, int ATimeout = 0);
    std::string ReceivePacket(int ATimeOut = 0);
    std::string ReceiveNumBytes(int BytesToRead, int ATimeout = 0);
    std::string ReceiveTerminated(const std::string &ATerminator, int ATimeOut = 0);
    void DoLog(const std::string &AMessage, bool Translate = false, bool AddTimeStamp = true);

    bool Loaded() const { return FLoaded; }
    TFscUSBWinDeviceList &DeviceList() { return *FDeviceList; }
    TFscUSBIDDataBase &DataBase() { return FDeviceList->Database(); }
    int DeviceIndex() const { return FDeviceIndex; }
    void SetDeviceIndex(int AValue);
    // The kind FindUSBKnownDevices keeps (htUnknown: any).
    TFscUSBHardwareType HardwareType() const { return FHardwareType; }
    void SetHardwareType(TFscUSBHardwareType v) { FHardwareType = v; }
    bool Active() const;
    const std::string &InterfaceName() const { return FInterfaceName; }
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int v) { FTimeOut = v; }
    const TFscGravarLog &OnLog() const { return FOnLog; }
    void SetOnLog(TFscGravarLog v) { FOnLog = std::move(v); }
    const std::string &LogFile() const { return FLogFile; }
    void SetLogFile(const std::string &v) { FLogFile = v; }

    // Where devices and their nodes are looked for ("/sys" and "/dev"); tests point them at a tree.
    std::string RaizSysfs = "/sys";
    std::string RaizDev = "/dev";
    // The CUPS queues looked at for printers on USB.
    std::function<std::vector<TFilaCupsUSB>()> FilasCups = FilasCupsLocais;
    // Most bytes kept between reads; a device that never stops sending cannot grow it further.
    size_t LimiteLeitura = 64 * 1024;

private:
    void verificarAberto();
    int tempo(int ATimeOut) const { return ATimeOut == 0 ? FTimeOut : ATimeOut; }
    int adicionarFilasCups(TFscUSBWinDeviceList &lista);

    bool FLoaded = false;
    std::unique_ptr<TFscUSBWinDeviceList> FDeviceList;
    std::unique_ptr<CanalUSB> FUSBHandle;
    std::string FInterfaceName;
    int FDeviceIndex = -1;
    int FTimeOut = 1000;
    std::string FInternalBuffer;
    std::string FLogFile;
    TFscGravarLog FOnLog;
    TFscUSBHardwareType FHardwareType = htUnknown;
};

} // namespace zv::devices
