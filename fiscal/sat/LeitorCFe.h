#pragma once

// What the CF-e reader and the cancellation reader share: the text being read and the groups both
// documents carry.

#include "fiscal/base/Leitor.h"
#include "fiscal/nfe/Signature.h"
#include "fiscal/sat/DocumentoCFe.h"

namespace zv::sat {

class TLeitorCFe {
public:
    // Leitor.Arquivo holds the text to read.
    base::TLeitor Leitor;

protected:
    // The ide fields both documents carry, from the group already extracted. A date or time that is
    // not one raises the conversion error.
    void LerIde(TIdeCFe &ide);
    // The issuer's address, when the emit group extracted holds one.
    // The street part of the address group the reader last extracted.
    void LerEndereco(TEnderecoCFe &end);
    void LerEnderEmit(TenderEmit &end);
    // The signature's reference and values, wherever they stand in the text.
    void LerAssinatura(nfe::TSignature &assinatura);
};

} // namespace zv::sat
