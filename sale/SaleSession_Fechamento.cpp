// The closing and payment panel.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/VariaveisModulo.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace zv::sale {

namespace {

void mostrar(SaleSession &s) {
    if (s.telaPainel)
        s.telaPainel->Mostrar(s.painel, s.cupom.MascaraValor);
}

void focar(SaleSession &s, CampoPainel campo) {
    if (s.telaPainel)
        s.telaPainel->Focar(campo);
}

// Moves the focus so that the field being left runs its exit rule; without a screen the rule runs at once.
template <typename Saida> void sairPara(SaleSession &s, CampoPainel destino, Saida saida) {
    if (s.telaPainel)
        s.telaPainel->Focar(destino);
    else
        saida();
}

bool exibido(const SaleSession &s) {
    return s.telaPainel ? s.telaPainel->Exibido() : s.painelAberto;
}

void recusa(SaleSession &s, const std::string &texto, Cor cor, int ms) {
    s.Imprime_display(texto, cor);
    s.pausa().Pausar(ms);
    s.Imprime_display_anterior();
}

void pagamentosDoPainel(SaleSession &s);

} // namespace

void SaleSession::LerPainel() {
    if (telaPainel)
        telaPainel->Ler(painel);
    pagamentosDoPainel(*this);
}

namespace {

void pagamentosDoPainel(SaleSession &s) {
    auto &painel = s.painel;
    auto &pagamentos = s.cupomAberto.pagamentos;
    for (int n = 1; n <= 3; ++n) {
        const auto &f = painel.Forma(n);
        auto &slot = pagamentos[static_cast<size_t>(n - 1)];
        slot.forma = f.Visivel ? painel.NomeForma(n) : std::string();
        slot.valor = f.Visivel ? f.Valor : base::Currency();
        slot.parcelas = f.ParcelasVisivel ? f.Parcelas : 1;
    }
}

// The discount and surcharge the coupon's document went out with, or its cards were charged with (kept on
// its recovery row); none while the coupon is free of both, or when the row keeps none (cards charged
// then paid the panel's pair as it opened).
std::optional<RecoveryStore::DescAcreGuardado> descAcreDoDocumento(SaleSession &s) {
    const bool documento = s.CupomPresoAoDocumento();
    if (!documento && !s.CupomPresoAosCartoes(false))
        return std::nullopt;
    try {
        auto d = s.temp.LerDescAcre();
        if (!d && !documento)
            d = RecoveryStore::DescAcreGuardado{s.painel.DescontoCupom, s.painel.AcrescimoCupom};
        return d;
    } catch (const std::exception &e) {
        s.contexto().logs.Log(std::string("Erro ao ler o desconto e o acréscimo do cupom: ") + e.what());
        return std::nullopt;
    }
}

void modoDescAcre(PainelPagamento &p, base::Currency desconto, base::Currency acrescimo) {
    const bool comAcrescimo = acrescimo > base::Currency();
    p.ModoDescAcre = comAcrescimo ? mdaAcrescimoValor : mdaDescontoValor;
    p.ValorDescAcre = (comAcrescimo ? acrescimo : desconto).ToDouble();
}

// At F3: a coupon bound to its document (resumed after a stop) pays what the document holds, the discount
// or surcharge it went out with, unchangeable. A free coupon keeps the panel's pair as it opens.
void retomaDescAcre(SaleSession &s) {
    const auto d = descAcreDoDocumento(s);
    if (!d) {
        if (!s.CupomPresoAoDocumento())
            s.GuardaDescAcre(s.painel.DescontoCupom, s.painel.AcrescimoCupom);
        return;
    }
    modoDescAcre(s.painel, d->desconto, d->acrescimo);
    s.painel.AplicaDescAcre();
    s.TomaDescAcreDoPainel();
    mostrar(s);
    if (s.telaPainel)
        s.telaPainel->HabilitarDescAcre(false);
    focar(s, CampoPainel::cb_forma1);
}

// While the coupon is bound to its document, the discount field and its mode show what the document holds
// and change nothing (the payments typed stay); true then.
bool descAcreFixo(SaleSession &s) {
    if (!descAcreDoDocumento(s))
        return false;
    modoDescAcre(s.painel, s.painel.DescontoCupom, s.painel.AcrescimoCupom);
    mostrar(s);
    return true;
}

} // namespace

void SaleSession::FecharCupom1Click() {
    if (!cupom.Aberto()) {
        recusa(*this, kMsgSemCupomAberto, Cor::Amarelo, 1000);
        return;
    }
    if (cupomAberto.total <= 0) {
        recusa(*this, kMsgCupomZerado, Cor::Vermelho, 1000);
        return;
    }
    // Part of a document whose import was undone: sold, its items would be charged again with the
    // document.
    if (importacao.ImportacaoDesfeita) {
        recusa(*this, kMsgImportacaoDesfeita, Cor::Vermelho, 1500);
        return;
    }
    painel.SetFormas(NomesFormasPagamento());
    painel.Abrir(cupomAberto.total);
    VoltarFormas = false;
    cupomAberto.voucherTroca.clear();
    cupomAberto.valorVoucher = base::Currency();
    EditandoDescAcres = false;
    painelAberto = true;
    tela().HabilitarAreaItens(false);
    if (telaPainel)
        telaPainel->Exibir(true);
    mostrar(*this);

    cupomAberto.acrescimo = 0;
    if (cupomAberto.descontoPromocoes > 0) {
        // Promotions worth more than what is left give the coupon away, never a negative amount to pay.
        // The items' own discounts stay the coupon's beside it.
        const double promocao = std::min(cupomAberto.descontoPromocoes, cupomAberto.total.ToDouble());
        cupomAberto.desconto = base::Currency::FromDouble(
            base::ArredondarABNT(DescontosDosItens().ToDouble() + promocao, modulo().CasasDecimais, 0.00001));
        painel.ModoDescAcre = mdaDescontoValor;
        painel.ValorDescAcre = promocao;
        mostrar(*this);
        ED_DESC_ACREExit();
        if (telaPainel)
            telaPainel->HabilitarDescAcre(false);
        focar(*this, CampoPainel::cb_forma1);
    } else if (cupomAberto.desconto > 0) {
        // Item discounts are already out of the coupon's total: shown, not applied a second time.
        painel.ModoDescAcre = mdaDescontoValor;
        painel.ValorDescAcre = cupomAberto.desconto.ToDouble();
        mostrar(*this);
        if (telaPainel)
            telaPainel->HabilitarDescAcre(false);
        focar(*this, CampoPainel::cb_forma1);
    } else {
        cupomAberto.desconto = 0;
        if (telaPainel)
            telaPainel->HabilitarDescAcre(true);
        focar(*this, CampoPainel::ED_DESC_ACRE);
    }
    retomaDescAcre(*this);

    tela().MenuAtivo("pop_fechamento");
    tela().FotoProduto({});
    if (dados().RetornaIntegerTabela("PERGUNTA_PLACA", "PARAMETROS", "COD_CAIXA", modulo().CodCaixa) == 0) {
        modulo().InformaPlaca =
            dialogos().ExibeDialogo("Deseja Informar Placa?", kTituloZorvanatec, app::tdtPergunta, true, 0);
        if (modulo().InformaPlaca)
            if (const auto &placa = JanelaPlacaRegistrada())
                placa(*this);
    }
}

void SaleSession::ED_DESC_ACREEnter() {
    if (DocumentoSendoEmitido()) {
        focar(*this,
              notaPendente.NFCePendente > 0 ? CampoPainel::bt_confirmar_fechamento : CampoPainel::cb_forma1);
        return;
    }
    EditandoDescAcres = true;
    Imprime_display(kMsgInformeDesconto, Cor::Branco);
}

void SaleSession::ED_DESC_ACREKeyPress() {
    sairPara(*this, CampoPainel::cb_forma1, [this] { ED_DESC_ACREExit(); });
}

void SaleSession::ED_DESC_ACREExit() {
    EditandoDescAcres = false;
    if (!exibido(*this))
        return;
    LerPainel();
    if (descAcreFixo(*this))
        return;
    switch (painel.AvaliaDescAcre(modulo().DescAcres)) {
    case SituacaoDescAcre::Negativo:
        Imprime_display(kMsgValorNegativo, Cor::Vermelho);
        pausa().Pausar(2000);
        focar(*this, CampoPainel::ED_DESC_ACRE);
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
    TomaDescAcreDoPainel();
    mostrar(*this);
}

void SaleSession::cb_desc_acreChange() {
    LerPainel();
    if (descAcreFixo(*this))
        return;
    const int modo = painel.ModoDescAcre;
    if (ModoDescAcrePermitido(modulo().DescAcres, modo)) {
        mostrar(*this);
        Imprime_display(PromptModoDescAcre(modo), Cor::Branco);
        return;
    }
    dialogos().ExibeDialogo(kMsgModoNaoPermitido + std::string(kItensDescAcre[modo]), kTituloZorvanatec,
                            app::tdtErro);
    painel.ModoDescAcre = mdaDescontoPercentual;
    painel.ValorDescAcre = 0;
    mostrar(*this);
    ED_DESC_ACREExit();
}

void SaleSession::DescontoouAcrscimo1Click() {
    if (!EditandoDescAcres)
        return;
    LerPainel();
    painel.ModoDescAcre = (painel.ModoDescAcre + 1) % 4;
    mostrar(*this);
    cb_desc_acreChange();
    if (telaPainel)
        telaPainel->SelecionarDescAcre();
}

void SaleSession::cb_formaEnter(int n) {
    if (DocumentoSendoEmitido(true)) {
        focar(*this, CampoPainel::bt_confirmar_fechamento);
        return;
    }
    Imprime_display(PainelPagamento::PromptForma(n), Cor::Branco);
}

void SaleSession::cb_formaKeyPress(int n) {
    LerPainel();
    const CampoPainel proximo = painel.EnterForma(n, modulo().FormasCartaoCredito, modulo().HabTEF);
    mostrar(*this);
    focar(*this, proximo);
}

void SaleSession::cb_forma_parcelaKeyPress(int n) {
    focar(*this, CampoValor(n));
}

bool SaleSession::cb_formaExit(int n) {
    if (VoltarFormas) {
        VoltarFormas = false;
        focar(*this, n == 2 ? CampoPainel::ed_forma1 : CampoPainel::ed_forma2);
        return true;
    }
    if (!exibido(*this))
        return true;
    LerPainel();
    // The focus going back to a refused form leaves the other combo that had just taken it: that one's
    // own check waits for the cashier to leave it, or the two would send the focus back and forth.
    if (!painel.FormaRepetida(n) || (devolvendoForma_ != 0 && devolvendoForma_ != n))
        return true;
    const int antes = devolvendoForma_;
    devolvendoForma_ = n;
    focar(*this, CampoForma(n));
    devolvendoForma_ = antes;
    recusa(*this, kMsgFormaJaUtilizada, Cor::Vermelho, 1000);
    return false;
}

void SaleSession::ed_formaEnter(int n) {
    if (DocumentoSendoEmitido(true)) {
        focar(*this, CampoPainel::bt_confirmar_fechamento);
        return;
    }
    LerPainel();
    Imprime_display(painel.PromptValor(n), Cor::Branco);
}

void SaleSession::ed_formaExit(int n) {
    if (VoltarFormas && n < 3) {
        VoltarFormas = false;
        focar(*this, CampoPainel::cb_forma1);
        return;
    }
    if (!exibido(*this) || (n == 2 && modulo().ModuloAtivo))
        return;
    LerPainel();
    const CampoPainel proximo = painel.SairValor(n, modulo().ModuloAtivo);
    mostrar(*this);
    pagamentosDoPainel(*this);
    if (n < 3)
        focar(*this, proximo);
}

void SaleSession::ed_formaKeyPress(int n) {
    // Enter acts as Tab: the amount's exit rule decides where the focus goes.
    sairPara(*this, n == 3 ? CampoPainel::bt_confirmar_fechamento : CampoPainel::ED_FOCUS,
             [this, n] { ed_formaExit(n); });
}

void SaleSession::bt_confirmar_fechamentoEnter() {
    Imprime_display(painel.TextoConfirmar(cupom.MascaraValor), Cor::Branco);
}

void SaleSession::Voltar1Click() {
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
    focar(*this, anterior);
    VoltarFormas = false;
}

namespace {

void finalizarComForma(SaleSession &s, int k) {
    if (s.DocumentoSendoEmitido(true))
        return;
    if (k > static_cast<int>(s.painel.Formas().size()))
        return;
    focar(s, CampoPainel::cb_forma1);
    s.LerPainel();
    s.painel.FinalizarComForma(k);
    mostrar(s);
    s.LerPainel();
    s.bt_confirmar_fechamentoClick();
}

} // namespace

void SaleSession::F1Click() {
    finalizarComForma(*this, 1);
}

void SaleSession::FinalizarForma14Click() {
    finalizarComForma(*this, 2);
}

void SaleSession::FinalizarForma13Click() {
    finalizarComForma(*this, 3);
}

void SaleSession::FinalizarForma12Click() {
    finalizarComForma(*this, 4);
}

void SaleSession::FinalizarForma11Click() {
    finalizarComForma(*this, 5);
}

void SaleSession::Cancelar1Click() {
    // While card payments run, Esc is the button "CANCELAR TEF (ESC)".
    if (cartoes.CancelarTefVisivel) {
        cartoes.btncancelartefClick();
        return;
    }
    bt_cancelar_fechamentoClick();
}

void SaleSession::bt_cancelar_fechamentoClick() {
    // Leaving the panel would open it again with new payments: not while the coupon holds a note, unless
    // that note is cancelled at the authority and the coupon can only be cancelled.
    if (cancelamento.NotaDoCupomCancelada().empty() && DocumentoSendoEmitido())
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

void SaleSession::OcultaPainelFechamento() {
    painelAberto = false;
    EditandoDescAcres = false;
    if (telaPainel)
        telaPainel->Exibir(false);
}

void SaleSession::I1Click() {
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

void SaleSession::rz_voucher_trocaKeyPress(const std::string &lido) {
    tela().FecharPainel(Painel::VoucherTroca);
    const std::optional<std::string> ident = identVoucher(lido);
    if (!ident) {
        Imprime_display("Voucher não encontrado ou já resgatado.", Cor::Vermelho);
        return;
    }
    const std::string &codigo = *ident;
    platform::db::Query q(conexao(), "select * from troca where ident = :cod and data_resgate is null");
    q.bind(":cod", codigo);
    q.exec();
    if (!q.next()) {
        Imprime_display("Voucher não encontrado ou já resgatado.", Cor::Vermelho);
        return;
    }
    const auto valor = base::Currency::FromDouble(zv::base::ArredondarABNT(q.value("VALOR").toDouble(), 3));
    FecharCupom1Click();
    if (!exibido(*this))
        return;
    const int troca = painel.IndiceForma(kFormaTroca);
    if (troca < 0) {
        Imprime_display("Forma de pagamento TROCA não encontrada.", Cor::Vermelho);
        pausa().Pausar(2000);
        bt_cancelar_fechamentoClick();
        return;
    }
    focar(*this, CampoPainel::ed_forma1);
    LerPainel();
    painel.Forma(1).Indice = troca;
    painel.Forma(1).Valor = valor;
    mostrar(*this);
    sairPara(*this, CampoPainel::cb_forma1, [this] { ed_formaExit(1); });
    // Reserved for this sale only: the voucher is redeemed when the sale is recorded, so an abandoned
    // or cancelled sale does not take the customer's credit.
    cupomAberto.voucherTroca = codigo;
    cupomAberto.valorVoucher = valor;
}

} // namespace zv::sale
