#pragma once

// "CONTAS A RECEBER | Recebimento": the payment of the titles selected in the receivables browser, with a
// discount, extra days of interest or (with a supervisor) other interest, split over the means of payment
// or paid into a bank account; "Gravar" records it in one back-office transaction and prints the
// receipts.

#include "orders/RecebimentoParcelas.h"

#include <QDialog>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zv::backoffice {
class TEditValor;
}
namespace zv::platform::report {
class Report;
}

namespace zv::orders {

class Tfrmcontasreceber;

class Tfrmcontasreceber_pgto : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmcontasreceber_pgto(Tfrmcontasreceber &browser, QWidget *pai = nullptr);

    backoffice::TEditValor *rliquido, *rdesconto2, *rjuros, *rtotal;
    QLineEdit *rdesconto1, *rdias;
    QDateEdit *edata;
    QRadioButton *rcaixa, *rbanco;
    QFrame *rmeio;
    backoffice::TEditValor *rdinheiro, *rchequeav, *rchequeap, *rcartao, *rboleto;
    QLabel *rsoma, *rdiferenca;
    QPushButton *bgravar, *bcancelar, *bitbtn2, *BitBtn1;

    bool BancoConfirmado = false;
    double JurosExtraTaxa = 0;
    long long JurosAoEntrar = 0, JurosInicial = 0, JurosDiferenca = 0;

    // Where the template receipt's copies go (the till's receipt printer without a dialog by default),
    // and the raw receipt's lines (the sale screen's receipt printer; none: not printed).
    std::function<void(const platform::report::Report &)> DestinoComprovante;
    std::function<void(const std::string &porta, const std::string &linha)> ImprimeLinha;

    void rdesconto1Exit();
    void rdesconto2Exit();
    void rdiasExit();
    void rjurosExit();
    void SomarMeios();
    void rcaixaClick();
    void rbancoClick();
    void BitBtn2Click(); // F7 | Alterar
    void bgravarClick();
    void BitBtn1Click(); // the raw receipt printed
    // The till's rows of what came in by each means, committed whole; `antesDeConfirmar` runs just before
    // (the rows are rolled back should it throw): "Gravar" commits the back office's receipt there.
    void GravarNoCaixa(const std::function<void()> &antesDeConfirmar = {});

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    long long totalDevido() const;
    Recebimento recebimento();
    long long somaMeios() const;
    void imprimirComprovante();
    // What came in by each means (the change out of the cash).
    std::vector<std::pair<const char *, long long>> partesRecebidas() const;

    Tfrmcontasreceber &browser_;
    std::vector<TituloReceber> selecionados_;
    // The change handed back by the receipt being recorded (an overpayment not kept as credit).
    long long trocoDevolvido_ = 0;
};

// The browser's receipt window (set on every browser the program opens).
void AbrirRecebimentoParcelas(Tfrmcontasreceber &browser);

} // namespace zv::orders
