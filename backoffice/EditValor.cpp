/*
 * Converts typed money text to whole cents and back. Ler() is the one parser: Centavos() reads
 * through it, and so does the focus-out handler, which rewrites a readable text through Formatar()
 * and leaves any other as typed.
 */
#include "backoffice/EditValor.h"

#include "platform/report/Formato.h"

#include <QKeyEvent>
#include <QRegularExpression>

#include <cmath>

namespace zv::backoffice {

TEditValor::TEditValor(QWidget *pai) : QLineEdit(pai) {
    setAlignment(Qt::AlignRight);
}

bool TEditValor::Ler(const QString &texto, long long &centavos) {
    QString s = texto;
    // Thousands dots must go before the comma becomes the decimal point, or that point would be
    // removed too: "R$ 1.234,56" becomes "1234,56", then "1234.56", then 123456 cents.
    s.remove(QStringLiteral("R$")).remove(QLatin1Char(' ')).remove(QLatin1Char('.'));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression numero(QStringLiteral("^-?\\d+(\\.\\d*)?$"));
    if (s.isEmpty() || !numero.match(s).hasMatch())
        return false;
    bool ok = false;
    const double valor = s.toDouble(&ok);
    // The limit gives at most 1e15 cents, which a double still holds exactly and llround() can
    // return.
    if (!ok || std::abs(valor) > 1e13)
        return false;
    centavos = std::llround(valor * 100.0);
    return true;
}

QString TEditValor::Formatar(long long centavos) {
    return platform::report::FormatarNumero(static_cast<double>(centavos) / 100.0,
                                            QStringLiteral("R$ ###,###,##0.00"));
}

long long TEditValor::Centavos() const {
    long long c = 0;
    return Ler(text(), c) ? c : 0;
}

void TEditValor::DefinirCentavos(long long centavos) {
    setText(Formatar(centavos));
}

void TEditValor::keyPressEvent(QKeyEvent *evento) {
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QLineEdit::keyPressEvent(evento);
}

void TEditValor::focusOutEvent(QFocusEvent *evento) {
    long long c = 0;
    if (Ler(text(), c))
        setText(Formatar(c));
    // The base class emits editingFinished here, so its listeners already find the formatted text.
    QLineEdit::focusOutEvent(evento);
}

} // namespace zv::backoffice
