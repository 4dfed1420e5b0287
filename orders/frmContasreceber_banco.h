#pragma once

#include "orders/CaixaFwd.h"
#include "orders/ContaCorrente.h"

#include <QDialog>

#include <optional>
#include <vector>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace zv::orders {

// "CONTAS A RECEBER | Banco": a receipt paid into one of the store's bank accounts. "Gravar" appends the
// entry of `valor` cents on the back-office connection (inside the receipt's transaction) and sets
// BancoConfirmado; "ESC | Cancelar" records nothing. Either way the window closes.
class TfrmContasreceber_banco : public QDialog {
    Q_OBJECT
public:
    TfrmContasreceber_banco(platform::db::Conexao &servidor, long long valor, QWidget *pai = nullptr);

    QDateEdit *DateEdit1;
    QLineEdit *econta;
    QPushButton *blocconta;
    QLineEdit *enomeconta;
    QLineEdit *Edit2; // document
    QLineEdit *Edit1; // history
    QPushButton *bgravar;
    QPushButton *bcancelar;

    bool BancoConfirmado = false;
    // Off: "Gravar" only keeps the entry in Lancamento, for the caller to write with the rest of its work
    // (the receipt asks before it locks the titles).
    bool GravarAoConfirmar = true;
    std::optional<LancamentoBanco> Lancamento;

    void bloccontaClick();
    void econtaExit();
    void bgravarClick();

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    void escolher(int linha);
    platform::db::Conexao &servidor_;
    long long valor_;
    std::vector<ContaCorrente> contas_;
    int conta_ = -1; // the account chosen; none until the operator picks one
    bool escolhendo_ = false;
};

} // namespace zv::orders
