#pragma once

// "Meios de Pagamento": this till's payments of a range of days by form and document type, printed as the
// till's managerial report "MEIOS DE PAGAMENTO" (the fiscal printer, or the receipt printer of a till
// without one) and recorded as an "RG" row of NAO_FISCAL.

#include "backoffice/RelatorioGerencial.h"

#include <QDate>
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QDateEdit;
class QPushButton;

namespace zv::app {
class TContexto;
class TfrmMsg_Operador;
} // namespace zv::app
namespace zv::sale {
class ReceiptPrinter;
}

namespace zv::backoffice {

// One line of the report's query: the payments of one form and type on one day.
struct MeioPagamento {
    std::string forma, tipo;
    QDate data;
    long long centavos = 0;
};

// The 48-column lines of the report, after its title: the period, the header, a detail line per row and
// a group end after each form and type.
std::vector<std::string> LinhasMeiosPagamento(const std::string &periodo,
                                              const std::vector<MeioPagamento> &linhas);

class TfrmMeios_Pagamento : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMeios_Pagamento(app::TContexto &contexto, QWidget *pai = nullptr);
    ~TfrmMeios_Pagamento() override;

    QDateEdit *ed_data_ini, *ed_data_fim;
    QPushButton *bt_ok, *bt_cancelar;

    // The managerial report the lines go to, as the till's printers choose it.
    std::unique_ptr<RelatorioGerencial> Relatorio;

    // The payments of this till between the two days.
    std::vector<MeioPagamento> Consulta(const QDate &inicio, const QDate &fim);

    void bt_okClick();

protected:
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // The retry question after a printer error; true for another try.
    bool tentarDeNovo(const std::string &resultado);
    void imprimir();

    app::TContexto &ctx_;
    std::unique_ptr<sale::ReceiptPrinter> impressora_;
    app::TfrmMsg_Operador *msg_ = nullptr;
};

} // namespace zv::backoffice
