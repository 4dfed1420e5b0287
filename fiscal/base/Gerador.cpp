#include "fiscal/base/Gerador.h"

#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"

#include <array>
#include <cmath>
#include <limits>

namespace zv::base {

namespace {

bool ehData(TpcnTipoCampo t) {
    return t == tcDat || t == tcDatHor || t == tcHor || t == tcDatCFe || t == tcHorCFe || t == tcDatVcto ||
           t == tcDatHorCFe;
}

// Element content: the markup characters always escaped, so that no value can become markup.
std::string escapar(std::string_view s) {
    if (s.starts_with("<![CDATA[") && s.ends_with("]]>") && s.find("]]>") == s.size() - 3)
        return std::string(s);
    if (s.find_first_of("&<>") == std::string_view::npos)
        return std::string(s);
    std::string r;
    r.reserve(s.size() + 16);
    for (char c : s) {
        switch (c) {
        case '&':
            r += "&amp;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '>':
            r += "&gt;";
            break;
        default:
            r.push_back(c);
        }
    }
    return r;
}

// The text without its leading and trailing blanks (every byte up to the space), as Aparar trims it, without
// a copy.
std::string_view aparada(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ')
        --b;
    return s.substr(a, b - a);
}

// The decimal masks of the field types (2 to 10 places), made once.
const std::string &mascaraDecimais(int casas) {
    static const auto mascaras = [] {
        std::array<std::string, 11> m;
        for (int i = 0; i < static_cast<int>(m.size()); ++i)
            m[static_cast<size_t>(i)] = MascaraDecimais(i, false);
        return m;
    }();
    return mascaras[static_cast<size_t>(casas)];
}

} // namespace

std::string TGerador::identacao(int nivel) const {
    return std::string(static_cast<size_t>(std::max(0, Opcoes.TamanhoIdentacao * nivel)), ' ');
}

bool TGerador::tagNaLista(std::string_view tag, const std::string &lista) const {
    return !lista.empty() && TagNaLista(tag, lista);
}

void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
    const bool fecha = !TAG.empty() && TAG[0] == '/';
    // "tag/" is a self-closing element: it neither opens a level nor joins the path.
    const bool autoFechado = !fecha && !TAG.empty() && TAG.back() == '/';
    std::string tag;
    tag.reserve(Prefixo.size() + TAG.size());
    if (fecha) {
        tag += '/';
        tag += Prefixo;
        tag += TAG.substr(1);
    } else {
        tag += Prefixo;
        tag += TAG;
    }
    if (ID.empty())
        IDNivel.clear();
    else
        IDNivel = Maiusculas(ID);

    if (!autoFechado && !tagNaLista(tag, IgnorarTagNivel)) {
        if (!fecha) {
            TagNivel += '<';
            TagNivel += tag;
            TagNivel += '>';
        }
        if (fecha && tag.starts_with("/det")) {
            const size_t p = TagNivel.find("<det");
            if (p != std::string::npos)
                TagNivel.resize(p);
        } else {
            std::string marca;
            marca.reserve(tag.size() + 1);
            marca += '<';
            marca.append(tag, 1);
            marca += '>';
            const size_t p = TagNivel.find(marca);
            if (p != std::string::npos)
                TagNivel.erase(p, marca.size());
        }
    }

    if (Identar && fecha)
        --Opcoes.NivelIdentacao;
    // Tags of the indentation list (opening and closing alike) are written one level lower; the level
    // itself is kept.
    const std::string_view semBarra = fecha ? std::string_view(tag).substr(1) : std::string_view(tag);
    const int nivel = Opcoes.NivelIdentacao - (tagNaLista(semBarra, IgnorarTagIdentacao) ? 1 : 0);
    if (Opcoes.IdentarXML)
        ArquivoFormatoXML += identacao(nivel);
    ArquivoFormatoXML += '<';
    ArquivoFormatoXML += tag;
    ArquivoFormatoXML += '>';
    if (Opcoes.IdentarXML)
        ArquivoFormatoXML += "\r\n";
    if (Identar && !fecha && !autoFechado)
        ++Opcoes.NivelIdentacao;
}

void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                      int ocorrencias, const TVariante &valor, std::string_view Descricao, bool ParseTextoXML,
                      std::string_view Atributo) {
    if (ocorrencias < 0)
        return;
    const std::string_view id = aparada(ID);
    const std::string_view atributo = aparada(Atributo);
    std::string comPrefixo;
    if (!Prefixo.empty())
        comPrefixo = Prefixo + std::string(aparada(TAG));
    const std::string_view tag = Prefixo.empty() ? aparada(TAG) : std::string_view(comPrefixo);

    // 3. The written text and whether the value counts as empty.
    std::string texto;
    bool vazio = false;
    const int casas = decimaisDoTipo(Tipo);
    if (casas >= 0) {
        if (!Opcoes.SuprimirDecimais) {
            ++min;
            ++max;
        }
        bool ok = true;
        const double numero = valor.AsDouble(&ok);
        if (!ok) {
            texto = "0.00";
            vazio = ocorrencias == 0;
        } else {
            if (Opcoes.SuprimirDecimais && std::trunc(numero) == numero)
                texto = std::to_string(static_cast<int64_t>(std::llround(numero)));
            else
                texto = NumeroParaTexto(numero, Opcoes.DecimalChar, mascaraDecimais(casas));
            vazio = numero == 0 && ocorrencias == 0;
        }
        // No zero padding here: "01.50" would break the layouts' number patterns.
    } else if (ehData(Tipo)) {
        const TDateTime dt = valor.AsDateTime();
        const TPartesDataHora p = DecodificarDataHora(dt);
        const bool dataZero = static_cast<int64_t>(dt) == 0;
        const bool horaZero = p.Hora == 0 && p.Minuto == 0 && p.Segundo == 0;
        switch (Tipo) {
        case tcDat:
            texto = FormatarDataHora("yyyy-mm-dd", dt);
            vazio = dataZero;
            break;
        case tcDatCFe:
            texto = FormatarDataHora("yyyymmdd", dt);
            vazio = dataZero;
            break;
        case tcDatVcto:
            texto = FormatarDataHora("dd/mm/yyyy", dt);
            vazio = dataZero;
            break;
        case tcDatHor:
            texto = FormatarDataHora("yyyy-mm-dd\"T\"hh:nn:ss", dt);
            vazio = dataZero;
            break;
        case tcDatHorCFe:
            texto = FormatarDataHora("yyyymmddhhnnss", dt);
            vazio = dataZero;
            break;
        case tcHor:
            texto = FormatarDataHora("hh:nn:ss", dt);
            vazio = horaZero;
            break;
        case tcHorCFe:
            texto = FormatarDataHora("hhnnss", dt);
            vazio = horaZero;
            break;
        default:
            break;
        }
    } else {
        switch (Tipo) {
        case tcInt:
        case tcInt64: {
            int64_t v = valor.AsInt64();
            if (Tipo == tcInt &&
                (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()))
                v = 0;
            texto = std::to_string(v);
            // The zeros go after the sign: "-05", not "0-5".
            if (texto.size() < static_cast<size_t>(std::max(min, 0)))
                texto.insert(v < 0 ? 1 : 0, static_cast<size_t>(min) - texto.size(), '0');
            vazio = v == 0 && ocorrencias == 0;
            break;
        }
        case tcEsp:
            texto = Aparar(valor.AsString());
            vazio = texto.empty();
            if (!TextoSoDigitos(texto))
                wAlerta(id, tag, Descricao, "Conteúdo inválido");
            break;
        case tcBoolStr:
            texto = valor.AsBoolean() ? "true" : "false";
            break;
        case tcStrOrig:
            texto = valor.AsString();
            vazio = texto.empty();
            break;
        case tcNumStr:
            texto = Aparar(valor.AsString());
            vazio = texto.empty();
            texto = PreencherEsquerdaBytes(
                texto, std::max<size_t>(texto.size(), static_cast<size_t>(std::max(min, 0))), '0');
            break;
        default: // tcStr
            texto = Aparar(valor.AsString());
            vazio = texto.empty();
            break;
        }
    }

    // 4. At most one rule alert; the later rule replaces the earlier.
    std::string alerta;
    const int tamanho = static_cast<int>(utf8::Comprimento(texto));
    if (ocorrencias == 1 && vazio && min > 0)
        alerta = "Nenhum valor informado";
    if (alerta.empty() && !texto.empty() && tamanho < min)
        alerta = "Tamanho menor que o mínimo permitido";
    if (tamanho > max)
        alerta = "Tamanho maior que o máximo permitido";
    if (!alerta.empty() && alerta.find("Nenhum valor informado") == std::string::npos && !vazio)
        alerta += " [" + valor.AsString() + "]";
    wAlerta(id, tag, Descricao, alerta);

    if (Opcoes.SomenteValidar)
        return;
    std::string &xml = ArquivoFormatoXML;
    if (ocorrencias == 1 && vazio) {
        if (Opcoes.IdentarXML) {
            xml += identacao(Opcoes.NivelIdentacao);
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
        return;
    }
    if (ocorrencias == 1 || !vazio) {
        const std::string conteudo = ParseTextoXML
                                         ? FiltrarTextoXML(Opcoes.RetirarEspacos, texto,
                                                           Opcoes.RetirarAcentos, true, Opcoes.QuebraLinha)
                                         : escapar(texto);
        if (Opcoes.IdentarXML)
            xml += identacao(Opcoes.NivelIdentacao);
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
    if (cPais != 1058) {
        wCampo(tcStr, ID, "CNPJ", 0, 0, 1, "");
        return;
    }
    const std::string doc = ExtrairDigitos(Aparar(CNPJ));
    wCampo(tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, doc, "CNPJ(MF)");
    if (!CNPJValido(doc))
        wAlerta(ID, "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
}

void TGerador::wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio) {
    if (cPais != 1058) {
        wCampo(tcStr, ID, "CPF", 0, 0, 1, "");
        return;
    }
    const std::string doc = ExtrairDigitos(Aparar(CPF));
    wCampo(tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, doc, "CPF");
    if (!CPFValido(doc))
        wAlerta(ID, "CPF", "CPF", "Conteúdo inválido");
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
    if (aparada(Alerta).empty())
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
