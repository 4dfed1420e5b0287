#pragma once

#include <QLineEdit>

namespace zv::backoffice {

// Money entry in reais: takes "50", "50,00" or "1.234,56" and shows "R$ ###,###,##0.00" once it loses
// the focus; Enter moves to the next control. The value is kept in cents.
class TEditValor : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditValor(QWidget *pai = nullptr);

    // The typed amount in cents, rounded once; 0 for a text that is no amount.
    long long Centavos() const;
    void DefinirCentavos(long long centavos);

    // "R$ 1.234,56".
    static QString Formatar(long long centavos);
    // The amount of a typed text in cents; false when it is no amount.
    static bool Ler(const QString &texto, long long &centavos);

protected:
    void keyPressEvent(QKeyEvent *evento) override;
    void focusOutEvent(QFocusEvent *evento) override;
};

} // namespace zv::backoffice
