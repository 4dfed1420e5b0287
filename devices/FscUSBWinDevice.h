#pragma once

#include "devices/FscUSBIDDataBase.h"

#include <string>
#include <vector>

namespace zv::devices {

class TFscUSBWinDeviceList;

// One USB device interface found on this machine: its ids, where it is, the path that opens it, and
// (looked up in the id table on first use) its vendor, model, kind and protocol.
class TFscUSBWinDevice {
public:
    explicit TFscUSBWinDevice(TFscUSBWinDeviceList *AOwner) : FOwner(AOwner) {}

    const std::string &VendorID() const { return FVendorID; }
    void SetVendorID(const std::string &AValue);
    const std::string &ProductID() const { return FProductID; }
    void SetProductID(const std::string &AValue);
    // The interface class it was found under (one of the kClasseUSB names).
    const std::string &ClassGUID() const { return FClassGUID; }
    void SetClassGUID(const std::string &AValue);
    // The device it belongs to (its sysfs name): the interfaces of one device share it.
    const std::string &GUID() const { return FGUID; }
    void SetGUID(const std::string &AValue);
    const std::string &FrendlyName() const { return FFrendlyName; }
    void SetFrendlyName(const std::string &AValue) { FFrendlyName = AValue; }
    const std::string &HardwareID() const { return FHardwareID; }
    void SetHardwareID(const std::string &AValue) { FHardwareID = AValue; }
    // The node that opens it: a device node, or the device's usbfs node (driven through libusb).
    const std::string &DeviceInterface() const { return FDeviceInterface; }
    void SetDeviceInterface(const std::string &AValue) { FDeviceInterface = AValue; }
    // Where it is plugged (the sysfs devpath, "1.2").
    const std::string &USBPort() const { return FUSBPort; }
    void SetUSBPort(const std::string &AValue) { FUSBPort = AValue; }
    TFscUSBWinDeviceList *Owner() const { return FOwner; }

    const std::string &VendorName();
    const std::string &ProductModel();
    int FscProtocol();
    TFscUSBHardwareType DeviceKind();
    // Vendor and model as the till names the device ("Epson, TM-T20"; "Tanca,TP-550" as it stands).
    std::string DeviceFscName();
    // The friendly name when there is one, else DeviceFscName.
    std::string DeviceName();

private:
    void LoadDescriptions();

    int FFscProtocol = 0;
    std::string FClassGUID;
    TFscUSBHardwareType FDeviceKind = htUnknown;
    std::string FFrendlyName;
    std::string FGUID;
    std::string FHardwareID;
    TFscUSBWinDeviceList *FOwner;
    std::string FDeviceInterface;
    std::string FProductID;
    std::string FVendorID;
    std::string FProductModel;
    std::string FVendorName;
    std::string FUSBPort;
    bool FDescriptionsLoaded = false;
};

} // namespace zv::devices
