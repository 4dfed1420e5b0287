/*
 * Gives the different kinds of port one interface, so calling code can connect, send, read and
 * disconnect without knowing which kind it holds. A derived channel replaces the virtual methods
 * it needs and inherits the rest. The port string and the device pointer sit in the base, where
 * derived classes reach them, and errors passed to DoException are logged before they reach the
 * caller.
 */
#pragma once

#include "devices/DeviceErro.h"

#include <cstdint>
#include <string>

namespace zv::devices {

class TFscDevice;

// A channel of the device component: the operations every kind of port offers, with harmless defaults.
// Each channel replaces only what its kind of port does.
class TFscDeviceClass {
public:
    explicit TFscDeviceClass(TFscDevice *AOwner);
    virtual ~TFscDeviceClass() = default;
    TFscDeviceClass(const TFscDeviceClass &) = delete;
    TFscDeviceClass &operator=(const TFscDeviceClass &) = delete;

    virtual const char *NomeClasse() const { return "TFscDeviceClass"; }

    virtual int MaxSendBandwidth() const { return 0; }
    virtual int TimeOutMilissegundos() const { return 100; }
    virtual void SetMaxSendBandwidth(int) {}
    virtual void SetTimeOutMilissegundos(int) {}
    virtual void Conectar(const std::string &APorta, int ATimeOutMilissegundos);
    virtual void Desconectar(bool IgnorarErros = true);
    virtual bool EmLinha(int) { return true; }
    virtual int BytesParaLer() { return 0; }
    virtual void EnviaString(const std::string &) {}
    // Goes through the virtual EnviaString, so a channel that overrides only that one sends single
    // bytes too.
    virtual void EnviaByte(uint8_t AByte) { EnviaString(std::string(1, static_cast<char>(AByte))); }
    virtual std::string LeString(int, int, const std::string &) { return {}; }
    virtual uint8_t LeByte(int ATimeOutMilissegundos);
    virtual void Limpar();

    void GravaLog(const std::string &AString, bool Traduz = false);
    // Throws a copy typed as E, the static type at the call, so callers can still catch that
    // specific class.
    template <class E> [[noreturn]] void DoException(const E &e) {
        GravaLog(e.Classe() + ": " + e.what());
        throw e;
    }

    TFscDevice &Owner() const { return *fpOwner; }
    const std::string &Porta() const { return fpPorta; }

protected:
    TFscDevice *fpOwner;
    std::string fpPorta;
};

} // namespace zv::devices
