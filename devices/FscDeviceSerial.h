/*
 * Declares the serial channel, which passes reads of single bytes, waiting counts, clearing,
 * limits and time-outs straight to a PortaSerial it owns, and keeps the line settings in fields of
 * its own. Those settings can be changed one by one or together from a text through
 * SetParamsString, and ParamsString gives them back as text. The send limit, the time-out and the
 * status callback live in the PortaSerial, so a change made through Serial() shows here too.
 */
#pragma once

#include "devices/FscDeviceClass.h"
#include "devices/PortaSerial.h"

#include <memory>
#include <string>
#include <vector>

namespace zv::devices {

enum TFscSerialParity { pNone, pOdd, pEven, pMark, pSpace };
enum TFscSerialStop { s1, s1eMeio, s2 };
enum TFscHandShake { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };

const char *NomeParity(TFscSerialParity p);
const char *NomeStop(TFscSerialStop s);
const char *NomeHandShake(TFscHandShake h);

// The serial channel, also the keeper of the serial parameters and of their text form.
class TFscDeviceSerial : public TFscDeviceClass {
public:
    explicit TFscDeviceSerial(TFscDevice *AOwner);
    const char *NomeClasse() const override { return "TFscDeviceSerial"; }

    int MaxSendBandwidth() const override { return fsSerial->LimiteEnvio; }
    int TimeOutMilissegundos() const override { return fsSerial->DeadlockTimeout; }
    void SetMaxSendBandwidth(int v) override { fsSerial->LimiteEnvio = v; }
    void SetTimeOutMilissegundos(int v) override { fsSerial->DeadlockTimeout = v; }
    void Conectar(const std::string &APorta, int ATimeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    bool EmLinha(int ATimeOutMilissegundos) override;
    int BytesParaLer() override { return fsSerial->BytesAguardando(); }
    void EnviaString(const std::string &AString) override;
    void EnviaByte(uint8_t AByte) override;
    std::string LeString(int ATimeOutMilissegundos, int NumBytes, const std::string &Terminador) override;
    uint8_t LeByte(int ATimeOutMilissegundos) override { return fsSerial->LerByte(ATimeOutMilissegundos); }
    void Limpar() override { fsSerial->Descartar(); }

    void ValoresPadroes();
    std::string ParametrosSerial(bool ApenasExcecoes);
    // Passes true for ApenasExcecoes; the other form needs a direct call to
    // ParametrosSerial(false).
    std::string ParamsString() { return ParametrosSerial(true); }
    void SetParamsString(const std::string &Value);

    int Baud() const { return fsBaud; }
    void SetBaud(int v);
    int Data() const { return fsData; }
    void SetData(int v);
    TFscSerialParity Parity() const;
    void SetParity(TFscSerialParity p);
    TFscSerialStop Stop() const;
    void SetStop(TFscSerialStop s);
    TFscHandShake HandShake() const { return fsHandShake; }
    void SetHandShake(TFscHandShake h);
    bool HardFlow() const { return fsHardFlow; }
    void SetHardFlow(bool b);
    bool SoftFlow() const { return fsSoftFlow; }
    void SetSoftFlow(bool b);
    const TFscSerialStatus &OnStatus() const { return fsSerial->OnStatus; }
    // There is one callback slot, so setting a new one replaces the old.
    void SetOnStatus(TFscSerialStatus s) { fsSerial->OnStatus = std::move(s); }
    PortaSerial &Serial() { return *fsSerial; }

    // Appends the serial ports this machine has: "COMn" up to UltimaPorta when its device opens, then
    // the USB and ACM adapters by their device names.
    void AcharPortasSeriais(std::vector<std::string> &AStringList, int UltimaPorta);

private:
    void configurarSerial();

    // The inline methods dereference this without a check, so it must be set before any of them
    // runs; the reference from Serial() is good only while this object holds the port.
    std::unique_ptr<PortaSerial> fsSerial;
    bool fsHardFlow = false;
    bool fsSoftFlow = false;
    TFscHandShake fsHandShake = hsNenhum;
    // Stored as a char while Parity() and SetParity() use TFscSerialParity, so a new enum value
    // needs a letter in both directions.
    char fsParity = 'N';
    int fsData = 8;
    int fsBaud = 9600;
    int fsStop = 0;
};

} // namespace zv::devices
