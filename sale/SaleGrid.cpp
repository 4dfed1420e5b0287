/*
 * Keeps the rows of the sale's grid and gives their cells as text. A stored row holds only its
 * text, type, role and item number; Linha looks the item up in the coupon at each reading, so a
 * changed item shows its new values without its row being rewritten. Atualizar therefore only
 * tells the observer to read again. Insertions and clearing call the observer before and after the
 * list changes, and each of its hooks may be unset.
 */
#include "sale/SaleGrid.h"

#include "app/Utilitarios.h"
#include "sale/Cupom.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace zv::sale {

namespace {

// The position here is the column number that TextoColuna switches on, so both must keep the same
// order. A list shorter than kColunas would still compile and leave null titles at its end.
constexpr std::array<const char *, SaleLine::kColunas> kTitulos = {
    "Texto",   "Tipo",      "Item",        "Codigo",       "Produto",  "Qtde.",
    "Preço",   "Desconto",  "Acrescimo",   "Total",        "Aliquota", "CST",
    "Unidade", "Cancelado", "Tamanho",     "Cor",          "Grade",    "Codigo de Barras",
    "Grupo",   "SubGrupo",  "Preço Custo", "Abastecimento"};

std::string numero(double v) {
    // Rounds to four decimals, then drops trailing zeros and a bare point: 1.5 goes from "1.5000"
    // to "1.5", and 2 from "2.0000" to "2". A tiny negative such as -0.00001 ends as "-0", which
    // is returned as "0".
    std::string s = fmt::format("{:.4f}", v);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

// An amount as the grid's hidden columns write it: "." decimals, no thousands, no trailing zeros.
std::string numero(base::Currency v) {
    const int64_t raw = v.Raw();
    // Adding 1 before negating avoids the overflow that negating the smallest int64_t would cause;
    // the 1 is given back in unsigned arithmetic.
    const uint64_t absoluto = raw < 0 ? static_cast<uint64_t>(-(raw + 1)) + 1 : static_cast<uint64_t>(raw);
    std::string s = std::to_string(absoluto / 10000);
    std::string fracao = std::to_string(absoluto % 10000);
    // Restores the leading zeros that to_string loses: raw 10500 gives 1 and "500", padded to
    // "0500" and trimmed to "05", so "1.05" and not "1.5".
    fracao.insert(0, 4 - fracao.size(), '0');
    while (!fracao.empty() && fracao.back() == '0')
        fracao.pop_back();
    if (!fracao.empty())
        s += "." + fracao;
    return raw < 0 ? "-" + s : s;
}

} // namespace

const char *SaleLine::Titulo(int coluna) {
    return coluna >= 0 && coluna < kColunas ? kTitulos[static_cast<size_t>(coluna)] : "";
}

std::string SaleLine::TextoColuna(int coluna) const {
    switch (coluna) {
    case 0:
        return Texto;
    case 1:
        return std::to_string(Tipo);
    case 2:
        return Item;
    case 3:
        return Codigo;
    case 4:
        return Produto;
    case 5:
        return numero(Qtde);
    case 6:
        return numero(Preco);
    case 7:
        return numero(Desconto);
    case 8:
        return numero(Acrescimo);
    case 9:
        return numero(Total);
    case 10:
        return numero(Aliquota);
    case 11:
        return CST;
    case 12:
        return Unidade;
    case 13:
        return std::to_string(Cancelado);
    case 14:
        return Tamanho;
    case 15:
        return Cor;
    case 16:
        return Grade ? "True" : "False";
    case 17:
        return CodigoBarras;
    case 18:
        return Grupo;
    case 19:
        return SubGrupo;
    case 20:
        return numero(PrecoCusto);
    case 21:
        return std::to_string(Abastecimento);
    default:
        return {};
    }
}

// Leaves Tipo and Texto unset: they belong to the grid's row, and Linha fills them in afterwards.
SaleLine LinhaDoItem(const ItemCupom &i) {
    SaleLine l;
    l.Numero = i.numero;
    l.Item = app::CompletaZeros(std::to_string(i.numero), 3);
    l.Codigo = i.codigo;
    l.Produto = i.descricao;
    l.Qtde = i.quantidade;
    l.Preco = i.unitario;
    l.Desconto = i.desconto;
    l.Acrescimo = i.acrescimo;
    l.Total = i.total;
    l.Aliquota = i.aliquota;
    l.CST = i.cst;
    l.Unidade = i.unidade;
    l.Cancelado = i.cancelado ? 1 : 0;
    l.Tamanho = i.tamanho;
    l.Cor = i.cor;
    l.Grade = i.grade;
    l.CodigoBarras = i.codBarras;
    l.Grupo = i.grupo;
    l.SubGrupo = i.subGrupo;
    l.PrecoCusto = i.custo;
    l.Abastecimento = i.abastecimento;
    return l;
}

SaleLine SaleGrid::Linha(int i) const {
    const Linha_ &r = linhas_.at(static_cast<size_t>(i));
    // Text rows carry number 0 and have no item. A row whose item the coupon does not hold is
    // shown like them, with its stored type and text only.
    const ItemCupom *item = r.numero > 0 ? cupom_.item(r.numero) : nullptr;
    SaleLine l;
    if (!item || r.papel == PapelLinha::Texto) {
        l.Tipo = r.tipo;
    } else if (r.papel == PapelLinha::Item) {
        l = LinhaDoItem(*item);
        // The type follows the item's present state, not the one stored with the row, so an item
        // cancelled later turns its own row into a cancellation line.
        l.Tipo = item->cancelado ? kLinhaCancelamento : kLinhaItem;
    } else if (r.papel == PapelLinha::Cancelamento) {
        // Works on a copy, so marking it cancelled leaves the coupon's item as it is.
        ItemCupom c = RepeticaoDoItem(*item);
        c.cancelado = true;
        l = LinhaDoItem(c);
        l.Tipo = kLinhaCancelamento;
    } else {
        l = LinhaDoItem(DescontoDoItem(*item, item->desconto));
        l.Tipo = kLinhaDesconto;
    }
    l.Texto = r.texto;
    return l;
}

std::vector<SaleLine> SaleGrid::Linhas() const {
    std::vector<SaleLine> r;
    r.reserve(linhas_.size());
    for (int i = 0; i < RowCount(); ++i)
        r.push_back(Linha(i));
    return r;
}

int SaleGrid::adicionar(Linha_ l) {
    // The count before the push is the new row's index, passed as both first and last since one
    // row is added at a time. The first hook must run while the list still has its old size.
    const int i = RowCount();
    if (observador.antesDeInserir)
        observador.antesDeInserir(i, i);
    linhas_.push_back(std::move(l));
    if (observador.depoisDeInserir)
        observador.depoisDeInserir(i, i);
    return i;
}

int SaleGrid::AdicionarItem(int numero, PapelLinha papel, std::string texto) {
    const int tipo = papel == PapelLinha::Cancelamento ? kLinhaCancelamento
                     : papel == PapelLinha::Desconto   ? kLinhaDesconto
                                                       : kLinhaItem;
    return adicionar({std::move(texto), tipo, numero, papel});
}

int SaleGrid::AdicionarTexto(std::string texto, int tipo) {
    return adicionar({std::move(texto), tipo, 0, PapelLinha::Texto});
}

void SaleGrid::Atualizar(int i) {
    (void)linhas_.at(static_cast<size_t>(i));
    if (observador.alterada)
        observador.alterada(i);
}

void SaleGrid::TrocarPorDesconto(int i, int numero, std::string texto) {
    // The row is replaced in place, so the count stays the same and only a change is announced. If
    // it was the item's own row, BuscarItem no longer finds it.
    linhas_.at(static_cast<size_t>(i)) = {std::move(texto), kLinhaDesconto, numero, PapelLinha::Desconto};
    if (observador.alterada)
        observador.alterada(i);
}

void SaleGrid::Limpar() {
    if (observador.antesDeLimpar)
        observador.antesDeLimpar();
    linhas_.clear();
    if (observador.depoisDeLimpar)
        observador.depoisDeLimpar();
}

int SaleGrid::BuscarItem(int item) const {
    for (int i = 0; i < RowCount(); ++i) {
        const Linha_ &l = linhas_[static_cast<size_t>(i)];
        // Cancellation and discount rows carry the same item number, so the role is checked too;
        // the result is -1 when the item has no row of its own.
        if (l.papel == PapelLinha::Item && l.numero == item)
            return i;
    }
    return -1;
}

} // namespace zv::sale
