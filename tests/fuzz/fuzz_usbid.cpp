// The USB id table (FscUSBID.ini) a store may leave in the program folder, read from disk: every product
// it lists found by its vendor and product numbers and named as the device list names a device, then
// looked up by that name.
#include "AlvoFuzz.h"

#include "devices/FscUSBWinDeviceList.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    static const std::string arquivo =
        (std::filesystem::temp_directory_path() / ("zv-fuzz-usbid-" + std::to_string(getpid()) + ".ini"))
            .string();
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(dados), static_cast<std::streamsize>(tamanho));
    zv::devices::TFscUSBWinDeviceList lista(arquivo);
    auto &base = lista.Database();
    try {
        base.Load();
    } catch (const std::exception &) {
        return 0;
    }
    int produtos = 0;
    for (const auto &vendor : base.Ini().Secoes()) {
        for (const auto &produto : base.Ini().Chaves(vendor)) {
            if (++produtos > 64)
                break;
            try {
                std::string fabricante, modelo;
                int protocolo = 0;
                zv::devices::TFscUSBHardwareType tipo{};
                (void)base.FindDeviceByID(vendor, produto, fabricante, modelo, protocolo, tipo);
                auto &d = lista.New(vendor, produto);
                (void)d.VendorName();
                (void)d.ProductModel();
                (void)lista.FindDeviceByDescription(d.DeviceName());
            } catch (const std::exception &) {
            }
        }
    }
    return 0;
}
