#include "sale/screen/SaleGridModel.h"

#include "platform/ui/Cores.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

namespace zv::sale {

SaleGridModel::SaleGridModel(SaleGrid &grid, QObject *pai) : QAbstractTableModel(pai), grid_(grid) {
    grid_.observador.antesDeInserir = [this](int a, int b) { beginInsertRows({}, a, b); };
    grid_.observador.depoisDeInserir = [this](int, int) { endInsertRows(); };
    grid_.observador.alterada = [this](int i) {
        emit dataChanged(index(i, 0), index(i, SaleLine::kColunas - 1));
    };
    grid_.observador.antesDeLimpar = [this] { beginResetModel(); };
    grid_.observador.depoisDeLimpar = [this] { endResetModel(); };
}

SaleGridModel::~SaleGridModel() {
    grid_.observador = {};
}

int SaleGridModel::rowCount(const QModelIndex &pai) const {
    return pai.isValid() ? 0 : grid_.RowCount();
}

int SaleGridModel::columnCount(const QModelIndex &pai) const {
    return pai.isValid() ? 0 : SaleLine::kColunas;
}

QVariant SaleGridModel::data(const QModelIndex &indice, int papel) const {
    if (!indice.isValid() || indice.row() >= grid_.RowCount())
        return {};
    if (papel == Qt::DisplayRole)
        return QString::fromStdString(grid_.Linha(indice.row()).TextoColuna(indice.column()));
    return {};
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
    o.text.clear();
    if (o.widget)
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, pintor, o.widget);
    pintor->save();
    pintor->translate(o.rect.topLeft());
    doc.drawContents(pintor, QRectF(0, 0, o.rect.width(), o.rect.height()));
    pintor->restore();
}

QSize HtmlDelegate::sizeHint(const QStyleOptionViewItem &opcao, const QModelIndex &indice) const {
    QStyleOptionViewItem o = opcao;
    initStyleOption(&o, indice);
    QTextDocument doc;
    doc.setDefaultFont(o.font);
    doc.setHtml(HtmlLinhaLegivel(o.text));
    return {static_cast<int>(doc.idealWidth()), static_cast<int>(doc.size().height())};
}

} // namespace zv::sale
