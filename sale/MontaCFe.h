#pragma once

// The CF-e (SAT) built from the open coupon, from the same sources and with the same item, discount
// and surcharge rules as the NFC-e. Pure like the NFC-e build: it fills the SAT component's CF-e, already
// prepared from the component's configuration (InicializaCFe), and neither writes nor sends anything.

#include "fiscal/sat/CFe.h"
#include "sale/MontaNFCe.h"

#include <functional>
#include <optional>
#include <string>

namespace zv::sale {

// What the build leaves besides the CF-e.
struct CFeMontagem {
    double TributosFederais = 0, TributosEstaduais = 0, TributosMunicipais = 0;
    // Last progress marker reached (see the error log).
    int Marcador = 0;
};

// Fills cfe from the coupon; numero is the CF-e number in digits. The issuer's CNPJ, IE, IM and tax
// regime are overwritten; the ISSQN regime and apportionment stay as prepared. Every item is a Simples
// Nacional item (CSOSN from the product; PIS and COFINS CST 49 at 0.0065 on vProd) unless the issuer is
// in the normal regime (EMITENTE.CRT other than 1): then the item carries the grid's ICMS CST and the
// issuer's PIS and COFINS CST and rates, written as fractions (0.65 % is 0.0065). Each item goes with
// the values the equipment computes from it (vUnCom as written, vProd by its rounding rule), its discount
// or surcharge matching the line's value, so that the CF-e's total is the items' sum as the till holds it,
// or `totalVenda` (the sale's total, in cents) when given. Throws on a product missing from ESTOQUE, an
// unreadable number or a total the items cannot carry; m.Marcador tells how far it got.
void PreencheCFe(const std::string &numero, const NFCeEntrada &e, sat::TCFe &cfe, CFeMontagem &m,
                 std::optional<base::Currency> totalVenda = std::nullopt);

// The build as the sale runs it: false on any error, with "Erro na geração da CFE\rErro: " + the
// message and the progress marker written through log.
bool MontaCFeDoCupom(const std::string &numero, const NFCeEntrada &e, sat::TCFe &cfe, CFeMontagem &m,
                     const std::function<void(const std::string &)> &log);

} // namespace zv::sale
