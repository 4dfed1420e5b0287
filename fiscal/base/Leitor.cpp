/*
 * Loads an XML document into Arquivo and reads it by searching for tags as text, without building
 * a tree. rExtrai cuts one group out of the document or out of the group last cut at the level
 * above, and leaves it in Grupo. rCampo and rAtributo then read from Grupo, so the group has to be
 * extracted first and each new extraction changes what they see. GroupStore and GroupRestore save
 * and bring back Grupo around such a change. Tags and attributes that are not found give empty or
 * zero values, while malformed dates and times throw.
 */
#include "fiscal/base/Leitor.h"

#include "fiscal/base/FscException.h"
#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zv::base {

namespace {

// Position of the closing tag "</tag>" or "</tag:..." and the index just after it.
bool acharFechamento(const std::string &texto, const std::string &tag, size_t de, size_t &inicio,
                     size_t &fim) {
    // The ">" is part of the search, so looking for "det" does not stop at "</detPag>". This form
    // wins over "</tag:" even when the latter comes earlier.
    const std::string a = "</" + tag + ">";
    size_t p = texto.find(a, de);
    if (p != std::string::npos) {
        inicio = p;
        fim = p + a.size();
        return true;
    }
    p = texto.find("</" + tag + ":", de);
    if (p == std::string::npos)
        return false;
    const size_t gt = texto.find('>', p);
    inicio = p;
    // Without a ">" the group runs to the end of the text.
    fim = gt == std::string::npos ? texto.size() : gt + 1;
    return true;
}

bool espacoXml(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Position of the first start tag "<tag" followed by XML white space (a tag carrying attributes, which a
// signed document may begin on the next line).
size_t acharAberturaComAtributos(const std::string &texto, const std::string &tag) {
    // The character after the name must be a blank, so a search for "emit" passes over
    // "<emitente>" and goes on to the next candidate.
    const std::string a = "<" + tag;
    for (size_t p = texto.find(a); p != std::string::npos; p = texto.find(a, p + 1))
        if (p + a.size() < texto.size() && espacoXml(texto[p + a.size()]))
            return p;
    return std::string::npos;
}

// Number at a fixed position of a date text. It is 0 when the text ends before that position,
// which lets a date without a time read as midnight; anything but digits there throws, quoting the
// whole text.
int parte(const std::string &s, size_t inicio, size_t tamanho) {
    if (inicio >= s.size())
        return 0;
    const std::string p = s.substr(inicio, tamanho);
    if (!TextoSoDigitos(p))
        throw EConvertError("'" + s + "' não é uma data e hora válida");
    return std::stoi(p);
}

TDateTime data(const std::string &s, int ano, int mes, int dia, int h = 0, int m = 0, int seg = 0) {
    TDateTime r = 0;
    if (!TentarCodificarDataHora({ano, mes, dia, h, m, seg, 0}, r))
        throw EConvertError("'" + s + "' não é uma data e hora válida");
    return r;
}

// Seconds of a date-time: 0 when absent or not a number (a time-zone suffix may follow the minutes).
int segundos(const std::string &s, size_t inicio) {
    if (inicio + 2 > s.size())
        return 0;
    const std::string p = s.substr(inicio, 2);
    return TextoSoDigitos(p) ? std::stoi(p) : 0;
}

} // namespace

bool TLeitor::CarregarArquivo(const std::string &CaminhoArquivo) {
    // Binary mode keeps the line breaks as they are in the file.
    std::ifstream f(CaminhoArquivo, std::ios::binary);
    if (!f)
        throw std::runtime_error("Arquivo: " + CaminhoArquivo + " não encontrado.");
    return CarregarArquivo(f);
}

bool TLeitor::CarregarArquivo(std::istream &Stream) {
    std::ostringstream ss;
    ss << Stream.rdbuf();
    Arquivo = ss.str();
    return true;
}

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item) {
    // Level 1 searches the whole document and level n the group last extracted at level n - 1. The
    // result goes to slot nivel of niveis_, so 10 is the highest slot used.
    if (nivel < 1 || nivel > 10)
        return {};
    const std::string inicioTag = Aparar(TagInicio);
    std::string fimTag = Aparar(TagFim);
    if (fimTag.empty())
        fimTag = inicioTag;
    niveis_[0] = Arquivo;
    std::string texto = niveis_[static_cast<size_t>(nivel - 1)];
    Grupo.clear();
    size_t a = 0, b = 0;
    // Skip the groups before the one asked for.
    for (int i = 1; i < item; ++i) {
        // Each pass drops everything up to the end of one closing tag. In "<b>1</b><b>2</b>" with
        // item 2, one pass leaves "<b>2</b>". An item below 1 acts as 1.
        if (!acharFechamento(texto, fimTag, 0, a, b))
            return {};
        texto.erase(0, b);
    }
    if (!acharFechamento(texto, fimTag, 0, a, b))
        return {};
    // Cutting the text after the closing tag keeps the search for the opening tag from reaching a
    // later group.
    texto.resize(b);
    // The plain form is tried first, then the one with attributes, then "<tag:". Unlike rCampo,
    // the names here must match in case.
    size_t inicio = texto.find("<" + inicioTag + ">");
    if (inicio == std::string::npos)
        inicio = acharAberturaComAtributos(texto, inicioTag);
    if (inicio == std::string::npos)
        inicio = texto.find("<" + inicioTag + ":");
    if (inicio == std::string::npos)
        return {};
    texto.erase(0, inicio);
    // Erasing the front shifted the positions, so the closing tag is located again.
    if (!acharFechamento(texto, fimTag, 0, a, b))
        return {};
    std::string resultado = ApararDireita(texto.substr(0, b));
    // Kept so that a call for the next level searches inside this group.
    niveis_[static_cast<size_t>(nivel)] = resultado;
    Grupo = resultado;
    return resultado;
}

TVariante TLeitor::rCampo(TpcnTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada) {
    const std::string tag = Maiusculas(Aparar(TAG));
    // Several fields are read from one group: it is folded once while it stays the same.
    if (Grupo != grupoLido_) {
        grupoLido_ = Grupo;
        grupoMaiusculo_ = Maiusculas(Grupo);
    }
    // Tags are sought in the folded copy but the content is cut from Grupo at the same positions,
    // so Maiusculas must keep the byte length of the text.
    const std::string &g = grupoMaiusculo_;
    const std::string abre = "<" + tag + ">";
    const std::string fecha = "</" + tag + ">";
    size_t s = g.find(abre);
    size_t conteudo = s == std::string::npos ? std::string::npos : s + abre.size();
    if (s == std::string::npos) {
        // A start tag carrying attributes.
        s = acharAberturaComAtributos(g, tag);
        if (s != std::string::npos) {
            const size_t gt = g.find('>', s);
            // A self-closing element has no content (the next closing tag belongs to another one).
            conteudo = gt == std::string::npos || g[gt - 1] == '/' ? std::string::npos : gt + 1;
        }
    }
    std::string texto;
    if (conteudo != std::string::npos) {
        // A field that starts after the stop tag counts as absent. This keeps a lookup from
        // picking up a tag of the same name in a later subgroup.
        bool depoisDaParada = false;
        const std::string parada = Maiusculas(Aparar(TAGparada));
        if (!parada.empty()) {
            const size_t e = g.find("<" + parada + ">");
            depoisDaParada = e != std::string::npos && e < s;
        }
        const size_t fim = g.find(fecha, conteudo);
        if (!depoisDaParada && fim != std::string::npos)
            texto = Aparar(Grupo.substr(conteudo, fim - conteudo));
    }

    // The decimal types all return inside this block, so the switch below sees only the others.
    const int casas = decimaisDoTipo(Tipo);
    if (casas >= 0) {
        if (texto.empty())
            return 0.0;
        if (!FloatIsIntString)
            return TextoParaNumeroPadrao(texto, 0);
        // Implied decimals: the digits carry the value, a leading minus its sign.
        const std::string digitos = ExtrairDigitos(texto);
        if (digitos.empty())
            return 0.0;
        const double v = TextoDecimaisParaNumero(digitos, casas);
        return texto[0] == '-' ? -v : v;
    }
    switch (Tipo) {
    case tcStr:
        return RestaurarTextoXML(texto);
    case tcEsp:
        return texto;
    case tcInt:
    case tcInt64: {
        // The sign of a negative number is kept.
        const std::string digitos = ExtrairDigitos(texto);
        // At most 18 digits always fit in 64 bits, so stoll cannot overflow; longer numbers read
        // as 0.
        if (digitos.empty() || digitos.size() > 18)
            return static_cast<int64_t>(0);
        int64_t v = std::stoll(digitos);
        if (!texto.empty() && texto[0] == '-')
            v = -v;
        // A value too large for 32 bits becomes 0 instead of being cut; tcInt64 keeps it.
        if (Tipo == tcInt && (v < INT32_MIN || v > INT32_MAX))
            v = 0;
        return v;
    }
    case tcDat:
        if (texto.empty())
            return 0.0;
        return data(texto, parte(texto, 0, 4), parte(texto, 5, 2), parte(texto, 8, 2));
    case tcDatHor: {
        if (texto.empty())
            return 0.0;
        // A slash marks day-first order, as in "15/03/2024 10:20:30". The hour starts at 11 after
        // a "T" or a blank, or at 10 when the time follows the year directly.
        if (texto.find('/') != std::string::npos) {
            const bool separador = texto.size() > 10 && (texto[10] == 'T' || texto[10] == ' ');
            const size_t h = separador ? 11 : 10;
            return data(texto, parte(texto, 6, 4), parte(texto, 3, 2), parte(texto, 0, 2), parte(texto, h, 2),
                        parte(texto, h + 3, 2), segundos(texto, h + 6));
        }
        // Year-first order, "2024-03-15T10:20:30": the fields are taken by position and the
        // separators are not checked.
        return data(texto, parte(texto, 0, 4), parte(texto, 5, 2), parte(texto, 8, 2), parte(texto, 11, 2),
                    parte(texto, 14, 2), segundos(texto, 17));
    }
    case tcHor: {
        if (texto.empty())
            return 0.0;
        const int h = parte(texto, 0, 2), m = parte(texto, 3, 2), s2 = parte(texto, 6, 2);
        if (!HoraValida(h, m, s2))
            throw EConvertError("'" + texto + "' não é uma hora válida");
        // A time is a fraction of a day: "10:30:00" is 37800 seconds, which gives 0.4375.
        return (h * 3600.0 + m * 60.0 + s2) / 86400.0;
    }
    case tcDatCFe:
        if (texto.empty())
            return 0.0;
        // Digits without separators, "20240315" for 15 March 2024.
        return data(texto, parte(texto, 0, 4), parte(texto, 4, 2), parte(texto, 6, 2));
    case tcHorCFe: {
        if (texto.empty())
            return 0.0;
        const int h = parte(texto, 0, 2), m = parte(texto, 2, 2), s2 = parte(texto, 4, 2);
        if (!HoraValida(h, m, s2))
            throw EConvertError("'" + texto + "' não é uma hora válida");
        return (h * 3600.0 + m * 60.0 + s2) / 86400.0;
    }
    case tcDatVcto:
        if (texto.empty())
            return 0.0;
        // Day first, "15/03/2024".
        return data(texto, parte(texto, 6, 4), parte(texto, 3, 2), parte(texto, 0, 2));
    case tcDatHorCFe:
        if (texto.empty())
            return 0.0;
        return data(texto, parte(texto, 0, 4), parte(texto, 4, 2), parte(texto, 6, 2), parte(texto, 8, 2),
                    parte(texto, 10, 2), parte(texto, 12, 2));
    // Types with no reading rule here, such as tcBoolStr or tcNumStr, throw even when the field is
    // absent.
    default:
        throw EFscException(TextoNativo("Tag <" + tag + "> com conteúdo inválido. " + texto));
    }
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) {
    // CPF is read only when CNPJ is absent or blank; with neither, the result is empty.
    std::string r = rCampo(tcStr, "CNPJ", TAGparada).AsString();
    if (Aparar(r).empty())
        r = rCampo(tcStr, "CPF", TAGparada).AsString();
    return r;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
    const std::string atributo = Aparar(Atributo);
    const std::string tag = Aparar(Tag);
    if (atributo.empty())
        return {};
    const size_t t = tag.empty() ? std::string::npos : Grupo.find(tag);
    // Finds the attribute from a position on and leaves in nome the text that matched, whose
    // length is needed to step past it. "Id=" is tried before "Id ", the latter for a blank ahead
    // of the equals sign.
    auto procurar = [&](size_t de, std::string &nome) {
        if (atributo.back() == '=') {
            nome = atributo;
            return Grupo.find(atributo, de);
        }
        nome = atributo + "=";
        size_t p = Grupo.find(nome, de);
        if (p == std::string::npos) {
            nome = atributo + " ";
            p = Grupo.find(nome, de);
        }
        return p;
    };
    std::string nome;
    size_t a = procurar(0, nome);
    // The attribute of the named tag wins over an earlier one of the same name.
    if (t != std::string::npos && (a == std::string::npos || a < t))
        a = procurar(t, nome);
    if (a == std::string::npos)
        return {};
    std::string resto = ApararEsquerda(std::string_view(Grupo).substr(a + nome.size()));
    // After a match on "Id " the equals sign is still in front of the value.
    if (!resto.empty() && resto[0] == '=')
        resto = ApararEsquerda(std::string_view(resto).substr(1));
    const size_t dupla = resto.find('"');
    const size_t simples = resto.find('\'');
    char aspas;
    // Whichever quote comes first delimits the value, so the other kind may appear inside it, as
    // in "d'água".
    if (dupla != std::string::npos && (simples == std::string::npos || dupla < simples))
        aspas = '"';
    else if (simples != std::string::npos)
        aspas = '\'';
    else
        return {};
    const size_t abre = resto.find(aspas);
    const size_t fecha = resto.find(aspas, abre + 1);
    if (fecha == std::string::npos)
        return {};
    return RestaurarTextoXML(ApararEsquerda(std::string_view(resto).substr(abre + 1, fecha - abre - 1)));
}

// Position counted from 1, with 0 for not found: "a" in "banana" gives 6.
size_t TLeitor::PosLast(std::string_view SubStr, std::string_view S) {
    if (SubStr.empty())
        return 0;
    const size_t p = S.rfind(SubStr);
    return p == std::string_view::npos ? 0 : p + 1;
}

void TLeitor::GroupStore() {
    pilha_.push_back(Grupo);
}

void TLeitor::GroupRestore(bool ARemoveLast) {
    // With nothing stored, the whole document becomes the current group.
    if (pilha_.empty()) {
        Grupo = Arquivo;
        return;
    }
    Grupo = pilha_.back();
    // When the entry is not removed, the same group can be restored again.
    if (ARemoveLast)
        pilha_.pop_back();
}

} // namespace zv::base
