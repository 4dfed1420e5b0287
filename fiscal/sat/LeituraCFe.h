#pragma once

// Field reads shared by the CF-e readers (internal to this folder).

#include "fiscal/base/Currency.h"
#include "fiscal/base/Leitor.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace zv::sat::detail {

// Text with its XML escapes undone; empty when absent.
inline std::string Texto(base::TLeitor &l, std::string_view tag) {
    return l.rCampo(base::tcStr, tag).AsString();
}

// The digits of the content as a number; 0 when absent.
inline int Inteiro(base::TLeitor &l, std::string_view tag) {
    return static_cast<int>(l.rCampo(base::tcInt, tag).AsInt64());
}

inline double Real(base::TLeitor &l, std::string_view tag) {
    return l.rCampo(base::tcDe10, tag).AsDouble();
}

// Amounts, rates and quantities as written ("." as decimal separator), kept with four decimals.
inline base::Currency Dinheiro(base::TLeitor &l, std::string_view tag) {
    const std::string t = l.rCampo(base::tcEsp, tag).AsString();
    bool ok = false;
    const base::Currency c = base::Currency::FromString(t, ok);
    return ok ? c : base::Currency::FromDouble(l.rCampo(base::tcDe4, tag).AsDouble());
}

// "yyyymmdd" and "hhnnss"; 0 when absent. An impossible date or time raises the conversion error.
inline double DataCFe(base::TLeitor &l, std::string_view tag) {
    return l.rCampo(base::tcDatCFe, tag).AsDateTime();
}

inline double HoraCFe(base::TLeitor &l, std::string_view tag) {
    return l.rCampo(base::tcHorCFe, tag).AsDateTime();
}

// A group's fields of one kind, each with its tag: the group is read by its table of tags.
template <typename T, typename G> using Campos = std::initializer_list<std::pair<T G::*, std::string_view>>;

template <typename G> void LerTextos(base::TLeitor &l, G &grupo, Campos<std::string, G> campos) {
    for (const auto &[campo, tag] : campos)
        grupo.*campo = Texto(l, tag);
}

template <typename G> void LerInteiros(base::TLeitor &l, G &grupo, Campos<int, G> campos) {
    for (const auto &[campo, tag] : campos)
        grupo.*campo = Inteiro(l, tag);
}

template <typename G> void LerValores(base::TLeitor &l, G &grupo, Campos<base::Currency, G> campos) {
    for (const auto &[campo, tag] : campos)
        grupo.*campo = Dinheiro(l, tag);
}

} // namespace zv::sat::detail
