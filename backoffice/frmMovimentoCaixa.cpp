/*
 * Takes the value and reason of a cash withdrawal or a cash supply and hands them to
 * RegistrarMovimentoCaixa. The movement type given to the constructor decides the titles, the
 * order of the fields and the first focus. Confirming gathers the fields into a request, keeps the
 * result in resultado_ and closes the window only if the movement was recorded.
 */
#include "backoffice/frmMovimentoCaixa.h"

#include "app/Contexto.h"
#include "backoffice/EditValor.h"
#include "platform/report/Report.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <cmath>

namespace zv::backoffice {

TfrmMovimentoCaixa::TfrmMovimentoCaixa(app::TContexto &contexto, TipoMovimento tipo, QWidget *pai)
    : QDialog(pai), Destino(ImpressoraPadrao(contexto)), ctx_(contexto), tipo_(tipo) {
    platform::ui::EnterPressionaBotoes(this);
    const bool sangria = tipo == TipoMovimento::Sangria;
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Closing only hides the window, so its members, resultado_ among them, outlive it until the
    // owner destroys it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(sangria ? QStringLiteral("Retirada") : QStringLiteral("Suprimento"));

    pn_titulo =
        new QLabel(sangria ? QStringLiteral("Sangria de Caixa") : QStringLiteral("Suprimento de Caixa"));
    pn_titulo->setObjectName(QStringLiteral("pn_titulo"));
    pn_titulo->setAlignment(Qt::AlignCenter);
    QFont fonte = pn_titulo->font();
    fonte.setBold(true);
    fonte.setPointSize(fonte.pointSize() + 4);
    pn_titulo->setFont(fonte);

    edt_retirada = new QLineEdit;
    edt_retirada->setObjectName(QStringLiteral("edt_retirada"));
    edt_retirada->setMaxLength(60); // NAO_FISCAL.MOTIVO
    ed_valor = new TEditValor;
    ed_valor->setObjectName(QStringLiteral("ed_valor"));
    bt_ok = new QPushButton(QStringLiteral("&Confirmar"));
    bt_ok->setObjectName(QStringLiteral("bt_ok"));
    bt_ok->setDefault(true);
    bt_cancelar = new QPushButton(QStringLiteral("&Cancelar"));
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));

    auto *campos = new QFormLayout;
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_ok);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    // The widgets were created without a parent; adding them to this layout makes them children of
    // the dialog. That has to come before the setTabOrder calls, since Qt orders only widgets of
    // the same window.
    layout->addWidget(pn_titulo);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    if (sangria) {
        campos->addRow(QStringLiteral("Motivo da Retirada:"), edt_retirada);
        campos->addRow(QStringLiteral("Valor:"), ed_valor);
        setTabOrder(edt_retirada, ed_valor);
        setTabOrder(ed_valor, bt_ok);
    } else {
        // A supply starts with its reason filled in, still editable, so the value comes first in
        // the form, the tab order and the focus.
        edt_retirada->setText(QStringLiteral("Fundo de Caixa"));
        campos->addRow(QStringLiteral("Valor:"), ed_valor);
        campos->addRow(QStringLiteral("Entrada:"), edt_retirada);
        setTabOrder(ed_valor, edt_retirada);
        setTabOrder(edt_retirada, bt_ok);
    }
    setTabOrder(bt_ok, bt_cancelar);
    (sangria ? static_cast<QWidget *>(edt_retirada) : ed_valor)->setFocus();

    // The withdrawal's reason comes before its value: Enter there goes on to the value, as Tab does,
    // rather than confirming a withdrawal whose value was never typed.
    if (sangria)
        edt_retirada->installEventFilter(this);

    connect(bt_ok, &QPushButton::clicked, this, [this] { bt_okClick(); });
    connect(bt_cancelar, &QPushButton::clicked, this, [this] { bt_cancelarClick(); });
}

// Installed on the reason field of a withdrawal only. Both Enter keys, main and keypad, move along
// the tab order to ed_valor; returning true consumes the press so that it does not reach the
// dialog's buttons.
bool TfrmMovimentoCaixa::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == edt_retirada && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmMovimentoCaixa::bt_okClick() {
    // The registration reports through these two callbacks, which open their messages from this
    // window. They capture this and are needed only during the call below.
    const AvisosMovimento avisos{[this](const std::string &texto) {
                                     platform::ui::CaixaMensagem(this, texto, "Erro",
                                                                 platform::ui::InfoDialogo::Tipo::Erro);
                                 },
                                 [this](const std::string &texto, app::TfrmDialogTipo tipo) {
                                     app::ExibeDialogo(ctx_, texto, "Zorvana", tipo);
                                 }};
    // The request is a snapshot of the fields at this click, with the value in whole cents; after
    // a failed attempt the next click builds a new one from what is then typed.
    const PedidoMovimento pedido{tipo_, ed_valor->Centavos(), edt_retirada->text().toStdString(), Supervisor};
    resultado_ = RegistrarMovimentoCaixa(ctx_, pedido, Destino, avisos, Agora);
    // A movement that was not recorded leaves the window open with its fields as typed. The focus
    // goes back to the value only when that is the problem: 0 cents returns to ed_valor, while
    // 5000 cents refused for another reason leaves the focus alone.
    if (resultado_.gravado)
        accept();
    else if (pedido.centavos <= 0)
        platform::ui::FocarControle(ed_valor);
}

} // namespace zv::backoffice
