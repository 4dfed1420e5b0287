/*
 * Writes CF-e XML and reads it back by plain text search, without a document tree. The writer
 * appends groups and fields to ArquivoFormatoXML, and collects problems in ListaDeAlertas instead
 * of stopping, so the caller must look at the alerts afterwards. The reader works from the outside
 * in: rExtrai selects a group, and the field methods then search only that current group. Numbers,
 * dates and documents are all conversions built on rCampoTexto.
 */
#include "fiscal/sat/GeradorCFe.h"

#include "fiscal/base/datahora.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"
#include "platform/os/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace zv::sat::detail {

namespace {

using base::Aparar;
using base::ExtrairDigitos;

// Counts characters of UTF-8 text by skipping continuation bytes (10xxxxxx): "São" has 4 bytes but
// counts 3. Size limits would otherwise punish accented letters.
size_t Comprimento(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string SemTrocas(std::string_view texto, std::string_view de, std::string_view para) {
    return base::SubstituirTextoRapido(texto, de, para);
}

// Changes only a to z and never the byte length; rCampoTexto depends on that to reuse offsets from
// the uppercase copy.
std::string MaiusculasAscii(std::string_view s) {
    std::string r(s);
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string FormatarDecimal(const TValorCampo &valor, int decimais, char separador) {
    return base::NumeroParaTexto(valor.Numero, separador, base::MascaraDecimais(decimais, false));
}

} // namespace

// --- Values ------------------------------------------------------------------------------------------

// --- Writer ------------------------------------------------------------------------------------------

std::string TGerador::Identacao() const {
    // The clamp matters because a negative product cast to size_t would ask for an enormous
    // string.
    return std::string(static_cast<size_t>(std::max(0, Opcoes.TamanhoIdentacao * Opcoes.NivelIdentacao)),
                       ' ');
}

// Opens a group, or closes it when TAG starts with "/". TagNivel holds the path of open groups,
// used in alert texts.
void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
    const std::string tag(TAG);
    const bool fecha = tag.starts_with("/");
    IDNivel = MaiusculasAscii(ID);
    if (!base::TagNaLista(tag, IgnorarTagNivel)) {
        if (!fecha)
            TagNivel += "<" + tag + ">";
        // Closing the item group cuts the path from "<det" to its end, since the opening tag may
        // carry attributes and an exact search for "<det>" would miss it.
        if (tag.starts_with("/det")) {
            if (const auto p = TagNivel.find("<det"); p != std::string::npos)
                TagNivel.erase(p);
        } else if (const auto p = TagNivel.find("<" + tag.substr(1) + ">"); p != std::string::npos) {
            // The "/" in tag makes up for one bracket: "/ide" has 4 characters, plus 1 gives 5,
            // the length of "<ide>".
            TagNivel.erase(p, tag.size() + 1);
        }
    }
    // The level drops before a closing tag is written and rises after an opening one, so both
    // stand in the same column.
    if (Identar && fecha)
        --Opcoes.NivelIdentacao;
    if (Opcoes.IdentarXML)
        ArquivoFormatoXML += Identacao() + "<" + tag + ">\r\n";
    else
        ArquivoFormatoXML += "<" + tag + ">";
    if (Identar && !fecha)
        ++Opcoes.NivelIdentacao;
}

// Turns the value into text by Tipo, checks its length, then writes the element. With ocorrencias
// negative nothing happens, with 0 an empty value is left out, and with 1 the element is written
// even when empty. An alert does not prevent the writing.
void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                      int ocorrencias, const TValorCampo &valor, std::string_view Descricao,
                      bool ParseTextoXML, std::string_view Atributo) {
    if (ocorrencias < 0)
        return;
    const std::string id = Aparar(ID);
    const std::string atributo = Aparar(Atributo);
    const std::string tag = Aparar(TAG);

    std::string texto;
    bool vazio = false;
    switch (Tipo) {
    case tcStr:
        texto = Aparar(valor.Texto);
        vazio = texto.empty();
        break;
    case tcStrOrig:
        texto = valor.Texto;
        vazio = texto.empty();
        break;
    case tcInt: {
        int64_t n = valor.Inteiro;
        if (valor.ehTexto) {
            try {
                size_t usados = 0;
                const std::string t = Aparar(valor.Texto);
                // stoi throws on text without a number or beyond the int range, and usados exposes
                // trailing characters: "12a" converts 2 of 3 characters and so becomes 0.
                n = std::stoi(t, &usados);
                if (usados != t.size())
                    n = 0;
            } catch (const std::exception &) {
                n = 0;
            }
        }
        texto = std::to_string(n);
        // Emptiness is decided before the padding, which would turn "0" into "000" and defeat the
        // comparison. A zero is empty only in an optional field; a mandatory 0 with min 3 is
        // written as "000".
        vazio = texto == "0" && ocorrencias == 0;
        if (static_cast<int>(texto.size()) < min)
            texto = std::string(static_cast<size_t>(min) - texto.size(), '0') + texto;
        break;
    }
    case tcEsp:
        texto = Aparar(valor.Texto);
        vazio = texto.empty();
        if (!base::TextoSoDigitos(texto))
            wAlerta(id, tag, Descricao, "Conteúdo inválido");
        break;
    case tcDe2:
    case tcDe3:
    case tcDe4: {
        // The limits count digits, while the text also has a decimal separator: a max of 15
        // becomes 16.
        ++min;
        ++max;
        const int decimais = Tipo == tcDe2 ? 2 : Tipo == tcDe3 ? 3 : 4;
        texto = FormatarDecimal(valor, decimais, Opcoes.DecimalChar);
        vazio = valor.Numero == 0 && ocorrencias == 0;
        break;
    }
    case tcDatCFe: {
        // The whole part is the day count, so a value with only a time of day has no date and
        // leaves the text empty.
        vazio = std::trunc(valor.Numero) == 0;
        if (!vazio) {
            const auto p = base::DecodificarDataHora(valor.Numero);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.Ano, p.Mes, p.Dia);
            texto = buf;
        }
        break;
    }
    case tcHorCFe: {
        const auto p = base::DecodificarDataHora(valor.Numero);
        // Midnight counts as not informed; 09:05:07 gives "090507".
        vazio = p.Hora == 0 && p.Minuto == 0 && p.Segundo == 0;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d%02d%02d", p.Hora, p.Minuto, p.Segundo);
        texto = vazio ? std::string() : std::string(buf);
        break;
    }
    }

    std::string alerta;
    // Measured before the XML filter below, so the limits apply to the content and not to its
    // filtered form.
    const int tamanho = static_cast<int>(Comprimento(texto));
    // A missing mandatory value raises an alert only if min is above 0; callers pass min 0 when
    // they do their own checks.
    if (ocorrencias == 1 && vazio && min > 0)
        alerta = "Nenhum valor informado";
    else if (!texto.empty() && tamanho < min)
        alerta = "Tamanho menor que o mínimo permitido";
    if (tamanho > max)
        alerta = "Tamanho maior que o máximo permitido";
    if (!alerta.empty()) {
        if (!vazio) {
            std::string dado = valor.Texto;
            if (!valor.ehTexto && (valor.ehReal || valor.ehDinheiro))
                dado = base::NumeroParaTexto(valor.Numero);
            alerta += " [" + dado + "]";
        }
        wAlerta(id, tag, Descricao, alerta);
    }

    const std::string attr = atributo.empty() ? std::string() : " " + atributo;
    // The mandatory element stays in the document without content, in the short or the long form
    // the options ask for.
    if (ocorrencias == 1 && vazio) {
        const std::string vazia = Opcoes.TagVaziaNoFormatoResumido ? "/>" : "></" + tag + ">";
        if (Opcoes.IdentarXML)
            ArquivoFormatoXML += Identacao() + "<" + tag + vazia + "\r\n";
        else
            ArquivoFormatoXML += "<" + tag + attr + vazia;
        return;
    }
    if (ocorrencias == 1 || !vazio) {
        const std::string conteudo =
            ParseTextoXML ? base::FiltrarTextoXML(Opcoes.RetirarEspacos, texto, Opcoes.RetirarAcentos, true,
                                                  Opcoes.QuebraLinha)
                          : texto;
        const std::string elemento = "<" + tag + attr + ">" + conteudo + "</" + tag + ">";
        if (Opcoes.IdentarXML)
            ArquivoFormatoXML += Identacao() + elemento + "\r\n";
        else
            ArquivoFormatoXML += elemento;
    }
}

// The digit count chooses the element: 1 to 11 digits give a CPF, anything else, no digits
// included, gives a CNPJ. With PreencheZeros, "123" becomes "00000000123".
void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
    std::string doc = ExtrairDigitos(Aparar(CNPJCPF));
    size_t n = doc.size();
    const int occ = obrigatorio ? 1 : 0;
    if (n >= 1 && n <= 11) {
        if (PreencheZeros && n != 11) {
            doc = std::string(11 - n, '0') + doc;
            n = 11;
        }
        // The minimum of 0 keeps wCampo quiet about short or missing content; the validity check
        // that follows reports it instead.
        wCampo(tcStr, ID2, "CPF", 0, 11, occ, doc);
        if (!CPFValido(doc))
            wAlerta(ID2, "CPF", "CPF", "Conteúdo inválido");
    } else {
        // An absent document is filled with 14 zeros only when mandatory; an optional one stays
        // empty and is not written. More than 14 digits are cut to the first 14.
        if (PreencheZeros && n != 14 && (obrigatorio || n > 0)) {
            doc = n > 14 ? doc.substr(0, 14) : std::string(14 - n, '0') + doc;
            n = 14;
        }
        wCampo(tcStr, ID1, "CNPJ", 0, 14, occ, doc);
        if (n > 0 && !CNPJValido(doc))
            wAlerta(ID1, "CNPJ", "CNPJ", "Conteúdo inválido");
    }
    // Reached only without PreencheZeros, as filling leaves n at 0, 11 or 14. It comes in addition
    // to the alert for an invalid document.
    if (n != 0 && n != 11 && n != 14)
        wAlerta(std::string(ID1) + "-" + std::string(ID2), "CNPJ-CPF", "CNPJ/CPF", "Conteúdo inválido");
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
    if (Aparar(Alerta).empty())
        return;
    // The replacements run one after another over the same line, so a placeholder inside an
    // inserted text is replaced too if its turn comes later.
    std::string linha = Opcoes.FormatoAlerta;
    linha = SemTrocas(linha, "%TAGNIVEL%", TagNivel);
    linha = SemTrocas(linha, "%TAG%", TAG);
    linha = SemTrocas(linha, "%ID%", ID);
    linha = SemTrocas(linha, "%MSG%", Alerta);
    linha = SemTrocas(linha, "%DESCRICAO%", Aparar(Descricao));
    ListaDeAlertas.push_back(linha);
}

// --- Reader ------------------------------------------------------------------------------------------

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item) {
    // niveis_[0] is the whole document and niveis_[n] the last group found at level n. A search at
    // level n looks inside level n-1, so the parent group must be extracted first.
    niveis_[0] = Arquivo;
    const std::string inicio = Aparar(TagInicio);
    const std::string fimTag = Aparar(TagFim).empty() ? inicio : Aparar(TagFim);
    // Cleared before any early return, so field reads after a failed search find nothing instead
    // of the previous group's data.
    Grupo.clear();
    if (nivel < 1 || nivel > 10)
        return {};
    std::string texto = niveis_[nivel - 1];
    const std::string fecha = "</" + fimTag + ">";
    const std::string fechaPrefixo = "</" + fimTag + ":";
    // item counts from 1: item 3 drops everything through the second end tag, and 0 or 1 takes the
    // first group.
    for (int i = 1; i < item; ++i) {
        const auto p = texto.find(fecha);
        if (p == std::string::npos)
            return {};
        texto.erase(0, p + fecha.size());
    }
    auto fimDe = [&](const std::string &t) -> size_t {
        if (const auto p = t.find(fecha); p != std::string::npos)
            return p + fecha.size();
        if (const auto p = t.find(fechaPrefixo); p != std::string::npos) {
            const auto gt = t.find('>', p);
            return gt == std::string::npos ? t.size() : gt + 1;
        }
        return std::string::npos;
    };
    const size_t fim = fimDe(texto);
    if (fim == std::string::npos)
        return {};
    texto.erase(fim);
    // The character after the name is part of the search, so looking for "det" cannot stop at a
    // longer name such as "<detalhe>".
    size_t ini = texto.find("<" + inicio + ">");
    if (ini == std::string::npos)
        ini = texto.find("<" + inicio + " ");
    if (ini == std::string::npos)
        ini = texto.find("<" + inicio + ":");
    if (ini == std::string::npos)
        return {};
    texto.erase(0, ini);
    const size_t fim2 = fimDe(texto);
    if (fim2 != std::string::npos)
        texto.erase(fim2);
    Grupo = base::ApararDireita(texto);
    // Kept as the search text for level n+1. niveis_ needs an entry for index 10, the highest
    // level accepted.
    niveis_[nivel] = Grupo;
    return Grupo;
}

std::string TLeitor::rCampoTexto(std::string_view TAG) {
    const std::string tag = MaiusculasAscii(Aparar(TAG));
    // Makes the search ignore case; the content itself is cut from the untouched Grupo at the same
    // offsets.
    const std::string grupo = MaiusculasAscii(Grupo);
    const std::string abre = "<" + tag + ">";
    const std::string fecha = "</" + tag + ">";
    const size_t s = grupo.find(abre);
    const size_t e = grupo.find(fecha);
    // No end tag means no content, which also covers the self-closed form "<x/>".
    if (e == std::string::npos)
        return {};
    size_t inicio;
    if (s != std::string::npos) {
        if (e < s)
            return {};
        inicio = s + abre.size();
    } else {
        // A start tag with attributes: the content starts after the last ">" before the end tag.
        const size_t gt = grupo.rfind('>', e == 0 ? 0 : e - 1);
        if (gt == std::string::npos)
            return {};
        inicio = gt + 1;
    }
    if (e < inicio)
        return {};
    return Aparar(std::string_view(Grupo).substr(inicio, e - inicio));
}

int64_t TLeitor::rCampoInt(std::string_view TAG) {
    const std::string d = ExtrairDigitos(rCampoTexto(TAG));
    // Eighteen digits always fit in int64_t, so stoll cannot overflow. Missing or longer content
    // gives 0.
    if (d.empty() || d.size() > 18)
        return 0;
    return std::stoll(d);
}

double TLeitor::rCampoNumero(std::string_view TAG) {
    return base::TextoParaNumeroPadrao(rCampoTexto(TAG), 0);
}

base::Currency TLeitor::rCampoDinheiro(std::string_view TAG) {
    const std::string t = rCampoTexto(TAG);
    bool ok = false;
    // The direct text conversion comes first because it avoids the rounding of a double; the route
    // through double serves only text that FromString rejects.
    const base::Currency c = base::Currency::FromString(t, ok);
    if (ok)
        return c;
    return base::Currency::FromDouble(base::TextoParaNumeroPadrao(t, 0));
}

namespace {

// Cuts n digits at pos. Limiting pos to the length keeps substr from throwing out_of_range, so
// text that is too short fails the size test and raises EConvertError with the tag's name.
int Parte(const std::string &t, size_t pos, size_t n, std::string_view TAG) {
    const std::string p = t.substr(std::min(pos, t.size()), n);
    if (p.size() != n || !base::TextoSoDigitos(p))
        throw base::EConvertError("Tag <" + std::string(TAG) + "> com conteúdo inválido. " + t);
    return std::stoi(p);
}

} // namespace

double TLeitor::rCampoDatCFe(std::string_view TAG) {
    const std::string t = rCampoTexto(TAG);
    // A missing date is 0, but a malformed one throws. "20240305" splits into 2024, 03 and 05.
    if (t.empty())
        return 0;
    return base::CodificarDataHora(Parte(t, 0, 4, TAG), Parte(t, 4, 2, TAG), Parte(t, 6, 2, TAG));
}

double TLeitor::rCampoHorCFe(std::string_view TAG) {
    const std::string t = rCampoTexto(TAG);
    if (t.empty())
        return 0;
    // The time of day alone: the day count of 1899-12-30 is 0.
    return base::CodificarDataHora(1899, 12, 30, Parte(t, 0, 2, TAG), Parte(t, 2, 2, TAG),
                                   Parte(t, 4, 2, TAG));
}

// The CPF is read only when the CNPJ is missing or blank.
std::string TLeitor::rCampoCNPJCPF() {
    std::string doc = rCampoStr("CNPJ");
    if (Aparar(doc).empty())
        doc = rCampoStr("CPF");
    return doc;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
    const std::string atributo = Aparar(Atributo);
    const std::string tag = Aparar(Tag);
    if (atributo.empty())
        return {};
    // Position of Tag in the group, used to prefer an attribute that comes after it.
    const size_t t = tag.empty() ? std::string::npos : Grupo.find(tag);
    // Looks for the name followed by "=", then by a space, which allows for blanks before the
    // equals sign. A name passed with its own "=" is searched as it is.
    auto procurar = [&](size_t de) {
        if (atributo.ends_with("="))
            return std::make_pair(Grupo.find(atributo, de), atributo.size());
        size_t a = Grupo.find(atributo + "=", de);
        if (a == std::string::npos)
            a = Grupo.find(atributo + " ", de);
        return std::make_pair(a, atributo.size());
    };
    auto [a, tam] = procurar(0);
    // A first match before the tag belongs to an earlier element, so the search starts again at
    // the tag.
    if (t != std::string::npos && (a == std::string::npos || a < t))
        std::tie(a, tam) = procurar(t);
    if (a == std::string::npos)
        return {};
    std::string resto = Aparar(std::string_view(Grupo).substr(a + tam));
    const size_t aspasDuplas = resto.find('"');
    const size_t aspaSimples = resto.find('\'');
    char aspa;
    // Whichever quote appears first delimits the value; the other kind may then occur inside it,
    // as in "d'água".
    if (aspaSimples != std::string::npos && (aspasDuplas == std::string::npos || aspaSimples < aspasDuplas))
        aspa = '\'';
    else if (aspasDuplas != std::string::npos)
        aspa = '"';
    else
        return {};
    const size_t abre = resto.find(aspa);
    const size_t fecha = resto.find(aspa, abre + 1);
    // An unclosed value is treated as absent.
    if (fecha == std::string::npos)
        return {};
    return RestaurarTextoXML(base::ApararEsquerda(resto.substr(abre + 1, fecha - abre - 1)));
}

} // namespace zv::sat::detail
