#pragma once

#include "devices/FscDeviceClass.h"

#include <atomic>
#include <string>

namespace zv::devices {

// A parallel port ("LPTn", "/dev/usb/lp0") or a text file ("FILE:name", "name.TXT", a path). Nothing
// stays open between sends: each send opens, writes and closes. Opening a file port empties the file,
// so every later send appends to a fresh file.
//
// A port string comes from the till's settings, so the channel writes only where it should: a file port
// must lie inside the device's file folder and be a plain file (never a link or a device), and a
// parallel port must be an existing character device (it is never created).
class TFscDeviceLPT : public TFscDeviceClass {
public:
    explicit TFscDeviceLPT(TFscDevice *AOwner) : TFscDeviceClass(AOwner) {}
    const char *NomeClasse() const override { return "TFscDeviceLPT"; }

    void Conectar(const std::string &APorta, int ATimeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    void EnviaString(const std::string &AString) override;
    void EnviarStringNormal(const std::string &AString);

    bool UsarThread = false;
    bool UsarStream = false;

    // The file or device the current port writes to.
    std::string NomeArquivo() const;

private:
    // One send: open, write the pieces, close. `parar` lets the sending thread be stopped.
    void enviar(const std::string &AString, const std::atomic<bool> *parar, std::atomic<long> *enviados);
    void enviarComThread(const std::string &AString);
    void validarArquivo(const std::string &nome);
    [[noreturn]] void erroAbertura(const std::string &detalhe);
};

} // namespace zv::devices
