#include "devices/FscBALModelos.h"

#include "devices/BALRegras.h"
#include "devices/DeviceTexto.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace zv::devices {

using namespace texto;
using namespace bal;

namespace {

struct DriverDoModelo {
    TFscBALModelo modelo;
    std::unique_ptr<TFscBALClass> (*criar)(TFscBAL *);
};

template <class T> std::unique_ptr<TFscBALClass> criar(TFscBAL *o) {
    return std::make_unique<T>(o);
}

constexpr DriverDoModelo kDrivers[] = {
    {balFilizola, criar<TFscBALFilizola>},
    {balToledo, criar<TFscBALToledo>},
    {balToledo2090, criar<TFscBALToledo2090>},
    {balToledo2180, criar<TFscBALToledo2180>},
    {balUrano, criar<TFscBALUrano>},
    {balLucasTec, criar<TFscBALLucasTec>},
    {balMagna, criar<TFscBALMagna>},
    {balDigitron, criar<TFscBALDigitron>},
    {balMagellan, criar<TFscBALMagellan>},
    {balUranoPOP, criar<TFscBALUranoPOP>},
    {balLider, criar<TFscBALLider>},
    {balRinnert, criar<TFscBALRinnert>},
    {balMuller, criar<TFscBALMuller>},
    {balSaturno, criar<TFscBALSaturno>},
    {balAFTS, criar<TFscBALAFTS>},
    {balLibratek, criar<TFscBALLibratek>},
    {balMicheletti, criar<TFscBALMicheletti>},
    {balAlfa, criar<TFscBALAlfa>},
    {balToledo9091_8530_8540, criar<TFscBALToledo9091_8530_8540>},
    {balWeightechWT1000, criar<TFscBALWeightechWT1000>},
    {balMarelCG62XL, criar<TFscBALMarelCG62XL>},
    {balWeightechWT3000_ABS, criar<TFscBALWeightechWT3000_ABS>},
    {balToledo2090N, criar<TFscBALToledo2090N>},
    {balToledoBCS21, criar<TFscBALToledoBCS21>},
    {balPrecision, criar<TFscBALPrecision>},
    {balDigitron_UL, criar<TFscBALDigitron_UL>},
    {balLibratekWT3000IR, criar<TFscBALLibratekWT3000IR>},
    {balToledoTi420, criar<TFscBALToledoTi420>},
    {balWeightechWT27R_ETH, criar<TFscbalWeightechWT27R_ETH>},
    {balCapital, criar<TFscBALCapital>},
    {balMarte, criar<TFscBALMarte>},
    {balLenkeLK2500, criar<TFscBALLenkeLK2500>},
};

// Number rule, then status letters.
double numeroOuStatus(const std::string &campo, double divisor, double fallback = 0, bool sobrecarga = true) {
    double v = 0;
    if (RegraNumero(campo, divisor, v))
        return v;
    return LetrasStatus(campo, fallback, sobrecarga);
}

double decimalOuStatus(const std::string &campo) {
    double v = 0;
    if (Decimal(campo, v))
        return v;
    return LetrasStatus(campo);
}

double decimalOuZero(const std::string &campo) {
    double v = 0;
    return Decimal(campo, v) ? v : 0;
}

// Lines split at CR, LF or CR LF (a final break makes no empty line).
std::vector<std::string> linhas(const std::string &s) {
    std::vector<std::string> r;
    std::string atual;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == CR || s[i] == LF) {
            r.push_back(atual);
            atual.clear();
            if (s[i] == CR && i + 1 < s.size() && s[i + 1] == LF)
                ++i;
        } else {
            atual += s[i];
        }
    }
    if (!atual.empty())
        r.push_back(atual);
    return r;
}

// Reads up to a CR the given number of times after one request; the weight holds when the last three
// readings agree. The read's own closing line is the driver's.
template <class Driver>
double leiturasIguais(Driver &d, TFscDevice &device, int vezes, int timeoutMs, double &ultimo,
                      std::string &resposta, bool mensagemNoErro) {
    std::vector<double> lidos;
    try {
        for (int i = 0; i < vezes; ++i) {
            resposta = device.LeString(timeoutMs, 0, std::string(1, CR));
            d.logRX(resposta);
            lidos.push_back(d.InterpretarRepostaPeso(resposta));
        }
    } catch (const std::exception &e) {
        d.logErro(e);
        if (mensagemNoErro)
            resposta = e.what();
        ultimo = kPesoFalhou;
        return ultimo;
    }
    const double a = lidos[static_cast<size_t>(vezes - 3)];
    ultimo =
        (a == lidos[static_cast<size_t>(vezes - 2)] && a == lidos[static_cast<size_t>(vezes - 1)]) ? a : -1;
    return ultimo;
}

} // namespace

std::unique_ptr<TFscBALClass> CriarDriverBAL(TFscBALModelo modelo, TFscBAL *AOwner) {
    for (const auto &d : kDrivers)
        if (d.modelo == modelo)
            return d.criar(AOwner);
    return std::make_unique<TFscBALClass>(AOwner);
}

// --- Filizola -------------------------------------------------------------------------------------

TFscBALFilizola::TFscBALFilizola(TFscBAL *o) : TFscBALPedidoRepetido(o) {
    fpModeloStr = "Filizola";
}

double TFscBALFilizola::InterpretarRepostaPeso(const std::string &r) {
    const long stx = Pos(std::string(1, STX), r);
    const std::string resto = CopiarDe(r, stx > 0 ? stx + 1 : 1);
    long fim = Pos(std::string(1, ETX), resto);
    if (fim == 0)
        fim = Pos(std::string(1, CR), resto);
    std::string campo = Aparar(fim > 0 ? Copiar(resto, 1, fim - 1) : resto);
    if (campo.empty())
        return 0;
    campo = Normalizar(campo);
    double v = 0;
    if (campo.size() <= 10) {
        if (RegraNumero(campo, 1000, v))
            return v;
    } else if (Decimal(Copiar(campo, 1, 6), v)) {
        return v / 1000;
    }
    return LetrasStatus(campo);
}

// --- Toledo ---------------------------------------------------------------------------------------

TFscBALToledo::TFscBALToledo(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Toledo";
}

void TFscBALToledo::gravarLogLeitura() {
    GravaLog(std::string(14, ' ') + "UltimoPesoLido: " + NumeroParaTexto(fpUltimoPesoLido) +
                 " - Resposta: " + fpUltimaResposta + " - Protocolo: " + fpProtocolo,
             true);
}

double TFscBALToledo::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return 0;
    const long A = PosUltima(std::string(1, STX), r);
    std::string campo;
    if (Copiar(r, A + 1, 2) == "02" && Car(r, A + 60) == ETX) {
        fpProtocolo = "Protocolo Eth";
        const long etx = PosDe(std::string(1, ETX), r, A + 1);
        fpUltimaResposta = etx > 0 ? Copiar(r, A, etx - A) : CopiarDe(r, A);
        campo = Aparar(Copiar(r, A + 6, 6));
    } else if (Car(r, A + 21) == CR) {
        fpProtocolo = "Protocolo A";
        if (r.size() >= 9 && (static_cast<unsigned char>(r[8]) & 8) != 0)
            fpDecimais = 100;
        campo = Aparar(Copiar(r, A + 2, 6));
    } else if (const long etx = PosDe(std::string(1, ETX), r, A + 1); etx > 0) {
        fpProtocolo = "Protocolo B";
        campo = Aparar(Copiar(r, A + 1, etx - A - 1));
    } else {
        const long cr = PosDe(std::string(1, CR), r, A + 1);
        if (cr > 0)
            fpProtocolo = "Protocolo C";
        campo = cr > 0 ? Copiar(r, A + 1, cr - A - 1) : CopiarDe(r, A + 1);
        for (auto p = campo.find("kg"); p != std::string::npos; p = campo.find("kg"))
            campo.erase(p, 2);
        campo = Aparar(campo);
    }
    return numeroOuStatus(Normalizar(campo), fpDecimais);
}

// --- Toledo 2090 ----------------------------------------------------------------------------------

TFscBALToledo2090::TFscBALToledo2090(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Toledo 2090";
}

// This scale's answer is read as it stands in the buffer: the request does not purge first.
void TFscBALToledo2090::SolicitarPeso() {
    enviarPedido(std::string(1, ENQ), false);
}

double TFscBALToledo2090::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return kPesoFalhou;
    const auto ls = linhas(r);
    if (ls.size() < 2)
        return kPesoFalhou;
    const std::string &L = ls[1];
    if ((Car(L, 1) != STX && Car(L, 2) != STX) || (L.size() != 16 && L.size() != 17))
        return kPesoFalhou;
    const std::string campo = Copiar(L, 5, 7);
    if (campo.empty())
        return kPesoFalhou;
    double v = 0;
    if (!RegraNumero(Normalizar(campo), L.size() == 16 ? 1000 : 100, v))
        return kPesoFalhou;
    const char status = static_cast<char>(std::tolower(static_cast<unsigned char>(Car(L, 3))));
    if (status == 'r')
        return -v;
    if (status == 's')
        return kPesoSobrecarga;
    return v;
}

// --- Toledo 2180 and Ti420 ------------------------------------------------------------------------

TFscBALToledo2180::TFscBALToledo2180(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Toledo 2180";
}

double TFscBALToledo2180::LePeso(int MillisecTimeOut) {
    SolicitarPeso();
    pausa(200);
    fpUltimoPesoLido = 0;
    struct Leitor {
        TFscBALToledo2180 &d;
        void logRX(const std::string &r) { d.GravaLog(" - " + AgoraHora() + " RX <- " + r, true); }
        void logErro(const std::exception &e) { d.gravarErroLeitura(e); }
        double InterpretarRepostaPeso(const std::string &r) { return d.InterpretarRepostaPeso(r); }
    } leitor{*this};
    leiturasIguais(leitor, *fpDevice, 5, MillisecTimeOut, fpUltimoPesoLido, fpUltimaResposta, false);
    gravarLogLeitura();
    return fpUltimoPesoLido;
}

double TFscBALToledo2180::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return 0;
    const long crase = Pos("`", r);
    const std::string campo = crase > 0 ? Copiar(r, crase + 1, 6) : "I";
    return decimalOuZero(Normalizar(campo));
}

TFscBALToledoTi420::TFscBALToledoTi420(TFscBAL *o) : TFscBALToledo2180(o) {
    fpModeloStr = "Toledo Ti420";
}

// --- Urano ----------------------------------------------------------------------------------------

TFscBALUrano::TFscBALUrano(TFscBAL *o) : TFscBALPedidoRepetido(o) {
    fpModeloStr = "Urano";
}

double TFscBALUrano::InterpretarRepostaPeso(const std::string &r) {
    long A = Pos(":", r);
    if (A == 0)
        A = Pos("N0", r);
    const long peso = Pos("PESO", r);
    std::string campo;
    if (peso > 0 && Car(r, peso - 2) == ' ')
        campo = "I";
    else if (Car(r, A + 1) == '-')
        campo = "N";
    else {
        campo = r;
        if (campo.size() > 1)
            campo = Copiar(r, A + 2, Pos("g", r) - A - 3);
    }
    if (campo.empty())
        return 0;
    return numeroOuStatus(Normalizar(campo), 1000, 0, false);
}

// --- LucasTec -------------------------------------------------------------------------------------

TFscBALLucasTec::TFscBALLucasTec(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "LucasTec";
}

void TFscBALLucasTec::gravarLogLeitura() {
    GravaLog(std::string(14, ' ') + "UltimoPesoLido: " + NumeroParaTexto(fpUltimoPesoLido) +
                 " , Resposta: " + fpUltimaResposta,
             true);
}

double TFscBALLucasTec::LePeso(int MillisecTimeOut) {
    SolicitarPeso();
    pausa(200);
    fpUltimoPesoLido = 0;
    struct Leitor {
        TFscBALLucasTec &d;
        void logRX(const std::string &r) { d.GravaLog(" - " + AgoraHora() + " RX <- " + r, true); }
        void logErro(const std::exception &e) { d.gravarErroLeitura(e); }
        double InterpretarRepostaPeso(const std::string &r) { return d.InterpretarRepostaPeso(r); }
    } leitor{*this};
    leiturasIguais(leitor, *fpDevice, 4, MillisecTimeOut, fpUltimoPesoLido, fpUltimaResposta, true);
    gravarLogLeitura();
    return fpUltimoPesoLido;
}

double TFscBALLucasTec::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return 0;
    const long stx = Pos(std::string(1, STX), r);
    const std::string t = stx > 0 ? CopiarDe(r, stx + 1) : r;
    if (t.find("kg B ") == std::string::npos)
        return 0;
    const std::string baixa = Minusculas(t);
    auto valor = [&](const char *token) -> double {
        const long p = Pos(Minusculas(token), baixa);
        if (p == 0)
            return 0;
        const std::string antes = Aparar(Copiar(t, 1, p - 1));
        const long branco = PosUltima(" ", antes);
        if (branco == 0)
            return 0;
        double v = 0;
        return RegraNumero(Normalizar(Aparar(CopiarDe(antes, branco))), 1000, v) ? v : 0;
    };
    const double L = valor("kg L"), T = valor("kg T"), B = valor("kg B");
    if (T > B)
        return kPesoNegativo;
    return L > 0 ? L : B;
}

// --- Magna ----------------------------------------------------------------------------------------

TFscBALMagna::TFscBALMagna(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Magna";
}

void TFscBALMagna::SolicitarPeso() {
    enviarPedido("P");
}

double TFscBALMagna::InterpretarRepostaPeso(const std::string &r) {
    const long tab = PosUltima(std::string(1, TAB), r);
    const std::string X = Copiar(r, tab > 0 ? tab : 1, PosUltima(std::string(1, CR), r) - 1);
    const long branco = Pos(" ", X);
    const long k = Pos("k", X);
    const long fim = k > 0 ? k : static_cast<long>(X.size());
    std::string campo = Copiar(X, branco, fim - std::max(branco, 1L));
    if (Aparar(campo).empty())
        return 0;
    campo = Normalizar(campo);
    double v = 0;
    if (Aparar(campo).size() <= 10) {
        if (RegraNumero(campo, 1000, v))
            return v;
    } else if (Decimal(Copiar(campo, 1, 6), v)) {
        return v / 1000;
    }
    return ComecaCom(Aparar(campo), "N") ? kPesoNegativo : 0;
}

// --- Digitron -------------------------------------------------------------------------------------

TFscBALDigitron::TFscBALDigitron(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Digitron";
}

double TFscBALDigitron::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return kPesoFalhou;
    std::string campo = Copiar(r, 1, 10);
    if (!campo.empty() && campo[0] == STX)
        campo.erase(0, 1);
    if (const auto etx = campo.find(ETX); etx != std::string::npos)
        campo.erase(etx);
    if (campo.empty())
        return kPesoFalhou;
    return numeroOuStatus(Normalizar(campo), 100, kPesoFalhou);
}

// --- Magellan -------------------------------------------------------------------------------------

TFscBALMagellan::TFscBALMagellan(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Magellan";
}

void TFscBALMagellan::SolicitarPeso() {
    enviarPedido("W");
}

double TFscBALMagellan::InterpretarRepostaPeso(const std::string &r) {
    std::string campo;
    if (r.size() <= 20) {
        const long stx = Pos(std::string(1, STX), r);
        const std::string resto = CopiarDe(r, stx + 1);
        long fim = Pos(std::string(1, ETX), resto);
        if (fim == 0)
            fim = Pos(std::string(1, CR), resto);
        campo = Aparar(fim > 0 ? Copiar(resto, 1, fim - 1) : resto);
    } else {
        if ((static_cast<unsigned char>(r[8]) & 8) != 0)
            fpDecimais = 100;
        campo = Aparar(Copiar(r, 3, 6));
    }
    if (campo.empty())
        return 0;
    // Only the full stop is this scale's decimal mark.
    return numeroOuStatus(campo, fpDecimais);
}

// --- Urano POP ------------------------------------------------------------------------------------

TFscBALUranoPOP::TFscBALUranoPOP(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Urano";
}

double TFscBALUranoPOP::LePeso(int MillisecTimeOut) {
    fpUltimoPesoLido = -1;
    SolicitarPeso();
    pausa(600);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TFscBALUranoPOP::InterpretarRepostaPeso(const std::string &r) {
    std::string campo;
    if (const long p = Pos("PESO L:", r); p > 0) {
        const std::string s = Copiar(r, p, 16);
        const long A = Pos(":", s);
        campo = s;
        if (s.size() > 1)
            campo = Copiar(s, A + 2, Pos("g", s) - A - 3);
    } else if (const long kg = Pos("kg", r); kg > 0) {
        campo = Copiar(r, kg - 7, 6);
    }
    if (campo.empty())
        return 0;
    return numeroOuStatus(Normalizar(campo), 1000, 0, false);
}

// --- Lider ----------------------------------------------------------------------------------------

TFscBALLider::TFscBALLider(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Lider";
}

void TFscBALLider::gravarLogLeitura() {
    GravaLog(std::string(14, ' ') + "UltimoPesoLido: " + NumeroParaTexto(fpUltimoPesoLido) +
                 " , Resposta: " + fpUltimaResposta,
             true);
}

double TFscBALLider::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return 0;
    const std::string maiusc = Maiusculas(r);
    long P = PosUltima(std::string("E") + STX, maiusc);
    if (P == 0)
        P = PosUltima(std::string("I") + STX, maiusc);
    std::string s = r;
    if (P > 0) {
        s = Copiar(r, 1, P + 1);
        const long soh = PosUltima(std::string(1, SOH), s);
        if (soh > 0)
            s = CopiarDe(s, soh);
    }
    if (!s.empty() && s.front() == SOH)
        s.erase(0, 1);
    if (!s.empty() && s.back() == STX)
        s.pop_back();
    std::replace(s.begin(), s.end(), ' ', '0');
    s = Normalizar(s);
    if (s.empty())
        return 0;
    const char status = s.back();
    s.pop_back();
    if (status == 'E')
        return decimalOuZero(s);
    if (status == 'I')
        return kPesoInstavel;
    return 0;
}

// --- Rinnert and Muller ---------------------------------------------------------------------------

namespace {

std::string campoRinnert(const std::string &r, bool &terminouEmETX) {
    std::string campo = r;
    if (const long mais = Pos("+", r); mais > 0)
        campo = Copiar(r, mais + 1, 7);
    terminouEmETX = !campo.empty() && campo.back() == ETX;
    if (terminouEmETX)
        campo.pop_back();
    return campo;
}

} // namespace

TFscBALRinnert::TFscBALRinnert(TFscBAL *o) : TFscBALPedidoRepetido(o) {
    fpModeloStr = "Rinnert";
}

double TFscBALRinnert::InterpretarRepostaPeso(const std::string &r) {
    bool etx = false;
    const std::string campo = campoRinnert(r, etx);
    if (campo.empty())
        return 0;
    return decimalOuStatus(Normalizar(campo));
}

TFscBALMuller::TFscBALMuller(TFscBAL *o) : TFscBALPedidoRepetido(o) {
    fpModeloStr = "Muller";
}

double TFscBALMuller::InterpretarRepostaPeso(const std::string &r) {
    bool etx = false;
    std::string campo = campoRinnert(r, etx);
    // Without the closing ETX the scale sends grams as bare digits.
    if (!etx) {
        campo = ExtrairDigitos(campo);
        if (campo.empty())
            return 0;
        return numeroOuStatus(campo, 1000);
    }
    if (campo.empty())
        return 0;
    return decimalOuStatus(Normalizar(campo));
}

// --- Saturno --------------------------------------------------------------------------------------

TFscBALSaturno::TFscBALSaturno(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Saturno";
}

double TFscBALSaturno::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return 0;
    auto decodificar = [](std::string s) {
        for (auto &c : s) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 176 && b <= 185)
                c = static_cast<char>('0' + (b - 176));
        }
        return s;
    };
    const std::string maiusc = Maiusculas(r);
    const long e = Pos("E", maiusc), o = Pos("O", maiusc);
    std::string campo;
    if (e == 0 && o == 0) {
        for (char c : decodificar(Copiar(r, 1, 9)))
            if (c != CR && c != LF)
                campo += c;
    } else {
        campo = decodificar(Copiar(r, 1, (e > 0 ? e : o) - 1));
    }
    if (campo.empty())
        return 0;
    // Digits without a decimal point are grams.
    return numeroOuStatus(Normalizar(campo), 1000);
}

// --- AFTS -----------------------------------------------------------------------------------------

TFscBALAFTS::TFscBALAFTS(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "AFTS";
}

double TFscBALAFTS::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return 0;
    std::string campo = Aparar(Copiar(Copiar(r, 1, 10), 2, 7));
    std::reverse(campo.begin(), campo.end());
    // Digits without a decimal point are grams.
    return numeroOuStatus(Normalizar(campo), 1000);
}

// --- Libratek -------------------------------------------------------------------------------------

TFscBALLibratek::TFscBALLibratek(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Libratek";
    fpPosIni = 7;
    fpPosFim = 9;
}

void TFscBALLibratek::LeSerial(int MillisecTimeOut) {
    std::string campo;
    try {
        fpUltimaResposta = fpDevice->LeString(std::max(MillisecTimeOut, 1), 0, "");
        GravaLog("- " + AgoraHora() + " RX <- " + fpUltimaResposta, true);
        campo = Normalizar(Aparar(Copiar(fpUltimaResposta, fpPosIni, fpPosFim)));
        const std::string tipo = Copiar(fpUltimaResposta, 1, 2);
        double v = 0;
        if (tipo == "ST")
            fpUltimoPesoLido = Decimal(campo, v) ? v : kPesoFalhou;
        else if (tipo == "OL")
            fpUltimoPesoLido = Car(fpUltimaResposta, 7) == '-' ? kPesoNegativo : kPesoSobrecarga;
        else if (tipo == "US")
            fpUltimoPesoLido = kPesoInstavel;
        else
            fpUltimoPesoLido = 0;
    } catch (const std::exception &e) {
        gravarErroLeitura(e);
        fpUltimoPesoLido = kPesoFalhou;
    }
    GravaLog(std::string(14, ' ') + "UltimoPesoLido: " + NumeroParaTexto(fpUltimoPesoLido) +
                 " , Resposta: " + campo,
             true);
}

double TFscBALLibratek::LePeso(int MillisecTimeOut) {
    using Relogio = std::chrono::steady_clock;
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    const auto prazo = Relogio::now() + std::chrono::milliseconds(MillisecTimeOut);
    // The scale streams: a last read cut short by the deadline must not hide what it said before.
    double respondido = kPesoFalhou;
    std::string resposta;
    do {
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now()).count();
        LeSerial(static_cast<int>(std::max<long long>(resta, 1)));
        if (fpUltimoPesoLido != kPesoFalhou) {
            respondido = fpUltimoPesoLido;
            resposta = fpUltimaResposta;
        }
    } while (fpUltimoPesoLido <= 0 && Relogio::now() < prazo);
    if (fpUltimoPesoLido == kPesoFalhou && respondido != kPesoFalhou) {
        fpUltimoPesoLido = respondido;
        fpUltimaResposta = resposta;
    }
    return fpUltimoPesoLido;
}

// --- Micheletti and Alfa --------------------------------------------------------------------------

TFscBALMicheletti::TFscBALMicheletti(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Micheletti";
}

double TFscBALMicheletti::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return 0;
    return decimalOuZero(Normalizar(Aparar(Copiar(Copiar(r, 1, 10), 4, 7))));
}

TFscBALAlfa::TFscBALAlfa(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Alfa";
}

double TFscBALAlfa::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return 0;
    const std::string campo = Copiar(Copiar(r, 1, 10), 5, 6);
    if (campo.empty())
        return 0;
    double v = 0;
    if (RegraNumero(Normalizar(campo), 100, v))
        return v;
    return LetrasStatus(Aparar(r));
}

// --- Toledo 9091 8530 8540 ------------------------------------------------------------------------

TFscBALToledo9091_8530_8540::TFscBALToledo9091_8530_8540(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Toledo 9091 8530 8540";
}

double TFscBALToledo9091_8530_8540::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty() || Pos(std::string(1, STX), r) == 0)
        return kPesoFalhou;
    const std::string campo = Car(r, 4) == ' ' ? Copiar(r, 5, 6) : Copiar(r, 4, 6);
    // The six digits are grams.
    long long v = 0;
    return LerInteiro(campo, v) ? static_cast<double>(v) / 1000 : 0;
}

// --- Weightech WT1000 and WT3000_ABS --------------------------------------------------------------

TFscBALWeightechWT1000::TFscBALWeightechWT1000(TFscBAL *o) : TFscBALPedidoRepetido(o) {
    fpModeloStr = "Weightech WT1000";
}

double TFscBALWeightechWT1000::regra(const std::string &r, long tamanho, long posicao) {
    const long lf = Pos(std::string(1, LF), r);
    const std::string T = lf > 0 ? Copiar(r, lf + 1, tamanho) : r;
    if (static_cast<long>(T.size()) != tamanho)
        return 0;
    if (T[0] == '1')
        return kPesoInstavel;
    return decimalOuZero(Normalizar(Copiar(T, posicao, 7)));
}

double TFscBALWeightechWT1000::InterpretarRepostaPeso(const std::string &r) {
    return regra(r, 25, 19);
}

TFscBALWeightechWT3000_ABS::TFscBALWeightechWT3000_ABS(TFscBAL *o) : TFscBALWeightechWT1000(o) {
    fpModeloStr = "Weightech WT3000_ABS";
}

double TFscBALWeightechWT3000_ABS::InterpretarRepostaPeso(const std::string &r) {
    return regra(r, 16, 8);
}

// --- Marel CG62XL ---------------------------------------------------------------------------------

TFscBALMarelCG62XL::TFscBALMarelCG62XL(TFscBAL *o) : TFscBALPedidoRepetido(o) {
    fpModeloStr = "Marel";
}

double TFscBALMarelCG62XL::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return kPesoFalhou;
    const long P = PosUltima(std::string(1, STX), r);
    fpUltimaResposta = CopiarDe(r, P);
    const std::string campo = Normalizar(Aparar(Copiar(r, P + 14, 9)));
    // Digits without a decimal point are grams.
    return numeroOuStatus(campo, 1000, kPesoFalhou);
}

// --- Toledo 2090N ---------------------------------------------------------------------------------

TFscBALToledo2090N::TFscBALToledo2090N(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Toledo 2090N";
}

double TFscBALToledo2090N::InterpretarRepostaPeso(const std::string &r) {
    const long S = Pos(std::string(1, STX), r);
    const long etx = PosDe(std::string(1, ETX), r, S + 1);
    fpUltimaResposta = etx > 0 ? Copiar(r, S, etx - std::max(S, 1L)) : CopiarDe(r, S);
    const std::string peso = Aparar(Copiar(r, S + 4, 6));
    const std::string segundo = Aparar(Copiar(r, S + 10, 6));
    if (peso.empty())
        return 0;
    double v = 0, s = 0;
    if (!RegraNumero(Normalizar(peso), 1000, v) || !Decimal(Normalizar(segundo), s))
        return 0;
    const char status = static_cast<char>(std::tolower(static_cast<unsigned char>(Car(r, 3))));
    if (s <= 0) {
        if (status == 'x')
            return kPesoInstavel;
        if (status == 'r')
            return kPesoNegativo;
        if (status == 's')
            return kPesoSobrecarga;
        return v;
    }
    if (status == 'y')
        return kPesoInstavel;
    if (status == 's')
        return 0;
    return v;
}

// --- Toledo BCS21 ---------------------------------------------------------------------------------

TFscBALToledoBCS21::TFscBALToledoBCS21(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Toledo BCS21";
}

double TFscBALToledoBCS21::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return 0;
    const long stx = PosUltima(std::string(1, STX), r);
    const long cr = PosDe(std::string(1, CR), r, stx + 1);
    const std::string campo =
        Normalizar(Aparar(cr > 0 ? Copiar(r, stx + 1, cr - stx - 1) : CopiarDe(r, stx + 1)));
    const std::string tipo = Maiusculas(Copiar(campo, 1, 2));
    if (tipo == "S+") {
        double v = 0;
        return Decimal(Copiar(campo, 3, 8), v) ? v : kPesoFalhou;
    }
    if (tipo == "S-")
        return kPesoNegativo;
    if (tipo == "D+" || tipo == "D-")
        return kPesoInstavel;
    return 0;
}

// --- Precision ------------------------------------------------------------------------------------

TFscBALPrecision::TFscBALPrecision(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Precision";
}

// Positions count inside the frame, so bytes before the STX do not shift the value.
double TFscBALPrecision::InterpretarRepostaPeso(const std::string &r) {
    const long S = std::max(Pos(std::string(1, STX), r), 1L);
    long E = PosDe(std::string(1, CR), r, S + 1);
    if (E == 0)
        E = static_cast<long>(r.size()) + 1;
    const std::string frame = Copiar(r, S, E - S);
    const char primeiro = static_cast<char>(std::toupper(static_cast<unsigned char>(Car(frame, 1))));
    std::string valor = Aparar(Copiar(frame, 3, 6));
    if (valor.empty())
        return 0;
    if (std::string("HILMT").find(primeiro) != std::string::npos)
        valor = "-" + valor;
    double v = 0;
    if (!RegraNumero(Normalizar(valor), 1000, v))
        return 0;
    if (primeiro == 'G' || primeiro == 'F')
        return 0;
    if (primeiro == 'A' || primeiro == '@')
        return kPesoInstavel;
    if (std::string("HTMLI").find(primeiro) != std::string::npos)
        return kPesoNegativo;
    return v;
}

// --- Digitron UL ----------------------------------------------------------------------------------

TFscBALDigitron_UL::TFscBALDigitron_UL(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Digitron_UL";
}

double TFscBALDigitron_UL::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return kPesoFalhou;
    std::string campo = Copiar(r, 1, 8);
    for (char prefixo : {'D', 'E', 'F', '@'})
        if (!campo.empty() && campo[0] == prefixo)
            campo.erase(0, 1);
    if (campo.empty())
        return kPesoFalhou;
    return numeroOuStatus(Normalizar(campo), 100, kPesoFalhou);
}

// --- Libratek WT3000IR ----------------------------------------------------------------------------

TFscBALLibratekWT3000IR::TFscBALLibratekWT3000IR(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Libratek WT3000IR";
}

double TFscBALLibratekWT3000IR::InterpretarRepostaPeso(const std::string &r) {
    const std::string campo = Aparar(Normalizar(Aparar(Copiar(r, 1, 19))));
    const std::string tipo = Copiar(r, 1, 2);
    if (tipo == "ST") {
        double v = 0;
        return Decimal(Copiar(campo, 8, 8), v) ? v : kPesoFalhou;
    }
    if (tipo == "OL")
        return Car(r, 7) == '-' ? kPesoNegativo : kPesoSobrecarga;
    if (tipo == "US")
        return kPesoInstavel;
    return kPesoFalhou;
}

// --- Weightech WT27R ETH --------------------------------------------------------------------------

TFscbalWeightechWT27R_ETH::TFscbalWeightechWT27R_ETH(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "WeightechWT27R_ETH";
}

double TFscbalWeightechWT27R_ETH::InterpretarRepostaPeso(const std::string &r) {
    if (r.empty())
        return 0;
    const std::string T = Aparar(r);
    if (Car(T, 1) == 'I')
        return kPesoInstavel;
    if (Car(T, 9) == '-')
        return kPesoNegativo;
    const std::string campo = Aparar(Copiar(T, 10, 6));
    if (campo.size() != 6)
        return 0;
    if (campo == "999999")
        return kPesoSobrecarga;
    const std::string normal = Normalizar(campo);
    double divisor = 1;
    if (normal.find('.') == std::string::npos && Minusculas(Aparar(Copiar(T, 4, 2))) != "kg")
        divisor = 1000;
    double v = 0;
    return Decimal(normal, v) ? v / divisor : 0;
}

// --- Capital --------------------------------------------------------------------------------------

TFscBALCapital::TFscBALCapital(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Capital";
}

double TFscBALCapital::InterpretarRepostaPeso(const std::string &r) {
    const long P = PosUltima("E", r);
    const long cr = PosDe(std::string(1, CR), r, P + 1);
    const std::string campo = Aparar(cr > 0 ? Copiar(r, P + 1, cr - P - 2) : CopiarDe(r, P + 1));
    if (campo.empty())
        return 0;
    return decimalOuZero(Normalizar(campo));
}

// --- Marte ----------------------------------------------------------------------------------------

TFscBALMarte::TFscBALMarte(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Marte";
}

void TFscBALMarte::SolicitarPeso() {
    TFscBALClass::SolicitarPeso();
    fpDevice->Limpar();
    fpDevice->EnviaString("D05");
}

// --- Lenke LK2500 ---------------------------------------------------------------------------------

TFscBALLenkeLK2500::TFscBALLenkeLK2500(TFscBAL *o) : TFscBALClass(o) {
    fpModeloStr = "Lenke LK2500";
}

// Positions count inside the frame, so bytes before the STX do not shift the value.
double TFscBALLenkeLK2500::InterpretarRepostaPeso(const std::string &r) {
    const long S = std::max(Pos(std::string(1, STX), r), 1L);
    long E = PosDe(std::string(1, CR), r, S + 1);
    if (E == 0)
        E = static_cast<long>(r.size()) + 1;
    const std::string frame = Copiar(r, S, E - S);
    std::string valor = Aparar(Copiar(frame, 1, 8));
    if (valor.empty())
        return 0;
    if (frame.find("MN") != std::string::npos)
        valor = "-" + valor;
    double v = 0;
    if (!RegraNumero(Normalizar(valor), 1000, v))
        return 0;
    const std::string status = Maiusculas(Copiar(frame, 9, 2));
    if (status == "MP")
        return kPesoInstavel;
    if (status == "MN")
        return kPesoNegativo;
    return v;
}

} // namespace zv::devices
