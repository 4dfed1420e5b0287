/*
 * Asks for the bank account, date, document and history of a receipt paid into a bank, for an
 * amount fixed by the caller. The accounts are read once when the window opens, and conta_ is an
 * index into that list, set by typing a number or by the picker. Confirming fills Lancamento and
 * then either writes it or leaves it for the caller, depending on GravarAoConfirmar;
 * BancoConfirmado carries the outcome.
 */
#include "orders/frmContasreceber_banco.h"

#include "backoffice/JanelaConsulta.h"
#include "orders/frmloc_contacorrente.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace zv::orders {

using backoffice::Q;
using platform::ui::FocarControle;

TfrmContasreceber_banco::TfrmContasreceber_banco(platform::db::Conexao &servidor, long long valor,
                                                 QWidget *pai)
    : QDialog(pai), servidor_(servidor), valor_(valor) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmContasreceber_banco"));
    setWindowTitle(QStringLiteral("CONTAS A RECEBER | Banco"));
    DateEdit1 = new QDateEdit(QDate::currentDate(), this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    econta = backoffice::Campo(this, "econta");
    blocconta = backoffice::Botao(this, "blocconta", QStringLiteral("..."));
    enomeconta = backoffice::Campo(this, "enomeconta");
    enomeconta->setReadOnly(true);
    // Only escolher fills the name, so it is kept out of the keyboard path and always belongs to
    // the account last chosen.
    enomeconta->setFocusPolicy(Qt::NoFocus);
    Edit2 = backoffice::Campo(this, "Edit2");
    Edit1 = backoffice::Campo(this, "Edit1");
    bgravar = backoffice::Botao(this, "bgravar", QStringLiteral("&Gravar"));
    bcancelar = backoffice::Botao(this, "bcancelar", QStringLiteral("ESC | Cancelar"));

    auto *conta = new QHBoxLayout;
    conta->addWidget(econta);
    conta->addWidget(blocconta);
    conta->addWidget(enomeconta, 1);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Data do Lançamento:"), DateEdit1);
    form->addRow(QStringLiteral("Conta:"), conta);
    form->addRow(QStringLiteral("Documento:"), Edit2);
    form->addRow(QStringLiteral("Histórico:"), Edit1);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(bgravar);
    botoes->addWidget(bcancelar);
    form->addRow(botoes);
    // Enter follows this order too, because the event filter moves with focusNextChild.
    setTabOrder(DateEdit1, econta);
    setTabOrder(econta, blocconta);
    setTabOrder(blocconta, Edit2);
    setTabOrder(Edit2, Edit1);
    setTabOrder(Edit1, bgravar);

    connect(blocconta, &QPushButton::clicked, this, [this] { bloccontaClick(); });
    connect(bgravar, &QPushButton::clicked, this, [this] { bgravarClick(); });
    connect(bcancelar, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget *w : {static_cast<QWidget *>(DateEdit1), static_cast<QWidget *>(econta),
                       static_cast<QWidget *>(Edit2), static_cast<QWidget *>(Edit1)}) {
        // The filter handles Enter on these four fields and also sees the account field lose
        // focus.
        w->installEventFilter(this);
        w->setStyleSheet(QStringLiteral("QLineEdit:focus, QDateEdit:focus { background-color: yellow; }"));
    }
    contas_ = ContasCorrentes(servidor_);
    DateEdit1->setFocus();
}

// Enter acts as Tab in the fields. The key is consumed so that it does not also reach the dialog,
// where it could press a button. Leaving the account field triggers its lookup, except while the
// picker is open.
bool TfrmContasreceber_banco::eventFilter(QObject *alvo, QEvent *evento) {
    if (evento->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(evento);
        if (backoffice::TeclaEnter(e->key())) {
            if (alvo == Edit1)
                FocarControle(bgravar);
            else
                focusNextChild();
            return true;
        }
    } else if (evento->type() == QEvent::FocusOut && alvo == econta && !escolhendo_) {
        econtaExit();
    }
    return QDialog::eventFilter(alvo, evento);
}

// The single place that changes conta_, keeping index, number and name in step. An index outside
// the list, such as -1, leaves the earlier choice as it was.
void TfrmContasreceber_banco::escolher(int linha) {
    if (linha < 0 || linha >= static_cast<int>(contas_.size()))
        return;
    conta_ = linha;
    enomeconta->setText(Q(contas_[static_cast<size_t>(linha)].banco));
    econta->setText(Q(contas_[static_cast<size_t>(linha)].CONTA));
}

// Resolves the typed number when the field loses focus: empty text sends the focus to the picker
// button, an exact match selects the account and skips to the document, and an unknown number
// opens the picker.
void TfrmContasreceber_banco::econtaExit() {
    const std::string numero = econta->text().trimmed().toStdString();
    if (numero.empty()) {
        FocarControle(blocconta);
        return;
    }
    // The text already matches the chosen account, so focus may move on freely; without this, each
    // exit from the field would pull it back to the document.
    if (conta_ >= 0 && contas_[static_cast<size_t>(conta_)].CONTA == numero)
        return;
    for (size_t i = 0; i < contas_.size(); ++i)
        if (contas_[i].CONTA == numero) {
            escolher(static_cast<int>(i));
            FocarControle(Edit2);
            return;
        }
    bloccontaClick();
}

void TfrmContasreceber_banco::bloccontaClick() {
    // Opening the picker takes the focus from the account field, and without this flag that would
    // run econtaExit again and open a second picker over the first.
    escolhendo_ = true;
    Tfrmloc_contacorrente picker(contas_, conta_ >= 0 ? conta_ : 0, this);
    picker.exec();
    escolhendo_ = false;
    // Done before the focus moves on, so that if the account field loses focus again its text
    // already matches conta_ and econtaExit returns at once.
    escolher(picker.Atual());
    FocarControle(Edit2);
}

void TfrmContasreceber_banco::bgravarClick() {
    // Storing without an account would book the money on whichever account came first.
    if (conta_ < 0) {
        platform::ui::CaixaMensagem(this, "Favor informar a conta!", "Atenção",
                                    platform::ui::InfoDialogo::Tipo::Aviso);
        FocarControle(econta);
        return;
    }
    // Built before the branch, so the caller finds the entry in Lancamento whether or not it is
    // written here.
    Lancamento = LancamentoBanco{DateEdit1->date(), contas_[static_cast<size_t>(conta_)].codigo, valor_,
                                 Edit2->text().toStdString(), Edit1->text().toStdString()};
    // The caller writes the entry itself, for example within its own transaction; here
    // BancoConfirmado means only that the operator confirmed.
    if (!GravarAoConfirmar) {
        BancoConfirmado = true;
        accept();
        return;
    }
    try {
        GravarLancamentoBanco(servidor_, *Lancamento);
        BancoConfirmado = true;
    } catch (const std::exception &) {
        // The window closes as accepted even after a failed write, so a caller has to look at
        // BancoConfirmado and not just at the dialog's result.
        BancoConfirmado = false;
        platform::ui::CaixaMensagem(this, "Houve erro no processamento!", "Atenção",
                                    platform::ui::InfoDialogo::Tipo::Erro);
    }
    accept();
}

} // namespace zv::orders
