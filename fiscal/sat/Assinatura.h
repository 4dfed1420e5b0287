#pragma once

#include <string>

namespace zv::sat {

// The values of the XML signature that the SAT equipment puts on a CF-e.
class TSignature {
public:
    std::string URI;
    std::string DigestValue;
    std::string SignatureValue;
    std::string X509Certificate;

    void Clear() { *this = TSignature(); }
};

} // namespace zv::sat
