/*
 * Works out coupon numbers from the rows the local database already holds. ProximoCOO steps the
 * receipt routines' counter, then takes the highest of the stored coupons, the recovery row and
 * the receipts, padding short numbers when they would upset the comparison, and adds one.
 * NumeroLivre checks a requested number against the stored coupons only. Neither writes the number
 * it returns into CUPOM.
 */
#include "sale/CouponNumbering.h"

#include "app/Utilitarios.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "printing/raw/db/NumeracaoCupom.h"

#include <algorithm>

namespace zv::sale {

using platform::db::Dialeto;
using platform::db::Query;

const char *CouponNumbering::SqlReparo(Dialeto dialeto) {
    switch (dialeto) {
    case Dialeto::Firebird:
        // Firebird takes the last six characters by reversing twice: "123" becomes
        // "0000000000123", reversed "3210000000000", cut to "321000" and reversed again to
        // "000123".
        return "update cupom set numero = reverse(substring(reverse(cast(:number as varchar(10)) || numero) "
               "from 1 for 6)) where char_length(numero) < 6";
    case Dialeto::SqlServer:
        return "update cupom set numero = right(:number + numero, 6) where len(numero) < 6";
    case Dialeto::MySql:
        return "update cupom set numero = right(concat(:number, numero), 6) where char_length(numero) < 6";
    }
    return "";
}

std::optional<std::string> CouponNumbering::MaiorNumero() {
    Query q(conexao_, "select max(numero) as numero from cupom");
    q.exec();
    std::optional<std::string> maior;
    if (q.next() && !q.value(0).isNull())
        maior = q.value(0).toString().toStdString();
    // A coupon a crash left open holds its number too: it is never given again.
    Query t(conexao_, "select max(numero) as numero from cupom_temp");
    t.exec();
    if (t.next() && !t.value(0).isNull()) {
        const std::string aberto = base::Aparar(t.value(0).toString().toStdString());
        const auto valor = [](const std::string &n) {
            // Eighteen digits always fit a long long, so stoll cannot overflow; -1 marks a text
            // that is no usable number.
            return base::TextoSoDigitos(n) && !n.empty() && n.size() <= 18 ? std::stoll(n) : -1LL;
        };
        // The recovery row wins only as a larger number. A stored maximum that is not numeric is
        // kept, so that ProximoCOO can refuse it.
        if (!maior || (valor(aberto) > valor(base::Aparar(*maior)) && valor(base::Aparar(*maior)) >= 0))
            maior = aberto;
    }
    return maior;
}

void CouponNumbering::RepararNumeros() {
    Query q(conexao_, SqlReparo(conexao_.dialeto()));
    q.bind(":number", conexao_.dialeto() == Dialeto::Firebird ? "0000000000" : "000000").exec();
}

std::string CouponNumbering::NumeroLivre(const std::string &numero) {
    Query q(conexao_, "select NUMERO from CUPOM where NUMERO = :NUMERO");
    q.bind(":NUMERO", numero).exec();
    if (!q.next())
        return numero;
    const auto valor = [](const std::string &n) {
        const std::string d = base::Aparar(n);
        return base::TextoSoDigitos(d) && !d.empty() && d.size() <= 18 ? std::stoll(d) : -1LL;
    };
    // Counting starts at the taken number, so the result passes it even if the stored maximum is
    // unreadable. With "000120" taken and "000134" the highest, the coupon gets "000135".
    long long maior = valor(numero);
    if (maior < 0)
        return numero;
    // The stored coupons only: the recovery row holding a number is this coupon's own.
    Query m(conexao_, "select max(NUMERO) from CUPOM");
    m.exec();
    if (m.next() && !m.value(0).isNull())
        maior = std::max(maior, valor(m.value(0).toString().toStdString()));
    return app::CompletaZeros(std::to_string(maior + 1), 6);
}

long long CouponNumbering::MaiorRecibo() {
    // COO is text, written five digits wide and wider past 99999: the largest of each width is compared as a
    // number.
    const char *tamanho = conexao_.dialeto() == Dialeto::SqlServer ? "len" : "char_length";
    // One row comes back per width: with "99999" and "100000" stored, a single text maximum would
    // be "99999", while the loop below sees both and keeps 100000.
    Query q(conexao_, std::string("select max(COO) from NAO_FISCAL where ECF = 'NAO FISCAL' and "
                                  "DENOMINACAO = 'RG' and COO is not null group by ") +
                          tamanho + "(COO)");
    q.exec();
    long long maior = 0;
    while (q.next()) {
        const std::string coo = base::Aparar(q.value(0).toString().toStdString());
        if (base::TextoSoDigitos(coo) && !coo.empty() && coo.size() <= 18)
            maior = std::max(maior, std::stoll(coo));
    }
    return maior;
}

std::string CouponNumbering::ProximoCOO() {
    // The receipt routines keep their own counter in SEQUENCIA.
    printing::ProximoNumeroCupom(conexao_);

    auto maior = MaiorNumero();
    // As text "99" sorts after "000100" and would hide it. Padded to "000099" it no longer does,
    // so the maximum must be read again after the repair.
    if (maior && maior->size() < 6) {
        RepararNumeros();
        maior = MaiorNumero();
    }
    long long ultimo = MaiorRecibo();
    if (maior) {
        const std::string texto = base::Aparar(*maior);
        if (!base::TextoSoDigitos(texto) || texto.size() > 18)
            throw ENumeroCupomInvalido("Número de cupom inválido na tabela CUPOM: \"" + *maior + "\"");
        // Coupons and receipts share one count: coupon 207 and receipt 210 give "000211".
        ultimo = std::max(ultimo, std::stoll(texto));
    }
    return app::CompletaZeros(std::to_string(ultimo + 1), 6);
}

} // namespace zv::sale
