// A filling station: the fuel panel PN_POSTO, its link to the pump concentrator, and the deliveries sold
// in the coupon.

#include "sale/ControlePosto.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frmmodulo.h"
#include "platform/db/Query.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/LocalizarProduto.h"

#include <QString>

#include <cmath>
#include <set>

namespace zv::sale {

using platform::db::Query;
using platform::db::Transaction;

namespace {

// QString::number always writes a point and no thousands separator, so swapping the point is
// enough for the Brazilian form: numero(12.5, 3) gives "12,500".
std::string numero(double v, int casas) {
    return QString::number(v, 'f', casas).replace('.', ',').toStdString();
}

// The deliveries of the coupon's live items.
std::vector<int> abastecimentosDoCupom(const Cupom &aberto) {
    // An item with abastecimento 0 did not come from a pump and is left out. The numbers are the
    // concentrator's (REGISTRO), not the till's own CODIGO.
    std::vector<int> registros;
    for (const ItemCupom *i : aberto.vivos())
        if (i->abastecimento > 0)
            registros.push_back(i->abastecimento);
    return registros;
}

// A delivery's row in POSTO_ABASTECIMENTO set to that state, made when the till has none for it.
void marcaAbastecimentoLocal(platform::db::Conexao &local, int registro, int situacao) {
    // The row is matched by the concentrator's number. SITUACAO is 0 while the delivery is
    // offered, 1 when it is closed here, 2 when it is sold but not yet marked on the concentrator,
    // and 3 when its claim is still to be given back.
    Query atualiza(local, "update POSTO_ABASTECIMENTO set SITUACAO = :sit where REGISTRO = :reg");
    atualiza.bind(":sit", situacao).bind(":reg", registro).exec();
    if (atualiza.linhasAfetadas() > 0)
        return;
    // No row was touched, so one is made with just its key, number and state. That is enough for
    // RetentaBaixasAbastecimento, which looks up nothing else. With 41 as the highest CODIGO the
    // new row gets 42.
    Query m(local, "select max(CODIGO) as C from POSTO_ABASTECIMENTO");
    m.exec();
    Query(local, "insert into POSTO_ABASTECIMENTO (CODIGO, REGISTRO, SITUACAO) values (:C, :reg, :sit)")
        .bind(":C", (m.next() ? m.inteiro("C") : 0) + 1)
        .bind(":reg", registro)
        .bind(":sit", situacao)
        .exec();
}

} // namespace

ControlePosto::ControlePosto(VendaPosto venda) : venda_(std::move(venda)) {}

// Throws when no station database is configured or when it cannot open. The callers in this class
// call it inside a try, so a link that is down becomes a log line, a message or a later retry.
platform::db::Conexao &ControlePosto::basePosto() {
    auto *posto = venda_.servicos.contexto().frmmodulo->conexao_posto.get();
    if (!posto)
        throw platform::db::EBancoDados("Base do posto não configurada.");
    posto->Abrir();
    return *posto;
}

platform::db::Conexao &ControlePosto::local() {
    return venda_.servicos.contexto().frmmodulo->Local();
}

void ControlePosto::log(const std::string &linha) {
    venda_.servicos.contexto().logs.Log(linha);
}

void ControlePosto::mostraPainel(bool mostrar) {
    // telaPosto may be null: the lists and states are kept all the same, and only the drawing is
    // skipped.
    if (telaPosto)
        telaPosto->MostrarPainel(mostrar);
}

void ControlePosto::ReabrePainel() {
    // Forgets the delivery picked on the panel. Otherwise the next finished sale would still find
    // RegistroAbastecimento set and close that row in BaixaAbastecimentosVendidos.
    auto &v = venda_.servicos.contexto().modulo;
    v.LinhaAbastecimento = 0;
    v.RegistroAbastecimento = 0;
    venda_.servicos.tela().Timer("timer_abastecimento", true);
    mostraPainel(true);
}

// --- The concentrator's link ----------------------------------------------------------------------------

bool ControlePosto::ExecutaComandoConcentrador(const std::string &comando) {
    // Runs the command at once against the station's database, with no wait for an answer. An
    // error from either database, the station's or the till's, ends as "ERRO", a failed status on
    // the panel and false; nothing is thrown to the timers.
    try {
        // The connection is opened whatever the command, so one that matches neither branch below
        // still tests the link.
        auto &posto = basePosto();
        if (comando == "(&S)") {
            carregaBicos(posto);
        } else if (comando == "(&A)") {
            trazAbastecimentosPendentes(posto);
            CarregaAbastecimentosPosto();
        }
        // Cleared only on success. A failed command keeps its name here, which is what
        // timer_respostaTimer looks at.
        ComandoConcentrador.clear();
        RespostaConcentrador = "OK";
        if (telaPosto)
            telaPosto->StatusConexao(true, "CONECTADO");
        return true;
    } catch (const std::exception &e) {
        log("Erro no concentrador " + comando + ": " + e.what());
        RespostaConcentrador = "ERRO";
        if (telaPosto)
            telaPosto->StatusConexao(false, "FALHA");
        return false;
    }
}

void ControlePosto::carregaBicos(platform::db::Conexao &posto) {
    Query q(posto, "select bico, hexa, combustivel, bomba, tanque from bicos order by bico");
    q.exec();
    // Emptied only once the query has run, so a query that throws leaves the nozzles already shown
    // in place. Reloading sets them all to "LIVRE", which also wipes the "FALHA" put there by
    // marcaFalhaBicos.
    bicosPosto.clear();
    while (q.next())
        bicosPosto.push_back({q.texto("tanque"), q.texto("bomba"), q.texto("bico"), "LIVRE", q.texto("hexa"),
                              q.texto("bico")});
    if (telaPosto)
        telaPosto->MostrarBicos(bicosPosto);
}

// Pending deliveries come in once each; those the concentrator no longer holds as pending (sold through
// the deliveries window, calibrated) leave the panel.
void ControlePosto::trazAbastecimentosPendentes(platform::db::Conexao &posto) {
    // The numbers the concentrator reports as pending in this pass; the closing step at the end
    // compares the till's open rows with them.
    std::set<int> pendentes;
    // Only ex = 0 is read, so a delivery claimed by a till (2) or sold (1) is missing here. So is
    // one whose canal matches no nozzle's hexa.
    Query q(posto, "select a.registro, a.data, a.hora, a.total_lt, a.total_r, a.ppu, a.encerrante, "
                   "b.bico, b.bomba, b.tanque, b.combustivel from abastecimentos a, bicos b where "
                   "a.canal = b.hexa and a.ex = 0 order by a.id");
    q.exec();
    auto &local = this->local();
    // New, reopened and closed rows are committed together at the end, so the panel is not loaded
    // from a half-updated table.
    Transaction t(local);
    while (q.next()) {
        const int registro = static_cast<int>(q.inteiro("registro"));
        // Noted before the row is looked up, so that deliveries the till already knows count as
        // pending too. Without this the last step would close them.
        pendentes.insert(registro);
        Query existe(local, "select CODIGO, SITUACAO from POSTO_ABASTECIMENTO where REGISTRO = :REG");
        existe.bind(":REG", registro).exec();
        // Only state 1 goes back to 0. States 2 and 3 still owe the concentrator an update and are
        // left to RetentaBaixasAbastecimento; reopening a 2 would offer a sold delivery again.
        if (existe.next()) {
            // Pending again (its coupon was cancelled here or on another till): offered again.
            if (existe.inteiro("SITUACAO") == 1)
                Query(local, "update POSTO_ABASTECIMENTO set SITUACAO = 0 where CODIGO = :C")
                    .bind(":C", existe.inteiro("CODIGO"))
                    .exec();
            continue;
        }
        // The fuel is tied to a product by its exact name. With no match the delivery still comes
        // in, with an empty product code, and the panel can show it.
        Query prod(local, "select CODIGO from ESTOQUE where NOME = :NOME");
        prod.bind(":NOME", q.texto("combustivel")).exec();
        const std::string codProduto = prod.next() ? prod.texto("CODIGO") : std::string();
        Query m(local, "select max(CODIGO) as C from POSTO_ABASTECIMENTO");
        m.exec();
        // Read again for each new delivery, so it counts the rows inserted earlier in this
        // transaction: after 41 come 42, then 43.
        const long long codigo = (m.next() ? m.inteiro("C") : 0) + 1;
        // The concentrator gives only the meter's reading after the delivery; the one before is
        // that minus the litres. A reading of 1500.25 after 20 litres is stored as EI "1480,250"
        // and EF "1500,250", both as text.
        const double litros = q.real("total_lt"), encerrante = q.real("encerrante");
        Query(local,
              "insert into POSTO_ABASTECIMENTO (CODIGO, REGISTRO, COD_PRODUTO, SITUACAO, DATA, HORA, "
              "BOMBA, BICO, TANQUE, COMBUSTIVEL, QTDE, UNITARIO, TOTAL, EI, EF) values (:CODIGO, :REG, "
              ":PROD, 0, :DATA, :HORA, :BOMBA, :BICO, :TANQUE, :COMB, :QTDE, :UNIT, :TOTAL, :EI, :EF)")
            .bind(":CODIGO", codigo)
            .bind(":REG", registro)
            .bind(":PROD", codProduto)
            .bind(":DATA", QVariant(QDateTime(q.value("data").toDate(), QTime(0, 0))))
            .bind(":HORA", q.value("hora"))
            .bind(":BOMBA", q.inteiro("bomba"))
            .bind(":BICO", q.inteiro("bico"))
            .bind(":TANQUE", q.inteiro("tanque"))
            .bind(":COMB", q.texto("combustivel"))
            .bind(":QTDE", litros)
            .bind(":UNIT", q.real("ppu"))
            .bind(":TOTAL", q.real("total_r"))
            .bind(":EI", numero(encerrante - litros, 3))
            .bind(":EF", numero(encerrante, 3))
            .exec();
    }
    Query abertos(local, "select CODIGO, REGISTRO from POSTO_ABASTECIMENTO where SITUACAO = 0");
    abertos.exec();
    // The codes are collected first and updated afterwards, so the table is not changed while its
    // open rows are being read.
    std::vector<long long> baixados;
    // A delivery claimed by a till, this one included, is closed here as well, since its ex is 2.
    // If the claim is given back, ex returns to 0 and the next pass takes the row from 1 to 0,
    // offering it again.
    while (abertos.next())
        if (!pendentes.count(static_cast<int>(abertos.inteiro("REGISTRO"))))
            baixados.push_back(abertos.inteiro("CODIGO"));
    for (long long c : baixados)
        Query(local, "update POSTO_ABASTECIMENTO set SITUACAO = 1 where CODIGO = :C").bind(":C", c).exec();
    t.commit();
}

void ControlePosto::CarregaAbastecimentosPosto() {
    // A delivery in the open coupon can still have state 0 in the till's table until the next
    // "(&A)" pass, so it is hidden by number to keep it from being picked twice.
    const auto doCupom = abastecimentosDoCupom(venda_.aberto);
    const std::set<int> noCupom(doCupom.begin(), doCupom.end());
    abastecimentosPosto.clear();
    Query q(local(), "select * from POSTO_ABASTECIMENTO where SITUACAO = 0 order by CODIGO");
    q.exec();
    while (q.next()) {
        const int registro = static_cast<int>(q.inteiro("REGISTRO"));
        if (noCupom.count(registro))
            continue;
        // The row holds display text only. A sale reads the stored figures again by codigo, so
        // rounding for the panel does not reach the coupon.
        LinhaPosto l;
        l.data = q.value("DATA").toDateTime().toString(QStringLiteral("dd/MM/yyyy")).toStdString();
        l.hora = q.value("HORA").toTime().toString(QStringLiteral("hh:mm:ss")).toStdString();
        l.bomba = q.texto("BOMBA");
        l.bico = q.texto("BICO");
        l.produto = q.texto("COMBUSTIVEL");
        l.qtde = numero(q.real("QTDE"), 3);
        l.unitario = numero(q.real("UNITARIO"), 3);
        l.total = numero(q.real("TOTAL"), 2);
        l.ei = q.texto("EI");
        l.ef = q.texto("EF");
        l.codigo = q.texto("CODIGO");
        l.tanque = q.texto("TANQUE");
        l.registro = registro;
        abastecimentosPosto.push_back(std::move(l));
    }
    if (telaPosto)
        telaPosto->MostrarAbastecimentos(abastecimentosPosto);
}

void ControlePosto::EnviaComando(const std::string &comando, int timeoutMs) {
    // Set before the command runs, since a successful run clears it. The command finishes inside
    // this call, and its result is read from RespostaConcentrador, not returned.
    ComandoConcentrador = comando;
    venda_.servicos.tela().Timer("timer_resposta", true, timeoutMs);
    ExecutaComandoConcentrador(comando);
}

namespace {

// The concentrator's program writes "2" on the clipboard when its link failed; an empty clipboard
// counts as "1".
std::string estadoAreaTransferencia(TelaPosto *tela) {
    // With no panel, or when the clipboard cannot be read, the answer is "1" too, so only an
    // explicit "2" is taken as a failure.
    try {
        const std::string texto = tela ? tela->AreaTransferencia() : std::string();
        return texto.empty() ? std::string("1") : texto;
    } catch (const std::exception &) {
        return "1";
    }
}

} // namespace

void ControlePosto::marcaFalhaBicos() {
    // Only the copy in memory changes. The mark stays until a successful "(&S)" loads the nozzles
    // again.
    for (auto &b : bicosPosto)
        b.status = "FALHA";
    if (telaPosto) {
        telaPosto->StatusConexao(false, "FALHA");
        telaPosto->MostrarBicos(bicosPosto);
    }
}

bool ControlePosto::ConcentradorEmFalha() {
    // More than a test: when it answers true it has already marked the nozzles and the panel as
    // failed, so callers need only stop.
    if (estadoAreaTransferencia(telaPosto) != "2")
        return false;
    marcaFalhaBicos();
    return true;
}

void ControlePosto::timer_bicoTimer() {
    if (!ConcentradorConectado)
        return;
    if (ConcentradorEmFalha())
        return;
    EnviaComando("(&S)", 1000);
}

void ControlePosto::timer_abastecimentoTimer() {
    if (!ConcentradorConectado)
        return;
    if (ConcentradorEmFalha()) {
        RespostaConcentrador = "ERRO";
        return;
    }
    // Runs before the pending deliveries are read. A claim given back here has ex 0 by the time
    // "(&A)" looks, so the delivery returns to the panel on this same tick.
    RetentaBaixasAbastecimento();
    EnviaComando("(&A)", 1000);
}

void ControlePosto::timer_respostaTimer() {
    // Works as a one-shot: it switches itself off, and EnviaComando starts it again with the next
    // command.
    venda_.servicos.tela().Timer("timer_resposta", false);
    // A command that succeeded has already been cleared, so finding "(&I)" here means it got no
    // good answer. Other commands report their own failure in ExecutaComandoConcentrador.
    if (ComandoConcentrador != "(&I)")
        return;
    RespostaConcentrador = "ERRO";
    marcaFalhaBicos();
}

// --- The panel -------------------------------------------------------------------------------------------

void ControlePosto::IniciaPosto() {
    if (!venda_.servicos.contexto().modulo.HabPosto)
        return;
    // Set whether or not the two commands below succeed. It lets the timers work, so a link that
    // is down at the start is tried again on later ticks.
    ConcentradorConectado = true;
    ExecutaComandoConcentrador("(&S)");
    ExecutaComandoConcentrador("(&A)");
    venda_.servicos.tela().Timer("timer_bico", true);
    venda_.servicos.tela().Timer("timer_abastecimento", true);
    Abastecimento1Click();
}

void ControlePosto::Abastecimento1Click() {
    auto &m = venda_.servicos.contexto().modulo;
    if (!m.HabPosto) {
        venda_.servicos.dialogos().CaixaMensagem(
            "Atendimento não permitido!\rOs abastecimentos são de caixa de posto de combustível. Para "
            "usá-los, "
            "ative HAB_POSTO (0) nos parâmetros deste caixa e abra o programa de novo.",
            "Erro", platform::ui::InfoDialogo::Tipo::Erro);
        return;
    }
    // The mode outlasts the panel: Button2Click hides the panel but does not turn this off.
    m.ModoPosto = true;
    venda_.servicos.tela().HabilitarMenu(MenuVenda::OrdemServico, false);
    venda_.servicos.tela().MostrarMenu(MenuVenda::OrdemServico, false);
    mostraPainel(true);
}

void ControlePosto::Button2Click() {
    mostraPainel(false);
    venda_.servicos.tela().FocarEntrada();
}

void ControlePosto::grid_abastecimentoEnter() {
    venda_.servicos.tela().MenuAtivo("pop_principal");
}

void ControlePosto::grid_abastecimentoKeyPress() {
    const int linha = telaPosto ? telaPosto->LinhaSelecionada() : -1;
    // Covers a missing panel, no selection, and a selected line past the end of a list that has
    // since become shorter.
    if (linha < 0 || linha >= static_cast<int>(abastecimentosPosto.size()))
        return;
    // A copy, because it is still used after the coupon opens and the item is registered. A
    // reference would dangle if the list were reloaded in between.
    const LinhaPosto escolhida = abastecimentosPosto[static_cast<size_t>(linha)];
    auto &s = venda_.servicos;
    auto &v = s.contexto().modulo;
    // The delivery as stored: a price of 0 or a fuel no product has cannot be sold; it stays pending.
    Query q(local(),
            "select posto_abastecimento.*, estoque.nome produto, estoque.unidade, estoque.cst, "
            "estoque.aliquota, estoque.cod_barra from posto_abastecimento left join estoque on "
            "posto_abastecimento.cod_produto = estoque.codigo where posto_abastecimento.situacao = 0 "
            "and posto_abastecimento.codigo = :codigo");
    q.bind(":codigo", QString::fromStdString(escolhida.codigo).toLongLong()).exec();
    // The row is no longer open, for instance because a timer pass closed it after the panel was
    // drawn. Nothing has been claimed yet, so there is nothing to undo.
    if (!q.next())
        return;
    const std::string nome =
        "Abastecimento " + std::to_string(escolhida.registro) + " (" + escolhida.produto + ")";
    // The left join keeps a delivery without a product, so an empty product name tells that case
    // apart from a delivery that is gone.
    if (q.isNull("produto")) {
        s.dialogos().CaixaMensagem(nome + ": produto não cadastrado.", "Atenção",
                                   platform::ui::InfoDialogo::Tipo::Aviso);
        return;
    }
    if (q.real("UNITARIO") <= 0) {
        s.dialogos().CaixaMensagem(nome + " sem preço por litro.", "Atenção",
                                   platform::ui::InfoDialogo::Tipo::Aviso);
        return;
    }

    // Claimed before the coupon opens: a delivery another till is selling opens no coupon here.
    const int registro = static_cast<int>(q.inteiro("REGISTRO"));
    if (const std::string motivo = ReservaAbastecimento(registro); !motivo.empty()) {
        s.dialogos().CaixaMensagem(motivo, "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
        // Reads the concentrator again so that a delivery taken elsewhere leaves this panel at
        // once, without waiting for the timer.
        ExecutaComandoConcentrador("(&A)");
        return;
    }

    mostraPainel(false);
    s.Imprime_display("Iniciando impressão do Abastecimento!", Cor::Branco);
    s.bloqueio().Bloquear(true);
    bool aberto = false;
    // From here the claim is held. Both ways of failing to open, an exception and a false, must
    // unlock the input and give the claim back; otherwise ex would stay 2 and no till would be
    // offered the delivery.
    try {
        aberto = venda_.abreVenda();
    } catch (...) {
        s.bloqueio().Bloquear(false);
        LiberaAbastecimento(registro);
        throw;
    }
    if (!aberto) {
        s.Imprime_display("ERRO AO ABRIR O CUPOM!", Cor::Vermelho);
        s.bloqueio().Bloquear(false);
        LiberaAbastecimento(registro);
        return;
    }
    s.bloqueio().Bloquear(false);
    v.LinhaAbastecimento = linha;
    // The delivery is the item, nothing of an earlier lookup with it.
    ItemEntrada item;
    item.descricao = q.texto("produto");
    item.unidade = q.texto("unidade");
    item.cst = q.texto("cst");
    item.aliquota = q.real("aliquota");
    item.codigo = static_cast<int>(QString::fromStdString(q.texto("COD_PRODUTO")).toLongLong());
    item.codBarras = q.texto("cod_barra");
    // Quantity and price keep three decimals and the total two. The total is the stored one, not
    // recalculated: 20.123 litres at 5.899 would round to 118.71, while the pump may have charged
    // 118.70, and the coupon must match the pump.
    item.quantidade = std::round(q.real("QTDE") * 1000.0) / 1000.0;
    item.unitario = base::Currency::FromDouble(std::round(q.real("UNITARIO") * 1000.0) / 1000.0);
    item.total = base::Currency::FromDouble(std::round(q.real("TOTAL") * 100.0) / 100.0);
    venda_.item = std::move(item);
    // The concentrator's number goes with the item: the finished sale marks the delivery there too.
    venda_.cupom.NumAbastecimento = registro;
    // A refused item has already had its claim given back inside this call, so only the closing
    // panel is skipped.
    if (!RegistraItemReservado(registro))
        return;
    // Despite its name this holds the till's CODIGO, not the concentrator's REGISTRO;
    // BaixaAbastecimentosVendidos searches by it. It is set only once the item is registered, so a
    // refused delivery is not closed by a later sale.
    v.RegistroAbastecimento = static_cast<int>(QString::fromStdString(escolhida.codigo).toLongLong());
    v.RefAbastecimento = "Bomba" + escolhida.bomba + "Bico" + escolhida.bico + "EI" +
                         app::SomenteNumeros(app::CompletaZeros(escolhida.ei, 6)) + "EF" +
                         app::SomenteNumeros(app::CompletaZeros(escolhida.ef, 6));
    venda_.fechaCupom();
}

// --- The finished sale -----------------------------------------------------------------------------------

void ControlePosto::BaixaAbastecimentosVendidos() {
    auto &v = venda_.servicos.contexto().modulo;
    if (!v.HabPosto)
        return;
    // Kept first as sold and waiting for the concentrator's mark: one it cannot take now is marked by
    // the deliveries timer later, and never offered for sale meanwhile.
    for (int registro : abastecimentosDoCupom(venda_.aberto)) {
        // Caught one by one: a delivery that cannot be recorded is logged and the others still
        // are, since the sale itself is already finished.
        try {
            GuardaBaixaAbastecimento(local(), registro);
        } catch (const std::exception &e) {
            log("Erro ao baixar o abastecimento " + std::to_string(registro) + ": " + e.what());
        }
    }
    // Tries the concentrator straight away. When it answers, the rows just set to 2 go to 1 here,
    // and the timer has nothing left to do for them.
    RetentaBaixasAbastecimento();
    auto &tela = venda_.servicos.tela();
    if (v.RegistroAbastecimento > 0) {
        // Stopped while the panel's list is trimmed and the selection reset, then started again
        // below.
        tela.Timer("timer_abastecimento", false);
        try {
            // The condition on situacao 0 matters: a row still at 2 is waiting for the
            // concentrator's mark, and turning it to 1 here would drop it from the retries.
            Query(local(),
                  "update posto_abastecimento set situacao = 1 where codigo = :codigo and situacao = 0")
                .bind(":codigo", v.RegistroAbastecimento)
                .exec();
        } catch (const std::exception &e) {
            log(std::string("Erro ao baixar o abastecimento do painel: ") + e.what());
        }
        const std::string codigo = std::to_string(v.RegistroAbastecimento);
        std::erase_if(abastecimentosPosto, [&](const LinhaPosto &p) { return p.codigo == codigo; });
        if (telaPosto)
            telaPosto->MostrarAbastecimentos(abastecimentosPosto);
        v.RegistroAbastecimento = 0;
        v.LinhaAbastecimento = 0;
        tela.Timer("timer_abastecimento", true);
    }
    if (ConcentradorConectado)
        mostraPainel(true);
}

// --- Claims on the concentrator --------------------------------------------------------------------------

void ControlePosto::GuardaBaixaAbastecimento(platform::db::Conexao &local, int registro) {
    // Finding the row missing takes an update, a read of the highest code and an insert; the
    // transaction makes them one step.
    platform::db::TransacaoUnidade t(local);
    marcaAbastecimentoLocal(local, registro, 2);
    t.commit();
}

std::string ControlePosto::ReservaAbastecimento(int registro) {
    const std::string nome = "Abastecimento " + std::to_string(registro);
    try {
        // The test and the change are one statement, so two tills cannot both win. The first turns
        // ex from 0 to 2 and affects one row; the second finds no row with ex 0, affects none and
        // gets the message at the end.
        Query q(basePosto(), "update abastecimentos set ex = 2 where registro = :reg and ex = 0");
        q.bind(":reg", registro).exec();
        if (q.linhasAfetadas() == 1)
            return {};
    } catch (const std::exception &e) {
        log("Erro ao reservar o abastecimento " + std::to_string(registro) + ": " + e.what());
        // An unreachable concentrator refuses the sale as well: without the claim, another till
        // could be selling the same delivery.
        return nome + " não pôde ser reservado no concentrador: " + e.what();
    }
    return nome + " já está em venda em outro caixa ou já foi baixado.";
}

void ControlePosto::LiberaAbastecimento(int registro) {
    // Call it only for a claim this till won: ex = 2 does not say whose it is. A delivery already
    // at 1 is untouched. The concentrator goes first, so if it fails the local row keeps its 3 and
    // RetentaBaixasAbastecimento tries again.
    try {
        Query(basePosto(), "update abastecimentos set ex = 0 where registro = :reg and ex = 2")
            .bind(":reg", registro)
            .exec();
        // Given back: no longer left to the retries (a cancelled coupon's delivery).
        Query(local(), "update POSTO_ABASTECIMENTO set SITUACAO = 0 where REGISTRO = :reg and SITUACAO = 3")
            .bind(":reg", registro)
            .exec();
    } catch (const std::exception &e) {
        log("Erro ao liberar o abastecimento " + std::to_string(registro) + ": " + e.what());
    }
}

void ControlePosto::GuardaLiberacaoAbastecimentos() {
    // Must come before LiberaAbastecimentosDoCupom and while the coupon still has its live items,
    // as both read them. A stop between the two then leaves state 3 as a reminder. Errors are not
    // caught here and reach the caller.
    for (int registro : abastecimentosDoCupom(venda_.aberto))
        marcaAbastecimentoLocal(local(), registro, 3);
}

void ControlePosto::LiberaAbastecimentosDoCupom() {
    for (int registro : abastecimentosDoCupom(venda_.aberto))
        LiberaAbastecimento(registro);
}

// The item of a claimed delivery: a delivery whose item is not registered goes back to the pumps' list.
bool ControlePosto::RegistraItemReservado(int registro) {
    bool registrado = false;
    try {
        registrado = venda_.registraItem();
    } catch (...) {
        LiberaAbastecimento(registro);
        throw;
    }
    if (!registrado)
        LiberaAbastecimento(registro);
    return registrado;
}

std::string ControlePosto::RegistraItemAbastecimento() {
    // The caller must have put the concentrator's number in NumAbastecimento beforehand. An empty
    // return means claimed and registered; otherwise the text is for the operator.
    const int registro = venda_.cupom.NumAbastecimento;
    if (std::string motivo = ReservaAbastecimento(registro); !motivo.empty()) {
        // Cleared so that the next item entered does not carry the number of a delivery that was
        // not sold.
        venda_.cupom.NumAbastecimento = 0;
        return motivo;
    }
    if (RegistraItemReservado(registro))
        return {};
    venda_.cupom.NumAbastecimento = 0;
    return "Abastecimento " + std::to_string(registro) + " não registrado: a impressora recusou o item.";
}

void ControlePosto::RetentaBaixasAbastecimento() {
    // Both lists are read in full before anything is updated. If reading fails, nothing has
    // changed and the next tick starts over.
    std::vector<int> pendentes, liberar;
    try {
        Query l(local(), "select REGISTRO from POSTO_ABASTECIMENTO where SITUACAO = 3 order by CODIGO");
        l.exec();
        while (l.next())
            liberar.push_back(static_cast<int>(l.inteiro("REGISTRO")));
        Query q(local(), "select REGISTRO from POSTO_ABASTECIMENTO where SITUACAO = 2 order by CODIGO");
        q.exec();
        while (q.next())
            pendentes.push_back(static_cast<int>(q.inteiro("REGISTRO")));
    } catch (const std::exception &e) {
        log(std::string("Erro ao ler os abastecimentos a baixar: ") + e.what());
        return;
    }
    // A cancelled coupon's deliveries whose claims a stop or the concentrator out of reach kept.
    for (int registro : liberar) {
        try {
            // The concentrator is updated before the till's row. A stop between the two leaves the
            // 3 in place and the step is repeated; the other way round, the claim would be
            // forgotten while ex stayed 2.
            Query(basePosto(), "update abastecimentos set ex = 0 where registro = :reg and ex = 2")
                .bind(":reg", registro)
                .exec();
            Query(local(),
                  "update POSTO_ABASTECIMENTO set SITUACAO = 0 where REGISTRO = :reg and SITUACAO = 3")
                .bind(":reg", registro)
                .exec();
        } catch (const std::exception &e) {
            log("Erro ao liberar o abastecimento " + std::to_string(registro) + ": " + e.what());
            // The first failure ends the whole pass, including the sold deliveries below, so a
            // link that is down is not tried once per delivery.
            return;
        }
    }
    for (int registro : pendentes) {
        try {
            // Unlike the release above, this has no condition on ex: the sale is final, so the
            // delivery is marked sold whatever state the concentrator shows. Repeating it after a
            // stop just writes 1 again.
            Query(basePosto(), "update abastecimentos set ex = 1 where registro = :reg")
                .bind(":reg", registro)
                .exec();
            Query(local(), "update POSTO_ABASTECIMENTO set SITUACAO = 1 where REGISTRO = :reg")
                .bind(":reg", registro)
                .exec();
        } catch (const std::exception &e) {
            log("Erro ao baixar o abastecimento " + std::to_string(registro) + ": " + e.what());
            return; // the concentrator is out of reach: the others wait for the next try too
        }
    }
}

} // namespace zv::sale
