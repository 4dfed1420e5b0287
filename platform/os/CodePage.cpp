#include "platform/os/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace zv::platform::os {

namespace {

class Iconv {
public:
    Iconv(const char *de, const char *para) : cd_(iconv_open(para, de)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("Página de código não suportada: ") + de + " -> " + para);
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// One converter per pair of pages and thread, kept: opening one loads the page's module, and every log
// line and printed line converts.
iconv_t conversor(const char *de, const char *para) {
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Iconv>> abertos;
    auto &c = abertos[{de, para}];
    if (!c)
        c = std::make_unique<Iconv>(de, para);
    iconv(c->get(), nullptr, nullptr, nullptr, nullptr); // back to the initial state
    return c->get();
}

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
size_t tamanhoUtf8(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8)
        return 4;
    if (c >= 0xE0)
        return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0)
        return 2;
    return 1;
}

} // namespace

std::string ConverterPagina(std::string_view texto, const char *de, const char *para) {
    const iconv_t conv = conversor(de, para);
    const bool origemUtf8 = std::string_view(de) == "UTF-8";
    std::string saida;
    saida.reserve(texto.size() * 2);
    char buffer[1024];
    char *in = const_cast<char *>(texto.data());
    size_t inLeft = texto.size();
    while (inLeft > 0) {
        char *out = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(conv, &in, &inLeft, &out, &outLeft);
        saida.append(buffer, out - buffer);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // Unmappable or invalid input: one '?' for the offending character, then go on.
        size_t pular = origemUtf8 ? tamanhoUtf8(static_cast<unsigned char>(*in)) : 1;
        if (pular > inLeft)
            pular = inLeft;
        in += pular;
        inLeft -= pular;
        saida += '?';
        iconv(conv, nullptr, nullptr, nullptr, nullptr);
    }
    return saida;
}

std::string Utf8ParaAnsi(std::string_view utf8) {
    return ConverterPagina(utf8, "UTF-8", "WINDOWS-1252");
}
std::string AnsiParaUtf8(std::string_view ansi) {
    return ConverterPagina(ansi, "WINDOWS-1252", "UTF-8");
}
std::string Utf8ParaCp437(std::string_view utf8) {
    return ConverterPagina(utf8, "UTF-8", "CP437");
}
std::string Cp437ParaUtf8(std::string_view cp437) {
    return ConverterPagina(cp437, "CP437", "UTF-8");
}

} // namespace zv::platform::os
