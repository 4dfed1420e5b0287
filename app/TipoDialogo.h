#pragma once

namespace zv::app {

// The kind of a dialog of the program's own dialog box; the value is also its icon's index.
enum TfrmDialogTipo { tdtPergunta = 0, tdtErro = 1, tdtInfo = 2 };

} // namespace zv::app
