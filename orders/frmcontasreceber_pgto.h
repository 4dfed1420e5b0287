#pragma once

// "CONTAS A RECEBER | Recebimento": the payment of the titles selected in the receivables browser, with a
// discount, extra days of interest or (with a supervisor) other interest, split over the means of payment
// or paid into a bank account; "Gravar" records it in one back-office transaction and prints the
// receipts.

#include "orders/ContaCorrente.h"
#include "orders/RecebimentoParcelas.h"

#include <QDialog>

#include <functional>
#include <optional>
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
    // The raw receipt: through ImprimeLinha (the till's receipt printer) line by line, or, with none, kept
    // as a PDF in the PDF folder and the operator told where.
    void BitBtn1Click();
    // The till's rows of what came in by each means, committed whole; `antesDeConfirmar` runs just before
    // (the rows are rolled back should it throw): "Gravar" commits the back office's receipt there.
    void GravarNoCaixa(const std::function<void()> &antesDeConfirmar = {});

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

    // How long the receipt waits for a title another till holds locked (it is being received there).
    static constexpr int kEsperaTitulo = 5;

private:
    long long totalDevido() const;
    Recebimento recebimento();
    // The questions on a difference between what was paid and what is due (change, credit, the remainder
    // of several titles); false when the operator gave up.
    bool perguntarDiferenca(Recebimento &r, bool varios);
    // The receipt, its bank entry and the till's rows, in one transaction that locks the titles; false
    // when a title is being received at another till (the operator is told).
    bool gravar(const Recebimento &r, const std::optional<LancamentoBanco> &lancamento);
    long long somaMeios() const;
    void imprimirComprovante();
    // What came in by each means (the change out of the cash).
    std::vector<std::pair<const char *, long long>> partesRecebidas() const;
    // The raw receipt's lines, with the printer's marks.
    std::vector<std::string> linhasRecibo() const;

    Tfrmcontasreceber &browser_;
    std::vector<TituloReceber> selecionados_;
    // The change handed back by the receipt being recorded (an overpayment not kept as credit).
    long long trocoDevolvido_ = 0;
};

// The browser's receipt window (set on every browser the program opens).
void AbrirRecebimentoParcelas(Tfrmcontasreceber &browser);

} // namespace zv::orders
