#pragma once

// The NFC-e (model 65, layout 4.00) built from the open coupon: identification, issuer, consumer, items
// with their taxes, the coupon's discount and surcharge spread over the items, totals, payments and the
// additional texts. Pure: everything it needs arrives in NFCeEntrada, so the build is the same whether
// the data comes from the sale screen, the order module or a test. It writes no file and talks to no
// service; the emission and the receipt document generate, sign or save the note afterwards.

#include "sale/NFCeEntrada.h"

#include "fiscal/nfe/NFe.h"

#include <functional>
#include <string>
#include <string_view>

namespace zv::sale {

// The GS1 check of a barcode of 8, 12, 13 or 14 digits.
bool ValidaGTIN(std::string_view codigo);

// Fills nfe (a new, empty note) from the coupon; numero is the note number in digits. Throws
// ENFCeMontagem (or the error of a lookup) when the note cannot be built; m.Marcador tells how far it got.
void PreencheNFCe(const std::string &numero, const NFCeEntrada &e, nfe::TNFe &nfe, NFCeMontagem &m);

// The refusal of the first live item whose CST has no ICMS group in the layout ("080"), naming the item and
// what to do; empty when every item can be written.
std::string ItemSemGrupoICMS(const NFCeEntrada &e);

// The build as the sale screen runs it: false on any error, with "Erro na geração da NFCE\rErro: "
// + the message and the progress marker written through log.
bool MontaNFCe(const std::string &numero, const NFCeEntrada &e, nfe::TNFe &nfe, NFCeMontagem &m,
               const std::function<void(const std::string &)> &log);

// The numeric code (cNF) of a note number: a keyed hash of the number with the till's secret, so that
// the same number rebuilds the same access key (the emission's duplicate check relies on it) while the
// key cannot be computed from the public parts of the note. 0..99999998, never a code the layout
// refuses nor the number itself.
int CodigoNumericoNFCe(int numero, std::string_view segredo);

} // namespace zv::sale
