#include "sale/Cupom.h"

#include "app/VariaveisModulo.h"
#include "sale/MontaNFCe.h"
#include "sale/PagamentosVenda.h"

namespace zv::sale {

using base::Currency;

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

ItemCupom ItemDoItemAtual(const app::TVariaveisModulo &v, int numero, int abastecimento) {
    ItemCupom i;
    i.numero = numero;
    i.codigo = std::to_string(v.ItemCodigo);
    i.descricao = v.ItemDescricao;
    i.quantidade = v.ItemQtde;
    i.unitario = Currency::FromDouble(v.ItemUnitario);
    i.desconto = Currency::FromDouble(v.ItemDesconto);
    i.acrescimo = Currency::FromDouble(v.ItemAcrescimo);
    i.total = Currency::FromDouble(v.ItemTotal);
    i.aliquota = v.ItemAliquota;
    i.cst = v.ItemCST;
    i.unidade = v.ItemUnidade;
    i.codBarras = v.ItemCodBarra;
    i.tamanho = v.ItemTamanho;
    i.cor = v.ItemCor;
    i.grade = v.ItemGrade != 0;
    i.grupo = v.ItemGrupo;
    i.subGrupo = v.ItemSubgrupo;
    i.custo = Currency::FromDouble(v.ItemCusto);
    i.abastecimento = abastecimento;
    if (v.ItemFiscal && v.ItemFiscal->Codigo == i.codigo)
        i.fiscal = v.ItemFiscal;
    return i;
}

ItemCupom RepeticaoDoItem(const ItemCupom &item) {
    ItemCupom r = item;
    r.desconto = r.acrescimo = Currency();
    r.descontoDoItem = r.cancelado = r.grade = false;
    r.codBarras.clear();
    r.grupo.clear();
    r.subGrupo.clear();
    r.abastecimento = 0;
    return r;
}

ConsumidorCupom ConsumidorDaVenda(const app::TVariaveisModulo &m) {
    return {m.DestCodigo,      m.DestNome,   m.DestCPF,    m.DestEmail,        m.DestEndereco, m.DestNumero,
            m.DestComplemento, m.DestBairro, m.DestCidade, m.DestCodMunicipio, m.DestUF,       m.DestCEP};
}

void Cupom::ZerarValores() {
    total = desconto = acrescimo = Currency();
    descontoPromocoes = 0;
    quantidadeItens = 0;
    proximoItem = 1;
}

void Cupom::LimparPagamentos() {
    pagamentos = {};
    voucherTroca.clear();
    valorVoucher = Currency();
}

Cupom CupomDaSessao(const Cupom &aberto, const ValoresFechamento &valores,
                    const app::TVariaveisModulo &modulo) {
    Cupom c = aberto;
    for (size_t n = 0; n < c.pagamentos.size(); ++n) {
        const PagamentoVenda &p = valores.pagamentos[n];
        c.pagamentos[n] = {p.forma, p.valor, p.parcelas};
    }
    c.totalPagar = valores.totalPagar;
    c.pago = valores.totalizador;
    c.troco = valores.troco;
    c.consumidor = ConsumidorDaVenda(modulo);
    return c;
}

} // namespace zv::sale
