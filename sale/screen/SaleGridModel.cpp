/*
 * Shows the sale grid in a Qt view without copying its lines: data() reads them from the grid on
 * request, and the grid's observer hooks become the model's change signals. Column 0 carries HTML,
 * which HtmlDelegate measures and paints through the same HtmlLinhaLegivel, so size and drawing
 * agree. The grid must outlive the model, whose destructor still writes to it.
 */
#include "sale/screen/SaleGridModel.h"

#include "platform/ui/Cores.h"
#include "sale/SaleGrid.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

namespace zv::sale {

SaleGridModel::SaleGridModel(SaleGrid &grid, QObject *pai) : QAbstractTableModel(pai), grid_(grid) {
    // Qt needs the begin call before the rows change and the end call after, with first and last
    // row inclusive. Swapped or unpaired calls would leave the view's row count wrong.
    grid_.observador.antesDeInserir = [this](int a, int b) { beginInsertRows({}, a, b); };
    grid_.observador.depoisDeInserir = [this](int, int) { endInsertRows(); };
    grid_.observador.alterada = [this](int i) {
        emit dataChanged(index(i, 0), index(i, SaleLine::kColunas - 1));
    };
    grid_.observador.antesDeLimpar = [this] { beginResetModel(); };
    grid_.observador.depoisDeLimpar = [this] { endResetModel(); };
}

SaleGridModel::~SaleGridModel() {
    // The hooks capture this; left in place, the next change to the grid would call a destroyed
    // model.
    grid_.observador = {};
}

int SaleGridModel::rowCount(const QModelIndex &pai) const {
    // A valid parent is a cell, and cells of a table have no children.
    return pai.isValid() ? 0 : grid_.RowCount();
}

int SaleGridModel::columnCount(const QModelIndex &pai) const {
    return pai.isValid() ? 0 : SaleLine::kColunas;
}

namespace {

// The description column of an item line holds 15 characters, as on the receipt; on the screen a longer
// description follows whole on a line of its own, under that column ("ITEM CÓDIGO " before it).
QString textoNaTela(const SaleLine &l) {
    constexpr int kColunaDescricao = 12, kLarguraDescricao = 15;
    QString texto = QString::fromStdString(l.Texto);
    if (l.Tipo != kLinhaItem && l.Tipo != kLinhaCancelamento)
        return texto;
    const QString produto = QString::fromStdString(l.Produto).trimmed();
    // The second line is added only when the text really shows the cut name. "REFRIGERANTE COLA
    // 2L" has 20 characters, so the text must contain "REFRIGERANTE CO"; a name of 15 or fewer
    // adds nothing.
    if (produto.size() <= kLarguraDescricao || !texto.contains(produto.left(kLarguraDescricao)))
        return texto;
    // Only the appended name is escaped, because the line itself is already HTML. The line break
    // and the 12 blanks survive thanks to the white-space:pre in HtmlLinhaLegivel.
    return texto + QLatin1Char('\n') + QString(kColunaDescricao, QLatin1Char(' ')) + produto.toHtmlEscaped();
}

} // namespace

QVariant SaleGridModel::data(const QModelIndex &indice, int papel) const {
    if (!indice.isValid() || indice.row() >= grid_.RowCount())
        return {};
    if (papel != Qt::DisplayRole)
        return {};
    const SaleLine &l = grid_.Linha(indice.row());
    return indice.column() == 0 ? textoNaTela(l) : QString::fromStdString(l.TextoColuna(indice.column()));
}

QVariant SaleGridModel::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole)
        return QString::fromUtf8(SaleLine::Titulo(secao));
    return {};
}

QString HtmlLinhaLegivel(const QString &linha) {
    namespace cores = platform::ui::cores;
    QString t = linha;
    t.replace(QLatin1String("#FF0000"), QColor::fromRgb(cores::kVermelhoEscuro).name(), Qt::CaseInsensitive);
    t.replace(QLatin1String("#0000FF"), QColor::fromRgb(cores::kAzulEscuro).name(), Qt::CaseInsensitive);
    return QStringLiteral("<div style=\"white-space:pre\">") + t + QStringLiteral("</div>");
}

void HtmlDelegate::paint(QPainter *pintor, const QStyleOptionViewItem &opcao,
                         const QModelIndex &indice) const {
    QStyleOptionViewItem o = opcao;
    initStyleOption(&o, indice);
    QTextDocument doc;
    doc.setDefaultFont(o.font);
    doc.setHtml(HtmlLinhaLegivel(o.text));
    // The document already holds the text. Emptying it here makes the style draw just the
    // background and selection, not the raw HTML under the formatted line.
    o.text.clear();
    if (o.widget)
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, pintor, o.widget);
    pintor->save();
    // The document draws from its own origin, so the painter moves to the cell's corner; save and
    // restore keep that shift from reaching the next cell.
    pintor->translate(o.rect.topLeft());
    doc.drawContents(pintor, QRectF(0, 0, o.rect.width(), o.rect.height()));
    pintor->restore();
}

// Uses the same font and HTML as paint(), so a line with its description below asks for the height
// of two.
QSize HtmlDelegate::sizeHint(const QStyleOptionViewItem &opcao, const QModelIndex &indice) const {
    QStyleOptionViewItem o = opcao;
    initStyleOption(&o, indice);
    QTextDocument doc;
    doc.setDefaultFont(o.font);
    doc.setHtml(HtmlLinhaLegivel(o.text));
    return {static_cast<int>(doc.idealWidth()), static_cast<int>(doc.size().height())};
}

} // namespace zv::sale
