/*
 * Looks up a USB vendor and product id in an INI table and gives the vendor name, model, device
 * kind and protocol. The table is loaded on the first lookup, from the file when there is one and
 * otherwise from the built-in text, and stays in memory until Clear, Load or a new file name
 * changes it. Ids are checked as hexadecimal before they serve as section and key names.
 */
#include "devices/FscUSBIDDataBase.h"

#include "devices/DeviceErro.h"
#include "devices/DeviceTexto.h"
#include "fiscal/base/texto.h"
#include "platform/os/Paths.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zv::devices {

namespace {

constexpr const char *kNomeArquivo = "FscUSBID.ini";
constexpr const char *kNomeRecurso = "FscUSBID";

} // namespace

void ValidarIdUSB(const char *ANome, const std::string &AValor) {
    if (!zv::base::TextoHexadecimal(AValor))
        throw EFscDeviceErro(std::string(ANome) + " inválido [" + AValor + "]");
}

TFscUSBIDDataBase::TFscUSBIDDataBase(const std::string &ADataBaseFileName, const std::string &AResourceName)
    : FFileName(ADataBaseFileName.empty() ? platform::os::PastaDoPrograma() + kNomeArquivo
                                          : ADataBaseFileName),
      FResourceName(AResourceName.empty() ? kNomeRecurso : AResourceName) {}

void TFscUSBIDDataBase::Clear() {
    FIni.Limpar();
    FLoaded = false;
}

bool TFscUSBIDDataBase::Load() {
    FIni.Limpar();
    std::error_code ec;
    // An existing file replaces the built-in table as a whole; the two are not merged. A custom
    // resource name with no file loads nothing.
    if (!FFileName.empty() && std::filesystem::is_regular_file(FFileName, ec)) {
        std::ifstream in(FFileName, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        FIni.CarregarTexto(s.str());
        FLoaded = static_cast<bool>(in);
    } else if (texto::Maiusculas(FResourceName) == texto::Maiusculas(kNomeRecurso)) {
        FIni.CarregarTexto(TextoFscUSBID());
        FLoaded = true;
    } else {
        FLoaded = false;
    }
    return FLoaded;
}

void TFscUSBIDDataBase::SetFileName(const std::string &AValue) {
    if (AValue == FFileName)
        return;
    std::error_code ec;
    if (!AValue.empty() && !std::filesystem::exists(AValue, ec))
        throw EFscDeviceErro("Arquivo: " + AValue + " não encontrado");
    // An empty name passes the check above and lets Load fall back to the built-in table.
    FFileName = AValue;
    Load();
}

bool TFscUSBIDDataBase::FindDeviceByID(const std::string &AVendorID, const std::string &AProductID,
                                       std::string &AVendorName, std::string &AProductModel,
                                       int &AFscProtocol, TFscUSBHardwareType &ADeviceKind) {
    AVendorName.clear();
    AProductModel.clear();
    AFscProtocol = 0;
    ADeviceKind = htUnknown;
    ValidarIdUSB("VendorID", AVendorID);
    ValidarIdUSB("ProductID", AProductID);
    if (!FLoaded)
        Load();
    AVendorName = FIni.LerString("Vendors", AVendorID);
    std::vector<std::string> partes;
    // The entry reads model;kind;protocol: "X1;2;5" gives model X1, htLabelPrinter and protocol 5,
    // and missing parts keep the defaults set above.
    zv::base::AdicionarTextoDelimitado(FIni.LerString(AVendorID, AProductID), ';', partes);
    if (!partes.empty())
        AProductModel = partes[0];
    if (partes.size() > 1) {
        // A number outside 0 to 3 becomes htUnknown instead of an invalid enum value.
        const int kind = texto::InteiroOu(partes[1], 0);
        ADeviceKind =
            kind >= htUnknown && kind <= htFiscal ? static_cast<TFscUSBHardwareType>(kind) : htUnknown;
    }
    if (partes.size() > 2)
        AFscProtocol = texto::InteiroOu(partes[2], 0);
    // A known vendor is enough for true, even when the product is not in the table.
    return !AVendorName.empty() || !AProductModel.empty();
}

} // namespace zv::devices
