/*
 * Masks card numbers and secrets in text meant for a log, in two passes. The first splits the text
 * into lines and masks values by their field number; the second searches the result for long digit
 * runs that pass the check digit. Both use MascararNumeroCartao, and what the first pass masked is
 * left in runs too short for the second to touch.
 */
#include "tef/TEFMascara.h"

#include <string>

namespace zv::tef {

namespace {

bool digito(char c) {
    return c >= '0' && c <= '9';
}

// Expects digits only. Counting from the right, each second digit is doubled, and 9 is taken off a
// result above 9, so 7 becomes 14 and then 5. "18" passes: 8 + 2 = 10.
bool luhn(std::string_view d) {
    int soma = 0;
    bool dobra = false;
    for (auto it = d.rbegin(); it != d.rend(); ++it) {
        int v = *it - '0';
        if (dobra && (v *= 2) > 9)
            v -= 9;
        soma += v;
        dobra = !dobra;
    }
    return soma % 10 == 0;
}

// Field identifications whose values never go to a log as they stand.
enum class Campo { Normal, NumeroCartao, Segredo };
Campo tipoCampo(int id) {
    switch (id) {
    case 193: // full card number
        return Campo::NumeroCartao;
    case 194: // card expiry
    case 245: // manager's password
    case 246: // technician's password
        return Campo::Segredo;
    default:
        return Campo::Normal;
    }
}

// One line "iii-sss = value": masks the value by its field.
std::string mascararCampo(std::string_view linha) {
    const size_t igual = linha.find(" = ");
    const size_t traco = linha.find('-');
    // The first dash must follow at least one character and come before the " = "; otherwise this
    // is no field line and it passes through unchanged.
    if (igual == std::string_view::npos || traco == std::string_view::npos || traco > igual || traco == 0)
        return std::string(linha);
    int id = 0;
    for (size_t i = 0; i < traco; ++i) {
        if (!digito(linha[i]))
            return std::string(linha);
        id = id * 10 + (linha[i] - '0');
        // The limit stops a long digit prefix from overflowing int.
        if (id > 1'000'000)
            return std::string(linha);
    }
    const std::string_view valor = linha.substr(igual + 3);
    switch (tipoCampo(id)) {
    case Campo::NumeroCartao:
        return std::string(linha.substr(0, igual + 3)) + MascararNumeroCartao(valor);
    case Campo::Segredo:
        // The fixed "***" does not reveal the length of the value, while an empty value stays
        // visibly empty.
        return std::string(linha.substr(0, igual + 3)) + (valor.empty() ? "" : "***");
    case Campo::Normal:
        break;
    }
    return std::string(linha);
}

} // namespace

// Counts digits only, so separators keep their place. With 16 digits, the 7th to the 12th become
// "*".
std::string MascararNumeroCartao(std::string_view numero) {
    std::string r(numero);
    int total = 0;
    for (char c : r)
        total += digito(c);
    int visto = 0;
    for (char &c : r)
        if (digito(c)) {
            ++visto;
            if (visto > 6 && visto <= total - 4)
                c = '*';
        }
    // With 10 digits the first six and last four would cover the whole number, so here every digit
    // is masked.
    if (total < 11) // too short to keep both ends
        for (char &c : r)
            if (digito(c))
                c = '*';
    return r;
}

std::string MascararDadosSensiveis(std::string_view texto) {
    // Field lines first, line by line.
    std::string porCampo;
    size_t inicio = 0;
    // The "<=" gives the piece after a final line break its own turn, so line breaks come out as
    // they went in.
    while (inicio <= texto.size()) {
        size_t fim = texto.find('\n', inicio);
        if (fim == std::string_view::npos)
            fim = texto.size();
        porCampo += mascararCampo(texto.substr(inicio, fim - inicio));
        if (fim < texto.size())
            porCampo += '\n';
        inicio = fim + 1;
    }
    // Then any card number written anywhere.
    std::string r = porCampo;
    size_t i = 0;
    while (i < r.size()) {
        if (!digito(r[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < r.size() && digito(r[j]))
            ++j;
        const size_t n = j - i;
        // The whole run is judged, not parts of it. The check digit leaves most other long numbers
        // readable.
        if (n >= 13 && n <= 19 && luhn(std::string_view(r).substr(i, n))) {
            const std::string m = MascararNumeroCartao(std::string_view(r).substr(i, n));
            // The mask has the same length as the run, so j still points just past it.
            r.replace(i, n, m);
        }
        i = j;
    }
    return r;
}

} // namespace zv::tef
