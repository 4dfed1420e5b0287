#pragma once

// What the two sale-document windows (the NFC-e manager and the receipt list) do alike with their list:
// the period's sales read, the grid filled with them, the selected one, and its document printed again.

#include "backoffice/DocumentosVenda.h"

#include "app/ContextoFwd.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace zv::backoffice {

// The sales `sql` selects in the period, whole days bound to :dataini and :datafim (`ligar` binds the
// statement's other values), the highest coupon number first. Throws when the database fails.
std::vector<DocumentoVenda> DocumentosDoPeriodo(app::TContexto &contexto, const std::string &sql,
                                                const QDate &inicio, const QDate &fim,
                                                const std::function<void(platform::db::Query &)> &ligar = {});

// One grid row per sale: `celulas` gives its texts (the last, the amount, aligned right) and `cor` its
// colour (with black text), none for the grid's own; the first row becomes the current one.
void PreencherGradeDocumentos(QTableWidget *grade, const std::vector<DocumentoVenda> &linhas,
                              const std::function<QStringList(const DocumentoVenda &)> &celulas,
                              const std::function<std::optional<QColor>(const DocumentoVenda &)> &cor);

// A sale's date as the grids show it ("dd/MM/yyyy"): the sales of a period share a few dates, and each is
// written once while it repeats.
class DataDaGrade {
public:
    const QString &operator()(const QDate &data);

private:
    QDate data_;
    QString texto_;
};

// The sale of the grid's current row, or none.
const DocumentoVenda *DocumentoSelecionado(const QTableWidget *grade,
                                           const std::vector<DocumentoVenda> &linhas);

// The sale's document printed again (or, without a printer, kept as a PDF and the operator told its name):
// a missing file is told to the operator through `aviso`, any other failure shown in the window's error
// box. False when nothing was printed.
bool ReimprimirDaJanela(app::TContexto &contexto, QWidget *janela, const DocumentoVenda &linha,
                        const std::function<void(const std::string &)> &aviso);

// What the two windows share: the title, the period filter, the grid of the period's sales (placed by the
// window), the selected one, the list reloaded on its row after an action, and the selected sale's document
// printed again; Esc closes.
class TJanelaDocumentosVenda : public QDialog {
public:
    QLabel *lbTitulo = nullptr, *imgClose = nullptr;
    QComboBox *Combo = nullptr;
    QDateEdit *dataini = nullptr, *datafin = nullptr;
    QPushButton *btnOK = nullptr;
    QTableWidget *grid = nullptr;

    // The supervisor's authorisation (SupervisorAutorizado, CodSupervisor); by default the supervisor box.
    std::function<bool()> SenhaSupervisor;

    // Reads the period's sales by the filter and fills the grid.
    virtual void btnOKClick() = 0;

protected:
    TJanelaDocumentosVenda(app::TContexto &contexto, QWidget *pai, const QString &titulo,
                           const QStringList &filtros);

    const DocumentoVenda *selecionada() const;
    // The filter on the movement's period: from the day's work to today, so that after midnight the sales
    // of the evening before are still listed.
    void periodoDoMovimento();
    // A copy of the selected sale once the supervisor has authorised the action; none otherwise.
    std::optional<DocumentoVenda> selecionadaAutorizada();
    // Reloads the list and puts it back on a row number.
    void recarregar(int linha);
    // A missing file is told to the operator through `aviso`.
    void reimprimirSelecionada(const std::function<void(const std::string &)> &aviso);

    app::TContexto &ctx_;
    // The window's column: title and filter, then what the window adds.
    QBoxLayout *raiz_;
    std::vector<DocumentoVenda> linhas_;
};

} // namespace zv::backoffice
