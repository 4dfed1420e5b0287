#pragma once

// The payments of the closing panel as the finishing of a sale checks them: the cash, change and sign
// checks with their refusal texts, the card arrays, and the choice of the sale's document. No I/O.

#include "sale/EmissorDocumento.h"
#include "sale/PainelPagamento.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zv::app {
struct TVariaveisModulo;
}

namespace zv::sale {

// One payment of the panel (cb_formaN, ed_formaN, cb_forma_parcelaN).
struct PagamentoVenda {
    std::string forma;
    base::Currency valor;
    int parcelas = 1; // item index + 1 of the instalment combo when it is shown, else 1
};

// The amounts of the closing panel when "CONFIRMAR" is pressed.
struct ValoresFechamento {
    std::array<PagamentoVenda, 3> pagamentos;
    base::Currency totalPagar;  // ed_total_pagar
    base::Currency totalizador; // ed_totalizador
    base::Currency troco;       // ed_troco
    double descAcre = 0;        // ED_DESC_ACRE as typed: a percentage or an amount, by the mode
};

// Names fixed in the program besides the kind lists ("TROCA" and "TEF" are the panel's).
inline constexpr const char *kFormaCarteiraDigital = "CARTEIRA DIGITAL";

// The payment has an amount above 0 and its form name, upper-cased, is an entry of the list.
bool ContaComo(const PagamentoVenda &pagamento, const std::vector<std::string> &formas);
// Sum of the payments that count for the list.
base::Currency SomaFormas(const ValoresFechamento &valores, const std::vector<std::string> &formas);

// The cash, change and sign checks: the refusal text, or empty when the payments may go on.
std::string VerificaPagamentos(const ValoresFechamento &valores, const app::TVariaveisModulo &modulo);

// Refusals of an exchange voucher's payment.
inline constexpr const char *kMsgTrocaSemVoucher = "TROCA somente com o voucher de troca (Ctrl+Shift+Y)";
inline constexpr const char *kMsgVoucherNaoEncontrado = "Voucher não encontrado ou já resgatado.";
// The TROCA payment is the value of the voucher the coupon holds (`voucher`, still open with the value
// `valorAberto`, none when it is not open), in one payment only, and the change beside it comes out of the
// cash paid (`formasDinheiro`, the voucher never counted): the refusal text, or empty.
std::string VerificaTroca(const ValoresFechamento &valores, const std::string &voucher,
                          const std::optional<base::Currency> &valorAberto,
                          const std::vector<std::string> &formasDinheiro);
// "Valor da TROCA: R$ 17,90 (o do voucher)" for a voucher of that value.
std::string MsgValorTroca(base::Currency valorVoucher);
// A voucher pays for goods and gives no change in cash: the refusal of a voucher worth more than `total`.
std::string MsgVoucherSemTroco(base::Currency valorVoucher, base::Currency total);

// The card payments of the sale: debit ("04"), credit ("03") and digital wallet ("05"), in that order,
// within a kind in the order of the list entries and then payments 1, 2, 3.
struct CartoesVenda {
    base::Currency totalCartoes; // debit and credit; the wallet does not count
    std::vector<base::Currency> valores;
    std::vector<std::string> tipos;
    int quantidade() const { return static_cast<int>(valores.size()); }
};
CartoesVenda MontaCartoes(const ValoresFechamento &valores, const app::TVariaveisModulo &modulo);
// "Valor em Cartão maior que o cupom!" when the cards pay more than the amount to pay, else empty.
std::string VerificaCartoes(const ValoresFechamento &valores, const CartoesVenda &cartoes);
// Any payment combo holds the item "TEF".
bool EscolheuTef(const ValoresFechamento &valores);

// `quantidade` characters, each a lower-case letter, an upper-case letter or a digit with equal chance
// for the three classes (keys of the temporary payment rows).
std::string TextoAleatorio(int quantidade);

// Which document the sale closes with. `fiscal` is ATIVA_N_FISCAL = InstanciaFiscal, already turned
// over by the answer to "Cancelar impressão de Nota Fiscal?" when that question is asked. Exactly one
// document per sale: a fiscal sale is a CF-e on a SAT till (NFCE_SAT = 1), an NFC-e otherwise; a
// non-fiscal sale is the receipt, SAT or not.
TipoDocumento EscolheDocumento(bool fiscal, bool nfceSat);

} // namespace zv::sale
