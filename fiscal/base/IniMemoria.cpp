/*
 * Keeps an INI document as an ordered vector of sections, each with an ordered vector of entries,
 * and parses, queries, edits and prints it. CarregarTexto cuts a text into lines and
 * CarregarLinhas turns them into sections and entries, dropping what was held before. The typed
 * readers go through LerString and the typed writers through GravarString. Names are matched by
 * iguais, and sections are added only by obter, so a name differing just in case never makes a
 * second section.
 */
#include "fiscal/base/IniMemoria.h"

#include "fiscal/base/texto.h"

namespace zv::base {

namespace {
// Maiusculas(a) == Maiusculas(b) without building either text: the same folding (ASCII letters and the
// second byte of a two-byte Latin-1 letter), compared as it goes. Section and key lookups run it on every
// entry they pass.
unsigned char maiusculaAscii(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}
// The two cases of a letter differ by 0x20 in the second byte: "ã" is C3 A3 and "Ã" is C3 83. B7
// is left out because C3 B7 is the division sign, and BF because the capital of "ÿ" lies outside
// this block.
unsigned char maiusculaLatina(unsigned char d) {
    return d >= 0xA0 && d <= 0xBE && d != 0xB7 ? static_cast<unsigned char>(d - 0x20) : d;
}
bool iguais(std::string_view a, std::string_view b) {
    // The folding never changes the byte count, so texts of different sizes cannot match, and the
    // loop may index b by the length of a.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // C3 leads a two-byte letter: both texts must have it here, and the byte after it is
        // consumed in the same step so that it gets the Latin folding instead of the ASCII one.
        if (x == 0xC3 || y == 0xC3) {
            if (x != y)
                return false;
            if (i + 1 < a.size()) {
                ++i;
                if (maiusculaLatina(static_cast<unsigned char>(a[i])) !=
                    maiusculaLatina(static_cast<unsigned char>(b[i])))
                    return false;
            }
        } else if (maiusculaAscii(x) != maiusculaAscii(y)) {
            return false;
        }
    }
    return true;
}
} // namespace

void TIniMemoria::CarregarLinhas(const std::vector<std::string> &Linhas) {
    secoes_.clear();
    // Points into secoes_, whose elements may move when a section is added. It stays valid because
    // each header line sets it again and nothing else in the loop adds a section.
    Secao *atual = nullptr;
    for (const auto &bruta : Linhas) {
        const std::string linha = Aparar(bruta);
        if (linha.empty() || linha[0] == ';' || linha[0] == '#')
            continue;
        if (linha.front() == '[' && linha.back() == ']') {
            // A header that repeats an earlier name returns to that section, so the keys of both
            // blocks are merged.
            atual = &obter(Aparar(linha.substr(1, linha.size() - 2)));
            continue;
        }
        // Entries before the first header belong to no section and are dropped.
        if (!atual)
            continue;
        const size_t igual = linha.find('=');
        const std::string chave = Aparar(linha.substr(0, igual));
        // Blanks after "=" stay in the value: "a = 1" gives the key "a" and the value " 1", which
        // LerString returns as it is. A line without "=" becomes a key with an empty value.
        const std::string valor = igual == std::string::npos ? std::string() : linha.substr(igual + 1);
        bool trocou = false;
        for (auto &e : atual->entradas)
            if (iguais(e.chave, chave)) {
                // A repeated key keeps its first position and takes the last value.
                e.valor = valor;
                trocou = true;
                break;
            }
        if (!trocou)
            atual->entradas.push_back({chave, valor});
    }
}

void TIniMemoria::CarregarTexto(std::string_view Texto) {
    std::vector<std::string> linhas;
    std::string atual;
    for (char c : Texto) {
        // CR and LF each end a line, so CRLF adds an empty line, which CarregarLinhas skips.
        if (c == '\n' || c == '\r') {
            linhas.push_back(std::move(atual));
            atual.clear();
        } else {
            atual.push_back(c);
        }
    }
    // The last line counts even without a line break after it.
    linhas.push_back(std::move(atual));
    CarregarLinhas(linhas);
}

std::string TIniMemoria::Texto() const {
    std::string s;
    for (const auto &sec : secoes_) {
        s += "[" + sec.nome + "]\n";
        for (const auto &e : sec.entradas)
            s += e.chave + "=" + e.valor + "\n";
        s += "\n";
    }
    return s;
}

const TIniMemoria::Secao *TIniMemoria::achar(std::string_view nome) const {
    for (const auto &s : secoes_)
        if (iguais(s.nome, nome))
            return &s;
    return nullptr;
}

// Finds the section or appends an empty one. The reference is good only until the next section is
// added or erased.
TIniMemoria::Secao &TIniMemoria::obter(std::string_view nome) {
    for (auto &s : secoes_)
        if (iguais(s.nome, nome))
            return s;
    secoes_.push_back({std::string(nome), {}});
    return secoes_.back();
}

std::string TIniMemoria::LerString(std::string_view Secao, std::string_view Chave,
                                   std::string_view Padrao) const {
    if (const auto *s = achar(Secao))
        for (const auto &e : s->entradas)
            if (iguais(e.chave, Chave))
                return e.valor;
    return std::string(Padrao);
}

int64_t TIniMemoria::LerInteiro(std::string_view Secao, std::string_view Chave, int64_t Padrao) const {
    const std::string v = Aparar(LerString(Secao, Chave));
    if (v.empty())
        return Padrao;
    try {
        size_t usados = 0;
        // Base 0 lets a prefix choose the base: "0x1F" gives 31. Trailing characters, as in "12x",
        // leave usados short of the size and give Padrao; text without a number or out of range
        // throws and gives Padrao too.
        const long long r = std::stoll(v, &usados, 0);
        return usados == v.size() ? r : Padrao;
    } catch (...) {
        return Padrao;
    }
}

bool TIniMemoria::LerBooleano(std::string_view Secao, std::string_view Chave, bool Padrao) const {
    const std::string v = Maiusculas(Aparar(LerString(Secao, Chave)));
    if (v == "1" || v == "TRUE" || v == "S" || v == "SIM")
        return true;
    if (v == "0" || v == "FALSE" || v == "N" || v == "NAO" || v == "NÃO")
        return false;
    return Padrao;
}

double TIniMemoria::LerNumero(std::string_view Secao, std::string_view Chave, double Padrao) const {
    return TextoParaNumeroPadrao(Aparar(LerString(Secao, Chave)), Padrao);
}

void TIniMemoria::GravarString(std::string_view Secao, std::string_view Chave, std::string_view Valor) {
    auto &s = obter(Secao);
    for (auto &e : s.entradas)
        if (iguais(e.chave, Chave)) {
            // Only the value changes; the key keeps the spelling and the position it already had.
            e.valor = Valor;
            return;
        }
    s.entradas.push_back({std::string(Chave), std::string(Valor)});
}

void TIniMemoria::GravarInteiro(std::string_view Secao, std::string_view Chave, int64_t Valor) {
    GravarString(Secao, Chave, std::to_string(Valor));
}

void TIniMemoria::GravarBooleano(std::string_view Secao, std::string_view Chave, bool Valor) {
    GravarString(Secao, Chave, Valor ? "1" : "0");
}

bool TIniMemoria::ExisteSecao(std::string_view Secao) const {
    return achar(Secao) != nullptr;
}

bool TIniMemoria::ExisteChave(std::string_view Secao, std::string_view Chave) const {
    if (const auto *s = achar(Secao))
        for (const auto &e : s->entradas)
            if (iguais(e.chave, Chave))
                return true;
    return false;
}

std::vector<std::string> TIniMemoria::Secoes() const {
    std::vector<std::string> r;
    for (const auto &s : secoes_)
        r.push_back(s.nome);
    return r;
}

std::vector<std::string> TIniMemoria::Chaves(std::string_view Secao) const {
    std::vector<std::string> r;
    if (const auto *s = achar(Secao))
        for (const auto &e : s->entradas)
            r.push_back(e.chave);
    return r;
}

void TIniMemoria::ApagarSecao(std::string_view Secao) {
    std::erase_if(secoes_, [&](const auto &s) { return iguais(s.nome, Secao); });
}

void TIniMemoria::ApagarChave(std::string_view Secao, std::string_view Chave) {
    for (auto &s : secoes_)
        if (iguais(s.nome, Secao))
            std::erase_if(s.entradas, [&](const Entrada &e) { return iguais(e.chave, Chave); });
}

} // namespace zv::base
