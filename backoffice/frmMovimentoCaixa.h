#pragma once

// What the withdrawal and the supply windows share: the reason and value fields, the buttons, the
// recording with its counter, the vouchers and the messages.

#include "app/ContextoFwd.h"
#include "app/frmDialog.h"
#include "backoffice/RegistroMovimento.h"

#include <QDateTime>
#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zv::backoffice {

class TEditValor;

class TfrmMovimentoCaixa : public QDialog {
    Q_OBJECT
public:
    QLabel *pn_titulo;
    QLineEdit *edt_retirada;
    TEditValor *ed_valor;
    QPushButton *bt_ok;
    QPushButton *bt_cancelar;

    // The supervisor who authorised a withdrawal (COD_SUP); none on the paths that ask nobody.
    std::optional<int> Supervisor;

    // The computer's clock, read for the movement's time and the fiscal clock's text.
    std::function<QDateTime()> Agora = [] { return QDateTime::currentDateTime(); };

    // Where the vouchers go (the default printer unless the program says otherwise).
    DestinoComprovante Destino;

    // Records, prints and closes; a refused value or a failed recording keeps the window open.
    void bt_okClick();
    void bt_cancelarClick() { reject(); }

    const ResultadoMovimento &Resultado() const { return resultado_; }

protected:
    TfrmMovimentoCaixa(app::TContexto &contexto, TipoMovimento tipo, QWidget *pai);

    app::TContexto &ctx_;

    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    TipoMovimento tipo_;
    ResultadoMovimento resultado_;
};

} // namespace zv::backoffice
