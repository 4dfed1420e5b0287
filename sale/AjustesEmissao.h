#pragma once

// The till's settings the sale's document is issued with, read once when the sale is confirmed: the
// issuer and the note's settings, the folders the notes are filed in, and the contingency period in force.
// The emitters read these and nothing else of PARAMETROS, the issuer or the program-wide variables, but
// for the note's number: a counter the numbering moves, read where it is used.

#include "app/ContextoFwd.h"
#include "sale/MontaNFCe.h"

#include <QDateTime>

#include <string>

namespace zv::platform::os {
class Settings;
}

namespace zv::sale {

// The NFC-e's contingency period (kept in memory for the program's run): while it holds, notes are issued
// offline without consulting the status service.
struct ContingenciaNFCe {
    bool ForcaContingencia = false;
    QDateTime ContingenciaAte;
    int MinutosContingencia = 5; // length of the next automatic period
};

struct AjustesEmissao {
    int CodCaixa = 0;
    bool ModuloAtivo = false; // the order module drives the till: failures are logged, not shown

    // Everything of the note's input but the coupon's part (lines, payments, consumer, amounts): the
    // issuer, this till's settings, the order module's and vehicle's values, the numeric code's secret.
    NFCeEntrada Nota;

    // PARAMETROS of this till.
    std::string PastaValidadas;     // NFCE_PASTA_VALIDADAS
    std::string PastaTransmitidas;  // NFCE_PASTA_TRANSMITIDAS
    std::string PastaContingencias; // NFCE_PASTA_CONTINGENCIAS
    std::string PastaComprovantes;  // PASTA_XML_COMPROVANTES

    // The receipt's outbox copy: the till synchronises with the web module (for the coupon's customer).
    bool WebAtivo = false;

    ContingenciaNFCe Contingencia;
};

// Reads the settings of the sale being confirmed (the settings row once, in the caller's transaction when
// one is open). Throws on a database error.
AjustesEmissao LerAjustesEmissao(app::Tfrmmodulo &modulo, const app::TVariaveisModulo &v,
                                 platform::os::Settings &settings, const ContingenciaNFCe &contingencia);

} // namespace zv::sale
