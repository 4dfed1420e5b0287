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

// A button that never takes Enter as the window's default.
inline QPushButton *Botao(QWidget *pai, const char *nome, const QString &texto) {
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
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
