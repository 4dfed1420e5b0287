#pragma once

// Item entry at the sale screen: the barcode field and the three item edits, the scale, the product
// lookup and the item's registration in the open coupon (its printed line, grid lines, recovery row and
// sums) inside the item's own transaction; and the item discount (Ctrl+F5: the item's number, the value in
// R$ or %, the confirmation, after the supervisor where the till asks). It owns the scale, the item's
// transaction with the till's parameters read in it, and the discount panel's phase; the coupon the items
// go into is reached through VendaEntrada, and the coupon's opening, the promotions and the supervisor
// panel stay the sale's.

#include "app/ContextoFwd.h"
#include "fiscal/base/Currency.h"
#include "platform/db/ConexaoFwd.h"
#include "sale/Balanca.h"
#include "sale/ServicosVenda.h"
#include "sale/TelaDescontoItem.h"
#include "sale/TelaEntradaItem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zv::sale {

class SaleGrid;
struct CouponState;
struct Cupom;
struct ItemCupom;
struct ItemEntrada;
struct Promocao;

// The steps of the sale around it that an item's entry or discount runs (the session's).
class PassosEntrada {
public:
    // Opens a new coupon; true when it is open.
    virtual bool Abre_Venda() = 0;
    // The open coupon's note may be valid, or card charges hold it: its items stay (told on the display).
    virtual bool DocumentoSendoEmitido(bool pagamento) = 0;
    virtual bool CupomPresoAosCartoes(bool avisar) = 0;
    // A live item joins the open coupon and the grid shows it with that text; returns its grid row.
    virtual int LancaItem(ItemCupom item, std::string texto) = 0;
    virtual void MostraLogo(bool mostrar) = 0;
    virtual std::string FormataValor(const std::string &mascara, double valor) const = 0;
    virtual void AtualizaTotais() = 0;
    virtual void CupomAlterado() = 0;
    virtual void AplicaPromocoes() = 0;
    virtual void AplicaPromocoes(const std::vector<Promocao> &promocoes) = 0;
    // DescontoCupom := the sum of the live items' item discounts.
    virtual void SomaDescontosItens() = 0;
    // Whether the open coupon's items may change now (told on the display when it has none).
    virtual bool itensAlteraveis() = 0;
    // The supervisor panel opened in a mode; its acceptance comes back through the controller.
    virtual void AbrePainelSenha(const std::string &modo) = 0;
    // The item-number panels: entered, left (the focus kept), closed (the item entry takes over).
    virtual void entrarPainelItem() = 0;
    virtual void sairPainelItem(Painel painel) = 0;
    virtual void fecharPainelItem(Painel painel) = 0;

protected:
    ~PassosEntrada() = default;
};

// The sale an item is entered into: the open coupon as the session holds it, the item being entered and
// the steps of the sale.
struct VendaEntrada {
    app::TContexto &contexto;
    ServicosVenda &servicos;
    PassosEntrada &passos;
    Cupom &aberto;
    SaleGrid &grid;
    CouponState &cupom;
    // The item being entered: the lookup's, priced and edited at entry, or the one an import or the fuel
    // panel hands over. Registra_Item turns it into the coupon's item.
    ItemEntrada &item;
    // The grid row the item discount works on (the grid's selected row), -1 when none.
    int &linhaSelecionada;
};

class ControleEntrada {
public:
    explicit ControleEntrada(VendaEntrada venda);
    ~ControleEntrada();
    ControleEntrada(const ControleEntrada &) = delete;
    ControleEntrada &operator=(const ControleEntrada &) = delete;

    // --- The barcode field and the item edits -----------------------------------------------------------
    // Enter in the barcode field: opens the coupon, looks the product up, weighs it, checks the till's
    // limits on the final quantity and total, and registers the item or hands it to the item edits.
    void ed_barraKeyPress();
    // A key typed in the barcode field; false when the field drops it.
    bool ed_barraTecla(char32_t c);
    void ed_barraEnter();
    void ed_barraExit();
    // Entering one of the three item edits.
    void ItemEditEnter();
    // Leaving the quantity or the unit-price edit: the total edit follows.
    void ed_qtdeExit();
    // A key typed in the unit-price edit; false when refused (a promotion item's price).
    bool ed_unitarioKeyPress(char32_t c);
    // Enter in the total edit: registers the item as edited.
    void ed_total_itemKeyPress();
    void DefinirTelaEntrada(TelaEntradaItem *tela) { telaEntrada = tela; }
    TelaEntradaItem *telaEntrada = nullptr;
    void PesquisadeProdutos1Click(); // F2
    // After a key, a registration or a product not found: on a touch till the product search runs
    // again while PesquisaProdutoContinua holds.
    void PassoFinalEntrada();

    // --- The scale -------------------------------------------------------------------------------------
    // The scale (the till's, configured from the settings, unless one was given).
    Balanca &balanca();
    void DefinirBalanca(std::unique_ptr<Balanca> balanca) { balancaVenda = std::move(balanca); }
    std::unique_ptr<Balanca> balancaVenda;
    bool LeituraBalancaContinua = false; // F10's reading runs (timer_balanca)
    void AcionaBalana1Click();           // F10
    void timer_balancaTimer();
    // Esc's part for the scale: the continuous reading stops ("Informe o Produto...").
    void PararLeituraBalanca();

    // --- Product lookup and item registration -----------------------------------------------------------
    // Prepares the statements a scan runs (the sale screen, as it opens), so the first scan of a start
    // does not prepare them while the cashier waits.
    void PrepararEntrada();
    // Turns the typed entry ("3X7891000100103", "1,5*123", a code, a name, a scale label) into the
    // item being entered (itemEntrada); true when the item may be sold.
    bool Localizar_Produto(const std::string &referencia);
    // Adds the item being entered to the open coupon: printed line, grid lines, CUPOM_ITEM_TEMP row,
    // totals. A printer error registers nothing (false).
    bool Registra_Item();
    // The transaction of the item being entered: the lookup's reads and the item's row run in one, and
    // Registra_Item commits it right after the row is written, so the item is on disk before the next one
    // is read, at the cost of one commit. One left unused (product refused, quantity to edit) is rolled
    // back by EncerraTransacaoItem. Nothing is opened inside a transaction someone else holds.
    void IniciaTransacaoItem();
    void EncerraTransacaoItem();
    // An integer column of this till's PARAMETROS row, read now. While the item's transaction is open
    // the columns its entry reads come in one statement, kept until that transaction ends: on Firebird its
    // snapshot would give the same values again.
    int ParametroCaixa(const char *coluna);

    // --- Item discount ------------------------------------------------------------------------------------
    // The supervisor panel's mode (its title text) of the item discount.
    static constexpr const char *kModoDescAcresItem = "Desc/Acresc";
    void DescAcresItemClick(); // Ctrl+F5
    TelaDescontoItem *telaDescontoItem = nullptr;
    void DefinirTelaDescontoItem(TelaDescontoItem *tela) { telaDescontoItem = tela; }
    // The item number as typed in the item-discount panel, and the panel's phase (its label's text).
    std::string ItemDescAcres;
    std::string FaseDescontoItem;
    // The panel shown, its field at 0 in the item-number phase (the supervisor's acceptance opens it too).
    void MostraPainelDescontoItem();
    void ed_desc_acres_itemEnter() { s_.entrarPainelItem(); }
    void ed_desc_acres_itemExit() { s_.sairPainelItem(Painel::DescontoItem); }
    // Enter ('\r') moves the panel on by its phase, Esc ('\x1b') leaves.
    void ed_desc_acres_itemKeyPress(char tecla);
    void bt_desc_acres_item_simClick();
    void bt_desc_acres_item_naoClick();
    // Gives the selected grid row's item (number sItem) the discount amount `desconto`: its row, a red
    // discount line with its number, its recovery row and the coupon's total. A discount above what the
    // item costs, a negative one or a database error changes nothing (false).
    bool Desconto_Item(const std::string &sItem, base::Currency desconto);
    // The resumption of an open coupon: the recovery row of an item discount brings back the discount
    // line and lowers the total.
    void RetomaDescontoItem(int item, base::Currency desconto);

private:
    // The product chosen in the search window entered as if typed; false when none was chosen.
    bool entrarProdutoPesquisado();
    // The item-discount panel's parts: its phase and field format, the selected row and its live item,
    // the amount of the typed value, the discount line and the discount put in the coupon and the grid.
    void fase(const std::string &texto);
    void formato(const char *mascara);
    void selecionarTexto();
    void selecionarLinha(int linha);
    const ItemCupom *itemSelecionado() const;
    base::Currency montante(double valor);
    void fecharPainel();
    std::string textoLinhaDesconto(int numero, double qtde, base::Currency unitario, base::Currency desconto);
    void lancaDesconto(int linha, const ItemCupom &d, int substituir = -1);

    app::TVariaveisModulo &modulo();
    app::TVariaveisPrincipal &principal();
    app::Tfrmmodulo &dados();
    platform::db::Conexao &conexao();
    SaleScreen &tela() { return servicos_.tela(); }
    Dialogs &dialogos() { return servicos_.dialogos(); }
    InputLock &bloqueio() { return servicos_.bloqueio(); }
    ReceiptPrinter &impressora() { return servicos_.impressora(); }
    JanelasVenda &janelasVenda() { return servicos_.janelasVenda(); }
    Pauser &pausa() { return servicos_.pausa(); }
    Clock &relogio() { return servicos_.relogio(); }
    Windows &janelas() { return servicos_.janelas(); }
    void Imprime_display(const std::string &texto, Cor cor) { servicos_.Imprime_display(texto, cor); }
    void Imprime_display_anterior() { servicos_.Imprime_display_anterior(); }
    std::string FormataValor(const std::string &mascara, double valor) const {
        return s_.FormataValor(mascara, valor);
    }
    bool Abre_Venda() { return s_.Abre_Venda(); }
    bool DocumentoSendoEmitido() { return s_.DocumentoSendoEmitido(false); }
    bool CupomPresoAosCartoes(bool avisar) { return s_.CupomPresoAosCartoes(avisar); }
    int LancaItem(ItemCupom item, std::string texto);
    void MostraLogo(bool mostrar) { s_.MostraLogo(mostrar); }
    void AtualizaTotais() { s_.AtualizaTotais(); }
    void CupomAlterado() { s_.CupomAlterado(); }
    void AplicaPromocoes() { s_.AplicaPromocoes(); }
    void AplicaPromocoes(const std::vector<Promocao> &promocoes) { s_.AplicaPromocoes(promocoes); }
    void SomaDescontosItens() { s_.SomaDescontosItens(); }
    bool itensAlteraveis() { return s_.itensAlteraveis(); }
    void AbrePainelSenha(const std::string &modo) { s_.AbrePainelSenha(modo); }
    void fecharPainelItem(Painel painel) { s_.fecharPainelItem(painel); }

    // The sale's parts under the names its rules use.
    app::TContexto &ctx_;
    ServicosVenda &servicos_;
    PassosEntrada &s_;
    Cupom &cupomAberto;
    SaleGrid &grid;
    CouponState &cupom;
    ItemEntrada &itemEntrada;
    int &LinhaSelecionada;
    std::unique_ptr<platform::db::Transaction> transacaoItem_;
    std::map<std::string, int> parametrosItem_; // ParametroCaixa's values inside transacaoItem_
};

} // namespace zv::sale
