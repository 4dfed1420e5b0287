/*
 * Takes single values out of XML by plain string search, escapes and unescapes characters, manages
 * the XML declaration and loads INI content. LerConteudoTag does the element search, and the other
 * two tag readers call it with different arguments. The declaration routines rest on
 * ConteudoEntre, and both converters first ask XMLDeclaradoUTF8. No tree is built and nesting is
 * not tracked, so an element ends at the first matching end mark.
 */
#include "fiscal/base/xmltexto.h"

#include "fiscal/base/IniMemoria.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"
#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zv::base {

std::string LerConteudoTag(std::string_view XML, std::string_view Tag, bool ComMarcas, bool ComPrefixo,
                           bool IgnorarCaixa) {
    // Searches run on these folded copies, but the result is cut from XML itself to keep its case.
    // The offsets therefore have to agree, which relies on Maiusculas keeping the byte length of
    // each character.
    const std::string x = IgnorarCaixa ? Maiusculas(XML) : std::string(XML);
    const std::string t = IgnorarCaixa ? Maiusculas(Tag) : std::string(Tag);
    std::string resultado;
    // Tells an empty element from a missing one: an element found empty returns at once, without
    // the prefix retry.
    bool achouFim = false;
    if (!t.empty()) {
        const std::string abre = "<" + t;
        size_t inicio = x.find(abre);
        // '<Tag' must not match '<TagX': the name ends at a blank or ">".
        while (inicio != std::string::npos) {
            const size_t depois = inicio + abre.size();
            if (depois < x.size() && (x[depois] == ' ' || x[depois] == '>'))
                break;
            inicio = x.find(abre, inicio + 1);
        }
        if (inicio != std::string::npos) {
            if (ComMarcas) {
                const size_t fim = x.find("/" + t, inicio);
                if (fim != std::string::npos && fim + t.size() + 1 < x.size() + 1) {
                    achouFim = true;
                    // In "<a>x</a>" inicio is 0 and fim, at the slash, is 5; the length 5 + 1 + 2
                    // - 0 = 8 takes in the slash, the name and the closing ">".
                    resultado = std::string(XML.substr(inicio, fim + t.size() + 2 - inicio));
                }
            } else {
                const size_t conteudo = x.find('>', inicio);
                const size_t fim = x.find("/" + t + ">", inicio);
                if (conteudo != std::string::npos && fim != std::string::npos && fim >= conteudo + 1) {
                    achouFim = true;
                    // fim is at the slash, so one more is taken off for the "<" before it. In
                    // "<a>x</a>" conteudo is 2 and fim is 5: the cut starts at 3 with length 5 - 1
                    // - 3 = 1, giving "x".
                    resultado = std::string(XML.substr(conteudo + 1, fim - 1 - (conteudo + 1)));
                }
            }
        }
    }
    if (achouFim)
        return resultado;
    if (ComPrefixo && !Tag.empty()) {
        // Finds the prefix by walking back from ":Tag" to the "<" before it: in "<ds:Signature>"
        // the colon is at 3 and the walk stops at 1, giving "ds". This lookup is made in the exact
        // case of Tag, whatever IgnorarCaixa says.
        const size_t dois = XML.find(":" + std::string(Tag));
        if (dois == std::string_view::npos || dois == 0)
            return {};
        size_t p = dois;
        while (p > 0 && XML[p - 1] != '<')
            --p;
        const std::string prefixo(XML.substr(p, dois - p));
        // ComPrefixo is false here, so the retry happens once and cannot recurse further.
        return LerConteudoTag(XML, prefixo + ":" + std::string(Tag), ComMarcas, false, IgnorarCaixa);
    }
    return {};
}

// The order of Tags is the priority. A tag whose content is blank counts as missing, and the next
// one is tried.
std::string LerConteudoPrimeiraTag(const std::vector<std::string> &Tags, std::string_view XML, bool ComMarcas,
                                   bool ComPrefixo, bool IgnorarCaixa) {
    for (const auto &tag : Tags) {
        std::string v = Aparar(LerConteudoTag(XML, tag, ComMarcas, ComPrefixo, IgnorarCaixa));
        if (!v.empty())
            return v;
    }
    return {};
}

std::string LerConteudoTagComPrefixo(std::string_view XML, std::string_view Tag, bool IgnorarCaixa) {
    return LerConteudoTag(XML, Tag, false, true, IgnorarCaixa);
}

// Fim is sought only after the whole of Inicio, so equal or overlapping marks are not taken as
// one. For "a[b]c" with "[" and "]", i is 1 and f is 3: the length is 3 - 1 - 1 = 1 for "b", or 3
// + 1 - 1 = 3 for "[b]". An empty mark gives an empty result.
std::string ConteudoEntre(std::string_view Texto, std::string_view Inicio, std::string_view Fim,
                          bool IncluirMarcas) {
    const size_t i = Texto.find(Inicio);
    if (i == std::string_view::npos || Inicio.empty())
        return {};
    const size_t f = Texto.find(Fim, i + Inicio.size());
    if (f == std::string_view::npos || Fim.empty())
        return {};
    if (IncluirMarcas)
        return std::string(Texto.substr(i, f + Fim.size() - i));
    return std::string(Texto.substr(i + Inicio.size(), f - i - Inicio.size()));
}

// One pass over the input, so the "&" of a reference just written is not escaped again. Text
// already escaped is, however: "&amp;" becomes "&amp;amp;", so call it once per value.
std::string EscaparXML(std::string_view Texto, EscapeXML Quais) {
    std::string r;
    r.reserve(Texto.size() + 16);
    for (const char c : Texto) {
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
        case '"':
            if (Quais == EscapeXML::Texto)
                r.push_back(c);
            else
                r += "&quot;";
            break;
        case '\'':
            if (Quais == EscapeXML::Tudo)
                r += "&#39;";
            else
                r.push_back(c);
            break;
        default:
            r.push_back(c);
        }
    }
    return r;
}

std::string TratarEntidadesXML(std::string_view Bytes, bool Decodificar, bool EhUTF8) {
    std::string s = DecodificarTexto(Bytes, EhUTF8);
    if (!Decodificar)
        return EscaparXML(s, EscapeXML::Tudo);
    // One pass per entity, in this order ("&amp;" first, as the stored documents were written).
    static constexpr std::pair<std::string_view, std::string_view> kEntidades[] = {
        {"&amp;", "&"},    {"&lt;", "<"},     {"&gt;", ">"},     {"&quot;", "\""},  {"&#39;", "'"},
        {"&aacute;", "á"}, {"&Aacute;", "Á"}, {"&acirc;", "â"},  {"&Acirc;", "Â"},  {"&atilde;", "ã"},
        {"&Atilde;", "Ã"}, {"&agrave;", "à"}, {"&Agrave;", "À"}, {"&eacute;", "é"}, {"&Eacute;", "É"},
        {"&ecirc;", "ê"},  {"&Ecirc;", "Ê"},  {"&iacute;", "í"}, {"&Iacute;", "Í"}, {"&oacute;", "ó"},
        {"&Oacute;", "Ó"}, {"&otilde;", "õ"}, {"&Otilde;", "Õ"}, {"&ocirc;", "ô"},  {"&Ocirc;", "Ô"},
        {"&uacute;", "ú"}, {"&Uacute;", "Ú"}, {"&uuml;", "ü"},   {"&Uuml;", "Ü"},   {"&ccedil;", "ç"},
        {"&Ccedil;", "Ç"}, {"&apos;", "'"},
    };
    if (s.find('&') == std::string::npos)
        return s;
    // The order shows in the result: "&amp;lt;" becomes "&lt;" in the first pass and "<" in the
    // second. With "&amp;" last it would stay "&lt;".
    for (const auto &[entidade, caractere] : kEntidades)
        s = SubstituirTextoRapido(s, entidade, caractere);
    return s;
}

// Looks at the first 50 bytes alone, enough for the 38 of kDeclaracaoXMLUTF8. "utf-8" must come
// after "encoding", in either case of letters.
bool XMLDeclaradoUTF8(std::string_view XML) {
    const std::string inicio = Minusculas(XML.substr(0, 50));
    const size_t enc = inicio.find("encoding");
    const size_t utf = inicio.find("utf-8");
    return enc != std::string::npos && utf != std::string::npos && utf > enc;
}

// Converts no bytes: it only puts the declaration in front, so the text must already be UTF-8 for
// that to be true.
std::string ConverterXMLParaUTF8(std::string_view XML) {
    if (XMLDeclaradoUTF8(XML))
        return std::string(XML);
    return std::string(kDeclaracaoXMLUTF8) + std::string(XML);
}

std::string ConverterXMLParaNativo(std::string_view XML) {
    if (!XMLDeclaradoUTF8(XML))
        return std::string(XML);
    return RemoverDeclaracaoXML(UTF8ParaTexto(XML));
}

// Returns the first "<?...?>" found anywhere in the text, whatever its target name.
std::string ObterDeclaracaoXML(std::string_view XML) {
    return ConteudoEntre(XML, "<?", "?>", true);
}

std::string RemoverDeclaracaoXML(std::string_view XML) {
    const std::string d = ObterDeclaracaoXML(XML);
    if (d.empty())
        return std::string(XML);
    // Options 0 leave out rfReplaceAll, so only the first occurrence goes.
    return SubstituirTextoRapido(XML, d, "", 0);
}

// Leaves the text alone when it already has a declaration or when Declaracao lacks its delimiters,
// so a second call adds nothing.
std::string InserirDeclaracaoXML(std::string_view XML, std::string_view Declaracao) {
    if (Declaracao.starts_with("<?") && Declaracao.ends_with("?>") && ObterDeclaracaoXML(XML).empty())
        return std::string(Declaracao) + std::string(XML);
    return std::string(XML);
}

void CarregarIniDeTextoOuArquivo(std::string_view IniOuArquivo, TIniMemoria &Ini) {
    // All three characters are required, so a file path with brackets but no "=" is still taken as
    // a path.
    const bool ehIni = IniOuArquivo.find('[') != std::string_view::npos &&
                       IniOuArquivo.find(']') != std::string_view::npos &&
                       IniOuArquivo.find('=') != std::string_view::npos;
    std::string texto;
    if (ehIni) {
        // "\xNN" escapes stand for bytes of the ANSI page.
        texto = utf8::DeAnsi(TextoVisivelParaBytes(IniOuArquivo));
    } else {
        const bool marcacao = IniOuArquivo.find('<') != std::string_view::npos &&
                              IniOuArquivo.find('>') != std::string_view::npos;
        // Input that cannot be a file name is rejected before the file system is consulted.
        if (IniOuArquivo.empty() || marcacao || IniOuArquivo.size() > 254)
            throw std::runtime_error(TextoNativo("String INI informada não é válida."));
        const std::string nome = platform::os::NormalizarCaminho(IniOuArquivo);
        // With an error code the check does not throw; a path that cannot be examined is reported
        // as not found too.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(nome, ec))
            throw std::runtime_error(
                TextoNativo("Arquivo: " + std::string(IniOuArquivo) + " não encontrado."));
        // Binary mode keeps the bytes as stored, which UTF-16 content and the mark test below
        // need.
        std::ifstream f(nome, std::ios::binary);
        std::ostringstream ss;
        ss << f.rdbuf();
        std::string bytes = ss.str();
        // The encoding comes from a byte-order mark, else the file is ANSI.
        if (bytes.starts_with("\xEF\xBB\xBF"))
            texto = bytes.substr(3);
        else if (bytes.starts_with("\xFF\xFE"))
            texto = platform::os::ConverterPagina(std::string_view(bytes).substr(2), "UTF-16LE", "UTF-8");
        else if (bytes.starts_with("\xFE\xFF"))
            texto = platform::os::ConverterPagina(std::string_view(bytes).substr(2), "UTF-16BE", "UTF-8");
        else
            texto = utf8::DeAnsi(bytes);
    }
    // Each branch above leaves UTF-8 here, with any byte-order mark removed.
    Ini.CarregarTexto(texto);
}

} // namespace zv::base
