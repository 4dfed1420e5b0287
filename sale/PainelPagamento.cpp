/*
 * Works out what the closing panel owes, what has been paid and which control takes the focus
 * next, without touching a widget. The free functions do the cent rounding and the discount
 * arithmetic; the class holds the panel's state and brings the sum and the change up to date as
 * amounts are left. Abrir comes first, since it sets the coupon total that AplicaDescAcre computes
 * from. Applying a discount rewrites form 1 and hides the other two, so it belongs before the
 * amounts are entered. SairValor then leads from form to form until the total is covered.
 */
#include "sale/PainelPagamento.h"

#include "fiscal/base/Currency.h"
#include "fiscal/base/texto.h"

#include <algorithm>
#include <cctype>

namespace zv::sale {

namespace {

// The cast to unsigned char keeps toupper defined for bytes above 127, such as those of accented
// letters.
std::string maiusculas(std::string s) {
    for (auto &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

bool ModoDescAcrePermitido(std::string_view descAcres, int modo) {
    // The range tests stand before the index, so a short or empty flag string is never read past
    // its end. With "10", mode 0 is allowed and modes 1 to 3 are not.
    return modo >= 0 && modo < static_cast<int>(descAcres.size()) && modo < 4 && descAcres[modo] == '1';
}

std::string PromptModoDescAcre(int modo) {
    static constexpr std::array<const char *, 4> prompts = {
        "Informe o valor do Desconto em %... (F6 Altera)", "Informe o valor do Desconto em R$... (F6 Altera)",
        "Informe o valor do Acréscimo em %... (F6 Altera)",
        "Informe o valor do Acréscimo em R$... (F6 Altera)"};
    return modo >= 0 && modo < 4 ? prompts[modo] : "";
}

std::string MascaraModoDescAcre(int modo, std::string_view mascaraValor) {
    return modo == mdaDescontoPercentual || modo == mdaAcrescimoPercentual ? kMascaraPercentual
                                                                           : std::string(mascaraValor);
}

long long Centavos(double valor) {
    const long long raw = base::Currency::FromDouble(valor).Raw(); // ten-thousandths
    // Integer division cuts toward zero, so half a cent is added first, and a negative amount is
    // mirrored to round the same way: 25,125 is raw 251250, plus 50 and divided by 100 gives 2513,
    // and -25,125 gives -2513.
    return raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
}

double EmCentavos(double valor) {
    return static_cast<double>(Centavos(valor)) / 100;
}

base::Currency ArredondaCentavos(base::Currency valor) {
    const int64_t raw = valor.Raw();
    // The final factor of 100 turns cents back into ten-thousandths: 25,123 is raw 251230, becomes
    // 2512 cents and returns as raw 251200.
    return base::Currency::FromRaw((raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100)) * 100);
}

DescAcreCupom CalculaDescAcre(int modo, double valor, base::Currency totalCupom) {
    using base::Currency;
    DescAcreCupom r;
    // Set before the early returns, so a value of zero or below, or an unknown mode, still yields
    // a payable amount with no discount or surcharge.
    r.TotalPagar = ArredondaCentavos(totalCupom);
    if (valor <= 0)
        return r;
    const bool percentual = modo == mdaDescontoPercentual || modo == mdaAcrescimoPercentual;
    const bool desconto = modo == mdaDescontoPercentual || modo == mdaDescontoValor;
    if (!desconto && modo != mdaAcrescimoPercentual && modo != mdaAcrescimoValor)
        return r;
    // The rate is a double: the quantity it gives is settled to cents once, with the amount to pay.
    const double total = totalCupom.ToDouble();
    // A discount never takes more than the coupon is worth: the amount to pay stays at zero or above.
    double quantia = percentual ? valor / 100 * total : valor;
    // 150 % off 20,00 asks for 30,00 and is cut to 20,00. The inner max keeps a negative total
    // from making the discount itself negative.
    if (desconto)
        quantia = std::min(quantia, std::max(total, 0.0));
    r.TotalPagar = ArredondaCentavos(Currency::FromDouble(desconto ? total - quantia : total + quantia));
    // Taken from the rounded amount to pay and not from the rate: 3 % off 25,90 is 0,777, but
    // 25,12 is paid, so the discount is 0,78.
    if (desconto)
        r.Desconto = totalCupom - r.TotalPagar;
    else
        r.Acrescimo = r.TotalPagar - totalCupom;
    return r;
}

bool DescAcrePedeSupervisor(bool autorizaDescAcres, double descontoPromocaoCupom, bool moduloAtivo) {
    return autorizaDescAcres && descontoPromocaoCupom <= 0 && !moduloAtivo;
}

// Here and in the two functions below, a number other than 1 or 2 gives form 3's control; there is
// no range check.
CampoPainel CampoForma(int n) {
    return n == 1 ? CampoPainel::cb_forma1 : n == 2 ? CampoPainel::cb_forma2 : CampoPainel::cb_forma3;
}
CampoPainel CampoValor(int n) {
    return n == 1 ? CampoPainel::ed_forma1 : n == 2 ? CampoPainel::ed_forma2 : CampoPainel::ed_forma3;
}
CampoPainel CampoParcela(int n) {
    return n == 1   ? CampoPainel::cb_forma_parcela1
           : n == 2 ? CampoPainel::cb_forma_parcela2
                    : CampoPainel::cb_forma_parcela3;
}

PainelPagamento::PainelPagamento(std::vector<std::string> formas) : formas_(std::move(formas)) {}

std::string PainelPagamento::NomeForma(int n) const {
    const int i = Forma(n).Indice;
    // Checked against the current list, because SetFormas can bring a shorter one while a form
    // keeps its old index.
    return i >= 0 && i < static_cast<int>(formas_.size()) ? formas_[i] : std::string();
}

int PainelPagamento::IndiceForma(const std::string &nome) const {
    const auto it = std::find(formas_.begin(), formas_.end(), nome);
    return it == formas_.end() ? -1 : static_cast<int>(it - formas_.begin());
}

// The index must go back to -1 too: FormaRepetida compares indices without looking at Visivel, so
// a leftover one would make a hidden form count as a repeat.
void PainelPagamento::escondeForma(int n) {
    auto &f = Forma(n);
    f.Visivel = false;
    f.Indice = -1;
    f.Valor = base::Currency();
    f.ParcelasVisivel = false;
    f.Parcelas = 1;
}

void PainelPagamento::somaFormas() {
    // A hidden form pays nothing: the sale records only the forms shown.
    base::Currency soma;
    for (int n = 1; n <= 3; ++n)
        if (Forma(n).Visivel)
            soma += ArredondaCentavos(Forma(n).Valor);
    Totalizador = soma;
    // Negative while the payments fall short: 20,00 entered against 50,00 gives -30,00.
    Troco = soma - ArredondaCentavos(TotalPagar);
}

int PainelPagamento::proximoIndice(int indice) const {
    if (formas_.empty())
        return -1;
    // Wraps to the first entry after the last, so a list of one entry proposes that same entry
    // again.
    return indice + 1 >= static_cast<int>(formas_.size()) ? 0 : indice + 1;
}

void PainelPagamento::Abrir(base::Currency totalCupom) {
    // Kept unrounded as the base for the discount; only the amounts to pay are rounded.
    TotalCupom = totalCupom;
    ModoDescAcre = mdaDescontoPercentual;
    ValorDescAcre = 0;
    DescontoCupom = AcrescimoCupom = base::Currency();
    TotalPagar = Totalizador = ArredondaCentavos(totalCupom);
    Troco = base::Currency();
    auto &f1 = Forma(1);
    f1.Visivel = true;
    f1.Indice = formas_.empty() ? -1 : 0;
    f1.Valor = TotalPagar;
    f1.ParcelasVisivel = false;
    f1.Parcelas = 1;
    escondeForma(2);
    escondeForma(3);
}

CampoPainel PainelPagamento::EnterForma(int n, const std::vector<std::string> &formasCartaoCredito,
                                        bool habTef) {
    const std::string nome = maiusculas(NomeForma(n));
    const bool credito =
        !nome.empty() && std::any_of(formasCartaoCredito.begin(), formasCartaoCredito.end(),
                                     [&](const std::string &c) { return maiusculas(c) == nome; });
    if (credito && !habTef) {
        Forma(n).ParcelasVisivel = true;
        return CampoParcela(n);
    }
    return CampoValor(n);
}

bool PainelPagamento::FormaRepetida(int n) const {
    const auto &f = Forma(n);
    // Two forms with nothing selected both hold -1 and must not count as equal, hence the early
    // exit.
    if (f.Indice < 0 || NomeForma(n) == kFormaTEF)
        return false;
    for (int outra = 1; outra <= 3; ++outra)
        if (outra != n && Forma(outra).Indice == f.Indice)
            return true;
    return false;
}

CampoPainel PainelPagamento::SairValor(int n, bool moduloAtivo) {
    if (n == 3 || (n == 2 && moduloAtivo)) {
        somaFormas();
        return n == 3 ? CampoPainel::bt_confirmar_fechamento : CampoPainel::Nenhum;
    }
    // Only forms 1 to n are counted, as the later ones are dropped if these cover the total. With
    // 50,00 to pay and 20,00 + 30,00 entered, raising form 1 to 50,00 hides form 2, and the sum is
    // 50,00, not 80,00.
    base::Currency pago;
    for (int i = 1; i <= n; ++i)
        pago += ArredondaCentavos(Forma(i).Valor);
    if (pago >= ArredondaCentavos(TotalPagar)) {
        for (int i = n + 1; i <= 3; ++i)
            escondeForma(i);
        somaFormas();
        return CampoPainel::bt_confirmar_fechamento;
    }
    // Must run before the next form is filled, because the proposed rest is read from Totalizador:
    // 20,00 of 50,00 entered proposes 30,00.
    somaFormas();
    auto &proxima = Forma(n + 1);
    // A form already shown keeps its selection and amount when the operator passes through again.
    if (!proxima.Visivel) {
        if (n == 1)
            escondeForma(3);
        proxima.Visivel = true;
        proxima.Indice = proximoIndice(Forma(n).Indice);
        proxima.Valor = ArredondaCentavos(TotalPagar) - ArredondaCentavos(Totalizador);
    }
    return CampoForma(n + 1);
}

bool PainelPagamento::FinalizarComForma(int k) {
    if (k < 1 || k > static_cast<int>(formas_.size()))
        return false;
    auto &f1 = Forma(1);
    f1.Indice = k - 1;
    // The amount to pay already holds the coupon discount and surcharge.
    f1.Valor = TotalPagar;
    // Form 1 now covers the total, so this hides forms 2 and 3 and leaves the change at zero.
    SairValor(1);
    return true;
}

std::string PainelPagamento::TextoConfirmar(std::string_view mascaraValor) const {
    if (Troco <= base::Currency())
        return kMsgConfirmaFechamento;
    return "Troco: R$ " + zv::base::FormatarValorBr(Troco.ToDouble(), mascaraValor) + "  - [ENTER] Confirmar";
}

std::string PainelPagamento::PromptForma(int n) {
    return n == 1   ? "Escolha a Forma de Pagamento...(F11 Retorna)"
           : n == 2 ? "Escolha a 2a. Forma de Pgto...(F11 Retorna)"
                    : "Escolha a 3a. Forma de Pgto...(F11 Retorna)";
}

std::string PainelPagamento::PromptValor(int n) const {
    return "Informe o valor para " + NomeForma(n) + "...(F11 Retorna)";
}

SituacaoDescAcre PainelPagamento::AvaliaDescAcre(std::string_view descAcres) const {
    // The value is judged before the mode, so a zero in a forbidden mode is still Zero and not
    // Proibido.
    if (ValorDescAcre < 0)
        return SituacaoDescAcre::Negativo;
    if (ValorDescAcre == 0)
        return SituacaoDescAcre::Zero;
    return ModoDescAcrePermitido(descAcres, ModoDescAcre) ? SituacaoDescAcre::Permitido
                                                          : SituacaoDescAcre::Proibido;
}

void PainelPagamento::AplicaDescAcre() {
    // Starts from the coupon total and not from TotalPagar, so applying twice does not compound:
    // 10 % off 100,00 stays at 90,00.
    const auto r = CalculaDescAcre(ModoDescAcre, ValorDescAcre, TotalCupom);
    DescontoCupom = r.Desconto;
    AcrescimoCupom = r.Acrescimo;
    TotalPagar = r.TotalPagar;
    Troco = base::Currency();
    Forma(1).Valor = Totalizador = TotalPagar;
    escondeForma(2);
    escondeForma(3);
}

void PainelPagamento::AnulaDescAcre() {
    ModoDescAcre = mdaDescontoPercentual;
    ValorDescAcre = 0;
    AplicaDescAcre();
}

} // namespace zv::sale
