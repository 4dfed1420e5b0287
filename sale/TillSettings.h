#pragma once

#include <string>

namespace zv::app {
class Tfrmmodulo;
}

namespace zv::sale {

// The till's settings the sale reads beyond those the data module copied into its program-wide
// variables at start-up (TVariaveisModulo): a snapshot of this till's PARAMETROS row, taken when the
// session starts. Values are as stored (integer flags: 0 = yes, except where noted).
struct TillSettings {
    int CodCaixa = 0;
    int ImpressoraTipo = 0; // IMPRESSORA_TIPO: 0 none, 1 receipt printer, 2 fiscal printer
    int GavetaTipo = 0;     // GAVETA_TIPO
    int AtivaNFiscal = 0;   // ATIVA_N_FISCAL, compared with InstanciaFiscal
    int NfceSat = 0;        // NFCE_SAT: 1 = SAT
    int AtivaPreVenda = 1;  // ATIVA_PRE_VENDA
    std::string PdvAberto;  // PDV_ABERTO: "SIM" while a coupon is open

    // --- further settings of the sale (add below, read them in Ler) ---

    static TillSettings Ler(app::Tfrmmodulo &modulo, int codCaixa);
};

} // namespace zv::sale
