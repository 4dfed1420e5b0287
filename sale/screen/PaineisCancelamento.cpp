/*
 * Builds the supervisor password panel and the item-cancel panel inside two frames it is given,
 * and forwards their input to the session. Button clicks arrive through signals; keys, focus
 * changes and layout events arrive through eventFilter, which runs tratar inside
 * painel::ErroNoDisplay. Password steps go to the session itself, item steps to
 * sessao_.cancelamento. The session in turn selects text and grid rows through this object, from
 * its registration at the end of the constructor until the destructor withdraws it.
 */
#include "sale/screen/PaineisCancelamento.h"

#include "sale/SaleSession.h"
#include "sale/screen/TeclasPainel.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace zv::sale {

namespace {

using painel::Botao;
using painel::Branco;
using painel::Fundo;

} // namespace

PaineisCancelamento::PaineisCancelamento(SaleSession &sessao, QFrame *pn_cancelar_item,
                                         QFrame *pn_senha_cancelar, QTableView *grid, bool touch,
                                         QObject *pai)
    : QObject(pai), sessao_(sessao), pn_cancelar_item_(pn_cancelar_item),
      pn_senha_cancelar_(pn_senha_cancelar), grid_(grid) {
    setObjectName(QStringLiteral("PaineisCancelamento"));

    Fundo(pn_senha_cancelar);
    Fundo(pn_cancelar_item);
    // Supervisor password.
    auto *vs = new QVBoxLayout(pn_senha_cancelar);
    vs->setContentsMargins(6, 4, 6, 4);
    lb_cancelar = new QLabel(QStringLiteral("Cancelar Cupom"), pn_senha_cancelar);
    lb_cancelar->setObjectName(QStringLiteral("lb_cancelar"));
    Branco(lb_cancelar);
    ed_senha = new QLineEdit(pn_senha_cancelar);
    ed_senha->setObjectName(QStringLiteral("ed_senha"));
    ed_senha->setEchoMode(QLineEdit::Password);
    vs->addWidget(lb_cancelar);
    vs->addWidget(ed_senha);
    // Stays null on tills without touch, so code using the keypad must test it first.
    TouchKeyboard1 = nullptr;
    if (touch)
        teclado(pn_senha_cancelar);
    pn_senha_cancelar->setMinimumWidth(360);
    pn_senha_cancelar->adjustSize();

    // Item number and confirmation.
    auto *vi = new QVBoxLayout(pn_cancelar_item);
    vi->setContentsMargins(6, 4, 6, 4);
    lb_cancelar_item = new QLabel(QStringLiteral("Confirma?"), pn_cancelar_item);
    lb_cancelar_item->setObjectName(QStringLiteral("lb_cancelar_item"));
    Branco(lb_cancelar_item);
    ed_cancelar_item = new QLineEdit(pn_cancelar_item);
    ed_cancelar_item->setObjectName(QStringLiteral("ed_cancelar_item"));
    // An item number: digits only, nothing else is typed or pasted.
    ed_cancelar_item->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), ed_cancelar_item));
    ed_cancelar_item->setAlignment(Qt::AlignRight);
    // Both buttons sit in a frame of their own, so showing or hiding that frame acts on the two
    // together.
    pn_cancelar_item_botoes = new QFrame(pn_cancelar_item);
    pn_cancelar_item_botoes->setObjectName(QStringLiteral("pn_cancelar_item_botoes"));
    auto *hb = new QHBoxLayout(pn_cancelar_item_botoes);
    bt_cancelar_item_sim = Botao(pn_cancelar_item_botoes, "bt_cancelar_item_sim", QStringLiteral("SIM"));
    bt_cancelar_item_nao = Botao(pn_cancelar_item_botoes, "bt_cancelar_item_nao", QString::fromUtf8("NÃO"));
    hb->addWidget(bt_cancelar_item_sim);
    hb->addWidget(bt_cancelar_item_nao);
    vi->addWidget(lb_cancelar_item);
    vi->addWidget(ed_cancelar_item);
    vi->addWidget(pn_cancelar_item_botoes);
    pn_cancelar_item->setMinimumWidth(360);
    pn_cancelar_item->adjustSize();

    // Passing this as the context object ends the connection when this object is destroyed, so the
    // lambda never runs on a dead pointer.
    connect(bt_cancelar_item_sim, &QPushButton::clicked, this,
            [this] { sessao_.cancelamento.bt_cancelar_item_simClick(); });
    connect(bt_cancelar_item_nao, &QPushButton::clicked, this,
            [this] { sessao_.cancelamento.bt_cancelar_item_naoClick(); });
    // The edits are watched for keys and focus, the buttons for Enter, and the two panels for the
    // events that call for repositioning.
    for (QObject *o :
         {static_cast<QObject *>(ed_senha), static_cast<QObject *>(ed_cancelar_item),
          static_cast<QObject *>(bt_cancelar_item_sim), static_cast<QObject *>(bt_cancelar_item_nao),
          static_cast<QObject *>(pn_cancelar_item), static_cast<QObject *>(pn_senha_cancelar),
          static_cast<QObject *>(pn_cancelar_item_botoes)})
        o->installEventFilter(this);
    // Registered last, once the widgets the session may act on exist.
    sessao_.cancelamento.DefinirTelaCancelamento(this);
}

PaineisCancelamento::~PaineisCancelamento() {
    // The session must still be alive here; it is told to drop the pointer before this object
    // disappears.
    sessao_.cancelamento.DefinirTelaCancelamento(nullptr);
}

// The numeric keypad of touch tills: digits into the password, "<" erases, "OK" is Enter.
void PaineisCancelamento::teclado(QFrame *pn_senha_cancelar) {
    TouchKeyboard1 = new QWidget(pn_senha_cancelar);
    TouchKeyboard1->setObjectName(QStringLiteral("TouchKeyboard1"));
    auto *g = new QGridLayout(TouchKeyboard1);
    // Listed row by row, three to a row, as on a calculator.
    const char *teclas[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "<", "0", "OK"};
    for (int i = 0; i < 12; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(teclas[i]), TouchKeyboard1);
        // A key that took the focus would pull it out of ed_senha, and the focus loss could run
        // the password's exit step in the middle of typing.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumSize(56, 48);
        // Row is i / 3 and column i % 3: "0" has index 10 and lands in row 3, column 1, between
        // "<" and "OK".
        g->addWidget(b, i / 3, i % 3);
        const QString t = b->text();
        connect(b, &QPushButton::clicked, this, [this, t] {
            // Qt's digit key codes are consecutive, so "7" becomes Qt::Key_0 + 7, which is
            // Qt::Key_7.
            int key = t == QLatin1String("OK")  ? Qt::Key_Return
                      : t == QLatin1String("<") ? Qt::Key_Backspace
                                                : Qt::Key_0 + t.toInt();
            // Only digits carry text, since a line edit inserts the event's text; Backspace and
            // Return work by their key code alone.
            const QString texto = key >= Qt::Key_0 && key <= Qt::Key_9 ? t : QString();
            QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier, texto);
            // sendEvent delivers at once, so the event can live on the stack. It passes through
            // eventFilter first, which makes "OK" follow the same path as a typed Return.
            QCoreApplication::sendEvent(ed_senha, &k);
        });
    }
    // Relies on the panel's layout being set already, so the constructor calls this after creating
    // it; the keypad ends up below the password field.
    pn_senha_cancelar->layout()->addWidget(TouchKeyboard1);
}

void PaineisCancelamento::SelecionarNumeroItem() {
    ed_cancelar_item->selectAll();
}

void PaineisCancelamento::SelecionarLinha(int linha) {
    // A negative row, or a missing grid, leaves the selection as it is.
    if (grid_ && linha >= 0)
        grid_->selectRow(linha);
}

bool PaineisCancelamento::tratar(QObject *o, QEvent *evento) {
    switch (evento->type()) {
    // The zero timer puts posicionar off until control returns to the event loop, when the event
    // that triggered it has been dealt with.
    case QEvent::Show:
    case QEvent::LayoutRequest:
        // Laid over the item area and the closing panel, again whenever their contents change.
        if (o == pn_cancelar_item_ || o == pn_senha_cancelar_)
            QTimer::singleShot(0, this, &PaineisCancelamento::posicionar);
        return false;
    case QEvent::FocusIn:
        if (o == ed_senha)
            sessao_.ed_senhaEnter();
        else if (o == ed_cancelar_item)
            sessao_.cancelamento.ed_cancelar_itemEnter();
        return false;
    case QEvent::FocusOut: {
        // A focus loss that SaiuDoCampo does not count as leaving the field runs no exit step.
        if (!painel::SaiuDoCampo(evento))
            return false;
        if (o == ed_senha)
            sessao_.ed_senhaExit();
        else if (o == ed_cancelar_item)
            sessao_.cancelamento.ed_cancelar_itemExit();
        return false;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(evento)->key();
        // Zero means the key has no meaning of its own for the session; in the two edits it then
        // goes on to normal editing, so digits are typed as usual.
        const char tecla = painel::TeclaDoCampo(key);
        if (o == ed_senha && tecla) {
            sessao_.ed_senhaKeyPress(tecla);
            // Consumed, so the edit does not react to the same key after the session has.
            return true;
        }
        if (o == ed_cancelar_item && tecla) {
            sessao_.cancelamento.ed_cancelar_itemKeyPress(tecla);
            return true;
        }
        return painel::EnterNoBotao(o, key, {bt_cancelar_item_sim, bt_cancelar_item_nao});
    }
    default:
        return false;
    }
}

void PaineisCancelamento::posicionar() {
    // The item panel is placed first because the password panel is then positioned relative to it.
    // Hidden panels are skipped and get their place when shown.
    if (pn_cancelar_item_->isVisible())
        painel::PosicionarPainel(pn_cancelar_item_);
    if (pn_senha_cancelar_->isVisible())
        painel::PosicionarPainel(pn_senha_cancelar_, pn_cancelar_item_);
}

bool PaineisCancelamento::eventFilter(QObject *objeto, QEvent *evento) {
    // The lambda captures the arguments by reference, so it is valid only during this call.
    return painel::ErroNoDisplay(sessao_, evento, [&] { return tratar(objeto, evento); });
}

} // namespace zv::sale
