#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace zv::sale {

class SaleGrid;

// The sale grid as a table model: 22 columns, of which the screen shows column 0 only.
class SaleGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SaleGridModel(SaleGrid &grid, QObject *pai = nullptr);
    ~SaleGridModel() override;

    int rowCount(const QModelIndex &pai = {}) const override;
    int columnCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;

private:
    SaleGrid &grid_;
};

// The line as the screen paints it: its blanks kept, so its columns stand under the heads in a fixed
// font, and its red and blue the dark ones that stay readable on the white and on the selection.
QString HtmlLinhaLegivel(const QString &linha);

// Paints column 0 (the line as HTML text).
class HtmlDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *pintor, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override;
    QSize sizeHint(const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override;
};

} // namespace zv::sale
