/*
 * Keeps the USB devices found and looks them up by GUID or by description. New appends a device;
 * both lookups scan in insertion order and give the index of the first match, or -1. The
 * description lookup normalises both names first, so a device still matches after its port number
 * changes.
 */
#include "devices/FscUSBWinDeviceList.h"

#include "devices/DeviceTexto.h"

namespace zv::devices {

using namespace texto;

std::string NormalizarNomeDispositivoUSB(const std::string &ANome) {
    static const char *const kMarcas[] = {"(COM", "(TTYUSB", "(TTYACM"};
    std::string r = ANome;
    for (const char *marca : kMarcas) {
        const auto p = Maiusculas(r).find(marca);
        if (p == std::string::npos)
            continue;
        const auto fim = r.find(')', p);
        if (fim == std::string::npos)
            continue;
        const std::string porta = r.substr(p + 1, fim - p - 1);
        // Searching on from q + 4 steps over the inserted "VCOM"; with "(COM)" the port text is
        // "COM", which would otherwise be found inside it again without end.
        for (auto q = r.find(porta); q != std::string::npos; q = r.find(porta, q + 4))
            r.replace(q, porta.size(), "VCOM");
        return r;
    }
    return r;
}

TFscUSBWinDeviceList::TFscUSBWinDeviceList(const std::string &ADataBaseFileName)
    : FDataBase(std::make_unique<TFscUSBIDDataBase>(ADataBaseFileName)) {}

TFscUSBWinDevice &TFscUSBWinDeviceList::New(const std::string &AVendorID, const std::string &AProductID) {
    auto d = std::make_unique<TFscUSBWinDevice>(this);
    d->SetVendorID(AVendorID);
    d->SetProductID(AProductID);
    // The vector holds pointers, so the reference returned survives later additions, until this
    // device is deleted or the list cleared.
    FItems.push_back(std::move(d));
    return *FItems.back();
}

int TFscUSBWinDeviceList::FindDeviceByGUID(const std::string &AGUID) const {
    if (FItems.empty() || Aparar(AGUID).empty())
        return -1;
    const std::string g = Minusculas(AGUID);
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->GUID() == g)
            return static_cast<int>(i);
    return -1;
}

int TFscUSBWinDeviceList::FindDeviceByDescription(const std::string &ADeviceName) const {
    if (FItems.empty())
        return -1;
    if (ADeviceName.empty())
        return 0;
    const std::string procurado = Maiusculas(NormalizarNomeDispositivoUSB(ADeviceName));
    for (size_t i = 0; i < FItems.size(); ++i) {
        const std::string nome = Maiusculas(NormalizarNomeDispositivoUSB(FItems[i]->DeviceName()));
        // A prefix is enough: "Printer" finds "Printer (COM7)".
        if (ComecaCom(nome, procurado))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace zv::devices
