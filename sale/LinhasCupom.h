#pragma once

// The texts the opening of a coupon and the registration of an item put on the screen: the five header
// lines of grid_topo, the visible item line of the sale grid with its discount and surcharge lines, and
// the totaliser code stored with each item.

#include <QDate>
#include <QTime>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::sale {

// The header lines of a new coupon: date, time and number; dashes; title; column heads (with "ESTQ"
// when the stock is shown during the sale); dashes.
std::vector<std::string> LinhasCabecalhoCupom(const QDate &dataMovimento, const QTime &hora,
                                              const std::string &coo, bool exibeEstoque);

// What the visible item line shows.
struct DadosLinhaItem {
    int item = 0;
    int codigo = 0;
    std::string descricao;
    std::string unidade;
    std::string quantidadeTexto; // the quantity edit's text as shown
    double unitario = 0;
    double total = 0;
    bool exibeEstoque = false;
    double estoque = 0;
};

// "0001 000123 DESCRIPTION(15) UN" + quantity(9) + price(8) + total(8) + stock(8) or 8 blanks; numbers in
// `mascaraNumero`, rounded to `casasDecimais` first.
std::string LinhaItem(const DadosLinhaItem &d, const std::string &mascaraNumero, int casasDecimais);

// The red discount line (amount shown negative) and the blue surcharge line of an item, amounts for the
// whole item in `mascaraValor`.
std::string LinhaDescontoItem(double valor, const std::string &mascaraValor, int casasDecimais);
std::string LinhaAcrescimoItem(double valor, const std::string &mascaraValor, int casasDecimais);

// A value in a mask the screen's way: ABNT rounding to `casasDecimais`, "," decimals, "." thousands.
std::string ValorNaMascara(const std::string &mascara, double valor, int casasDecimais);

// The totaliser code of an item by its CST: "F1", "I1", "N1", "01S" + the fiscal-printer tax code for
// ISS, otherwise the code of the tax-rate table row of its rate (`codigoAliquota`, "N1" when none).
std::string CodigoTotalizador(std::string_view cst, double aliquota,
                              const std::function<std::string(double)> &codigoAliquota);

} // namespace zv::sale
