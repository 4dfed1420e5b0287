// The supervisor password panel, and what the item-number panels of the open coupon share.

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

constexpr const char *kMsgSemItens = "NÃO EXISTEM ITENS LANÇADOS!";
constexpr const char *kMsgGavetaNaoConfigurada = "GAVETA NÃO CONFIGURADA NESTE CAIXA";

// The prompt shown when the password field is entered, by mode.
const char *promptSenha(const std::string &modo) {
    if (modo == ControleCancelamento::kModoCancelarItem || modo == ControleCancelamento::kModoCancelarCupom)
        return "SENHA/CARTÃO DE CANCELAMENTO...";
    return "SENHA/CARTÃO GERENTE...";
}

// The focus goes where the mode continues before the panel hides, so that it never passes through
// another field (the coupon discount's would run its exit rule again).
void fecharPainelSenha(SaleSession &s, const std::string &modo) {
    if (modo == ControleFechamento::kModoDescAcresCupom)
        s.fechamento.VoltarAoPainel();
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
    if (!cancelamento.telaCancelamento)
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
        if (modo == ControleFechamento::kModoDescAcresCupom)
            fechamento.DescAcreCupomRecusado();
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
        if (modo == ControleFechamento::kModoDescAcresCupom)
            fechamento.DescAcreCupomRecusado();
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
    if (modo == ControleCancelamento::kModoCancelarItem) {
        cancelamento.CancelamentoItemAutorizado();
    } else if (modo == ControleCancelamento::kModoCancelarCupom) {
        cancelamento.CancelamentoCupomAutorizado();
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
    } else if (modo == ControleEntrada::kModoDescAcresItem) {
        tela().Repintar();
        entrada.MostraPainelDescontoItem();
    } else if (modo == ControleFechamento::kModoDescAcresCupom) {
        tela().Repintar();
        fechamento.DescAcreCupomAutorizado();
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

// --- Cancellations ---------------------------------------------------------------------------------

void SaleSession::CancelarItem1Click() {
    cancelamento.CancelarItem1Click();
}

void SaleSession::CancelarCupom1Click() {
    cancelamento.CancelarCupom1Click();
}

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

} // namespace zv::sale
