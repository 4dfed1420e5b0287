/*
 * Gives GoogleTest a readable text for coupons and their items. It finds these PrintTo overloads
 * by the argument's namespace, so they must stay in zv::sale. The coupon's overload writes a
 * heading, calls the item's overload for each line, then adds consumer, payments and totals.
 * Amounts become doubles for display only.
 */
#pragma once

// How a failed comparison of coupons shows them: the members a person reads first, item by item.

#include "sale/Cupom.h"
#include "sale/NFCeEntrada.h"

#include <ostream>

namespace zv::sale {

// The total is the stored one, not worked out here, so an item whose figures disagree shows it:
// quantity 2, price 5, discount 1 and total 8 print as "2 x 5 -1 +0 = 8". The two flags appear
// only when set, and an item without fiscal data prints "-".
inline void PrintTo(const ItemCupom &i, std::ostream *os) {
    *os << "{" << i.numero << " " << i.codigo << " '" << i.descricao << "' " << i.quantidade << " x "
        << i.unitario.ToDouble() << " -" << i.desconto.ToDouble() << " +" << i.acrescimo.ToDouble() << " = "
        << i.total.ToDouble() << (i.cancelado ? " cancelado" : "") << (i.descontoDoItem ? " desconto" : "")
        << " cst " << i.cst << " aliq " << i.aliquota << " " << i.unidade << " barras " << i.codBarras
        << " grade " << i.grade << " " << i.tamanho << "/" << i.cor << " grupo " << i.grupo << "/"
        << i.subGrupo << " custo " << i.custo.ToDouble() << " abast " << i.abastecimento << " fiscal "
        << (i.fiscal ? i.fiscal->Codigo : std::string("-")) << "}";
}

inline void PrintTo(const Cupom &c, std::ostream *os) {
    *os << "Cupom " << c.numero << " total " << c.total.ToDouble() << " desc " << c.desconto.ToDouble()
        << " acres " << c.acrescimo.ToDouble() << " promo " << c.descontoPromocoes << " qtd "
        << c.quantidadeItens << " prox " << c.proximoItem << " aberto "
        << c.abertura.toString("dd/MM/yyyy HH:mm:ss").toStdString() << " digitado " << c.numeroDigitado
        << "\n";
    // Items keep the coupon's own order, one indented line each; a coupon without items goes
    // straight to the consumer.
    for (const auto &i : c.itens) {
        *os << "  ";
        PrintTo(i, os);
        *os << "\n";
    }
    *os << "  consumidor " << c.consumidor.codigo << " " << c.consumidor.nome << " " << c.consumidor.cpf
        << " | id " << c.identificacao.ConsumidorCPF << " " << c.identificacao.ConsumidorNome << " | veiculo "
        << c.veiculo.InformaPlaca << " " << c.veiculo.Placa << " | vendedor " << c.codVendedor << " "
        << c.nomeVendedor << "\n  pagamentos";
    // With no payments, nothing stands between the word "pagamentos" and the amount to pay.
    for (const auto &p : c.pagamentos)
        *os << " [" << p.forma << " " << p.valor.ToDouble() << " x" << p.parcelas << "]";
    *os << " pagar " << c.totalPagar.ToDouble() << " pago " << c.pago.ToDouble() << " troco "
        << c.troco.ToDouble() << " voucher " << c.voucherTroca << " " << c.valorVoucher.ToDouble()
        << " documento " << (c.documento ? c.documento->caminho : std::string("-")) << " tipo "
        << static_cast<int>(c.tipoDocumento);
}

} // namespace zv::sale
