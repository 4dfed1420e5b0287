#pragma once

#include "devices/FscUSBIDDataBase.h"
#include "devices/FscUSBWinDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace zv::devices {

// Serial port numbers in a name do not tell devices apart: "Printer (COM7)" and "Printer (COM12)",
// "Printer (ttyUSB0)" and "Printer (ttyUSB3)" all read "Printer (VCOM)".
std::string NormalizarNomeDispositivoUSB(const std::string &ANome);

// The devices found, in the order found, with the id table that names them.
class TFscUSBWinDeviceList {
public:
    explicit TFscUSBWinDeviceList(const std::string &ADataBaseFileName = "");

    TFscUSBWinDevice &New(const std::string &AVendorID, const std::string &AProductID);
    int FindDeviceByGUID(const std::string &AGUID) const;
    int FindDeviceByDescription(const std::string &ADeviceName) const;

    int Count() const { return static_cast<int>(FItems.size()); }
    TFscUSBWinDevice &Items(int i) const { return *FItems.at(static_cast<size_t>(i)); }
    void Delete(int i) { FItems.erase(FItems.begin() + i); }
    void Clear() { FItems.clear(); }
    TFscUSBIDDataBase &Database() const { return *FDataBase; }

private:
    std::vector<std::unique_ptr<TFscUSBWinDevice>> FItems;
    std::unique_ptr<TFscUSBIDDataBase> FDataBase;
};

} // namespace zv::devices
