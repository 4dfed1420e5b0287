/*
 * Routes the open, send, read and close calls of one peripheral to a channel object chosen from
 * its port text. SetPorta deduces the type, SetDeviceType checks it and points fsDeviceAtivo at
 * the matching channel, and Ativar connects that channel with the port and the time-out. Sends and
 * reads then go through the same pointer and are logged here. The channels are built once and live
 * as long as the device, so a change of port only moves the pointer, and serial parameters and
 * hooks survive it. The port must be set before Ativar and cannot change while active.
 */
#include "devices/FscDevice.h"

#include "devices/DeviceTexto.h"
#include "devices/FscDeviceHook.h"
#include "devices/FscDeviceLPT.h"
#include "devices/FscDeviceRaw.h"
#include "devices/FscDeviceTCP.h"
#include "devices/FscDeviceWinUSB.h"
#include "devices/PortasSistema.h"
#include "platform/os/CodePage.h"

#include <algorithm>

namespace zv::devices {

using namespace texto;

// The table is indexed by the enum value, so its order must follow TFscDeviceType and a new type
// needs a name at the same place. Keep the two-letter prefix on new names: Ativar skips two
// characters, turning "dtSerial" into "Serial".
const char *NomeDeviceType(TFscDeviceType t) {
    static const char *const nomes[] = {"dtNenhum",     "dtFile", "dtSerial", "dtParallel", "dtTCP",
                                        "dtRawPrinter", "dtHook", "dtUSB",    "dtBlueTooth"};
    return nomes[t];
}

namespace {

// Compared with the port as typed, not in capitals, because Linux paths are case-sensitive.
constexpr const char *kPrefixosSerial[] = {"/dev/ttyS",   "/dev/ttyUSB", "/dev/ttyACM",
                                           "/dev/ttyAMA", "/dev/pts/",   "/dev/serial/"};
constexpr const char *kPrefixosParalela[] = {"/dev/usb/lp", "/dev/lp"};

// N comes from the array itself, so a prefix can be added to a table without touching the callers.
template <size_t N> bool comecaComAlgum(const std::string &s, const char *const (&prefixos)[N]) {
    return std::any_of(std::begin(prefixos), std::end(prefixos),
                       [&](const char *p) { return ComecaCom(s, p); });
}

} // namespace

// The channels receive this before the port, time-out and log members are initialised, since those
// are declared after them. Their constructors should therefore keep the pointer and not call back
// into the device.
TFscDevice::TFscDevice()
    : fsDeviceNenhum(std::make_unique<TFscDeviceClass>(this)),
      fsDeviceSerial(std::make_unique<TFscDeviceSerial>(this)),
      fsDeviceTCP(std::make_unique<TFscDeviceTCP>(this)), fsDeviceLPT(std::make_unique<TFscDeviceLPT>(this)),
      fsDeviceHook(std::make_unique<TFscDeviceHook>(this)),
      fsDeviceRaw(std::make_unique<TFscDeviceRaw>(this)),
      fsDeviceWinUSB(std::make_unique<TFscDeviceWinUSB>(this)) {
    // The plain base class serves as the inert channel. The methods below use fsDeviceAtivo
    // without a null test, so it must point at some channel from here on.
    fsDeviceAtivo = fsDeviceNenhum.get();
    SetDefaultValues();
}

TFscDevice::~TFscDevice() {
    GravaLog("Destroy");
    if (fsAtivo) {
        // An exception leaving a destructor ends the program, so a failure to close is swallowed.
        try {
            fsDeviceAtivo->Desconectar(true);
        } catch (...) {
        }
    }
}

// Never returns null: dtNenhum and dtBlueTooth fall through to the inert channel. Files and
// parallel ports share one channel because both are written through a path.
TFscDeviceClass *TFscDevice::canalDoTipo(TFscDeviceType t) const {
    switch (t) {
    case dtFile:
    case dtParallel:
        return fsDeviceLPT.get();
    case dtSerial:
        return fsDeviceSerial.get();
    case dtTCP:
        return fsDeviceTCP.get();
    case dtRawPrinter:
        return fsDeviceRaw.get();
    case dtHook:
        return fsDeviceHook.get();
    case dtUSB:
        return fsDeviceWinUSB.get();
    default:
        return fsDeviceNenhum.get();
    }
}

void TFscDevice::SetDefaultValues() {
    GravaLog("SetDefaultValues");
    fsDeviceSerial->ValoresPadroes();
    fsPosImp = TPoint{};
}

// The first match wins, so the order decides: "COM1.TXT" is a file because the suffix is tested
// before "COM", and "/dev/lp0" is parallel because its prefix is tested before the general slash
// test. A print queue whose name starts with "COM" counts as serial unless written with "RAW:".
// Text that matches nothing, the empty string included, gives dtNenhum.
TFscDeviceType TFscDevice::DeduzirTipoPorta(const std::string &APorta) {
    GravaLog("DeduzirTipoPorta(" + APorta + ")");
    const std::string &P = APorta;
    const std::string U = Maiusculas(P);
    TFscDeviceType t = dtNenhum;
    if (P == "*")
        t = dtRawPrinter;
    else if (ComecaCom(U, "NULL"))
        t = dtNenhum;
    else if (ComecaCom(U, "TCP:"))
        t = dtTCP;
    else if (ComecaCom(U, "RAW:"))
        t = dtRawPrinter;
    else if (ComecaCom(U, "BTH:"))
        t = dtBlueTooth;
    else if (TerminaCom(U, ".TXT"))
        t = dtFile;
    else if (ComecaCom(U, "FILE:"))
        t = dtFile;
    else if (ComecaCom(U, "LPT"))
        t = dtParallel;
    else if (ComecaCom(U, "COM"))
        t = dtSerial;
    else if (ComecaCom(P, "\\\\.\\"))
        t = dtSerial;
    else if (ComecaCom(U, "DLL"))
        t = dtHook;
    else if (ComecaCom(U, "USB"))
        t = dtUSB;
    else if (ComecaCom(Minusculas(P), "\\\\?\\usb"))
        t = dtUSB;
    else if (comecaComAlgum(P, kPrefixosSerial))
        t = dtSerial;
    else if (comecaComAlgum(P, kPrefixosParalela))
        t = dtParallel;
    else if (!P.empty() && fsDeviceRaw->GetLabelPrinterIndex(P) >= 0)
        t = dtRawPrinter;
    else if (P.find('\\') != std::string::npos || P.find('/') != std::string::npos)
        t = dtFile;
    if (TemArqLog())
        GravaLog(std::string("  ") + NomeDeviceType(t));
    return t;
}

// Only LPT and COM names are put in capitals: " com3 " is trimmed, stored as "COM3" and becomes
// dtSerial, while a path keeps its case. With the device active it throws before anything is
// stored.
void TFscDevice::SetPorta(const std::string &AValue) {
    if (AValue == fsPorta)
        return;
    GravaLog("SetPorta(" + AValue + ")");
    if (fsAtivo)
        DoException(EFscDeviceErro("Não é possível mudar a Porta com o Dispositivo Ativo"));
    std::string v = Aparar(AValue);
    const std::string u = Maiusculas(v);
    if (ComecaCom(u, "LPT") || ComecaCom(u, "COM"))
        v = u;
    // Must be stored before the type is set, because SetDeviceType deduces again from fsPorta to
    // check the value it gets.
    fsPorta = v;
    SetDeviceType(DeduzirTipoPorta(fsPorta));
}

// Lets a caller override the deduced type within limits. TCP, raw, hook, USB and Bluetooth must
// agree with the port, while file and serial may replace each other: "/dev/rfcomm0" is deduced as
// a file by its slash, yet may be set to dtSerial. Parallel and dtNenhum are taken without a
// check.
void TFscDevice::SetDeviceType(TFscDeviceType AValue) {
    if (AValue == fsDeviceType)
        return;
    if (TemArqLog())
        GravaLog(std::string("SetDeviceType(") + NomeDeviceType(AValue) + ")");
    bool aceito = true;
    switch (AValue) {
    case dtTCP:
    case dtRawPrinter:
    case dtHook:
    case dtUSB:
    case dtBlueTooth:
        aceito = DeduzirTipoPorta(fsPorta) == AValue;
        break;
    case dtFile:
    case dtSerial: {
        const TFscDeviceType d = DeduzirTipoPorta(fsPorta);
        aceito = d == dtFile || d == dtSerial;
        break;
    }
    default:
        break;
    }
    if (!aceito)
        DoException(EFscDeviceErro("Tipo de dispositivo informado não condiz com o valor da Porta"));
    // Reached only when the type is accepted, since DoException does not return. Type and channel
    // change together, so a refusal leaves the previous pair in place.
    fsDeviceType = AValue;
    fsDeviceAtivo = canalDoTipo(AValue);
}

void TFscDevice::Ativar() {
    if (fsAtivo)
        return;
    GravaLog(std::string("Ativar - Porta ") + (NomeDeviceType(fsDeviceType) + 2) + ": " + fsPorta);
    // dtNenhum is also the result for unrecognised text, so it passes only when the port says
    // "NULL" explicitly.
    if (fsPorta.empty() || (fsDeviceType == dtNenhum && !ComecaCom(Maiusculas(fsPorta), "NULL")))
        DoException(EFscDeviceErro("Porta não definida"));
    fsDeviceAtivo->Conectar(fsPorta, fsTimeOutMilissegundos);
    // Set only after Conectar returns: if it throws, the device stays inactive and neither
    // Desativar nor the destructor tries to close it.
    fsAtivo = true;
}

// Errors on closing are dropped and the device counts as inactive regardless, so the port can be
// changed or opened again.
void TFscDevice::Desativar() {
    if (!fsAtivo)
        return;
    GravaLog("Desativar");
    try {
        fsDeviceAtivo->Desconectar(true);
    } catch (...) {
    }
    fsAtivo = false;
}

void TFscDevice::EnviaString(const std::string &AString) {
    GravaLog("EnviaString(" + AString + ")", true);
    fsDeviceAtivo->EnviaString(AString);
}

void TFscDevice::EnviaByte(uint8_t AByte) {
    GravaLog("EnviaByte(" + std::to_string(AByte) + ")");
    fsDeviceAtivo->EnviaByte(AByte);
}

// A time-out of zero or less means the device's own, so LeString() with its defaults waits by
// fsTimeOutMilissegundos, 3000 ms unless changed.
std::string TFscDevice::LeString(int ATimeOutMilissegundos, int NumBytes, const std::string &Terminador) {
    const int to = ATimeOutMilissegundos <= 0 ? fsTimeOutMilissegundos : ATimeOutMilissegundos;
    GravaLog("LeString(" + std::to_string(to) + ", " + std::to_string(NumBytes) + ", " + Terminador + ")",
             true);
    std::string r;
    try {
        r = fsDeviceAtivo->LeString(to, NumBytes, Terminador);
    } catch (const EFscDeviceTimeout &e) {
        // DoException throws a copy typed by its template argument, so a time-out needs its own
        // catch to reach the caller still as EFscDeviceTimeout.
        DoException(e);
    } catch (const EFscDeviceErro &e) {
        DoException(e);
    } catch (const std::exception &e) {
        GravaLog(std::string("Exception: ") + e.what());
        throw;
    }
    GravaLog("  " + r, true);
    return r;
}

uint8_t TFscDevice::LeByte(int ATimeOutMilissegundos) {
    const int to = ATimeOutMilissegundos < 1 ? fsTimeOutMilissegundos : ATimeOutMilissegundos;
    GravaLog("LeByte(" + std::to_string(to) + ")");
    uint8_t b = 0;
    try {
        b = fsDeviceAtivo->LeByte(to);
    } catch (const EFscDeviceTimeout &e) {
        DoException(e);
    } catch (const EFscDeviceErro &e) {
        DoException(e);
    }
    GravaLog("  " + std::to_string(b));
    return b;
}

void TFscDevice::Limpar() {
    GravaLog("Limpar");
    fsDeviceAtivo->Limpar();
}

int TFscDevice::BytesParaLer() {
    const int n = fsDeviceAtivo->BytesParaLer();
    GravaLog("BytesParaLer: " + std::to_string(n));
    return n;
}

bool TFscDevice::EmLinha(int ATimeOutSegundos) {
    GravaLog("EmLinha(" + std::to_string(ATimeOutSegundos) + ")");
    // Callers give seconds and the channel takes milliseconds, with one second as the minimum: 0
    // becomes 1000 and 2 becomes 2000.
    const bool r = fsDeviceAtivo->EmLinha(std::max(ATimeOutSegundos, 1) * 1000);
    GravaLog(std::string("  ") + (r ? "True" : "False"));
    return r;
}

void TFscDevice::ImprimePos(int Linha, int Coluna, const std::string &AString) {
    if (AString.empty() || Linha < 0 || Coluna < 0)
        return;
    std::string prefixo;
    // Paper cannot go back, so an earlier line means a new page. Eject sends at once and zeroes X,
    // and the next test then feeds down from the top.
    if (Linha < fsPosImp.X)
        Eject();
    if (Linha > fsPosImp.X) {
        prefixo += std::string(static_cast<size_t>(Linha - fsPosImp.X), '\n');
        fsPosImp.X = Linha;
    }
    // An earlier column is reached by returning to the margin and spacing forward again: from
    // column 7 to 3 is a carriage return and three spaces.
    if (Coluna < fsPosImp.Y) {
        prefixo += '\r';
        fsPosImp.Y = 0;
    }
    if (Coluna > fsPosImp.Y) {
        prefixo += std::string(static_cast<size_t>(Coluna - fsPosImp.Y), ' ');
        fsPosImp.Y = Coluna;
    }
    EnviaString(prefixo + AString);
    fsPosImp.Y += static_cast<int>(AString.size());
}

void TFscDevice::Eject() {
    EnviaString("\x0C");
    // Only the line is reset. Y stays, so a later ImprimePos to a smaller column still sends its
    // carriage return.
    fsPosImp.X = 0;
}

// The three port searches ask their own channel rather than fsDeviceAtivo, so the port chosen at
// the moment does not matter.
void TFscDevice::AcharPortasSeriais(std::vector<std::string> &AStringList, int UltimaPorta) {
    fsDeviceSerial->AcharPortasSeriais(AStringList, UltimaPorta);
}

void TFscDevice::AcharPortasRAW(std::vector<std::string> &AStringList) {
    fsDeviceRaw->AcharPortasRAW(AStringList);
}

void TFscDevice::AcharPortasUSB(std::vector<std::string> &AStringList) {
    fsDeviceWinUSB->AcharPortasUSB(AStringList);
}

void TFscDevice::DetectarTipoEProtocoloDispositivoUSB(TFscUSBHardwareType &TipoHardware, int &ProtocoloFsc) {
    ProtocoloFsc = 0;
    if (fsDeviceType == dtSerial || fsDeviceType == dtUSB)
        fsDeviceWinUSB->DetectarTipoEProtocoloDispositivoUSB(fsPorta, TipoHardware, ProtocoloFsc);
}

TFscUSBWinDeviceAPI &TFscDevice::WinUSB() {
    return fsDeviceWinUSB->WinUSB();
}

// The USB layer keeps its own log name, so it is passed on to have both write to the same file. An
// empty name turns GravaLog off.
void TFscDevice::SetArqLOG(const std::string &v) {
    if (v == fsArqLOG)
        return;
    fsArqLOG = v;
    fsDeviceWinUSB->WinUSB().SetLogFile(v);
}

std::string TFscDevice::DeviceToString(bool OnlyException) {
    return fsDeviceSerial->ParametrosSerial(OnlyException);
}

// Traduz is for data going to or coming from the device, which may hold control characters; other
// text is only converted from UTF-8 to ANSI.
void TFscDevice::GravaLog(const std::string &AString, bool Traduz) {
    if (fsArqLOG.empty())
        return;
    const std::string texto = Traduz ? TraduzirControles(AString) : platform::os::Utf8ParaAnsi(AString);
    GravarLinhaLog(fsArqLOG, "-- " + AgoraDiaMesHora() + " " + texto, false);
}

// Goes through the setters so that each value lands in the channel that holds it. Choose this
// device's port first: the bandwidth goes to the channel active at the time of the call.
void TFscDevice::Assign(const TFscDevice &Source) {
    SetBaud(Source.Baud());
    SetData(Source.Data());
    SetParity(Source.Parity());
    SetStop(Source.Stop());
    SetMaxBandwidth(Source.MaxBandwidth());
    SetSendBytesCount(Source.SendBytesCount());
    SetSendBytesInterval(Source.SendBytesInterval());
    SetHandShake(Source.HandShake());
    SetSoftFlow(Source.SoftFlow());
    SetHardFlow(Source.HardFlow());
    SetProcessMessages(Source.ProcessMessages());
    SetOnStatus(Source.OnStatus());
    SetHookEnviaString(Source.HookEnviaString());
    SetHookLeString(Source.HookLeString());
    SetHookAtivar(Source.HookAtivar());
    SetHookDesativar(Source.HookDesativar());
}

// Kept per channel, not in the device, so a later change of port type does not carry the value to
// the new channel.
void TFscDevice::SetMaxBandwidth(int v) {
    GravaLog("SetMaxBandwidth(" + std::to_string(v) + ")");
    fsDeviceAtivo->SetMaxSendBandwidth(v);
}

// The default is filled in on first use. A name of blanks is trimmed to empty by SetNomeDocumento
// and so comes back as the default too.
std::string TFscDevice::NomeDocumento() {
    if (fsNomeDocumento.empty())
        fsNomeDocumento = "TFscDevice";
    return fsNomeDocumento;
}

void TFscDevice::SetNomeDocumento(const std::string &v) {
    GravaLog("SetNomeDocumento(" + v + ")");
    fsNomeDocumento = Aparar(v);
}

// The hooks live in the hook channel, so they can be set before a "DLL" port is chosen and stay
// through later port changes.
const TFscDeviceHookAtivar &TFscDevice::HookAtivar() const {
    return fsDeviceHook->HookAtivar;
}
void TFscDevice::SetHookAtivar(TFscDeviceHookAtivar h) {
    fsDeviceHook->HookAtivar = std::move(h);
}
const TFscDeviceHookDesativar &TFscDevice::HookDesativar() const {
    return fsDeviceHook->HookDesativar;
}
void TFscDevice::SetHookDesativar(TFscDeviceHookDesativar h) {
    fsDeviceHook->HookDesativar = std::move(h);
}
const TFscDeviceHookEnviaString &TFscDevice::HookEnviaString() const {
    return fsDeviceHook->HookEnviaString;
}
void TFscDevice::SetHookEnviaString(TFscDeviceHookEnviaString h) {
    fsDeviceHook->HookEnviaString = std::move(h);
}
const TFscDeviceHookLeString &TFscDevice::HookLeString() const {
    return fsDeviceHook->HookLeString;
}
void TFscDevice::SetHookLeString(TFscDeviceHookLeString h) {
    fsDeviceHook->HookLeString = std::move(h);
}

// Whole seconds, rounded down but never below one: 2500 ms gives 2 and 500 ms gives 1.
int TFscDevice::TimeOut() const {
    return std::max(1, fsTimeOutMilissegundos / 1000);
}

void TFscDevice::SetTimeOut(int AValue) {
    const int ms = std::max(AValue, 1) * 1000;
    if (ms == fsTimeOutMilissegundos)
        return;
    GravaLog("SetTimeOut(" + std::to_string(AValue) + ")");
    fsTimeOutMilissegundos = ms;
    // Only the active channel is told; one chosen later gets the time-out from Ativar through
    // Conectar.
    fsDeviceAtivo->SetTimeOutMilissegundos(ms);
}

// Takes the value as given, without the one-second minimum of SetTimeOut, so it is the way to set
// shorter waits.
void TFscDevice::SetTimeOutMilissegundos(int AValue) {
    if (AValue == fsTimeOutMilissegundos)
        return;
    GravaLog("SetTimeOutMilissegundos(" + std::to_string(AValue) + ")");
    fsTimeOutMilissegundos = AValue;
    fsDeviceAtivo->SetTimeOutMilissegundos(AValue);
}

// The default is looked up on first use and then kept; setting an empty folder makes the next call
// look it up again.
std::string TFscDevice::PastaArquivos() {
    if (fsPastaArquivos.empty())
        fsPastaArquivos = PastaArquivosPadrao();
    return fsPastaArquivos;
}

// A list given to SetImpressoras must outlive its use here, since only the pointer is held.
IImpressorasRaw &TFscDevice::Impressoras() {
    return fsImpressoras ? *fsImpressoras : ImpressorasCups();
}

} // namespace zv::devices
