#pragma once

#include "fiscal/sat/LeitorCFe.h"

namespace zv::sat {

class TCFe;

// Fills a TCFe from CF-e XML: the signed CF-e the equipment returns, a CF-e file loaded again, or the
// sale data the till wrote.
class TCFeR : public TLeitorCFe {
public:
    explicit TCFeR(TCFe &AOwner);

    TCFe &CFe;

    // Reads Leitor.Arquivo into CFe. A CF-e from the equipment (it carries nserieSAT) replaces the
    // document; any other text is laid over it, its items, payments and notes appended. An item number or
    // a date that is not a number raises the conversion error, leaving the document partly filled.
    bool LerXml();

private:
    char FAspas = '"';

    void LerInfCFe();
    void LerIde();
    void LerEmit();
    void LerDest();
    void LerEntrega();
    void LerDet();
    void LerTotal();
    void LerPagto();
    void LerInfAdic();
    void LerObsFiscoDocumento();
};

} // namespace zv::sat
