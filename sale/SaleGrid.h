#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zv::sale {

struct ItemCupom;

// Row kinds of the sale grid (column "Tipo").
enum TipoLinha : int {
    kLinhaItem = 1,
    kLinhaCancelamento = 3, // the cancellation line and the cancelled item's own row
    kLinhaDesconto = 4,
    kLinhaAcrescimo = 5,
};

// The quantity as the grid's lines show it.
inline constexpr const char *kMascaraQtde = "###,###,##0.000";

// One row of the sale grid: the visible text (column 0) and the 21 hidden columns that the
// cancellations, discounts, closing and documents read the coupon back from.
struct SaleLine {
    std::string Texto;        // 0: the line as the operator sees it (HTML)
    int Tipo = kLinhaItem;    // 1
    std::string Item;         // 2: item number, three digits
    std::string Codigo;       // 3: product code
    std::string Produto;      // 4
    double Qtde = 0;          // 5
    double Preco = 0;         // 6: unit price
    double Desconto = 0;      // 7
    double Acrescimo = 0;     // 8
    double Total = 0;         // 9
    double Aliquota = 0;      // 10
    std::string CST;          // 11
    std::string Unidade;      // 12
    int Cancelado = 0;        // 13: 0, or 1 once cancelled
    std::string Tamanho;      // 14
    std::string Cor;          // 15
    bool Grade = false;       // 16: found as a size/colour variant
    std::string CodigoBarras; // 17
    std::string Grupo;        // 18
    std::string SubGrupo;     // 19
    double PrecoCusto = 0;    // 20
    int Abastecimento = 0;    // 21: fuel delivery number, 0 when none

    static constexpr int kColunas = 22;
    static const char *Titulo(int coluna);
    // The column's content as text (numbers with "." and no thousands), as the grid shows it.
    std::string TextoColuna(int coluna) const;
};

// The hidden columns of an item of the coupon (its own row, its cancellation or its discount row); the
// text and the kind are the caller's.
SaleLine LinhaDoItem(const ItemCupom &item);

// The sale grid: the coupon's lines in order. Views (the screen's table model) watch it through the
// observer, so every change goes through these members.
class SaleGrid {
public:
    struct Observador {
        std::function<void(int primeira, int ultima)> antesDeInserir, depoisDeInserir;
        std::function<void(int linha)> alterada;
        std::function<void()> antesDeLimpar, depoisDeLimpar;
    };

    int RowCount() const { return static_cast<int>(linhas_.size()); }
    bool Vazia() const { return linhas_.empty(); }
    const SaleLine &Linha(int i) const { return linhas_.at(static_cast<size_t>(i)); }
    const std::vector<SaleLine> &Linhas() const { return linhas_; }

    // Appends a line; returns its index.
    int Adicionar(SaleLine linha);
    // Changes one line in place.
    void Alterar(int i, const std::function<void(SaleLine &)> &mudanca);
    void Limpar();

    // Index of the item line (kind 1 or a cancelled item's row) with that item number, or -1.
    int BuscarItem(int item) const;

    Observador observador;

private:
    std::vector<SaleLine> linhas_;
};

} // namespace zv::sale
