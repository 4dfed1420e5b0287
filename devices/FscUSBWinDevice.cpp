/*
 * Holds the ids of one USB device and fills in its vendor, model, kind and protocol from the id
 * table on first use. The getters for those four, and DeviceFscName, call LoadDescriptions, which
 * keeps the result; setting a different vendor or product id makes the next getter look again.
 */
#include "devices/FscUSBWinDevice.h"

#include "devices/DeviceTexto.h"
#include "devices/FscUSBWinDeviceList.h"

namespace zv::devices {

using namespace texto;

void TFscUSBWinDevice::SetVendorID(const std::string &AValue) {
    if (AValue == FVendorID)
        return;
    ValidarIdUSB("VendorID", AValue);
    FVendorID = Minusculas(AValue);
    FDescriptionsLoaded = false;
}

void TFscUSBWinDevice::SetProductID(const std::string &AValue) {
    if (AValue == FProductID)
        return;
    ValidarIdUSB("ProductID", AValue);
    FProductID = Minusculas(AValue);
    FDescriptionsLoaded = false;
}

void TFscUSBWinDevice::SetClassGUID(const std::string &AValue) {
    FClassGUID = Minusculas(AValue);
}

void TFscUSBWinDevice::SetGUID(const std::string &AValue) {
    FGUID = Minusculas(AValue);
}

void TFscUSBWinDevice::LoadDescriptions() {
    if (FDescriptionsLoaded || !FOwner)
        return;
    FOwner->Database().FindDeviceByID(FVendorID, FProductID, FVendorName, FProductModel, FFscProtocol,
                                      FDeviceKind);
    // Set even when the ids are not in the table, so an unknown device is not looked up again; an
    // error raised by the lookup leaves it false.
    FDescriptionsLoaded = true;
}

const std::string &TFscUSBWinDevice::VendorName() {
    LoadDescriptions();
    return FVendorName;
}

const std::string &TFscUSBWinDevice::ProductModel() {
    LoadDescriptions();
    return FProductModel;
}

int TFscUSBWinDevice::FscProtocol() {
    LoadDescriptions();
    return FFscProtocol;
}

TFscUSBHardwareType TFscUSBWinDevice::DeviceKind() {
    LoadDescriptions();
    return FDeviceKind;
}

std::string TFscUSBWinDevice::DeviceFscName() {
    LoadDescriptions();
    // A model with a comma is taken to carry its maker, so the vendor is left out. With neither
    // name known the ids are used, as in "04b8, 0202".
    std::string r = FProductModel.find(',') == std::string::npos ? FVendorName : std::string();
    if (!FProductModel.empty())
        r += (r.empty() ? "" : ", ") + FProductModel;
    if (r.empty())
        r = FVendorID + ", " + FProductID;
    return r;
}

std::string TFscUSBWinDevice::DeviceName() {
    return FFrendlyName.empty() ? DeviceFscName() : FFrendlyName;
}

} // namespace zv::devices
