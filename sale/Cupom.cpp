/*
 * Builds and resets the values a coupon is made of. An entered item becomes a coupon item through
 * ItemDaEntrada, and its discount row is derived from it by way of RepeticaoDoItem. The three
 * reset methods each clear a separate group of members, so ending a coupon takes several of them.
 * CupomDaSessao finally copies the open coupon and lays the closing panel's amounts over the copy.
 */
#include "sale/Cupom.h"

#include "sale/LocalizarProduto.h"
#include "sale/MontaNFCe.h"
#include "sale/NFCeEntrada.h"
#include "sale/PagamentosVenda.h"

namespace zv::sale {

using base::Currency;

// Comparing the fiscal columns needs the complete NFCeProduto, which the header only declares, so
// the comparisons are generated here.
bool ItemCupom::operator==(const ItemCupom &) const = default;
bool Cupom::operator==(const Cupom &) const = default;

bool Cupom::vendeDocumento() const {
    return importacao == TipoImportacao::PreVenda || importacao == TipoImportacao::Orcamento ||
           importacao == TipoImportacao::OrdemServico;
}

bool Cupom::vendeMesa() const {
    return importacao == TipoImportacao::Mesa || importacao == TipoImportacao::Comanda;
}

// The pointers lead into itens, so adding or removing items can leave them dangling.
std::vector<const ItemCupom *> Cupom::vivos() const {
    std::vector<const ItemCupom *> r;
    for (const auto &i : itens)
        if (i.vivo())
            r.push_back(&i);
    return r;
}

ItemCupom *Cupom::item(int numero) {
    for (auto &i : itens)
        if (i.numero == numero)
            return &i;
    return nullptr;
}

const ItemCupom *Cupom::item(int numero) const {
    return const_cast<Cupom *>(this)->item(numero);
}

// descontoDoItem and cancelado keep their false defaults, so the new item is live and its discount
// counts per unit.
ItemCupom ItemDaEntrada(const ItemEntrada &e, int numero, int abastecimento) {
    ItemCupom i;
    i.numero = numero;
    i.codigo = std::to_string(e.codigo);
    i.descricao = e.descricao;
    i.quantidade = e.quantidade;
    i.unitario = e.unitario;
    i.desconto = e.desconto;
    i.acrescimo = e.acrescimo;
    i.total = e.total;
    i.aliquota = e.aliquota;
    i.cst = e.cst;
    i.unidade = e.unidade;
    i.codBarras = e.codBarras;
    i.tamanho = e.tamanho;
    i.cor = e.cor;
    i.grade = e.grade;
    i.grupo = e.grupo;
    i.subGrupo = e.subGrupo;
    i.custo = Currency::FromDouble(e.custo);
    i.abastecimento = abastecimento;
    // Only the product's own fiscal columns: the documents read any other from the stock.
    if (e.fiscal && e.fiscal->Codigo == i.codigo)
        i.fiscal = e.fiscal;
    return i;
}

ItemCupom RepeticaoDoItem(const ItemCupom &item) {
    // Copies everything and then clears exceptions: a member added to ItemCupom is repeated unless
    // it is reset here too.
    ItemCupom r = item;
    r.desconto = r.acrescimo = Currency();
    r.descontoDoItem = r.cancelado = r.grade = false;
    r.codBarras.clear();
    r.grupo.clear();
    r.subGrupo.clear();
    r.abastecimento = 0;
    return r;
}

ItemCupom DescontoDoItem(const ItemCupom &item, Currency desconto) {
    ItemCupom d = RepeticaoDoItem(item);
    d.desconto = desconto;
    // An item costing 20.00 with a discount of 2.00 gives a row with total 18.00.
    d.total = item.total - desconto;
    d.cancelado = true;
    return d;
}

ConsumidorCupom ConsumidorPadrao() {
    ConsumidorCupom c = ConsumidorFinal();
    c.uf = "RJ";
    return c;
}

ConsumidorCupom ConsumidorInicial() {
    ConsumidorCupom c = ConsumidorPadrao();
    c.nome = "Consumidor Final";
    return c;
}

// The other two consumers are built on this one, so a change here reaches them unless they
// overwrite it, as they do with the state or the name.
ConsumidorCupom ConsumidorFinal() {
    ConsumidorCupom c;
    c.codigo = "000001";
    c.nome = "CONSUMIDOR FINAL";
    return c;
}

void Cupom::LimparIdentificacao() {
    identificacao = {.ConsumidorCPF = "", .ConsumidorNome = "CONSUMIDOR FINAL", .ConsumidorEndereco = ""};
    veiculo = {};
}

void Cupom::ZerarValores() {
    total = desconto = acrescimo = Currency();
    descontoPromocoes = 0;
    quantidadeItens = 0;
    // Numbering restarts while itens stays filled; unless the caller empties the list, new items
    // repeat old numbers and item() finds the first match.
    proximoItem = 1;
}

void Cupom::LimparPagamentos() {
    pagamentos = {};
    pagamentosDocumento.reset();
    voucherTroca.clear();
    valorVoucher = Currency();
}

Cupom CupomDaSessao(const Cupom &aberto, const ValoresFechamento &valores) {
    Cupom c = aberto;
    // The coupon's array sets the bound, so the panel must supply as many slots.
    for (size_t n = 0; n < c.pagamentos.size(); ++n) {
        const PagamentoVenda &p = valores.pagamentos[n];
        c.pagamentos[n] = {p.forma, p.valor, p.parcelas};
    }
    c.totalPagar = valores.totalPagar;
    c.pago = valores.totalizador;
    c.troco = valores.troco;
    return c;
}

} // namespace zv::sale
