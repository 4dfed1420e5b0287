#include "sale/SaleGrid.h"

#include "app/Utilitarios.h"
#include "sale/Cupom.h"

#include <fmt/format.h>

#include <array>

namespace zv::sale {

namespace {

constexpr std::array<const char *, SaleLine::kColunas> kTitulos = {
    "Texto",   "Tipo",      "Item",        "Codigo",       "Produto",  "Qtde.",
    "Preço",   "Desconto",  "Acrescimo",   "Total",        "Aliquota", "CST",
    "Unidade", "Cancelado", "Tamanho",     "Cor",          "Grade",    "Codigo de Barras",
    "Grupo",   "SubGrupo",  "Preço Custo", "Abastecimento"};

std::string numero(double v) {
    std::string s = fmt::format("{:.4f}", v);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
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

SaleLine LinhaDoItem(const ItemCupom &i) {
    SaleLine l;
    l.Item = app::CompletaZeros(std::to_string(i.numero), 3);
    l.Codigo = i.codigo;
    l.Produto = i.descricao;
    l.Qtde = i.quantidade;
    l.Preco = i.unitario.ToDouble();
    l.Desconto = i.desconto.ToDouble();
    l.Acrescimo = i.acrescimo.ToDouble();
    l.Total = i.total.ToDouble();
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
    l.PrecoCusto = i.custo.ToDouble();
    l.Abastecimento = i.abastecimento;
    return l;
}

int SaleGrid::Adicionar(SaleLine linha) {
    const int i = RowCount();
    if (observador.antesDeInserir)
        observador.antesDeInserir(i, i);
    linhas_.push_back(std::move(linha));
    if (observador.depoisDeInserir)
        observador.depoisDeInserir(i, i);
    return i;
}

void SaleGrid::Alterar(int i, const std::function<void(SaleLine &)> &mudanca) {
    mudanca(linhas_.at(static_cast<size_t>(i)));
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
        const auto &l = linhas_[static_cast<size_t>(i)];
        if ((l.Tipo == kLinhaItem || l.Tipo == kLinhaCancelamento) && !l.Item.empty() &&
            l.Item.find_first_not_of("0123456789") == std::string::npos && std::stoi(l.Item) == item &&
            !(l.Tipo == kLinhaCancelamento && l.Cancelado == 0))
            return i;
    }
    return -1;
}

} // namespace zv::sale
