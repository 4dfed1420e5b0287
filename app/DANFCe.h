#pragma once

#include <memory>
#include <string>

namespace zv::printing {
class TFscNFeDANFCEFR;
}

namespace zv::app {

class Tfrmmodulo;

// The folder of the PDF files the till writes: the DANFC-e, and the reports of a till without a printer.
std::string PastaPDF();

// The DANFC-e report of the data module's NF-e component, with its fixed settings: it lives with the
// screens, since it paints.
std::unique_ptr<printing::TFscNFeDANFCEFR> CriarFSCDANFENFCe();

// Links the report and the data module's NF-e component both ways; ConfigurarNFCe then puts the
// report's template back each time. Null unlinks (the report must outlive the link).
void LigarFSCDANFENFCe(Tfrmmodulo &modulo, printing::TFscNFeDANFCEFR *danfe);

} // namespace zv::app
