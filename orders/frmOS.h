#pragma once

// "Ordens de Serviço": the back office's open service orders, listed again every 5 seconds. F2 hands
// the selected order to the sale screen, F4 cancels it through a cancelled coupon (supervisor), F5
// prints its auxiliary sale document (DAV-OS) as the till's managerial report (the fiscal printer, or the
// receipt printer of a till without one); F8 opens the fiscal menu, Esc closes.

#include "orders/OrdensServico.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QTableWidget;

namespace zv::sale {
class ControleImportacao;
}

namespace zv::orders {

class TfrmOS : public QDialog {
    Q_OBJECT
public:
    TfrmOS(sale::ControleImportacao &importacao, QWidget *pai = nullptr);

    QTableWidget *grid_venda;
    QTimer tm_Atualiza;
    // The managerial report the DAV-OS goes to, as the till's printers choose it.
    std::unique_ptr<RelatorioGerencial> Relatorio;

    void tm_AtualizaTimer();
    void Finalizar1Click();  // F2 "Concluir"
    void Cancelar1Click();   // F4 "Cancelar"
    void Imprimir1Click();   // F5 "Imprimir"
    void MenuFiscal1Click(); // F8
    void Retornar1Click() { reject(); }

protected:
    void showEvent(QShowEvent *evento) override;

private:
    int linhaSelecionada() const;
    std::string celula(int linha, int coluna) const;
    // The order of the row still open in the back office; "O.S. já finalizada!" otherwise.
    bool aindaAberta(int linha);
    void entrega(int linha);
    void cancelar(int linha);

    sale::ControleImportacao &importacao_;
    QWidget *painel_;
};

// Registers the window with the program's sale screens ("Ordem de Serviço").
void RegistrarJanelaOS();

} // namespace zv::orders
