#pragma once

// What the two sale-document windows (the NFC-e manager and the receipt list) do alike with their list:
// the period's sales read, the grid filled with them, the selected one, and its document printed again.

#include "backoffice/DocumentosVenda.h"

#include <QColor>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// The sale of the grid's current row, or none.
const DocumentoVenda *DocumentoSelecionado(const QTableWidget *grade,
                                           const std::vector<DocumentoVenda> &linhas);

// The sale's document printed again: a missing file is told to the operator through `aviso`, any other
// failure shown in the window's error box. False when nothing was printed.
bool ReimprimirDaJanela(app::TContexto &contexto, QWidget *janela, const DocumentoVenda &linha,
                        const std::function<void(const std::string &)> &aviso);

} // namespace zv::backoffice
