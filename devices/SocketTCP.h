#pragma once

#include "devices/FluxoFd.h"

#include <string>

namespace zv::devices {

// The TCP socket under the TCP channel.
class SocketTCP : public FluxoFd {
public:
    // Connects within the time-out; raises EFscDeviceErro with the reason.
    void Conectar(const std::string &host, const std::string &porta, int timeoutMs);
    void FecharSocket() { Fechar(); }
};

} // namespace zv::devices
