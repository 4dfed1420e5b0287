/*
 * Reads a period's sales, lists them in a grid and acts on the chosen one, as the common base of
 * the sale-document windows. The selected sale is found by using the grid's current row as an
 * index into linhas_, so a window must fill both in the same order and keep them in step. Actions
 * work on a copy of the sale, because a reload replaces the list a pointer would refer to.
 */
#include "backoffice/ListaDocumentosVenda.h"

#include "app/Contexto.h"
#include "app/frmDialog.h"
#include "app/frmmodulo.h"
#include "backoffice/JanelaConsulta.h"
#include "platform/db/Query.h"
#include "platform/ui/EnterBotoes.h"

#include <QBrush>
#include <QDateEdit>
#include <QDateTime>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::backoffice {

namespace {

// A cell of a documents grid. The row's colours and the amount's alignment come from the cell rather than
// being stored as values of their own: a day of 10,000 sales makes 60,000 cells, and each stored value cost
// a cell a reallocation. A value set on the cell afterwards still wins.
class CelulaDocumento : public QTableWidgetItem {
public:
    CelulaDocumento(const QString &texto, const std::optional<QColor> &fundo, bool direita)
        : QTableWidgetItem(texto), fundo_(fundo), direita_(direita) {}

    QVariant data(int papel) const override {
        QVariant valor = QTableWidgetItem::data(papel);
        if (valor.isValid())
            return valor;
        if (papel == Qt::TextAlignmentRole && direita_)
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        if (papel == Qt::BackgroundRole && fundo_)
            return QVariant::fromValue(QBrush(*fundo_));
        // The text colour goes with the background: a theme with light text would otherwise draw
        // it over the row's own colour.
        if (papel == Qt::ForegroundRole && fundo_)
            return QVariant::fromValue(QBrush(Qt::black));
        return valor;
    }

    // The base clone would give a plain QTableWidgetItem, which loses the colours and the
    // alignment because they are not stored as values.
    QTableWidgetItem *clone() const override { return new CelulaDocumento(*this); }

private:
    std::optional<QColor> fundo_;
    bool direita_;
};

} // namespace

std::vector<DocumentoVenda> DocumentosDoPeriodo(app::TContexto &contexto, const std::string &sql,
                                                const QDate &inicio, const QDate &fim,
                                                const std::function<void(platform::db::Query &)> &ligar) {
    platform::db::Query q(contexto.frmmodulo->Local(), sql);
    // Both ends fall inside the period: with the same day as start and end, the range runs from
    // 00:00:00.000 to 23:59:59.999 of that day.
    q.bind(":dataini", QDateTime(inicio, QTime(0, 0)))
        .bind(":datafim", QDateTime(fim, QTime(23, 59, 59, 999)));
    // The default `ligar` is an empty function, and calling one throws.
    if (ligar)
        ligar(q);
    q.exec();
    return LerDocumentosPorNumero(q);
}

void PreencherGradeDocumentos(QTableWidget *grade, const std::vector<DocumentoVenda> &linhas,
                              const std::function<QStringList(const DocumentoVenda &)> &celulas,
                              const std::function<std::optional<QColor>(const DocumentoVenda &)> &cor) {
    // Deletes the old cells but keeps the headers. A row reused by the new list would otherwise
    // keep its old text in a column for which `celulas` gives none.
    grade->clearContents();
    grade->setRowCount(static_cast<int>(linhas.size()));
    for (int i = 0; i < static_cast<int>(linhas.size()); ++i) {
        const QStringList textos = celulas(linhas[i]);
        const std::optional<QColor> fundo = cor(linhas[i]);
        // The grid takes ownership of each cell. With six texts, only column 5 is aligned right.
        for (int c = 0; c < textos.size(); ++c)
            grade->setItem(i, c, new CelulaDocumento(textos[c], fundo, c == textos.size() - 1));
    }
    // An empty list has no current row, so DocumentoSelecionado then answers null.
    if (!linhas.empty())
        grade->setCurrentCell(0, 0);
}

// The reference is to the member text, which the next different date overwrites; a caller that
// keeps it must copy it. Three sales in a row on one day format the date once.
const QString &DataDaGrade::operator()(const QDate &data) {
    if (data != data_ || texto_.isNull()) {
        data_ = data;
        texto_ = data.toString("dd/MM/yyyy");
    }
    return texto_;
}

// currentRow() is -1 when no cell is current, hence the lower bound. The pointer is into `linhas`
// and holds only until that vector is changed.
const DocumentoVenda *DocumentoSelecionado(const QTableWidget *grade,
                                           const std::vector<DocumentoVenda> &linhas) {
    const int linha = grade->currentRow();
    return linha >= 0 && linha < static_cast<int>(linhas.size()) ? &linhas[linha] : nullptr;
}

// With a movement opened on the 10th and today the 11th, the filter runs from the 10th to the
// 11th. An invalid or future movement date gives today alone.
void TJanelaDocumentosVenda::periodoDoMovimento() {
    const QDate hoje = QDate::currentDate();
    const QDate movimento = ctx_.principal.DataMovimento.date();
    dataini->setDate(movimento.isValid() && movimento < hoje ? movimento : hoje);
    datafin->setDate(hoje);
}

// btnOKClick is pure virtual here, so the constructor only connects it and leaves the first load
// to the derived window. The filter is built before the connection because that needs btnOK.
TJanelaDocumentosVenda::TJanelaDocumentosVenda(app::TContexto &contexto, QWidget *pai, const QString &titulo,
                                               const QStringList &filtros)
    : QDialog(pai), ctx_(contexto), raiz_(new QVBoxLayout(this)) {
    platform::ui::EnterPressionaBotoes(this);
    CabecalhoDocumentos(this, raiz_, titulo, lbTitulo, imgClose);
    FiltroDocumentos(this, raiz_, filtros, Combo, dataini, datafin, btnOK);
    grid = new QTableWidget(this);
    grid->setObjectName("grid");
    // Tab leaves the list for the buttons beside it; the arrows choose the row.
    grid->setTabKeyNavigation(false);
    MenuSair(this);
    // The keyboard goes to the rows filtered: the arrows then move in the list, not in the filter.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        btnOKClick();
        if (grid->rowCount() > 0)
            grid->setFocus(Qt::OtherFocusReason);
    });
    SenhaSupervisor = PerguntaSupervisor(ctx_, this);
}

const DocumentoVenda *TJanelaDocumentosVenda::selecionada() const {
    return DocumentoSelecionado(grid, linhas_);
}

// Without a selection the supervisor is not asked. The sale is copied before the question, and an
// unset SenhaSupervisor counts as a refusal.
std::optional<DocumentoVenda> TJanelaDocumentosVenda::selecionadaAutorizada() {
    const DocumentoVenda *selecao = selecionada();
    if (!selecao)
        return std::nullopt;
    DocumentoVenda linha = *selecao;
    if (!SenhaSupervisor || !SenhaSupervisor())
        return std::nullopt;
    return linha;
}

// The row is a position, not a sale: if row 6 is asked for and the reloaded list has only 6 rows
// (0 to 5), the current row stays where the reload left it.
void TJanelaDocumentosVenda::recarregar(int linha) {
    btnOKClick();
    if (linha >= 0 && linha < grid->rowCount())
        grid->setCurrentCell(linha, 0);
}

void TJanelaDocumentosVenda::reimprimirSelecionada(const std::function<void(const std::string &)> &aviso) {
    const DocumentoVenda *selecao = selecionada();
    if (!selecao)
        return;
    // The copy and the row number are both taken before the reprint, since the reload that follows
    // a success refills the list and moves the current row.
    const DocumentoVenda linha = *selecao;
    const int posicao = grid->currentRow();
    if (ReimprimirDaJanela(ctx_, this, linha, aviso))
        recarregar(posicao);
}

bool ReimprimirDaJanela(app::TContexto &contexto, QWidget *janela, const DocumentoVenda &linha,
                        const std::function<void(const std::string &)> &aviso) {
    try {
        // An empty path means the document went to the printer; a path means it was kept as a PDF.
        // Both count as done and return true.
        if (const std::string pdf = ReimprimirDocumento(contexto, linha); !pdf.empty()) {
            contexto.logs.Log("Documento " + linha.NUMERO + " gravado em " + pdf);
            app::ExibeDialogo(contexto, "Sem impressora: o documento foi gravado em PDF:\n" + pdf, "Zorvana",
                              app::tdtInfo);
        }
        return true;
    } catch (const ArquivoNaoEncontrado &e) {
        // `aviso` must be set: an empty function would throw from inside this handler, and the one
        // below does not catch that.
        aviso(e.what());
    } catch (const std::exception &e) {
        ErroBanco(janela, e);
    }
    return false;
}

} // namespace zv::backoffice
