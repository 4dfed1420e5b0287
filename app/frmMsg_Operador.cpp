/*
 * Two frameless windows that keep the operator informed while the program is busy. Both process
 * pending events themselves after showing, so their text can be painted before the caller returns
 * to the event loop; timers and slots may therefore run inside show(), hide() or MensagemStatus.
 * The wait window also drives the application-wide cursor, through its show and hide events.
 */
#include "app/frmMsg_Operador.h"
#include "platform/ui/EnterBotoes.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace zv::app {

namespace {

// Qt stacks override cursors, so the stack is emptied first: one entry remains however often the
// window is shown and hidden, and a single restore brings back the normal pointer.
void definirCursor(Qt::CursorShape forma) {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QApplication::setOverrideCursor(forma);
}

} // namespace

TfrmMsg_Operador::TfrmMsg_Operador(QWidget *pai) : QWidget(pai, Qt::FramelessWindowHint | Qt::Tool) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("frmMsg_Operador");
    setWindowTitle("Mensagem ao Operador");
    setAttribute(Qt::WA_TranslucentBackground);
    auto *l = new QVBoxLayout(this);
    lb_msg = new QLabel("Aguarde", this);
    lb_msg->setObjectName("lb_msg");
    lb_msg->setAlignment(Qt::AlignCenter);
    lb_msg->setWordWrap(true);
    lb_msg->setStyleSheet(
        "color:white;font-weight:bold;font-size:16pt;background:rgba(31,58,95,220);padding:24px;");
    l->addWidget(lb_msg);
    resize(480, 160);
}

void TfrmMsg_Operador::showEvent(QShowEvent *evento) {
    QWidget::showEvent(evento);
    definirCursor(Qt::WaitCursor);
    QApplication::processEvents();
}

void TfrmMsg_Operador::hideEvent(QHideEvent *evento) {
    QWidget::hideEvent(evento);
    // The pointer stays hidden over the program's windows until a screen sets the cursor again.
    definirCursor(Qt::BlankCursor);
    QApplication::processEvents();
}

TfrmStatus::TfrmStatus(QWidget *pai) : QWidget(pai, Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName("frmStatus");
    setWindowTitle("NFC-e");
    auto *l = new QVBoxLayout(this);
    pnTitulo = new QLabel("Status Comunicação SEFAZ ", this);
    pnTitulo->setObjectName("pnTitulo");
    pnTitulo->setStyleSheet("background:#1f3a5f;color:white;font-weight:bold;padding:6px;");
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setWordWrap(true);
    l->addWidget(pnTitulo);
    l->addWidget(lblStatus, 1);
    resize(420, 140);
}

// Can be called again while visible: the text is replaced, and repaint() draws it at once instead
// of waiting for a queued paint.
void TfrmStatus::MensagemStatus(const std::string &, const std::string &AMensagem) {
    lblStatus->setText(QString::fromStdString(AMensagem));
    show();
    raise();
    repaint();
    QApplication::processEvents();
}

} // namespace zv::app
