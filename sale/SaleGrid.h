#pragma once

#include "fiscal/base/Currency.h"

#include <functional>
#include <string>
#include <vector>

namespace zv::sale {

struct Cupom;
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

// What of its item a grid row shows.
enum class PapelLinha {
    Texto,        // a line of text only (an entry discount or surcharge, the closing's lines)
    Item,         // the item's own row (a cancelled item's too)
    Cancelamento, // the item's cancellation line
    Desconto,     // the item's own discount line
};

// One row of the sale grid as it is drawn: the visible text (column 0) and the 21 hidden columns, taken
// from the coupon's item the row shows.
struct SaleLine {
    std::string Texto;         // 0: the line as the operator sees it (HTML)
    int Tipo = kLinhaItem;     // 1
    std::string Item;          // 2: item number, three digits
    std::string Codigo;        // 3: product code
    std::string Produto;       // 4
    double Qtde = 0;           // 5
    base::Currency Preco;      // 6: unit price
    base::Currency Desconto;   // 7
    base::Currency Acrescimo;  // 8
    base::Currency Total;      // 9
    double Aliquota = 0;       // 10
    std::string CST;           // 11
    std::string Unidade;       // 12
    int Cancelado = 0;         // 13: 0, or 1 once cancelled
    std::string Tamanho;       // 14
    std::string Cor;           // 15
    bool Grade = false;        // 16: found as a size/colour variant
    std::string CodigoBarras;  // 17
    std::string Grupo;         // 18
    std::string SubGrupo;      // 19
    base::Currency PrecoCusto; // 20
    int Abastecimento = 0;     // 21: fuel delivery number, 0 when none

    // The coupon's item the row shows (0: none, a line of text).
    int Numero = 0;

    static constexpr int kColunas = 22;
    static const char *Titulo(int coluna);
    // The column's content as text (numbers with "." and no thousands), as the grid shows it.
    std::string TextoColuna(int coluna) const;
};

// The hidden columns of an item (its own row, its cancellation or its discount row); the text and the kind
// are the caller's.
SaleLine LinhaDoItem(const ItemCupom &item);

// The sale grid: the open coupon's lines in order, a view of its items. A row keeps its text, and for an
// item its number and what of it the row shows; its figures are drawn from the coupon's item each time,
// so the grid never holds an amount of its own. Views (the screen's table model) watch it through the
// observer, so every change goes through these members.
class SaleGrid {
public:
    struct Observador {
        std::function<void(int primeira, int ultima)> antesDeInserir, depoisDeInserir;
        std::function<void(int linha)> alterada;
        std::function<void()> antesDeLimpar, depoisDeLimpar;
    };

    explicit SaleGrid(const Cupom &cupom) : cupom_(cupom) {}
    SaleGrid(const SaleGrid &) = delete;
    SaleGrid &operator=(const SaleGrid &) = delete;

    int RowCount() const { return static_cast<int>(linhas_.size()); }
    bool Vazia() const { return linhas_.empty(); }
    // The row as drawn from the coupon.
    SaleLine Linha(int i) const;
    std::vector<SaleLine> Linhas() const;
    // The coupon's item number a row shows, 0 for a line of text; what of the item it shows.
    int NumeroItem(int i) const { return linhas_.at(static_cast<size_t>(i)).numero; }
    PapelLinha Papel(int i) const { return linhas_.at(static_cast<size_t>(i)).papel; }

    // Appends a row of item `numero` of the coupon showing `papel`; returns its index.
    int AdicionarItem(int numero, PapelLinha papel, std::string texto);
    // Appends a line of text of that kind; returns its index.
    int AdicionarTexto(std::string texto, int tipo);
    // Row `i` drawn again (its item changed: cancelled, discounted).
    void Atualizar(int i);
    // Row `i` shows item `numero`'s discount line now, with that text.
    void TrocarPorDesconto(int i, int numero, std::string texto);
    void Limpar();

    // Index of the item's own row (live or cancelled), or -1.
    int BuscarItem(int item) const;

    Observador observador;

private:
    struct Linha_ {
        std::string texto;
        int tipo = 0; // the row's kind when it has no item to draw from
        int numero = 0;
        PapelLinha papel = PapelLinha::Texto;
    };
    int adicionar(Linha_ l);

    const Cupom &cupom_;
    std::vector<Linha_> linhas_;
};

} // namespace zv::sale
