#pragma once

// The non-fiscal receipt document and the outbox copies.
//
// A sale that closes with a receipt instead of an NFC-e still has its coupon built as an NFC-e
// document; it is saved unsigned and unsent as "CP" + coupon number + ".xml" in the receipts folder,
// from which the receipt is printed and reprinted. Documents the back office must receive (receipts,
// notes issued offline, cancellations) are copied into the outbox "snd" of the program folder with a
// companion file naming the customer, for the synchronisation program to upload.

#include "sale/MontaNFCe.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace zv::sale {

class EComprovante : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Copies arquivo into the outbox (program folder + "snd/", which must exist) under its own file name,
// with ".cancxml" appended for a cancellation, and writes the companion "<copy>.xml_adc" naming the
// customer. Both files appear under their final names only once complete, the companion after the
// copy. Throws EComprovante when either cannot be written; a failed copy leaves no companion behind.
// Returns the copy's path.
std::string GravaCupomAdc(const std::string &arquivo, bool cancelamento, const std::string &codcli);
// The same with an explicit outbox folder.
std::string GravaCupomAdcEm(const std::string &pastaSaida, const std::string &arquivo, bool cancelamento,
                            const std::string &codcli);

// The companion document: <CUPOMADC><codcli>...</codcli></CUPOMADC>, UTF-8, indented.
std::string ConteudoCupomAdc(const std::string &codcli);

// What the receipt document needs besides the coupon's NFC-e input.
struct ComprovanteEntrada {
    std::string COO;               // current coupon number, six digits
    std::string PastaComprovantes; // PARAMETROS.PASTA_XML_COMPROVANTES (as stored; "\" accepted)
    bool WebAtivo = false;         // the till synchronises with the web module
    std::string DestCodigo;        // customer code for the outbox companion
    bool ModuloAtivo = false;      // order-module mode: errors are logged, not shown
};

// How the receipt went, for the finishing to record.
struct ComprovanteResultado {
    bool Ok = false;
    std::string Arquivo; // path of the receipt document written
    int NumeroNFCe = 0;  // the coupon number as the document's number
    std::string Erro;    // why it failed (already logged / shown)
    NFCeMontagem Montagem;
};

// The host's side: the display line, the program log and the message box.
struct ComprovanteHost {
    std::function<void(const std::string &texto)> Display;
    std::function<void(const std::string &texto)> Log;
    std::function<void(const std::string &texto)> Mensagem;
};

// Builds the coupon's NFC-e into nfe (which must be new), saves it unsigned as the receipt document and,
// with WebAtivo, copies it into the outbox. Errors are logged (and shown outside order-module mode) and
// give Ok false; a failure of the outbox copy after the document was written is a failure too.
ComprovanteResultado GeraComprovante(const NFCeEntrada &dados, const ComprovanteEntrada &c, nfe::TNFe &nfe,
                                     const ComprovanteHost &host);

// The unsigned XML of a filled note as the NF-e component writes it (declaration included).
std::string XmlNFCeNaoAssinado(nfe::TNFe &nfe);

} // namespace zv::sale
