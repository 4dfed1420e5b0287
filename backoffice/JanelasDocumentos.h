#pragma once

namespace zv::backoffice {

// Registers the document windows (the NFC-e manager, the receipt list, the sales list) with the program, for
// the main window and the sale screen.
void RegistrarJanelasDocumentos();

} // namespace zv::backoffice
