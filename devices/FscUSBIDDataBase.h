#pragma once

#include "fiscal/base/IniMemoria.h"

#include <string>
#include <string_view>

namespace zv::devices {

// The device kinds of the USB id table (its numbers 0 to 3).
enum TFscUSBHardwareType { htUnknown, htPOSPrinter, htLabelPrinter, htFiscal };

// The built-in copy of the id table.
std::string_view TextoFscUSBID();

// The table of known USB vendors and products: "FscUSBID.ini" in the program folder, else the copy
// built into the program (the resource "FscUSBID").
class TFscUSBIDDataBase {
public:
    // An empty file name means the program folder's "FscUSBID.ini"; an empty resource name "FscUSBID".
    explicit TFscUSBIDDataBase(const std::string &ADataBaseFileName = "",
                               const std::string &AResourceName = "");

    void Clear();
    bool Load();
    bool FindDeviceByID(const std::string &AVendorID, const std::string &AProductID, std::string &AVendorName,
                        std::string &AProductModel, int &AFscProtocol, TFscUSBHardwareType &ADeviceKind);

    const std::string &FileName() const { return FFileName; }
    void SetFileName(const std::string &AValue);
    const std::string &ResourceName() const { return FResourceName; }
    bool Loaded() const { return FLoaded; }
    const zv::base::TIniMemoria &Ini() const { return FIni; }

private:
    zv::base::TIniMemoria FIni;
    std::string FFileName;
    std::string FResourceName;
    bool FLoaded = false;
};

// Raises "%S inválido [%s]" unless the id is hexadecimal (an empty id passes).
void ValidarIdUSB(const char *ANome, const std::string &AValor);

} // namespace zv::devices
