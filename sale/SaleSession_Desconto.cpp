// The coupon's discount and surcharge as the items' discounts and the closing panel make them, and the
// promotions of the open coupon.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/CupomItem.h"
#include "sale/ItemDigitado.h"
#include "sale/PainelPagamento.h"
#include "sale/Promocoes.h"

#include <QString>

#include <algorithm>

namespace zv::sale {

base::Currency SaleSession::DescontosDosItens() const {
    // Only item discounts count, each the amount for its line: a price lowered at entry is already out of
    // its item's total, and its Desconto is per unit.
    base::Currency soma;
    for (const ItemCupom *i : cupomAberto.vivos())
        if (i->descontoDoItem)
            soma = ArredondaSoma(soma + i->desconto, ctx_.modulo.CasasDecimais);
    return soma;
}

void SaleSession::SomaDescontosItens() {
    cupomAberto.desconto = DescontosDosItens();
}

void SaleSession::TomaDescAcreDoPainel() {
    using base::Currency;
    const Currency desconto =
        ArredondaSoma(DescontosDosItens() + fechamento.painel.DescontoCupom, modulo().CasasDecimais);
    const Currency acrescimo = fechamento.painel.AcrescimoCupom;
    if (cupomAberto.desconto != desconto || cupomAberto.acrescimo != acrescimo)
        CupomAlterado();
    cupomAberto.desconto = desconto;
    cupomAberto.acrescimo = acrescimo;
    GuardaDescAcre(fechamento.painel.DescontoCupom, fechamento.painel.AcrescimoCupom);
}

void SaleSession::GuardaDescAcre(base::Currency desconto, base::Currency acrescimo) {
    try {
        temp.GuardaDescAcre({desconto, acrescimo});
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao guardar o desconto e o acréscimo do cupom: ") + e.what());
    }
}

// --- Promotions ----------------------------------------------------------------------------------------

void SaleSession::AplicaPromocoes() {
    std::vector<Promocao> promocoes;
    try {
        promocoes = LerPromocoes(conexao(), relogio().Agora());
    } catch (const std::exception &e) {
        cupomAberto.descontoPromocoes = 0;
        ctx_.logs.Log(std::string("Erro ao ler as promoções: ") + e.what());
        return;
    }
    AplicaPromocoes(promocoes);
}

void SaleSession::AplicaPromocoes(const std::vector<Promocao> &promocoes) {
    cupomAberto.descontoPromocoes = 0;
    auto log = [this](const std::string &texto) { ctx_.logs.Log(texto); };
    try {
        const double total = cupomAberto.total.ToDouble();
        const CupomPromocao c{!QString::fromStdString(cupomAberto.consumidor.cpf).trimmed().isEmpty(), total};
        // Never more than the items are worth once their own discounts are out.
        cupomAberto.descontoPromocoes =
            std::min(SomaPromocoes(promocoes, cupomAberto.itens, c, log), std::max(0.0, total));
    } catch (const std::exception &e) {
        log(std::string("Erro ao ler as promoções: ") + e.what());
    }
}

} // namespace zv::sale
