/*
 * Converts field values between their stored text and integers, amounts, dates and times. A
 * TDateTime counts days from 30/12/1899 with the time of day as fraction, and 0 stands for no
 * date. Readers strip the text to its digits or number and return 0 when it does not fit; writers
 * store zero as empty text, which reads back as 0. The date readers and writers share the calendar
 * functions at the top, and texts without a full year take it from the local clock.
 */
#include "tef/TEFValor.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "fiscal/base/texto.h"

namespace zv::tef::detail {

namespace {

constexpr double kMsPorDia = 86'400'000.0;
constexpr int64_t kDiasAte1970 = 25569; // 30/12/1899 to 01/01/1970

// Counts years from March, so the leap day ends the year, in eras of 400 years or 146097 days. For
// 01/01/1970 the year becomes 1969, era 4, and 4 x 146097 + 135080 - 719468 = 0.
int64_t diasDesde1970(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of diasDesde1970. Month index 0 is March, so 10 and 11 are January and February and
// belong to the next calendar year, which the last line adds.
void dataDe1970(int64_t z, int &ano, int &mes, int &dia) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    dia = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    ano = static_cast<int>(y + (mes <= 2));
}

// Also catches the -1 that parte returns for missing digits. 2000 is a leap year, 1900 is not.
bool dataValida(int ano, int mes, int dia) {
    if (ano < 1 || ano > 9999 || mes < 1 || mes > 12 || dia < 1)
        return false;
    static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
    return dia <= kDias[mes - 1] + (mes == 2 && bissexto ? 1 : 0);
}

// The number at [pos, pos + n) of the digits, or -1 when the digits end before.
int parte(const std::string &d, size_t pos, size_t n) {
    if (pos + n > d.size())
        return -1;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i)
        v = v * 10 + (d[i] - '0');
    return v;
}

int anoAtual() {
    int a, m, d;
    DecodificarData(Agora(), a, m, d);
    return a;
}

} // namespace

TDateTime CodificarData(int ano, int mes, int dia) {
    if (!dataValida(ano, mes, dia))
        return 0;
    return static_cast<double>(diasDesde1970(ano, mes, dia) + kDiasAte1970);
}

// Invalid input gives -1, not 0, because 0 is midnight. 12:00 gives 0.5.
TDateTime CodificarHora(int hora, int minuto, int segundo, int milissegundo) {
    if (hora < 0 || hora > 23 || minuto < 0 || minuto > 59 || segundo < 0 || segundo > 59 ||
        milissegundo < 0 || milissegundo > 999)
        return -1;
    return ((hora * 60.0 + minuto) * 60.0 + segundo) * 1000.0 / kMsPorDia + milissegundo / kMsPorDia;
}

void DecodificarData(TDateTime valor, int &ano, int &mes, int &dia) {
    // Half a millisecond is added so that a whole day left just under its integer by binary
    // arithmetic does not fall back to the day before.
    const int64_t dias = static_cast<int64_t>(std::floor(valor + 0.5 / kMsPorDia));
    dataDe1970(dias - kDiasAte1970, ano, mes, dia);
}

void DecodificarHora(TDateTime valor, int &hora, int &minuto, int &segundo, int &milissegundo) {
    const double frac = std::fabs(valor - std::trunc(valor));
    // Rounds to whole milliseconds because many times have no exact fraction: 08:00 is a third of
    // a day, and cutting could turn it into 07:59:59.999.
    int64_t ms = std::llround(frac * kMsPorDia);
    if (ms >= 86'400'000)
        ms = 86'399'999;
    hora = static_cast<int>(ms / 3'600'000);
    minuto = static_cast<int>(ms / 60'000 % 60);
    segundo = static_cast<int>(ms / 1000 % 60);
    milissegundo = static_cast<int>(ms % 1000);
}

TDateTime Agora() {
    const auto agora = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(agora);
    // Taken from the same clock reading as the seconds, so the two belong to one moment.
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    return CodificarData(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
           CodificarHora(tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

// Accepts surrounding blanks and a leading "+", which from_chars does not. The number must fill
// the rest: "+15" gives 15, while "12a", an empty text or a value beyond int64_t gives 0. The
// trimmed string stays in a local because the view points into it.
int64_t TextoParaInteiro(std::string_view bruto) {
    const std::string aparado = base::Aparar(bruto);
    std::string_view texto = aparado;
    if (!texto.empty() && texto.front() == '+')
        texto.remove_prefix(1);
    int64_t v = 0;
    auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    if (erro != std::errc() || fim != texto.data() + texto.size())
        return 0;
    return v;
}

void Informacao::SetAsInt64(int64_t valor) {
    texto_ = valor == 0 ? std::string() : std::to_string(valor);
}

// The text counts cents and separators are dropped, so "1.234,56" gives 1234.56 and "10" gives
// 0.10.
double Informacao::AsFloat() const {
    std::string s;
    for (char c : base::Aparar(texto_))
        if (c != ',' && c != '.')
            s += c;
    std::string_view v = s;
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    double numero = 0;
    auto [fim, erro] = std::from_chars(v.data(), v.data() + v.size(), numero);
    if (erro != std::errc() || fim != v.data() + v.size())
        return 0;
    return numero / 100.0;
}

void Informacao::SetAsFloat(double valor) {
    // Cents, rounded half away from zero; the small nudge keeps 1.005 from becoming 100.4999...
    const long double centavos = static_cast<long double>(valor) * 100.0L;
    const int64_t n = std::llround(centavos + (centavos >= 0 ? 1e-7L : -1e-7L));
    if (n == 0) {
        texto_.clear();
        return;
    }
    // At least three digits, so the cents stay apart from the units: 0.05 becomes "005" and -0.05
    // becomes "-005".
    texto_ = n < 0 ? fmt::format("-{:03d}", -n) : fmt::format("{:03d}", n);
}

// Reads day, month, year, with or without separators. Six digits get the current century: "250324"
// becomes "25032024" when the year starts with 20. Too few digits or an impossible date give 0.
TDateTime Informacao::AsDate() const {
    std::string d = base::ExtrairDigitos(texto_);
    if (d.size() == 6)
        d.insert(4, std::to_string(anoAtual()).substr(0, 2));
    const int dia = parte(d, 0, 2), mes = parte(d, 2, 2), ano = parte(d, 4, 4);
    return CodificarData(ano, mes, dia);
}

void Informacao::SetAsDate(TDateTime valor) {
    if (valor == 0) {
        texto_.clear();
        return;
    }
    int a, m, d;
    DecodificarData(valor, a, m, d);
    texto_ = fmt::format("{:02d}{:02d}{:04d}", d, m, a);
}

// Needs all six digits of hour, minute and second; a missing or invalid time gives 0, the same as
// midnight.
TDateTime Informacao::AsTime() const {
    const std::string d = base::ExtrairDigitos(texto_);
    const TDateTime t = CodificarHora(parte(d, 0, 2), parte(d, 2, 2), parte(d, 4, 2));
    return t < 0 ? 0 : t;
}

void Informacao::SetAsTime(TDateTime valor) {
    if (valor == 0) {
        texto_.clear();
        return;
    }
    int h, n, s, ms;
    DecodificarHora(valor, h, n, s, ms);
    texto_ = fmt::format("{:02d}{:02d}{:02d}", h, n, s);
}

// Reads day, month, hour, minute and second and adds the current year. Missing time parts count as
// 0, so "25031430" is 14:30:00 on 25/03, but an out-of-range time discards the date as well.
TDateTime Informacao::AsTimeStamp() const {
    const std::string d = base::ExtrairDigitos(texto_);
    const TDateTime data = CodificarData(anoAtual(), parte(d, 2, 2), parte(d, 0, 2));
    if (data == 0)
        return 0;
    auto ouZero = [](int v) { return v < 0 ? 0 : v; };
    const TDateTime hora =
        CodificarHora(ouZero(parte(d, 4, 2)), ouZero(parte(d, 6, 2)), ouZero(parte(d, 8, 2)));
    return hora < 0 ? 0 : data + hora;
}

// Year and milliseconds are not stored; AsTimeStamp later fills in the year in which it is called.
void Informacao::SetAsTimeStamp(TDateTime valor) {
    if (valor == 0) {
        texto_.clear();
        return;
    }
    int a, m, d, h, n, s, ms;
    DecodificarData(valor, a, m, d);
    DecodificarHora(valor, h, n, s, ms);
    texto_ = fmt::format("{:02d}{:02d}{:02d}{:02d}{:02d}", d, m, h, n, s);
}

} // namespace zv::tef::detail
