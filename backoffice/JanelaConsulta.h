#pragma once

// Small pieces the lookup windows share: the pause after a message, label colours, the grid's look, and
// the key filter through which each window sees the keys of its fields and grids before they act.

#include "app/PortaJanelasConsulta.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QKeyEvent;
class QBoxLayout;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QWidget;

namespace zv::backoffice {

// Waits while the screen repaints; no user input is handled meanwhile. Through the sale's hook when it
// has one.
void Pausar(const app::GanchosVenda &ganchos, int ms);

void PintarTexto(QWidget *w, const QColor &cor);

// A lookup's title on its own dark band, white; while it says nothing was found, yellow (both readable
// there, whatever the window's ground).
void FaixaTitulo(QLabel *titulo);

// A grid's columns as wide as their heads and contents, the `elastica` one taking what the window has
// left, in one line each: on a 1024 x 768 till nothing is cut. The columns are fitted again once after
// each change of the rows (when the event loop next runs), from every row: in each column the few longest
// texts are measured as the grid draws them. Qt's own fitting measures a thousand rows of each column
// every time a cell changes in a shown grid, and a day of 10,000 sales then took minutes to list.
void ColunasNaLargura(QTableView *grade, int elastica);
void AvisoNaFaixa(QLabel *titulo, bool aviso);

inline QString Q(const std::string &s) {
    return QString::fromStdString(s);
}

// Controls with their object names. A button never takes Enter for the dialog's default (a field's Enter
// stays the field's); focused, it shows its focus, and Enter presses it as Space does.
QLineEdit *Campo(QWidget *pai, const char *nome);
QPushButton *Botao(QWidget *pai, const char *nome, const QString &texto);
QLabel *Rotulo(QWidget *pai, const char *nome, const QString &texto = {});

// The document windows' heading: the bold title `lbTitulo` and the close mark `imgClose`, a click on
// which closes `janela`; laid out as the first row of `raiz`.
void CabecalhoDocumentos(QWidget *janela, QBoxLayout *raiz, const QString &titulo, QLabel *&lbTitulo,
                         QLabel *&imgClose);

// The document windows' pop-up menu: "Sair" closes the window.
void MenuSair(QDialog *janela);

// The supervisor's password asked over `janela`; true when a supervisor authorised.
std::function<bool()> PerguntaSupervisor(app::TContexto &contexto, QWidget *janela);

// The document windows' filter row: the `Combo` of `filtros`, the period `dataini` to `datafin` and the
// "Filtrar" button `btnOK`; laid out as the next row of `raiz`.
void FiltroDocumentos(QWidget *janela, QBoxLayout *raiz, const QStringList &filtros, QComboBox *&Combo,
                      QDateEdit *&dataini, QDateEdit *&datafin, QPushButton *&btnOK);

// An amount in cents as "###,###,##0.00".
std::string Dinheiro(long long centavos);

// A database error in the application's error box.
void ErroBanco(QWidget *pai, const std::exception &erro);

// A read-only grid of whole rows, one selected at a time.
void PrepararGrade(QTableWidget *grade, const QStringList &titulos);

// Sends the key presses of the widgets it watches to a handler; the handler returns true when it used the
// key (the widget then does not see it).
class FiltroTeclas : public QObject {
public:
    using Tratador = std::function<bool(QObject *alvo, QKeyEvent *tecla)>;
    FiltroTeclas(QObject *pai, Tratador tratador) : QObject(pai), tratador_(std::move(tratador)) {}
    void Observar(QWidget *w);

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    Tratador tratador_;
};

inline bool TeclaEnter(int tecla) {
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

// The search field's keys of a lookup window: Enter searches its text (when there is one), Escape closes
// the window. True when the key was one of them.
bool TeclaDoCampoDePesquisa(QDialog *janela, QLineEdit *campo, int tecla,
                            const std::function<void(const std::string &)> &pesquisar);

// A search that found nothing: the title shows the warning in red for a moment, then the window's own
// title again, and the search field is cleared.
void AvisarNadaEncontrado(QWidget *janela, QLabel *titulo, QLineEdit *campo, const app::GanchosVenda &ganchos,
                          const QString &aviso, const QString &tituloJanela);

// The rows found, one text a column, with the first row selected and the grid focused.
void MostrarNaGrade(QTableWidget *grade, const std::vector<std::vector<std::string>> &linhas);

// A lookup window's search: the grid is emptied, `buscar` reads the rows (one text a column); a database
// error shows in the error box, nothing found warns as above, else the rows show. True when rows show.
bool PesquisarNaGrade(QWidget *janela, QTableWidget *grade,
                      const std::function<std::vector<std::vector<std::string>>()> &buscar, QLabel *titulo,
                      QLineEdit *campo, const app::GanchosVenda &ganchos, const QString &aviso,
                      const QString &tituloJanela);

} // namespace zv::backoffice
