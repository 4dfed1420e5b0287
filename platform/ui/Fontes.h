#pragma once

#include <QFont>

namespace zv::platform::ui {

// The font of text laid out in columns with blanks (the coupon's head and item lines, as on the receipt):
// DejaVu Sans Mono, which the program's own packages install (fonts-dejavu-core), in the size of the
// system's fixed font. Named, not asked of the system as "monospace": what that answers depends on the
// fonts a machine happens to have, and some answer a face whose glyphs differ in width.
QFont FonteColunas();

} // namespace zv::platform::ui
