/*
 * Runs a scale through one device and one replaceable model driver. A reading goes from the
 * component to the driver, which sends a request, pauses, reads the reply and turns it into a
 * weight or a negative status, keeping both reply and weight as the last reading. With monitoring
 * on, a host timer instead picks up bytes the scale sent without a request. The driver works on
 * the component's device, so the device must exist before the driver and outlive it.
 */
#include "devices/FscBAL.h"

#include "devices/BALRegras.h"
#include "devices/DeviceTexto.h"
#include "devices/FscBALModelos.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zv::devices {

using namespace texto;
using namespace bal;

// ---------------------------------------------------------------------------------------------------
// Base driver: the generic model.

TFscBALClass::TFscBALClass(TFscBAL *AOwner) {
    if (!AOwner)
        throw EFscDeviceErro("Essa Classe deve ser instanciada por TFscBAL");
    // The driver borrows the device. SetDefaultValues runs on it whenever a driver is built, so
    // changing the model calls it again.
    fpDevice = &AOwner->Device();
    fpDevice->SetDefaultValues();
}

void TFscBALClass::GravaLog(const std::string &AString, bool Traduz) {
    if (fpArqLOG.empty())
        return;
    GravarLinhaLog(fpArqLOG, AString, Traduz);
}

void TFscBALClass::pausa(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TFscBALClass::Ativar() {
    if (fpAtivo)
        return;
    const std::string linha(80, '-');
    // Logged before the port is opened, so a failed opening still leaves its heading in the log.
    GravaLog("\r\n" + linha + "\r\n" + "ATIVAR - " + AgoraDataHora() + " - Modelo: " + fpModeloStr +
             " - Porta: " + fpDevice->Porta() + std::string(9, ' ') +
             "Device: " + fpDevice->DeviceToString(false) + "\r\n" + linha + "\r\n");
    // With an empty port the driver becomes active without opening the device. If opening throws,
    // fpAtivo stays false.
    if (!fpDevice->Porta().empty())
        fpDevice->Ativar();
    fpAtivo = true;
    fpUltimaResposta.clear();
    fpUltimoPesoLido = 0;
}

void TFscBALClass::Desativar() {
    if (!fpAtivo)
        return;
    if (!fpDevice->Porta().empty())
        fpDevice->Desativar();
    fpAtivo = false;
}

void TFscBALClass::enviarPedido(const std::string &pedido, bool limpar) {
    GravaLog(" - " + AgoraHora() + " TX -> " + pedido, true);
    // Purging before sending keeps leftovers of an earlier reply from being taken as the answer to
    // this request.
    if (limpar)
        fpDevice->Limpar();
    fpDevice->EnviaString(pedido);
}

void TFscBALClass::SolicitarPeso() {
    enviarPedido(std::string(1, ENQ));
}

void TFscBALClass::gravarLogLeitura() {
    GravaLog(std::string(14, ' ') + "UltimoPesoLido: " + NumeroParaTexto(fpUltimoPesoLido) +
                 " - Resposta: " + fpUltimaResposta,
             true);
}

// Failures do not leave this method as exceptions derived from std::exception: they are logged and
// become kPesoFalhou. The last reading is reset first, so an old weight cannot pass for a new one.
void TFscBALClass::LeSerial(int MillisecTimeOut) {
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, "");
        GravaLog(" - " + AgoraHora() + " RX <- " + fpUltimaResposta, true);
        fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
    } catch (const std::exception &e) {
        gravarErroLeitura(e);
        fpUltimoPesoLido = kPesoFalhou;
    }
    gravarLogLeitura();
}

void TFscBALClass::gravarErroLeitura(const std::exception &e) {
    GravaLog(" - " + AgoraHora() + " Erro: " + e.what());
}

// Repeats only while the result is -1 (unstable); a weight, 0, -2, -9 or -10 ends the loop. A
// time-out of 0 returns -1 without reading.
double TFscBALClass::AguardarRespostaPeso(int MillisecTimeOut, bool SolicitarPrimeiro) {
    using Relogio = std::chrono::steady_clock;
    const auto prazo = Relogio::now() + std::chrono::milliseconds(MillisecTimeOut);
    double W = -1;
    while (W == -1 && Relogio::now() < prazo) {
        if (SolicitarPrimeiro) {
            SolicitarPeso();
            pausa(200);
        }
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now()).count();
        // Each read is given at least 1000 ms: with 300 ms left it still gets 1000, so the call
        // can last longer than MillisecTimeOut.
        LeSerial(std::max<int>(1000, static_cast<int>(resta)));
        W = fpUltimoPesoLido;
    }
    return W;
}

double TFscBALClass::LePeso(int MillisecTimeOut) {
    // The choice rests on the model text: a driver that keeps "Generica" retries unstable weights,
    // others read once.
    if (fpModeloStr == "Generica")
        return AguardarRespostaPeso(MillisecTimeOut, true);
    SolicitarPeso();
    pausa(200);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TFscBALClass::InterpretarRepostaPeso(const std::string &aResposta) {
    if (aResposta.empty())
        return 0;
    std::string campo;
    if (fpPosIni == 0 && fpPosFim == 0) {
        // No window given: the weight is the whole reply without its framing bytes and unit.
        campo = Aparar(aResposta);
        // Each pass searches a fresh lower-case copy because erasing shifts the positions. "1.234
        // KG" becomes "1.234 " and, trimmed again, "1.234".
        for (auto p = Minusculas(campo).find("kg"); p != std::string::npos; p = Minusculas(campo).find("kg"))
            campo.erase(p, 2);
        campo = Aparar(campo);
    } else {
        // fpPosFim serves as a count, not an end position: 3 and 6 take positions 3 to 8.
        campo = Aparar(Copiar(aResposta, fpPosIni, fpPosFim));
    }
    if (campo.empty())
        return 0;
    // The comma must become a point before RegraNumero: "1,234" gives 1.234, and "01234" is
    // divided by 1000 to the same value. Text that is no number falls to the status letters, and
    // to 0 if none matches.
    campo = Normalizar(campo);
    double v = 0;
    if (RegraNumero(campo, 1000, v))
        return v;
    return LetrasStatus(campo);
}

// ---------------------------------------------------------------------------------------------------
// The component.

TFscBAL::TFscBAL() : fsDevice(std::make_unique<TFscDevice>()) {
    fsDevice->SetPorta("COM1");
    fsDevice->SetTimeOut(1);
    fsBAL = CriarDriverBAL(balNenhum, this);
}

TFscBAL::~TFscBAL() {
    // An exception leaving a destructor would end the program.
    try {
        Desativar();
    } catch (...) {
    }
    if (fsTimer && fsDevice->Host())
        fsDevice->Host()->PararTimer(fsTimer);
}

void TFscBAL::SetModelo(TFscBALModelo AValue) {
    if (AValue == fsModelo)
        return;
    if (fsAtivo)
        throw EFscDeviceErro("Não é possível mudar o Modelo com FscBAL Ativo");
    // The log path and the window live in the driver, so they are saved before it is destroyed.
    const std::string arqLog = fsBAL ? fsBAL->ArqLOG() : std::string();
    const int posIni = fsBAL ? fsBAL->PosIni() : 0;
    const int posFim = fsBAL ? fsBAL->PosFim() : 0;
    fsBAL.reset();
    fsBAL = CriarDriverBAL(AValue, this);
    fsBAL->SetArqLOG(arqLog);
    if (fsPosIniDefinida)
        fsBAL->SetPosIni(posIni);
    if (fsPosFimDefinida)
        fsBAL->SetPosFim(posFim);
    fsModelo = AValue;
}

void TFscBAL::SetPosIni(int v) {
    fsBAL->SetPosIni(v);
    fsPosIniDefinida = true;
}

void TFscBAL::SetPosFim(int v) {
    fsBAL->SetPosFim(v);
    fsPosFimDefinida = true;
}

void TFscBAL::Ativar() {
    if (fsAtivo)
        return;
    fsBAL->Ativar();
    // Must be set before SetIntervalo, since aplicarTimer starts the timer only when fsAtivo is
    // true.
    fsAtivo = true;
    SetIntervalo(fsIntervalo);
}

void TFscBAL::Desativar() {
    if (!fsAtivo)
        return;
    // The timer stops first, so monitoring cannot read from a port being closed.
    if (fsTimer && fsDevice->Host())
        fsDevice->Host()->PararTimer(fsTimer);
    fsTimer = 0;
    fsBAL->Desativar();
    fsAtivo = false;
}

// Opens the scale if needed and closes it again afterwards. OnLePeso runs before the restoring, so
// a monitoring change made inside it is overwritten.
double TFscBAL::LePeso(int MillisecTimeOut) {
    const bool estavaAtivo = fsAtivo;
    const bool monitorava = fsMonitorarBalanca;
    // The previous state comes back on every path, an error included.
    struct Restaura {
        TFscBAL &b;
        bool ativo, monitorar;
        ~Restaura() {
            try {
                // Closing comes before restoring the monitoring flag, so a scale opened just for
                // this reading does not start a timer.
                if (!ativo)
                    b.Desativar();
                b.SetMonitorarBalanca(monitorar);
            } catch (...) {
            }
        }
    } restaura{*this, estavaAtivo, monitorava};
    // Monitoring is suspended so that the timer cannot consume the reply this call waits for.
    SetMonitorarBalanca(false);
    if (!fsAtivo)
        Ativar();
    const double peso = fsBAL->LePeso(MillisecTimeOut);
    if (OnLePeso)
        OnLePeso(fsBAL->UltimoPesoLido(), fsBAL->UltimaResposta());
    return peso;
}

void TFscBAL::SetMonitorarBalanca(bool v) {
    fsMonitorarBalanca = v;
    SetIntervalo(fsIntervalo);
}

void TFscBAL::SetIntervalo(int v) {
    fsIntervalo = v;
    aplicarTimer();
}

// Stops the current timer before starting another, so at most one runs. An interval of 0 or less
// leaves monitoring without a timer.
void TFscBAL::aplicarTimer() {
    IDeviceHost *host = fsDevice->Host();
    if (fsTimer && host)
        host->PararTimer(fsTimer);
    fsTimer = 0;
    if (host && fsMonitorarBalanca && fsAtivo && fsIntervalo > 0)
        fsTimer = host->IniciarTimer(fsIntervalo, [this] { monitorar(); });
}

// No request is sent here; it reads only when bytes are already waiting. The timer is off during
// the read and the callback, so neither can be re-entered by it, and the next interval counts from
// their end.
void TFscBAL::monitorar() {
    IDeviceHost *host = fsDevice->Host();
    if (fsTimer && host)
        host->PararTimer(fsTimer);
    fsTimer = 0;
    if (fsDevice->Ativo() && fsDevice->BytesParaLer() > 0) {
        fsBAL->LeSerial(500);
        if (OnLePeso)
            OnLePeso(fsBAL->UltimoPesoLido(), fsBAL->UltimaResposta());
    }
    aplicarTimer();
}

} // namespace zv::devices
