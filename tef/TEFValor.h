#pragma once

// Value holder and date-time arithmetic of the TEF field files, kept inside the TEF folder until the
// fiscal base's typed value holder is available to replace them.

#include <cstdint>
#include <string>
#include <string_view>

namespace zv::tef {

// Date-time as a day count from 30/12/1899 with the time of day as fraction (0 = no date).
using TDateTime = double;

namespace detail {

TDateTime CodificarData(int ano, int mes, int dia);                               // 0 when not a valid date
TDateTime CodificarHora(int hora, int minuto, int segundo, int milissegundo = 0); // -1 when invalid
void DecodificarData(TDateTime valor, int &ano, int &mes, int &dia);
void DecodificarHora(TDateTime valor, int &hora, int &minuto, int &segundo, int &milissegundo);
TDateTime Agora();

// Trimmed text as a 64-bit integer; 0 when it is not one.
int64_t TextoParaInteiro(std::string_view texto);

// One field value, always held as text; each typed accessor converts. Money uses two decimals.
class Informacao {
public:
    const std::string &AsString() const { return texto_; }
    void SetAsString(std::string valor) { texto_ = std::move(valor); }

    int AsInteger() const { return static_cast<int>(TextoParaInteiro(texto_)); }
    void SetAsInteger(int64_t valor) { SetAsInt64(valor); }
    int64_t AsInt64() const { return TextoParaInteiro(texto_); }
    void SetAsInt64(int64_t valor);

    double AsFloat() const;
    void SetAsFloat(double valor);

    TDateTime AsDate() const;
    void SetAsDate(TDateTime valor);
    TDateTime AsTime() const;
    void SetAsTime(TDateTime valor);
    TDateTime AsTimeStamp() const;
    void SetAsTimeStamp(TDateTime valor);

    bool AsBoolean() const { return texto_ == "1"; }
    void SetAsBoolean(bool valor) { texto_ = valor ? "1" : "0"; }

private:
    std::string texto_;
};

} // namespace detail
} // namespace zv::tef
