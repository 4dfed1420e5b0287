#pragma once

// "Atendimento de Pré-Venda": the back office's open pre-sales. F2 hands the selected one to the sale
// screen, F4 cancels it through a cancelled coupon (supervisor), F5 merges the ticked ones into a new
// pre-sale of one customer ("Pre-Venda - Conciliação") that is handed over at once; F8 opens the fiscal
// menu, Esc closes.

#include "orders/PreVendas.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zv::sale {
class ControleImportacao;
}

namespace zv::orders {

class TfrmPre_Venda : public QDialog {
    Q_OBJECT
public:
    TfrmPre_Venda(sale::ControleImportacao &importacao, QWidget *pai = nullptr);

    QTableWidget *grid_venda;
    QTimer tm_Atualiza;
    // A merge is under way or has just written its merged pre-sale (its code).
    bool PreVendaConciliada = false;
    std::string CodigoPreVendaConciliada;

    void tm_AtualizaTimer();
    void Finalizar1Click();  // F2
    void Cancelar1Click();   // F4
    void Conciliar1Click();  // F5
    void MenuFiscal1Click(); // F8
    void Retornar1Click() { reject(); }

    // Ticks or unticks a pre-sale for a merge (column "S").
    void Marcar(int linha, bool marcado);

protected:
    void showEvent(QShowEvent *evento) override;

private:
    // The selected row, -1 when none (a message when asked).
    int linhaSelecionada(bool avisar);
    std::string celula(int linha, int coluna) const;
    // The pre-sale of the row still open in the back office; "Pré-venda já finalizada!" otherwise.
    bool aindaAberta(int linha);
    // The hand-over variables of the row (the customer's too when asked).
    void entrega(int linha);
    // The pre-sale of the row printed as a coupon and that coupon cancelled; false when it was not (the
    // coupon may stay open, refused by the printer). In a merge the source is already claimed by the merge's
    // transaction, which cancels it in the back office.
    bool cancelar(int linha, bool perguntar);
    // The merge the window confirmed, of the ticked rows: the sources claimed, the merged pre-sale written
    // and each source's coupon cancelled, all in one back-office transaction; nothing of it when a source
    // was taken by another till or a cancellation did not go through. True when written.
    bool conciliar(const std::vector<int> &marcadas, const class TfrmPrevenda_conciliar &janela);

    sale::ControleImportacao &importacao_;
    QWidget *painel_;
};

class TfrmPrevenda_conciliar : public QDialog {
    Q_OBJECT
public:
    TfrmPrevenda_conciliar(sale::ControleImportacao &importacao, QWidget *pai = nullptr);

    QTableWidget *grid_cliente, *grid_produto;
    QLineEdit *ed_qtde, *ed_total;
    QPushButton *bt_ok, *bt_cancelar;
    // The merge confirmed by OK: the ticked customer, the ticked products and their total in cents.
    std::string ClienteConciliado;
    std::vector<ItemConciliado> ItensConciliados;
    long long TotalConciliado = 0;

    void AdicionaCliente(const std::string &codigo, const std::string &nome);
    void AdicionaProduto(const ItemDocumento &item);
    void MarcaCliente(int linha, bool marcado);
    void MarcaProduto(int linha, bool marcado);
    // The quantity of a product row changed: its total and the window's totals.
    void DefineQuantidade(int linha, double qtde);

    void bt_okClick();
    void bt_cancelarClick() { reject(); }

private:
    void grid_produtoAfterEdit();
    void grid_clienteAfterEdit(int linha);
    long long totalCentavos() const;

    sale::ControleImportacao &importacao_;
    bool preenchendo_ = false;
};

// Registers the window with the program's sale screens ("Pré-vendas", F9).
void RegistrarJanelaPreVenda();

} // namespace zv::orders
