#pragma once

namespace zv::backoffice {

// Registers the document windows (the NFC-e manager) with the program, for the main window and the sale
// screen.
void RegistrarJanelasDocumentos();

} // namespace zv::backoffice
