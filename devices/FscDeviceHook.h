/*
 * Declares a channel that does no port input or output itself and works through four callbacks,
 * which the caller sets on the object.
 */
#pragma once

#include "devices/FscDevice.h"

namespace zv::devices {

// Ports beginning "DLL": every operation goes to the caller's hooks.
class TFscDeviceHook : public TFscDeviceClass {
public:
    explicit TFscDeviceHook(TFscDevice *AOwner) : TFscDeviceClass(AOwner) {}
    const char *NomeClasse() const override { return "TFscDeviceHook"; }

    void Conectar(const std::string &APorta, int ATimeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    void EnviaString(const std::string &AString) override;
    std::string LeString(int ATimeOutMilissegundos, int NumBytes, const std::string &Terminador) override;

    // While one of these is empty its step is skipped, and LeString then returns an empty string.
    TFscDeviceHookAtivar HookAtivar;
    TFscDeviceHookDesativar HookDesativar;
    TFscDeviceHookEnviaString HookEnviaString;
    TFscDeviceHookLeString HookLeString;
};

} // namespace zv::devices
