#pragma once

// The product lookups of the sale without their windows: the product search's rules and rows, the stock
// label, the stock panel's figure and the price table.

#include <QDate>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zv::platform::db {
class Conexao;
}

namespace zv::backoffice {

struct OpcoesConsultaProduto {
    bool WebAtivo = false;          // the grid shows cod_server
    int ColunaConsultaProdutos = 0; // 0 barcode, 1 reference, 2 reference/size/colour
    QDate DataMovimento;            // promotions apply on this day
};

// One row of the search grid: its ten texts, and the row's own product code.
struct LinhaConsultaProduto {
    std::string Codigo; // ESTOQUE.CODIGO
    std::array<std::string, 10> Colunas;
    double Preco = 0;
};

// The grid's ten headers for the chosen second column.
std::array<std::string, 10> TitulosConsultaProduto(int colunaConsultaProdutos);

// The product search of text T (sellable products only): eight characters or more, or no whole number,
// by reference and then by name (both as prefixes); a shorter whole number by barcode and then by code
// (cod_server under WebAtivo). Database errors throw.
std::vector<LinhaConsultaProduto> LocalizarProdutos(platform::db::Conexao &conexao, const std::string &T,
                                                    const OpcoesConsultaProduto &opcoes);

// "Estoque Atual: <stock> - Última Atualização: <date and time>" of a product, empty when it is gone.
std::string TextoEstoqueAtual(platform::db::Conexao &conexao, const std::string &codigo);

// The stock the panel shows: the product's stock less what coupons not yet exported sold, plus what
// they cancelled.
double EstoqueDisponivel(platform::db::Conexao &conexao, int codProduto, double itemEstoque);

// The ten prices P1 to P10 of the product's price table (0 for an empty one); none without a table.
std::optional<std::array<double, 10>> PrecosTabelaProduto(platform::db::Conexao &conexao, int codProduto);

} // namespace zv::backoffice
