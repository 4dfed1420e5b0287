#pragma once

#include "fiscal/base/datahora.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zv::base {

enum TFscInformacaoTipo {
    tiString,
    tiAnsiString,
    tiBoolean,
    tiInteger,
    tiInt64,
    tiFloat,
    tiDate,
    tiTime,
    tiDateTime
};

// A named value kept as the text that the card-payment field files carry; each typed accessor converts
// (12.5 with 2 decimal digits is "1250", dates are "DDMMYYYY", and a zero value is an empty text).
class TFscInformacao {
public:
    std::string Nome;
    TFscInformacaoTipo Tipo = tiString;

    int FloatDecimalDigits() const { return floatDecimalDigits_; }
    void SetFloatDecimalDigits(int Digitos) { floatDecimalDigits_ = Digitos < 0 ? -Digitos : Digitos; }

    const std::string &AsString() const { return valor_; }
    void SetAsString(std::string_view Valor);
    std::string AsBinary() const;
    void SetAsBinary(std::string_view Bytes);
    bool AsBoolean() const { return valor_ == "1"; }
    void SetAsBoolean(bool Valor);
    int AsInteger() const { return static_cast<int>(AsInt64()); }
    void SetAsInteger(int Valor);
    int64_t AsInt64() const;
    void SetAsInt64(int64_t Valor);
    double AsFloat() const;
    void SetAsFloat(double Valor);
    TDateTime AsDate() const;
    void SetAsDate(TDateTime Valor);
    TDateTime AsTime() const;
    void SetAsTime(TDateTime Valor);
    TDateTime AsTimeStamp() const;
    void SetAsTimeStamp(TDateTime Valor);
    TDateTime AsTimeStampSQL() const;
    void SetAsTimeStampSQL(TDateTime Valor);

private:
    std::string valor_;
    int floatDecimalDigits_ = 2;
};

} // namespace zv::base
