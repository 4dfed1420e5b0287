/*
 * Converts between UTF-8 bytes and code points, counts and locates characters, and passes text to
 * and from the ANSI page. Sequencia is the validating step, and Decodificar walks a text with it;
 * Comprimento and OffsetDoCaractere skip validation and count just the bytes that are not
 * continuation bytes. On malformed text, then, a stray continuation byte is a character to
 * Decodificar but not to Comprimento. No state is kept between calls.
 */
#include "fiscal/base/utf8.h"

#include "platform/os/CodePage.h"

namespace zv::base::utf8 {

// Needs i < texto.size(). cp may hold a partial value when 0 is returned, so test the result
// first. For the bytes C3 A1, cp starts as 3 and becomes (3 << 6) | 0x21 = 0xE1, length 2.
size_t Sequencia(std::string_view texto, size_t i, char32_t &cp) {
    const unsigned char c = static_cast<unsigned char>(texto[i]);
    size_t tam = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // C0 and C1 could only begin overlong forms, so two-byte leads start at C2 and need no minimum
    // check later.
    if (c >= 0xC2 && c < 0xE0) {
        tam = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c < 0xF0) {
        tam = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c < 0xF5) {
        tam = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + tam > texto.size())
        return 0;
    for (size_t k = 1; k < tam; ++k) {
        const unsigned char cc = static_cast<unsigned char>(texto[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if ((tam == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (tam == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return tam;
}

std::u32string Decodificar(std::string_view texto) {
    std::u32string saida;
    saida.reserve(texto.size());
    for (size_t i = 0; i < texto.size();) {
        char32_t cp = 0;
        const size_t tam = Sequencia(texto, i, cp);
        // An invalid byte advances by one, so the loop always ends.
        saida.push_back(tam ? cp : static_cast<unsigned char>(texto[i]));
        i += tam ? tam : 1;
    }
    return saida;
}

void AcrescentarCaractere(std::string &saida, char32_t c) {
    if (c < 0x80) {
        saida.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        saida.push_back(static_cast<char>(0xC0 | (c >> 6)));
        saida.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        saida.push_back(static_cast<char>(0xE0 | (c >> 12)));
        saida.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        saida.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        saida.push_back(static_cast<char>(0xF0 | (c >> 18)));
        saida.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        saida.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        saida.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Codificar(std::u32string_view texto) {
    std::string saida;
    saida.reserve(texto.size() + texto.size() / 4);
    for (char32_t c : texto)
        AcrescentarCaractere(saida, c);
    return saida;
}

size_t Comprimento(std::string_view texto) {
    size_t n = 0;
    for (unsigned char c : texto)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// The result is a valid start for substr even past the end. In "aéb", index 2 gives offset 3,
// since "é" takes two bytes.
size_t OffsetDoCaractere(std::string_view texto, size_t n) {
    size_t contados = 0;
    for (size_t i = 0; i < texto.size(); ++i) {
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80) {
            if (contados == n)
                return i;
            ++contados;
        }
    }
    return texto.size();
}

bool SomenteAscii(std::string_view texto) {
    for (unsigned char c : texto)
        if (c >= 0x80)
            return false;
    return true;
}

std::string ParaAnsi(std::string_view texto) {
    return SomenteAscii(texto) ? std::string(texto) : platform::os::Utf8ParaAnsi(texto);
}

std::string DeAnsi(std::string_view ansi) {
    return SomenteAscii(ansi) ? std::string(ansi) : platform::os::AnsiParaUtf8(ansi);
}

} // namespace zv::base::utf8
