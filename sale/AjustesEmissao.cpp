/*
 * Gathers into one value what issuing a sale's document needs: program variables, the note's data
 * and the folders of this till's PARAMETROS row.
 */
#include "sale/AjustesEmissao.h"

#include "app/VariaveisModulo.h"
#include "app/frmmodulo.h"
#include "sale/DadosNFCe.h"

namespace zv::sale {

AjustesEmissao LerAjustesEmissao(app::Tfrmmodulo &modulo, const app::TVariaveisModulo &v,
                                 platform::os::Settings &settings, const ContingenciaNFCe &contingencia) {
    AjustesEmissao a;
    a.CodCaixa = v.CodCaixa;
    a.ModuloAtivo = v.ModuloAtivo;
    a.WebAtivo = v.WebAtivo;
    // A copy, so later changes to the caller's contingency period do not reach this sale.
    a.Contingencia = contingencia;
    // One read of the settings row for all of them.
    const app::Tfrmmodulo::LeituraUnicaParametros parametros(modulo);
    // Runs while `parametros` is alive, as do the folder reads below, so they share its single
    // read.
    LerDadosNFCe(modulo, v, settings, a.Nota);
    const auto texto = [&](const char *coluna) {
        return modulo.RetornaStringTabela(coluna, "PARAMETROS", "COD_CAIXA", v.CodCaixa);
    };
    a.PastaValidadas = texto("NFCE_PASTA_VALIDADAS");
    a.PastaTransmitidas = texto("NFCE_PASTA_TRANSMITIDAS");
    a.PastaContingencias = texto("NFCE_PASTA_CONTINGENCIAS");
    a.PastaComprovantes = texto("PASTA_XML_COMPROVANTES");
    return a;
}

} // namespace zv::sale
