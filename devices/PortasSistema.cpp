/*
 * Turns Windows-style port names into Linux device nodes or file paths. COMn and LPTn are looked
 * up in the "Portas" settings, with a node numbered from zero as the default; other names come
 * back unchanged. Relative file names are placed under the program folder.
 */
#include "devices/PortasSistema.h"

#include "devices/DeviceTexto.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"

#include <cctype>
#include <filesystem>

namespace zv::devices {

using namespace texto;
namespace os = zv::platform::os;

namespace {

// The number of "COMn" / "LPTn" (0 when the name is not one).
int numeroDaPorta(const std::string &porta, const char *prefixo) {
    // "\\.\com12:" gives 12: case, the device prefix and one final colon are ignored, while
    // "COM1A" gives 0.
    std::string u = Maiusculas(Aparar(porta));
    if (ComecaCom(u, "\\\\.\\"))
        u = u.substr(4);
    if (!ComecaCom(u, prefixo))
        return 0;
    std::string resto = u.substr(3);
    if (!resto.empty() && resto.back() == ':')
        resto.pop_back();
    if (resto.empty())
        return 0;
    for (char c : resto)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 0;
    return InteiroOu(resto, 0);
}

} // namespace

std::string DispositivoSerial(const std::string &porta) {
    const int n = numeroDaPorta(porta, "COM");
    if (n <= 0)
        return porta;
    os::Settings cfg;
    // COM3 defaults to /dev/ttyS2.
    return cfg.Ler("Portas", "COM" + std::to_string(n), "/dev/ttyS" + std::to_string(n - 1));
}

std::string DispositivoParalelo(const std::string &porta) {
    const int n = numeroDaPorta(porta, "LPT");
    if (n <= 0)
        return porta;
    const std::string usb = "/dev/usb/lp" + std::to_string(n - 1);
    std::error_code ec;
    // The error_code overload keeps a failed check from throwing; the node then counts as missing,
    // and LPT1 falls back to /dev/lp0.
    const std::string padrao = std::filesystem::exists(usb, ec) ? usb : "/dev/lp" + std::to_string(n - 1);
    os::Settings cfg;
    return cfg.Ler("Portas", "LPT" + std::to_string(n), padrao);
}

std::string ArquivoDaPorta(const std::string &porta) {
    std::string nome = Maiusculas(porta.substr(0, 5)) == "FILE:" ? porta.substr(5) : porta;
    nome = os::NormalizarCaminho(nome);
    // A name that is empty after normalising stays empty instead of becoming the program folder.
    if (!nome.empty() && nome[0] != '/')
        nome = os::JuntarCaminho(os::PastaDoPrograma(), nome);
    return nome;
}

std::string PastaArquivosPadrao() {
    os::Settings cfg;
    return os::NormalizarCaminho(cfg.Ler("Dispositivos", "PastaArquivos", os::DataRoot()));
}

} // namespace zv::devices
