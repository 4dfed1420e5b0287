/*
 * Routes the key presses and focus changes of the four item-entry edits to the session. The event
 * filter sees an event before the edit does: eventFilter wraps tratar, which calls the matching
 * step of sessao_.entrada and returns true when the edit must not handle the event as well. In the
 * other direction the session drives the fields through SomenteLeitura, SelecionarEntrada and
 * SimularEnter, for which the constructor registers this object and the destructor withdraws it.
 * The session must outlive this object, because the destructor still calls it.
 */
#include "sale/screen/FiltroEntradaItem.h"

#include "sale/SaleSession.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace zv::sale {

namespace {

bool eEnter(const QKeyEvent *k) {
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

} // namespace

FiltroEntradaItem::FiltroEntradaItem(SaleSession &sessao, QLineEdit *ed_barra, QLineEdit *ed_qtde,
                                     QLineEdit *ed_unitario, QLineEdit *ed_total_item, QObject *pai)
    : QObject(pai), sessao_(sessao), ed_barra_(ed_barra), ed_qtde_(ed_qtde), ed_unitario_(ed_unitario),
      ed_total_item_(ed_total_item) {
    setObjectName(QStringLiteral("FiltroEntradaItem"));
    for (QLineEdit *e : {ed_barra_, ed_qtde_, ed_unitario_, ed_total_item_})
        e->installEventFilter(this);
    sessao_.entrada.DefinirTelaEntrada(this);
}

FiltroEntradaItem::~FiltroEntradaItem() {
    sessao_.entrada.DefinirTelaEntrada(nullptr);
}

void FiltroEntradaItem::SomenteLeitura(CampoItem campo, bool somenteLeitura) {
    QLineEdit *e = campo == CampoItem::Quantidade ? ed_qtde_
                   : campo == CampoItem::Unitario ? ed_unitario_
                                                  : ed_total_item_;
    e->setReadOnly(somenteLeitura);
}

void FiltroEntradaItem::SelecionarEntrada() {
    ed_barra_->selectAll();
}

void FiltroEntradaItem::SimularEnter() {
    ed_barra_->setFocus(Qt::OtherFocusReason);
    // Posted, not sent: the key is handled once control is back in the event loop, and passes the
    // same filter as a typed Return. Qt's queue owns and deletes the event, hence the heap
    // allocation.
    QCoreApplication::postEvent(ed_barra_,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
}

// Errors of the sale's steps stop at the screen: shown on the display line, never through Qt's loop.
bool FiltroEntradaItem::eventFilter(QObject *objeto, QEvent *evento) {
    try {
        return tratar(objeto, evento);
    } catch (const std::exception &e) {
        sessao_.Imprime_display(e.what(), Cor::Vermelho);
        return true;
    }
}

bool FiltroEntradaItem::tratar(QObject *objeto, QEvent *evento) {
    switch (evento->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(evento);
        if (objeto == ed_barra_) {
            // Enter is taken out first, since its text "\r" would otherwise reach ed_barraTecla as
            // a character.
            if (eEnter(k)) {
                sessao_.entrada.ed_barraKeyPress();
                return true;
            }
            // Keys that type a character pass the field's filter; the others (arrows, F-keys) go on.
            for (char32_t c : k->text().toUcs4())
                if (!sessao_.entrada.ed_barraTecla(c))
                    return true;
            return false;
        }
        // Comes before the Enter test, so a Return's own "\r" goes through ed_unitarioKeyPress
        // too, and the focus moves on to the total only if that returns true.
        if (objeto == ed_unitario_) {
            for (char32_t c : k->text().toUcs4())
                if (!sessao_.entrada.ed_unitarioKeyPress(c))
                    return true;
        }
        // Enter walks from quantity to unit price to total; on the total it runs the session's
        // step instead of moving the focus.
        if (eEnter(k)) {
            if (objeto == ed_qtde_) {
                ed_unitario_->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (objeto == ed_unitario_) {
                ed_total_item_->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (objeto == ed_total_item_) {
                sessao_.entrada.ed_total_itemKeyPress();
                return true;
            }
        }
        return false;
    }
    case QEvent::FocusIn:
        if (objeto == ed_barra_)
            sessao_.entrada.ed_barraEnter();
        else
            sessao_.entrada.ItemEditEnter();
        return false;
    case QEvent::FocusOut: {
        const auto motivo = static_cast<QFocusEvent *>(evento)->reason();
        // Opening a popup menu or switching windows does not count as leaving the field, so no
        // exit step runs.
        if (motivo == Qt::PopupFocusReason || motivo == Qt::ActiveWindowFocusReason)
            return false;
        if (objeto == ed_barra_)
            sessao_.entrada.ed_barraExit();
        else if (objeto == ed_qtde_ || objeto == ed_unitario_)
            sessao_.entrada.ed_qtdeExit();
        return false;
    }
    default:
        return false;
    }
}

} // namespace zv::sale
