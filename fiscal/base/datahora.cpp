/*
 * Converts between calendar fields, text, the Unix clock and TDateTime, a count of days from
 * 30/12/1899 whose fraction is the time of day. Formatting decodes the value into fields and then
 * walks a mask; reading cuts text into integers, checks their ranges and encodes them. The readers
 * treat bad input differently: TextoParaDataHora throws EConvertError, TextoCompactoParaDataHora
 * returns 0 and TextoParaDataHoraPadrao gives back the caller's default. Text with a two-digit or
 * missing year is completed from the local clock, so its result depends on the day it is read.
 */
#include "fiscal/base/datahora.h"

#include "fiscal/base/texto.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <vector>

namespace zv::base {

namespace {

constexpr int64_t kMsPorDia = 86400000;
constexpr int64_t kDiasAte1970 = 25569; // from 30/12/1899

// Days from 1/1/1970 to a Gregorian date, negative before it. Years are counted from March, so the
// leap day comes last and needs no special case. 1/1/1970 becomes year 1969, era 4, yoe 369, doy
// 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
int64_t diasDeCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March. (153 * n + 2) / 5 gives the days before the n-th month
    // after March: 0 for March, 31 for April, 61 for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of diasDeCivil: takes days from 1/1/1970 and works back through the 400-year era, the
// year from March and the month. The constants of both functions must change together.
void civilDeDias(int64_t z, int &ano, int &mes, int &dia) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing, so the last day of a leap year does
    // not spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    dia = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    ano = static_cast<int>(y + (mes <= 2));
}

int anoAtual() {
    return DecodificarDataHora(DataHoraAtual()).Ano;
}

std::string doisDigitos(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// Nine digits at most, so the sum cannot overflow a 32-bit int. On false v keeps its former value.
bool lerInteiro(std::string_view s, int &v) {
    if (s.empty() || s.size() > 9 || !TextoSoDigitos(s))
        return false;
    v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return true;
}

// Being noreturn, it lets the parsers go straight on after a failed check, with the text as
// received quoted in the message.
[[noreturn]] void erroData(std::string_view texto) {
    throw EConvertError("'" + std::string(texto) + "' não é uma data e hora válida");
}

} // namespace

bool DataValida(int Ano, int Mes, int Dia) {
    static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must pass this check before it indexes kDias.
    if (Ano < 1 || Ano > 9999 || Mes < 1 || Mes > 12 || Dia < 1)
        return false;
    // 2000 is a leap year by the 400 rule, 1900 is not.
    const bool bissexto = (Ano % 4 == 0 && Ano % 100 != 0) || Ano % 400 == 0;
    return Dia <= kDias[Mes - 1] + (Mes == 2 && bissexto ? 1 : 0);
}

bool HoraValida(int Hora, int Minuto, int Segundo, int Milissegundo) {
    return Hora >= 0 && Hora < 24 && Minuto >= 0 && Minuto < 60 && Segundo >= 0 && Segundo < 60 &&
           Milissegundo >= 0 && Milissegundo < 1000;
}

// Leaves Resultado untouched when a field is out of range; callers that start it at 0 rely on this
// to return 0 for an impossible date.
bool TentarCodificarDataHora(const TPartesDataHora &p, TDateTime &Resultado) {
    if (!DataValida(p.Ano, p.Mes, p.Dia) || !HoraValida(p.Hora, p.Minuto, p.Segundo, p.Milissegundo))
        return false;
    const int64_t dias = diasDeCivil(p.Ano, p.Mes, p.Dia) + kDiasAte1970;
    // 06:00 is 21600000 / 86400000 = 0.25. On 29/12/1899, day -1, that is stored as -1.25, not
    // -0.75.
    const double fracao =
        ((p.Hora * 3600.0 + p.Minuto * 60.0 + p.Segundo) * 1000.0 + p.Milissegundo) / kMsPorDia;
    // Before 30/12/1899 the time still counts forward from the date (the sign only marks the date).
    Resultado = dias >= 0 ? dias + fracao : dias - fracao;
    return true;
}

TDateTime CodificarDataHora(int Ano, int Mes, int Dia, int Hora, int Minuto, int Segundo, int Milissegundo) {
    TDateTime r = 0;
    if (!TentarCodificarDataHora({Ano, Mes, Dia, Hora, Minuto, Segundo, Milissegundo}, r))
        throw EConvertError("Data ou hora inválida: " + std::to_string(Ano) + "-" + std::to_string(Mes) +
                            "-" + std::to_string(Dia) + " " + std::to_string(Hora) + ":" +
                            std::to_string(Minuto) + ":" + std::to_string(Segundo));
    return r;
}

TPartesDataHora DecodificarDataHora(TDateTime DataHora) {
    TPartesDataHora p;
    int64_t dias = static_cast<int64_t>(std::trunc(DataHora));
    // Rounds to the nearest millisecond, because a fraction of a day is seldom exact in a double
    // and truncation could lose one.
    int64_t ms = std::llround(std::fabs(DataHora - static_cast<double>(dias)) * kMsPorDia);
    // Rounding can reach a whole day: 1.9999999999 gives day 1 and 86400000 ms, which must become
    // day 2 at 00:00, since hour 24 does not exist.
    if (ms >= kMsPorDia) {
        ms -= kMsPorDia;
        dias += DataHora >= 0 ? 1 : -1;
    }
    civilDeDias(dias - kDiasAte1970, p.Ano, p.Mes, p.Dia);
    p.Hora = static_cast<int>(ms / 3600000);
    p.Minuto = static_cast<int>(ms / 60000 % 60);
    p.Segundo = static_cast<int>(ms / 1000 % 60);
    p.Milissegundo = static_cast<int>(ms % 1000);
    return p;
}

// Milliseconds are zero. A leap second (tm_sec 60) is lowered to 59, as HoraValida would reject
// it, and a year outside 1 to 9999 gives 0.
TDateTime DataHoraDeTempoUnix(int64_t Segundos, bool HoraLocal) {
    const time_t t = static_cast<time_t>(Segundos);
    std::tm tm{};
    if (HoraLocal)
        localtime_r(&t, &tm);
    else
        gmtime_r(&t, &tm);
    TDateTime r = 0;
    TentarCodificarDataHora(
        {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), 0}, r);
    return r;
}

TDateTime DataHoraAtual() {
    // Seconds and milliseconds come from a single clock reading, so they cannot disagree when the
    // second turns.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    TDateTime r = 0;
    TentarCodificarDataHora({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                             std::min(tm.tm_sec, 59), static_cast<int>(ts.tv_nsec / 1000000)},
                            r);
    return r;
}

// Handles the mask in runs of one letter, ignoring case; the run length chooses between plain and
// zero-padded numbers. Text in single or double quotes is copied as it stands, and characters with
// no meaning in the mask are copied too.
std::string FormatarDataHora(std::string_view Mascara, TDateTime DataHora, char SeparadorData,
                             char SeparadorHora) {
    const TPartesDataHora p = DecodificarDataHora(DataHora);
    std::string s;
    bool depoisDeHora = false;
    size_t i = 0;
    while (i < Mascara.size()) {
        const char c = Mascara[i];
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        size_t n = 1;
        while (i + n < Mascara.size() && std::toupper(static_cast<unsigned char>(Mascara[i + n])) == u)
            ++n;
        switch (u) {
        case '"':
        case '\'': {
            // Without a closing quote, the literal runs to the end of the mask. The index is set
            // here, so the shared advance by n is skipped.
            size_t fim = Mascara.find(c, i + 1);
            if (fim == std::string_view::npos)
                fim = Mascara.size();
            s.append(Mascara.substr(i + 1, fim - i - 1));
            i = fim + 1;
            continue;
        }
        case 'D':
            s += n == 1 ? std::to_string(p.Dia) : doisDigitos(p.Dia);
            depoisDeHora = false;
            break;
        case 'M':
            // M means minutes after an H and month otherwise: "hh:mm" writes minutes, "dd/mm" the
            // month. Separators, N, S and Z leave the flag set; D, M and Y clear it.
            if (depoisDeHora)
                s += n == 1 ? std::to_string(p.Minuto) : doisDigitos(p.Minuto);
            else
                s += n == 1 ? std::to_string(p.Mes) : doisDigitos(p.Mes);
            depoisDeHora = false;
            break;
        case 'Y':
            s += n <= 2 ? doisDigitos(p.Ano % 100) : PreencherEsquerdaBytes(std::to_string(p.Ano), 4, '0');
            depoisDeHora = false;
            break;
        case 'H':
            s += n == 1 ? std::to_string(p.Hora) : doisDigitos(p.Hora);
            depoisDeHora = true;
            break;
        case 'N':
            s += n == 1 ? std::to_string(p.Minuto) : doisDigitos(p.Minuto);
            break;
        case 'S':
            s += n == 1 ? std::to_string(p.Segundo) : doisDigitos(p.Segundo);
            break;
        case 'Z':
            s += n >= 3 ? PreencherEsquerdaBytes(std::to_string(p.Milissegundo), 3, '0')
                        : std::to_string(p.Milissegundo);
            break;
        case '/':
            s.append(n, SeparadorData);
            break;
        case ':':
            s.append(n, SeparadorHora);
            break;
        default:
            s.append(Mascara.substr(i, n));
        }
        i += n;
    }
    return s;
}

std::string FormatarDataHoraBr(TDateTime DataHora, std::string_view Mascara) {
    return FormatarDataHora(Mascara.empty() ? "DD/MM/YYYY hh:nn:ss" : Mascara, DataHora, '/', ':');
}

std::string FormatarDataBr(TDateTime Data, std::string_view Mascara) {
    // The default is chosen here because FormatarDataHoraBr would replace an empty mask with one
    // that also prints the time.
    return FormatarDataHoraBr(ApenasData(Data), Mascara.empty() ? "DD/MM/YYYY" : Mascara);
}

std::string DataHoraParaTextoCompacto(TDateTime DataHora) {
    return FormatarDataHora("yyyymmddhhnnss", DataHora);
}

// Reads fixed positions, yyyymmddhhnnss. A part that is absent or not a number counts as 0, so
// "20221020" is midnight of that day, while a zero year, month or day fails the encoding and gives
// 0.
TDateTime TextoCompactoParaDataHora(std::string_view Texto) {
    const std::string t = Aparar(Texto);
    auto parte = [&t](size_t inicio, size_t tamanho) {
        if (inicio >= t.size())
            return 0;
        int v = 0;
        return lerInteiro(std::string_view(t).substr(inicio, tamanho), v) ? v : 0;
    };
    TDateTime r = 0;
    if (!TentarCodificarDataHora(
            {parte(0, 4), parte(4, 2), parte(6, 2), parte(8, 2), parte(10, 2), parte(12, 2)}, r))
        return 0;
    return r;
}

std::string AjustarSeparadoresDataHora(std::string_view Texto, char SeparadorData, char SeparadorHora) {
    std::string s = Aparar(Texto);
    // The point before milliseconds is replaced as well: with "/" as date separator,
    // "13:45:10.250" becomes "13:45:10/250". The time parser in TextoParaDataHora depends on
    // knowing this.
    for (char &c : s) {
        if (c == '.' || c == '-' || c == '/')
            c = SeparadorData;
        else if (c == ':')
            c = SeparadorHora;
    }
    return s;
}

// Formato supplies only the order of day, month and year and the date separator; its time part is
// ignored. Empty text and "0" give 0, and other text that cannot be read throws EConvertError.
TDateTime TextoParaDataHora(std::string_view Texto, std::string_view Formato) {
    const std::string original = Aparar(Texto);
    if (original.empty() || original == "0")
        return 0;
    // The program's own settings: day/month/year with "/" and ":".
    std::string formatoData = "DD/MM/YYYY";
    char separadorData = '/';
    const char separadorHora = ':';
    const std::string formato = Aparar(Formato);
    if (!formato.empty()) {
        const size_t branco = formato.find(' ');
        // Cutting at the first blank keeps an M meaning minutes out of the search for the field
        // order.
        formatoData = Aparar(formato.substr(0, branco));
        if (formatoData.find('/') != std::string::npos)
            separadorData = '/';
        else if (formatoData.find('-') != std::string::npos)
            separadorData = '-';
        else if (formatoData.find('.') != std::string::npos)
            separadorData = '.';
    }
    // Text may use any of the three date separators whatever the format says: "20.10.2022" is read
    // under "DD/MM/YYYY".
    std::string texto = AjustarSeparadoresDataHora(original, separadorData, separadorHora);
    if (texto.size() > 10 && texto[10] == 'T') // "2022-10-20T13:45:00"
        texto[10] = ' ';

    // Order of day, month and year as the date format writes them.
    std::string ordem;
    // Keeps the first appearance of each letter: "yyyy-mm-dd" gives "YMD". A format lacking one of
    // the three falls back to "DMY".
    for (char c : Maiusculas(formatoData))
        if ((c == 'D' || c == 'M' || c == 'Y') && ordem.find(c) == std::string::npos)
            ordem.push_back(c);
    if (ordem.size() != 3)
        ordem = "DMY";

    std::string parteData, parteHora;
    // A blank splits date from time. Without one, text is a time if its first ":" comes before any
    // date separator; npos is larger than any position, so "13:45" qualifies.
    const size_t branco = texto.find(' ');
    if (branco != std::string::npos) {
        parteData = texto.substr(0, branco);
        parteHora = Aparar(texto.substr(branco + 1));
    } else if (texto.find(separadorHora) != std::string::npos &&
               texto.find(separadorData) > texto.find(separadorHora)) {
        // A time alone; a separator after the seconds marks the milliseconds.
        parteHora = texto;
    } else {
        parteData = texto;
    }

    TPartesDataHora p;
    TDateTime data = 0;
    if (!parteData.empty()) {
        std::vector<std::string> campos;
        AdicionarTextoDelimitado(parteData, separadorData, campos, '\0');
        if (campos.size() < 2 || campos.size() > 3)
            erroData(Texto);
        // Day and month alone take the current year. Y moves to the end of the order to match the
        // added field: "YMD" becomes "MDY", so "10-20" is 20 October.
        if (campos.size() == 2) {
            ordem.erase(ordem.find('Y'), 1);
            campos.push_back(std::to_string(anoAtual()));
            ordem.push_back('Y');
        }
        bool anoCurto = false;
        for (size_t i = 0; i < 3; ++i) {
            int v = 0;
            if (!lerInteiro(campos[i], v))
                erroData(Texto);
            (ordem[i] == 'D' ? p.Dia : ordem[i] == 'M' ? p.Mes : p.Ano) = v;
            // Length decides, not value: "22" is completed with a century, "0022" stays year 22.
            if (ordem[i] == 'Y' && campos[i].size() <= 2)
                anoCurto = true;
        }
        if (anoCurto) {
            // Two-digit years fall within the 50 years around the current one.
            const int atual = anoAtual();
            const int limite = atual - 50;
            // With 2024 as current year the limit is 1974: 76 gives 1976, while 30 gives 1930,
            // below the limit, and so 2030.
            p.Ano += (limite / 100) * 100;
            if (p.Ano < limite)
                p.Ano += 100;
        }
        if (!TentarCodificarDataHora({p.Ano, p.Mes, p.Dia, 0, 0, 0, 0}, data))
            erroData(Texto);
    }
    double hora = 0;
    if (!parteHora.empty()) {
        std::string h = Maiusculas(parteHora);
        int ajuste = -1; // -1 none, 0 AM, 12 PM
        if (h.size() > 2 && (h.ends_with("AM") || h.ends_with("PM"))) {
            ajuste = h.ends_with("PM") ? 12 : 0;
            h = Aparar(h.substr(0, h.size() - 2));
        }
        std::vector<std::string> campos;
        AdicionarTextoDelimitado(h, separadorHora, campos, '\0');
        if (campos.size() < 2 || campos.size() > 3)
            erroData(Texto);
        int ms = 0;
        if (campos.size() == 3) {
            // The date separator is searched for too, since AjustarSeparadoresDataHora has already
            // put it in place of the point.
            const size_t ponto = campos[2].find_first_of(std::string(".,") + separadorData);
            if (ponto != std::string::npos) {
                std::string frac = campos[2].substr(ponto + 1);
                campos[2].resize(ponto);
                // The digits are a decimal fraction, so they are padded on the right: ".5" is 500
                // ms, not 5.
                frac = PreencherDireitaBytes(frac, 3, '0');
                if (!lerInteiro(frac, ms))
                    erroData(Texto);
            }
        }
        // Seconds left out of the text stay 0.
        int v[3] = {0, 0, 0};
        for (size_t i = 0; i < campos.size(); ++i)
            if (!lerInteiro(campos[i], v[i]))
                erroData(Texto);
        if (ajuste >= 0) {
            if (v[0] < 1 || v[0] > 12)
                erroData(Texto);
            // The remainder turns 12 into 0 before the shift: 12 AM is 0, 12 PM is 12 and 1 PM is
            // 13.
            v[0] = v[0] % 12 + ajuste;
        }
        if (!HoraValida(v[0], v[1], v[2], ms))
            erroData(Texto);
        hora = ((v[0] * 3600.0 + v[1] * 60.0 + v[2]) * 1000.0 + ms) / kMsPorDia;
    }
    // Same sign rule as TentarCodificarDataHora. A time alone has date 0, so "06:00" gives 0.25.
    return data >= 0 ? data + hora : data - hora;
}

// Only conversion errors and empty text yield Padrao; "0" is read successfully and returns 0.
TDateTime TextoParaDataHoraPadrao(std::string_view Texto, TDateTime Padrao, std::string_view Formato) {
    if (Texto.empty())
        return Padrao;
    try {
        return TextoParaDataHora(Texto, Formato);
    } catch (const EConvertError &) {
        return Padrao;
    }
}

} // namespace zv::base
