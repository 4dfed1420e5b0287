/*
 * Validates and formats Brazilian document numbers. Validar cleans the text into docto_ and runs
 * the check that TipoDocto selects; the check reports failure by filling msgErro_, which Validar
 * then passes on by callback, exception or return value. Several checks get their digits from one
 * shared TFscCalcDigito, set up afresh by digitoModulo before each use. The free functions for
 * CPF, CNPJ and GTIN try a quick check on the plain text first, so its arithmetic and that of the
 * validator must stay in step.
 */
#include "fiscal/base/FscValidador.h"

#include "fiscal/base/FscException.h"
#include "fiscal/base/mascaras.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"

#include <array>
#include <cstdio>

namespace zv::base {

namespace {

// The dots keep two neighbouring groups from matching together: without them "11111222222" would
// be found across the border.
constexpr std::string_view kRepetidos =
    "11111111111.22222222222.33333333333.44444444444.55555555555.66666666666."
    "77777777777.88888888888.99999999999.00000000000";
// Commas at both ends let a search for ",SP," match a whole code, the first and last included.
constexpr std::string_view kUFs =
    ",AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,RN,RS,RO,RR,SC,SP,SE,TO,EX,";

// Validar indexes this table with the value of TipoDocto, so the order must follow that
// enumeration.
constexpr std::array<const char *, 17> kNomes = {"CPF",
                                                 "CNPJ",
                                                 "UF",
                                                 "Inscrição Estadual",
                                                 "Número de Cheque",
                                                 "PIS",
                                                 "CEP",
                                                 "Número de Cartão",
                                                 "SUFRAMA",
                                                 "GTIN",
                                                 "Renavam",
                                                 "E-Mail",
                                                 "Carteira Nacional de Habilitação",
                                                 "Prefixo do Código GTIN",
                                                 "CAEPF",
                                                 "Placa",
                                                 "Número Cartão Nacional do SUS"};

struct FaixaCEP {
    const char *uf;
    // Bounds are inclusive and compared as integers, so a leading zero disappears: 01000000 is
    // 1000000.
    int inicio, fim;
};
// AM, DF and GO have two rows each, so a search must not stop at the first row of a UF that does
// not fit.
constexpr FaixaCEP kFaixasCEP[] = {
    {"SP", 1000000, 19999999},  {"RJ", 20000000, 28999999}, {"ES", 29000000, 29999999},
    {"MG", 30000000, 39999999}, {"BA", 40000000, 48999999}, {"SE", 49000000, 49999999},
    {"PE", 50000000, 56999999}, {"AL", 57000000, 57999999}, {"PB", 58000000, 58999999},
    {"RN", 59000000, 59999999}, {"CE", 60000000, 63999999}, {"PI", 64000000, 64999999},
    {"MA", 65000000, 65999999}, {"PA", 66000000, 68899999}, {"AP", 68900000, 68999999},
    {"AM", 69000000, 69299999}, {"RR", 69300000, 69399999}, {"AM", 69400000, 69899999},
    {"AC", 69900000, 69999999}, {"DF", 70000000, 72799999}, {"GO", 72800000, 72999999},
    {"DF", 73000000, 73699999}, {"GO", 73700000, 76799999}, {"TO", 77000000, 77999999},
    {"MT", 78000000, 78899999}, {"RO", 76800000, 76999999}, {"MS", 79000000, 79999999},
    {"PR", 80000000, 87999999}, {"SC", 88000000, 89999999}, {"RS", 90000000, 99999999},
};

// GS1 prefixes in use (lowest and highest three-digit prefix of each row; only the bounds matter).
struct FaixaGS1 {
    int inicio, fim;
};
constexpr FaixaGS1 kPrefixosGS1[] = {
    {0, 19},    {20, 29},   {30, 39},   {40, 49},   {50, 59},   {60, 139},  {200, 299}, {300, 379},
    {380, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 389}, {400, 440}, {450, 459}, {490, 499},
    {460, 469}, {470, 470}, {471, 471}, {474, 474}, {475, 475}, {476, 476}, {477, 477}, {478, 478},
    {479, 479}, {480, 480}, {481, 481}, {482, 482}, {483, 483}, {484, 484}, {485, 485}, {486, 486},
    {487, 487}, {488, 488}, {489, 489}, {500, 509}, {520, 521}, {528, 528}, {529, 529}, {530, 530},
    {531, 531}, {535, 535}, {539, 539}, {540, 549}, {560, 560}, {569, 569}, {570, 579}, {590, 590},
    {594, 594}, {599, 599}, {600, 601}, {603, 603}, {604, 604}, {608, 608}, {609, 609}, {611, 611},
    {613, 613}, {615, 615}, {616, 616}, {618, 618}, {619, 619}, {620, 620}, {621, 621}, {622, 622},
    {623, 623}, {624, 624}, {625, 625}, {626, 626}, {627, 627}, {628, 628}, {629, 629}, {640, 649},
    {690, 699}, {700, 709}, {729, 729}, {730, 739}, {740, 740}, {741, 741}, {742, 742}, {743, 743},
    {744, 744}, {745, 745}, {746, 746}, {750, 750}, {754, 755}, {759, 759}, {760, 769}, {770, 771},
    {773, 773}, {775, 775}, {777, 777}, {778, 779}, {780, 780}, {784, 784}, {786, 786}, {789, 790},
    {800, 839}, {840, 849}, {850, 850}, {858, 858}, {859, 859}, {860, 860}, {865, 865}, {867, 867},
    {868, 869}, {870, 879}, {880, 880}, {884, 884}, {885, 885}, {888, 888}, {890, 890}, {893, 893},
    {896, 896}, {899, 899}, {900, 919}, {930, 939}, {940, 949}, {950, 950}, {951, 951}, {955, 955},
    {958, 958}, {960, 969}, {977, 977}, {978, 979}, {980, 980}, {981, 984}, {990, 999},
};
// Adding or removing a row means changing this count too.
static_assert(std::size(kPrefixosGS1) == 127);

// Anything but a digit weighs nothing, which lets TFscCalcDigito accept any text.
int digito(char c) {
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

bool repetido(std::string_view d) {
    return kRepetidos.find(d) != std::string_view::npos && d.size() == 11;
}

// Modulo-11 digit of a number with the given weights range.
int digitoModulo(TFscCalcDigito &m, std::string_view doc, int ini, int fim,
                 TFscCalcDigFormula formula = frModulo11) {
    // The calculator is reused between calls; without the reset, a starting weight or formula from
    // an earlier use would remain.
    m.CalculoPadrao();
    m.MultiplicadorInicial = ini;
    m.MultiplicadorFinal = fim;
    m.FormulaDigito = formula;
    m.Documento = doc;
    m.Calcular();
    return m.DigitoFinal();
}

int digitoGTIN(std::string_view semDigito) {
    // Padding to 13 places puts the weight 3 on the right digits for every accepted length.
    // "1234567" becomes "0000001234567", its sum is 3 + 2 + 9 + 4 + 15 + 6 + 21 = 60, and the
    // check digit is 0.
    const std::string d = PreencherEsquerdaBytes(semDigito, 13, '0');
    int soma = 0;
    for (size_t i = 0; i < 13; ++i)
        soma += digito(d[i]) * (i % 2 == 0 ? 3 : 1);
    return (10 - soma % 10) % 10;
}

// The checks below see a document written with its digits only (the usual case when a document is written)
// and say whether the validator would accept it, without building one; anything else takes the validator's
// own way, with its messages.
bool soDigitos(std::string_view d) {
    for (const char c : d)
        if (c < '0' || c > '9')
            return false;
    // An empty text passes the loop, so it is refused here.
    return !d.empty();
}

// Modulo-11 digit of the first n digits, the weights running from 2 at the rightmost digit up to maximo and
// starting over.
int digitoPeso(std::string_view d, size_t n, int maximo) {
    // Must give the same digit as TFscCalcDigito with weights 2 to maximo. It subtracts '0'
    // without a test, so the caller checks first that the text is all digits.
    int soma = 0, peso = 2;
    for (size_t i = n; i-- > 0;) {
        soma += (d[i] - '0') * peso;
        if (++peso > maximo)
            peso = 2;
    }
    const int r = soma % 11;
    // Remainders 0 and 1 would need 11 or 10, which are not single digits, so both give 0.
    return r > 1 ? 11 - r : 0;
}

// The size test comes first because d[9] and d[10] are read later. For "111444777" the first sum
// is 162, remainder 8, digit 3; with that 3 appended the second sum is 204, remainder 6, digit 5.
bool cpfConfere(std::string_view d) {
    return d.size() == 11 && soDigitos(d) && !repetido(d) && digitoPeso(d, 9, 11) == d[9] - '0' &&
           digitoPeso(d, 10, 11) == d[10] - '0';
}

// Fourteen zeros would satisfy the arithmetic, since a zero sum gives the digit 0, so they are
// excluded by name.
bool cnpjConfere(std::string_view d) {
    return d.size() == 14 && soDigitos(d) && d != "00000000000000" && digitoPeso(d, 12, 9) == d[12] - '0' &&
           digitoPeso(d, 13, 9) == d[13] - '0';
}

bool gtinConfere(std::string_view d) {
    const size_t n = d.size();
    if ((n != 8 && n != 12 && n != 13 && n != 14) || !soDigitos(d))
        return false;
    // The digits but the last, right-aligned on 13 places: the weights are 3 and 1 from the left of those.
    int soma = 0;
    // Does the work of digitoGTIN without building the padded text: with 8 digits the first one
    // falls on place 6, which is even and weighs 3.
    for (size_t i = 0; i + 1 < n; ++i)
        soma += (d[i] - '0') * ((13 - (n - 1) + i) % 2 == 0 ? 3 : 1);
    return (10 - soma % 10) % 10 == d[n - 1] - '0';
}

} // namespace

// --- TFscCalcDigito ---------------------------------------------------------------------------------

void TFscCalcDigito::CalculoPadrao() {
    MultiplicadorInicial = 2;
    MultiplicadorFinal = 9;
    // Zero lies outside the range 2 to 9, so Calcular starts at MultiplicadorInicial. Documento is
    // left as it was.
    MultiplicadorAtual = 0;
    FormulaDigito = frModulo11;
}

// Goes through Documento from the right, multiplying by weights that run from MultiplicadorInicial
// to MultiplicadorFinal, up or down, and then start again. A MultiplicadorAtual inside the range
// sets the weight of the rightmost digit instead.
void TFscCalcDigito::Calcular() {
    somaDigitos_ = 0;
    digitoFinal_ = 0;
    moduloFinal_ = 0;
    const bool sobe = MultiplicadorFinal >= MultiplicadorInicial;
    const bool atualNaFaixa =
        sobe ? (MultiplicadorAtual >= MultiplicadorInicial && MultiplicadorAtual <= MultiplicadorFinal)
             : (MultiplicadorAtual <= MultiplicadorInicial && MultiplicadorAtual >= MultiplicadorFinal);
    int peso = atualNaFaixa ? MultiplicadorAtual : MultiplicadorInicial;
    for (size_t i = Documento.size(); i-- > 0;) {
        int produto = digito(Documento[i]) * peso;
        // In modulo 10 a two-digit product counts as the sum of its digits: 8 * 2 is 16, which
        // adds 7.
        if (FormulaDigito == frModulo10 && produto > 9)
            produto = produto / 10 + produto % 10;
        somaDigitos_ += produto;
        if (sobe) {
            if (++peso > MultiplicadorFinal)
                peso = MultiplicadorInicial;
        } else {
            if (--peso < MultiplicadorFinal)
                peso = MultiplicadorInicial;
        }
    }
    switch (FormulaDigito) {
    case frModulo11:
        moduloFinal_ = somaDigitos_ % 11;
        digitoFinal_ = moduloFinal_ > 1 ? 11 - moduloFinal_ : 0;
        break;
    case frModulo10PIS:
        moduloFinal_ = somaDigitos_ % 11;
        // Remainders 0 and 1 give 11 and 10, and both fall to 0 below, so the digit is the one
        // that frModulo11 would give.
        digitoFinal_ = 11 - moduloFinal_;
        if (digitoFinal_ > 9)
            digitoFinal_ = 0;
        break;
    case frModulo10:
        moduloFinal_ = somaDigitos_ % 10;
        // A remainder of 0 gives 10, which becomes 0.
        digitoFinal_ = 10 - moduloFinal_;
        if (digitoFinal_ > 9)
            digitoFinal_ = 0;
        break;
    }
}

// --- TFscValidador ----------------------------------------------------------------------------------

TFscValidador::TFscValidador() : modulo_(std::make_unique<TFscCalcDigito>()) {}

std::string TFscValidador::limpar(std::string_view valor) const {
    // An e-mail is just trimmed, since dropping characters or changing its case would alter the
    // address. Other documents lose the characters in IgnorarChar and go to upper case, which is
    // why "sp" is found in kUFs.
    if (TipoDocto == docEmail)
        return Aparar(valor);
    std::string s;
    s.reserve(valor.size());
    for (char c : valor)
        if (IgnorarChar.find(c) == std::string::npos)
            s.push_back(c);
    return Aparar(Maiusculas(s));
}

void TFscValidador::SetDocumento(std::string_view Valor) {
    // Setting the same text again keeps the result of the last Validar.
    if (Valor == documento_)
        return;
    documento_ = Valor;
    docto_ = limpar(Valor);
    digitoCalculado_.clear();
    // MsgErro therefore cannot look like a success before the new text has been checked.
    msgErro_ = "Função Validar não foi chamada";
}

void TFscValidador::ajustar(size_t n) {
    // Pads but never cuts: a CPF typed as 10 digits gets its leading zero back, while one of 12
    // keeps its length and fails the size test.
    if (AjustarTamanho)
        docto_ = PreencherEsquerdaBytes(docto_, std::max(n, docto_.size()), '0');
}

// The expected digits join the message just when ExibeDigitoCorreto is set, so digitoCalculado_
// must be filled before this call.
void TFscValidador::falhaDigito(std::string_view mensagem, std::string_view rotulo) {
    msgErro_ = mensagem;
    if (ExibeDigitoCorreto)
        msgErro_ += std::string(rotulo) + digitoCalculado_;
}

bool TFscValidador::Validar() {
    msgErro_.clear();
    // Cleaned again because TipoDocto or IgnorarChar may have changed since SetDocumento.
    docto_ = limpar(documento_);
    digitoCalculado_.clear();
    if (docto_.empty()) {
        // An allowed empty value returns before any check, so the checks below can count on at
        // least one character.
        if (PermiteVazio)
            return true;
        const auto i = static_cast<size_t>(TipoDocto);
        msgErro_ = std::string(i < kNomes.size() ? kNomes[i] : "Documento") + " não pode ser vazio.";
    } else {
        switch (TipoDocto) {
        case docCPF:
            validarCPF();
            break;
        case docCNPJ:
            validarCNPJ();
            break;
        case docUF:
            validarUF();
            break;
        case docInscEst:
            validarInscEst();
            break;
        case docNumCheque:
            validarNumCheque();
            break;
        case docPIS:
            validarPIS();
            break;
        case docCEP:
            validarCEP();
            break;
        case docCartaoCredito:
            validarCartaoCredito();
            break;
        case docSuframa:
            validarSuframa();
            break;
        case docGTIN:
            validarGTIN();
            break;
        case docRenavam:
            validarRenavam();
            break;
        case docEmail:
            validarEmail();
            break;
        case docCNH:
            validarCNH();
            break;
        case docPrefixoGTIN:
            validarPrefixoGTIN();
            break;
        case docCAEPF:
            validarCAEPF();
            break;
        case docPlacaMercosul:
            validarPlacaMercosul();
            break;
        case docCNS:
            validarCNS();
            break;
        default:
            // A type without a check throws even when RaiseExcept is off, and OnMsgErro is not
            // called.
            throw EFscException(TextoNativo("Tipo de documento informado inválido!"));
        }
    }
    if (msgErro_.empty())
        return true;
    // The callback runs before the exception, so it receives the message in both modes.
    if (OnMsgErro)
        OnMsgErro(msgErro_);
    if (RaiseExcept)
        throw EFscException(TextoNativo(msgErro_));
    return false;
}

void TFscValidador::validarCPF() {
    ajustar(11);
    if (docto_.size() != 11 || !TextoSoDigitos(docto_)) {
        msgErro_ = "CPF deve ter 11 dígitos. (Apenas números)";
        return;
    }
    // Repeated digits can pass the arithmetic: eleven 1s give 54 and then 65, both with remainder
    // 10, and so the digits 1 and 1.
    if (repetido(docto_)) {
        msgErro_ = "CPF inválido !";
        return;
    }
    const int d1 = digitoModulo(*modulo_, docto_.substr(0, 9), 2, 11);
    // The second digit is worked out over the calculated first one, not the typed one, so the pair
    // shown in the message is right even when both were mistyped.
    const int d2 = digitoModulo(*modulo_, docto_.substr(0, 9) + std::to_string(d1), 2, 11);
    digitoCalculado_ = std::to_string(d1) + std::to_string(d2);
    if (digitoCalculado_ != docto_.substr(9, 2))
        falhaDigito("CPF inválido.", ".. Dígito calculado: ");
}

void TFscValidador::validarCNPJ() {
    ajustar(14);
    if (docto_.size() != 14 || !TextoSoDigitos(docto_)) {
        msgErro_ = "CNPJ deve ter 14 dígitos. (Apenas números)";
        return;
    }
    if (docto_ == "00000000000000") {
        msgErro_ = "CNPJ inválido.";
        return;
    }
    // Over 12 digits the weights run 2 to 9 from the right and then 2 to 5; the second digit
    // covers 13 digits and ends on 6.
    const int d1 = digitoModulo(*modulo_, docto_.substr(0, 12), 2, 9);
    const int d2 = digitoModulo(*modulo_, docto_.substr(0, 12) + std::to_string(d1), 2, 9);
    digitoCalculado_ = std::to_string(d1) + std::to_string(d2);
    if (digitoCalculado_ != docto_.substr(12, 2))
        falhaDigito("CNPJ inválido.", ".. Digito calculado: ");
}

void TFscValidador::validarUF() {
    // The comma test comes first because "SP,SE" would otherwise be found as a piece of the list.
    if (docto_.find(',') != std::string::npos || kUFs.find("," + docto_ + ",") == std::string_view::npos)
        msgErro_ = "UF inválido: " + docto_;
}

void TFscValidador::validarNumCheque() {
    if (!TextoSoDigitos(docto_)) {
        msgErro_ = "Digite apenas os números do Cheque";
        return;
    }
    // The last digit is the check digit and those before it are the number, whatever its length.
    const int d = digitoModulo(*modulo_, std::string_view(docto_).substr(0, docto_.size() - 1), 2, 9);
    digitoCalculado_ = std::to_string(d);
    if (digitoCalculado_ != docto_.substr(docto_.size() - 1))
        falhaDigito("Número de Cheque inválido.", ".. Dígito correto: ");
}

void TFscValidador::validarPIS() {
    ajustar(11);
    if (docto_.size() != 11 || !TextoSoDigitos(docto_)) {
        msgErro_ = "PIS deve ter 11 dígitos. (Apenas números)";
        return;
    }
    // Ten digits take the weights 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 from the left.
    const int d = digitoModulo(*modulo_, docto_.substr(0, 10), 2, 9, frModulo10PIS);
    digitoCalculado_ = std::to_string(d);
    if (digitoCalculado_ != docto_.substr(10, 1))
        falhaDigito("PIS inválido.", ".. Dígito calculado: ");
}

void TFscValidador::validarCEP() {
    docto_ = Aparar(docto_);
    ajustar(8);
    if (docto_.size() != 8 || !TextoSoDigitos(docto_)) {
        msgErro_ = "CEP deve ter 8 dígitos. (Apenas números)";
        return;
    }
    // An empty Complemento accepts the range of any UF. A given one is compared as it stands, so
    // it must be in upper case.
    const std::string uf = Aparar(Complemento);
    if (!uf.empty() &&
        (uf.find(',') != std::string::npos || kUFs.find("," + uf + ",") == std::string_view::npos)) {
        msgErro_ = "UF inválido: " + uf;
        return;
    }
    // Eight digits fit an int, so the conversion cannot overflow.
    const int cep = std::stoi(docto_);
    for (const auto &f : kFaixasCEP)
        if ((uf.empty() || uf == f.uf) && cep >= f.inicio && cep <= f.fim)
            return;
    // Reached when no row matched, for example for 00999999, which lies below the lowest range.
    msgErro_ = uf.empty() ? "CEP inválido !" : "CEP inválido para " + uf + " !";
}

void TFscValidador::validarCartaoCredito() {
    if (!TextoSoDigitos(docto_)) {
        msgErro_ = "Cartão deve ter apenas Números";
        return;
    }
    int soma = 0;
    for (size_t i = 0; i + 1 < docto_.size(); ++i) {
        // Weights alternate 2 and 1 from the left, and the check digit stays out of the sum. The
        // line below folds a product such as 16 into 1 + 6.
        const int p = digito(docto_[i]) * (i % 2 == 0 ? 2 : 1);
        soma += p / 10 + p % 10;
    }
    digitoCalculado_ = std::to_string((10 - soma % 10) % 10);
    if (digitoCalculado_ != docto_.substr(docto_.size() - 1))
        falhaDigito("Numero do Cartão Inválido.", ".. Dígito calculado: ");
}

void TFscValidador::validarSuframa() {
    if (docto_.size() <= 8 || !TextoSoDigitos(docto_)) {
        msgErro_ = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
        return;
    }
    // Eight digits give the ninth; digits after it take no part.
    digitoCalculado_ = std::to_string(digitoModulo(*modulo_, docto_.substr(0, 8), 2, 9));
    if (digitoCalculado_ != docto_.substr(8, 1))
        falhaDigito("Número SUFRAMA inválido.", " Dígito calculado: ");
}

void TFscValidador::validarGTIN() {
    if (!TextoSoDigitos(docto_)) {
        msgErro_ = "Código GTIN inválido, o código GTIN deve conter somente números.";
        return;
    }
    // The four lengths are tested before the digit because digitoGTIN lines up its weights on 13
    // places.
    const size_t n = docto_.size();
    if (n != 8 && n != 12 && n != 13 && n != 14) {
        msgErro_ = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
        return;
    }
    digitoCalculado_ = std::to_string(digitoGTIN(std::string_view(docto_).substr(0, n - 1)));
    if (digitoCalculado_ != docto_.substr(n - 1))
        falhaDigito("Código GTIN inválido.", " Dígito calculado: ");
}

void TFscValidador::validarRenavam() {
    ajustar(11);
    if (docto_.size() != 11 || !TextoSoDigitos(docto_)) {
        msgErro_ = "RENAVAM deve ter 11 dígitos. (Apenas números)";
        return;
    }
    static constexpr std::string_view kPesos = "3298765432";
    int soma = 0;
    for (size_t i = 0; i < 10; ++i)
        soma += digito(docto_[i]) * digito(kPesos[i]);
    // Multiplying by 10 modulo 11 is the same as subtracting the remainder from 11: a sum with
    // remainder 9 gives 90 % 11 = 2. Remainder 1 gives 10, which becomes 0.
    int d = (soma * 10) % 11;
    if (d == 10)
        d = 0;
    digitoCalculado_ = std::to_string(d);
    if (digitoCalculado_ != docto_.substr(10, 1))
        falhaDigito("RENAVAM inválido.", ".. Dígito calculado: ");
}

void TFscValidador::validarEmail() {
    // Reads the text as it was set, not the trimmed docto_, so a blank at either end is refused by
    // kProibidos.
    const std::string &e = documento_;
    // Counts characters, not bytes. It also ensures that front() and back() below have something
    // to read.
    if (utf8::Comprimento(e) <= 7) {
        msgErro_ = "e-mail não pode conter menos do que 8 caracteres!";
        return;
    }
    static const std::u32string kProibidos =
        U" àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³";
    const size_t arroba = e.find('@');
    bool ok = arroba != std::string::npos && e.find('@', arroba + 1) == std::string::npos &&
              e.find('.') != std::string::npos && e.find("..") == std::string::npos && e.front() != '.' &&
              e.front() != '@' && e.back() != '.' && e.back() != '@';
    // Runs after the first test has put the '@' inside the text, so the places on both sides of it
    // exist. A dot is required after the '@' as well.
    if (ok)
        ok = e[arroba + 1] != '.' && e[arroba - 1] != '.' && e.find('.', arroba) != std::string::npos;
    if (ok)
        for (char32_t c : utf8::Decodificar(e))
            if (kProibidos.find(c) != std::u32string::npos) {
                ok = false;
                break;
            }
    if (!ok)
        msgErro_ = "e-mail inválido!";
}

void TFscValidador::validarCNH() {
    if (docto_.size() != 11 || !TextoSoDigitos(docto_)) {
        msgErro_ = "C.N.H. deve ter 11 dígitos. (Apenas números)";
        return;
    }
    if (repetido(docto_)) {
        msgErro_ = "C.N.H. não deve conter números repetidos !";
        return;
    }
    // The first digit weighs the nine digits 9 down to 1 and the second 1 up to 9. "123456789"
    // sums to 165, remainder 0, and to 285, remainder 10, which becomes 0, so both digits are 0.
    int soma = 0;
    for (int i = 0; i < 9; ++i)
        soma += digito(docto_[i]) * (9 - i);
    int d1 = soma % 11;
    int correcao = 0;
    if (d1 >= 10) {
        // A first remainder of 10 sets that digit to 0 and lowers the second by 2.
        correcao = -2;
        d1 = 0;
    }
    soma = 0;
    for (int i = 0; i < 9; ++i)
        soma += digito(docto_[i]) * (i + 1);
    int d2 = soma % 11 + correcao;
    // The correction can go below zero: 0 - 2 becomes 9, and 1 - 2 becomes 10, which the next step
    // turns into 0.
    if (d2 < 0)
        d2 += 11;
    if (d2 > 9)
        d2 = 0;
    digitoCalculado_ = std::to_string(d1) + std::to_string(d2);
    if (digitoCalculado_ != docto_.substr(9, 2))
        msgErro_ = "C.N.H. Inválida !!";
}

void TFscValidador::validarPrefixoGTIN() {
    validarGTIN();
    if (!msgErro_.empty())
        return;
    // On 14 places, a 13-digit code has a zero in front and its prefix at place 1: "789..."
    // becomes "0789...", which gives 789. A 14-digit code skips its own first digit in the same
    // way. Six leading zeros point to an 8-digit code, whose prefix starts at place 6.
    const std::string g = PreencherEsquerdaBytes(Aparar(documento_), 14, '0');
    const std::string prefixoTexto = g.substr(0, 6) != "000000" ? g.substr(1, 3) : g.substr(6, 3);
    const int prefixo = TextoSoDigitos(prefixoTexto) ? std::stoi(prefixoTexto) : 0;
    for (const auto &f : kPrefixosGS1)
        if (prefixo >= f.inicio && prefixo <= f.fim)
            return;
    msgErro_ =
        "Prefixo \"" + std::to_string(prefixo) + "\" do GTIN \"" + documento_ + "\" informado inválido";
}

void TFscValidador::validarCAEPF() {
    ajustar(14);
    if (docto_.size() != 14 || !TextoSoDigitos(docto_)) {
        msgErro_ = "CAEPF deve ter 14 dígitos. (Apenas números)";
        return;
    }
    if (docto_ == "00000000000000") {
        msgErro_ = "CAEPF inválido.";
        return;
    }
    const int d1 = digitoModulo(*modulo_, docto_.substr(0, 12), 2, 9);
    const int d2 = digitoModulo(*modulo_, docto_.substr(0, 12) + std::to_string(d1), 2, 9);
    // The two digits are those of a CNPJ, but the pair is then moved up by 12 modulo 100: 95
    // becomes 107 and ends as "07".
    int par = d1 * 10 + d2 + 12;
    if (par >= 100)
        par -= 100;
    digitoCalculado_ = PreencherEsquerdaBytes(std::to_string(par), 2, '0');
    if (digitoCalculado_ != docto_.substr(12, 2))
        falhaDigito("CAEPF inválido.", ".. Digito calculado: ");
}

void TFscValidador::validarPlacaMercosul() {
    // Tests the length and the kind of character; the order of letters and digits is left open.
    if (docto_.size() != 7 || !TextoAlfanumerico(docto_))
        msgErro_ = "Placa deve ter 7 dígitos. (Somente letras e números)";
}

void TFscValidador::validarCNS() {
    ajustar(15);
    if (utf8::Comprimento(docto_) != 15) {
        msgErro_ = "O número do Cartão Nacional do SUS deve ter 15 dígitos";
        return;
    }
    bool valido = false;
    const char primeiro = docto_[0];
    // The first digit selects the scheme: with 1 or 2 the last four digits are rebuilt from the
    // first eleven, and with 7, 8 or 9 the weighted sum of all fifteen must be a multiple of 11.
    // Any other start is invalid.
    if (primeiro == '1' || primeiro == '2') {
        const std::string pis = docto_.substr(0, 11);
        int soma = 0;
        for (int i = 0; i < 11; ++i)
            soma += digito(pis[i]) * (15 - i);
        const int r = soma % 11;
        std::string esperado;
        // Remainder 1 would need the digit 10. The "001" adds 2 to the sum through its weight, so
        // the remainder becomes 3 and the last digit 8.
        if (r == 1) {
            esperado = pis + "001" + std::to_string(11 - ((soma + 2) % 11));
        } else {
            // A remainder of 4, for example, gives the digit 7, which brings the whole weighted
            // sum to a multiple of 11.
            const int dv = r == 0 ? 0 : 11 - r;
            esperado = pis + "000" + std::to_string(dv);
        }
        valido = esperado == docto_;
    } else if (primeiro == '7' || primeiro == '8' || primeiro == '9') {
        int soma = 0;
        for (int i = 0; i < 15; ++i)
            soma += digito(docto_[i]) * (15 - i);
        valido = soma % 11 == 0;
    }
    if (!valido)
        msgErro_ = "O número do Cartão Nacional do SUS informado é inválido!";
}

std::string TFscValidador::Formatar() const {
    // Works on the text as set and does not validate it, so a wrong number is formatted as well.
    // Types without a mask return the cleaned text.
    const std::string d = limpar(documento_);
    switch (TipoDocto) {
    case docCPF:
        return FormatarDocumentoCPF(d);
    case docCNPJ:
        return FormatarDocumentoCNPJ(d);
    case docInscEst:
        return FormatarInscricaoEstadual(d, Complemento);
    case docNumCheque: {
        // "12345" is padded to "0012345" and becomes "001234-5".
        const std::string c = PreencherEsquerdaBytes(Aparar(d), 7, '0');
        return c.substr(0, 6) + "-" + c.substr(6, 1);
    }
    case docPIS:
        return AplicarMascara(PreencherEsquerdaBytes(Aparar(d), 11, '0'), "**.*****.***.*");
    case docCEP:
        return FormatarCEP(d);
    case docCAEPF:
        return FormatarDocumentoCAEPF(d);
    case docPlacaMercosul: {
        const std::string p = Maiusculas(Aparar(d));
        // "abc1d23" becomes "ABC-1D23"; the size test keeps substr from starting past the end of a
        // short plate.
        return p.substr(0, 3) + "-" + (p.size() > 3 ? p.substr(3, 4) : std::string());
    }
    default:
        return d;
    }
}

// --- Global routines --------------------------------------------------------------------------------

std::string ValidarDocumentoTipo(TFscValTipoDocto Tipo, std::string_view Documento,
                                 std::string_view Complemento) {
    TFscValidador v;
    // The message is the return value here, so exceptions are switched off. An empty result means
    // that the document is valid.
    v.RaiseExcept = false;
    v.PermiteVazio = false;
    v.TipoDocto = Tipo;
    v.SetDocumento(Documento);
    v.Complemento = Complemento;
    return v.Validar() ? std::string() : v.MsgErro();
}

std::string ValidarDocumentoCPF(std::string_view CPF) {
    // Failing the quick check is not yet a refusal: the validator still cleans the text, decides,
    // and supplies the message.
    if (cpfConfere(CPF))
        return {};
    return ValidarDocumentoTipo(docCPF, CPF);
}
std::string ValidarDocumentoCNPJ(std::string_view CNPJ) {
    if (cnpjConfere(CNPJ))
        return {};
    return ValidarDocumentoTipo(docCNPJ, CNPJ);
}
std::string ValidarDocumentoIE(std::string_view IE, std::string_view UF) {
    return ValidarDocumentoTipo(docInscEst, IE, UF);
}
std::string ValidarDocumentoGTIN(std::string_view GTIN) {
    if (gtinConfere(GTIN))
        return {};
    return ValidarDocumentoTipo(docGTIN, GTIN);
}
std::string ValidarDocumentoPrefixoGTIN(std::string_view GTIN) {
    return ValidarDocumentoTipo(docPrefixoGTIN, GTIN);
}

std::string ValidarDocumentoCPFouCNPJ(std::string_view Documento) {
    // Counts digits without punctuation: 12 or more go to the CNPJ check and the rest to the CPF
    // one, so an empty text gets the CPF message.
    return ExtrairDigitos(Documento).size() > 11 ? ValidarDocumentoCNPJ(Documento)
                                                 : ValidarDocumentoCPF(Documento);
}

std::string CalcularDigitoModulo11(std::string_view Texto, int MultiplicadorInicial, int MultiplicadorFinal) {
    // A local calculator keeps calls independent. "111444777" with weights 2 to 11 returns "3".
    TFscCalcDigito m;
    return std::to_string(digitoModulo(m, Texto, MultiplicadorInicial, MultiplicadorFinal));
}

} // namespace zv::base
