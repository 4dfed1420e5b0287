#pragma once

#include "app/TipoDialogo.h"

#include <QDialog>
#include <QTimer>

#include <string>

class QLabel;
class QPushButton;

namespace zv::app {

class TContexto;

// The program's own message and question box: borderless, keyboard-driven (Enter confirms, Esc
// cancels), able to hold its buttons back for some seconds so a warning is not confirmed by reflex.
class TfrmDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDialog(QWidget *pai = nullptr);

    QLabel *lblmen;
    QPushButton *btnConfirmar;
    QPushButton *btnCancelar;
    QTimer tmrespera;
    TfrmDialogTipo ICONE = tdtInfo;

protected:
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    bool tratarTecla(int tecla);
    QLabel *icone_;
};

// Shows the dialog and returns true when it was confirmed. `forcar` shows it even while the order
// program drives the till; `espera` keeps its buttons disabled for that many seconds. In that order
// module mode (sale screen visible, ModuloAtivo, not forced) nothing is shown: errors and information
// are logged ("KDIALOG: ...") and give true, a question gives false.
bool ExibeDialogo(TContexto &contexto, const std::string &texto, const std::string &titulo,
                  TfrmDialogTipo tipo, bool forcar = false, int espera = 0);
// Callers used to the (..., espera, forcar) order would swap the two silently: refused at compile time.
bool ExibeDialogo(TContexto &contexto, const std::string &texto, const std::string &titulo,
                  TfrmDialogTipo tipo, int espera, bool forcar) = delete;

// This till has no fiscal printer's menu: F8 on a window says so in a message.
void AvisaMenuFiscalIndisponivel(TContexto &contexto);

} // namespace zv::app
