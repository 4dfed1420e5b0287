/*
 * Passes connect, disconnect, send and read to callbacks supplied by the caller. Connecting and
 * disconnecting run the base class first and the callback after it, and a callback that is not set
 * is skipped. Reading repeats its callback until enough bytes, the terminator or the deadline is
 * reached.
 */
#include "devices/FscDeviceHook.h"

#include "devices/DeviceTexto.h"

#include <algorithm>
#include <chrono>

namespace zv::devices {

void TFscDeviceHook::Conectar(const std::string &APorta, int ATimeOutMilissegundos) {
    TFscDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    if (HookAtivar)
        HookAtivar(APorta, fpOwner->DeviceToString(false));
}

void TFscDeviceHook::Desconectar(bool IgnorarErros) {
    TFscDeviceClass::Desconectar(IgnorarErros);
    if (HookDesativar)
        HookDesativar(fpPorta);
}

void TFscDeviceHook::EnviaString(const std::string &AString) {
    if (!HookEnviaString)
        return;
    GravaLog("  TFscDeviceHook.EnviaString");
    HookEnviaString(AString);
}

std::string TFscDeviceHook::LeString(int ATimeOutMilissegundos, int NumBytes, const std::string &Terminador) {
    std::string resultado;
    if (!HookLeString)
        return resultado;
    // At least one byte is wanted: with NumBytes 0 the loop asks for 1 and goes on until something
    // arrives or time runs out.
    size_t minimo = static_cast<size_t>(std::max(NumBytes, 1));
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeOutMilissegundos);
    do {
        std::string pedaco;
        HookLeString(static_cast<int>(minimo), ATimeOutMilissegundos, pedaco);
        if (!Terminador.empty() && texto::TerminaCom(pedaco, Terminador)) {
            pedaco.erase(pedaco.size() - Terminador.size());
            // A minimum of 0 ends the loop even when fewer bytes came than asked: "OK;" with
            // terminator ";" returns "OK".
            minimo = 0;
        }
        resultado += pedaco;
    } while (resultado.size() < minimo && std::chrono::steady_clock::now() < prazo);
    return resultado;
}

} // namespace zv::devices
