/*
 * Declares the network channel: it owns a SocketTCP, and Conectar fills the host, port and
 * time-out that the sends and their error texts use. The send limit is kept in the socket itself.
 */
#pragma once

#include "devices/FscDeviceClass.h"
#include "devices/SocketTCP.h"

#include <memory>

namespace zv::devices {

// A network device on "TCP:" host ":" port.
class TFscDeviceTCP : public TFscDeviceClass {
public:
    explicit TFscDeviceTCP(TFscDevice *AOwner);
    const char *NomeClasse() const override { return "TFscDeviceTCP"; }

    int MaxSendBandwidth() const override { return fsSocket->LimiteEnvio; }
    int TimeOutMilissegundos() const override { return fsTimeOut; }
    void SetMaxSendBandwidth(int v) override { fsSocket->LimiteEnvio = v; }
    void SetTimeOutMilissegundos(int v) override { fsTimeOut = v; }
    void Conectar(const std::string &APorta, int ATimeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    int BytesParaLer() override { return fsSocket->BytesAguardando(); }
    void EnviaString(const std::string &AString) override;
    void EnviaByte(uint8_t AByte) override;
    std::string LeString(int ATimeOutMilissegundos, int NumBytes, const std::string &Terminador) override;
    uint8_t LeByte(int ATimeOutMilissegundos) override;
    void Limpar() override { fsSocket->Descartar(); }

    SocketTCP &Socket() { return *fsSocket; }
    const std::string &IP() const { return fsIP; }
    const std::string &Porta() const { return fsPorta; }

private:
    std::unique_ptr<SocketTCP> fsSocket;
    std::string fsIP;
    std::string fsPorta;
    // Used until Conectar or SetTimeOutMilissegundos replaces it; sends wait for at least 100 ms
    // whatever it holds, and reads go by their own argument instead.
    int fsTimeOut = 3000;
};

} // namespace zv::devices
