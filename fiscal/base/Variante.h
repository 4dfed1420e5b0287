#pragma once

#include "fiscal/base/Currency.h"
#include "fiscal/base/datahora.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zv::base {

// A value of a document field: text, integer, number, date-time (a day count, held as a number) or
// Boolean. The field writer takes it and the field reader returns it.
class TVariante {
public:
    using Valor = std::variant<std::monostate, std::string, int64_t, double, bool>;

    TVariante() = default;
    TVariante(const char *v) : valor_(std::string(v ? v : "")) {}
    TVariante(std::string v) : valor_(std::move(v)) {}
    TVariante(std::string_view v) : valor_(std::string(v)) {}
    TVariante(int v) : valor_(static_cast<int64_t>(v)) {}
    TVariante(long v) : valor_(static_cast<int64_t>(v)) {}
    TVariante(long long v) : valor_(static_cast<int64_t>(v)) {}
    TVariante(unsigned v) : valor_(static_cast<int64_t>(v)) {}
    TVariante(unsigned long v) : valor_(static_cast<int64_t>(v)) {}
    TVariante(double v) : valor_(v) {}
    TVariante(Currency v) : valor_(v.ToDouble()) {}
    TVariante(bool v) : valor_(v) {}

    bool Vazio() const { return std::holds_alternative<std::monostate>(valor_); }
    bool EhTexto() const { return std::holds_alternative<std::string>(valor_); }
    bool EhInteiro() const { return std::holds_alternative<int64_t>(valor_); }
    bool EhNumero() const { return std::holds_alternative<double>(valor_); }
    bool EhBooleano() const { return std::holds_alternative<bool>(valor_); }
    const Valor &valor() const { return valor_; }

    // Text form: numbers with "," as decimal separator, Booleans "True"/"False", nothing as "".
    std::string AsString() const;
    // 0 when it is not a whole number.
    int64_t AsInt64() const;
    // ok false (and 0) when the value is not a number.
    double AsDouble(bool *ok = nullptr) const;
    bool AsBoolean() const;
    // Throws EConvertError when a text is not a date-time.
    TDateTime AsDateTime() const;

private:
    Valor valor_;
};

} // namespace zv::base
