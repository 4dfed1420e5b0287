/*
 * Converts the value held by a document field to the type the caller asks for, whichever type it
 * was stored as. Each conversion tests the stored alternatives in turn and falls back to an empty
 * or zero result; only a text read as a date-time can raise. AsBoolean and AsDateTime hand what is
 * not text or Boolean to AsDouble, so its rules also decide their results.
 */
#include "fiscal/base/Variante.h"

#include "fiscal/base/texto.h"

#include <charconv>
#include <cmath>

namespace zv::base {

std::string TVariante::AsString() const {
    struct Visitante {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string &s) const { return s; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        // A date-time is held as a double too, so it comes out as its day count, not as a date.
        std::string operator()(double v) const { return NumeroParaTexto(v, ','); }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
    };
    return std::visit(Visitante{}, valor_);
}

int64_t TVariante::AsInt64() const {
    if (const auto *i = std::get_if<int64_t>(&valor_))
        return *i;
    if (const auto *d = std::get_if<double>(&valor_))
        return std::isfinite(*d) && std::trunc(*d) == *d ? static_cast<int64_t>(*d) : 0;
    if (const auto *b = std::get_if<bool>(&valor_))
        return *b ? 1 : 0;
    if (const auto *s = std::get_if<std::string>(&valor_)) {
        std::string t = Aparar(*s);
        // from_chars does not accept a leading plus sign. It must also consume the whole text, so
        // "12a" and an overflowing number both give 0.
        if (!t.empty() && t[0] == '+')
            t.erase(0, 1);
        int64_t v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        return ec == std::errc() && p == t.data() + t.size() ? v : 0;
    }
    return 0;
}

double TVariante::AsDouble(bool *ok) const {
    if (ok)
        *ok = true;
    if (const auto *d = std::get_if<double>(&valor_))
        return *d;
    if (const auto *i = std::get_if<int64_t>(&valor_))
        return static_cast<double>(*i);
    if (const auto *b = std::get_if<bool>(&valor_))
        return *b ? 1 : 0;
    if (const auto *s = std::get_if<std::string>(&valor_)) {
        try {
            // A text that is no number falls through to the failure exit below, which an empty
            // value reaches too.
            return TextoParaNumero(*s);
        } catch (const EConvertError &) {
        }
    }
    if (ok)
        *ok = false;
    return 0;
}

bool TVariante::AsBoolean() const {
    if (const auto *b = std::get_if<bool>(&valor_))
        return *b;
    if (const auto *s = std::get_if<std::string>(&valor_)) {
        const std::string t = Maiusculas(Aparar(*s));
        // Text has to match one of these words: "2" is false here, while the number 2 is true.
        return t == "TRUE" || t == "1" || t == "S" || t == "SIM";
    }
    return AsDouble() != 0;
}

TDateTime TVariante::AsDateTime() const {
    if (const auto *s = std::get_if<std::string>(&valor_))
        return TextoParaDataHora(*s);
    return AsDouble();
}

} // namespace zv::base
