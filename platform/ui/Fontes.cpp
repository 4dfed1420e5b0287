/*
 * Builds the fixed-pitch font for column text, sized like the system's.
 */
#include "platform/ui/Fontes.h"

#include <QFontDatabase>

namespace zv::platform::ui {

QFont FonteColunas() {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    const QFont sistema = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Qt gives -1 for the unit a font wasn't sized in.
    if (sistema.pointSizeF() > 0)
        f.setPointSizeF(sistema.pointSizeF());
    else if (sistema.pixelSize() > 0)
        f.setPixelSize(sistema.pixelSize());
    return f;
}

} // namespace zv::platform::ui
