#include "sale/ItemDigitado.h"

#include <QString>

namespace zv::sale {

std::string InicioTexto(const std::string &texto, qsizetype n) {
    return QString::fromStdString(texto).left(n).toStdString();
}

int NumeroItemDigitado(const std::string &texto) {
    const QString t = QString::fromStdString(texto).trimmed();
    for (const QChar c : t)
        if (!c.isDigit())
            return -1;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n > 0 ? n : -1;
}

ItemNaGrade ProcurarItemNaGrade(const SaleGrid &grid, const std::string &item) {
    ItemNaGrade achado;
    for (int i = 0; i < grid.RowCount() && !item.empty(); ++i)
        if (QString::fromStdString(grid.Linha(i).Item)
                .compare(QString::fromStdString(item), Qt::CaseInsensitive) == 0) {
            if (achado.linha < 0)
                achado.linha = i;
            ++achado.vezes;
        }
    return achado;
}

} // namespace zv::sale
