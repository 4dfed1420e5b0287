#include "sale/ControleCancelamento.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "sale/ControlePosto.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/CupomItem.h"
#include "sale/ItemDigitado.h"
#include "sale/PainelPagamento.h"
#include "sale/ReceiptPrinter.h"
#include "sale/SaleGrid.h"

#include <QString>

namespace zv::sale {

namespace {

constexpr const char *kMsgCancelarItem = "CANCELAR ITEM...";
constexpr const char *kMsgItemJaCancelado = "ITEM JÁ CANCELADO!";

} // namespace

ControleCancelamento::ControleCancelamento(VendaCancelamento venda)
    : ctx_(venda.contexto), servicos_(venda.servicos), s_(venda.passos), venda_(venda),
      cupomAberto(venda.aberto), grid(venda.grid), cupom(venda.cupom),
      LinhaSelecionada(venda.linhaSelecionada), posto(venda.posto) {}

app::TVariaveisModulo &ControleCancelamento::modulo() {
    return ctx_.modulo;
}
app::TVariaveisPrincipal &ControleCancelamento::principal() {
    return ctx_.principal;
}
app::Tfrmmodulo &ControleCancelamento::dados() {
    return *ctx_.frmmodulo;
}
platform::db::Conexao &ControleCancelamento::conexao() {
    return ctx_.frmmodulo->Local();
}

void ControleCancelamento::selecionarNumeroItem() {
    if (telaCancelamento)
        telaCancelamento->SelecionarNumeroItem();
}

// --- Item cancellation ---------------------------------------------------------------------------------

void ControleCancelamento::CancelarItem1Click() {
    if (!itensAlteraveis())
        return;
    tela().Repintar();
    Imprime_display(kMsgCancelarItem, Cor::Branco);
    ItemCancelar.clear();
    tela().RotuloPainel(Painel::CancelarItem, "Número do Item:");
    tela().AbrirPainel(Painel::CancelarItem, "0");
    selecionarNumeroItem();
    if (!telaCancelamento)
        ed_cancelar_itemEnter();
}

void ControleCancelamento::ed_cancelar_itemKeyPress(char tecla) {
    if (tecla == kTeclaEsc) {
        fecharPainelItem(Painel::CancelarItem);
        return;
    }
    if (tecla != kTeclaEnter)
        return;

    const EntradaBloqueada bloqueada(bloqueio());

    const int numero = NumeroItemDigitado(tela().ValorPainel(Painel::CancelarItem));
    const std::string item = numero > 0 ? app::CompletaZeros(std::to_string(numero), 3) : std::string();
    const ItemProcurado achado = ProcurarItem(cupomAberto, grid, numero);

    auto esperarOutroNumero = [&](const char *mensagem) {
        Imprime_display(mensagem, Cor::Vermelho);
        pausa().Pausar(1000);
        Imprime_display(kMsgCancelarItem, Cor::Branco);
    };
    if (!achado.item) {
        esperarOutroNumero(kMsgItemNaoEncontrado);
        bloqueio().Bloquear(false);
        tela().FocarPainel(Painel::CancelarItem);
        selecionarNumeroItem();
        return;
    }
    if (achado.repetido) {
        // Its cancellation line (or its discount line) repeats the number.
        esperarOutroNumero(kMsgItemJaCancelado);
        LinhaSelecionada = grid.RowCount() - 1;
        if (telaCancelamento)
            telaCancelamento->SelecionarLinha(LinhaSelecionada);
        bloqueio().Bloquear(false);
        tela().FocarPainel(Painel::CancelarItem);
        selecionarNumeroItem();
        return;
    }

    LinhaSelecionada = achado.linha;
    ItemCancelar = item;
    if (telaCancelamento)
        telaCancelamento->SelecionarLinha(achado.linha);
    const ItemCupom &i = *achado.item;
    Imprime_display("Cancelar: " + item + " " + InicioTexto(i.descricao, 15) + " " +
                        base::FormatarValorBr(i.quantidade, kMascaraQtde) + " x " + "R$ " +
                        FormataValor(cupom.MascaraValor, i.unitario.ToDouble()) + " = " + "R$ " +
                        FormataValor(cupom.MascaraValor, i.total.ToDouble()),
                    Cor::Branco);
    modulo().SaidaSenhaLiberada = true;
    tela().RotuloPainel(Painel::CancelarItem, "Confirma?");
    bloqueio().Bloquear(false);
    tela().ConfirmarNoPainel(Painel::CancelarItem);
}

void ControleCancelamento::bt_cancelar_item_simClick() {
    if (ItemCancelar.empty())
        return;
    if (modulo().AutorizaCancItem) {
        tela().Repintar();
        AbrePainelSenha(kModoCancelarItem);
        return;
    }
    Cancela_Item(ItemCancelar);
}

void ControleCancelamento::bt_cancelar_item_naoClick() {
    Imprime_display(kMsgInformeProduto, Cor::Branco);
    tela().FecharPainel(Painel::CancelarItem);
    tela().FocarEntrada();
}

std::string ControleCancelamento::TextoCancelamentoItem(int item, double qtde, double unitario,
                                                        double total) const {
    return "<FONT color=\"#FF0000\">Cancelamento do Item " + app::CompletaZeros(std::to_string(item), 4) +
           "  " + app::CompletaTexto(base::FormatarValorBr(-qtde, kMascaraQtde), 10, " ", 1) +
           app::CompletaTexto(FormataValor(cupom.MascaraValor, unitario), 9, " ", 1) +
           app::CompletaTexto(FormataValor(cupom.MascaraValor, -total), 9, " ", 1) + "</FONT>";
}

void ControleCancelamento::Cancela_Item(const std::string &sItem) {
    auto &v = modulo();
    const int casas = v.CasasDecimais;
    const int numero = NumeroItemDigitado(sItem);
    auto voltarAEntrada = [&](const std::string &mensagem, Cor cor) {
        Imprime_display(mensagem, cor);
        pausa().Pausar(1000);
        Imprime_display(kMsgInformeProduto, Cor::Branco);
        tela().FocarEntrada();
    };
    if (numero <= 0 || LinhaSelecionada < 0 || LinhaSelecionada >= grid.RowCount())
        return;
    const int linha = LinhaSelecionada;
    const SaleLine &l = grid.Linha(linha);
    ItemCupom *item = cupomAberto.item(QString::fromStdString(l.Item).toInt());
    if (!item)
        return;

    const std::string resultado =
        impressora().ImprimeItemCancelado(principal().PortaImpressora, app::CompletaZeros(sItem, 3));
    if (resultado != "OK") {
        voltarAEntrada(resultado, Cor::Vermelho);
        return;
    }
    tela().FecharPainel(Painel::CancelarItem);
    tela().Repintar();

    const int abastecimento = l.Tipo == kLinhaItem && l.Cancelado == 0 ? item->abastecimento : 0;
    ItemCupom cancelamento = RepeticaoDoItem(*item);
    cancelamento.cancelado = true;

    // The recovery row goes first: a row that cannot be written leaves the item live, so the screen,
    // the totals and a restart agree.
    try {
        InserirCupomItem(ctx_, conexao(), TabelaCupomItem::CupomAberto, v.COO, cancelamento, "C");
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao cancelar o item: ") + e.what());
        voltarAEntrada(e.what(), Cor::Vermelho);
        return;
    }

    const std::string numero4 = app::CompletaZeros(std::to_string(numero), 4);
    const double total = cancelamento.total.ToDouble();
    SaleLine c = LinhaDoItem(cancelamento);
    c.Texto = TextoCancelamentoItem(numero, cancelamento.quantidade, cancelamento.unitario.ToDouble(), total);
    c.Tipo = kLinhaCancelamento;
    c.Item = app::CompletaZeros(std::to_string(numero), 3);

    item->cancelado = true;
    grid.Alterar(linha, [](SaleLine &s) {
        s.Cancelado = 1;
        s.Tipo = kLinhaCancelamento;
    });
    --cupom.QtdItensCupom;
    cupom.TotalCupom = ArredondaSoma(cupom.TotalCupom - cancelamento.total, casas);
    LinhaSelecionada = grid.Adicionar(c);
    if (telaCancelamento)
        telaCancelamento->SelecionarLinha(LinhaSelecionada);
    tela().FocarGrade();
    CupomAlterado();
    AplicaPromocoes();

    // A cancelled delivery item gives the delivery back to every till.
    if (abastecimento > 0)
        posto.LiberaAbastecimento(abastecimento);

    AtualizaTotais();
    Imprime_display("ITEM " + numero4 + " CANCELADO!", Cor::Branco);
    pausa().Pausar(1000);
    Imprime_display(kMsgInformeProduto, Cor::Branco);
    tela().FocarEntrada();
    tela().Repintar();
}

} // namespace zv::sale
