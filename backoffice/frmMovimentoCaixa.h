#pragma once

// What the withdrawal and the supply windows share: the reason and value fields, the buttons, the
// recording with its counter, the vouchers and the messages.

#include "app/frmDialog.h"
#include "backoffice/ComprovanteMovimento.h"
#include "backoffice/MovimentoCaixa.h"

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zv::app {
class TContexto;
}

namespace zv::backoffice {

class TEditValor;

// What a confirmation did, for callers without an operator (the order module answers by file).
struct ResultadoMovimento {
    bool gravado = false;  // the movement is recorded
    bool impresso = false; // and every voucher printed
    std::string codigo;    // its NAO_FISCAL code
    std::string erro;      // the message of a refusal or a failure
};

class TfrmMovimentoCaixa : public QDialog {
    Q_OBJECT
public:
    QLabel *pn_titulo;
    QLineEdit *edt_retirada;
    TEditValor *ed_valor;
    QPushButton *bt_ok;
    QPushButton *bt_cancelar;

    // Where the vouchers go (the default printer unless the program says otherwise).
    DestinoComprovante Destino = ImpressoraPadrao();

    // Records, prints and closes; a refused value or a failed recording keeps the window open.
    void bt_okClick();
    void bt_cancelarClick() { reject(); }

    // The order module's path: value and reason set, confirmed, and no dialog shown (every message goes
    // to the log). The window closes after a recorded movement.
    ResultadoMovimento ConfirmarSemOperador(double valor, const std::string &motivo);

    const ResultadoMovimento &Resultado() const { return resultado_; }

protected:
    TfrmMovimentoCaixa(app::TContexto &contexto, TipoMovimento tipo, QWidget *pai);

    // The row of this kind (value, reason and the program-wide fields); false with the message already
    // given when it cannot be built.
    virtual bool MontarMovimento(MovimentoCaixa &m) = 0;
    // Vouchers to print of this kind.
    virtual int Vias() = 0;

    // A message to the operator, or to the log when nobody is there.
    void Mensagem(const std::string &texto, const std::string &titulo, app::TfrmDialogTipo tipo);
    void CaixaErro(const std::string &texto);

    app::TContexto &ctx_;

    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void imprimirVias(const std::string &motivo, long long centavos);

    TipoMovimento tipo_;
    bool semOperador_ = false;
    ResultadoMovimento resultado_;
};

} // namespace zv::backoffice
