#pragma once

#include <memory>

namespace zv::printing {
class TFscNFeDANFCEFR;
}

namespace zv::app {

class Tfrmmodulo;

// The DANFC-e report of the data module's NF-e component, with its fixed settings: it lives with the
// screens, since it paints.
std::unique_ptr<printing::TFscNFeDANFCEFR> CriarFSCDANFENFCe();

// Links the report and the data module's NF-e component both ways; ConfigurarNFCe then puts the
// report's template back each time. Null unlinks (the report must outlive the link).
void LigarFSCDANFENFCe(Tfrmmodulo &modulo, printing::TFscNFeDANFCEFR *danfe);

} // namespace zv::app
