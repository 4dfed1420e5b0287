#pragma once

// "Caixa - Fechamento": ends the till's cash period (till closing) or only the logged operator's
// period (operator closing). Shows the period's closing summary, prints the "Leitura X" or the closing
// report, and F2 performs the closing.

#include "app/ContextoFwd.h"
#include "backoffice/ComprovanteMovimento.h"
#ifndef Q_MOC_RUN // the money type is beyond what moc parses
#include "backoffice/ResumoFechamento.h"
#endif

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <string>

class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace zv::backoffice {

class TfrmCaixa_Fechamento : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCaixa_Fechamento(app::TContexto &contexto, QWidget *pai = nullptr);
    ~TfrmCaixa_Fechamento() override;

    // true: the till closing; false: the operator closing.
    bool bFecharCaixa = true;

    QLabel *pnTitulo;
    QDateTimeEdit *ed_data;
    QLabel *lb_operador;
    QLineEdit *ed_operador;
    QLineEdit *ed_ecf;
    QPushButton *btnselecionar_periodo;
    QGroupBox *gb_periodo;
    QDateTimeEdit *dtp_inicio;
    QDateTimeEdit *dtp_final;
    QPushButton *btnfiltrar_periodo;
    QPushButton *btnFechamento; // "F4 Fechamento"
    QPushButton *btn245800;     // "F5 Outros"
    QPushButton *btn2477aas;    // "F6 Formas Pagto."
    QStackedWidget *paginas;
    QTableWidget *GridFechamento;
    QTableWidget *grid_outros;
    QTableWidget *grid_forma;
    QPushButton *btfechar;
    QPushButton *AdvGlowButton4; // "ESC | Sair"
    QPushButton *btnImpirmir;    // "F3 Leitura X"
    QMenu *pop_fechamento;

    // The period and who it belongs to.
    QDateTime InicioPeriodo;
    QDateTime FimPeriodo;
    int CodOperadorFechamento = 0;
    int CodCaixaFechamento = 0;
    std::string NomeOperadorFechamento;

    // Where each printed copy goes; empty: the receipt printer (PortaImpressora) without a dialog.
    DestinoComprovante Destino;
    // The supervisor's password; true when a supervisor accepted.
    std::function<bool()> SenhaSupervisor;
    // The fiscal menu (F8).
    std::function<void()> MenuFiscal;
    // Ends the program (after the closing, when the till asks no power-off question or the computer
    // is switched off).
    std::function<void()> EncerrarPrograma;

    void FormShow();
    void btnselecionar_periodoClick();
    void btnfiltrar_periodoClick();
    void btnImpirmirClick(QObject *Sender);
    void btfecharClick();
    void F1Click();
    void btnFechamentoClick();
    void btn245800Click();
    void btn2477aasClick();
    void VendaBruta1Click();
    void otalizadorGeral1Click();

    // The summary built last (its rows, totals and record).
    const ResultadoFechamento &Resumo() const { return resumo_; }

protected:
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    void mostrarPagina(int pagina, QTableWidget *grade);
    void montarMenu();
    int parametro(const char *coluna) const;
    void montarResumo();
    void preencherGrade(QTableWidget *grade, const std::vector<LinhaTotal> &linhas);
    void emailEstoqueMinimo();
    void registrarEncerrantes();
    void desligarComputador();

    app::TContexto &ctx_;
    ResultadoFechamento resumo_;
    bool emFechamento_ = false;
    bool mostrado_ = false;
};

} // namespace zv::backoffice
