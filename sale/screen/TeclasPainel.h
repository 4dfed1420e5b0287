#pragma once

// What the sale screen's small panels (item cancellation, supervisor password, item discount) share:
// their navy ground, their buttons, and how their fields and buttons take the keys and the focus.

#include "sale/SaleSession.h"

#include <QColor>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <initializer_list>

namespace zv::sale::painel {

inline bool eEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The panels stand out over the white item grid: their own navy ground with white captions.
inline void Fundo(QFrame *painel) {
    QPalette p = painel->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    painel->setPalette(p);
    painel->setAutoFillBackground(true);
}

// Captions are painted white on the label itself: the form repaints its own palette after the
// panels are built, which would otherwise leave them black on the navy ground.
inline void Branco(QLabel *rotulo) {
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    rotulo->setPalette(p);
}

// A panel laid over the sale screen at its natural size: centred on the screen, or just under another
// panel still on screen, so that neither covers the other's fields and buttons.
inline void PosicionarPainel(QWidget *painel, const QWidget *acima = nullptr) {
    QWidget *tela = painel->parentWidget();
    if (!tela)
        return;
    painel->adjustSize();
    painel->resize(painel->size().expandedTo(painel->minimumSizeHint()));
    QPoint p((tela->width() - painel->width()) / 2, (tela->height() - painel->height()) / 2);
    if (acima && acima->isVisible() && acima->parentWidget() == tela)
        p = QPoint(acima->x() + (acima->width() - painel->width()) / 2, acima->y() + acima->height() + 8);
    p.setX(std::clamp(p.x(), 0, std::max(0, tela->width() - painel->width())));
    p.setY(std::clamp(p.y(), 0, std::max(0, tela->height() - painel->height())));
    painel->move(p);
    painel->raise();
}

// The button Enter goes to stands out: black on yellow, framed.
inline const QString kFocoBotao = QStringLiteral(
    "QPushButton:focus { background-color: #FFFF00; color: #000000; border: 2px solid #000000; }");

// The field that has the keys stands out the same way: a combo box shows no caret, and the style draws
// its focus frame only after a Tab, never when the sale moved the focus there.
inline const QString kFocoCampo =
    QStringLiteral("QComboBox:focus, QLineEdit:focus { background-color: #FFFF00; color: #000000; "
                   "border: 2px solid #000000; }");

// A button that never takes Enter as the window's default, and shows when it has the focus.
inline QPushButton *Botao(QWidget *pai, const char *nome, const QString &texto) {
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    b->setStyleSheet(kFocoBotao);
    b->setMinimumHeight(28);
    return b;
}

// Another window or a pop-up taking the focus is no leaving of the field.
inline bool SaiuDoCampo(const QEvent *evento) {
    const auto motivo = static_cast<const QFocusEvent *>(evento)->reason();
    return motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason;
}

// The key as a panel's field passes it to the sale: '\r' for Enter, '\x1b' for Escape, '\0' for others.
inline char TeclaDoCampo(int key) {
    return eEnter(key) ? '\r' : key == Qt::Key_Escape ? '\x1b' : '\0';
}

// Enter on one of the buttons clicks it; true when it did.
inline bool EnterNoBotao(QObject *o, int key, std::initializer_list<QPushButton *> botoes) {
    for (QPushButton *b : botoes)
        if (o == b && eEnter(key)) {
            b->click();
            return true;
        }
    return false;
}

// Errors of the sale's steps stop at the screen: shown on the display line, never through Qt's loop.
template <class Tratar> bool ErroNoDisplay(SaleSession &sessao, QEvent *evento, Tratar tratar) {
    try {
        return tratar();
    } catch (const std::exception &e) {
        sessao.Imprime_display(e.what(), Cor::Vermelho);
        return evento->type() == QEvent::KeyPress;
    }
}

} // namespace zv::sale::painel
