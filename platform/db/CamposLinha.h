#pragma once

#include "platform/db/Query.h"

#include <QDate>
#include <QDateTime>

#include <cstddef>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace zv::platform::db {

// A NUMERIC column of reais read into a member of cents, rounded once.
template <class T> struct EmCentavos { long long T::*membro; };

// A column of a SELECT and the member of T it fills. A reader that turns rows into a struct names each
// column once, in a table, and one routine reads them all.
template <class T> struct Campo {
    const char *coluna;
    std::variant<std::string T::*, double T::*, int T::*, long long T::*, QDate T::*, QDateTime T::*,
                 EmCentavos<T>>
        membro;
};

namespace detail {
void LerValor(const Query &q, const char *coluna, std::string &destino);
void LerValor(const Query &q, const char *coluna, double &destino);
void LerValor(const Query &q, const char *coluna, int &destino);
void LerValor(const Query &q, const char *coluna, long long &destino);
void LerValor(const Query &q, const char *coluna, QDate &destino);
void LerValor(const Query &q, const char *coluna, QDateTime &destino);
long long LerCentavos(const Query &q, const char *coluna);
} // namespace detail

// The current row's columns into their members; members the table does not name are left as they are.
template <class T>
void LerCampos(const Query &q, std::span<const Campo<std::type_identity_t<T>>> campos, T &destino) {
    for (const Campo<T> &c : campos)
        std::visit(
            [&](auto membro) {
                if constexpr (std::is_same_v<decltype(membro), EmCentavos<T>>)
                    destino.*(membro.membro) = detail::LerCentavos(q, c.coluna);
                else
                    detail::LerValor(q, c.coluna, destino.*membro);
            },
            c.membro);
}

// Every remaining row of an executed SELECT, each read by the table into a new T.
template <class T, std::size_t N> std::vector<T> LerLinhas(Query &q, const Campo<T> (&campos)[N]) {
    std::vector<T> linhas;
    while (q.next())
        LerCampos(q, std::span<const Campo<T>>(campos), linhas.emplace_back());
    return linhas;
}

} // namespace zv::platform::db
