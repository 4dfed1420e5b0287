#include "fiscal/base/Gerador.h"

#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "platform/os/Aparar.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace zv::base {

using platform::os::ApararBrancos;

namespace {

bool ehData(TpcnTipoCampo t) {
    return t == tcDat || t == tcDatHor || t == tcHor || t == tcDatCFe || t == tcHorCFe || t == tcDatVcto ||
           t == tcDatHorCFe;
}

// An integer with zeros before it up to `minimo` characters; the zeros go after the sign: "-05", not "0-5".
void inteiroComZeros(int64_t v, int minimo, std::string &saida) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    const size_t n = static_cast<size_t>(r.ptr - buf);
    saida.assign(buf, n);
    if (n < static_cast<size_t>(std::max(minimo, 0)))
        saida.insert(v < 0 ? 1 : 0, static_cast<size_t>(minimo) - n, '0');
}

// Each date and time field type's text, and whether its value is empty when the date is, or at midnight.
struct FormatoData {
    TpcnTipoCampo tipo;
    const char *mascara;
    bool vazioPelaHora;
};
constexpr FormatoData kFormatosData[] = {
    {tcDat, "yyyy-mm-dd", false},
    {tcDatCFe, "yyyymmdd", false},
    {tcDatVcto, "dd/mm/yyyy", false},
    {tcDatHor, "yyyy-mm-dd\"T\"hh:nn:ss", false},
    {tcDatHorCFe, "yyyymmddhhnnss", false},
    {tcHor, "hh:nn:ss", true},
    {tcHorCFe, "hhnnss", true},
};

// A date or time field's text; true when the value is the empty date (or midnight, for a time).
bool formatarData(TpcnTipoCampo Tipo, TDateTime dt, std::string &saida) {
    for (const FormatoData &f : kFormatosData) {
        if (f.tipo != Tipo)
            continue;
        saida = FormatarDataHora(f.mascara, dt);
        if (!f.vazioPelaHora)
            return static_cast<int64_t>(dt) == 0;
        const TPartesDataHora p = DecodificarDataHora(dt);
        return p.Hora == 0 && p.Minuto == 0 && p.Segundo == 0;
    }
    saida.clear();
    return false;
}

// A CNPJ or CPF element of a Brazilian party: its digits, checked; abroad it goes empty.
void campoDocumento(TGerador &g, std::string_view ID, std::string_view tag, std::string_view valor, int cPais,
                    bool obrigatorio, int tamanho, std::string_view descricao,
                    bool (*valido)(std::string_view)) {
    if (cPais != 1058) {
        g.wCampo(tcStr, ID, tag, 0, 0, 1, "");
        return;
    }
    const std::string doc = ExtrairDigitos(Aparar(valor));
    g.wCampo(tcEsp, ID, tag, tamanho, tamanho, obrigatorio ? 1 : 0, doc, descricao);
    if (!valido(doc))
        g.wAlerta(ID, tag, descricao, "Conteúdo inválido");
}

// Element content: the markup characters always escaped, so that no value can become markup; a value that
// is a whole CDATA section goes as it is.
bool precisaEscapar(std::string_view s) {
    if (s.starts_with("<![CDATA[") && s.ends_with("]]>") && s.find("]]>") == s.size() - 3)
        return false;
    // Three vectorised scans for one character each (a search for a set of characters looks every character
    // of the text up in the set).
    for (const char c : {'&', '<', '>'})
        if (!s.empty() && std::memchr(s.data(), c, s.size()))
            return true;
    return false;
}

// Field names and values are a few bytes long: copied in two overlapping moves of a fixed size rather than
// by a call.
char *copiar(char *p, std::string_view s) {
    const size_t n = s.size();
    const char *q = s.data();
    if (n > 16) {
        std::memcpy(p, q, n);
    } else if (n >= 8) {
        std::memcpy(p, q, 8);
        std::memcpy(p + n - 8, q + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(p, q, 4);
        std::memcpy(p + n - 4, q + n - 4, 4);
    } else if (n > 0) {
        p[0] = q[0];
        p[n / 2] = q[n / 2];
        p[n - 1] = q[n - 1];
    }
    return p + n;
}

// "<tag atributo>conteudo</tag>", put together on the stack and appended at once when it is short (as a
// field almost always is).
void acrescentarElemento(std::string &xml, std::string_view tag, std::string_view atributo,
                         std::string_view conteudo) {
    char buf[256];
    const size_t n = 2 * tag.size() + (atributo.empty() ? 0 : atributo.size() + 1) + conteudo.size() + 5;
    if (n > sizeof buf) {
        xml.reserve(xml.size() + n);
        xml += '<';
        xml += tag;
        if (!atributo.empty()) {
            xml += ' ';
            xml += atributo;
        }
        xml += '>';
        xml += conteudo;
        xml += "</";
        xml += tag;
        xml += '>';
        return;
    }
    char *p = buf;
    *p++ = '<';
    p = copiar(p, tag);
    if (!atributo.empty()) {
        *p++ = ' ';
        p = copiar(p, atributo);
    }
    *p++ = '>';
    p = copiar(p, conteudo);
    *p++ = '<';
    *p++ = '/';
    p = copiar(p, tag);
    *p++ = '>';
    xml.append(buf, static_cast<size_t>(p - buf));
}

// Characters of a UTF-8 text, as utf8::Comprimento counts them; ASCII text (eight bytes at a time) is its
// length.
size_t caracteres(std::string_view s) {
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t oito;
        std::memcpy(&oito, s.data() + i, 8);
        if (oito & 0x8080808080808080ULL)
            break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80)
        ++i;
    size_t n = i;
    for (; i < s.size(); ++i)
        n += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return n;
}

// A character that neither the filter nor the escaping of a field changes, nor the trimming removes:
// printable ASCII but the markup characters and quotes.
constexpr bool caractereSimples(char c) {
    return c > ' ' && c <= '~' && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
}

// The field types whose value is a text as it stands.
constexpr bool ehTexto(TpcnTipoCampo t) {
    return t == tcStr || t == tcStrOrig || t == tcEsp || t == tcNumStr;
}

// Maiusculas leaves a text without ASCII small letters or two-byte Latin-1 letters as it is.
bool semMinusculas(std::string_view s) {
    for (const char c : s)
        if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) == 0xC3)
            return false;
    return true;
}

// Bytes of eight equal to c, flagged by their high bit; a byte above a flagged one may be flagged falsely,
// none is missed.
inline uint64_t bytesIguais(uint64_t oito, char c) {
    constexpr uint64_t kUns = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;
    const uint64_t x = oito ^ (kUns * static_cast<unsigned char>(c));
    return (x - kUns) & ~x & kAltos;
}

constexpr size_t kPercursoCurto = 256;

bool marcaEm(std::string_view texto, size_t p, std::string_view nome) {
    return texto[p] == '<' && texto[p + 1 + nome.size()] == '>' &&
           texto.compare(p + 1, nome.size(), nome) == 0;
}

// Position of "<nome>" in texto (a short path of tags), without building the mark: eight starting places at a
// time are ruled out unless a "<" begins one and a ">" stands where its mark would end.
size_t posicaoDaMarca(std::string_view texto, std::string_view nome) {
    const size_t n = nome.size();
    if (texto.size() < n + 2)
        return std::string_view::npos;
    if (texto.size() > kPercursoCurto) {
        // A long path (a writer whose roots stay in it, written many times over) is searched by the
        // library's vectorised scan for its "<".
        std::string marca;
        marca.reserve(n + 2);
        marca += '<';
        marca += nome;
        marca += '>';
        return texto.find(marca);
    }
    const size_t ultimo = texto.size() - n - 2;
    size_t p = 0;
    for (; p + n + 1 + 8 <= texto.size(); p += 8) {
        uint64_t inicio, fim;
        std::memcpy(&inicio, texto.data() + p, 8);
        std::memcpy(&fim, texto.data() + p + n + 1, 8);
        for (uint64_t candidatos = bytesIguais(inicio, '<') & bytesIguais(fim, '>'); candidatos;
             candidatos &= candidatos - 1) {
            const size_t q = p + static_cast<size_t>(std::countr_zero(candidatos) >> 3);
            if (marcaEm(texto, q, nome))
                return q;
        }
    }
    for (; p <= ultimo; ++p)
        if (marcaEm(texto, p, nome))
            return p;
    return std::string_view::npos;
}

// "<" + texto + ">" appended at once.
void acrescentarMarca(std::string &saida, std::string_view texto) {
    char buf[128];
    if (texto.size() + 2 > sizeof buf) {
        saida += '<';
        saida += texto;
        saida += '>';
        return;
    }
    buf[0] = '<';
    *copiar(buf + 1, texto) = '>';
    saida.append(buf, texto.size() + 2);
}

const char *const kNenhumValor = "Nenhum valor informado";

} // namespace

bool TGerador::ListaDeTags::contem(std::string_view tag, const std::string &lista) {
    if (lista.empty() || tag.empty())
        return false;
    if (lista != texto) {
        // The names begin after the list's first character and after every later bar (see TagNaLista); an
        // empty name matches nothing.
        texto = lista;
        menor.fill(0);
        for (size_t i = 1; i < lista.size(); ++i) {
            if (i != 1 && lista[i - 1] != '|')
                continue;
            const size_t fim = std::min(lista.find('|', i), lista.size());
            auto &m = menor[static_cast<unsigned char>(lista[i])];
            if (fim > i && (m == 0 || fim - i < m))
                m = static_cast<uint32_t>(fim - i);
        }
    }
    const uint32_t m = menor[static_cast<unsigned char>(tag[0])];
    return m != 0 && tag.size() >= m && TagNaLista(tag, lista);
}

void TGerador::identar(int nivel) {
    ArquivoFormatoXML.append(static_cast<size_t>(std::max(0, Opcoes.TamanhoIdentacao * nivel)), ' ');
}

std::string_view TGerador::comPrefixo(std::string_view tag, bool fecha) {
    if (Prefixo.empty())
        return tag;
    tag_.clear();
    if (fecha) {
        tag_ += '/';
        tag_ += Prefixo;
        tag_ += tag.substr(1);
    } else {
        tag_ += Prefixo;
        tag_ += tag;
    }
    return tag_;
}

std::string TGerador::textoDoAlerta(const Valor &valor) {
    switch (valor.forma) {
    case Valor::texto:
        return std::string(valor.t);
    case Valor::numero:
        return TVariante(valor.n).AsString();
    default:
        return valor.v->AsString();
    }
}

std::string_view TGerador::textoDoValor(const Valor &valor) {
    if (valor.forma == Valor::texto)
        return valor.t;
    if (const auto *s = std::get_if<std::string>(&valor.v->valor()))
        return *s;
    campo_ = valor.v->AsString();
    return campo_;
}

void TGerador::IniciarDocumento(std::string_view TAG) {
    ArquivoFormatoXML.clear();
    ListaDeAlertas.clear();
    wGrupo(TAG);
}

void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
    const bool fecha = !TAG.empty() && TAG[0] == '/';
    // "tag/" is a self-closing element: it neither opens a level nor joins the path.
    const bool autoFechado = !fecha && !TAG.empty() && TAG.back() == '/';
    const std::string_view tag = comPrefixo(TAG, fecha);
    if (ID.empty())
        IDNivel.clear();
    else if (semMinusculas(ID)) {
        // Appended to the emptied text: a plain copy, without assign's care for a source inside the text
        // (kept for one that is).
        const std::less<const char *> antes;
        if (!antes(ID.data(), IDNivel.data()) && antes(ID.data(), IDNivel.data() + IDNivel.size())) {
            IDNivel.assign(ID);
        } else {
            IDNivel.clear();
            IDNivel.append(ID);
        }
    } else
        IDNivel = Maiusculas(ID);

    if (!autoFechado && !ignorarNivel_.contem(tag, IgnorarTagNivel)) {
        if (!fecha)
            acrescentarMarca(TagNivel, tag);
        if (fecha && tag.starts_with("/det")) {
            const size_t p = TagNivel.find("<det");
            if (p != std::string::npos)
                TagNivel.resize(p);
        } else {
            // The mark of the tag without its first character: the closing tag's own name.
            const std::string_view nome = tag.substr(1);
            const size_t p = posicaoDaMarca(TagNivel, nome);
            if (p != std::string::npos)
                TagNivel.erase(p, nome.size() + 2);
        }
    }

    if (Identar && fecha)
        --Opcoes.NivelIdentacao;
    if (Opcoes.IdentarXML) {
        // Tags of the indentation list (opening and closing alike) are written one level lower; the level
        // itself is kept.
        const std::string_view semBarra = fecha ? tag.substr(1) : tag;
        identar(Opcoes.NivelIdentacao - (ignorarIdentacao_.contem(semBarra, IgnorarTagIdentacao) ? 1 : 0));
    }
    acrescentarMarca(ArquivoFormatoXML, tag);
    if (Opcoes.IdentarXML)
        ArquivoFormatoXML += "\r\n";
    if (Identar && !fecha && !autoFechado)
        ++Opcoes.NivelIdentacao;
}

void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                      int ocorrencias, const TVariante &valor, std::string_view Descricao, bool ParseTextoXML,
                      std::string_view Atributo) {
    escrever(Tipo, ID, TAG, min, max, ocorrencias, Valor{Valor::variante, &valor, {}, 0}, Descricao,
             ParseTextoXML, Atributo);
}

// An element with no content: <tag></tag>, or <tag/> where the options ask for the short form.
void TGerador::escreverVazio(std::string_view tag, std::string_view atributo) {
    std::string &xml = ArquivoFormatoXML;
    if (Opcoes.IdentarXML) {
        identar(Opcoes.NivelIdentacao);
        xml += '<';
        xml += tag;
        if (!Opcoes.TagVaziaNoFormatoResumido) {
            xml += "></";
            xml += tag;
        } else
            xml += '/';
        xml += ">\r\n";
    } else {
        xml += '<';
        xml += tag;
        if (!atributo.empty()) {
            xml += ' ';
            xml += atributo;
        }
        if (Opcoes.TagVaziaNoFormatoResumido)
            xml += "/>";
        else {
            xml += "></";
            xml += tag;
            xml += '>';
        }
    }
}

void TGerador::escrever(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                        int ocorrencias, const Valor &valor, std::string_view Descricao, bool ParseTextoXML,
                        std::string_view Atributo) {
    if (ocorrencias < 0)
        return;
    const int casas = decimaisDoTipo(Tipo);
    // A text for a field of another kind, or a number for a field that is not decimal, is read as the variant
    // of it would be.
    if ((valor.forma == Valor::texto && (casas >= 0 || !ehTexto(Tipo))) ||
        (valor.forma == Valor::numero && casas < 0)) {
        const TVariante v =
            valor.forma == Valor::texto ? TVariante(std::string(valor.t)) : TVariante(valor.n);
        escrever(Tipo, ID, TAG, min, max, ocorrencias, Valor{Valor::variante, &v, {}, 0}, Descricao,
                 ParseTextoXML, Atributo);
        return;
    }
    const std::string_view atributo = Atributo.empty() ? Atributo : ApararBrancos(Atributo);
    const std::string_view tag = comPrefixo(ApararBrancos(TAG), false);

    // 3. The written text and whether the value counts as empty.
    std::string_view texto;
    bool vazio = false;
    // Numbers and Booleans are plain ASCII without blanks at the ends: nothing to filter or count.
    bool simples = false;
    if (casas >= 0) {
        if (!Opcoes.SuprimirDecimais) {
            ++min;
            ++max;
        }
        bool ok = true;
        const double numero = valor.forma == Valor::numero ? valor.n : valor.v->AsDouble(&ok);
        simples = caractereSimples(Opcoes.DecimalChar);
        if (!ok) {
            texto = "0.00";
            vazio = ocorrencias == 0;
        } else {
            campo_.clear();
            if (Opcoes.SuprimirDecimais && std::trunc(numero) == numero) {
                char buf[24];
                const auto r =
                    std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(std::llround(numero)));
                campo_.append(buf, static_cast<size_t>(r.ptr - buf));
            } else {
                AcrescentarNumero(campo_, numero, casas, Opcoes.DecimalChar);
            }
            texto = campo_;
            vazio = numero == 0 && ocorrencias == 0;
        }
        // No zero padding here: "01.50" would break the layouts' number patterns.
    } else if (ehData(Tipo)) {
        vazio = formatarData(Tipo, valor.v->AsDateTime(), campo_);
        texto = campo_;
    } else {
        switch (Tipo) {
        case tcInt:
        case tcInt64: {
            int64_t v = valor.v->AsInt64();
            if (Tipo == tcInt &&
                (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()))
                v = 0;
            inteiroComZeros(v, min, campo_);
            texto = campo_;
            vazio = v == 0 && ocorrencias == 0;
            simples = true;
            break;
        }
        case tcEsp:
            texto = ApararBrancos(textoDoValor(valor));
            vazio = texto.empty();
            if (!TextoSoDigitos(texto))
                wAlerta(ApararBrancos(ID), tag, Descricao, "Conteúdo inválido");
            break;
        case tcBoolStr:
            texto = valor.v->AsBoolean() ? "true" : "false";
            simples = true;
            break;
        case tcStrOrig:
            texto = textoDoValor(valor);
            vazio = texto.empty();
            break;
        case tcNumStr: {
            const std::string_view t = ApararBrancos(textoDoValor(valor));
            vazio = t.empty();
            std::string preenchido(t.size() < static_cast<size_t>(std::max(min, 0)) ? min - t.size() : 0,
                                   '0');
            preenchido += t;
            campo_ = std::move(preenchido);
            texto = campo_;
            break;
        }
        default: // tcStr
            texto = ApararBrancos(textoDoValor(valor));
            vazio = texto.empty();
            break;
        }
    }

    // 4. At most one rule alert; the later rule replaces the earlier.
    const char *alerta = nullptr;
    // A text the filter leaves as it is is printable ASCII: its length is its size.
    std::string_view conteudo;
    const bool semFiltro =
        !simples && ParseTextoXML && TextoXMLSemFiltro(Opcoes.RetirarEspacos, texto, conteudo);
    const int tamanho = static_cast<int>(simples || semFiltro ? texto.size() : caracteres(texto));
    if (ocorrencias == 1 && vazio && min > 0)
        alerta = kNenhumValor;
    if (!alerta && !texto.empty() && tamanho < min)
        alerta = "Tamanho menor que o mínimo permitido";
    if (tamanho > max)
        alerta = "Tamanho maior que o máximo permitido";
    if (alerta) {
        if (alerta != kNenhumValor && !vazio)
            wAlerta(ApararBrancos(ID), tag, Descricao,
                    std::string(alerta) + " [" + textoDoAlerta(valor) + "]");
        else
            wAlerta(ApararBrancos(ID), tag, Descricao, alerta);
    }

    if (Opcoes.SomenteValidar)
        return;
    std::string &xml = ArquivoFormatoXML;
    if (ocorrencias == 1 && vazio) {
        escreverVazio(tag, atributo);
        return;
    }
    if (ocorrencias == 1 || !vazio) {
        std::string filtrado;
        if (simples) {
            conteudo = texto;
        } else if (ParseTextoXML) {
            if (!semFiltro) {
                filtrado = FiltrarTextoXML(Opcoes.RetirarEspacos, texto, Opcoes.RetirarAcentos, true,
                                           Opcoes.QuebraLinha);
                conteudo = filtrado;
            }
        } else if (precisaEscapar(texto)) {
            filtrado = EscaparXML(texto);
            conteudo = filtrado;
        } else {
            conteudo = texto;
        }
        if (Opcoes.IdentarXML)
            identar(Opcoes.NivelIdentacao);
        acrescentarElemento(xml, tag, atributo, conteudo);
        if (Opcoes.IdentarXML)
            xml += "\r\n";
    }
}

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
    std::string doc = ExtrairDigitos(Aparar(CNPJCPF));
    size_t n = doc.size();
    if (n >= 1 && n <= 11) {
        if (PreencheZeros && n != 11) {
            doc = PreencherEsquerdaBytes(doc, 11, '0');
            n = 11;
        }
        wCampo(tcStr, ID2, "CPF", 0, 11, obrigatorio ? 1 : 0, doc, "", true);
        if (!CPFValido(doc))
            wAlerta(ID2, "CPF", "CPF", "Conteúdo inválido");
    } else {
        if (PreencheZeros && n != 14 && (obrigatorio || n > 0)) {
            doc = PreencherEsquerdaBytes(doc, 14, '0');
            n = 14;
        }
        wCampo(tcStr, ID1, "CNPJ", 0, 14, obrigatorio ? 1 : 0, doc, "", true);
        if (n > 0 && !CNPJValido(doc))
            wAlerta(ID1, "CNPJ", "CNPJ", "Conteúdo inválido");
    }
    if (n != 0 && n != 11 && n != 14)
        wAlerta(std::string(ID1) + "-" + std::string(ID2), "CNPJ-CPF", "CNPJ/CPF", "Conteúdo inválido");
}

void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio) {
    campoDocumento(*this, ID, "CNPJ", CNPJ, cPais, obrigatorio, 14, "CNPJ(MF)", CNPJValido);
}

void TGerador::wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio) {
    campoDocumento(*this, ID, "CPF", CPF, cPais, obrigatorio, 11, "CPF", CPFValido);
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
    if (ApararBrancos(Alerta).empty())
        return;
    std::string s = Opcoes.FormatoAlerta;
    s = SubstituirTextoRapido(s, "%TAGNIVEL%", TagNivel);
    s = SubstituirTextoRapido(s, "%TAG%", TAG);
    s = SubstituirTextoRapido(s, "%ID%", ID);
    s = SubstituirTextoRapido(s, "%MSG%", Alerta);
    s = SubstituirTextoRapido(s, "%DESCRICAO%", Aparar(Descricao));
    ListaDeAlertas.push_back(std::move(s));
}

void TGerador::wTexto(std::string_view Texto) {
    ArquivoFormatoXML += Texto;
}

} // namespace zv::base
