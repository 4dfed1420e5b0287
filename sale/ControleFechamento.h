#pragma once

// The closing of the coupon (F3) and its payment panel: the amount to pay, the coupon's discount or
// surcharge typed in the panel, the three payment forms with their amounts, instalments and change, the
// exchange voucher taken as payment, and the confirmation handed to the sale. It owns the panel's values
// and the marks of its focus moves; the coupon it closes is reached through VendaFechamento, the
// supervisor panel and the sale's records stay the session's.

#include "sale/PagamentosVenda.h"
#include "sale/PainelPagamento.h"
#include "sale/RecoveryStore.h"
#include "sale/ServicosVenda.h"
#include "sale/TelaPainelFechamento.h"

#include "fiscal/base/Currency.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zv::app {
class TContexto;
class Tfrmmodulo;
struct TVariaveisModulo;
} // namespace zv::app

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

class ControleCartoes;
class NotaPendente;
struct CouponState;
struct Cupom;

// The steps of the sale around the closing that it runs (the session's).
class PassosFechamento {
public:
    // The payment-form names of the panel's combos.
    virtual std::vector<std::string> NomesFormasPagamento() const = 0;
    // True (told on the display) while the coupon's note keeps its items, discounts or payments.
    virtual bool DocumentoSendoEmitido(bool pagamento = false) = 0;
    virtual bool CupomPresoAoDocumento() const = 0;
    virtual bool CupomPresoAosCartoes(bool avisar) = 0;
    virtual base::Currency DescontosDosItens() const = 0;
    virtual void SomaDescontosItens() = 0;
    virtual void TomaDescAcreDoPainel() = 0;
    virtual void GuardaDescAcre(base::Currency desconto, base::Currency acrescimo) = 0;
    // The supervisor panel opened in a mode; its answer comes back through the controller.
    virtual void AbrePainelSenha(const std::string &modo) = 0;
    virtual void CupomAlterado() = 0;
    // The refusal CONFIRMAR shows while the open coupon's note is cancelled at the authority; empty when
    // the sale may go on.
    virtual std::string NotaDoCupomCancelada() = 0;
    // The open coupon is part of a document whose import was undone, or holds items of a document this till
    // does not hold claimed: it can only be cancelled.
    virtual bool ImportacaoDesfeita() const = 0;
    // The sale confirmed with the panel's amounts; true when it was recorded.
    virtual bool ConfirmarFechamento(const ValoresFechamento &valores, int tipoDescAcre) = 0;
    // The vehicle data window, after "Deseja Informar Placa?" was answered yes.
    virtual void AbreJanelaPlaca() = 0;

protected:
    ~PassosFechamento() = default;
};

// The sale the closing works on: the open coupon as the session holds it, and the areas whose state
// decides what the panel may do (a note under way, cards under way).
struct VendaFechamento {
    ServicosVenda &servicos;
    PassosFechamento &passos;
    Cupom &aberto;
    CouponState &cupom;
    RecoveryStore &temp;
    NotaPendente &notaPendente;
    ControleCartoes &cartoes;
};

class ControleFechamento {
public:
    explicit ControleFechamento(VendaFechamento venda);

    // Supervisor panel mode (the panel's title text) of the coupon discount or surcharge.
    static constexpr const char *kModoDescAcresCupom = "Desc/Acresc Cupom";

    // The panel's values: amount to pay, discount field, the three forms, sum and change. LerPainel
    // copies what the screen holds into them and the chosen payments into the open coupon's; the
    // confirmation reads both (and the coupon's discount and surcharge).
    PainelPagamento painel;
    bool EditandoDescAcres = false;
    TelaPainelFechamento *telaPainel = nullptr;
    bool painelAberto = false; // the panel is shown (kept also without a screen)
    bool VoltarFormas = false; // a refused form's combo is taking the focus back
    void DefinirTelaPainel(TelaPainelFechamento *tela) { telaPainel = tela; }
    void LerPainel();
    // The confirmation's amounts as the panel holds them (its values and the chosen payments).
    ValoresFechamento ValoresDoPainel() const;

    // --- Keys -------------------------------------------------------------------------------------------
    void FecharCupom1Click(); // F3
    void I1Click();           // Ctrl+Shift+Y: the exchange voucher's field
    // The panel's pop-up menu.
    void Voltar1Click();             // F11
    void F1Click();                  // F1
    void FinalizarForma14Click();    // F2
    void FinalizarForma13Click();    // F3
    void FinalizarForma12Click();    // F4
    void FinalizarForma11Click();    // F5
    void DescontoouAcrscimo1Click(); // F6
    void Cancelar1Click();           // Esc
    void bt_confirmar_fechamentoClick();
    void bt_cancelar_fechamentoClick();
    // Hides the panel without the cancel button's steps (the finished sale's screen reset).
    void OcultaPainelFechamento();
    // The change shown after a sale has been long enough on the display: the till is free again.
    void TimerTrocoTimer();

    // --- The panel's fields -----------------------------------------------------------------------------
    void ED_DESC_ACREEnter();
    void ED_DESC_ACREExit();
    void ED_DESC_ACREKeyPress(); // Enter
    void cb_desc_acreChange();
    void cb_formaEnter(int n);
    void cb_formaKeyPress(int n); // Enter
    // Leaving form n's combo (2 or 3); false when the focus change is refused.
    bool cb_formaExit(int n);
    void cb_forma_parcelaKeyPress(int n); // Enter
    void ed_formaEnter(int n);
    void ed_formaExit(int n);
    void ed_formaKeyPress(int n); // Enter
    void bt_confirmar_fechamentoEnter();
    // Enter in the exchange voucher's field with the typed code.
    void rz_voucher_trocaKeyPress(const std::string &codigo);

    // --- Answers ----------------------------------------------------------------------------------------
    // The supervisor accepted the coupon discount typed in the panel: counted now.
    void DescAcreCupomAutorizado();
    // ... refused it, or left: the amount to pay is the undiscounted total again.
    void DescAcreCupomRecusado();
    // The supervisor panel closing over the closing panel: its menu and the first form again.
    void VoltarAoPainel();
    // The payment panel of a table whose order does not wait: its payment form, and the sale confirmed.
    void ConfirmaMesaConsumida(const std::string &forma);

private:
    void mostrar();
    void focar(CampoPainel campo);
    // Moves the focus so that the field being left runs its exit rule; without a screen the rule runs at
    // once.
    template <typename Saida> void sairPara(CampoPainel destino, Saida saida);
    bool exibido() const;
    void recusa(const std::string &texto, Cor cor, int ms);
    void pagamentosDoPainel();
    // The open coupon's recovery row follows a change of its payments or voucher.
    void guardaCupom();
    std::optional<RecoveryStore::DescAcreGuardado> descAcreDoDocumento();
    void retomaDescAcre();
    bool descAcreFixo();
    void finalizarComForma(int k);
    // The held voucher as form 1's TROCA payment, its value read again.
    void mostraVoucher();
    void voucherNaPrimeiraForma();
    bool trocaRecusada(int n, bool valor);

    app::TVariaveisModulo &modulo();
    app::Tfrmmodulo &dados();
    platform::db::Conexao &conexao();
    SaleScreen &tela() { return servicos_.tela(); }
    Dialogs &dialogos() { return servicos_.dialogos(); }
    Pauser &pausa() { return servicos_.pausa(); }
    void Imprime_display(const std::string &texto, Cor cor) { servicos_.Imprime_display(texto, cor); }
    void Imprime_display_anterior() { servicos_.Imprime_display_anterior(); }
    app::TContexto &contexto() { return servicos_.contexto(); }
    std::vector<std::string> NomesFormasPagamento() const { return s_.NomesFormasPagamento(); }
    bool DocumentoSendoEmitido(bool pagamento = false) { return s_.DocumentoSendoEmitido(pagamento); }
    bool CupomPresoAoDocumento() const { return s_.CupomPresoAoDocumento(); }
    bool CupomPresoAosCartoes(bool avisar) { return s_.CupomPresoAosCartoes(avisar); }
    base::Currency DescontosDosItens() const { return s_.DescontosDosItens(); }
    void SomaDescontosItens() { s_.SomaDescontosItens(); }
    void TomaDescAcreDoPainel() { s_.TomaDescAcreDoPainel(); }
    void GuardaDescAcre(base::Currency desconto, base::Currency acrescimo) {
        s_.GuardaDescAcre(desconto, acrescimo);
    }
    void AbrePainelSenha(const std::string &modo) { s_.AbrePainelSenha(modo); }
    void CupomAlterado() { s_.CupomAlterado(); }
    bool ConfirmarFechamento(const ValoresFechamento &valores, int tipoDescAcre) {
        return s_.ConfirmarFechamento(valores, tipoDescAcre);
    }

    int devolvendoForma_ = 0; // the refused form whose combo is taking the focus back
    // Each payment form as the cashier entered its combo: a TROCA refused there goes back to it.
    std::array<FormaPainel, 3> formaAoEntrar_{};

    // The sale's parts under the names its rules use.
    ServicosVenda &servicos_;
    PassosFechamento &s_;
    Cupom &cupomAberto;
    CouponState &cupom;
    RecoveryStore &temp;
    NotaPendente &notaPendente;
    ControleCartoes &cartoes;
};

} // namespace zv::sale
