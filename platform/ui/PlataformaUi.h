#pragma once

#include "platform/ui/InfoDialogo.h"

#include <QObject>
#include <QWidget>

#include <optional>
#include <string>

namespace zv::platform::ui {

// Lets tests (and a future remote driver) answer the program's dialogs and message boxes. The program
// installs none: every dialog is shown and the operator answers it.
class DriverDialogos {
public:
    virtual ~DriverDialogos() = default;
    // Called before a dialog shows: an answer (true = confirmed / Yes / OK) replaces the window.
    virtual std::optional<bool> Responder(const InfoDialogo &) { return std::nullopt; }
    // Called once the dialog's window is on screen and modal, for drivers that press its keys.
    virtual void Exibido(const InfoDialogo &, QWidget *) {}
};

// The application's user-interface services: the input lock that stands in for the system-wide
// keyboard and mouse block (it swallows input for this program's own windows only) and the installed
// dialog driver. One instance per application object, created on first use as its child.
class PlataformaUi : public QObject {
    Q_OBJECT
public:
    static PlataformaUi &Instancia();

    // The input lock: while set, keyboard and mouse events of every window of the program are dropped.
    void BloquearEntrada(bool bloquear);
    bool EntradaBloqueada() const { return bloqueada_; }

    void InstalarDriver(DriverDialogos *driver) { driver_ = driver; }
    DriverDialogos *Driver() const { return driver_; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    explicit PlataformaUi(QObject *pai);
    bool bloqueada_ = false;
    DriverDialogos *driver_ = nullptr;
};

// The program-wide focus rule: gives the control the keyboard focus only when it can take it (it and
// its parents visible and enabled); otherwise does nothing and raises nothing.
void FocarControle(QWidget *controle);

// A plain message box (icon, caption, text, OK or Yes/No) through the dialog driver. True for OK/Yes.
bool CaixaMensagem(QWidget *pai, const std::string &texto, const std::string &titulo, InfoDialogo::Tipo tipo,
                   bool simNao = false);

} // namespace zv::platform::ui
