/*
 * Builds the settings snapshot with one data module call per column, each keyed by COD_CAIXA.
 */
#include "sale/TillSettings.h"

#include "app/frmmodulo.h"

namespace zv::sale {

TillSettings TillSettings::Ler(app::Tfrmmodulo &modulo, int codCaixa) {
    auto inteiro = [&](const char *coluna) {
        return modulo.RetornaIntegerTabela(coluna, "PARAMETROS", "COD_CAIXA", codCaixa);
    };
    TillSettings s;
    // Taken from the argument, not read back, so it is set whatever the lookups return.
    s.CodCaixa = codCaixa;
    s.ImpressoraTipo = inteiro("IMPRESSORA_TIPO");
    s.GavetaTipo = inteiro("GAVETA_TIPO");
    s.AtivaNFiscal = inteiro("ATIVA_N_FISCAL");
    s.NfceSat = inteiro("NFCE_SAT");
    s.AtivaPreVenda = inteiro("ATIVA_PRE_VENDA");
    s.PdvAberto = modulo.RetornaStringTabela("PDV_ABERTO", "PARAMETROS", "COD_CAIXA", codCaixa);
    return s;
}

} // namespace zv::sale
