#pragma once

#include "fiscal/base/Currency.h"

#include <QDateTime>

#include <array>
#include <string>

namespace zv::sale {

// The coupon's steps. Flags 1 to 5 mirror the CUPOM_TEMP columns, so a coupon resumed after a restart
// does not print a receipt step a second time.
enum IndiceStatus : int {
    kCupomAberto = 0,
    kTotalizado = 1, // TOTALIZADO
    kPago1 = 2,      // PAGO1
    kPago2 = 3,      // PAGO2
    kPago3 = 4,      // PAGO3
    kFinalizado = 5, // FINALIZADO
};

// The CUPOM_TEMP column of a flag (empty for flag 0, which is the row itself).
const char *ColunaStatus(int indice);
// The step name that TEMP_EDIT takes for a flag ("TOTALIZADO", "PAGO1", ...; empty for flag 0).
const char *EtapaStatus(int indice);

// A sum of the coupon rounded as the till rounds it after each change: ABNT, to its decimal places.
base::Currency ArredondaSoma(base::Currency valor, int casas);

// The open coupon's steps and what the entry of its items uses (the fuel delivery being sold, the
// product's masks, the lookup's options); the sale itself is the session's Cupom.
struct CouponState {
    std::array<bool, 6> StatusCupom{};

    int NumAbastecimento = 0;

    std::string MascaraValor = "###,###,##0.00";
    std::string MascaraNumero = "########0.00";
    double PrecoTabelaEscolhido = 0;
    bool PesquisaProdutoContinua = false;

    bool Aberto() const { return StatusCupom[kCupomAberto]; }
    // The flags of a coupon just opened: open, no step done.
    void FlagsAbertura() { StatusCupom = {true, false, false, false, false, false}; }
    void ZerarFlags() { StatusCupom = {}; }
};

// The document state that the finishing and the emission routines share.
struct EmissionState {
    bool ForcaContingencia = false;
    QDateTime ContingenciaAte;
    int MinutosContingencia = 5;
    bool ModoSAT = false;
    bool ImprimirDocumento = true;
};

} // namespace zv::sale
