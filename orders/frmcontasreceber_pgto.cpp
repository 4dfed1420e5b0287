/*
 * Takes the payment of the titles marked in the browser and records it in the back office and at
 * the till. Leaving a field recalculates discount, interest, total and remainder, with amounts
 * held in centavos. bgravarClick() runs the checks and questions first, then gravar() writes the
 * receipt, any bank entry and the till's rows, and the receipts are printed after the commit. The
 * choice between rcaixa and rbanco runs through it all: with the bank chosen, the fields for the
 * means of payment are ignored and the whole total counts as paid.
 */
#include "orders/frmcontasreceber_pgto.h"

#include "app/Contexto.h"
#include "app/DANFCe.h"
#include "app/RegistroNaoFiscal.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "backoffice/ComprovanteMovimento.h"
#include "backoffice/EditValor.h"
#include "backoffice/JanelaConsulta.h"
#include "fiscal/base/texto.h"
#include "orders/Extenso.h"
#include "orders/frmContasreceber_banco.h"
#include "orders/frmcontasreceber.h"
#include "platform/db/Conexao.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/report/ImpressaoOuPdf.h"
#include "platform/report/Report.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"
#include "sale/CouponNumbering.h"

#include <QAction>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>

namespace zv::orders {

using backoffice::Q;
using backoffice::TEditValor;
using platform::db::Query;
using platform::ui::CaixaMensagem;
using platform::ui::FocarControle;
using Tipo = platform::ui::InfoDialogo::Tipo;

namespace {

const QString kFoco =
    QStringLiteral("QLineEdit:focus, QDateEdit:focus { background-color: rgb(248, 251, 160); }");

// Reads a number typed the Brazilian way: dots are thousands marks and the comma is the decimal
// mark, so "1.234,5" becomes "1234.5" and then 1234.5. Blank or unreadable text gives 0, which the
// callers treat as nothing entered.
double numero(const QLineEdit *e) {
    QString t = e->text().trimmed();
    t.remove('.');
    t.replace(',', '.');
    return t.toDouble();
}

std::string dinheiro(long long centavos) {
    return FormatarDinheiro(centavos);
}

} // namespace

Tfrmcontasreceber_pgto::Tfrmcontasreceber_pgto(Tfrmcontasreceber &browser, QWidget *pai)
    : QDialog(pai), browser_(browser) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmcontasreceber_pgto"));
    setWindowTitle(QStringLiteral("CONTAS A RECEBER | Recebimento"));
    // The marked titles are copied when the window opens, so recebimento() and the raw receipt
    // keep working from this selection and not from the browser's current rows.
    for (const auto &t : browser.QRCr)
        if (t.FILTRO == 1)
            selecionados_.push_back(t);

    auto valor = [this](const char *nome) {
        auto *e = new TEditValor(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setStyleSheet(kFoco);
        return e;
    };
    rliquido = valor("rliquido");
    rliquido->setReadOnly(true);
    rliquido->setFocusPolicy(Qt::NoFocus);
    rdesconto1 = backoffice::Campo(this, "rdesconto1");
    rdesconto2 = valor("rdesconto2");
    rdias = backoffice::Campo(this, "rdias");
    rjuros = valor("rjuros");
    // Interest stays locked until BitBtn2Click() gets the supervisor's password. rdiasExit() can
    // still change it, since it sets the value from code.
    rjuros->setEnabled(false);
    rtotal = valor("rtotal");
    rtotal->setReadOnly(true);
    rtotal->setFocusPolicy(Qt::NoFocus);
    edata = new QDateEdit(this);
    edata->setObjectName(QStringLiteral("edata"));
    edata->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    rcaixa = new QRadioButton(QStringLiteral("Caixa"), this);
    rcaixa->setObjectName(QStringLiteral("rcaixa"));
    rcaixa->setChecked(true);
    // Qt makes radio buttons with the same parent exclusive, so both must stay direct children of
    // the dialog for one to clear the other. rcaixa is checked before the first SomarMeios(),
    // which depends on the choice.
    rbanco = new QRadioButton(QStringLiteral("Banco"), this);
    rbanco->setObjectName(QStringLiteral("rbanco"));
    // Enter from "Dias a mais" or "Juros/Multa" lands on the destination: it shows the focus as the fields
    // do, since the style frames a radio button only after a Tab.
    for (auto *r : {rcaixa, rbanco})
        r->setStyleSheet(QStringLiteral("QRadioButton:focus { background-color: rgb(248, 251, 160); }"));
    for (auto *e : {rdesconto1, rdias})
        e->setStyleSheet(kFoco);

    rmeio = new QFrame(this);
    rmeio->setObjectName(QStringLiteral("rmeio"));
    rdinheiro = valor("rdinheiro");
    rchequeav = valor("rchequeav");
    rchequeap = valor("rchequeap");
    rcartao = valor("rcartao");
    rboleto = valor("rboleto");
    rsoma = backoffice::Rotulo(rmeio, "rsoma");
    rdiferenca = backoffice::Rotulo(rmeio, "rdiferenca");
    // The layout belongs to rmeio, so adding the fields makes them children of that frame although
    // they were created on the dialog. That is why hiding rmeio hides the means of payment
    // together with their sum and remainder.
    auto *meios = new QFormLayout(rmeio);
    meios->addRow(QStringLiteral("Dinheiro/Outros:"), rdinheiro);
    meios->addRow(QStringLiteral("Cheque à Vista:"), rchequeav);
    meios->addRow(QStringLiteral("Cheque à Prazo:"), rchequeap);
    meios->addRow(QStringLiteral("Cartão:"), rcartao);
    meios->addRow(QStringLiteral("Boleto/Depósito:"), rboleto);
    meios->addRow(QStringLiteral("SOMATÓRIO:"), rsoma);
    meios->addRow(QStringLiteral("RESTANTE:"), rdiferenca);

    bgravar = backoffice::Botao(this, "bgravar", QStringLiteral("&Gravar"));
    bcancelar = backoffice::Botao(this, "bcancelar", QStringLiteral("ESC | Cancelar"));
    bitbtn2 = backoffice::Botao(this, "bitbtn2", QStringLiteral("F7 | Alterar"));
    BitBtn1 = backoffice::Botao(this, "BitBtn1", QStringLiteral("Recibo"));
    // The button is hidden and placed in no layout. The raw receipt comes out because
    // bgravarClick() calls its handler directly.
    BitBtn1->hide();
    auto *alterar = new QAction(QStringLiteral("F7 | Alterar"), this);
    alterar->setShortcut(Qt::Key_F7);
    connect(alterar, &QAction::triggered, this, [this] { BitBtn2Click(); });
    addAction(alterar);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Valor Líquido:"), rliquido);
    form->addRow(QStringLiteral("Desconto (%):"), rdesconto1);
    form->addRow(QStringLiteral("Desconto (R$):"), rdesconto2);
    form->addRow(QStringLiteral("Dias a mais:"), rdias);
    auto *juros = new QHBoxLayout;
    juros->addWidget(rjuros);
    juros->addWidget(bitbtn2);
    form->addRow(QStringLiteral("Juros/Multa:"), juros);
    form->addRow(QStringLiteral("TOTAL:"), rtotal);
    form->addRow(QStringLiteral("Data:"), edata);
    auto *destino = new QHBoxLayout;
    destino->addWidget(rcaixa);
    destino->addWidget(rbanco);
    form->addRow(QStringLiteral("Para crédito no:"), destino);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(bgravar);
    botoes->addWidget(bcancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(rmeio);
    layout->addLayout(botoes);

    // eventFilter() does the recalculation and the Enter navigation, so an input added to the
    // window must be listed here to take part. rliquido and rtotal are left out because they
    // accept no focus.
    for (QWidget *w :
         std::initializer_list<QWidget *>{rdesconto1, rdesconto2, rdias, rjuros, edata, rcaixa, rbanco,
                                          rdinheiro, rchequeav, rchequeap, rcartao, rboleto})
        w->installEventFilter(this);
    // clicked() comes from the operator's action and not from setChecked(), so code that switches
    // the destination itself must also call rcaixaClick() or rbancoClick() to show or hide the
    // means.
    connect(rcaixa, &QRadioButton::clicked, this, [this] { rcaixaClick(); });
    connect(rbanco, &QRadioButton::clicked, this, [this] { rbancoClick(); });
    connect(bitbtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(bgravar, &QPushButton::clicked, this, [this] { bgravarClick(); });
    connect(bcancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // Opening: the browser's selection; the payment dated on the open till's day.
    const auto &s = browser.selecao;
    rliquido->DefinirCentavos(s.SelecaoValorAtual);
    rjuros->DefinirCentavos(s.SelecaoJuros);
    rtotal->DefinirCentavos(s.rselecao);
    rdesconto2->DefinirCentavos(0);
    // The starting interest is kept as the base from which rjurosExit() measures how much the
    // operator changed it.
    JurosInicial = s.SelecaoJuros;
    // When CaixaAberto() gives no date for this till, the browser's own day is used instead.
    edata->setDate(
        CaixaAberto(browser.servidor(), browser.contexto().modulo.CodCaixa).value_or(browser.Hoje));
    // This must follow the setting of rtotal, because the remainder label is computed from it.
    SomarMeios();
    resize(480, 451);
    rdesconto1->setFocus();
}

bool Tfrmcontasreceber_pgto::eventFilter(QObject *alvo, QEvent *evento) {
    // The interest is noted on entry so that rjurosExit() can tell a real edit from merely passing
    // through the field.
    if (evento->type() == QEvent::FocusIn && alvo == rjuros) {
        JurosAoEntrar = rjuros->Centavos();
    } else if (evento->type() == QEvent::FocusOut) {
        // These branches do not return true: the event goes on to the base class and the field
        // still handles its own loss of focus.
        if (alvo == rdesconto1)
            rdesconto1Exit();
        else if (alvo == rdesconto2)
            rdesconto2Exit();
        else if (alvo == rdias)
            rdiasExit();
        else if (alvo == rjuros)
            rjurosExit();
        else if (alvo == rdinheiro || alvo == rchequeav || alvo == rchequeap || alvo == rcartao ||
                 alvo == rboleto)
            SomarMeios();
    } else if (evento->type() == QEvent::KeyPress &&
               backoffice::TeclaEnter(static_cast<QKeyEvent *>(evento)->key())) {
        // Enter on rdias jumps over rjuros, which is normally disabled, to the checked
        // destination. From rcaixa it goes on to the first means of payment; from rbanco it goes
        // straight to bgravar, as the means are hidden then. rboleto is the last means, so it
        // leads to bgravar too.
        if (alvo == rjuros || alvo == rdias)
            FocarControle(rcaixa->isChecked() ? static_cast<QWidget *>(rcaixa) : rbanco);
        else if (alvo == rcaixa)
            FocarControle(rdinheiro);
        else if (alvo == rbanco || alvo == rboleto)
            FocarControle(bgravar);
        else
            focusNextChild();
        // Consuming the key keeps the same Enter from also reaching the field or a default button
        // of the dialog after the focus has moved.
        return true;
    }
    return QDialog::eventFilter(alvo, evento);
}

// Net value less discount plus interest, in centavos: 10000 - 1000 + 250 gives 9250. It reads the
// amount in rdesconto2 and not the percent, so the percent must be converted before this is
// called.
long long Tfrmcontasreceber_pgto::totalDevido() const {
    return rliquido->Centavos() - rdesconto2->Centavos() + rjuros->Centavos();
}

// Turns the percent into an amount: 2,5 on 20000 centavos gives 500. A blank or zero percent
// leaves rdesconto2 alone, so an amount typed there survives a pass through this field.
void Tfrmcontasreceber_pgto::rdesconto1Exit() {
    const double p = numero(rdesconto1);
    if (p != 0)
        rdesconto2->DefinirCentavos(std::llround(static_cast<double>(rliquido->Centavos()) * p / 100.0));
    rtotal->DefinirCentavos(totalDevido());
    SomarMeios();
}

// The reverse of rdesconto1Exit(): 500 centavos on 20000 is written back as "2,500", with the
// comma that numero() expects. bgravarClick() checks the store's limit against this percent, so
// the two fields have to agree. A zero net value is skipped because it is the divisor.
void Tfrmcontasreceber_pgto::rdesconto2Exit() {
    if (rliquido->Centavos() != 0)
        rdesconto1->setText(QString::number(static_cast<double>(rdesconto2->Centavos()) * 100.0 /
                                                static_cast<double>(rliquido->Centavos()),
                                            'f', 3)
                                .replace('.', ','));
    rtotal->DefinirCentavos(totalDevido());
    SomarMeios();
}

// Starts again from the selection's interest each time, so leaving the field twice does not add
// the days twice, and whatever rjuros held is replaced. With 10000 centavos net, 3 days and a rate
// of 0.2 percent a day, JurosExtraTaxa is 0.006 and 60 centavos are added.
void Tfrmcontasreceber_pgto::rdiasExit() {
    const auto &taxas = browser_.taxas;
    long long juros = browser_.selecao.SelecaoJuros;
    const double dias = numero(rdias);
    if (dias != 0 && taxas.TaxaJuros != 0) {
        // Extra days always run at the percent rate, whatever the interest mode.
        JurosExtraTaxa = dias * taxas.TaxaJuros / 100.0;
        juros += std::llround(static_cast<double>(rliquido->Centavos()) * JurosExtraTaxa);
    }
    rjuros->DefinirCentavos(juros);
    rtotal->DefinirCentavos(totalDevido());
    SomarMeios();
}

void Tfrmcontasreceber_pgto::rjurosExit() {
    // An unchanged value skips the recalculation, so rounding cannot disturb a rate that
    // rdiasExit() worked out. With 10000 net and interest cut from 500 to 200, the rate becomes
    // -0.03 and JurosDiferenca 300: positive means interest was forgiven, negative that it was
    // raised.
    if (rjuros->Centavos() != JurosAoEntrar) {
        if (rjuros->Centavos() != 0 && rliquido->Centavos() != 0)
            JurosExtraTaxa = static_cast<double>(rjuros->Centavos() - browser_.selecao.SelecaoJuros) /
                             static_cast<double>(rliquido->Centavos());
        JurosDiferenca = JurosInicial - rjuros->Centavos();
    }
    rtotal->DefinirCentavos(totalDevido());
    SomarMeios();
}

// A bank payment has no split, so the full total counts as paid and the remainder is zero,
// whatever is still typed in the hidden fields.
long long Tfrmcontasreceber_pgto::somaMeios() const {
    if (rbanco->isChecked())
        return rtotal->Centavos();
    return rdinheiro->Centavos() + rchequeav->Centavos() + rchequeap->Centavos() + rcartao->Centavos() +
           rboleto->Centavos();
}

// Shows total minus sum, so an overpayment appears as a negative remainder: 12000 centavos against
// 10000 gives -2000. Handlers that change the total must set rtotal before calling this.
void Tfrmcontasreceber_pgto::SomarMeios() {
    const long long soma = somaMeios();
    rsoma->setText(Q(dinheiro(soma)));
    rdiferenca->setText(Q(dinheiro(rtotal->Centavos() - soma)));
}

void Tfrmcontasreceber_pgto::rcaixaClick() {
    rmeio->show();
    resize(width(), 451);
}

// Amounts already typed stay in the hidden fields and reappear if the operator goes back to
// rcaixa. somaMeios(), recebimento() and partesRecebidas() each test rbanco, so those amounts do
// not count while the bank is chosen.
void Tfrmcontasreceber_pgto::rbancoClick() {
    rmeio->hide();
    resize(width(), 249);
}

void Tfrmcontasreceber_pgto::BitBtn2Click() {
    if (browser_.SenhaSupervisor()) {
        rjuros->setEnabled(true);
        FocarControle(rjuros);
    } else {
        CaixaMensagem(this, "Não autorizado!", "Atenção!", Tipo::Erro);
        FocarControle(rdinheiro);
    }
}

// Takes one snapshot of the fields for the checks, the questions and the writing. The percent and
// amounts are copied as they stand, so the exit handlers must have run before. Without a customer
// in the browser, code and name are empty strings.
Recebimento Tfrmcontasreceber_pgto::recebimento() {
    Recebimento r;
    auto &b = browser_;
    r.cliente = b.cliente ? b.cliente->codigo : std::string();
    r.nome = b.cliente ? b.cliente->nome : std::string();
    r.selecionados = selecionados_;
    r.rliquido = rliquido->Centavos();
    r.rdesconto1 = numero(rdesconto1);
    r.rdesconto2 = rdesconto2->Centavos();
    r.rjuros = rjuros->Centavos();
    r.rtotal = rtotal->Centavos();
    r.SelecaoJuros = b.selecao.SelecaoJuros;
    r.SelecaoCredito = b.selecao.SelecaoCredito;
    r.JurosDiferenca = JurosDiferenca;
    r.banco = rbanco->isChecked();
    // With the bank chosen the means are not copied, so amounts left in the hidden fields do not
    // reach the receipt.
    if (!r.banco) {
        r.dinheiro = rdinheiro->Centavos();
        r.chequeav = rchequeav->Centavos();
        r.chequeap = rchequeap->Centavos();
        r.cartao = rcartao->Centavos();
        r.boleto = rboleto->Centavos();
    }
    r.edata = edata->date();
    // The till's day is looked up again here and kept apart from edata, which the operator may
    // have changed; edata stands in when the lookup gives no date.
    r.dataCaixa = CaixaAberto(browser_.servidor(), b.contexto().modulo.CodCaixa).value_or(edata->date());
    r.CodCaixa = b.contexto().modulo.CodCaixa;
    r.CodOperador = b.contexto().principal.CodOperador;
    return r;
}

void Tfrmcontasreceber_pgto::bgravarClick() {
    SomarMeios();
    // An earlier attempt may have set the change and then failed or been cancelled. Left in place,
    // it would be taken out of the cash a second time by partesRecebidas().
    trocoDevolvido_ = 0;
    auto &servidor = browser_.servidor();
    try {
        // The discount the store allows.
        Query config(servidor,
                     "SELECT contasreceber_desconto_permitir, contasreceber_desconto_percent FROM c000001 "
                     "ORDER BY codigo");
        config.exec();
        const int permitir =
            config.next() ? static_cast<int>(config.inteiro("contasreceber_desconto_permitir")) : 0;
        // A null limit counts as 0, so where discounts are allowed any positive percent then needs
        // the supervisor.
        const double limite = config.isNull("contasreceber_desconto_percent")
                                  ? 0
                                  : config.real("contasreceber_desconto_percent");
        // The value 0 refuses a discount outright, and so does a missing configuration row. The
        // value 1 allows it up to the limit: with a limit of 5, a percent of 5,000 passes and
        // 5,001 needs confirmation and the supervisor's password.
        if (permitir == 0 && rdesconto2->Centavos() > 0) {
            CaixaMensagem(this,
                          "Não é permitido dar desconto no recebimento! Favor se informar com a gerência!",
                          "Atenção", Tipo::Aviso);
            FocarControle(rdesconto2);
            return;
        }
        if (permitir == 1 && numero(rdesconto1) > limite) {
            const std::string pergunta =
                "Desconto máximo permito:\r ---> R$ " + base::FormatarValorBr(limite, "###,###,##0.00") +
                "%  <--- \rÉ necessário autorização para prosseguir! \rDeseja continuar?";
            if (!CaixaMensagem(this, pergunta, "Atenção", Tipo::Aviso, true)) {
                FocarControle(rdesconto1);
                return;
            }
            if (!browser_.SenhaSupervisor()) {
                CaixaMensagem(this, "Desculpe! Seu acesso não foi autorizado!", "Aviso", Tipo::Erro);
                FocarControle(rdesconto1);
                return;
            }
        }

        Recebimento r = recebimento();
        // Every question is asked before the titles are locked: another till receiving one of them waits
        // only while this one writes, never while its operator answers.
        const auto titulos = TitulosSelecionados(servidor, r, false);
        if (titulos.empty()) {
            CaixaMensagem(this, "Não tem nenhuma conta selecionada!", "Atenção", Tipo::Aviso);
            return;
        }
        // Several titles follow stricter rules than one: a zero total is refused here, and
        // perguntarDiferenca() asks what to do with a remainder.
        const bool varios = titulos.size() > 1;
        if (varios && r.rtotal == 0) {
            CaixaMensagem(this, "O total a receber das contas selecionadas é zero! Verifique os Dados!",
                          "Atenção", Tipo::Aviso);
            return;
        }
        std::optional<LancamentoBanco> lancamento;
        if (r.banco) {
            BancoConfirmado = false;
            TfrmContasreceber_banco banco(servidor, r.rtotal, this);
            // The bank window must only collect the entry. gravar() writes it inside the receipt's
            // transaction, so that neither is stored without the other.
            banco.GravarAoConfirmar = false;
            banco.DateEdit1->setDate(r.edata);
            banco.Edit1->setText(
                Q("Recebto. " + Nome20(r.nome) + (varios ? "" : " - Docto: " + titulos.front().DOCUMENTO)));
            banco.exec();
            BancoConfirmado = banco.BancoConfirmado;
            // Closing the bank window without confirming returns to this one with nothing written,
            // and the operator can choose again.
            if (!BancoConfirmado)
                return;
            lancamento = banco.Lancamento;
        } else if (r.Soma() == 0) {
            CaixaMensagem(this, "Favor informar o meio do recebimento!", "Atenção", Tipo::Aviso);
            return;
        }
        // The order matters: perguntarDiferenca() fills in r's answers and the change before
        // gravar() uses them. If either returns false the window stays open for another try.
        if (!perguntarDiferenca(r, varios) || !gravar(r, lancamento))
            return;
    } catch (const std::exception &e) {
        CaixaMensagem(this, std::string("Houve erro no processamento!\r\n") + e.what(), "Atenção",
                      Tipo::Erro);
        return;
    }
    // The payment is already committed at this point, so a printing error is shown and the flow
    // goes on. Returning here would leave the window open and invite recording the same payment
    // twice.
    try {
        imprimirComprovante();
    } catch (const std::exception &e) {
        CaixaMensagem(this, std::string("Houve erro no processamento!\r\n") + e.what(), "Atenção",
                      Tipo::Erro);
    }
    BitBtn1Click();
    accept();
}

bool Tfrmcontasreceber_pgto::perguntarDiferenca(Recebimento &r, bool varios) {
    const long long dif = r.Diferenca();
    // A negative difference is an overpayment. With dif at -2000 the operator either keeps 2000
    // centavos as credit or hands them back; in the second case trocoDevolvido_ becomes 2000 and
    // is later taken out of the cash.
    if (dif < 0) {
        r.comoCredito =
            CaixaMensagem(this, "A diferença será lançada como crédito?", "Atenção", Tipo::Pergunta, true);
        if (!r.comoCredito) {
            trocoDevolvido_ = -dif;
            CaixaMensagem(this, "T R O C O \r" + dinheiro(-dif), "Atenção", Tipo::Info);
        }
    }
    // A single title needs no further answer here, so a partial payment goes on with gerarRestante
    // untouched.
    if (!varios)
        return true;
    // The remainder is settled before anything is written, so a Cancel leaves no trace.
    if (dif > 0)
        r.gerarRestante = CaixaMensagem(this, "Deseja Gerar uma parcela do restante do Débito?", "Aviso",
                                        Tipo::Aviso, true);
    // Both a new instalment for the remainder and a credit create an extra entry, so they share
    // this last confirmation. Change handed back creates none and skips it.
    if (r.gerarRestante || (dif < 0 && r.comoCredito)) {
        if (!CaixaMensagem(this, "Será feito um lançamento do restante do débito!", "Atenção", Tipo::Info,
                           true)) {
            CaixaMensagem(this, "Cancelado pelo usuário.", "Atenção", Tipo::Info);
            return false;
        }
    }
    return true;
}

bool Tfrmcontasreceber_pgto::gravar(const Recebimento &r, const std::optional<LancamentoBanco> &lancamento) {
    auto &servidor = browser_.servidor();
    // Everything below is written whole or not at all, the bank entry included.
    platform::db::Transaction t(servidor, kEsperaTitulo);
    try {
        GravarRecebimento(servidor, r);
        if (lancamento)
            GravarLancamentoBanco(servidor, *lancamento);
    } catch (const ETituloAlterado &e) {
        CaixaMensagem(this, e.what(), "Atenção", Tipo::Aviso);
        return false;
    } catch (const platform::db::EBancoDados &e) {
        // Only a lock conflict becomes the friendly message. Other database errors go up to
        // bgravarClick(), which shows their text.
        if (!platform::db::ConflitoDeBloqueio(e.what()))
            throw;
        CaixaMensagem(this,
                      "Um dos títulos selecionados está sendo recebido em outro caixa!\rNada foi gravado: "
                      "aguarde e tente novamente.",
                      "Atenção", Tipo::Aviso);
        return false;
    }
    // The till's rows of what came in are committed with the back office's receipt, never after its
    // prints: a stop between them would leave the title paid and the drawer not counting the money.
    GravarNoCaixa([&t] { t.commit(); });
    return true;
}

void Tfrmcontasreceber_pgto::imprimirComprovante() {
    auto &ctx = browser_.contexto();
    const QString modelo = Q(
        platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "Report/ComprovanteDeRecebimento.fr3"));
    // The report is loaded and filled anew for each copy, so the printed time is that of the copy.
    // An exception in one copy drops the ones after it and is reported by bgravarClick().
    for (int via = 0; via < 3; ++via) {
        platform::report::Report relatorio;
        relatorio.loadFromFile(modelo);
        relatorio.setVariable("cliente", browser_.edit1->text());
        relatorio.setVariable("datahora", QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss"));
        relatorio.setVariable("operador", Q(ctx.principal.NomeOperador));
        relatorio.setVariable("pdv", QString::number(ctx.modulo.CodCaixa));
        relatorio.setVariable("valor", Q("R$ " + dinheiro(somaMeios())));
        relatorio.prepare();
        if (DestinoComprovante)
            DestinoComprovante(relatorio);
        else
            backoffice::ImpressoraPadrao(ctx, ctx.principal.PortaImpressora)(relatorio);
    }
}

std::vector<std::pair<const char *, long long>> Tfrmcontasreceber_pgto::partesRecebidas() const {
    // What came in by each means, the change handed back out of the cash: the till's expected amount of
    // each form moves by it, and the receipt names it (not the amount that was due).
    const bool banco = rbanco->isChecked();
    // Change leaves the drawer as cash whatever means was overpaid. A cheque of 12000 with 2000 of
    // change gives CHEQUE A VISTA 12000 and DINHEIRO -2000, which add up to the 10000 kept. A
    // negative entry is therefore valid and must not be filtered out.
    return {
        {"DINHEIRO", banco ? 0 : rdinheiro->Centavos() - trocoDevolvido_},
        {"CHEQUE A VISTA", banco ? 0 : rchequeav->Centavos()},
        {"CHEQUE A PRAZO", banco ? 0 : rchequeap->Centavos()},
        {"CARTAO", banco ? 0 : rcartao->Centavos()},
        {"BOLETO", banco ? 0 : rboleto->Centavos()},
        {"BANCO", banco ? rtotal->Centavos() : 0},
    };
}

void Tfrmcontasreceber_pgto::GravarNoCaixa(const std::function<void()> &antesDeConfirmar) {
    auto &ctx = browser_.contexto();
    auto &v = ctx.modulo;
    auto &p = ctx.principal;
    // The receipt takes the next number of the coupons' count and holds it: the next receipt or sale takes
    // the one after.
    const std::string coo = app::CompletaZeros(
        std::to_string(std::stoll(sale::CouponNumbering(ctx.frmmodulo->Local()).ProximoCOO())), 5);
    std::string dataHora;
    ctx.ECF.DataHoraECF(0, dataHora);
    // The text is read by position: the date in the first 10 characters and the time in the 8 that
    // start at offset 11, hence the minimum of 19. If the time cannot be read, the date is
    // replaced along with it, so both come from the same clock.
    QTime hora = dataHora.size() >= 19 ? QTime::fromString(Q(dataHora.substr(11, 8)), "hh:mm:ss") : QTime();
    QDate dia = QDate::fromString(Q(dataHora.substr(0, 10)), "dd/MM/yyyy");
    if (!hora.isValid()) {
        hora = QTime::currentTime();
        dia = QDate::currentDate();
    }
    const QDateTime data = app::DataDoRegistro(QDateTime(dia, hora), p.DataMovimento);
    auto &local = ctx.frmmodulo->Local();
    platform::db::Transaction t(local);
    app::RegistroNaoFiscal recebido;
    recebido.CODIGO = app::CodigoCupom(ctx, coo);
    recebido.ECF = app::kEcfRecebimento;
    recebido.DATA = data;
    recebido.HORA = hora;
    recebido.INDICE = v.TotalizadorRecebimento;
    recebido.DESCRICAO = v.NomeTotalizadorRecebimento;
    recebido.COO = std::string();
    recebido.GNF = std::string();
    recebido.DENOMINACAO = "CN";
    recebido.CODVENDEDOR = p.CodOperador;
    // The record is reused, with only MOTIVO and VALOR changing for each means. Means with nothing
    // received get no row, but a negative cash amount does.
    for (const auto &[meio, centavos] : partesRecebidas()) {
        if (centavos == 0)
            continue;
        recebido.MOTIVO = meio;
        // Raw units are ten-thousandths, so centavos are multiplied by 100: 1234 centavos become
        // 123400, which is 12.34.
        recebido.VALOR = base::Currency::FromRaw(centavos * 100);
        app::GravarNaoFiscal(local, recebido);
    }
    // Copied after the loop, this row still carries the last means and its value, so both are
    // cleared. It is the one that stores coo, since the rows above leave COO empty; without it the
    // number taken would not be recorded.
    app::RegistroNaoFiscal gerencial = recebido;
    gerencial.MOTIVO.reset();
    gerencial.INDICE = "RG";
    gerencial.DESCRICAO = "RELATÓRIO GERENCIAL";
    gerencial.VALOR = base::Currency();
    gerencial.COO = coo;
    gerencial.GNF = v.GNF;
    gerencial.GRG = v.GRG;
    gerencial.DENOMINACAO = "RG";
    app::GravarNaoFiscal(local, gerencial);
    // The caller's commit runs once the till's rows are written but before they are committed, so
    // a failure while writing them keeps the back office's receipt from being committed too.
    if (antesDeConfirmar)
        antesDeConfirmar();
    t.commit();
}

// Builds lines for a 48-column printer. The amount in words comes from partesRecebidas(), so
// change is already taken off, while PAGAMENTO further down shows the sum of the means as typed.
std::vector<std::string> Tfrmcontasreceber_pgto::linhasRecibo() const {
    long long centavosRecebidos = 0;
    for (const auto &[meio, centavos] : partesRecebidas())
        centavosRecebidos += centavos;
    const double total = static_cast<double>(centavosRecebidos) / 100.0;
    const std::string traco(48, '-');
    auto valor = [](long long c) { return app::CompletaTexto(dinheiro(c), 10, " ", 1); };
    const auto &cli = browser_.cliente;
    // The marks take no printed columns: "Cliente: " is 9 characters and the name is cut to 38,
    // which makes 47 of 48. The cut is made on the QString so that it cannot split an accented
    // letter's bytes.
    std::vector<std::string> l = {"<e>   RECIBO DE PAGAMENTO</e>",
                                  traco,
                                  "Cliente: <b>" + Q(cli ? cli->nome : "").left(38).toStdString() + "</b>",
                                  "CPF: <b>" + (cli ? cli->cpf : std::string()) + "</b>",
                                  traco,
                                  "Recebemos do cliente acima informado, a importânciade <b>(" +
                                      ValorPorExtenso(total) + ")</b>" +
                                      "referente ao recebimento da(s) prestção(ões) abaixo relacionada(s):",
                                  traco,
                                  "Vencimento  Cupom      Documento      Valor - R$",
                                  traco};
    // The widths add up to the full line, 10 + 2 + 6 + 4 + 10 + 4 + 12 = 48, and follow the column
    // headings above. Changing one width means adjusting another.
    for (const auto &t : selecionados_)
        l.push_back(t.DATA_VENCIMENTO.toString("dd/MM/yyyy").toStdString() + "  " +
                    app::CompletaTexto(t.CODVENDA, 6, "0", 1) + "    " +
                    app::CompletaTexto(t.DOCUMENTO, 10, " ", 0) + "    " +
                    app::CompletaTexto(dinheiro(t.VALOR_ATUAL), 12, " ", 1));
    const long long soma = somaMeios();
    // The locale is named explicitly so that weekday and month come out in Portuguese whatever the
    // computer's settings.
    const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
    // The elements of this braced list must share one type for the loop to deduce it, which is why
    // the bare texts are wrapped in std::string. Each label takes 38 columns and valor() 10, so
    // the amounts end at column 48.
    for (const std::string &linha :
         {traco, "                                TOTAL:" + valor(rliquido->Centavos()),
          "                             DESCONTO:" + valor(rdesconto2->Centavos()),
          "                            ACRESCIMO:" + valor(rjuros->Centavos()),
          "                            PAGAMENTO:" + valor(soma),
          "                             RESTANTE:" + valor(rtotal->Centavos() - soma), traco,
          std::string("Para maior clareza firmamos o presente.         "), std::string(),
          pt.toString(browser_.Hoje, "dddd, d 'de' MMMM 'de' yyyy").toStdString() + ".", std::string(),
          std::string(), std::string(), traco, std::string("          Assinatura do Funcionário")})
        l.push_back(linha);
    return l;
}

// The raw receipt's page when there is no receipt printer: its lines in a fixed-width font on an 80 mm
// roll, as the printer would have them.
constexpr const char *kModeloRecibo = R"(<?xml version="1.0" encoding="UTF-8"?>
<relatorio versao="1">
  <pagina largura="80" altura="auto" margem-esquerda="3" margem-direita="3" margem-superior="3"
          margem-inferior="3" fonte="Courier New" tamanho="8"/>
  <banda nome="ReportSummary1" tipo="sumario" altura="6">
    <texto nome="Texto" x="0" y="0" largura="74" altura="auto" cresce="sim" quebra="sim">[texto]</texto>
  </banda>
</relatorio>
)";

// Runs after the payment is committed, so it handles its own errors and lets bgravarClick() go on
// to close the window.
void Tfrmcontasreceber_pgto::BitBtn1Click() {
    auto &ctx = browser_.contexto();
    try {
        const std::vector<std::string> linhas = linhasRecibo();
        if (ImprimeLinha) {
            for (const std::string &linha : linhas)
                ImprimeLinha(ctx.principal.PortaImpressora, linha);
            return;
        }
        // No receipt printer: kept as a PDF, as the till's other reports are, without the printer's marks.
        QStringList texto;
        // Removes the opening and closing e and b marks, which a page would show as plain text.
        // Other text in angle brackets is kept.
        for (const std::string &linha : linhas)
            texto << Q(linha).remove(QRegularExpression(QStringLiteral("</?[eb]>")));
        platform::report::Report relatorio;
        relatorio.loadFromText(QString::fromUtf8(kModeloRecibo), QStringLiteral("ReciboPagamento"));
        relatorio.setVariable(QStringLiteral("texto"), texto.join('\n'));
        // A false result is turned into an exception so that it reaches the same log entry and
        // message as the other failures below.
        if (!relatorio.prepare())
            throw std::runtime_error("O recibo não pôde ser montado.");
        const QString pdf =
            platform::report::keepAsPdf(relatorio, Q(app::PastaPDF()), QStringLiteral("ReciboPagamento"));
        ctx.logs.Log("Recibo do recebimento gravado em " + pdf.toStdString());
        app::ExibeDialogo(ctx, "Sem impressora: o recibo foi gravado em PDF:\n" + pdf.toStdString(),
                          "Zorvana", app::tdtInfo);
    } catch (const std::exception &e) {
        // The recording stands; the operator learns that the receipt did not come out.
        ctx.logs.Log(std::string("Recibo do recebimento não impresso: ") + e.what());
        CaixaMensagem(this, std::string("Houve erro no processamento!\r\n") + e.what(), "Atenção",
                      Tipo::Erro);
    }
}

// The browser's output callbacks are copied in before exec(), because printing happens while the
// window is still running. An empty one selects the default: the till's printer for the template
// receipt, a PDF for the raw one.
void AbrirRecebimentoParcelas(Tfrmcontasreceber &browser) {
    Tfrmcontasreceber_pgto janela(browser, &browser);
    janela.ImprimeLinha = browser.ImprimeLinha;
    janela.DestinoComprovante = browser.DestinoComprovante;
    janela.exec();
}

} // namespace zv::orders
