#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace zv::platform::ui {

// The till runs on a kiosk session without a window manager: nobody sizes, places, raises or focuses a
// window there, and when one closes the keyboard falls to the root window. The keeper does that work for
// every window of the program: a window shown is fitted to the screen (maximised and full-screen ones
// cover it, the others keep at least their natural size and stay inside it), raised and given the
// keyboard; when one goes, the keyboard returns to the modal window left, or else to the window shown
// last that is still on screen.
class GuardaJanelas : public QObject {
    Q_OBJECT
public:
    // Installs the keeper on the application once; later calls return the same one.
    static GuardaJanelas &Instalar();

    // Fits a window to the screen as the keeper does when it is shown.
    static void Ajustar(QWidget *janela);
    // The window the keyboard belongs to now: the active modal window, or the window shown last still on
    // screen; null when none is.
    QWidget *JanelaDaVez() const;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    explicit GuardaJanelas(QObject *pai);
    void devolverFoco();

    std::vector<QPointer<QWidget>> ordem_; // windows in the order they were shown, the last on top
    bool devolucaoPendente_ = false;
};

} // namespace zv::platform::ui
