#include "sale/CancelamentoSAT.h"

#include "fiscal/sat/FscSAT.h"

#include <filesystem>

namespace zv::sale {

namespace {

// The cancellation answer: the cancellation CF-e comes back signed with it.
constexpr int kVendaCancelada = 7000;

} // namespace

CancelamentoCFe CancelaCFe(sat::TFscSAT &sat, const std::string &arquivoCFe) {
    CancelamentoCFe r;
    try {
        // A file that holds no CF-e (an unreadable answer kept aside) must never leave the component with
        // the CF-e it held before: that one would be cancelled in its place.
        sat.CFe().Clear();
        if (arquivoCFe.empty() || !std::filesystem::exists(arquivoCFe) ||
            !sat.CFe().LoadFromFile(arquivoCFe) || sat.CFe().infCFe.ID.empty()) {
            r.mensagem = "Arquivo do CF-e não encontrado: " + arquivoCFe;
            return r;
        }
        sat.CFe2CFeCanc();
        const std::string dados = sat.CFeCanc().GerarXML(true);
        sat.CancelarUltimaVenda(sat.CFeCanc().infCFe.chCanc, dados);
        const auto &resp = sat.Resposta();
        r.mensagem = resp.mensagemRetorno().empty() ? resp.RetornoStr() : resp.mensagemRetorno();
        if (resp.codigoDeErro() == 0 && resp.codigoDeRetorno() == kVendaCancelada) {
            r.cancelado = true;
            r.arquivo = sat.CFeCanc().NomeArquivo;
            r.chave = sat.CFeCanc().infCFe.ID;
        }
    } catch (const std::exception &e) {
        r.cancelado = false;
        r.mensagem = e.what();
    }
    return r;
}

void ImprimeCancelamentoCFe(sat::TFscSAT &sat) {
    sat.ImprimirExtratoCancelamento();
}

} // namespace zv::sale
