/*
 * Supplies the helpers that fiscal documents share: state codes, XML text filtering and restoring,
 * check digits, and the fields packed into a 44-digit access key. The key readers cut by fixed
 * positions counted from 1, and the model found there decides how the later positions are divided.
 * ValidarChaveAcesso joins these parts, checking the digit, state, month and issuer document in
 * turn. Text on its way into XML first tries a scan that copies nothing, and goes through the full
 * filter only when that scan refuses it.
 */
#include "fiscal/base/auxiliaresfiscais.h"

#include "fiscal/base/FscValidador.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"
#include "fiscal/base/xmltexto.h"
#include "platform/os/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace zv::base {

namespace {

// Eighteen digits are the most that fit an int64_t whatever their value. Empty or non-numeric
// input gives 0, so a key too short to hold a field reads as 0 there.
int64_t numeroOuZero(std::string_view s) {
    if (s.empty() || s.size() > 18 || !TextoSoDigitos(s))
        return 0;
    int64_t v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

// Characters [inicio, inicio + n) counted from 1; shorter when the text ends first.
std::string_view trecho(std::string_view s, size_t inicio, size_t n) {
    // substr throws when the start is past the end, so a short key is answered with an empty piece
    // instead.
    if (inicio == 0 || inicio > s.size())
        return {};
    return s.substr(inicio - 1, n);
}

} // namespace

std::string CodigoUFParaSigla(int Codigo) {
    // These two codes share the DF abbreviation, so converting back from "DF" cannot tell which
    // code it came from.
    if (Codigo == 90 || Codigo == 91)
        return "DF";
    return SiglaDoCodigoUF(Codigo);
}

int SiglaParaCodigoUF(std::string_view UF) {
    const int c = CodigoUFDaSigla(UF);
    return c > 0 ? c : 0;
}

bool ValidarCodigoUF(int Codigo) {
    return Codigo == 90 || Codigo == 91 || !SiglaDoCodigoUF(Codigo).empty();
}

bool ValidarSiglaUF(std::string_view UF) {
    // "EX" is accepted here apart from the state table, so a valid abbreviation need not have a
    // code there.
    return UF == "EX" || CodigoUFDaSigla(UF) > 0;
}

std::string DataHoraParaTextoXML(TDateTime DataHora) {
    // In this format "mm" is the month and "nn" the minute. No UTC offset is appended.
    return FormatarDataHora("yyyy-mm-dd\"T\"hh:nn:ss", DataHora);
}

std::string AjustarNumeroEndereco(bool Ajustar, std::string_view Numero) {
    std::string n = Aparar(Numero);
    // Pads to three digits: "5" becomes "005" and "45" becomes "045", while "12A" and an empty
    // number stay as they are.
    if (Ajustar && TextoSoDigitos(n)) {
        if (n.size() == 1)
            n = "00" + n;
        else if (n.size() == 2)
            n = "0" + n;
    }
    return n;
}

namespace {

// Printable ASCII without markup characters or quotes: text that every step of the filter below leaves as
// it is, apart from the outer spaces and (when they are squeezed) doubled spaces.
constexpr std::array<bool, 256> kCaracteresSemFiltro = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c <= 0x7E; ++c)
        t[static_cast<size_t>(c)] = c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    return t;
}();

} // namespace

namespace {

// Multiplying a character by kUns repeats it in all eight bytes, so one operation compares eight
// characters.
constexpr uint64_t kUns = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;

// The high bit of every zero byte of eight bytes below 0x80 each, exactly (no borrow between bytes).
inline uint64_t bytesZero(uint64_t v) {
    // Adding 0x7F to the low seven bits sets the high bit unless they are all zero: 0x00 gives
    // 0x7F and is marked, 0x01 gives 0x80 and is not. The sum is at most 0xFE, so nothing carries
    // into the next byte.
    return ~(((v & ~kAltos) + ~kAltos) | v) & kAltos;
}

} // namespace

// False means the full filter is needed, and Resultado is then left untouched. On true it is a
// view into Texto, valid only while that buffer lives.
bool TextoXMLSemFiltro(bool RetirarEspacos, std::string_view Texto, std::string_view &Resultado) {
    const size_t n = Texto.size();
    size_t i = 0;
    bool espacoAntes = false;
    // Eight bytes at a time: all printable ASCII, none of the markup characters or quotes, no two spaces in a
    // row when they are squeezed.
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, Texto.data() + i, 8);
        // Has to come before the sums below: only with every byte under 0x80 do they stay inside
        // their own byte.
        if (w & kAltos)
            return false;
        // 0x20 + 0x60 reaches 0x80 and passes; 0x1F + 0x60 stops at 0x7F and is refused. Line
        // breaks are refused here too, which sends them to the full filter.
        const uint64_t controle = ~(w + 0x60 * kUns) & kAltos; // below the space
        const uint64_t recusados = controle | bytesZero(w ^ (0x7F * kUns)) | bytesZero(w ^ ('&' * kUns)) |
                                   bytesZero(w ^ ('<' * kUns)) | bytesZero(w ^ ('>' * kUns)) |
                                   bytesZero(w ^ ('"' * kUns)) | bytesZero(w ^ ('\'' * kUns));
        if (recusados)
            return false;
        if (RetirarEspacos) {
            const uint64_t espacos = bytesZero(w ^ (' ' * kUns));
            // With the little-endian load the first character is the lowest byte. The shift sets
            // each space mark against the next character's, and bit 7 against the last character
            // of the previous block.
            if ((espacos & (espacos << 8)) || (espacoAntes && (espacos & 0x80)))
                return false;
            espacoAntes = (espacos >> 63) != 0;
        }
    }
    // Carries a space ending the last block into the tail, so a pair split across the boundary is
    // still seen.
    char anterior = espacoAntes ? ' ' : 0;
    for (; i < n; ++i) {
        const char c = Texto[i];
        if (!kCaracteresSemFiltro[static_cast<unsigned char>(c)])
            return false;
        if (c == ' ' && RetirarEspacos && anterior == ' ')
            return false;
        anterior = c;
    }
    // Outer spaces go even when RetirarEspacos is false, just as apararEspacos does on the slow
    // path, so both paths agree.
    size_t a = 0, b = n;
    while (a < b && Texto[a] == ' ')
        ++a;
    while (b > a && Texto[b - 1] == ' ')
        --b;
    Resultado = a == b ? std::string_view() : Texto.substr(a, b - a);
    return true;
}

namespace {

// Only spaces: a line break the field asked for stays even at the ends.
std::string apararEspacos(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ')
        ++a;
    while (b > a && s[b - 1] == ' ')
        --b;
    return std::string(s.substr(a, b - a));
}

} // namespace

std::string FiltrarTextoXML(bool RetirarEspacos, std::string_view Texto, bool RetirarAcentos,
                            bool TrocarQuebras, std::string_view Quebra) {
    // Most fields of a note (codes, numbers, plain names) need no filtering: copied once.
    std::string_view simples;
    if (TextoXMLSemFiltro(RetirarEspacos, Texto, simples))
        return std::string(simples);
    std::string s = RetirarAcentos ? NormalizarTextoAscii(Texto) : std::string(Texto);
    // Characters the ANSI page lacks cannot go into the documents' fields either.
    s = TratarEntidadesXML(utf8::ParaAnsi(s), false, false);
    // Repeated because one pass can leave new pairs in a longer run. It runs before the line
    // breaks are replaced, so doubled spaces inside Quebra are not squeezed.
    if (RetirarEspacos)
        while (s.find("  ") != std::string::npos)
            s = SubstituirTextoRapido(s, "  ", " ");
    if (TrocarQuebras)
        s = TrocarQuebraDeLinha(s, Quebra);
    return apararEspacos(s);
}

std::string RestaurarTextoXML(std::string_view Texto) {
    std::string s(Texto);
    // CDATA content is literal: only its markers are removed, and the text returns without entity
    // decoding or trimming.
    if (s.find("<![CDATA[") != std::string::npos) {
        s = SubstituirTextoRapido(s, "<![CDATA[", "", 0);
        return SubstituirTextoRapido(s, "]]>", "", 0);
    }
    s = SubstituirTextoRapido(s, "&amp;", "&");
    s = SubstituirTextoRapido(s, "&lt;", "<");
    s = SubstituirTextoRapido(s, "&gt;", ">");
    s = SubstituirTextoRapido(s, "&quot;", "\"");
    s = SubstituirTextoRapido(s, "&#39;", "'");
    size_t p = s.find("&#x");
    while (p != std::string::npos) {
        const size_t fim = s.find(';', p);
        const std::string referencia =
            s.substr(p, fim == std::string::npos ? std::string::npos : fim - p + 1);
        // Drops the three leading characters and the semicolon: "&#x41;" has six characters,
        // leaving the two of "41", which decode to "A". Without a semicolon the rest of the text
        // is taken, and digits that do not decode replace the reference as they stand.
        const std::string hexa =
            referencia.substr(3, fim == std::string::npos ? std::string::npos : referencia.size() - 4);
        std::string bytes;
        std::string texto = HexaParaBytes(hexa, bytes) ? utf8::DeAnsi(bytes) : hexa;
        // A reference that would reproduce itself ends the search.
        if (texto.find("&#x") != std::string::npos)
            break;
        s = SubstituirTextoRapido(s, referencia, texto);
        p = s.find("&#x");
    }
    return apararEspacos(s);
}

// Pads with zeros on the left, and a longer number keeps its last digits: with size 4, 7 gives
// "0007" and 12345 gives "2345".
std::string InteiroComTamanhoFixo(int64_t Valor, size_t Tamanho) {
    const std::string s = std::to_string(Valor);
    if (s.size() >= Tamanho)
        return s.substr(s.size() - Tamanho);
    return std::string(Tamanho - s.size(), '0') + s;
}

bool CalcularDigitoChave(int &Digito, std::string_view Chave43) {
    // From the right the weights run 2 to 9 and start again. Forty-three ones add up to 229, the
    // remainder by 11 is 9, and the digit is 2.
    static constexpr std::string_view kPesos = "4329876543298765432987654329876543298765432";
    Digito = 0;
    const std::string d = ExtrairDigitos(Chave43);
    if (d.size() < 43)
        return false;
    int soma = 0;
    for (size_t i = 0; i < 43; ++i)
        soma += (d[i] - '0') * (kPesos[i] - '0');
    const int r = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 0.
    Digito = r <= 1 ? 0 : 11 - r;
    // With more than 43 digits, Digito is still computed from the first 43, but the result is
    // false.
    return d.size() == 43;
}

bool ValidarChaveAcesso(std::string_view Chave) {
    const std::string d = ExtrairDigitos(Chave);
    if (d.size() != 44)
        return false;
    int dv = 0;
    if (!CalcularDigitoChave(dv, d.substr(0, 43)) || dv != d[43] - '0')
        return false;
    if (!ValidarCodigoUF(static_cast<int>(numeroOuZero(d.substr(0, 2)))) || !ValidarAnoMes(d.substr(2, 4)))
        return false;
    // Takes the stripped digits, not Chave, because the model is read by raw position. The length
    // of the document returned selects the CPF or the CNPJ check.
    const std::string doc = DocumentoEmitenteDaChave(d);
    return doc.size() == 11 ? CPFValido(doc) : CNPJValido(doc);
}

bool ValidarAnoMes(std::string_view AAMM) {
    if (AAMM.size() != 4 || !TextoSoDigitos(AAMM))
        return false;
    const int mes = (AAMM[2] - '0') * 10 + (AAMM[3] - '0');
    return mes >= 1 && mes <= 12;
}

// Gives 1 for a listed code, 0 for an unlisted one whose check digit agrees, and -1 otherwise. The
// search needs the list in ascending order.
int ValidarCodigoPais(int Codigo) {
    const std::string c = InteiroComTamanhoFixo(Codigo, 4);
    const int valor = static_cast<int>(numeroOuZero(c));
    if (std::binary_search(ListaCodigosPais.begin(), ListaCodigosPais.end(), valor))
        return 1;
    const int soma = (c[0] - '0') * 4 + (c[1] - '0') * 3 + (c[2] - '0') * 2;
    const int r = soma % 11;
    // Remainders 0 and 1 pair with the digit 0. Otherwise 11 - r must equal the last digit: 1058
    // gives 4 + 0 + 10 = 14, remainder 3, digit 8.
    if (r < 2 && c[3] == '0')
        return 0;
    return std::to_string(11 - r) == c.substr(3, 1) ? 0 : -1;
}

bool ValidarItemListaServicos(int Codigo) {
    // The binary search is right only while the list stays in ascending order.
    return std::binary_search(ListaItensServico.begin(), ListaItensServico.end(), Codigo);
}

bool ValidarModeloReferenciado(int Modelo, double VersaoLayout) {
    if (VersaoLayout >= 4.0)
        return Modelo == 1 || Modelo == 2;
    return Modelo == 1;
}

bool ValidarCodigoMunicipio(int Codigo) {
    if (Codigo == 9999999)
        return true;
    const std::string c = std::to_string(Codigo);
    const std::string seis = c.substr(0, 6);
    // When the first six digits match an exception, only the exact listed code is valid, and the
    // computed check digit is never consulted.
    for (int e : ListaExcecoesMunicipio)
        if (std::to_string(e).starts_with(seis))
            return std::find(ListaExcecoesMunicipio.begin(), ListaExcecoesMunicipio.end(), Codigo) !=
                   ListaExcecoesMunicipio.end();
    if (c.size() != 7 || !ValidarCodigoUF(std::stoi(c.substr(0, 2))) || c.substr(2, 4) == "0000")
        return false;
    static constexpr std::string_view kPesos = "1212120";
    int soma = 0;
    for (size_t i = 0; i < 7; ++i) {
        const int p = (c[i] - '0') * (kPesos[i] - '0');
        // The digits of each product are added, so 16 counts as 7. For 3550308 the sum is 3 + 1 +
        // 5 + 0 + 3 + 0 = 12, and the digit is 8. The last weight is 0, which leaves the check
        // digit itself out.
        soma += p / 10 + p % 10;
    }
    const int resto = soma % 10;
    const int dv = resto == 0 ? 0 : 10 - resto;
    return dv == c[6] - '0';
}

bool ValidarInscricaoSuframa(std::string_view Inscricao) {
    const std::string d = ExtrairDigitos(Inscricao);
    if (d.size() < 9)
        return false;
    int soma = 0;
    for (size_t i = 0; i < 8; ++i)
        soma += (d[i] - '0') * static_cast<int>(9 - i);
    int dv = 11 - soma % 11;
    // Remainders 0 and 1 give 11 and 10, and both become 0.
    if (dv > 9)
        dv = 0;
    return dv == d[8] - '0';
}

// The validators called here and in the next five functions return an empty result when they have
// no objection, which is turned into true.
bool CNPJValido(std::string_view Documento) {
    return ValidarDocumentoCNPJ(Documento).empty();
}
bool CPFValido(std::string_view Documento) {
    return ValidarDocumentoCPF(Documento).empty();
}
bool GTINValido(std::string_view Documento) {
    return ValidarDocumentoGTIN(Documento).empty();
}
bool PrefixoGTINValido(std::string_view Documento) {
    return ValidarDocumentoPrefixoGTIN(Documento).empty();
}
bool CPFouCNPJValido(std::string_view Documento) {
    return ValidarDocumentoCPFouCNPJ(Documento).empty();
}
bool IEValida(std::string_view IE, std::string_view UF) {
    return ValidarDocumentoIE(IE, UF).empty();
}

// Counts positions in the text as given, so the key has to arrive as bare digits; a prefix or
// spaces would shift the model, and with it the layout the other readers choose.
std::string ModeloDaChave(std::string_view Chave) {
    return std::string(trecho(Chave, 21, 2));
}

int CodigoUFDaChave(std::string_view Chave) {
    return static_cast<int>(numeroOuZero(trecho(ExtrairDigitos(Chave), 1, 2)));
}

int64_t SerieDaChave(std::string_view Chave) {
    const std::string d = ExtrairDigitos(Chave);
    // Model 59 has a nine-digit field here, positions 23 to 31; the others use 23 to 25.
    return numeroOuZero(ModeloDaChave(Chave) == "59" ? trecho(d, 23, 9) : trecho(d, 23, 3));
}

int64_t CodigoNumericoDaChave(std::string_view Chave) {
    const std::string d = ExtrairDigitos(Chave);
    // Both layouts end at position 43, just before the check digit: six digits for model 59, eight
    // for the others.
    return numeroOuZero(ModeloDaChave(Chave) == "59" ? trecho(d, 38, 6) : trecho(d, 36, 8));
}

int TipoEmissaoDaChave(std::string_view Chave) {
    // Position 35 does not hold this field in the model 59 layout, so 0 is returned.
    if (ModeloDaChave(Chave) == "59")
        return 0;
    return static_cast<int>(numeroOuZero(trecho(ExtrairDigitos(Chave), 35, 1)));
}

int DigitoDaChave(std::string_view Chave) {
    const std::string d = ExtrairDigitos(Chave);
    return d.empty() ? 0 : d.back() - '0';
}

// The issuer field covers positions 7 to 20. In the series ranges tested here it carries an
// 11-digit document in its last positions, 10 to 20; otherwise all 14 digits are taken. Callers
// tell the two apart by length.
std::string DocumentoEmitenteDaChave(std::string_view Chave) {
    const std::string modelo = ModeloDaChave(Chave);
    const int64_t serie = SerieDaChave(Chave);
    if (((modelo == "55" || modelo == "65") && serie >= 910 && serie <= 969) ||
        (modelo == "58" && serie >= 920 && serie <= 969))
        return std::string(trecho(Chave, 10, 11));
    if (modelo == "55" || modelo == "65" || modelo == "58")
        return std::string(trecho(Chave, 7, 14));
    return std::string(trecho(ExtrairDigitos(Chave), 7, 14));
}

// Expects a list such as "|a|b|", since the first character of each round is dropped as the bar.
// An item matches when Tag begins with it, so a tag followed by attributes still counts. Empty
// items are skipped because every text begins with an empty one.
bool TagNaLista(std::string_view Tag, std::string_view Lista) {
    std::string_view resto = Lista;
    while (resto.size() > 1) {
        resto.remove_prefix(1);
        const size_t barra = resto.find('|');
        const std::string_view item = resto.substr(0, barra);
        if (!item.empty() && Tag.starts_with(item))
            return true;
        if (barra == std::string_view::npos)
            break;
        resto = resto.substr(barra);
    }
    return false;
}

// Positions count from 1 and 0 means not found: "b" in "abcb" from 3 gives 4. A start past the end
// also gives 0.
size_t PosicaoAPartirDe(std::string_view SubTexto, std::string_view Texto, size_t Inicio) {
    if (SubTexto.empty() || Inicio == 0)
        return 0;
    const size_t p = Texto.find(SubTexto, Inicio - 1);
    return p == std::string_view::npos ? 0 : p + 1;
}

} // namespace zv::base
