#include "sale/Cupom.h"

#include "app/VariaveisModulo.h"
#include "sale/CouponState.h"
#include "sale/PagamentosVenda.h"
#include "sale/SaleGrid.h"

#include <QString>

#include <algorithm>

namespace zv::sale {

using base::Currency;

std::vector<const ItemCupom *> Cupom::vivos() const {
    std::vector<const ItemCupom *> r;
    for (const auto &i : itens)
        if (i.vivo())
            r.push_back(&i);
    return r;
}

namespace {

// An item discount leaves a discount row with the item's number (a price lowered at entry does not).
bool TemDescontoDoItem(const SaleGrid &grid, const SaleLine &item) {
    return std::ranges::any_of(grid.Linhas(), [&](const SaleLine &l) {
        return l.Tipo == kLinhaDesconto && l.Cancelado == 1 && !item.Item.empty() && l.Item == item.Item;
    });
}

ItemCupom ItemDaLinha(const SaleGrid &grid, const SaleLine &l, int numero) {
    ItemCupom i;
    i.numero = numero;
    i.codigo = l.Codigo;
    i.descricao = l.Produto;
    i.quantidade = l.Qtde;
    i.unitario = Currency::FromDouble(l.Preco);
    i.desconto = Currency::FromDouble(l.Desconto);
    i.acrescimo = Currency::FromDouble(l.Acrescimo);
    i.descontoDoItem = TemDescontoDoItem(grid, l);
    i.total = Currency::FromDouble(l.Total);
    i.cancelado = l.Cancelado != 0;
    i.aliquota = l.Aliquota;
    i.cst = l.CST;
    i.unidade = l.Unidade;
    i.codBarras = l.CodigoBarras;
    i.tamanho = l.Tamanho;
    i.cor = l.Cor;
    i.grade = l.Grade;
    i.grupo = l.Grupo;
    i.subGrupo = l.SubGrupo;
    i.custo = Currency::FromDouble(l.PrecoCusto);
    i.abastecimento = l.Abastecimento;
    return i;
}

} // namespace

Cupom CupomDaSessao(const SaleGrid &grid, const CouponState &estado, const Payments &formas,
                    const ValoresFechamento &valores, const app::TVariaveisModulo &modulo) {
    Cupom c;
    c.numero = modulo.COO;
    // An item's own row comes before its cancellation line and its discount line, which repeat its number.
    std::vector<int> vistos;
    for (const SaleLine &l : grid.Linhas()) {
        if (l.Tipo != kLinhaItem && l.Tipo != kLinhaCancelamento)
            continue;
        const int numero = QString::fromStdString(l.Item).toInt();
        if (numero <= 0 || std::find(vistos.begin(), vistos.end(), numero) != vistos.end())
            continue;
        vistos.push_back(numero);
        c.itens.push_back(ItemDaLinha(grid, l, numero));
    }

    c.total = Currency::FromDouble(estado.TotalCupom);
    c.desconto = Currency::FromDouble(estado.DescontoCupom);
    c.acrescimo = Currency::FromDouble(estado.AcrescimoCupom);
    c.descontoPromocoes = Currency::FromDouble(estado.DescontoPromocaoCupom);
    c.quantidadeItens = estado.QtdItensCupom;

    for (size_t n = 0; n < c.pagamentos.size(); ++n) {
        const PagamentoVenda &p = valores.pagamentos[n];
        c.pagamentos[n] = {p.forma, Currency::FromDouble(p.valor), p.parcelas};
    }
    c.totalPagar = Currency::FromDouble(valores.totalPagar);
    c.pago = Currency::FromDouble(valores.totalizador);
    c.troco = Currency::FromDouble(valores.troco);
    c.voucherTroca = formas.VoucherTroca;
    c.valorVoucher = Currency::FromDouble(formas.ValorVoucher);

    c.consumidor = {modulo.DestCodigo,   modulo.DestNome,         modulo.DestCPF,         modulo.DestEmail,
                    modulo.DestEndereco, modulo.DestNumero,       modulo.DestComplemento, modulo.DestBairro,
                    modulo.DestCidade,   modulo.DestCodMunicipio, modulo.DestUF,          modulo.DestCEP};
    c.codVendedor = estado.CodVendedorVenda;
    c.nomeVendedor = estado.NomeVendedorVenda;
    return c;
}

} // namespace zv::sale
