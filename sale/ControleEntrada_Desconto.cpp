// The item discount (Ctrl+F5: item number, value in R$ or %, confirmation) of the open coupon.

#include "sale/ControleEntrada.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/CupomItem.h"
#include "sale/ItemDigitado.h"
#include "sale/PainelPagamento.h"
#include "sale/SaleGrid.h"

#include <string>

namespace zv::sale {

using platform::db::Query;

namespace {

constexpr const char *kMsgDescontoEmItem = "DESCONTO EM ITEM...";
constexpr const char *kMsgItemJaComDesconto = "ITEM JÁ COM DESCONTO!";
constexpr const char *kMsgDescontoMaior = "DESCONTO MAIOR QUE O VALOR DO ITEM!";
// The phase texts are also the panel's state: fase() stores one of them in FaseDescontoItem and
// the handlers compare against it, so each phase needs a text of its own.
constexpr const char *kFaseNumero = "Número do Item:";
constexpr const char *kFaseValorReais = "Valor R$";
constexpr const char *kFaseValorPercentual = "Valor %";
constexpr const char *kFaseConfirmaReais = "Confirma? R$";
constexpr const char *kFaseConfirmaPercentual = "Confirma? %";
constexpr const char *kFormatoNumero = "000#";
constexpr const char *kFormatoValor = "###,###,##0.000";

// A value as the field holds it ("10", "2,5", "1.234,500").
double numeroCampo(std::string t) {
    std::erase(t, ' ');
    // Dots count as thousands separators only when a comma is present: "1.234,500" becomes
    // "1234,500", while "2.5" goes to the conversion with its dot.
    if (t.find(',') != std::string::npos)
        std::erase(t, '.');
    return base::TextoParaNumeroPadrao(t, 0);
}

std::string item3(int numero) {
    return app::CompletaZeros(std::to_string(numero), 3);
}

// True while the percentage is typed and also while it is confirmed, because montante() runs in
// both phases and must read the value the same way each time.
bool fasePercentual(const std::string &f) {
    return f == kFaseValorPercentual || f == kFaseConfirmaPercentual;
}

} // namespace

// Every step from one phase to the next goes through here. What is stored is the plain phase text,
// not the longer caption shown for the value phases, so comparisons must use FaseDescontoItem.
void ControleEntrada::fase(const std::string &texto) {
    FaseDescontoItem = texto;
    // The value's caption names the mode in force and the key that changes it, so the switch is seen.
    const std::string rotulo = texto == kFaseValorReais        ? "Valor R$ (Enter vazio: em %)"
                               : texto == kFaseValorPercentual ? "Valor % (Enter vazio: em R$)"
                                                               : texto;
    tela().RotuloPainel(Painel::DescontoItem, rotulo);
}

void ControleEntrada::formato(const char *mascara) {
    if (telaDescontoItem)
        telaDescontoItem->FormatoDesconto(mascara);
}

void ControleEntrada::selecionarTexto() {
    if (telaDescontoItem)
        telaDescontoItem->SelecionarTextoDesconto();
}

// The row is remembered even without a screen, since itemSelecionado() works from LinhaSelecionada
// and not from what the screen shows.
void ControleEntrada::selecionarLinha(int linha) {
    LinhaSelecionada = linha;
    if (telaDescontoItem)
        telaDescontoItem->SelecionarLinhaDesconto(linha);
}

// The item of the selected row when that row is a live item line, else null.
const ItemCupom *ControleEntrada::itemSelecionado() const {
    if (LinhaSelecionada < 0 || LinhaSelecionada >= grid.RowCount())
        return nullptr;
    // Discount and text lines take rows of their own, so a row index is not an item number; the
    // number is asked of the grid before the coupon is searched.
    if (grid.Papel(LinhaSelecionada) != PapelLinha::Item)
        return nullptr;
    const ItemCupom *i = cupomAberto.item(grid.NumeroItem(LinhaSelecionada));
    return i && i->vivo() ? i : nullptr;
}

// The discount amount of the typed value: the value itself or that percentage of the item's total,
// in cents.
base::Currency ControleEntrada::montante(double valor) {
    // Depends on both the selected row and the current phase. With an item total of 25.90, a typed
    // 10 gives 2.59 in a percentage phase and 10.00 in any other. Without a live item the total
    // counts as 0, which makes a percentage 0 but leaves a value in R$ as typed.
    const ItemCupom *i = itemSelecionado();
    const double total = i ? i->total.ToDouble() : 0;
    return ArredondaCentavos(
        base::Currency::FromDouble(fasePercentual(FaseDescontoItem) ? valor * total / 100 : valor));
}

// Closes the panel and puts the number mask back for its next use; the phase is left alone, so the
// caller clears it.
void ControleEntrada::fecharPainel() {
    tela().FecharPainel(Painel::DescontoItem);
    formato(kFormatoNumero);
}

// The discount comes in positive and is negated here for display. The padded widths (10, 9 and 9)
// keep the columns of the line aligned.
std::string ControleEntrada::textoLinhaDesconto(int numero, double qtde, base::Currency unitario,
                                                base::Currency desconto) {
    const std::string &mascara = cupom.MascaraValor;
    return "<FONT color=\"#FF0000\">Desconto do Item " + app::CompletaZeros(std::to_string(numero), 4) +
           "  " + app::CompletaTexto(base::FormatarValorBr(qtde, kMascaraQtde), 10, " ", 1) +
           app::CompletaTexto(FormataValor(mascara, (-desconto).ToDouble()), 9, " ", 1) +
           app::CompletaTexto(FormataValor(mascara, (unitario - desconto).ToDouble()), 9, " ", 1) + "</FONT>";
}

// The discount in the coupon, the grid and the total: the item's discount replaced, its discount line
// added to the grid (or put in place of `substituir`), TotalCupom lowered.
void ControleEntrada::lancaDesconto(int linha, const ItemCupom &d, int substituir) {
    // The amount is subtracted on each call with no check for an earlier discount, so callers must
    // launch an item's discount only once.
    cupomAberto.total = ArredondaSoma(cupomAberto.total - d.desconto, modulo().CasasDecimais);
    if (ItemCupom *item = cupomAberto.item(d.numero)) {
        item->desconto = d.desconto;
        item->descontoDoItem = true;
    }
    std::string texto = textoLinhaDesconto(d.numero, d.quantidade, d.unitario, d.desconto);
    grid.Atualizar(linha);
    // A row index of zero or more replaces that grid row; -1 appends a new line at the end.
    if (substituir >= 0)
        grid.TrocarPorDesconto(substituir, d.numero, std::move(texto));
    else
        grid.AdicionarItem(d.numero, PapelLinha::Desconto, std::move(texto));
    // Summed only after the item holds its new discount, or the sum would miss it.
    SomaDescontosItens();
}

// --- The item-discount panel -------------------------------------------------------------------------

void ControleEntrada::DescAcresItemClick() {
    if (!itensAlteraveis())
        return;
    // A coupon with a promotion discount takes item discounts without a supervisor.
    if (modulo().AutorizaDescAcres && cupomAberto.descontoPromocoes <= 0) {
        tela().Repintar();
        // Only the password panel opens on this path; the discount panel is not shown by this
        // call.
        AbrePainelSenha(kModoDescAcresItem);
        return;
    }
    MostraPainelDescontoItem();
}

void ControleEntrada::MostraPainelDescontoItem() {
    tela().Repintar();
    Imprime_display(kMsgDescontoEmItem, Cor::Branco);
    // The item number and the phase are reset on each opening, so nothing from an abandoned
    // discount carries over.
    ItemDescAcres.clear();
    formato(kFormatoNumero);
    fase(kFaseNumero);
    tela().AbrirPainel(Painel::DescontoItem, "0");
    selecionarTexto();
    // Without a screen there is no field to enter: the panel is entered at once.
    if (!telaDescontoItem)
        ed_desc_acres_itemEnter();
}

// Enter moves the panel through its phases: item number, then value in R$ or %, then confirmation,
// which the yes and no buttons answer. Esc leaves from any phase.
void ControleEntrada::ed_desc_acres_itemKeyPress(char tecla) {
    if (tecla == kTeclaEsc) {
        formato(kFormatoNumero);
        fecharPainelItem(Painel::DescontoItem);
        return;
    }
    if (tecla != kTeclaEnter)
        return;

    const std::string texto = tela().ValorPainel(Painel::DescontoItem);
    if (FaseDescontoItem == kFaseNumero) {
        const EntradaBloqueada bloqueada(bloqueio());

        const int numero = NumeroItemDigitado(texto);
        const std::string item = numero > 0 ? item3(numero) : std::string();
        const ItemProcurado achado = ProcurarItem(cupomAberto, grid, numero);
        // Shows the refusal for a second and gives the field back. The phase stays at the item
        // number, so the next Enter is read as another number.
        auto outroNumero = [&](const char *mensagem, bool ultimaLinha) {
            Imprime_display(mensagem, Cor::Vermelho);
            pausa().Pausar(1000);
            Imprime_display(kMsgDescontoEmItem, Cor::Branco);
            if (ultimaLinha)
                selecionarLinha(grid.RowCount() - 1);
            // Input is unblocked before the focus returns to the field, while bloqueada is still
            // in scope.
            bloqueio().Bloquear(false);
            tela().FocarPainel(Painel::DescontoItem);
            selecionarTexto();
        };
        // Tested first, because achado.linha is used as a grid row just below.
        if (!achado.item) {
            outroNumero(kMsgItemNaoEncontrado, false);
            return;
        }
        // Its discount line or its cancellation line repeats the number.
        if (achado.repetido || grid.Linha(achado.linha).Tipo != kLinhaItem) {
            outroNumero(kMsgItemJaComDesconto, true);
            return;
        }
        // The value and confirmation phases find the item through this selected row, so it must be
        // set before the phase changes.
        selecionarLinha(achado.linha);
        Imprime_display("Desconto: " + item + " " + InicioTexto(achado.item->descricao, 15) + " ",
                        Cor::Branco);
        modulo().SaidaSenhaLiberada = true;
        ItemDescAcres = std::to_string(numero);
        formato(kFormatoValor);
        tela().DefinirValorPainel(Painel::DescontoItem, "");
        tela().FocarPainel(Painel::DescontoItem);
        fase(kFaseValorReais);
        bloqueio().Bloquear(false);
        return;
    }

    // Enter does nothing during confirmation; only the buttons act there.
    if (FaseDescontoItem != kFaseValorReais && FaseDescontoItem != kFaseValorPercentual)
        return;
    const double valor = numeroCampo(texto);
    // Zero is the switch between R$ and %, not a discount, so it never reaches the checks below.
    if (valor == 0) {
        fase(FaseDescontoItem == kFaseValorReais ? kFaseValorPercentual : kFaseValorReais);
        selecionarTexto();
        return;
    }
    const ItemCupom *l = itemSelecionado();
    if (!l)
        return;
    // The limit applies to the computed amount, not the typed one: 120% of an item of 50.00 gives
    // 60.00 and is refused, while 100% gives 50.00 and passes.
    const base::Currency desconto = montante(valor);
    // Nothing is given away beyond what the item costs, and a negative value is no discount.
    const char *recusa = valor < 0                                ? kMsgValorNegativo
                         : desconto > ArredondaCentavos(l->total) ? kMsgDescontoMaior
                                                                  : nullptr;
    if (recusa) {
        Imprime_display(recusa, Cor::Vermelho);
        pausa().Pausar(2000);
        Imprime_display_anterior();
        tela().FocarPainel(Painel::DescontoItem);
        selecionarTexto();
        return;
    }
    Imprime_display("Desconto: " + app::CompletaZeros(ItemDescAcres, 3) + " " +
                        InicioTexto(l->descricao, 15) + " DE " + "R$ " +
                        FormataValor(cupom.MascaraValor, desconto.ToDouble()),
                    Cor::Branco);
    const bool percentual = fasePercentual(FaseDescontoItem);
    // The confirmation phase keeps the mode, because the yes button computes the amount again from
    // the field.
    fase(percentual ? kFaseConfirmaPercentual : kFaseConfirmaReais);
    tela().ConfirmarNoPainel(Painel::DescontoItem);
}

void ControleEntrada::bt_desc_acres_item_simClick() {
    // The phase is cleared below, so a second click finds no confirmation pending and records
    // nothing.
    if (FaseDescontoItem != kFaseConfirmaReais && FaseDescontoItem != kFaseConfirmaPercentual)
        return;
    // Computed before the phase is cleared: with an empty phase, a typed 10% would count as R$
    // 10.00.
    const base::Currency desconto = montante(numeroCampo(tela().ValorPainel(Painel::DescontoItem)));
    FaseDescontoItem.clear();
    formato(kFormatoNumero);
    Desconto_Item(ItemDescAcres, desconto);
}

void ControleEntrada::bt_desc_acres_item_naoClick() {
    FaseDescontoItem.clear();
    Imprime_display(kMsgInformeProduto, Cor::Branco);
    fecharPainel();
    tela().FocarEntrada();
}

// --- The discount of one item ----------------------------------------------------------------------------

bool ControleEntrada::Desconto_Item(const std::string &sItem, base::Currency desconto) {
    // Checks number, row, earlier discount and amount again instead of relying on the panel, then
    // writes the recovery rows, and only then changes the coupon in memory. Returns false on any
    // refusal or write error, after showing the message.
    tela().FecharPainel(Painel::DescontoItem);
    tela().Repintar();

    auto voltarAEntrada = [&](const std::string &mensagem) {
        Imprime_display(mensagem, Cor::Vermelho);
        pausa().Pausar(2000);
        Imprime_display(kMsgInformeProduto, Cor::Branco);
        tela().FocarEntrada();
        return false;
    };
    const int numero = NumeroItemDigitado(sItem);
    const ItemCupom *item = itemSelecionado();
    // The selected row must still hold the item whose number was typed, or the discount would land
    // on another item.
    if (numero <= 0 || !item || item->numero != numero)
        return voltarAEntrada(kMsgItemNaoEncontrado);
    if (item->descontoDoItem)
        return voltarAEntrada(kMsgItemJaComDesconto);
    if (desconto < base::Currency())
        return voltarAEntrada(kMsgValorNegativo);
    if (ArredondaCentavos(desconto) > ArredondaCentavos(item->total))
        return voltarAEntrada(kMsgDescontoMaior);

    const int linha = LinhaSelecionada;
    // The row and a separate discount record are taken now, before the coupon, the grid and the
    // selection change.
    const ItemCupom d = DescontoDoItem(*item, desconto);

    // The recovery rows go first, together: rows that cannot be written leave the item as it was, so the
    // screen, the totals and a restart agree.
    try {
        // The item's update and the discount's own row share one transaction. An exception skips
        // the commit and returns before lancaDesconto() touches the coupon.
        platform::db::Transaction t(conexao());
        Query q(conexao(), "update cupom_item_temp set valor_desconto = :desconto where item = :item_p and "
                           "cod_cupom = :cupom");
        q.bind(":desconto", d.desconto.ToDouble())
            .bind(":item_p", numero)
            .bind(":cupom", cupomAberto.numero)
            .exec();
        InserirCupomItem(ctx_, conexao(), TabelaCupomItem::CupomAberto, cupomAberto.numero, d,
                         kSufixoDescontoItem);
        t.commit();
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao gravar o desconto do item: ") + e.what());
        return voltarAEntrada(e.what());
    }

    lancaDesconto(linha, d);
    CupomAlterado();
    // Promotions are applied after the discount is in the coupon, and the totals are refreshed
    // after both.
    AplicaPromocoes();
    selecionarLinha(grid.RowCount() - 1);
    tela().FocarGrade();
    AtualizaTotais();
    Imprime_display("DESCONTO DE " + FormataValor(cupom.MascaraValor, desconto.ToDouble()) + " EM " +
                        app::CompletaZeros(sItem, 4),
                    Cor::Branco);
    Imprime_display(kMsgInformeProduto, Cor::Branco);
    tela().FocarEntrada();
    tela().Repintar();
    return true;
}

// Rebuilds a discount in memory when a coupon is recovered. It writes nothing to the database, and
// an item that is missing or no longer live is only logged.
void ControleEntrada::RetomaDescontoItem(int item, base::Currency desconto) {
    const std::string numero = item3(item);
    const int linha = grid.BuscarItem(item);
    const ItemCupom *doCupom = cupomAberto.item(item);
    if (linha < 0 || !doCupom || !doCupom->vivo()) {
        ctx_.logs.Log("Desconto do item " + numero + " sem o item no cupom recuperado");
        return;
    }
    // The item's row came back with the amount as if it were a price lowered at entry, whose line follows
    // it: that line becomes the item discount's.
    int substituir = -1;
    // Only the row right after the item is considered, and the bound is tested before that row is
    // read. With the item on row 4 and a discount text on row 5, row 5 is replaced; otherwise a
    // new line is appended.
    if (linha + 1 < grid.RowCount() && grid.Papel(linha + 1) == PapelLinha::Texto &&
        grid.Linha(linha + 1).Tipo == kLinhaDesconto)
        substituir = linha + 1;
    lancaDesconto(linha, DescontoDoItem(*doCupom, desconto), substituir);
}

} // namespace zv::sale
