/*
 * Measures the contrast between two colours and gives widgets colours and read-only settings that
 * stay legible. Contraste builds on the two helpers above it, while the palette functions change
 * only the roles they name and leave the rest as received. Nothing is kept between calls.
 */
#include "platform/ui/Cores.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zv::platform::ui {

namespace {

// Turns an sRGB channel from 0 to 1 into linear light, where 0.5 becomes about 0.21.
double canal(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1.
double luminancia(const QColor &c) {
    return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
}

} // namespace

// The lighter colour goes on top, so the order of the arguments does not matter. The result runs
// from 1 for equal colours to 21 for black on white: 1.05 / 0.05.
double Contraste(const QColor &a, const QColor &b) {
    const double la = luminancia(a), lb = luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void SelecaoClara(QWidget *lista) {
    QPalette p = lista->palette();
    // Each group is set so that the selection looks the same when the list loses focus or is
    // disabled.
    for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(grupo, QPalette::Highlight, QColor::fromRgb(cores::kSelecao));
        p.setColor(grupo, QPalette::HighlightedText, QColor::fromRgb(cores::kPreto));
    }
    lista->setPalette(p);
}

QPalette PaletaLegivel(QPalette paleta) {
    const QColor inativo = QColor::fromRgb(cores::kTextoInativo);
    // This also sets the disabled HighlightedText, which the last assignment below replaces with
    // black; that one must stay after this loop.
    for (auto papel : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText,
                       QPalette::PlaceholderText})
        paleta.setColor(QPalette::Disabled, papel, inativo);
    for (auto grupo : {QPalette::Active, QPalette::Inactive}) {
        paleta.setColor(grupo, QPalette::PlaceholderText, QColor::fromRgb(cores::kDica));
        paleta.setColor(grupo, QPalette::Highlight, QColor::fromRgb(cores::kSelecaoEscura));
        paleta.setColor(grupo, QPalette::HighlightedText, QColor::fromRgb(cores::kBranco));
    }
    // The style's disabled selection (mid grey) would sink dark text: a light ground under it.
    paleta.setColor(QPalette::Disabled, QPalette::Highlight, QColor::fromRgb(cores::kSelecao));
    paleta.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor::fromRgb(cores::kPreto));
    return paleta;
}

// `campo` must not be null. A spin box is not a QLineEdit, so each kind has its own cast; other
// widgets only get the last two settings.
void SomenteLeitura(QWidget *campo) {
    if (auto *texto = qobject_cast<QLineEdit *>(campo))
        texto->setReadOnly(true);
    if (auto *numero = qobject_cast<QAbstractSpinBox *>(campo)) {
        numero->setReadOnly(true);
        numero->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    // Kept enabled so that it is drawn in the normal colours, not the disabled ones; without
    // focus, Tab and clicks pass it by.
    campo->setEnabled(true);
    campo->setFocusPolicy(Qt::NoFocus);
}

} // namespace zv::platform::ui
