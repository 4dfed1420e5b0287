#pragma once

#include "fiscal/base/enumerados.h"
#include "fiscal/nfe/ConversaoNFe.h"

#include <string>

namespace zv::dfe {
class TFscNFe;
}

namespace zv::app {

class Tfrmmodulo;
class TfrmStatus;

// What the operator reads for a step of the NF-e component; empty for the steps not shown.
std::string TextoStatusNFCe(nfe::TStatusFscNFe status);
// The first line of the status window: which environment the till talks to.
std::string PrefixoAmbienteNFCe(base::TpcnTipoAmbiente ambiente);

// The handler of the data module's NF-e component: each step of a communication in the status window,
// which hides when the component is idle again.
void FSCNFCeStatusChange(const dfe::TFscNFe &FSCNFCe, TfrmStatus &frmStatus);

// Hooks the handler to the data module's component; null unhooks it (the window must outlive the
// hook).
void LigarStatusNFCe(Tfrmmodulo &modulo, TfrmStatus *frmStatus);

} // namespace zv::app
