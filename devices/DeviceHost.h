#pragma once

#include <functional>

namespace zv::devices {

// What the device and scale components need of the program that hosts them: letting its own events
// run while a send waits, and timers that fire on the host's main thread. The Qt program implements it;
// without a host nothing is pumped and no timer runs.
class IDeviceHost {
public:
    virtual ~IDeviceHost() = default;
    virtual void ProcessarMensagens() = 0;
    // Starts a repeating timer; returns its id (above 0).
    virtual int IniciarTimer(int intervaloMs, std::function<void()> aoDisparar) = 0;
    virtual void PararTimer(int id) = 0;
};

} // namespace zv::devices
