#pragma once

#include "fiscal/sat/LeitorCFe.h"

namespace zv::sat::canc {

class TCFeCanc;

// Reads the signed cancellation the equipment returns (or a cancellation file) into a TCFeCanc.
class TCFeCancR : public TLeitorCFe {
public:
    explicit TCFeCancR(TCFeCanc &AOwner);

    TCFeCanc &CFeCanc;

    // Always replaces the document's content. A date that is not a date raises the conversion error.
    bool LerXml();
};

} // namespace zv::sat::canc

namespace zv::sat {
using canc::TCFeCancR;
} // namespace zv::sat
