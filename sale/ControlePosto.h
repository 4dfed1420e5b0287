#pragma once

// A filling station's part of the sale: the fuel panel PN_POSTO, its link to the pump concentrator and
// the deliveries sold in the coupon. It owns the panel's rows and the link's state; the coupon it sells a
// delivery into is reached through VendaPosto.

#include "sale/ServicosVenda.h"
#include "sale/TelaPosto.h"

#include <functional>
#include <string>
#include <vector>

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

struct CouponState;
struct ItemEntrada;
struct Cupom;

// The sale a delivery goes into: the open coupon, the item being entered, and the steps that open the
// coupon, register the item and go on to the closing panel.
struct VendaPosto {
    ServicosVenda &servicos;
    const Cupom &aberto;
    ItemEntrada &item; // the item being entered, which registraItem registers
    CouponState &cupom;
    std::function<bool()> abreVenda;    // opens a coupon; true when it is open
    std::function<bool()> registraItem; // registers the item being entered; false when the printer refused it
    std::function<void()> fechaCupom;   // the closing panel
};

class ControlePosto {
public:
    explicit ControlePosto(VendaPosto venda);

    // The panel's rows, the link to the concentrator and the screen's side of it.
    std::vector<LinhaBico> bicosPosto;
    std::vector<LinhaPosto> abastecimentosPosto;
    bool ConcentradorConectado = false;
    std::string ComandoConcentrador, RespostaConcentrador;
    TelaPosto *telaPosto = nullptr;
    void DefinirTelaPosto(TelaPosto *tela) { telaPosto = tela; }

    // The screen's start at a filling station: the panel filled and shown, the polling started.
    void IniciaPosto();
    void Abastecimento1Click(); // Ctrl+A (second in menu order)
    void Button2Click();
    void grid_abastecimentoEnter();
    // Enter on grid_abastecimento: sells the selected delivery.
    void grid_abastecimentoKeyPress();
    void timer_bicoTimer();
    void timer_abastecimentoTimer();
    void timer_respostaTimer();

    // A coupon cancelled at a filling station: no delivery chosen, the panel shown again and its list
    // kept up to date.
    void ReabrePainel();

    // The concentrator's transfer area reports a failure: every nozzle shown failed; true then.
    bool ConcentradorEmFalha();
    // Queues a command to the concentrator with its answer time-out.
    void EnviaComando(const std::string &comando, int timeoutMs);
    // The link to the concentrator: "(&A)" brings its pending deliveries into POSTO_ABASTECIMENTO, "(&S)"
    // reads its nozzles. False (the link marked failed) when the concentrator cannot be reached.
    bool ExecutaComandoConcentrador(const std::string &comando);
    // The panel's rows again from POSTO_ABASTECIMENTO (pending and not in the open coupon).
    void CarregaAbastecimentosPosto();

    // After the sale was recorded at a filling station: every delivery of a live item line marked done
    // in the concentrator and in POSTO_ABASTECIMENTO, the panel's row dropped and the panel shown again
    // (a failure is logged; the sale stands).
    void BaixaAbastecimentosVendidos();
    // A delivery in a till's coupon is claimed in the concentrator (ex 2): a conditional update that only
    // one till wins, so no other till lists or sells it. "" when claimed, else why it cannot be sold.
    std::string ReservaAbastecimento(int registro);
    // The claim given back (ex 0 again): the item or the coupon was cancelled, or never registered.
    void LiberaAbastecimento(int registro);
    // The claims of the open coupon's live delivery items given back (the coupon is cancelled).
    void LiberaAbastecimentosDoCupom();
    // In the transaction that records the open coupon cancelled: its live items' deliveries kept as claims to
    // give back (POSTO_ABASTECIMENTO SITUACAO 3, never offered meanwhile), so that a stop or the concentrator
    // out of reach before LiberaAbastecimentosDoCupom leaves them to RetentaBaixasAbastecimento. Throws the
    // database's error.
    void GuardaLiberacaoAbastecimentos();
    // The item being entered (cupom.NumAbastecimento its delivery) claimed and registered; "" when it was,
    // else why not (the claim is given back when the printer refuses the item).
    std::string RegistraItemAbastecimento();
    bool RegistraItemReservado(int registro);
    // A delivery sold (or calibrated) kept as such in POSTO_ABASTECIMENTO (SITUACAO 2) until the
    // concentrator marks it, inside the caller's transaction when there is one.
    static void GuardaBaixaAbastecimento(platform::db::Conexao &local, int registro);
    // The deliveries of recorded sales that the concentrator has not marked yet (POSTO_ABASTECIMENTO
    // SITUACAO 2, never offered for sale) marked now, and the claims of cancelled coupons' deliveries not
    // given back yet (SITUACAO 3) given back; those it still cannot reach wait for the next try.
    void RetentaBaixasAbastecimento();

private:
    void carregaBicos(platform::db::Conexao &posto);
    void trazAbastecimentosPendentes(platform::db::Conexao &posto);
    void marcaFalhaBicos();
    void mostraPainel(bool mostrar);
    // The concentrator's database, opened; throws when the till has none configured.
    platform::db::Conexao &basePosto();
    platform::db::Conexao &local();
    void log(const std::string &linha);

    VendaPosto venda_;
};

} // namespace zv::sale
