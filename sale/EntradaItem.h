#pragma once

// The rules of the item entry field and of the three item edits, free of screens and databases: which
// keys the field takes, when an item is weighed, the till's limits, the rounding of quantity and total,
// the quantity that gives a typed total, and the discount or surcharge of a typed unit price.

#include "fiscal/base/Currency.h"

#include <string>
#include <string_view>

namespace zv::sale {

// Refusal texts of the item entry (shown in red on the display line).
inline constexpr const char *kMsgErroAbrirCupom = "ERRO AO ABRIR O CUPOM! ";
inline constexpr const char *kMsgProdutoNaoEncontrado = "PRODUTO NÃO ENCONTRADO!";
inline constexpr const char *kMsgDialogoProdutoNaoEncontrado = "Produto não encontrado!";
inline constexpr const char *kMsgQuantidadeInvalida = "QUANTIDADE INVÁLIDA!";
inline constexpr const char *kMsgValorMaximo = "VALOR MÁXIMO DE ITEM ATINGIDO!";
inline constexpr const char *kMsgUnFracionado = "PRODUTO UN NÃO PODE SER FRACIONADO.";
inline constexpr const char *kMsgEstoqueNegativo = "PRODUTO NãO PODE VENDER COM ESTOQUE NEGATIVO.";
inline constexpr const char *kMsgTotalZerado = "TOTAL NÃO PODE SER ZERADO OU NEGATIVO!";
inline constexpr const char *kMsgCodigoEmBranco = "ERRO! CÓDIGO EM BRANCO!";
inline constexpr const char *kMsgProdutoEmPromocao = "PRODUTO EM PROMOÇÃO!";
inline constexpr const char *kMascaraPeso = "###,###,##0.000";

// Keys the barcode field takes: digits, letters A-Z and a-z, "*", ",", backspace, space and the bell.
// Every other key is dropped without a message.
bool CaractereAceitoBarra(char32_t c);

// Whether the entry is weighed on the scale once its product is found: no quantity prefix ("X" or "*"),
// not a scale label (starting with "2"), at most 13 characters, the till weighs (BALANCA_PUXA_PESO 0)
// and the product's unit ends with "KG".
bool EntradaPesavel(std::string_view entrada, bool balancaPuxaPeso, std::string_view unidade);

// A number as the item edits hold it ("1.234,56", "R$ 10,00", "0,350", "10"); 0 when it is none.
double NumeroCampoItem(std::string texto);

// "Peso: " + the weight as the display line shows it.
std::string TextoPeso(double peso);

// The till's limits on one item.
struct LimitesItem {
    int LimitePreco = -1; // PARAMETROS.LIMITE_PRECO, whole; negative: no limit
    bool BloqueiaEstoqueNegativo = false;
};

// A refusal of the item entry: the text and the pause after it (seconds); empty text = accepted.
struct Recusa {
    std::string Texto;
    double Pausa = 0;
    explicit operator bool() const { return !Texto.empty(); }
};

// The price limit and the stock check on the item's final quantity and total (after the weighing or the
// item edits, so that no weighed or edited item escapes them).
Recusa VerificaLimites(const LimitesItem &limites, double total, double qtde, double estoque);

// A fraction of an item whose unit is exactly "UN".
Recusa VerificaFracionado(double qtde, std::string_view unidade);

// Quantity, unit price or total at 0 or less.
Recusa VerificaValores(double qtde, double unitario, double total);

struct QtdeTotal {
    double Qtde = 0;
    base::Currency Total;
};

// The quantity and total the item is registered with: a weighed item takes the weight rounded to the
// till's decimals, any other its quantity rounded to 3 decimals; the total is quantity x unit price
// rounded to the till's decimals.
QtdeTotal CalculaQtdeTotal(double qtde, base::Currency unitario, bool pesado, double peso, int casasDecimais);

// A scale label's item: its total is what the label printed and the customer pays; the quantity is the
// nearest thousandth to total / unit price (never zero). The difference between quantity x price and
// that total goes to the item's line of the fiscal document as its discount or surcharge.
QtdeTotal QtdeTotalDaEtiqueta(base::Currency totalEtiqueta, base::Currency unitario);

// The quantity whose total matches a typed total when both are written in the grid's number mask,
// stepping the quantity by 0.001 from total / unit price. One step can change the total by more than
// the mask's last digit (prices above 10.00): the search then stops at the first quantity whose total
// passes the typed one, so it always ends. A unit price at 0 or less gives quantity and total 0.
QtdeTotal QtdePorTotalDigitado(double totalDigitado, double unitario, int casasDecimais,
                               std::string_view mascaraNumero);

// A typed unit price that differs from the product's, compared with two decimals: a higher one is a
// surcharge per unit, a lower one a discount per unit.
struct DiferencaPreco {
    double Desconto = 0;
    double Acrescimo = 0;
};
DiferencaPreco DiferencaUnitario(double unitarioDigitado, double unitarioProduto);

// Whether a discount per unit needs a supervisor: with SenhaDesconto 1, when the maximum is 0 or less
// or the discount's percent of the price is above it.
bool DescontoPedeSupervisor(double desconto, double unitario, int senhaDesconto, double descontoMaximo);

} // namespace zv::sale
