/*
 * Keeps one text, valor_, and converts it on the way in and out. Setters write the text and record
 * its kind in Tipo; getters parse the text again without looking at Tipo, so a value loaded with
 * SetAsString can be read as a number or a date. Text that the number and date getters cannot read
 * comes back as 0, the same result as an empty text. A float has no decimal mark in the text, so
 * FloatDecimalDigits must be the same when writing and reading.
 */
#include "fiscal/base/FscInformacao.h"

#include "fiscal/base/texto.h"

#include <cmath>

namespace zv::base {

namespace {

// A part that starts past the end counts as 0, which lets the time getters accept texts without
// seconds. The input must already be digits only.
int parte(const std::string &digitos, size_t inicio, size_t tamanho) {
    if (inicio >= digitos.size())
        return 0;
    const std::string p = digitos.substr(inicio, tamanho);
    int v = 0;
    for (char c : p)
        v = v * 10 + (c - '0');
    return v;
}

// An impossible date, such as day 31 of month 2, becomes 0.
TDateTime data(int ano, int mes, int dia, int h, int m, int s) {
    TDateTime r = 0;
    return TentarCodificarDataHora({ano, mes, dia, h, m, s, 0}, r) ? r : 0;
}

} // namespace

void TFscInformacao::SetAsString(std::string_view Valor) {
    valor_ = Valor;
    Tipo = tiString;
}

std::string TFscInformacao::AsBinary() const {
    return TextoVisivelParaBytes(valor_);
}

void TFscInformacao::SetAsBinary(std::string_view Bytes) {
    valor_ = BytesParaTextoVisivel(Bytes);
    Tipo = tiAnsiString;
}

void TFscInformacao::SetAsBoolean(bool Valor) {
    // False is "0" and not an empty text, unlike a zero number.
    valor_ = Valor ? "1" : "0";
    Tipo = tiBoolean;
}

void TFscInformacao::SetAsInteger(int Valor) {
    valor_ = Valor == 0 ? std::string() : std::to_string(Valor);
    Tipo = tiInteger;
}

int64_t TFscInformacao::AsInt64() const {
    const std::string t = Aparar(valor_);
    if (t.empty())
        return 0;
    try {
        size_t usados = 0;
        const long long v = std::stoll(t, &usados, 10);
        // The whole text must be a number: "12a" gives 0, not 12. Overflow throws and also ends as
        // 0.
        return usados == t.size() ? v : 0;
    } catch (...) {
        return 0;
    }
}

void TFscInformacao::SetAsInt64(int64_t Valor) {
    valor_ = Valor == 0 ? std::string() : std::to_string(Valor);
    Tipo = tiInt64;
}

double TFscInformacao::AsFloat() const {
    std::string t = Aparar(valor_);
    // Separators are dropped and the scale comes from the digit count: "12,50" becomes 1250, then
    // 12.5 with two digits.
    t = RemoverTodasOcorrencias(",", RemoverTodasOcorrencias(".", t));
    return TextoParaNumeroPadrao(t, 0) / std::pow(10.0, floatDecimalDigits_);
}

void TFscInformacao::SetAsFloat(double Valor) {
    Tipo = tiFloat;
    const auto inteiro = static_cast<int64_t>(
        std::llround(static_cast<long double>(Valor) * std::pow(10.0L, floatDecimalDigits_)));
    // Tested after rounding, so 0.004 with two digits is stored as empty too.
    if (inteiro == 0) {
        valor_.clear();
        return;
    }
    // At least three digits, with the sign added after the zeros: 0.05 becomes "005" and -0.05
    // becomes "-005".
    const std::string digitos = PreencherEsquerdaBytes(
        std::to_string(inteiro < 0 ? -inteiro : inteiro),
        std::max<size_t>(3, std::to_string(inteiro < 0 ? -inteiro : inteiro).size()), '0');
    valor_ = (inteiro < 0 ? "-" : "") + digitos;
}

TDateTime TFscInformacao::AsDate() const {
    std::string d = ExtrairDigitos(valor_);
    if (d.size() == 6) // DDMMYY: the century of the current year
        d.insert(4, FormatarDataHora("yyyy", DataHoraAtual()).substr(0, 2));
    // Seven digits, or fewer than six, are no date.
    if (d.size() < 8)
        return 0;
    return data(parte(d, 4, 4), parte(d, 2, 2), parte(d, 0, 2), 0, 0, 0);
}

void TFscInformacao::SetAsDate(TDateTime Valor) {
    valor_ = Valor == 0 ? std::string() : FormatarDataHora("ddmmyyyy", Valor);
    Tipo = tiDate;
}

TDateTime TFscInformacao::AsTime() const {
    const std::string d = ExtrairDigitos(valor_);
    if (d.size() < 4)
        return 0;
    const int h = parte(d, 0, 2), m = parte(d, 2, 2), s = parte(d, 4, 2);
    if (!HoraValida(h, m, s))
        return 0;
    // A time is a fraction of a day: "1200" gives 0.5.
    return (h * 3600.0 + m * 60.0 + s) / 86400.0;
}

void TFscInformacao::SetAsTime(TDateTime Valor) {
    valor_ = Valor == 0 ? std::string() : FormatarDataHora("hhnnss", Valor);
    Tipo = tiTime;
}

TDateTime TFscInformacao::AsTimeStamp() const {
    const std::string d = ExtrairDigitos(valor_);
    if (d.size() < 4)
        return 0;
    // The text starts with day and month and carries no year, so the current one is used.
    const int ano = DecodificarDataHora(DataHoraAtual()).Ano;
    return data(ano, parte(d, 2, 2), parte(d, 0, 2), parte(d, 4, 2), parte(d, 6, 2), parte(d, 8, 2));
}

void TFscInformacao::SetAsTimeStamp(TDateTime Valor) {
    valor_ = Valor == 0 ? std::string() : FormatarDataHora("ddmmhhnnss", Valor);
    Tipo = tiDateTime;
}

TDateTime TFscInformacao::AsTimeStampSQL() const {
    const std::string d = ExtrairDigitos(valor_);
    if (d.size() < 8)
        return 0;
    // The year comes first here; eight digits are enough, and a missing time is midnight.
    return data(parte(d, 0, 4), parte(d, 4, 2), parte(d, 6, 2), parte(d, 8, 2), parte(d, 10, 2),
                parte(d, 12, 2));
}

void TFscInformacao::SetAsTimeStampSQL(TDateTime Valor) {
    valor_ = Valor == 0 ? std::string() : FormatarDataHora("yyyymmddhhnnss", Valor);
    Tipo = tiDateTime;
}

} // namespace zv::base
