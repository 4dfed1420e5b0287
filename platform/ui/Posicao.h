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

// The window's frame inside the screen's free area, for the window's own show event (its frame is known once
// it exists): a window sized to the free area whose frame takes a few pixels more (a window manager's, or
// the platform's) is made that much smaller, down to what its layout needs, and moved inside.
inline void CaberNaTela(QWidget *janela) {
    const QScreen *tela = janela ? janela->screen() : nullptr;
    if (!tela)
        return;
    const QRect livre = tela->availableGeometry();
    const QRect moldura = janela->frameGeometry();
    const int sobraL = moldura.width() - livre.width(), sobraA = moldura.height() - livre.height();
    if (sobraL > 0 || sobraA > 0)
        janela->resize(janela->width() - std::max(0, sobraL), janela->height() - std::max(0, sobraA));
    const QSize tamanho = janela->frameGeometry().size();
    const QPoint canto(std::max(livre.left(), std::min(moldura.x(), livre.right() + 1 - tamanho.width())),
                       std::max(livre.top(), std::min(moldura.y(), livre.bottom() + 1 - tamanho.height())));
    if (canto != moldura.topLeft())
        janela->move(canto);
}

// The window opens centred over another one's whole window, inside the screen.
inline void CentrarSobre(QWidget *janela, const QWidget *sobre) {
    if (janela && sobre)
        new detalhe::Centralizador(janela, sobre); // owned by the window
}

} // namespace zv::platform::ui
