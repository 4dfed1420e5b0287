#pragma once

#include "fiscal/base/FscException.h"

#include <string>

namespace zv::devices {

// Errors of the device and scale components. `Classe` is the name written before the message in the
// device log ("Exception: Porta não definida"); the file channel's stream mode reports "EStreamError".
class EFscDeviceErro : public zv::base::EFscException {
public:
    explicit EFscDeviceErro(const std::string &mensagem, std::string classe = "Exception")
        : zv::base::EFscException(mensagem), classe_(std::move(classe)) {}
    const std::string &Classe() const { return classe_; }

private:
    std::string classe_;
};

// A read that saw no answer within its time-out; the scale turns it into -9.
class EFscDeviceTimeout : public EFscDeviceErro {
public:
    explicit EFscDeviceTimeout(const std::string &mensagem) : EFscDeviceErro(mensagem) {}
};

} // namespace zv::devices
