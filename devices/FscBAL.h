#pragma once

#include "devices/FscDevice.h"
#include "fiscal/base/FscComponent.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace zv::devices {

// Stored as the integer PARAMETROS.BALANCA_MODELO.
enum TFscBALModelo {
    balNenhum,
    balFilizola,
    balToledo,
    balToledo2090,
    balToledo2180,
    balUrano,
    balLucasTec,
    balMagna,
    balDigitron,
    balMagellan,
    balUranoPOP,
    balLider,
    balRinnert,
    balMuller,
    balSaturno,
    balAFTS,
    balGenerica,
    balLibratek,
    balMicheletti,
    balAlfa,
    balToledo9091_8530_8540,
    balWeightechWT1000,
    balMarelCG62XL,
    balWeightechWT3000_ABS,
    balToledo2090N,
    balToledoBCS21,
    balPrecision,
    balDigitron_UL,
    balLibratekWT3000IR,
    balToledoTi420,
    balWeightechWT27R_ETH,
    balCapital,
    balMarte,
    balLenkeLK2500,
};

// Results of a reading besides a weight in kilograms (above 0).
constexpr double kPesoNenhum = 0;       // nothing on the scale, or an unreadable reply
constexpr double kPesoInstavel = -1;    // weight not stable
constexpr double kPesoNegativo = -2;    // negative weight
constexpr double kPesoFalhou = -9;      // the read failed or timed out
constexpr double kPesoSobrecarga = -10; // overload

using TFscBALLePeso = std::function<void(double Peso, const std::string &Resposta)>;

class TFscBAL;

// The driver of one scale model: the request, the reading cycle and the reply rule. This base class is
// the generic model: it asks with ENQ and takes the weight from the reply's window PosIni/PosFim.
class TFscBALClass {
public:
    explicit TFscBALClass(TFscBAL *AOwner);
    virtual ~TFscBALClass() = default;
    TFscBALClass(const TFscBALClass &) = delete;
    TFscBALClass &operator=(const TFscBALClass &) = delete;

    virtual double AguardarRespostaPeso(int MillisecTimeOut, bool SolicitarPrimeiro);
    virtual void Ativar();
    virtual void Desativar();
    virtual void SolicitarPeso();
    virtual void LeSerial(int MillisecTimeOut);
    virtual double LePeso(int MillisecTimeOut);
    virtual double InterpretarRepostaPeso(const std::string &aResposta);

    const std::string &ModeloStr() const { return fpModeloStr; }
    bool Ativo() const { return fpAtivo; }
    void SetAtivo(bool b) { b ? Ativar() : Desativar(); }
    const std::string &ArqLOG() const { return fpArqLOG; }
    void SetArqLOG(const std::string &v) { fpArqLOG = v; }
    int PosIni() const { return fpPosIni; }
    void SetPosIni(int v) { fpPosIni = v; }
    int PosFim() const { return fpPosFim; }
    void SetPosFim(int v) { fpPosFim = v; }
    const std::string &UltimaResposta() const { return fpUltimaResposta; }
    double UltimoPesoLido() const { return fpUltimoPesoLido; }

protected:
    void GravaLog(const std::string &AString, bool Traduz = false);
    // The request line of the log and the purge before a request.
    void enviarPedido(const std::string &pedido, bool limpar = true);
    // The reason a read failed, so the log says more than -9.
    void gravarErroLeitura(const std::exception &e);
    // The line that closes a read in the log.
    virtual void gravarLogLeitura();
    void pausa(int ms);

    TFscDevice *fpDevice;
    bool fpAtivo = false;
    std::string fpModeloStr = "Generica";
    double fpUltimoPesoLido = 0;
    std::string fpUltimaResposta;
    std::string fpArqLOG;
    int fpPosIni = 0;
    int fpPosFim = 0;
};

// The till's scale: one device for the port and one driver of the chosen model.
class TFscBAL : public zv::base::TFscComponent {
public:
    TFscBAL();
    ~TFscBAL();
    TFscBAL(const TFscBAL &) = delete;
    TFscBAL &operator=(const TFscBAL &) = delete;

    void Ativar();
    void Desativar();
    double LePeso(int MillisecTimeOut = 3000);
    void SolicitarPeso() { fsBAL->SolicitarPeso(); }
    double InterpretarRepostaPeso(const std::string &aResposta) {
        return fsBAL->InterpretarRepostaPeso(aResposta);
    }

    TFscBALModelo Modelo() const { return fsModelo; }
    void SetModelo(TFscBALModelo AValue);
    const std::string &Porta() const { return fsDevice->Porta(); }
    void SetPorta(const std::string &v) { fsDevice->SetPorta(v); }
    int Intervalo() const { return fsIntervalo; }
    void SetIntervalo(int v);
    bool MonitorarBalanca() const { return fsMonitorarBalanca; }
    void SetMonitorarBalanca(bool v);
    const std::string &ArqLOG() const { return fsBAL->ArqLOG(); }
    void SetArqLOG(const std::string &v) { fsBAL->SetArqLOG(v); }
    int PosIni() const { return fsBAL->PosIni(); }
    void SetPosIni(int v);
    int PosFim() const { return fsBAL->PosFim(); }
    void SetPosFim(int v);
    TFscDevice &Device() { return *fsDevice; }
    TFscBALLePeso OnLePeso;

    double UltimoPesoLido() const { return fsBAL->UltimoPesoLido(); }
    const std::string &UltimaResposta() const { return fsBAL->UltimaResposta(); }
    bool Ativo() const { return fsAtivo; }
    void SetAtivo(bool v) { v ? Ativar() : Desativar(); }
    TFscBALClass &BAL() { return *fsBAL; }
    const std::string &ModeloStr() const { return fsBAL->ModeloStr(); }

    // The host whose timer drives the monitoring; borrowed, may be null (no monitoring).
    void SetHost(IDeviceHost *h) { fsDevice->SetHost(h); }

private:
    void aplicarTimer();
    void monitorar();

    std::unique_ptr<TFscDevice> fsDevice;
    std::unique_ptr<TFscBALClass> fsBAL;
    TFscBALModelo fsModelo = balNenhum;
    bool fsAtivo = false;
    bool fsMonitorarBalanca = false;
    int fsIntervalo = 200;
    int fsTimer = 0;
    // Reading windows set by the caller; a window a driver chose itself never passes to the next one.
    bool fsPosIniDefinida = false;
    bool fsPosFimDefinida = false;
};

} // namespace zv::devices
