/*
 * Lists the pending fuel deliveries and books one either as a coupon item or as a calibration. The
 * set from AbastecimentosNoCupom can be passed to AbastecimentosPendentes to hide deliveries
 * already in the coupon. In a calibration the delivery's ex goes from 0 to 2 while claimed and to
 * 1 when done, or back to 0 if the local transaction fails. The pump data and the local rows sit
 * behind separate connections, so no single commit covers both.
 */
#include "orders/Abastecimentos.h"

#include "app/Contexto.h"
#include "app/RegistroNaoFiscal.h"
#include "app/Utilitarios.h"
#include "platform/db/Query.h"
#include "sale/SaleSession.h"

#include <cmath>
#include <stdexcept>

namespace zv::orders {

using platform::db::Query;
using platform::db::Transaction;

std::vector<Abastecimento> AbastecimentosPendentes(platform::db::Conexao &posto, const std::set<int> &emUso) {
    posto.Abrir();
    std::vector<Abastecimento> r;
    Query q(posto,
            "Select bico, hora, total_Lt, total_r, combustivel, ppu, registro from abastecimentos, bicos "
            "where canal=hexa and ex=0");
    q.exec();
    while (q.next()) {
        Abastecimento a;
        a.bico = static_cast<int>(q.inteiro("bico"));
        a.hora = q.texto("hora");
        // Litres and price keep three decimals and the amount two, so 12.3456 litres become
        // 12.346. Later steps work with these rounded values.
        a.litros = std::round(q.real("total_Lt") * 1000.0) / 1000.0;
        a.total = std::round(q.real("total_r") * 100.0) / 100.0;
        a.ppu = std::round(q.real("ppu") * 1000.0) / 1000.0;
        a.combustivel = q.texto("combustivel");
        a.registro = static_cast<int>(q.inteiro("registro"));
        // A delivery in the open coupon can still have ex = 0, and this check keeps it from being
        // offered twice.
        if (!emUso.count(a.registro))
            r.push_back(a);
    }
    return r;
}

std::set<int> AbastecimentosNoCupom(const sale::SaleSession &sessao) {
    std::set<int> r;
    // Only live lines count, so a delivery whose line is no longer live drops out of the set.
    // Lines with 0 are not deliveries.
    for (const sale::ItemCupom *i : sessao.cupomAberto.vivos())
        if (i->abastecimento > 0)
            r.insert(i->abastecimento);
    return r;
}

std::string MotivoRecusa(platform::db::Conexao &local, const Abastecimento &a) {
    const std::string nome = "Abastecimento " + std::to_string(a.registro) + " (" + a.combustivel + ")";
    // Tested before the lookup, so a delivery without a price is refused without a query.
    if (a.ppu <= 0)
        return nome + " sem preço por litro.";
    Query q(local, "Select CODIGO from estoque where nome=:prod");
    // The fuel's name is the only link to the product, so estoque.nome has to match it.
    q.bind(":prod", a.combustivel).exec();
    if (!q.next())
        return nome + ": produto não cadastrado.";
    return {};
}

void RegistraAbastecimento(sale::SaleSession &sessao, const Abastecimento &a) {
    Query q(sessao.conexao(), "Select * from estoque where nome=:prod");
    q.bind(":prod", a.combustivel).exec();
    // Also guards the division by ppu below. MotivoRecusa repeats the checks to supply the
    // message.
    if (!q.next() || a.ppu <= 0)
        throw std::runtime_error(MotivoRecusa(sessao.conexao(), a));
    // The delivery is the item, nothing of an earlier lookup with it.
    sale::ItemEntrada i;
    i.descricao = q.texto("NOME");
    i.unidade = q.texto("UNIDADE");
    i.cst = q.texto("CST");
    i.aliquota = q.real("ALIQUOTA");
    i.codigo = static_cast<int>(q.inteiro("CODIGO"));
    i.codBarras = q.texto("COD_BARRA");
    // The quantity comes from the amount, not from a.litros, so that it agrees with the total:
    // 100.00 at 5.899 gives 16.952.
    i.quantidade = std::round(a.total / a.ppu * 1000.0) / 1000.0;
    i.unitario = base::Currency::FromDouble(a.ppu);
    i.total = base::Currency::FromDouble(a.total);
    // RegistraItemAbastecimento takes no arguments, so the item and the delivery number must be in
    // the session before the call.
    sessao.itemEntrada = std::move(i);
    sessao.cupom.NumAbastecimento = a.registro;
    if (const std::string motivo = sessao.posto.RegistraItemAbastecimento(); !motivo.empty())
        throw std::runtime_error(motivo);
}

Afericao GravarAfericao(app::TContexto &ctx, platform::db::Conexao &local, platform::db::Conexao &posto,
                        const Abastecimento &a, const QDateTime &agora) {
    posto.Abrir();
    auto &m = ctx.modulo;
    auto &p = ctx.principal;
    Afericao r;
    // 1. The delivery claimed: one another till sells or calibrates is refused before anything is written.
    Query reserva(posto, "update abastecimentos set ex = 2 where registro = :reg and ex = 0");
    reserva.bind(":reg", a.registro).exec();
    // The update matches only ex = 0, so when two tills ask for the same delivery one changes 1
    // row and the other 0.
    if (reserva.linhasAfetadas() != 1)
        throw std::runtime_error("Abastecimento " + std::to_string(a.registro) + " não está mais pendente.");
    // 2. The local rows, with the delivery kept as done until the concentrator marks it.
    try {
        Transaction t(local);
        Query s(local, "Select afericao from Sequencia");
        s.exec();
        // Read before the increment below, in the same transaction. With IdECF "001" and a counter
        // of 7 the code is "001AFE7", and the next calibration gets 8. A null counter is counted
        // as 0 by the update.
        const long long contador = s.next() ? s.inteiro("afericao") : 0;
        r.codigo = m.IdECF + "AFE" + std::to_string(contador);
        // The computer's clock: no fiscal printer brand this program serves has a clock to read.
        r.hora = agora.time();
        app::RegistroNaoFiscal nf;
        nf.CODIGO = r.codigo;
        nf.ECF = m.IdECF;
        nf.DATA = app::DataDoRegistro(agora, p.DataMovimento);
        nf.HORA = r.hora;
        nf.INDICE = "50";
        nf.DESCRICAO = "AFERICAO";
        nf.VALOR = base::Currency::FromDouble(a.total);
        nf.COO = std::string();
        nf.DENOMINACAO = "AF";
        nf.MOTIVO = "AFERICAO";
        nf.EX = 0;
        nf.CODVENDEDOR = p.CodOperador;
        nf.COD_OPERADOR = p.CodOperador;
        nf.COD_CAIXA = m.CodCaixa;
        app::GravarNaoFiscal(local, nf);
        // The payment row carries the calibration's code in both columns, which ties it to the
        // non-fiscal row of the same code and amount.
        Query(local,
              "insert into CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO, EX) "
              "values (:CODIGO, :COD_CUPOM, 'AFERICAO', :VALOR, 1, 'AFERICAO', 50, 0)")
            .bind(":CODIGO", r.codigo)
            .bind(":COD_CUPOM", r.codigo)
            .bind(":VALOR", a.total)
            .exec();
        Query(local, "update SEQUENCIA set AFERICAO = coalesce(AFERICAO, 0) + 1").exec();
        // Kept inside the transaction, so the pending mark exists exactly when the calibration
        // rows do.
        sale::ControlePosto::GuardaBaixaAbastecimento(local, a.registro);
        t.commit();
    } catch (...) {
        // Nothing stayed here: the delivery is pending again.
        try {
            // The test on ex = 2 undoes only a claim and leaves a delivery in another state alone.
            // An error here is swallowed so the first one reaches the caller.
            Query(posto, "update abastecimentos set ex = 0 where registro = :reg and ex = 2")
                .bind(":reg", a.registro)
                .exec();
        } catch (...) {
        }
        throw;
    }
    ctx.logs.Log("Aferição do registro: " + std::to_string(a.registro));
    // 3. The concentrator's mark after the local commit; one that fails is retried by the deliveries
    // timer (the delivery stays claimed meanwhile).
    try {
        Query(posto, "update abastecimentos set ex = 1 where registro = :reg")
            .bind(":reg", a.registro)
            .exec();
        // Runs only if the concentrator accepted its mark; otherwise the local row is not set as
        // settled.
        Query(local, "update POSTO_ABASTECIMENTO set SITUACAO = 1 where REGISTRO = :reg")
            .bind(":reg", a.registro)
            .exec();
    } catch (const std::exception &e) {
        // Logged and not thrown, because the calibration is already committed and an exception
        // would tell the caller that nothing was booked.
        ctx.logs.Log("Erro ao baixar o abastecimento " + std::to_string(a.registro) + ": " + e.what());
    }
    return r;
}

} // namespace zv::orders
