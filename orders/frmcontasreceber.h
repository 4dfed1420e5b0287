#pragma once

// "CONTAS A RECEBER | Módulo de Consulta e Baixa": the back office's receivables of a customer, a boleto
// number or a title code, with interest and fine worked out for the day, the operator's selection, and
// the receipt of the selected titles. Everything runs on the back-office connection.

#include "app/ContextoFwd.h"
#include "orders/CaixaFwd.h"
#include "orders/ContasReceber.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zv::platform::report {
class Report;
}

namespace zv::orders {

class Tfrmcontasreceber : public QDialog {
    Q_OBJECT
public:
    // `senhaSupervisor` asks the supervisor's password (true when accepted); `hoje` is the day the
    // interest runs to.
    Tfrmcontasreceber(app::TContexto &contexto, platform::db::Conexao &servidor,
                      std::function<bool()> senhaSupervisor, QDate hoje = QDate::currentDate(),
                      QWidget *pai = nullptr);
    ~Tfrmcontasreceber() override;

    // Fields and labels, named as the operator's manual names them.
    QLineEdit *edit1;          // customer name (or code)
    QPushButton *bt_localizar; // the button of edit1 (Ctrl+L)
    QLineEdit *Edit3;          // customer code
    QLineEdit *edit2;          // boleto number or title code
    QComboBox *combo_situacao;
    QLabel *lendereco, *lcpf, *llimite;
    QTabWidget *PageControl1;
    QTableWidget *wwDBGrid1, *grid_recebimentos, *grid_produtos, *grid_servicos;
    QLabel *painel_capa; // the cover of the receipts and products tabs
    QLabel *rjuro, *rcredito, *rtotal, *rpago, *roriginal, *rvalor;
    QFrame *pselecao;
    QLabel *rconta, *rselecao;
    QPushButton *breceber, *bliquidar, *bextornar, *bfechar, *brelatorios;
    QLabel *DBText2; // the current title's boleto number (click: change it)
    QFrame *FlatPanel5;
    QFrame *painel_legenda;
    QLabel *ltaxa, *lmulta, *lcarencia;

    // Settings and the selection, shared with the receipt window.
    TaxasReceber taxas;
    SelecaoReceber selecao;
    std::vector<TituloReceber> QRCr;       // the list, by due date and code, with the marks
    std::optional<ClienteReceber> cliente; // the customer of the list
    bool SupervisorNossoNumero = false;
    QDate Hoje;

    // The receipt window of the selection (the instalment receipt unless replaced).
    std::function<void(Tfrmcontasreceber &)> AbrirRecebimento;
    // Handed to the receipt window: the raw receipt's lines and the template receipt's copies.
    std::function<void(const std::string &porta, const std::string &linha)> ImprimeLinha;
    std::function<void(const platform::report::Report &)> DestinoComprovante;

    void BuscarCliente();    // Enter in edit1 / Edit3
    void LocalizarCliente(); // Ctrl+L
    void bfiltrarClick();
    void Alternar(int linha); // Space / double click
    void breceberClick();     // F2, Enter in the grid
    void bliquidarClick();    // F3
    void Recebimentos();      // F7
    void Produtos();          // F9
    void ProximaSituacao();   // F10
    void DBText2Click();
    void button1Click(); // the legend
    void Fechar();       // Esc
    // A command this till does not carry (F4, F5, F6, F8, Del, F11, F12, Ctrl+I): the operator is told.
    void Indisponivel(const char *comando);

    platform::db::Conexao &servidor() { return servidor_; }
    // The supervisor's password, as the sale screen asks it; true when accepted.
    bool SenhaSupervisor() { return senhaSupervisor_ && senhaSupervisor_(); }
    app::TContexto &contexto() { return ctx_; }

protected:
    void reject() override { Fechar(); }
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    void definirCliente(const ClienteReceber &c);
    void mostrarLista(bool porCliente);
    void mostrarSelecao();
    void mostrarAtual();
    TituloReceber *atual();
    void menu();
    // The window's parts, built by the constructor.
    QGridLayout *montarTopo();
    void montarAbas();
    QGridLayout *montarTotais();
    QPushButton *montarLegenda();
    QHBoxLayout *montarBotoes(QPushButton *legenda);
    void ligarSinais(QPushButton *legenda);

    app::TContexto &ctx_;
    platform::db::Conexao &servidor_;
    std::function<bool()> senhaSupervisor_;
};

// Registers the window with the program's sale screens ("Recebimento", Ctrl+B).
void RegistrarJanelaContasReceber();

} // namespace zv::orders
