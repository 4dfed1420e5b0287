/*
 * Drives a serial port: it keeps the line settings, applies them to the open port, and sends and
 * reads data through a PortaSerial object. Settings may be changed before or after connecting,
 * because configurarSerial does nothing while the port is closed and Conectar runs it after
 * opening. The settings can also be written to and read from a text of KEY=value items, which
 * carries the device's bandwidth and piece settings too. A search routine finds usable ports by
 * trying to open them.
 */
#include "devices/FscDeviceSerial.h"

#include "devices/DeviceTexto.h"
#include "devices/FscDevice.h"
#include "devices/PortasSistema.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace zv::devices {

using namespace texto;

const char *NomeParity(TFscSerialParity p) {
    // Indexed by the enum value with no range check, so the order of names must follow the enum.
    // The two functions below work the same way.
    static const char *const nomes[] = {"pNone", "pOdd", "pEven", "pMark", "pSpace"};
    return nomes[p];
}

const char *NomeStop(TFscSerialStop s) {
    static const char *const nomes[] = {"s1", "s1eMeio", "s2"};
    return nomes[s];
}

const char *NomeHandShake(TFscHandShake h) {
    static const char *const nomes[] = {"hsNenhum", "hsXON_XOFF", "hsRTS_CTS", "hsDTR_DSR"};
    return nomes[h];
}

TFscDeviceSerial::TFscDeviceSerial(TFscDevice *AOwner)
    : TFscDeviceClass(AOwner), fsSerial(std::make_unique<PortaSerial>()) {
    ValoresPadroes();
}

// Writes the fields directly and not through the setters, so resetting neither logs nor touches an
// open port.
void TFscDeviceSerial::ValoresPadroes() {
    fsHardFlow = false;
    fsSoftFlow = false;
    fsHandShake = hsNenhum;
    fsParity = 'N';
    fsData = 8;
    fsBaud = 9600;
    fsStop = 0;
}

void TFscDeviceSerial::Conectar(const std::string &APorta, int ATimeOutMilissegundos) {
    TFscDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    // Releases a port left open by an earlier connection before opening the new one.
    Desconectar(true);
    // This limit also governs writing: the send methods use it, with a minimum of 100 ms.
    fsSerial->DeadlockTimeout = ATimeOutMilissegundos;
    const std::string dispositivo = DispositivoSerial(APorta);
    if (!fsSerial->Conectar(dispositivo)) {
        // Saved before closing, which could replace the error code that the messages below depend
        // on.
        const int erro = fsSerial->UltimoErro;
        fsSerial->FecharPorta();
        if (erro == ENOENT)
            DoException(EFscDeviceErro("Porta " + APorta + " não encontrada"));
        if (erro == ENOTTY)
            DoException(EFscDeviceErro("Porta " + APorta + " (" + dispositivo + ") não é uma porta serial"));
        DoException(EFscDeviceErro("Erro abrindo a porta " + APorta + " (" + dispositivo +
                                   "): " + std::strerror(erro)));
    }
    // If the settings are refused, the port is closed before the error goes on, so a failed
    // connection does not leave it open.
    try {
        configurarSerial();
        Limpar();
    } catch (const EFscDeviceErro &e) {
        fsSerial->FecharPorta();
        DoException(e);
    }
}

void TFscDeviceSerial::Desconectar(bool IgnorarErros) {
    TFscDeviceClass::Desconectar(IgnorarErros);
    fsSerial->FecharPorta();
}

// Only the RTS/CTS and DTR/DSR handshakes have a line to test, read every 10 ms until it is on or
// time runs out. With the others an open port answers true at once. A timeout of 0 still makes one
// test.
bool TFscDeviceSerial::EmLinha(int ATimeOutMilissegundos) {
    if (!fsSerial->Aberto())
        return false;
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeOutMilissegundos);
    for (;;) {
        bool r = true;
        if (fsHandShake == hsRTS_CTS)
            r = fsSerial->CTS();
        else if (fsHandShake == hsDTR_DSR)
            r = fsSerial->DSR();
        if (r || std::chrono::steady_clock::now() >= prazo)
            return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TFscDeviceSerial::EnviaString(const std::string &AString) {
    GravaLog("  TFscDeviceSerial.EnviaString");
    const int total = static_cast<int>(AString.size());
    // Without a configured count the whole text is one piece. For an empty text this is 0, and the
    // loop does not start.
    const int pedaco = fpOwner->SendBytesCount() > 0 ? fpOwner->SendBytesCount() : total;
    int pos = 0;
    int falhas = 0;
    // Sending moves on by the bytes really accepted. With 10 bytes and pieces of 4, if the first
    // call takes only 3, the next piece starts at position 3.
    while (pos < total && falhas < 10) {
        GravaLog("  BytesToSend:" + std::to_string(pedaco));
        const long enviados =
            fsSerial->Enviar(AString.substr(static_cast<size_t>(pos), static_cast<size_t>(pedaco)),
                             std::max(fsSerial->DeadlockTimeout, 100));
        if (enviados > 0) {
            // Only failures in a row count towards the limit of 10; any progress clears them.
            falhas = 0;
            pos += static_cast<int>(enviados);
        } else {
            ++falhas;
            GravaLog("  FailCount:" + std::to_string(falhas));
        }
        // The pause also follows a failed attempt, which gives the device time before the retry.
        if (fpOwner->SendBytesInterval() > 0) {
            GravaLog("  Sleep(" + std::to_string(fpOwner->SendBytesInterval()) + ")");
            std::this_thread::sleep_for(std::chrono::milliseconds(fpOwner->SendBytesInterval()));
        }
    }
    if (falhas >= 10)
        DoException(EFscDeviceErro("Erro ao enviar dados para a porta: " + fpPorta));
}

void TFscDeviceSerial::EnviaByte(uint8_t AByte) {
    // One attempt only, without the retries, pieces and pauses of EnviaString.
    if (fsSerial->Enviar(std::string(1, static_cast<char>(AByte)), std::max(fsSerial->DeadlockTimeout, 100)) <
        1)
        DoException(EFscDeviceErro("Erro ao enviar dados para a porta: " + fpPorta));
}

std::string TFscDeviceSerial::LeString(int ATimeOutMilissegundos, int NumBytes,
                                       const std::string &Terminador) {
    // A byte count takes precedence over a terminator. With neither, whatever LerPacote returns is
    // the answer.
    if (NumBytes > 0)
        return fsSerial->LerExato(NumBytes, ATimeOutMilissegundos);
    if (!Terminador.empty())
        return fsSerial->LerAteTerminador(Terminador, ATimeOutMilissegundos);
    return fsSerial->LerPacote(ATimeOutMilissegundos);
}

void TFscDeviceSerial::configurarSerial() {
    // Lets the setters be used before connecting: they store the value and Conectar applies it
    // later.
    if (!fsSerial->Aberto())
        return;
    GravaLog("  ConfigurarSerial");
    fsSerial->Configurar(fsBaud, fsData, fsParity, fsStop, fsSoftFlow, fsHardFlow);
    // The ready line is raised after the general settings. Software flow control and no handshake
    // need no line here.
    if (fsHandShake == hsRTS_CTS) {
        GravaLog("  Serial.RTS");
        fsSerial->DefinirRTS(true);
    } else if (fsHandShake == hsDTR_DSR) {
        GravaLog("  Serial.DTR");
        fsSerial->DefinirDTR(true);
    }
}

void TFscDeviceSerial::SetBaud(int v) {
    // An unchanged value returns before the log and the range check, and does not configure the
    // port again.
    if (v == fsBaud)
        return;
    GravaLog("SetBaud(" + std::to_string(v) + ")");
    // Checked before storing, so a refused value leaves the former speed in force.
    if (v < 50 || v > 4000000)
        DoException(EFscDeviceErro("Valor deve estar na faixa de 50 a 4000000.\n"
                                   "Normalmente os equipamentos Seriais utilizam: 9600"));
    fsBaud = v;
    configurarSerial();
}

void TFscDeviceSerial::SetData(int v) {
    if (v == fsData)
        return;
    GravaLog("SetData(" + std::to_string(v) + ")");
    if (v < 5 || v > 8)
        DoException(EFscDeviceErro("Valor deve estar na faixa de 5 a 8.\n"
                                   "Normalmente os equipamentos Seriais utilizam: 7 ou 8"));
    fsData = v;
    configurarSerial();
}

TFscSerialParity TFscDeviceSerial::Parity() const {
    // Parity is stored as a letter, and any letter not listed here reads as pNone.
    switch (fsParity) {
    case 'O':
        return pOdd;
    case 'E':
        return pEven;
    case 'M':
        return pMark;
    case 'S':
        return pSpace;
    default:
        return pNone;
    }
}

void TFscDeviceSerial::SetParity(TFscSerialParity p) {
    if (p == Parity())
        return;
    GravaLog(std::string("SetParity(") + NomeParity(p) + ")");
    // The reverse of Parity(): the letters must follow the enum's order, so pEven gives 'E'.
    static const char letras[] = {'N', 'O', 'E', 'M', 'S'};
    fsParity = letras[p];
    configurarSerial();
}

TFscSerialStop TFscDeviceSerial::Stop() const {
    // The stored number is the enum value: 0 for one stop bit, 1 for one and a half, 2 for two.
    switch (fsStop) {
    case 1:
        return s1eMeio;
    case 2:
        return s2;
    default:
        return s1;
    }
}

void TFscDeviceSerial::SetStop(TFscSerialStop s) {
    if (static_cast<int>(s) == fsStop)
        return;
    GravaLog(std::string("SetStop(") + NomeStop(s) + ")");
    fsStop = static_cast<int>(s);
    configurarSerial();
}

void TFscDeviceSerial::SetHandShake(TFscHandShake h) {
    GravaLog(std::string("SetHandShake(") + NomeHandShake(h) + ")");
    // The two flow flags are derived from the handshake to keep all three in agreement. DTR/DSR
    // therefore turns both off.
    fsHardFlow = h == hsRTS_CTS;
    fsSoftFlow = h == hsXON_XOFF;
    fsHandShake = h;
    configurarSerial();
}

void TFscDeviceSerial::SetHardFlow(bool b) {
    GravaLog(std::string("SetHardFlow(") + (b ? "True" : "False") + ")");
    // Stores the choice without configuring the port; it takes effect the next time
    // configurarSerial runs. Turning it off resets the handshake only if that was RTS/CTS, so a
    // DTR/DSR choice survives. SetSoftFlow follows the same pattern with XON/XOFF.
    fsHardFlow = b;
    if (b)
        fsHandShake = hsRTS_CTS;
    else if (fsHandShake == hsRTS_CTS)
        fsHandShake = hsNenhum;
}

void TFscDeviceSerial::SetSoftFlow(bool b) {
    GravaLog(std::string("SetSoftFlow(") + (b ? "True" : "False") + ")");
    fsSoftFlow = b;
    if (b)
        fsHandShake = hsXON_XOFF;
    else if (fsHandShake == hsXON_XOFF)
        fsHandShake = hsNenhum;
}

// With ApenasExcecoes, only values that differ from the defaults are written. A port at 115200
// with everything else at its default gives "BAUD=115200".
std::string TFscDeviceSerial::ParametrosSerial(bool ApenasExcecoes) {
    std::string r;
    auto item = [&](bool incluir, const std::string &texto) {
        if (incluir)
            r += " " + texto;
    };
    static const char *const stops[] = {"1", "1,5", "2"};
    static const char *const hands[] = {"", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
    item(!ApenasExcecoes || fsBaud != 9600, "BAUD=" + std::to_string(fsBaud));
    item(!ApenasExcecoes || fsData != 8, "DATA=" + std::to_string(fsData));
    item(!ApenasExcecoes || fsParity != 'N', std::string("PARITY=") + fsParity);
    item(!ApenasExcecoes || fsStop != 0, std::string("STOP=") + stops[std::clamp(fsStop, 0, 2)]);
    item(!ApenasExcecoes || fsHandShake != hsNenhum, std::string("HANDSHAKE=") + hands[fsHandShake]);
    // The two flags appear only when set, even in the full text, because SetParamsString takes
    // their mere presence as on.
    item(fsHardFlow, "HARDFLOW");
    item(fsSoftFlow, "SOFTFLOW");
    item(!ApenasExcecoes || fpOwner->MaxBandwidth() > 0,
         "MAXBANDWIDTH=" + std::to_string(fpOwner->MaxBandwidth()));
    item(!ApenasExcecoes || fpOwner->SendBytesCount() > 0,
         "SENDBYTESCOUNT=" + std::to_string(fpOwner->SendBytesCount()));
    item(!ApenasExcecoes || fpOwner->SendBytesInterval() > 0,
         "SENDBYTESINTERVAL=" + std::to_string(fpOwner->SendBytesInterval()));
    // Each item starts with a blank, so the one in front of the first is removed.
    r = Aparar(r);
    GravaLog("  DeviceToString: " + r);
    return r;
}

void TFscDeviceSerial::SetParamsString(const std::string &Value) {
    GravaLog("SetParamsString(" + Value + ")");
    // Starting from the defaults means that a line setting missing from the text returns to its
    // default instead of keeping its former value.
    ValoresPadroes();
    const std::string s = Aparar(Maiusculas(Value));
    // Finds the first occurrence of the key, drops an optional "=" and cuts at the next blank. In
    // "BAUD=9600 DATA=7", the key BAUD leaves "=9600 DATA=7", then "9600 DATA=7", then "9600". A
    // missing key gives an empty string.
    auto valor = [&](const std::string &chave) -> std::string {
        const auto p = s.find(chave);
        if (p == std::string::npos)
            return {};
        std::string v = Aparar(s.substr(p + chave.size(), 200));
        if (!v.empty() && v[0] == '=')
            v = Aparar(v.substr(1));
        const auto b = v.find(' ');
        if (b != std::string::npos)
            v = v.substr(0, b + 1);
        return Aparar(v);
    };
    // The present value is the fallback, so a missing key changes nothing. A number out of range
    // throws from the setter, and the keys after it are not read.
    SetBaud(InteiroOu(valor("BAUD"), fsBaud));
    const std::string par = valor("PARITY");
    // Only the first letter counts, so "E" and "EVEN" are the same. Other letters leave the
    // default 'N'.
    if (!par.empty() && std::string("EMNOS").find(par[0]) != std::string::npos)
        fsParity = par[0];
    SetData(InteiroOu(valor("DATA"), fsData));
    const std::string stop = valor("STOP");
    if (stop == "1")
        SetStop(s1);
    else if (stop == "1,5")
        SetStop(s1eMeio);
    else if (stop == "2")
        SetStop(s2);
    // The flags come before HANDSHAKE on purpose: they set a handshake of their own, and an
    // explicit HANDSHAKE value read afterwards replaces it together with both flags.
    SetHardFlow(s.find("HARDFLOW") != std::string::npos);
    SetSoftFlow(s.find("SOFTFLOW") != std::string::npos);
    const std::string hand = valor("HANDSHAKE");
    if (hand == "XON/XOFF")
        SetHandShake(hsXON_XOFF);
    else if (hand == "DTR/DSR")
        SetHandShake(hsDTR_DSR);
    else if (hand == "RTS/CTS")
        SetHandShake(hsRTS_CTS);
    // These three belong to the device and are not reset above, so a missing key keeps the
    // device's present value.
    fpOwner->SetMaxBandwidth(InteiroOu(valor("MAXBANDWIDTH"), fpOwner->MaxBandwidth()));
    fpOwner->SetSendBytesCount(InteiroOu(valor("SENDBYTESCOUNT"), fpOwner->SendBytesCount()));
    fpOwner->SetSendBytesInterval(InteiroOu(valor("SENDBYTESINTERVAL"), fpOwner->SendBytesInterval()));
}

void TFscDeviceSerial::AcharPortasSeriais(std::vector<std::string> &AStringList, int UltimaPorta) {
    GravaLog("AcharPortasSeriais(" + std::to_string(UltimaPorta) + ")");
    auto abre = [](const std::string &dispositivo) {
        PortaSerial p;
        const bool ok = p.Conectar(dispositivo);
        const int erro = p.UltimoErro;
        p.FecharPorta();
        // These four errors mean absent, not permitted, not responding or not a terminal. After
        // any other error, such as a busy port, the port is still listed because it exists.
        return ok || (erro != ENOENT && erro != EACCES && erro != EIO && erro != ENOTTY);
    };
    for (int n = 1; n <= UltimaPorta; ++n) {
        const std::string nome = "COM" + std::to_string(n);
        if (abre(DispositivoSerial(nome)))
            AStringList.push_back(nome);
    }
    std::vector<std::string> adaptadores;
    std::error_code ec;
    // With ec, a /dev that cannot be opened gives no adapters instead of an exception.
    for (const auto &e : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string nome = e.path().filename().string();
        if (ComecaCom(nome, "ttyUSB") || ComecaCom(nome, "ttyACM"))
            adaptadores.push_back(e.path().string());
    }
    // Directory order is not defined, so sorting keeps the result stable. The order is that of
    // text: ttyACM comes before ttyUSB, and ttyUSB10 before ttyUSB2.
    std::sort(adaptadores.begin(), adaptadores.end());
    for (const auto &a : adaptadores)
        if (abre(a))
            AStringList.push_back(a);
}

} // namespace zv::devices
