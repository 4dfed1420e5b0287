#pragma once

// The closing panel's values and rules, free of widgets: the amount to pay, the coupon discount or
// surcharge in its four modes, up to three payment forms with their amounts and instalments, the sum
// entered and the change, and where the focus goes after each field. The sale screen mirrors these
// values in the panel's controls.

#include "fiscal/base/Currency.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zv::sale {

inline constexpr const char *kMsgSemCupomAberto = "Não há cupom aberto!";
inline constexpr const char *kMsgCupomZerado = "CUPOM ESTÁ ZERADO!";
inline constexpr const char *kMsgImportacaoDesfeita = "IMPORTAÇÃO DESFEITA! CANCELE O CUPOM (F4)";
inline constexpr const char *kMsgFormaJaUtilizada = "Meio de Pagamento já utilizado!";
inline constexpr const char *kMsgValorNegativo = "Valor não pode ser negativo!";
inline constexpr const char *kMsgModoNaoPermitido = "Sistema não é permitido a dar ";
inline constexpr const char *kMsgNaoAutorizado = "NÃO AUTORIZADO!";
inline constexpr const char *kMsgConfirmaFechamento = "[ENTER] Confirma o fechamento...";
inline constexpr const char *kMsgInformeProduto = "INFORME O PRODUTO...";
inline constexpr const char *kMsgInformeDesconto = "Informe o Desconto em %... (F6 Altera)";
inline constexpr const char *kTituloZorvanatec = "Zorvanatec";
inline constexpr const char *kFormaTEF = "TEF";
inline constexpr const char *kFormaTroca = "TROCA";
inline constexpr const char *kMascaraPercentual = "##0.00%";
inline constexpr const char *kMascaraValorPadrao = "###,###,##0.00";

// Modes of the coupon discount combo, in its order.
enum ModoDescAcre {
    mdaDescontoPercentual = 0,
    mdaDescontoValor = 1,
    mdaAcrescimoPercentual = 2,
    mdaAcrescimoValor = 3
};
inline constexpr std::array<const char *, 4> kItensDescAcre = {
    "Desconto - %:", "Desconto - R$:", "Acréscimo - %:", "Acréscimo - R$:"};

// DESC_ACRES holds one flag character per mode; "1" allows it. A missing character forbids its mode.
bool ModoDescAcrePermitido(std::string_view descAcres, int modo);
// The prompt shown when a mode is chosen.
std::string PromptModoDescAcre(int modo);
// The display format of the field in a mode.
std::string MascaraModoDescAcre(int modo, std::string_view mascaraValor);

// Money of the closing panel in whole cents, rounded half away from zero (the binary noise of the double
// is cut at the fourth decimal first, so 25,125 is 2513 cents and not 2512).
long long Centavos(double valor);
// The value rounded that way, back as a number of reais.
double EmCentavos(double valor);
// An amount rounded to whole cents that way.
base::Currency ArredondaCentavos(base::Currency valor);

// Discount, surcharge and amount to pay of a coupon for a value in a mode (a percentage or an amount).
// The amount to pay is settled here once, rounded to cents (a percentage can leave a third decimal: 3 %
// off 25,90 is 25,123, paid as 25,12); the discount or surcharge is then what separates it from the
// coupon total, so total less discount plus surcharge is always the amount to pay.
struct DescAcreCupom {
    base::Currency Desconto;
    base::Currency Acrescimo;
    base::Currency TotalPagar;
};
DescAcreCupom CalculaDescAcre(int modo, double valor, base::Currency totalCupom);

// Whether the coupon discount or surcharge needs a supervisor: AUTORIZA_DESC_ACRES, no promotion
// discount on the coupon, and not driven by the order module.
bool DescAcrePedeSupervisor(bool autorizaDescAcres, double descontoPromocaoCupom, bool moduloAtivo);

// The controls of the panel the focus moves between.
enum class CampoPainel {
    Nenhum,
    ED_DESC_ACRE,
    cb_forma1,
    ed_forma1,
    cb_forma_parcela1,
    cb_forma2,
    ed_forma2,
    cb_forma_parcela2,
    cb_forma3,
    ed_forma3,
    cb_forma_parcela3,
    bt_confirmar_fechamento,
    ED_FOCUS, // neutral target while a field's exit rule moves the focus
};
CampoPainel CampoForma(int n);   // cb_formaN
CampoPainel CampoValor(int n);   // ed_formaN
CampoPainel CampoParcela(int n); // cb_forma_parcelaN

// One payment form of the panel (combo, amount edit, instalment combo).
struct FormaPainel {
    bool Visivel = false;
    int Indice = -1; // selected payment form, -1 none
    base::Currency Valor;
    bool ParcelasVisivel = false;
    int Parcelas = 1; // 1 to 12
};

// What leaving the discount field found.
enum class SituacaoDescAcre {
    Negativo,  // refused, nothing applied
    Zero,      // panel reset to the coupon total
    Proibido,  // mode forbidden by DESC_ACRES: the dialog, then mode 0 and value 0
    Permitido, // to apply (a supervisor may be needed first)
};

class PainelPagamento {
public:
    explicit PainelPagamento(std::vector<std::string> formas = {});

    const std::vector<std::string> &Formas() const { return formas_; }
    void SetFormas(std::vector<std::string> formas) { formas_ = std::move(formas); }
    // The name selected in form n (1 to 3), empty when none.
    std::string NomeForma(int n) const;
    int IndiceForma(const std::string &nome) const; // -1 when the list has no such item
    FormaPainel &Forma(int n) { return forma_[n - 1]; }
    const FormaPainel &Forma(int n) const { return forma_[n - 1]; }

    // Opening with a coupon total: mode 0 and value 0, amount to pay, sum and form 1 at the total,
    // change 0, form 1 on the first payment form, forms 2 and 3 hidden and cleared.
    void Abrir(base::Currency totalCupom);

    // Enter in form n's combo: a credit card without TEF asks its instalments first.
    CampoPainel EnterForma(int n, const std::vector<std::string> &formasCartaoCredito, bool habTef);
    // Leaving form 2's or 3's combo: the same form as another combo, unless "TEF".
    bool FormaRepetida(int n) const;
    // Leaving form n's amount: the sum, the change, the next form with the rest proposed, and the next
    // field. moduloAtivo: the order module drives the till (form 2's exit then only sums).
    CampoPainel SairValor(int n, bool moduloAtivo = false);
    // F1 to F5: form 1 on the k-th payment form with the whole amount to pay. False when the list has no
    // k-th form.
    bool FinalizarComForma(int k);
    // The prompt of "CONFIRMAR".
    std::string TextoConfirmar(std::string_view mascaraValor = kMascaraValorPadrao) const;
    static std::string PromptForma(int n);
    std::string PromptValor(int n) const;

    // The coupon discount or surcharge field (mode and value as typed).
    SituacaoDescAcre AvaliaDescAcre(std::string_view descAcres) const;
    // Applies mode and value (0 resets): discount, surcharge and amount to pay, form 1 and the sum at the
    // amount to pay, change 0, forms 2 and 3 hidden.
    void AplicaDescAcre();
    // Mode 0 and value 0, then applied: the discount taken back.
    void AnulaDescAcre();

    base::Currency TotalCupom;
    base::Currency TotalPagar;
    base::Currency Totalizador;
    base::Currency Troco;
    int ModoDescAcre = mdaDescontoPercentual;
    double ValorDescAcre = 0; // as typed: a percentage or an amount, by the mode
    base::Currency DescontoCupom;
    base::Currency AcrescimoCupom;

private:
    void escondeForma(int n);
    void somaFormas();
    int proximoIndice(int indice) const;

    std::vector<std::string> formas_;
    std::array<FormaPainel, 3> forma_;
};

} // namespace zv::sale
