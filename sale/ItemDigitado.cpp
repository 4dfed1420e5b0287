/*
 * Turns the text of an item panel into an item number, then looks that item up in the coupon and
 * in its grid, so it counts as found only when both hold it.
 */
#include "sale/ItemDigitado.h"

#include "app/Utilitarios.h"

#include <QString>

namespace zv::sale {

std::string InicioTexto(const std::string &texto, qsizetype n) {
    return QString::fromStdString(texto).left(n).toStdString();
}

int NumeroItemDigitado(const std::string &texto) {
    const QString t = QString::fromStdString(texto).trimmed();
    // Rejects signs, which toInt would accept; an empty text passes here and fails there.
    for (const QChar c : t)
        if (!c.isDigit())
            return -1;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n > 0 ? n : -1;
}

ItemProcurado ProcurarItem(const Cupom &cupom, const SaleGrid &grid, int numero) {
    ItemProcurado achado;
    achado.item = numero > 0 ? cupom.item(numero) : nullptr;
    if (!achado.item)
        return achado;
    achado.repetido = achado.item->cancelado || achado.item->descontoDoItem;
    achado.linha = grid.BuscarItem(numero);
    if (achado.linha < 0)
        return {};
    return achado;
}

} // namespace zv::sale
