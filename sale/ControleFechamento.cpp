// The closing and payment panel.

#include "sale/ControleFechamento.h"

#include "app/Contexto.h"
#include "app/VariaveisModulo.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/ControleCartoes.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/NotaPendente.h"
#include "sale/VoucherTroca.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace zv::sale {

ControleFechamento::ControleFechamento(VendaFechamento venda)
    : servicos_(venda.servicos), s_(venda.passos), cupomAberto(venda.aberto), cupom(venda.cupom),
      temp(venda.temp), notaPendente(venda.notaPendente), cartoes(venda.cartoes) {}

app::TVariaveisModulo &ControleFechamento::modulo() {
    return servicos_.contexto().modulo;
}
app::Tfrmmodulo &ControleFechamento::dados() {
    return *servicos_.contexto().frmmodulo;
}
platform::db::Conexao &ControleFechamento::conexao() {
    return servicos_.contexto().frmmodulo->Local();
}

void ControleFechamento::mostrar() {
    if (telaPainel)
        telaPainel->Mostrar(painel, cupom.MascaraValor);
}

void ControleFechamento::focar(CampoPainel campo) {
    if (telaPainel)
        telaPainel->Focar(campo);
}

template <typename Saida> void ControleFechamento::sairPara(CampoPainel destino, Saida saida) {
    if (telaPainel)
        telaPainel->Focar(destino);
    else
        saida();
}

bool ControleFechamento::exibido() const {
    return telaPainel ? telaPainel->Exibido() : painelAberto;
}

void ControleFechamento::recusa(const std::string &texto, Cor cor, int ms) {
    Imprime_display(texto, cor);
    pausa().Pausar(ms);
    Imprime_display_anterior();
}

void ControleFechamento::LerPainel() {
    if (telaPainel)
        telaPainel->Ler(painel);
    pagamentosDoPainel();
}

ValoresFechamento ControleFechamento::ValoresDoPainel() const {
    ValoresFechamento v;
    for (size_t n = 0; n < 3; ++n) {
        const auto &slot = cupomAberto.pagamentos[n];
        v.pagamentos[n] = {slot.forma, slot.valor, slot.parcelas > 0 ? slot.parcelas : 1};
    }
    v.totalPagar = painel.TotalPagar;
    v.totalizador = painel.Totalizador;
    v.troco = painel.Troco;
    v.descAcre = painel.ValorDescAcre;
    return v;
}

void ControleFechamento::pagamentosDoPainel() {
    auto &pagamentos = cupomAberto.pagamentos;
    const auto antes = pagamentos;
    for (int n = 1; n <= 3; ++n) {
        const auto &f = painel.Forma(n);
        auto &slot = pagamentos[static_cast<size_t>(n - 1)];
        slot.forma = f.Visivel ? painel.NomeForma(n) : std::string();
        slot.valor = f.Visivel ? f.Valor : base::Currency();
        slot.parcelas = f.ParcelasVisivel ? f.Parcelas : 1;
    }
    if (pagamentos != antes)
        guardaCupom();
}

void ControleFechamento::guardaCupom() {
    if (!cupom.Aberto())
        return;
    try {
        temp.GuardaCupom(cupomAberto);
    } catch (const std::exception &e) {
        contexto().logs.Log(std::string("Erro ao guardar os pagamentos do cupom: ") + e.what());
    }
}

// The discount and surcharge the coupon's document went out with, or its cards were charged with (kept on
// its recovery row); none while the coupon is free of both, or when the row keeps none (cards charged
// then paid the panel's pair as it opened).
std::optional<RecoveryStore::DescAcreGuardado> ControleFechamento::descAcreDoDocumento() {
    const bool documento = CupomPresoAoDocumento();
    if (!documento && !CupomPresoAosCartoes(false))
        return std::nullopt;
    try {
        auto d = temp.LerDescAcre();
        if (!d && !documento)
            d = RecoveryStore::DescAcreGuardado{painel.DescontoCupom, painel.AcrescimoCupom};
        return d;
    } catch (const std::exception &e) {
        contexto().logs.Log(std::string("Erro ao ler o desconto e o acréscimo do cupom: ") + e.what());
        return std::nullopt;
    }
}

namespace {

void modoDescAcre(PainelPagamento &p, base::Currency desconto, base::Currency acrescimo) {
    const bool comAcrescimo = acrescimo > base::Currency();
    p.ModoDescAcre = comAcrescimo ? mdaAcrescimoValor : mdaDescontoValor;
    p.ValorDescAcre = (comAcrescimo ? acrescimo : desconto).ToDouble();
}

} // namespace

// At F3: a coupon bound to its document (resumed after a stop) pays what the document holds, the discount
// or surcharge it went out with, unchangeable. A free coupon keeps the panel's pair as it opens.
void ControleFechamento::retomaDescAcre() {
    const auto d = descAcreDoDocumento();
    if (!d) {
        if (!CupomPresoAoDocumento())
            GuardaDescAcre(painel.DescontoCupom, painel.AcrescimoCupom);
        return;
    }
    modoDescAcre(painel, d->desconto, d->acrescimo);
    painel.AplicaDescAcre();
    TomaDescAcreDoPainel();
    mostrar();
    if (telaPainel)
        telaPainel->HabilitarDescAcre(false);
    focar(CampoPainel::cb_forma1);
}

// While the coupon is bound to its document, the discount field and its mode show what the document holds
// and change nothing (the payments typed stay); true then.
bool ControleFechamento::descAcreFixo() {
    if (!descAcreDoDocumento())
        return false;
    modoDescAcre(painel, painel.DescontoCupom, painel.AcrescimoCupom);
    mostrar();
    return true;
}

void ControleFechamento::FecharCupom1Click() {
    if (!cupom.Aberto()) {
        recusa(kMsgSemCupomAberto, Cor::Amarelo, 1000);
        return;
    }
    if (cupomAberto.total <= 0) {
        recusa(kMsgCupomZerado, Cor::Vermelho, 1000);
        return;
    }
    // Part of a document whose import was undone: sold, its items would be charged again with the
    // document.
    if (s_.ImportacaoDesfeita()) {
        recusa(kMsgImportacaoDesfeita, Cor::Vermelho, 1500);
        return;
    }
    painel.SetFormas(NomesFormasPagamento());
    painel.Abrir(cupomAberto.total);
    VoltarFormas = false;
    EditandoDescAcres = false;
    painelAberto = true;
    tela().HabilitarAreaItens(false);
    if (telaPainel)
        telaPainel->Exibir(true);
    mostrar();

    cupomAberto.acrescimo = 0;
    if (cupomAberto.descontoPromocoes > 0) {
        // Promotions worth more than what is left give the coupon away, never a negative amount to pay.
        // The items' own discounts stay the coupon's beside it.
        const double promocao = std::min(cupomAberto.descontoPromocoes, cupomAberto.total.ToDouble());
        cupomAberto.desconto = base::Currency::FromDouble(
            base::ArredondarABNT(DescontosDosItens().ToDouble() + promocao, modulo().CasasDecimais, 0.00001));
        painel.ModoDescAcre = mdaDescontoValor;
        painel.ValorDescAcre = promocao;
        mostrar();
        // Earned, not given by the cashier: applied whatever discount modes the till lets the cashier type.
        if (!descAcreFixo()) {
            painel.AplicaDescAcre();
            TomaDescAcreDoPainel();
            mostrar();
        }
        if (telaPainel)
            telaPainel->HabilitarDescAcre(false);
        focar(CampoPainel::cb_forma1);
    } else if (cupomAberto.desconto > 0) {
        // Item discounts are already out of the coupon's total: shown, not applied a second time.
        painel.ModoDescAcre = mdaDescontoValor;
        painel.ValorDescAcre = cupomAberto.desconto.ToDouble();
        mostrar();
        if (telaPainel)
            telaPainel->HabilitarDescAcre(false);
        focar(CampoPainel::cb_forma1);
    } else {
        cupomAberto.desconto = 0;
        if (telaPainel)
            telaPainel->HabilitarDescAcre(true);
        focar(CampoPainel::ED_DESC_ACRE);
    }
    retomaDescAcre();

    tela().MenuAtivo("pop_fechamento");
    tela().FotoProduto({});
    // A coupon bound to its note keeps the vehicle that note carries.
    if (!CupomPresoAoDocumento() &&
        dados().RetornaIntegerTabela("PERGUNTA_PLACA", "PARAMETROS", "COD_CAIXA", modulo().CodCaixa) == 0) {
        auto &veiculo = cupomAberto.veiculo;
        veiculo.InformaPlaca =
            dialogos().ExibeDialogo("Deseja Informar Placa?", kTituloZorvanatec, app::tdtPergunta, true, 0);
        if (veiculo.InformaPlaca)
            s_.AbreJanelaPlaca();
        try {
            temp.GuardaCupom(cupomAberto);
        } catch (const std::exception &e) {
            contexto().logs.Log(std::string("Erro ao guardar o veículo do cupom: ") + e.what());
        }
    }
    // The voucher the coupon holds (typed now, or before a stop) is its TROCA payment again.
    if (!cupomAberto.voucherTroca.empty())
        mostraVoucher();
}

void ControleFechamento::mostraVoucher() {
    std::optional<base::Currency> valor;
    try {
        valor = ValorVoucherAberto(conexao(), cupomAberto.voucherTroca);
    } catch (const std::exception &e) {
        contexto().logs.Log(std::string("Erro ao ler o voucher de troca: ") + e.what());
    }
    // Redeemed meanwhile (another instance on the same data): the coupon no longer holds it.
    if (!valor) {
        cupomAberto.voucherTroca.clear();
        cupomAberto.valorVoucher = base::Currency();
        guardaCupom();
        recusa(kMsgVoucherNaoEncontrado, Cor::Vermelho, 2000);
        return;
    }
    const int troca = painel.IndiceForma(kFormaTroca);
    if (troca < 0) {
        cupomAberto.voucherTroca.clear();
        cupomAberto.valorVoucher = base::Currency();
        guardaCupom();
        Imprime_display("Forma de pagamento TROCA não encontrada.", Cor::Vermelho);
        pausa().Pausar(2000);
        bt_cancelar_fechamentoClick();
        return;
    }
    // Worth more than the coupon now (an item cancelled since it was read): it would give change in cash.
    if (*valor > painel.TotalPagar) {
        cupomAberto.voucherTroca.clear();
        cupomAberto.valorVoucher = base::Currency();
        guardaCupom();
        recusa(MsgVoucherSemTroco(*valor, painel.TotalPagar), Cor::Vermelho, 2000);
        return;
    }
    if (cupomAberto.valorVoucher != *valor) {
        cupomAberto.valorVoucher = *valor;
        guardaCupom();
    }
    // A coupon whose note holds its payments keeps them as they are.
    if (CupomPresoAoDocumento())
        return;
    focar(CampoPainel::ed_forma1);
    LerPainel();
    painel.Forma(1).Indice = troca;
    painel.Forma(1).Valor = *valor;
    mostrar();
    sairPara(CampoPainel::cb_forma1, [this] { ed_formaExit(1); });
}

// TROCA chosen or typed by hand in form n: refused unless it is the held voucher's whole value. The amount
// typed over the voucher's goes back to it.
bool ControleFechamento::trocaRecusada(int n, bool valor) {
    if (!FormaTroca(painel.NomeForma(n)))
        return false;
    if (cupomAberto.voucherTroca.empty()) {
        // Nothing is paid as TROCA: the form shows again what it showed before the cashier chose it (the
        // first other form when that was TROCA too), its amount as it was.
        const FormaPainel &antes = formaAoEntrar_[static_cast<size_t>(n - 1)];
        const auto &formas = painel.Formas();
        int indice = antes.Indice;
        if (indice < 0 || indice >= static_cast<int>(formas.size()) ||
            FormaTroca(formas[static_cast<size_t>(indice)])) {
            const auto outra =
                std::find_if(formas.begin(), formas.end(), [](auto &f) { return !FormaTroca(f); });
            indice = outra == formas.end() ? -1 : static_cast<int>(outra - formas.begin());
        }
        painel.Forma(n).Indice = indice;
        painel.Forma(n).Valor = antes.Valor;
        mostrar();
        pagamentosDoPainel();
        focar(CampoForma(n));
        recusa(kMsgTrocaSemVoucher, Cor::Vermelho, 1500);
        return true;
    }
    if (!valor || painel.Forma(n).Valor == cupomAberto.valorVoucher)
        return false;
    painel.Forma(n).Valor = cupomAberto.valorVoucher;
    mostrar();
    recusa(MsgValorTroca(cupomAberto.valorVoucher), Cor::Vermelho, 1500);
    return false;
}

void ControleFechamento::ED_DESC_ACREEnter() {
    if (DocumentoSendoEmitido()) {
        focar(notaPendente.NFCePendente > 0 ? CampoPainel::bt_confirmar_fechamento : CampoPainel::cb_forma1);
        return;
    }
    EditandoDescAcres = true;
    Imprime_display(kMsgInformeDesconto, Cor::Branco);
}

void ControleFechamento::ED_DESC_ACREKeyPress() {
    sairPara(CampoPainel::cb_forma1, [this] { ED_DESC_ACREExit(); });
}

void ControleFechamento::ED_DESC_ACREExit() {
    EditandoDescAcres = false;
    if (!exibido())
        return;
    LerPainel();
    if (descAcreFixo())
        return;
    switch (painel.AvaliaDescAcre(modulo().DescAcres)) {
    case SituacaoDescAcre::Negativo:
        Imprime_display(kMsgValorNegativo, Cor::Vermelho);
        pausa().Pausar(2000);
        focar(CampoPainel::ED_DESC_ACRE);
        Imprime_display_anterior();
        return;
    case SituacaoDescAcre::Proibido:
        dialogos().ExibeDialogo(kMsgModoNaoPermitido + std::string(kItensDescAcre[painel.ModoDescAcre]),
                                kTituloZorvanatec, app::tdtErro);
        painel.AnulaDescAcre();
        break;
    case SituacaoDescAcre::Zero:
        painel.AplicaDescAcre();
        break;
    case SituacaoDescAcre::Permitido:
        // The supervisor answers in the password panel before the discount counts: no path can confirm
        // an unauthorised one. The panel applies it when accepted and takes it back otherwise.
        if (DescAcrePedeSupervisor(modulo().AutorizaDescAcres, cupomAberto.descontoPromocoes,
                                   modulo().ModuloAtivo)) {
            AbrePainelSenha(kModoDescAcresCupom);
            return;
        }
        painel.AplicaDescAcre();
        break;
    }
    voucherNaPrimeiraForma();
    TomaDescAcreDoPainel();
    mostrar();
}

// The discount (or its refusal) restarts the payments at the amount to pay: the voucher the coupon holds
// stays form 1's TROCA for its own value, as when it was read. One now worth more than the amount is left
// to CONFIRMAR, which refuses it.
void ControleFechamento::voucherNaPrimeiraForma() {
    if (cupomAberto.voucherTroca.empty() || CupomPresoAoDocumento() || cupomAberto.valorVoucher <= 0 ||
        cupomAberto.valorVoucher > painel.TotalPagar)
        return;
    const int troca = painel.IndiceForma(kFormaTroca);
    if (troca < 0)
        return;
    painel.Forma(1).Indice = troca;
    painel.Forma(1).Valor = cupomAberto.valorVoucher;
}

void ControleFechamento::cb_desc_acreChange() {
    LerPainel();
    if (descAcreFixo())
        return;
    const int modo = painel.ModoDescAcre;
    if (ModoDescAcrePermitido(modulo().DescAcres, modo)) {
        mostrar();
        Imprime_display(PromptModoDescAcre(modo), Cor::Branco);
        return;
    }
    dialogos().ExibeDialogo(kMsgModoNaoPermitido + std::string(kItensDescAcre[modo]), kTituloZorvanatec,
                            app::tdtErro);
    painel.ModoDescAcre = mdaDescontoPercentual;
    painel.ValorDescAcre = 0;
    mostrar();
    ED_DESC_ACREExit();
}

void ControleFechamento::DescontoouAcrscimo1Click() {
    if (!EditandoDescAcres)
        return;
    LerPainel();
    painel.ModoDescAcre = (painel.ModoDescAcre + 1) % 4;
    mostrar();
    cb_desc_acreChange();
    if (telaPainel)
        telaPainel->SelecionarDescAcre();
}

void ControleFechamento::cb_formaEnter(int n) {
    if (DocumentoSendoEmitido(true)) {
        focar(CampoPainel::bt_confirmar_fechamento);
        return;
    }
    formaAoEntrar_[static_cast<size_t>(n - 1)] = painel.Forma(n);
    Imprime_display(PainelPagamento::PromptForma(n), Cor::Branco);
}

void ControleFechamento::cb_formaKeyPress(int n) {
    LerPainel();
    if (trocaRecusada(n, false))
        return;
    const CampoPainel proximo = painel.EnterForma(n, modulo().FormasCartaoCredito, modulo().HabTEF);
    mostrar();
    focar(proximo);
}

void ControleFechamento::cb_forma_parcelaKeyPress(int n) {
    focar(CampoValor(n));
}

bool ControleFechamento::cb_formaExit(int n) {
    if (VoltarFormas) {
        VoltarFormas = false;
        focar(n == 2 ? CampoPainel::ed_forma1 : CampoPainel::ed_forma2);
        return true;
    }
    if (!exibido())
        return true;
    LerPainel();
    // The focus going back to a refused form leaves the other combo that had just taken it: that one's
    // own check waits for the cashier to leave it, or the two would send the focus back and forth.
    if (!painel.FormaRepetida(n) || (devolvendoForma_ != 0 && devolvendoForma_ != n))
        return true;
    const int antes = devolvendoForma_;
    devolvendoForma_ = n;
    focar(CampoForma(n));
    devolvendoForma_ = antes;
    recusa(kMsgFormaJaUtilizada, Cor::Vermelho, 1000);
    return false;
}

void ControleFechamento::ed_formaEnter(int n) {
    if (DocumentoSendoEmitido(true)) {
        focar(CampoPainel::bt_confirmar_fechamento);
        return;
    }
    LerPainel();
    Imprime_display(painel.PromptValor(n), Cor::Branco);
}

void ControleFechamento::ed_formaExit(int n) {
    if (VoltarFormas && n < 3) {
        VoltarFormas = false;
        focar(CampoPainel::cb_forma1);
        return;
    }
    if (!exibido() || (n == 2 && modulo().ModuloAtivo))
        return;
    LerPainel();
    if (trocaRecusada(n, true))
        return;
    const CampoPainel proximo = painel.SairValor(n, modulo().ModuloAtivo);
    mostrar();
    pagamentosDoPainel();
    if (n < 3)
        focar(proximo);
}

void ControleFechamento::ed_formaKeyPress(int n) {
    // Enter acts as Tab: the amount's exit rule decides where the focus goes.
    sairPara(n == 3 ? CampoPainel::bt_confirmar_fechamento : CampoPainel::ED_FOCUS,
             [this, n] { ed_formaExit(n); });
}

void ControleFechamento::bt_confirmar_fechamentoEnter() {
    Imprime_display(painel.TextoConfirmar(cupom.MascaraValor), Cor::Branco);
}

void ControleFechamento::Voltar1Click() {
    const CampoPainel atual = telaPainel ? telaPainel->CampoFocado() : CampoPainel::Nenhum;
    CampoPainel anterior = CampoPainel::Nenhum;
    if (atual == CampoPainel::ed_forma1 || atual == CampoPainel::ed_forma2)
        anterior = CampoPainel::cb_forma1;
    else if (atual == CampoPainel::cb_forma2)
        anterior = CampoPainel::ed_forma1;
    else if (atual == CampoPainel::cb_forma3)
        anterior = CampoPainel::ed_forma2;
    if (anterior == CampoPainel::Nenhum)
        return;
    // The field being left sees the flag and hands the focus back instead of running its rule.
    VoltarFormas = true;
    focar(anterior);
    VoltarFormas = false;
}

void ControleFechamento::finalizarComForma(int k) {
    if (DocumentoSendoEmitido(true))
        return;
    if (k > static_cast<int>(painel.Formas().size()))
        return;
    focar(CampoPainel::cb_forma1);
    LerPainel();
    painel.FinalizarComForma(k);
    mostrar();
    LerPainel();
    bt_confirmar_fechamentoClick();
}

void ControleFechamento::F1Click() {
    finalizarComForma(1);
}

void ControleFechamento::FinalizarForma14Click() {
    finalizarComForma(2);
}

void ControleFechamento::FinalizarForma13Click() {
    finalizarComForma(3);
}

void ControleFechamento::FinalizarForma12Click() {
    finalizarComForma(4);
}

void ControleFechamento::FinalizarForma11Click() {
    finalizarComForma(5);
}

void ControleFechamento::Cancelar1Click() {
    // While card payments run, Esc is the button "CANCELAR TEF (ESC)".
    if (cartoes.CancelarTefVisivel) {
        cartoes.btncancelartefClick();
        return;
    }
    bt_cancelar_fechamentoClick();
}

void ControleFechamento::bt_cancelar_fechamentoClick() {
    // Leaving the panel would open it again with new payments: not while the coupon holds a note, unless
    // that note is cancelled at the authority and the coupon can only be cancelled.
    if (s_.NotaDoCupomCancelada().empty() && DocumentoSendoEmitido())
        return;
    CupomAlterado();
    // The coupon discount or surcharge typed in the panel goes with it: the coupon keeps only its items'
    // discounts, or the next F3 would show the old discount as theirs and the sale record it unpaid.
    SomaDescontosItens();
    cupomAberto.acrescimo = 0;
    // Cards charged for the coupon paid the discount or surcharge kept: the next F3 takes it again.
    if (!CupomPresoAosCartoes(false))
        GuardaDescAcre(base::Currency(), base::Currency());
    painelAberto = false;
    EditandoDescAcres = false;
    if (telaPainel)
        telaPainel->Exibir(false);
    tela().MenuAtivo("pop_principal");
    tela().HabilitarAreaItens(true);
    tela().FocarEntrada();
    if (!cupom.StatusCupom[kTotalizado])
        Imprime_display(kMsgInformeProduto, Cor::Branco);
}

void ControleFechamento::OcultaPainelFechamento() {
    painelAberto = false;
    EditandoDescAcres = false;
    if (telaPainel)
        telaPainel->Exibir(false);
}

void ControleFechamento::I1Click() {
    if (!cupom.Aberto()) {
        Imprime_display("Sem venda Aberta", Cor::Vermelho);
        return;
    }
    tela().AbrirPainel(Painel::VoucherTroca, "");
}

namespace {

// The voucher's number as the TROCA row keeps it: its bar code is the EAN-13 of the 12-digit number, so
// 13 scanned digits stand for their first 12 when the check digit agrees (none when it does not); what
// was typed (the 12 digits printed under the code) is taken as it is.
std::optional<std::string> identVoucher(const std::string &lido) {
    const bool digitos = !lido.empty() && std::all_of(lido.begin(), lido.end(),
                                                      [](unsigned char c) { return std::isdigit(c) != 0; });
    if (!digitos || lido.size() != 13)
        return lido;
    int soma = 0;
    for (size_t i = 0; i < 12; ++i)
        soma += (lido[i] - '0') * (i % 2 == 0 ? 1 : 3);
    if ((10 - soma % 10) % 10 != lido[12] - '0')
        return std::nullopt;
    return lido.substr(0, 12);
}

} // namespace

void ControleFechamento::rz_voucher_trocaKeyPress(const std::string &lido) {
    tela().FecharPainel(Painel::VoucherTroca);
    const std::optional<std::string> ident = identVoucher(lido);
    if (!ident) {
        Imprime_display(kMsgVoucherNaoEncontrado, Cor::Vermelho);
        return;
    }
    const std::string &codigo = *ident;
    platform::db::Query q(conexao(), "select * from troca where ident = :cod and data_resgate is null");
    q.bind(":cod", codigo);
    q.exec();
    if (!q.next()) {
        Imprime_display(kMsgVoucherNaoEncontrado, Cor::Vermelho);
        return;
    }
    const auto valor = base::Currency::FromDouble(base::ArredondarABNT(q.real("VALOR"), 3));
    // A voucher pays for goods: one worth more than the coupon would give change in cash.
    if (valor > ArredondaCentavos(cupomAberto.total)) {
        Imprime_display(MsgVoucherSemTroco(valor, ArredondaCentavos(cupomAberto.total)), Cor::Vermelho);
        return;
    }
    // Held by the coupon (and its recovery row) until the sale redeems it: an abandoned or cancelled sale
    // does not take the customer's credit. The panel shows it as the TROCA payment.
    cupomAberto.voucherTroca = codigo;
    cupomAberto.valorVoucher = valor;
    guardaCupom();
    FecharCupom1Click();
}

void ControleFechamento::bt_confirmar_fechamentoClick() {
    ConfirmarFechamento(ValoresDoPainel(), painel.ModoDescAcre);
}

void ControleFechamento::TimerTrocoTimer() {
    Imprime_display("             C A I X A    L I V R E", Cor::Branco);
    tela().MostrarVendedor("");
    tela().MostrarConsumidor("");
    tela().Timer("TimerTroco", false);
}

// The coupon discount typed in the closing panel, counted once a supervisor accepted it.
void ControleFechamento::DescAcreCupomAutorizado() {
    painel.AplicaDescAcre();
    voucherNaPrimeiraForma();
    TomaDescAcreDoPainel();
    mostrar();
}

// The coupon discount taken back: the amount to pay is the undiscounted total again.
void ControleFechamento::DescAcreCupomRecusado() {
    painel.AnulaDescAcre();
    voucherNaPrimeiraForma();
    TomaDescAcreDoPainel();
    mostrar();
}

void ControleFechamento::VoltarAoPainel() {
    tela().MenuAtivo("pop_fechamento");
    if (telaPainel)
        telaPainel->Focar(CampoPainel::cb_forma1);
}

void ControleFechamento::ConfirmaMesaConsumida(const std::string &forma) {
    if (const int indice = painel.IndiceForma(forma); indice >= 0)
        painel.Forma(1).Indice = indice;
    if (telaPainel) {
        telaPainel->Mostrar(painel, cupom.MascaraValor);
        telaPainel->Focar(CampoPainel::cb_forma1);
    }
    LerPainel();
    bt_confirmar_fechamentoClick();
}

} // namespace zv::sale
