#include "fiscal/dfe/CanonicoTexto.h"

#include <libxml/uri.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace zv::dfe {

namespace {

// Well under the parser's own limits (a text of 10 MB, a name of 50,000 characters), beyond which it
// refuses a document.
constexpr size_t kTamanhoMaximo = size_t(4) << 20;
constexpr size_t kNomeMaximo = 1000;
// Attributes are checked for repeats one against another: an element with more is left to the parser.
constexpr size_t kAtributosMaximo = 64;
constexpr std::string_view kNamespaceAssinatura = "http://www.w3.org/2000/09/xmldsig#";

bool espaco(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Classes of bytes, looked up once per byte.
enum : uint8_t {
    kLetra = 1,        // may start a name
    kNome = 2,         // may stand in a name
    kTextoSimples = 4, // text written as it stands: printable ASCII but the markup characters, tab, line feed
    kValorSimples = 8, // the same in a value in double quotes: printable ASCII but '<', '&' and '"'
};

constexpr std::array<uint8_t, 256> kClasse = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) {
        const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (letra)
            t[size_t(c)] |= kLetra;
        if (letra || (c >= '0' && c <= '9') || c == '-' || c == '.')
            t[size_t(c)] |= kNome;
        if (c != '&' && c != '<' && c != '>')
            t[size_t(c)] |= kTextoSimples;
        if (c != '&' && c != '<' && c != '"')
            t[size_t(c)] |= kValorSimples;
    }
    t['\t'] |= kTextoSimples;
    t['\n'] |= kTextoSimples;
    return t;
}();

bool classe(char c, uint8_t k) {
    return kClasse[static_cast<unsigned char>(c)] & k;
}

bool letra(unsigned char c) {
    return kClasse[c] & kLetra;
}

bool caractereNome(unsigned char c) {
    return kClasse[c] & kNome;
}

// A character a reference may stand for: what XML allows, less DEL and the C1 controls (refused written
// as they stand too, so that one rule covers both).
bool referenciaAceita(uint32_t c) {
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the well-formed UTF-8 sequence at p of a character above ASCII that XML allows (C1
// controls, surrogates and U+FFFE/U+FFFF refused), or 0.
size_t sequenciaUTF8(const unsigned char *p, size_t resta) {
    const uint32_t c = p[0];
    const auto seguinte = [&](size_t i) { return i < resta && (p[i] & 0xC0) == 0x80; };
    if (c < 0xC2)
        return 0;
    if (c < 0xE0) {
        if (!seguinte(1))
            return 0;
        return ((c & 0x1F) << 6 | (p[1] & 0x3F)) >= 0xA0 ? 2 : 0;
    }
    if (c < 0xF0) {
        if (!seguinte(1) || !seguinte(2))
            return 0;
        const uint32_t v = (c & 0x0F) << 12 | uint32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return v < 0x800 || (v >= 0xD800 && v <= 0xDFFF) || v >= 0xFFFE ? 0 : 3;
    }
    if (c < 0xF5) {
        if (!seguinte(1) || !seguinte(2) || !seguinte(3))
            return 0;
        const uint32_t v =
            (c & 0x07) << 18 | uint32_t(p[1] & 0x3F) << 12 | uint32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        return v < 0x10000 || v > 0x10FFFF ? 0 : 4;
    }
    return 0;
}

void escreverUTF8(std::string &s, uint32_t c) {
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | c >> 6);
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | c >> 12);
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | c >> 18);
        s += char(0x80 | (c >> 12 & 0x3F));
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
}

// The character the reference at s[p] ('&') stands for, p moved past it: one of the five predefined
// entities or a character reference. False for any other entity (none is declared) or a character
// refused.
bool referencia(std::string_view s, size_t &p, uint32_t &c) {
    const size_t fim = s.find(';', p + 1);
    if (fim == std::string_view::npos || fim - p > 12)
        return false;
    const std::string_view nome = s.substr(p + 1, fim - p - 1);
    if (nome == "amp") {
        c = '&';
    } else if (nome == "lt") {
        c = '<';
    } else if (nome == "gt") {
        c = '>';
    } else if (nome == "quot") {
        c = '"';
    } else if (nome == "apos") {
        c = '\'';
    } else if (nome.size() >= 2 && nome[0] == '#') {
        const bool hexa = nome[1] == 'x';
        const std::string_view digitos = nome.substr(hexa ? 2 : 1);
        if (digitos.empty() || digitos.size() > 8)
            return false;
        uint32_t v = 0;
        for (const char d : digitos) {
            uint32_t n;
            if (d >= '0' && d <= '9')
                n = uint32_t(d - '0');
            else if (hexa && d >= 'a' && d <= 'f')
                n = uint32_t(d - 'a' + 10);
            else if (hexa && d >= 'A' && d <= 'F')
                n = uint32_t(d - 'A' + 10);
            else
                return false;
            v = v * (hexa ? 16 : 10) + n;
        }
        if (!referenciaAceita(v))
            return false;
        c = v;
    } else {
        return false;
    }
    p = fim + 1;
    return true;
}

void textoCanonico(std::string &s, uint32_t c) {
    switch (c) {
    case '&':
        s += "&amp;";
        break;
    case '<':
        s += "&lt;";
        break;
    case '>':
        s += "&gt;";
        break;
    case '\r':
        s += "&#xD;";
        break;
    default:
        escreverUTF8(s, c);
    }
}

// A default namespace the canonical form can carry as it stands: an absolute URI of plain ASCII (no
// quote, markup or blank, which canonicalisation would write otherwise), and not one of the two names
// XML reserves (the parser does not bind an element to those).
bool namespaceAceito(std::string_view v) {
    if (v.empty() || v == "http://www.w3.org/XML/1998/namespace" || v == "http://www.w3.org/2000/xmlns/")
        return false;
    for (const unsigned char c : v)
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '&' || c == '<' || c == '>')
            return false;
    const std::string z(v);
    xmlURIPtr uri = xmlParseURI(z.c_str());
    const bool absoluta = uri && uri->scheme && *uri->scheme;
    xmlFreeURI(uri);
    return absoluta;
}

bool iguaisSemCaixa(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return (x >= 'A' && x <= 'Z' ? char(x + 32) : x) == y; });
}

// Whether the text at q (resta bytes readable) is the name aberto followed by '>', the name being earlier
// in the same text. Eight bytes are compared at a time.
bool fechaAqui(const char *q, size_t resta, std::string_view aberto) {
    const size_t k = aberto.size();
    if (resta <= k || q[k] != '>')
        return false;
    if constexpr (std::endian::native == std::endian::little) {
        const auto palavra = [](const char *x) {
            uint64_t v;
            std::memcpy(&v, x, 8);
            return v;
        };
        const char *a = aberto.data();
        if (k < 8) {
            // The open name stands before q, so eight bytes from it are readable when eight from q are.
            if (resta >= 8)
                return ((palavra(a) ^ palavra(q)) & ((uint64_t(1) << 8 * k) - 1)) == 0;
        } else {
            size_t i = 0;
            for (; i + 8 < k; i += 8)
                if (palavra(a + i) != palavra(q + i))
                    return false;
            return palavra(a + k - 8) == palavra(q + k - 8);
        }
    }
    return std::memcmp(q, aberto.data(), k) == 0;
}

} // namespace

bool TCanonicoTexto::Canonizar(std::string_view xml) {
    s_ = xml;
    p_ = 0;
    profundidade_ = 0;
    Texto.clear();
    Achado = false;
    Presente[0] = Presente[1] = false;
    NamespaceRaiz = {};
    emitindo_ = vistoApos_ = irmaosAbertos_ = assinaturaVista_ = dentroAssinatura_ = false;
    copiaDe_ = std::string_view::npos;
    if (s_.size() > kTamanhoMaximo)
        return false;
    // Only blanks may follow the root's last '>'. Every scan of a name, of blanks or of text stops at a
    // '>', so none of them below needs to look for the end of the text.
    const size_t ultimo = s_.rfind('>');
    if (ultimo == std::string_view::npos)
        return false;
    for (size_t i = ultimo + 1; i < s_.size(); ++i)
        if (!espaco(s_[i]))
            return false;
    if (s_.starts_with("<?xml") && !declaracao())
        return false;
    Texto.reserve(s_.size());
    atualizarVigias();
    const char *const d = s_.data();
    const size_t n = ultimo + 1;
    size_t p = p_;
    while (p < n && espaco(d[p]))
        ++p;
    if (p >= n || d[p] != '<')
        return false;
    size_t profundidade = 0;
    for (;;) {
        // d[p] is '<', and the last '>' comes after it.
        const char c = d[p + 1];
        if (c == '/') {
            if (profundidade == 0)
                return false;
            const std::string_view aberto = pilha_[profundidade - 1];
            if (fechaAqui(d + p + 2, n - p - 2, aberto)) {
                p += aberto.size() + 3;
            } else {
                p_ = p;
                profundidade_ = profundidade;
                if (!fechamentoComBrancos())
                    return false;
                p = p_;
            }
            profundidade_ = --profundidade;
            if (profundidade < vigia_) {
                p_ = p;
                aoFechar();
            }
            if (profundidade == 0)
                break;
        } else {
            if (!classe(c, kLetra))
                return false;
            size_t q = p + 2;
            while (classe(d[q], kNome))
                ++q;
            if (d[q] == '>' && !procurando_ && q - p - 1 <= kNomeMaximo &&
                profundidade < kProfundidadeMaxima) {
                pilha_[profundidade++] = std::string_view(d + p + 1, q - p - 1);
                p = q + 1;
            } else {
                p_ = p;
                profundidade_ = profundidade;
                if (!abertura())
                    return false;
                atualizarVigias();
                p = p_;
                profundidade = profundidade_;
                if (profundidade == 0)
                    break; // an empty root
            }
        }
        // Text up to the next tag; an element is open, so the text cannot end here.
        if (p >= n)
            return false;
        for (;;) {
            while (classe(d[p], kTextoSimples))
                ++p;
            if (d[p] == '<')
                break;
            p_ = p;
            if (!caractereTexto())
                return false;
            p = p_;
            if (p >= n)
                return false;
        }
    }
    interromper(p);
    while (p < s_.size() && espaco(d[p]))
        ++p;
    return p == s_.size();
}

void TCanonicoTexto::atualizarVigias() {
    vigia_ =
        std::max({emitindo_ ? profundidadeApice_ + 1 : 0, dentroAssinatura_ ? profundidadeAssinatura_ + 1 : 0,
                  irmaosAbertos_ ? profundidadeApos_ : 0});
    procurando_ = !dentroAssinatura_ &&
                  ((!Presente[0] && !Procurado[0].empty()) || (!Presente[1] && !Procurado[1].empty()) ||
                   (!vistoApos_ && !AssinaturaApos.empty()) || (!Achado && Id.empty() && !Nome.empty()));
}

// After an attribute's name: blanks, '=', blanks and the opening quote, where p_ is left; fim is the
// closing quote.
bool TCanonicoTexto::igualValor(size_t &fim) {
    const size_t n = s_.size();
    while (p_ < n && espaco(s_[p_]))
        ++p_;
    if (p_ >= n || s_[p_] != '=')
        return false;
    ++p_;
    while (p_ < n && espaco(s_[p_]))
        ++p_;
    if (p_ >= n || (s_[p_] != '"' && s_[p_] != '\''))
        return false;
    fim = s_.find(s_[p_], p_ + 1);
    return fim != std::string_view::npos;
}

// Version 1.0, the UTF-8 encoding named (in any case) and optionally standalone, in that order.
bool TCanonicoTexto::declaracao() {
    static constexpr std::string_view kNomes[] = {"version", "encoding", "standalone"};
    const size_t n = s_.size();
    p_ = 5;
    size_t proximo = 0;
    bool utf8 = false;
    for (;;) {
        bool separado = false;
        while (p_ < n && espaco(s_[p_])) {
            ++p_;
            separado = true;
        }
        if (s_.substr(p_, 2) == "?>") {
            p_ += 2;
            return utf8;
        }
        if (!separado)
            return false;
        const size_t inicio = p_;
        while (p_ < n && letra(static_cast<unsigned char>(s_[p_])))
            ++p_;
        const std::string_view nome = s_.substr(inicio, p_ - inicio);
        size_t fim = 0;
        if (!igualValor(fim))
            return false;
        const std::string_view valor = s_.substr(p_ + 1, fim - p_ - 1);
        p_ = fim + 1;
        size_t i = proximo;
        while (i < 3 && kNomes[i] != nome)
            ++i;
        if (i == 3 || (proximo == 0 && i != 0))
            return false;
        proximo = i + 1;
        if ((i == 0 && valor != "1.0") || (i == 2 && valor != "yes" && valor != "no"))
            return false;
        if (i == 1) {
            if (!iguaisSemCaixa(valor, "utf-8"))
                return false;
            utf8 = true;
        }
    }
}

void TCanonicoTexto::interromper(size_t ate) {
    if (copiaDe_ != std::string_view::npos)
        Texto.append(s_.data() + copiaDe_, ate - copiaDe_);
    copiaDe_ = std::string_view::npos;
}

bool TCanonicoTexto::abertura() {
    const size_t inicio = p_;
    if (aberturaComum())
        return true;
    p_ = inicio;
    return aberturaGeral();
}

// The start tag as the writer gives it, read without building its list of attributes: a name, then
// attributes each after one space, in double quotes, in increasing order of name, with values that need
// no rewriting (no reference, no blank but the space), and '>' or "/>" after optional blanks. The tag up
// to its last attribute is then its own canonical form. False, with nothing changed, for any other tag
// (and for the apex, a namespace declaration or a tag in error), which the general reading then takes.
bool TCanonicoTexto::aberturaComum() {
    const char *d = s_.data();
    const size_t n = s_.size();
    const size_t inicio = p_;
    size_t p = inicio + 1;
    if (p >= n || !classe(d[p], kLetra))
        return false;
    while (p < n && classe(d[p], kNome))
        ++p;
    const std::string_view nome(d + inicio + 1, p - inicio - 1);
    if (nome.size() > kNomeMaximo)
        return false;
    const bool procurarId = !Achado && !Id.empty() && !dentroAssinatura_;
    std::string_view anterior;
    size_t quantos = 0;
    size_t fimAtributos; // blanks from here to the tag's end are left out
    for (;;) {
        fimAtributos = p;
        while (p < n && espaco(d[p]))
            ++p;
        if (p >= n)
            return false;
        if (d[p] == '>' || d[p] == '/')
            break;
        if (p != fimAtributos + 1 || d[fimAtributos] != ' ')
            return false;
        const size_t inicioNome = p;
        if (p >= n || !classe(d[p], kLetra))
            return false;
        while (p < n && classe(d[p], kNome))
            ++p;
        const std::string_view nomeAtributo(d + inicioNome, p - inicioNome);
        // In increasing order, so none repeated.
        if (nomeAtributo.size() > kNomeMaximo || ++quantos > kAtributosMaximo || !(anterior < nomeAtributo) ||
            nomeAtributo == "xmlns")
            return false;
        if (p + 1 >= n || d[p] != '=' || d[p + 1] != '"')
            return false;
        p += 2;
        const size_t inicioValor = p;
        for (;;) {
            while (p < n && classe(d[p], kValorSimples))
                ++p;
            if (p >= n)
                return false;
            if (d[p] == '"')
                break;
            const size_t k =
                sequenciaUTF8(reinterpret_cast<const unsigned char *>(d) + p, n - p); // 0 for ASCII
            if (!k)
                return false;
            p += k;
        }
        if (procurarId && nomeAtributo == "Id" && std::string_view(d + inicioValor, p - inicioValor) == Id)
            return false;
        ++p;
        anterior = nomeAtributo;
    }
    const bool vazio = d[p] == '/';
    if (vazio && (p + 1 >= n || d[p + 1] != '>'))
        return false;
    if (!dentroAssinatura_ && !Achado && Id.empty() && nome == Nome)
        return false;
    if (!vazio && profundidade_ >= kProfundidadeMaxima)
        return false;

    if (!dentroAssinatura_) {
        for (int i = 0; i < 2; ++i)
            if (!Presente[i] && nome == Procurado[i])
                Presente[i] = true;
        if (!vistoApos_ && !AssinaturaApos.empty() && nome == AssinaturaApos) {
            vistoApos_ = irmaosAbertos_ = true;
            profundidadeApos_ = profundidade_;
        }
    }
    p_ = p + (vazio ? 2 : 1);
    if (copiaDe_ != std::string_view::npos && (vazio || fimAtributos != p)) {
        interromper(fimAtributos);
        Texto += '>';
        if (vazio) {
            Texto += "</";
            Texto += nome;
            Texto += '>';
        }
        copiaDe_ = p_;
    }
    if (!vazio)
        pilha_[profundidade_++] = nome;
    return true;
}

bool TCanonicoTexto::aberturaGeral() {
    const size_t inicioMarca = p_;
    const size_t n = s_.size();
    ++p_;
    const size_t inicio = p_;
    if (p_ >= n || !letra(static_cast<unsigned char>(s_[p_])))
        return false;
    while (p_ < n && caractereNome(static_cast<unsigned char>(s_[p_])))
        ++p_;
    const std::string_view nome = s_.substr(inicio, p_ - inicio);
    if (nome.size() > kNomeMaximo)
        return false;
    atributos_.clear();
    valores_.clear();
    bool vazio = false;
    for (;;) {
        bool separado = false;
        while (p_ < n && espaco(s_[p_])) {
            ++p_;
            separado = true;
        }
        if (p_ >= n)
            return false;
        if (s_[p_] == '>') {
            ++p_;
            break;
        }
        if (s_[p_] == '/') {
            if (p_ + 1 >= n || s_[p_ + 1] != '>')
                return false;
            p_ += 2;
            vazio = true;
            break;
        }
        if (!separado || !letra(static_cast<unsigned char>(s_[p_])))
            return false;
        const size_t inicioNome = p_;
        while (p_ < n && caractereNome(static_cast<unsigned char>(s_[p_])))
            ++p_;
        const std::string_view nomeAtributo = s_.substr(inicioNome, p_ - inicioNome);
        if (nomeAtributo.size() > kNomeMaximo)
            return false;
        size_t fim = 0;
        if (!igualValor(fim))
            return false;
        if (atributos_.size() >= kAtributosMaximo)
            return false;
        for (const Atributo &a : atributos_)
            if (a.nome == nomeAtributo)
                return false;
        const std::string_view bruto = s_.substr(p_ + 1, fim - p_ - 1);
        const size_t inicioValor = valores_.size();
        if (!valorAtributo(bruto))
            return false;
        atributos_.push_back({nomeAtributo, bruto, inicioValor, valores_.size()});
        p_ = fim + 1;
    }

    const bool raiz = profundidade_ == 0;
    bool apice = false;
    for (const Atributo &a : atributos_) {
        if (a.nome == "xmlns") {
            if (raiz) {
                if (!namespaceAceito(a.bruto))
                    return false;
                NamespaceRaiz = a.bruto;
            } else if (nome == "Signature" && a.bruto == kNamespaceAssinatura && !dentroAssinatura_ &&
                       !assinaturaVista_ && vistoApos_ && irmaosAbertos_ && profundidadeApos_ > 0 &&
                       profundidade_ == profundidadeApos_) {
                assinaturaVista_ = dentroAssinatura_ = true;
                profundidadeAssinatura_ = profundidade_;
            } else {
                return false;
            }
        }
    }
    if (!dentroAssinatura_) {
        for (const Atributo &a : atributos_)
            if (!Achado && !Id.empty() && a.nome == "Id" &&
                std::string_view(valores_).substr(a.inicio, a.fim - a.inicio) == Id)
                apice = true;
        if (!Achado && Id.empty() && nome == Nome)
            apice = true;
        for (int i = 0; i < 2; ++i)
            if (nome == Procurado[i])
                Presente[i] = true;
        if (!vistoApos_ && !AssinaturaApos.empty() && nome == AssinaturaApos) {
            vistoApos_ = irmaosAbertos_ = true;
            profundidadeApos_ = profundidade_;
        }
    }
    if (apice) {
        Achado = true;
        emitindo_ = true;
        profundidadeApice_ = profundidade_;
    }
    interromper(inicioMarca);
    if (escrevendo()) {
        escreverAbertura(nome, apice, vazio);
        copiaDe_ = p_;
    }
    if (vazio) {
        if (apice) {
            emitindo_ = false;
            copiaDe_ = std::string_view::npos;
        }
        if (dentroAssinatura_ && profundidade_ == profundidadeAssinatura_) {
            dentroAssinatura_ = false;
            if (emitindo_)
                copiaDe_ = p_;
        }
        return true;
    }
    if (profundidade_ >= kProfundidadeMaxima)
        return false;
    pilha_[profundidade_++] = nome;
    return true;
}

// The value as the parser hands it over: references replaced, each blank written as it stands a space.
bool TCanonicoTexto::valorAtributo(std::string_view bruto) {
    for (size_t i = 0; i < bruto.size();) {
        const unsigned char c = static_cast<unsigned char>(bruto[i]);
        if (c == '&') {
            uint32_t caractere = 0;
            if (!referencia(bruto, i, caractere))
                return false;
            escreverUTF8(valores_, caractere);
        } else if (c == '\t' || c == '\n') {
            valores_ += ' ';
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            if (c == '<')
                return false;
            valores_ += char(c);
            ++i;
        } else if (c >= 0x80) {
            const size_t k =
                sequenciaUTF8(reinterpret_cast<const unsigned char *>(bruto.data()) + i, bruto.size() - i);
            if (!k)
                return false;
            valores_.append(bruto.data() + i, k);
            i += k;
        } else {
            return false;
        }
    }
    return true;
}

// The start tag with the in-scope default namespace on the apex and the attributes in order of name; an
// empty element gets its end tag at once.
void TCanonicoTexto::escreverAbertura(std::string_view nome, bool apice, bool vazio) {
    Texto.append(nome.data() - 1, nome.size() + 1); // '<' and the name, as written
    if (apice && !NamespaceRaiz.empty()) {
        Texto += " xmlns=\"";
        Texto += NamespaceRaiz;
        Texto += '"';
    }
    ordem_.clear();
    for (const Atributo &a : atributos_)
        if (a.nome != "xmlns")
            ordem_.push_back(&a);
    if (ordem_.size() > 1)
        std::sort(ordem_.begin(), ordem_.end(),
                  [](const Atributo *a, const Atributo *b) { return a->nome < b->nome; });
    for (const Atributo *a : ordem_) {
        Texto += ' ';
        Texto += a->nome;
        Texto += "=\"";
        for (size_t i = a->inicio; i < a->fim; ++i) {
            const char c = valores_[i];
            switch (c) {
            case '&':
                Texto += "&amp;";
                break;
            case '<':
                Texto += "&lt;";
                break;
            case '"':
                Texto += "&quot;";
                break;
            case '\t':
                Texto += "&#x9;";
                break;
            case '\n':
                Texto += "&#xA;";
                break;
            case '\r':
                Texto += "&#xD;";
                break;
            default:
                Texto += c;
            }
        }
        Texto += '"';
    }
    Texto += '>';
    if (vazio) {
        Texto += "</";
        Texto += nome;
        Texto += '>';
    }
}

// An end tag with blanks before its '>' (or one in error), p_ at its '<'; written without them.
bool TCanonicoTexto::fechamentoComBrancos() {
    const char *d = s_.data();
    const size_t n = s_.size();
    const size_t inicio = p_;
    size_t p = p_ + 2;
    while (p < n && classe(d[p], kNome))
        ++p;
    const std::string_view nome(d + inicio + 2, p - inicio - 2);
    while (p < n && espaco(d[p]))
        ++p;
    if (p >= n || d[p] != '>' || profundidade_ == 0 || nome != pilha_[profundidade_ - 1])
        return false;
    p_ = p + 1;
    if (copiaDe_ != std::string_view::npos) {
        interromper(inicio);
        Texto.append(d + inicio, nome.size() + 2); // "</" and the name, as written
        Texto += '>';
        copiaDe_ = p_;
    }
    return true;
}

// After an end tag (p_ past it, the element taken off the stack): the apex, an old signature or the
// parent of the element named AssinaturaApos closed.
void TCanonicoTexto::aoFechar() {
    if (emitindo_ && profundidade_ == profundidadeApice_) {
        emitindo_ = false;
        interromper(p_);
    }
    if (dentroAssinatura_ && profundidade_ == profundidadeAssinatura_) {
        dentroAssinatura_ = false;
        if (emitindo_)
            copiaDe_ = p_;
    }
    if (irmaosAbertos_ && profundidade_ < profundidadeApos_)
        irmaosAbertos_ = false;
    atualizarVigias();
}

// A character of text that is not plain ASCII, p_ at it. A "]]>" is not allowed in text, a carriage
// return would have been turned into a line feed by the parser, and control characters are refused.
// Characters above ASCII and the references &amp; &lt; &gt; are their own canonical form.
bool TCanonicoTexto::caractereTexto() {
    const size_t n = s_.size();
    const char *d = s_.data();
    const bool escrever = copiaDe_ != std::string_view::npos;
    const unsigned char c = static_cast<unsigned char>(d[p_]);
    if (c == '&') {
        const size_t inicio = p_;
        uint32_t caractere = 0;
        if (!referencia(s_, p_, caractere))
            return false;
        const bool propria =
            d[inicio + 1] != '#' && (caractere == '&' || caractere == '<' || caractere == '>');
        if (escrever && !propria) {
            interromper(inicio);
            textoCanonico(Texto, caractere);
            copiaDe_ = p_;
        }
    } else if (c == '>') {
        if (p_ >= 2 && d[p_ - 1] == ']' && d[p_ - 2] == ']')
            return false;
        if (escrever) {
            interromper(p_);
            Texto += "&gt;";
            copiaDe_ = p_ + 1;
        }
        ++p_;
    } else if (c >= 0x80) {
        const size_t k = sequenciaUTF8(reinterpret_cast<const unsigned char *>(d) + p_, n - p_);
        if (!k)
            return false;
        p_ += k;
    } else {
        return false;
    }
    return true;
}

} // namespace zv::dfe
