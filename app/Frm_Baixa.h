#pragma once

#include "platform/db/Conexao.h"

#include <QDateTime>
#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QSqlQueryModel;
class QTimer;

namespace zv::app {

// Stock write-off: each barcode read records one unit of the product in BAIXA_ITENS, numbered by the
// till's write-off counter; the grid shows today's write-offs. Shown modally; Esc or the button closes.
class TFrm_Baixa : public QDialog {
public:
    explicit TFrm_Baixa(platform::db::Conexao &conexao, QWidget *parent = nullptr);
    ~TFrm_Baixa() override;

    // One reading: true when the product exists and its row was written; otherwise the label shows the
    // not-found message for 2 seconds. Database errors are thrown (EBancoDados).
    bool RegistrarBaixa(const std::string &barra);

    QLineEdit *ed_barra = nullptr;
    QLabel *lbl_prod = nullptr;
    QTableView *grid1 = nullptr;
    QPushButton *btnSair = nullptr;

private:
    void ed_barraReturn();
    void abrirConsulta();

    platform::db::Conexao &conexao_;
    QDateTime inicioDoDia_;
    std::unique_ptr<QSqlQueryModel> qr_Consulta;
    QTimer *timerMensagem_ = nullptr;
};

} // namespace zv::app
