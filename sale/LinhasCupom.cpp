/*
 * Builds the coupon texts shown on the screen and picks the totaliser code of an item. Amounts go
 * through ValorNaMascara, which rounds and formats them, and are then padded to fixed widths so
 * that the columns of successive lines stay aligned. The functions keep no state: masks, decimals
 * and the tax-rate lookup come from the caller.
 */
#include "sale/LinhasCupom.h"

#include "app/Utilitarios.h"
#include "fiscal/base/texto.h"

#include <string_view>

namespace zv::sale {

namespace {

constexpr const char *kTracos = "--------------------------------------------------------------";

struct Totalizador {
    std::string_view cst;
    std::string_view codigo;
};

// The CST is compared as a whole three-character text, so "60" does not match "060" and goes on to
// the later cases of CodigoTotalizador.
constexpr Totalizador kTotalizadores[] = {
    {"060", "F1"}, {"010", "F1"}, {"070", "F1"}, {"040", "I1"}, {"030", "I1"},
    {"041", "N1"}, {"050", "N1"}, {"051", "N1"}, {"090", "N1"},
};

std::string zeros(long long n, int tamanho) {
    return app::CompletaZeros(std::to_string(n), tamanho);
}

} // namespace

std::vector<std::string> LinhasCabecalhoCupom(const QDate &data, const QTime &hora, const std::string &coo,
                                              bool exibeEstoque) {
    const std::string colunas = "ITEM CÓDIGO DESCRIÇÃO       UN.    QTDE.  PREÇO   TOTAL   ";
    return {
        data.toString("dd/MM/yyyy").toStdString() + "  " + hora.toString("hh:mm:ss").toStdString() +
            "                         COO: " + app::CompletaZeros(coo, 6),
        kTracos,
        "<B><FONT size=\"12\">             CUPOM FISCAL</FONT></B>",
        exibeEstoque ? colunas + "ESTQ" : colunas,
        kTracos,
    };
}

// The decimals rounded to and the mask are separate arguments, so the caller must pass a pair that
// agrees, such as 2 with a mask ending in "0.00".
std::string ValorNaMascara(const std::string &mascara, double valor, int casas) {
    return base::FormatarValorBr(base::ArredondarABNT(valor, casas), mascara);
}

std::string LinhaItem(const DadosLinhaItem &d, const std::string &mascaraNumero, int casas) {
    std::string linha = zeros(d.item, 4) + " " + zeros(d.codigo, 6) + " " +
                        base::PreencherDireita(d.descricao, 15) + " " + base::PreencherDireita(d.unidade, 2) +
                        base::PreencherEsquerda(d.quantidadeTexto, 9) +
                        base::PreencherEsquerda(ValorNaMascara(mascaraNumero, d.unitario, casas), 8) +
                        base::PreencherEsquerda(ValorNaMascara(mascaraNumero, d.total, casas), 8);
    // The eight blanks take the place of the stock column, so the line is equally long with and
    // without it.
    linha += d.exibeEstoque ? base::PreencherEsquerda(ValorNaMascara(mascaraNumero, d.estoque, casas), 8)
                            : std::string(8, ' ');
    return linha;
}

// The caller passes the discount as a positive amount; the sign is turned here, so 1.5 is shown as
// a negative value.
std::string LinhaDescontoItem(double valor, const std::string &mascaraValor, int casas) {
    return "<i><FONT color=\"#FF0000\">            Desconto em R$           " +
           base::PreencherEsquerda(ValorNaMascara(mascaraValor, -valor, casas), 9) + "</i></FONT>";
}

std::string LinhaAcrescimoItem(double valor, const std::string &mascaraValor, int casas) {
    return "<i><FONT color=\"#0000FF\">            Acréscimo em R$          " +
           base::PreencherEsquerda(ValorNaMascara(mascaraValor, valor, casas), 9) + "</i></FONT>";
}

std::string CodigoTotalizador(std::string_view cst, double aliquota,
                              const std::function<std::string(double)> &codigoAliquota) {
    for (const auto &t : kTotalizadores)
        if (t.cst == cst)
            return std::string(t.codigo);
    // ISS is tested before the rate lookup because its code is built from the rate itself and
    // needs no table row.
    if (cst == "ISS")
        return "01S" + app::TributacaoECF(cst, 0, aliquota);
    // Calling an empty std::function would throw, hence the fixed "N1". A callback that finds no
    // row has to return its own fallback.
    return codigoAliquota ? codigoAliquota(aliquota) : "N1";
}

} // namespace zv::sale
