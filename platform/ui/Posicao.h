#pragma once

// Where a window of the program opens: without a window manager nothing else places it, and Qt's own
// placement of a dialog allows for a title bar that is not there (10 pixels to the left, 40 up).

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

#include <algorithm>

namespace zv::platform::ui {

namespace detalhe {

// Centres its window each time it shows, at the size it shows with (known only once it is polished), kept
// inside the screen.
class Centralizador : public QObject {
public:
    Centralizador(QWidget *janela, const QWidget *sobre) : QObject(janela), janela_(janela), sobre_(sobre) {
        janela->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override {
        if (objeto == janela_ && evento->type() == QEvent::Show && sobre_) {
            const QRect alvo = sobre_->window()->frameGeometry();
            const QSize tamanho = janela_->frameGeometry().size();
            QPoint canto(alvo.x() + (alvo.width() - tamanho.width()) / 2,
                         alvo.y() + (alvo.height() - tamanho.height()) / 2);
            // Inside the screen, whatever the window it opens over: a window larger than that one (or
            // one partly off the screen) would otherwise open with an edge out of sight.
            if (const QScreen *tela = sobre_->window()->screen()) {
                const QRect livre = tela->availableGeometry();
                canto.setX(std::max(livre.left(), std::min(canto.x(), livre.right() + 1 - tamanho.width())));
                canto.setY(std::max(livre.top(), std::min(canto.y(), livre.bottom() + 1 - tamanho.height())));
            }
            janela_->move(canto);
        }
        return false;
    }

private:
    QWidget *janela_;
    QPointer<const QWidget> sobre_;
};

} // namespace detalhe

// The window opens centred over another one's whole window, inside the screen.
inline void CentrarSobre(QWidget *janela, const QWidget *sobre) {
    if (janela && sobre)
        new detalhe::Centralizador(janela, sobre); // owned by the window
}

} // namespace zv::platform::ui
