// Item entry and the scale.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "sale/LocalizarProduto.h"

namespace zv::sale {

using zv::base::FormatarValorBr;

// The scale object is made on first use and kept in balancaVenda, so the Enter key, the timer and
// PararLeituraBalanca all work on the same one. A till that never weighs never builds it.
Balanca &SaleSession::balanca() {
    if (!balancaVenda)
        balancaVenda = std::make_unique<BalancaFsc>(modulo());
    return *balancaVenda;
}

bool SaleSession::ed_barraTecla(char32_t c) {
    // The grid repaints by itself after a key: no event loop is run inside the key's handling.
    return CaractereAceitoBarra(c);
}

// Clearing codBarras here matters to ed_total_itemKeyPress, which refuses to record an item while
// it is empty: a new code has to pass through ed_barraKeyPress first.
void SaleSession::ed_barraEnter() {
    tela().MenuAtivo("pop_principal");
    if (telaEntrada)
        telaEntrada->SelecionarEntrada();
    itemEntrada.codBarras.clear();
}

// The menu is withdrawn only while it is still the one ed_barraEnter set; a different one set in
// the meantime stays.
void SaleSession::ed_barraExit() {
    if (tela().MenuAtivo() == "pop_principal")
        tela().MenuAtivo("");
}

void SaleSession::ItemEditEnter() {
    tela().MenuAtivo("pop_principal");
    tela().FecharPainel(Painel::CancelarItem);
}

// Enter in the entry field: the text is checked, the coupon opened if need be, the product looked
// up and weighed, and the limits applied. The item is then either recorded at once or left in
// itemEntrada for the editable fields, where ed_total_itemKeyPress finishes it.
void SaleSession::ed_barraKeyPress() {
    auto &v = modulo();
    const std::string texto = app::Aparado(tela().TextoDigitado());
    if (texto.empty()) {
        tela().FocarEntrada();
        return;
    }
    // The open coupon's note may already be valid: its items stay as the note has them.
    if (DocumentoSendoEmitido() || CupomPresoAosCartoes(true)) {
        tela().LimparEntrada();
        tela().FocarEntrada();
        return;
    }

    // A quantity that is no number in the till's format is refused before anything is opened or searched.
    if (LerQuantidade(texto).invalida) {
        Imprime_display(kMsgQuantidadeInvalida, Cor::Vermelho);
        pausa().Pausar(2000);
        if (telaEntrada)
            telaEntrada->SelecionarEntrada();
        return;
    }

    // Enter ends the continuous reading: the last weight is the quantity unless the item is weighed again.
    bool pesado = false;
    if (LeituraBalancaContinua) {
        LeituraBalancaContinua = false;
        tela().Timer("timer_balanca", false);
        // A scale that fails to close does not stop the sale; the weight already read is still
        // used.
        try {
            balanca().Desativar();
        } catch (const std::exception &) {
        }
        pesado = true;
    }

    if (!cupom.Aberto()) {
        bool aberto = false;
        // An exception from Abre_Venda is logged and leaves aberto false, so both kinds of failure
        // reach the unlock below and then the same refusal.
        bloqueio().Bloquear(true);
        try {
            aberto = Abre_Venda();
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Erro ao abrir o cupom: ") + e.what());
        }
        bloqueio().Bloquear(false);
        if (!aberto) {
            // All four flags are dropped with the failed opening, so the next attempt does not
            // start with one of them still set.
            v.VendaPreVenda = v.VendaDAV = v.VendaMesa = v.VendaAbastecimento = false;
            Imprime_display(kMsgErroAbrirCupom, Cor::Vermelho);
            return;
        }
    }

    v.ProdutoEscolhido = 1;
    itemEntrada.codBarras = texto;
    // From the lookup to the item's row, one transaction: Registra_Item commits it, any other way out of
    // here rolls it back.
    struct FimTransacao {
        SaleSession &s;
        ~FimTransacao() { s.EncerraTransacaoItem(); }
    } fimTransacao{*this};
    // Begun only after fimTransacao exists, so an exception from here on also ends the
    // transaction.
    IniciaTransacaoItem();
    if (!Localizar_Produto(texto)) {
        // Ended before the message and the dialog, so the transaction is not held while the
        // operator reads them. The guard calls EncerraTransacaoItem again on return, so that
        // method must accept a call with nothing left to end.
        EncerraTransacaoItem();
        Imprime_display(kMsgProdutoNaoEncontrado, Cor::Vermelho);
        // Zero, not one, turns the dialog on; the display shows the message either way.
        if (dados().RetornaIntegerTabela("MOSTRA_BALAO_PRODUTO", "PARAMETROS", "COD_CAIXA", v.CodCaixa) == 0)
            dialogos().ExibeDialogo(kMsgDialogoProdutoNaoEncontrado, "Ponto de Venda", app::tdtErro);
        if (telaEntrada)
            telaEntrada->SelecionarEntrada();
        PassoFinalEntrada();
        return;
    }

    // Here too zero means on: the weight is fetched from the scale when the parameter is 0.
    const bool puxaPeso = ParametroCaixa("BALANCA_PUXA_PESO") == 0;
    ItemEntrada &item = itemEntrada;
    if (EntradaPesavel(texto, puxaPeso, item.unidade)) {
        try {
            balanca().Ativar();
            const double peso = balanca().LePeso(v.BalancaTimeout);
            // This comes before the test for zero because the refusal shows v.StatusBalanca and
            // the total further down is worked out from v.PesoBalanca.
            BalancaLePeso(v, peso, balanca().UltimoPesoLido());
            Imprime_display(TextoPeso(peso), Cor::Amarelo);
            tela().Repintar();
            if (peso <= 0) {
                Imprime_display(v.StatusBalanca, Cor::Vermelho);
                return;
            }
        } catch (const std::exception &e) {
            Imprime_display(e.what(), Cor::Vermelho);
            return;
        }
        pesado = true;
        try {
            balanca().Desativar();
        } catch (const std::exception &) {
        }
    }

    auto recusar = [&](const Recusa &r) {
        Imprime_display(r.Texto, Cor::Vermelho);
        // Pausa is in seconds and Pausar takes milliseconds: 2 becomes 2000. A refusal with no
        // pause returns at once.
        if (r.Pausa > 0)
            pausa().Pausar(static_cast<int>(r.Pausa * 1000));
    };
    // This tests the quantity as the lookup left it; a weighed quantity replaces it only after
    // CalculaQtdeTotal.
    if (auto r = VerificaFracionado(item.quantidade, item.unidade)) {
        recusar(r);
        return;
    }
    // The price limit and the stock hold for the quantity actually sold, weighed ones included.
    const QtdeTotal final =
        CalculaQtdeTotal(item.quantidade, item.unitario.ToDouble(), pesado, v.PesoBalanca, v.CasasDecimais);
    const LimitesItem limites{ParametroCaixa("LIMITE_PRECO"), v.BloqueiaEstoqueNegativo};
    if (auto r = VerificaLimites(limites, final.Total, final.Qtde, item.estoque)) {
        recusar(r);
        return;
    }
    item.quantidade = final.Qtde;
    item.total = base::Currency::FromDouble(final.Total);
    tela().MostrarCampoItem(CampoItem::Quantidade, FormatarValorBr(item.quantidade, kMascaraPeso));
    tela().MostrarCampoItem(CampoItem::Unitario, FormataValor(cupom.MascaraValor, item.unitario.ToDouble()));
    tela().MostrarCampoItem(CampoItem::Total, FormataValor(cupom.MascaraValor, item.total.ToDouble()));

    // One editable field is enough to hand the item over to the operator. The return runs
    // fimTransacao, so the transaction of the lookup does not stay open during the editing.
    if (v.MudaQtde || v.MudaUnitario || v.MudaTotal) {
        Imprime_display(item.descricao, Cor::Branco);
        if (telaEntrada) {
            telaEntrada->SomenteLeitura(CampoItem::Quantidade, !v.MudaQtde);
            // An item in promotion keeps its price and total locked even where the till allows
            // changing them; its quantity still follows MudaQtde alone.
            telaEntrada->SomenteLeitura(CampoItem::Unitario, !v.MudaUnitario || item.promocao);
            telaEntrada->SomenteLeitura(CampoItem::Total, !v.MudaTotal || item.promocao);
        }
        tela().FocarCampoItem(CampoItem::Quantidade);
        return;
    }
    if (auto r = VerificaValores(item.quantidade, item.unitario.ToDouble(), item.total.ToDouble())) {
        recusar(r);
        return;
    }
    tela().LimparEntrada();
    Registra_Item();
    PassoFinalEntrada();
}

// Only the total on the screen is refreshed, for example 3 at 2.50 gives 7.50. itemEntrada keeps
// its old values until ed_total_itemKeyPress.
void SaleSession::ed_qtdeExit() {
    const double qtde = NumeroCampoItem(tela().CampoItemDigitado(CampoItem::Quantidade));
    const double unitario = NumeroCampoItem(tela().CampoItemDigitado(CampoItem::Unitario));
    tela().MostrarCampoItem(CampoItem::Total, FormatarValorBr(unitario * qtde, cupom.MascaraValor));
}

bool SaleSession::ed_unitarioKeyPress(char32_t c) {
    // Only digits are held back for an item in promotion, so Enter, Esc and the other keys still
    // work in the field.
    if (!itemEntrada.promocao || c < U'0' || c > U'9')
        return true;
    Imprime_display(kMsgProdutoEmPromocao, Cor::Vermelho);
    pausa().Pausar(1500);
    Imprime_display_anterior();
    return false;
}

// Second half of an entry that ed_barraKeyPress left open for editing: the three fields are read
// back from the screen, checked again and recorded.
void SaleSession::ed_total_itemKeyPress() {
    auto &v = modulo();
    auto recusar = [&](const Recusa &r) {
        Imprime_display(r.Texto, Cor::Vermelho);
        pausa().Pausar(static_cast<int>(r.Pausa * 1000));
    };
    ItemEntrada &item = itemEntrada;
    if (item.codBarras.empty()) {
        recusar({kMsgCodigoEmBranco, 2});
        return;
    }
    const double unitario = NumeroCampoItem(tela().CampoItemDigitado(CampoItem::Unitario));
    const double qtdeEditada = NumeroCampoItem(tela().CampoItemDigitado(CampoItem::Quantidade));
    const double totalEditado = NumeroCampoItem(tela().CampoItemDigitado(CampoItem::Total));
    if (auto r = VerificaValores(qtdeEditada, unitario, totalEditado)) {
        recusar(r);
        return;
    }
    double qtde = 0;
    double total = 0;
    if (v.MudaTotal) {
        // Where the total may be changed, the typed total rules and the quantity is derived from
        // it, replacing the one in the field.
        const auto qt = QtdePorTotalDigitado(totalEditado, unitario, v.CasasDecimais, cupom.MascaraNumero);
        qtde = qt.Qtde;
        total = qt.Total;
        // A total no quantity gives is refused as a total of zero.
        if (auto r = VerificaValores(qtde, unitario, total)) {
            recusar(r);
            return;
        }
    } else {
        qtde = qtdeEditada;
        total = totalEditado != 0 ? totalEditado : zv::base::ArredondarABNT(unitario * qtde, v.CasasDecimais);
    }
    // The edited item answers to the same limits as a typed one.
    const LimitesItem limites{
        dados().RetornaIntegerTabela("LIMITE_PRECO", "PARAMETROS", "COD_CAIXA", v.CodCaixa),
        v.BloqueiaEstoqueNegativo};
    if (auto r = VerificaLimites(limites, total, qtde, item.estoque)) {
        recusar(r);
        return;
    }
    tela().LimparEntrada();
    item.quantidade = qtde;
    item.total = base::Currency::FromDouble(total);
    if (v.MudaTotal)
        tela().MostrarCampoItem(CampoItem::Quantidade, FormatarValorBr(qtde, kMascaraPeso));
    // Reset first, so a difference left by an earlier attempt at this item is not recorded when
    // the price is now unchanged.
    item.desconto = item.acrescimo = base::Currency();
    if (v.MudaUnitario) {
        const double unitarioProduto = item.unitario.ToDouble();
        // The difference is per unit, against the product's own price, which stays in
        // item.unitario. The typed price is carried only as this discount or surcharge.
        const auto d = DiferencaUnitario(unitario, unitarioProduto);
        item.acrescimo = base::Currency::FromDouble(d.Acrescimo);
        item.desconto = base::Currency::FromDouble(d.Desconto);
        // Without the supervisor's consent the method ends before Registra_Item and nothing is
        // recorded.
        if (DescontoPedeSupervisor(d.Desconto, unitarioProduto, v.SenhaDesconto, v.DescontoMaximo) &&
            !janelas().SenhaSupervisor())
            return;
    }
    Registra_Item();
}

namespace {

// The product chosen in the search window is entered as if typed: its code in the field and Enter.
bool entrarProdutoPesquisado(SaleSession &s) {
    // A code of zero or less means nothing was chosen. The result tells only that a product was
    // entered, not that it was recorded, since ed_barraKeyPress may still refuse it.
    const int codigo = s.janelasVenda().PesquisaProduto("");
    if (codigo <= 0)
        return false;
    s.tela().EscreverEntrada(std::to_string(codigo));
    s.tela().FocarEntrada();
    if (s.telaEntrada)
        s.telaEntrada->SimularEnter();
    else
        s.ed_barraKeyPress();
    return true;
}

} // namespace

void SaleSession::PesquisadeProdutos1Click() {
    // Set before the Enter runs, so that the entry's last step opens the search again on touch tills.
    const bool anterior = cupom.PesquisaProdutoContinua;
    cupom.PesquisaProdutoContinua = true;
    // With nothing chosen, the setting goes back to what it was before the click.
    if (!entrarProdutoPesquisado(*this))
        cupom.PesquisaProdutoContinua = anterior;
}

// On touch tills the search opens again from here, and the product chosen goes through
// ed_barraKeyPress, which can end here once more. Entries therefore nest inside one another until
// a search closes without a choice or an entry returns early.
void SaleSession::PassoFinalEntrada() {
    tela().Repintar();
    if (!principal().hab_touch || !cupom.PesquisaProdutoContinua)
        return;
    cupom.PesquisaProdutoContinua = entrarProdutoPesquisado(*this);
}

void SaleSession::AcionaBalana1Click() {
    if (!balanca().TemModelo()) {
        Imprime_display("BALANÇA NÃO CONFIGURADA NESTE CAIXA", Cor::Amarelo);
        return;
    }
    // A failure to open the scale does not stop the continuous reading; the timer starts
    // regardless.
    try {
        balanca().Ativar();
    } catch (const std::exception &) {
    }
    LeituraBalancaContinua = true;
    tela().Timer("timer_balanca", true, 100);
}

void SaleSession::timer_balancaTimer() {
    auto &v = modulo();
    double peso = 0;
    // A failed reading leaves peso at 0, and that is what goes to BalancaLePeso; the error itself
    // is not shown and the timer keeps running.
    try {
        peso = balanca().LePeso(v.BalancaTimeout);
    } catch (const std::exception &) {
    }
    BalancaLePeso(v, peso, balanca().UltimoPesoLido());
    Imprime_display(TextoPeso(v.PesoBalanca), Cor::Amarelo);
    tela().Repintar();
}

// The focus returns to the entry field even when no reading is running; the rest applies only to a
// continuous one.
void SaleSession::PararLeituraBalanca() {
    tela().FocarEntrada();
    if (!LeituraBalancaContinua)
        return;
    LeituraBalancaContinua = false;
    // The timer stops before the scale is closed, so that no tick tries to read a closed scale.
    tela().Timer("timer_balanca", false);
    try {
        balanca().Desativar();
    } catch (const std::exception &) {
    }
    Imprime_display("Informe o Produto...", Cor::Branco);
}

} // namespace zv::sale
