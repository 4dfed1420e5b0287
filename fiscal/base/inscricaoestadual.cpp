// State-registration (IE) rules: one record per state, applied by one generic check.
#include "fiscal/base/FscValidador.h"
#include "fiscal/base/mascaras.h"
#include "fiscal/base/texto.h"

#include <array>
#include <cstdio>
#include <vector>

namespace zv::base {

namespace {

// Weights of positions 1 (rightmost) to 14.
constexpr int kPesos[14][14] = {
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},   {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5},
    {2, 0, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},   {0, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0},   {0, 2, 3, 4, 5, 6, 7, 0, 0, 8, 9, 0, 0, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5},   {0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 8},
    {0, 0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7},   {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 0}, {0, 0, 0, 0, 10, 8, 7, 6, 5, 4, 3, 1, 0, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3, 0, 0},  {0, 0, 2, 3, 4, 5, 6, 7, 8, 3, 4, 5, 6, 7},
};

// Which record of a state applies.
enum class Quando { Sempre, Tamanho9, Tamanho11, Tamanho14, ComecaComP, Outro };

// How the check digits are computed: each digit's rule letters, modulus and row of weights, and the
// digits a remainder of 11 and of 10 stand for.
struct Calculo {
    // The letters drive calcularDigito. 'A' adds the tens of the products to the sum, 'B'
    // multiplies the sum by ten and 'C' adds 5 or 9; only the first of these three found is
    // applied. 'E' then turns the remainder into modulus minus remainder. 'D' has no branch of its
    // own: the plain remainder is the digit.
    const char *regra1;
    // linha counts rows of kPesos from 1, so 0 means "no row". BA is stored with modulus 0 because
    // regraDoEstado fills it in from the number itself.
    int modulo1, linha1;
    const char *regra2;
    // linha2 equal to 0 marks a record with a single check digit; validarInscEst tests exactly
    // this before computing the second one.
    int modulo2, linha2;
    // Both values apply to either digit of the record. fator11 also feeds the 'C' rule, so
    // changing it alters the sum as well as the substitution.
    int fator11, fator10;
};

// Calculo comes last and its values are written flat in kRegras, without inner braces, so the
// order of the fields here and in Calculo must match the columns of the table.
struct RegraIE {
    const char *uf;
    Quando quando;
    int tamanho;
    // Positions from the left, blank separated: d any digit, X/Y check digits, a digit, {a,b} a list,
    // [a-b] a range, P the letter.
    const char *padrao;
    Calculo calculo;
};

// The first matching record of the state is used: conditional records come before the "Outro" one.
constexpr RegraIE kRegras[] = {
    {"AC", Quando::Tamanho9, 9, "0 1 d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"AC", Quando::Outro, 13, "0 1 d d d d d d d d d X Y", "E", 11, 2, "E", 11, 1, 0, 0},
    {"AL", Quando::Sempre, 9, "2 4 d d d d d d X", "BD", 11, 1, "", 0, 0, 0, 0},
    {"AP", Quando::Sempre, 9, "0 3 d d d d d d X", "CE", 11, 1, "", 0, 0, 0, 0},
    {"AM", Quando::Sempre, 9, "d d d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"BA", Quando::Sempre, 9, "d d d d d d d Y X", "E", 0, 2, "E", 0, 3, 0, 0},
    {"CE", Quando::Sempre, 9, "0 d d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"DF", Quando::Sempre, 13, "0 {7,8} d d d d d d d d d X Y", "E", 11, 2, "E", 11, 1, 0, 0},
    {"ES", Quando::Sempre, 9, "d d d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"GO", Quando::Sempre, 9, "1 {0,1,5} d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"MA", Quando::Sempre, 9, "1 2 d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"MT", Quando::Sempre, 11, "d d d d d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"MS", Quando::Sempre, 9, "2 8 d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"MG", Quando::Sempre, 13, "d d d d d d d d d d d X Y", "AE", 10, 10, "E", 11, 11, 0, 0},
    {"PA", Quando::Sempre, 9, "1 5 d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"PB", Quando::Sempre, 9, "1 6 d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"PR", Quando::Sempre, 10, "d d d d d d d d X Y", "E", 11, 9, "E", 11, 8, 0, 0},
    {"PE", Quando::Tamanho14, 14, "1 8 [1-9] d d d d d d d d d d X", "E", 11, 7, "", 0, 0, 1, 0},
    {"PE", Quando::Outro, 9, "d d d d d d d X Y", "E", 11, 14, "E", 11, 7, 0, 0},
    {"PI", Quando::Sempre, 9, "1 9 d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"RJ", Quando::Sempre, 8, "{1,7,8,9} d d d d d d X", "E", 11, 8, "", 0, 0, 0, 0},
    {"RN", Quando::Tamanho9, 9, "2 0 d d d d d d X", "BD", 11, 1, "", 0, 0, 0, 0},
    {"RN", Quando::Outro, 10, "2 0 d d d d d d d X", "BD", 11, 11, "", 0, 0, 0, 0},
    {"RS", Quando::Sempre, 10, "d d d d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"RO", Quando::Tamanho9, 9, "[1-9] d d d d d d d X", "E", 11, 4, "", 0, 0, 1, 0},
    {"RO", Quando::Outro, 14, "d d d d d d d d d d d d d X", "E", 11, 1, "", 0, 0, 1, 0},
    {"RR", Quando::Sempre, 9, "2 4 d d d d d d X", "D", 9, 5, "", 0, 0, 0, 0},
    {"SC", Quando::Sempre, 9, "d d d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"SE", Quando::Sempre, 9, "d d d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
    {"SP", Quando::ComecaComP, 13, "P d d d d d d d d X d d d", "D", 11, 12, "", 0, 0, 0, 0},
    {"SP", Quando::Outro, 12, "d d d d d d d d X d d Y", "D", 11, 12, "D", 11, 13, 0, 0},
    {"TO", Quando::Tamanho11, 11, "2 9 {0,9} {1,2,3,9} d d d d d d X", "E", 11, 6, "", 0, 0, 0, 0},
    {"TO", Quando::Outro, 9, "d d d d d d d d X", "E", 11, 1, "", 0, 0, 0, 0},
};

// The default tamanho of 0 means that no record matched; validarInscEst then stops at the length
// check. Entries of padrao beyond the record's length stay empty and stand for the blanks to the
// left of the number.
struct Regra {
    int tamanho = 0;
    std::array<std::string, 14> padrao; // by position from the right (0 = rightmost)
    Calculo calculo{"E", 11, 1, "", 0, 0, 0, 0};
};

// The pattern entry as the rule record holds it: "0-9", "DVX", "DVY", a digit, "0,1,5", "1-9", "P".
std::string entrada(std::string_view token) {
    // The returned text has two uses: validarInscEst compares against it to choose the kind of
    // test, and prints it in the message about a wrong character. A change of wording here must be
    // made there too.
    if (token == "d")
        return "0-9";
    if (token == "X")
        return "DVX";
    if (token == "Y")
        return "DVY";
    if (token.size() > 2 && (token.front() == '{' || token.front() == '['))
        return std::string(token.substr(1, token.size() - 2));
    return std::string(token);
}

// Splits the pattern at single blanks and stores it reversed, because weights and checks count
// from the right. For "0 1 d d d d d d X" the nine entries put "0" in padrao[8] and the check
// digit in padrao[0].
Regra montarRegra(const RegraIE &r) {
    Regra g;
    g.tamanho = r.tamanho;
    std::vector<std::string> tokens;
    std::string atual;
    for (const char *p = r.padrao; *p; ++p) {
        if (*p == ' ') {
            tokens.push_back(atual);
            atual.clear();
        } else {
            atual.push_back(*p);
        }
    }
    // The last entry has no blank after it, so it is added once the loop ends.
    tokens.push_back(atual);
    // padrao has 14 places, so a pattern may hold at most 14 entries.
    for (size_t i = 0; i < tokens.size() && i < 14; ++i)
        g.padrao[tokens.size() - 1 - i] = entrada(tokens[i]);
    g.calculo = r.calculo;
    return g;
}

// Outro answers true just like Sempre; it acts as the remaining case only because the table is
// searched from top to bottom.
bool aplica(Quando q, const std::string &ie) {
    switch (q) {
    case Quando::Sempre:
    case Quando::Outro:
        return true;
    case Quando::Tamanho9:
        return ie.size() == 9;
    case Quando::Tamanho11:
        return ie.size() == 11;
    case Quando::Tamanho14:
        return ie.size() == 14;
    case Quando::ComecaComP:
        return !ie.empty() && ie[0] == 'P';
    }
    return false;
}

// Selects the state's record; BA and MT pad the IE itself first, AP and GO have bands.
Regra regraDoEstado(const std::string &uf, std::string &ie) {
    // These two paddings happen whatever AjustarTamanho says, and before the record is chosen. As
    // ie is the caller's own string, the zeros stay in the document: an eight-digit BA number
    // "12345678" becomes "012345678".
    if (uf == "BA" && ie.size() < 9)
        ie = PreencherEsquerdaBytes(ie, 9, '0');
    if (uf == "MT" && ie.size() == 9)
        ie = PreencherEsquerdaBytes(ie, 11, '0');
    Regra g;
    for (const auto &r : kRegras)
        if (uf == r.uf && aplica(r.quando, ie)) {
            // A copy is built, so the adjustments by state below change this one validation and
            // never the constant table.
            g = montarRegra(r);
            break;
        }
    if (uf == "BA") {
        // The second character, counted after the padding, picks the modulus: 6, 7 or 9 gives 11
        // and the other digits give 10. The padded "012345678" has '1' there, hence modulus 10 for
        // both check digits.
        const char segundo = ie.size() > 1 ? ie[1] : ' ';
        const int m = std::string_view("0123458").find(segundo) != std::string_view::npos ? 10 : 11;
        g.calculo.modulo1 = g.calculo.modulo2 = m;
    } else if (uf == "AP") {
        // The bounds are compared as text, which agrees with numeric order only for nine-digit
        // numbers. Inside this band the 'C' rule adds 9 instead of 5, and a result of 11 becomes 1
        // instead of 0.
        if (ie >= "030170010" && ie <= "030190229")
            g.calculo.fator11 = 1;
        // From this number on the 'C' addition is dropped and only the subtraction remains.
        if (ie >= "030190230")
            g.calculo.regra1 = "E";
    } else if (uf == "GO") {
        // In this band a remainder of 1, which gives 11 - 1 = 10, stands for digit 1; outside it
        // the digit is 0.
        if (ie >= "101031050" && ie <= "101199979")
            g.calculo.fator10 = 1;
    }
    return g;
}

// ie14 must have 14 characters, right-aligned, and linha must be at least 1. For rule "E", modulus
// 11 and row 1, "123456789" gives 8*2 + 7*3 + 6*4 + 5*5 + 4*6 + 3*7 + 2*8 + 1*9 = 156; 156 % 11 is
// 2, and 11 - 2 = 9 matches the last digit.
int calcularDigito(const std::string &ie14, std::string_view regra, int modulo, int linha, const Calculo &g) {
    int soma = 0;
    int somaDezenas = 0;
    for (int pos = 0; pos < 14; ++pos) {
        const char c = ie14[13 - pos];
        // Skips the blanks of the padding and the leading 'P', which have no numeric value.
        if (c < '0' || c > '9')
            continue;
        // A weight of 0 leaves a position out, which is how a check digit is kept out of its own
        // sum. Row 12 weights only positions 5 to 12, so it serves both SP records although one
        // has a 'P' in front.
        const int produto = (c - '0') * kPesos[linha - 1][pos];
        soma += produto;
        somaDezenas += produto / 10;
    }
    // With modulus 10, adding the tens equals adding the digits of each product: 8*2 = 16 counts
    // as 16 + 1 = 17, which leaves 7, the same as 1 + 6. In the 'B' branch, ten times the sum
    // modulo 11 equals the subtraction of 'E': 1560 % 11 is 9, as is 11 - 156 % 11.
    if (regra.find('A') != std::string_view::npos)
        soma += somaDezenas;
    else if (regra.find('B') != std::string_view::npos)
        soma *= 10;
    else if (regra.find('C') != std::string_view::npos)
        soma += 5 + 4 * g.fator11;
    int d = modulo > 0 ? soma % modulo : 0;
    // The subtraction yields 1 to modulo, never 0. A remainder of 0 therefore gives 11 under
    // modulus 11, or 10 under modulus 10, and the substitution below turns it into one digit.
    if (regra.find('E') != std::string_view::npos)
        d = modulo - d;
    if (d == 10)
        d = g.fator10;
    else if (d == 11)
        d = g.fator11;
    return d;
}

} // namespace

// Leaves its verdict in msgErro_. The early checks return at once, while from the length check on
// the text collects in mensagem, each stage runs only if it is still empty, and the state is added
// at the end. docto_ may come out longer than it went in.
void TFscValidador::validarInscEst() {
    // 1. ISENTO
    if (Maiusculas(Aparar(docto_)) == "ISENTO")
        return;
    // 2. The state
    const std::string uf = Aparar(Complemento);
    // Without a state no record can be chosen, so this is an error even when the number itself is
    // well formed. ISENTO was accepted before and needs no state.
    if (uf.empty()) {
        msgErro_ = "Informe a UF no campo Complemento";
        return;
    }
    {
        // A second validator checks the state code, and its message is passed on unchanged.
        TFscValidador v;
        v.TipoDocto = docUF;
        v.SetDocumento(uf);
        if (!v.Validar()) {
            msgErro_ = v.MsgErro();
            return;
        }
    }
    // 3. Characters
    if (docto_.empty() || !(CaractereDigito(docto_[0]) || docto_[0] == 'P') ||
        (docto_.size() > 1 && !TextoSoDigitos(std::string_view(docto_).substr(1))) ||
        (docto_.size() == 1 && docto_[0] == 'P')) {
        // A 'P' counts only as a capital, only in first place and only with digits after it. This
        // runs for every state; whether the 'P' fits the state is decided later by the pattern.
        msgErro_ = "Caracteres inválidos na Inscrição Estadual";
        return;
    }
    // 4, 5. The state's record
    const std::string ufMaiuscula = Maiusculas(uf);
    // The record is chosen by the length as typed, before the optional padding. An RN number of
    // eight digits thus takes the ten-digit record, not the nine-digit one.
    Regra g = regraDoEstado(ufMaiuscula, docto_);
    // The maximum keeps a number that is too long from being cut to size, so the length check can
    // still refuse it.
    if (AjustarTamanho && g.tamanho > 0)
        docto_ = PreencherEsquerdaBytes(docto_, std::max<size_t>(g.tamanho, docto_.size()), '0');
    std::string mensagem;
    // 6. Length
    if (g.tamanho < 1 || static_cast<int>(docto_.size()) != g.tamanho) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "Tamanho inválido: Esperado %d caracteres, mas foram digitados somente %d caracteres.",
                      g.tamanho, static_cast<int>(docto_.size()));
        mensagem = buf;
    }
    // 7. Pattern
    const std::string ie14 = PreencherEsquerdaBytes(docto_, 14, ' ');
    // -1 can't equal a computed digit, so a check digit that was never read can't pass as correct.
    int dvX = -1, dvY = -1;
    if (mensagem.empty()) {
        // Runs from the leftmost position and stops at the first mismatch, so the message names
        // the first wrong character.
        for (int pos = 13; pos >= 0 && mensagem.empty(); --pos) {
            const char c = ie14[13 - pos];
            const std::string &e = g.padrao[pos];
            bool ok;
            if (e.empty())
                ok = c == ' ';
            else if (e == "0-9")
                ok = CaractereDigito(c);
            else if (e == "DVX" || e == "DVY") {
                ok = CaractereDigito(c);
                if (ok)
                    (e == "DVX" ? dvX : dvY) = c - '0';
            } else if (e.find(',') != std::string::npos)
                ok = e.find(c) != std::string::npos;
            else if (e.size() == 3 && e[1] == '-')
                ok = c >= e[0] && c <= e[2];
            else
                ok = e.size() == 1 && c == e[0];
            // tamanho - pos counts from the left, starting at 1: with nine characters, pos 8 is
            // digit 1 and pos 0 is digit 9.
            if (!ok) {
                char buf[120];
                std::snprintf(buf, sizeof buf, "Dígito %d deveria ser %s ", g.tamanho - pos, e.c_str());
                mensagem = buf;
            }
        }
    }
    // 8, 9. Check digits
    if (mensagem.empty()) {
        const Calculo &c = g.calculo;
        // The first digit is compared before the second is computed, since the weights of the
        // second can include the first as typed.
        const int d1 = calcularDigito(ie14, c.regra1, c.modulo1, c.linha1, c);
        // Holds the last digit computed: the first if that one fails or stands alone, otherwise
        // the second.
        digitoCalculado_ = std::to_string(d1);
        if (d1 != dvX) {
            mensagem = "Dígito verificador inválido.";
            if (ExibeDigitoCorreto)
                mensagem += ".. Calculado: " + digitoCalculado_;
        } else if (c.linha2 > 0) {
            const int d2 = calcularDigito(ie14, c.regra2, c.modulo2, c.linha2, c);
            digitoCalculado_ = std::to_string(d2);
            if (d2 != dvY) {
                mensagem = "Dígito verificador inválido.";
                if (ExibeDigitoCorreto)
                    mensagem += ".. Calculado: " + digitoCalculado_;
            }
        }
    }
    // 10.
    docto_ = Aparar(docto_);
    if (!mensagem.empty())
        msgErro_ = "Insc.Estadual inválida para " + uf + " " + mensagem;
}

// The choice by length uses IE exactly as received, so punctuation counts towards n. UF is put in
// capitals but not trimmed.
std::string MascaraInscricaoEstadual(std::string_view IE, std::string_view UF) {
    const std::string uf = Maiusculas(UF);
    const size_t n = IE.size();
    struct Mascara {
        const char *ufs;
        const char *mascara;
    };
    static constexpr Mascara kMascaras[] = {
        {"AC", "**.***.***/***-**"}, {"AL,AP,ES,MA,PI", "*********"}, {"AM,GO,MS,SE", "**.***.***-*"},
        {"BA", "*******-**"},        {"CE,PB,RR", "********-*"},      {"DF", "***********-**"},
        {"MT", "**********-*"},      {"MG", "***.***.***/****"},      {"PA", "**-******-*"},
        {"PR", "***.*****-**"},      {"RJ", "**.***.**-*"},           {"RS", "***/*******"},
        {"SC", "***.***.***"},
    };
    if (uf == "PE")
        return n > 9 ? "**.*.***.*******-*" : "*******-**";
    if (uf == "RN")
        return n > 9 ? "**.*.***.***-*" : "**.***.***-*";
    if (uf == "RO")
        return n > 13 ? "*************-*" : "***.*****-*";
    if (uf == "SP")
        return n >= 2 && IE[0] == 'P' ? "*-********.*/***" : "***.***.***.***";
    if (uf == "TO")
        return n == 11 ? "**.**.******-*" : "**.***.***-*";
    // The lists are searched as plain text. Requiring two characters and no comma makes sure a
    // match is a whole code and not a piece such as "L,".
    if (uf.size() == 2 && uf.find(',') == std::string::npos)
        for (const auto &m : kMascaras)
            if (std::string_view(m.ufs).find(uf) != std::string_view::npos)
                return m.mascara;
    // For an unknown state the mask has one "*" for each character, so the value gets no
    // punctuation.
    return std::string(n, '*');
}

// ISENTO comes back as typed. Otherwise old punctuation is removed, keeping the letter 'P', and
// the mask is filled from the right: missing characters appear as zeros on the left.
std::string FormatarInscricaoEstadual(std::string_view IE, std::string_view UF) {
    if (Maiusculas(Aparar(IE)) == "ISENTO")
        return std::string(IE);
    return AplicarMascaraDireita(ExtrairAlfanumericos(IE), MascaraInscricaoEstadual(IE, UF));
}

} // namespace zv::base
