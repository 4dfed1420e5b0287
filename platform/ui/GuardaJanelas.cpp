#include "platform/ui/GuardaJanelas.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace zv::platform::ui {

namespace {

// Menus, lists of combos, tips and splash screens come and go by themselves; the keeper leaves them be.
bool janelaDoOperador(const QWidget *w) {
    if (!w || !w->isWindow() || w->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

// A status or wait window says something; it never takes the keys from the window the operator types in.
bool tomaTeclado(const QWidget *w) {
    return w->windowType() != Qt::Tool && !w->testAttribute(Qt::WA_ShowWithoutActivating) &&
           !w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

// Whether a modal window other than the window and its owners blocks it.
bool bloqueada(const QWidget *w) {
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (p == modal)
            return false;
    return true;
}

void ativar(QWidget *janela) {
    janela->raise();
    janela->activateWindow();
}

} // namespace

GuardaJanelas::GuardaJanelas(QObject *pai) : QObject(pai) {
    setObjectName(QStringLiteral("zvGuardaJanelas"));
}

GuardaJanelas &GuardaJanelas::Instalar() {
    QCoreApplication *app = QCoreApplication::instance();
    if (auto *g =
            app->findChild<GuardaJanelas *>(QStringLiteral("zvGuardaJanelas"), Qt::FindDirectChildrenOnly))
        return *g;
    auto *g = new GuardaJanelas(app); // owned by the application object
    app->installEventFilter(g);
    return *g;
}

void GuardaJanelas::Ajustar(QWidget *janela) {
    QScreen *tela = janela->screen() ? janela->screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return;
    const QRect area = tela->availableGeometry();
    const Qt::WindowStates estado = janela->windowState();
    if (estado & Qt::WindowFullScreen) {
        janela->setGeometry(tela->geometry());
        return;
    }
    if (estado & Qt::WindowMaximized) {
        janela->setGeometry(area);
        return;
    }
    // Never smaller than its contents ask, never larger than the screen.
    const QSize tamanho = janela->size()
                              .expandedTo(janela->sizeHint())
                              .expandedTo(janela->minimumSize())
                              .boundedTo(janela->maximumSize())
                              .boundedTo(area.size());
    if (tamanho != janela->size())
        janela->resize(tamanho);
    QPoint posicao = janela->pos();
    if (!janela->testAttribute(Qt::WA_Moved)) {
        // Centred over the window it belongs to, or over the screen; a dialog does the same itself.
        const QWidget *dono = janela->parentWidget() ? janela->parentWidget()->window() : nullptr;
        const QRect sobre = dono && dono->isVisible() ? dono->geometry() : area;
        posicao = sobre.center() - QPoint(tamanho.width() / 2, tamanho.height() / 2);
    }
    posicao.setX(std::clamp(posicao.x(), area.left(), area.right() + 1 - tamanho.width()));
    posicao.setY(std::clamp(posicao.y(), area.top(), area.bottom() + 1 - tamanho.height()));
    if (posicao != janela->pos()) {
        const bool movida = janela->testAttribute(Qt::WA_Moved);
        janela->move(posicao);
        janela->setAttribute(Qt::WA_Moved, movida);
    }
}

QWidget *GuardaJanelas::JanelaDaVez() const {
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    for (auto it = ordem_.rbegin(); it != ordem_.rend(); ++it) {
        QWidget *w = *it;
        if (w && w->isVisible() && !w->isMinimized() && tomaTeclado(w) && !bloqueada(w))
            return w;
    }
    return nullptr;
}

bool GuardaJanelas::eventFilter(QObject *objeto, QEvent *evento) {
    const auto tipo = evento->type();
    if (tipo != QEvent::Show && tipo != QEvent::Hide)
        return QObject::eventFilter(objeto, evento);
    auto *janela = qobject_cast<QWidget *>(objeto);
    if (!janela || !janelaDoOperador(janela) || evento->spontaneous())
        return QObject::eventFilter(objeto, evento);

    std::erase_if(ordem_, [janela](const QPointer<QWidget> &w) { return !w || w == janela; });
    if (tipo == QEvent::Show) {
        ordem_.emplace_back(janela);
        Ajustar(janela);
        if (tomaTeclado(janela))
            // Once it is mapped: a window not yet on screen cannot take the keyboard.
            QTimer::singleShot(0, janela, [janela] {
                if (janela->isVisible() && !bloqueada(janela))
                    ativar(janela);
            });
    } else if (!devolucaoPendente_) {
        devolucaoPendente_ = true;
        QTimer::singleShot(0, this, &GuardaJanelas::devolverFoco);
    }
    return QObject::eventFilter(objeto, evento);
}

void GuardaJanelas::devolverFoco() {
    devolucaoPendente_ = false;
    if (QApplication::activePopupWidget())
        return;
    if (QWidget *janela = JanelaDaVez())
        ativar(janela);
}

} // namespace zv::platform::ui
