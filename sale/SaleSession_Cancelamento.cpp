// The supervisor password panel and the cancellation of an item of the open coupon.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "sale/CupomItem.h"
#include "sale/ItemDigitado.h"
#include "sale/PainelPagamento.h"

#include <QString>

namespace zv::sale {

namespace {

constexpr const char *kMsgCancelarItem = "CANCELAR ITEM...";
constexpr const char *kMsgSemItens = "NÃO EXISTEM ITENS LANÇADOS!";
constexpr const char *kMsgItemJaCancelado = "ITEM JÁ CANCELADO!";
constexpr const char *kMsgGavetaNaoConfigurada = "GAVETA NÃO CONFIGURADA NESTE CAIXA";

// The prompt shown when the password field is entered, by mode.
const char *promptSenha(const std::string &modo) {
    if (modo == SaleSession::kModoCancelarItem || modo == SaleSession::kModoCancelarCupom)
        return "SENHA/CARTÃO DE CANCELAMENTO...";
    return "SENHA/CARTÃO GERENTE...";
}

void selecionarNumeroItem(SaleSession &s) {
    if (s.telaCancelamento)
        s.telaCancelamento->SelecionarNumeroItem();
}

void mostrarPainelFechamento(SaleSession &s) {
    if (s.telaPainel)
        s.telaPainel->Mostrar(s.painel, s.cupom.MascaraValor);
}

// The coupon discount typed in the closing panel, counted once a supervisor accepted it.
void aplicaDescAcreCupom(SaleSession &s) {
    s.painel.AplicaDescAcre();
    s.TomaDescAcreDoPainel();
    mostrarPainelFechamento(s);
}

// The coupon discount taken back: the amount to pay is the undiscounted total again.
void anulaDescAcreCupom(SaleSession &s) {
    s.painel.AnulaDescAcre();
    s.TomaDescAcreDoPainel();
    mostrarPainelFechamento(s);
}

void voltarAoPainelFechamento(SaleSession &s) {
    s.tela().MenuAtivo("pop_fechamento");
    if (s.telaPainel)
        s.telaPainel->Focar(CampoPainel::cb_forma1);
}

// The focus goes where the mode continues before the panel hides, so that it never passes through
// another field (the coupon discount's would run its exit rule again).
void fecharPainelSenha(SaleSession &s, const std::string &modo) {
    if (modo == SaleSession::kModoDescAcresCupom)
        voltarAoPainelFechamento(s);
    else
        s.tela().FocarEntrada();
    s.tela().FecharPainel(Painel::SenhaSupervisor);
}

} // namespace

// --- Supervisor password panel -------------------------------------------------------------------------

void SaleSession::AbrePainelSenha(const std::string &modo) {
    ModoSenha = modo;
    tela().RotuloPainel(Painel::SenhaSupervisor, modo);
    tela().AbrirPainel(Painel::SenhaSupervisor, "");
    // Without a screen there is no field to enter: the panel is entered at once.
    if (!telaCancelamento)
        ed_senhaEnter();
}

void SaleSession::ed_senhaEnter() {
    Imprime_display(promptSenha(ModoSenha), Cor::Amarelo);
    modulo().SaidaSenhaLiberada = false;
    tela().Repintar();
    // The menu keys do not act while the panel is open.
    tela().MenuAtivo("");
}

void SaleSession::ed_senhaExit() {
    tela().Repintar();
    if (!modulo().SaidaSenhaLiberada)
        tela().FocarPainel(Painel::SenhaSupervisor);
}

void SaleSession::ed_senhaKeyPress(char tecla) {
    const std::string modo = ModoSenha;
    if (tecla == kTeclaEsc) {
        modulo().SaidaSenhaLiberada = true;
        ModoSenha.clear();
        if (modo == kModoDescAcresCupom)
            anulaDescAcreCupom(*this);
        fecharPainelSenha(*this, modo);
        Imprime_display(kMsgInformeProduto, Cor::Branco);
        tela().FecharPainel(Painel::CancelarItem);
        return;
    }
    if (tecla != kTeclaEnter)
        return;

    // The password is checked against the stored hashes and never kept, logged or shown.
    std::string senha = tela().ValorPainel(Painel::SenhaSupervisor);
    const bool liberou = dados().GerenteLiberou(senha, "4");
    senha.assign(senha.size(), '\0');
    if (!liberou) {
        if (modo == kModoDescAcresCupom)
            anulaDescAcreCupom(*this);
        // The pause after each refusal is the throttle on guessing.
        Imprime_display(kMsgNaoAutorizado, Cor::Vermelho);
        pausa().Pausar(1500);
        Imprime_display_anterior();
        tela().DefinirValorPainel(Painel::SenhaSupervisor, "");
        tela().FocarPainel(Painel::SenhaSupervisor);
        return;
    }

    modulo().SaidaSenhaLiberada = true;
    ModoSenha.clear();
    tela().DefinirValorPainel(Painel::SenhaSupervisor, "");
    fecharPainelSenha(*this, modo);
    if (modo == kModoCancelarItem) {
        Cancela_Item(ItemCancelar);
    } else if (modo == kModoCancelarCupom) {
        SupervisorCancelamento = modulo().CodSupervisor;
        if (cupom.Aberto())
            Cancela_cupom_aberto();
        else
            Cancela_cupom_fechado("");
    } else if (modo == kModoAbrirGaveta) {
        // The display as it was before the prompt comes back after the drawer.
        const std::string texto = TextoDisplayAnterior;
        const Cor cor = CorDisplayAnterior;
        if (ParametroCaixa("GAVETA_TIPO") == 1) {
            const std::string r = impressora().AbreGaveta(principal().PortaGaveta);
            if (r != "OK")
                Imprime_display(r, Cor::Vermelho);
            else
                Imprime_display("GAVETA ABERTA", Cor::Verde);
        } else {
            Imprime_display(kMsgGavetaNaoConfigurada, Cor::Vermelho);
        }
        pausa().Pausar(1500);
        Imprime_display(texto, cor);
        tela().FocarEntrada();
    } else if (modo == kModoDescAcresItem) {
        tela().Repintar();
        if (AbrePainelDescontoItem)
            AbrePainelDescontoItem();
    } else if (modo == kModoDescAcresCupom) {
        tela().Repintar();
        aplicaDescAcreCupom(*this);
    }
}

void SaleSession::AcionaGaveta1Click() {
    // A till without a drawer says so at once, without asking for the supervisor's password first.
    if (ParametroCaixa("GAVETA_TIPO") != 1) {
        Imprime_display(kMsgGavetaNaoConfigurada, Cor::Vermelho);
        pausa().Pausar(1500);
        Imprime_display_anterior();
        tela().FocarEntrada();
        return;
    }
    AbrePainelSenha(kModoAbrirGaveta);
}

// --- Item cancellation ---------------------------------------------------------------------------------

bool SaleSession::itensAlteraveis() {
    if (!cupom.Aberto())
        return false;
    // The coupon's note may already be valid: its items stay as the note has them.
    if (DocumentoSendoEmitido() || CupomPresoAosCartoes(true))
        return false;
    if (cupomAberto.quantidadeItens <= 0) {
        Imprime_display(kMsgSemItens, Cor::Vermelho);
        return false;
    }
    return true;
}

void SaleSession::CancelarItem1Click() {
    if (!itensAlteraveis())
        return;
    tela().Repintar();
    Imprime_display(kMsgCancelarItem, Cor::Branco);
    ItemCancelar.clear();
    tela().RotuloPainel(Painel::CancelarItem, "Número do Item:");
    tela().AbrirPainel(Painel::CancelarItem, "0");
    selecionarNumeroItem(*this);
    if (!telaCancelamento)
        ed_cancelar_itemEnter();
}

void SaleSession::entrarPainelItem() {
    modulo().SaidaSenhaLiberada = false;
    tela().MenuAtivo("");
}

void SaleSession::sairPainelItem(Painel painel) {
    if (!modulo().SaidaSenhaLiberada)
        tela().FocarPainel(painel);
}

void SaleSession::fecharPainelItem(Painel painel) {
    modulo().SaidaSenhaLiberada = true;
    Imprime_display(kMsgInformeProduto, Cor::Branco);
    tela().FecharPainel(painel);
    bloqueio().Bloquear(false);
    tela().FocarEntrada();
}

void SaleSession::ed_cancelar_itemKeyPress(char tecla) {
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
        selecionarNumeroItem(*this);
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
        selecionarNumeroItem(*this);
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

void SaleSession::bt_cancelar_item_simClick() {
    if (ItemCancelar.empty())
        return;
    if (modulo().AutorizaCancItem) {
        tela().Repintar();
        AbrePainelSenha(kModoCancelarItem);
        return;
    }
    Cancela_Item(ItemCancelar);
}

void SaleSession::bt_cancelar_item_naoClick() {
    Imprime_display(kMsgInformeProduto, Cor::Branco);
    tela().FecharPainel(Painel::CancelarItem);
    tela().FocarEntrada();
}

std::string SaleSession::TextoCancelamentoItem(int item, double qtde, double unitario, double total) const {
    return "<FONT color=\"#FF0000\">Cancelamento do Item " + app::CompletaZeros(std::to_string(item), 4) +
           "  " + app::CompletaTexto(base::FormatarValorBr(-qtde, kMascaraQtde), 10, " ", 1) +
           app::CompletaTexto(FormataValor(cupom.MascaraValor, unitario), 9, " ", 1) +
           app::CompletaTexto(FormataValor(cupom.MascaraValor, -total), 9, " ", 1) + "</FONT>";
}

void SaleSession::Cancela_Item(const std::string &sItem) {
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
    // The coupon's item the selected row shows.
    ItemCupom *item = cupomAberto.item(grid.NumeroItem(linha));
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

    const int abastecimento = grid.Papel(linha) == PapelLinha::Item && item->vivo() ? item->abastecimento : 0;
    ItemCupom cancelamento = RepeticaoDoItem(*item);
    cancelamento.cancelado = true;

    // The recovery row goes first: a row that cannot be written leaves the item live, so the screen,
    // the totals and a restart agree.
    try {
        InserirCupomItem(ctx_, conexao(), TabelaCupomItem::CupomAberto, cupomAberto.numero, cancelamento,
                         "C");
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao cancelar o item: ") + e.what());
        voltarAEntrada(e.what(), Cor::Vermelho);
        return;
    }

    const std::string numero4 = app::CompletaZeros(std::to_string(numero), 4);
    const std::string texto = TextoCancelamentoItem(
        numero, cancelamento.quantidade, cancelamento.unitario.ToDouble(), cancelamento.total.ToDouble());

    item->cancelado = true;
    grid.Atualizar(linha);
    --cupomAberto.quantidadeItens;
    cupomAberto.total = ArredondaSoma(cupomAberto.total - cancelamento.total, casas);
    LinhaSelecionada = grid.AdicionarItem(item->numero, PapelLinha::Cancelamento, texto);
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
