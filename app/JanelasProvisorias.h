#pragma once

// Windows of the back office that the main window and the sale screen open, until
// their own screens arrive: plain modal windows with their titles that only close (Esc or the button).

#include <QDialog>

namespace zv::app {

class TJanelaProvisoria : public QDialog {
    Q_OBJECT
public:
    TJanelaProvisoria(const char *nomeObjeto, const char *titulo, QWidget *pai);
};

// What the main window opens as the sale screen when the program has none registered.
class TTelaVendaProvisoria : public TJanelaProvisoria {
    Q_OBJECT
public:
    explicit TTelaVendaProvisoria(QWidget *pai = nullptr) : TJanelaProvisoria("frmVenda", "Vendas", pai) {}
};

} // namespace zv::app
