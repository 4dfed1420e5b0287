#pragma once

#include "fiscal/base/Gerador.h"

#include <string>

namespace zv::nfe {

// Values of an XML-DSig Signature element and the writer of that element. Used by the note, the
// events and the CF-e alike.
class TSignature {
public:
    base::TGerador Gerador;
    // "#" followed by the Id of the signed element ("#NFe" and the access key for a note).
    std::string URI;
    std::string DigestValue;
    std::string SignatureValue;
    std::string X509Certificate;

    // Empties the four values; the writer, its output and its alerts stay as they are.
    void Clear();
    // Writes the Signature element into Gerador.ArquivoFormatoXML; true when it raised no alert.
    bool GerarXML();
};

} // namespace zv::nfe
