#include "sale/CancelamentoSAT.h"

#include "fiscal/base/sistema.h"
#include "fiscal/sat/FscSAT.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zv::sale {

namespace {

// The cancellation answer: the cancellation CF-e comes back signed with it.
constexpr int kVendaCancelada = 7000;
// The equipment holds the CF-e cancelled already.
constexpr int kJaCancelado = 7007;

std::string LerMarca(const std::string &marca) {
    std::ifstream f(marca, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string SemPrefixo(std::string chave) {
    if (chave.starts_with("CFe"))
        chave.erase(0, 3);
    return chave;
}

// The key of the cancellation an answer 7000 names, when the CF-e it brought could not be read.
std::string ChaveDaResposta(const sat::TFscSAT &sat) {
    const auto &campos = sat.Resposta().RetornoLst();
    std::string chave = campos.size() > 8 ? campos[8] : std::string();
    if (chave.starts_with("CFe"))
        chave.erase(0, 3);
    if (chave.size() != 44 || chave.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return "CFe" + chave;
}

} // namespace

std::string MarcaCancelamentoCFe(const std::string &arquivoCFe) {
    return arquivoCFe + ".cancelamento";
}

bool CancelamentoCFePedido(const std::string &arquivoCFe) {
    std::error_code erro;
    return !arquivoCFe.empty() && std::filesystem::exists(MarcaCancelamentoCFe(arquivoCFe), erro);
}

bool CancelamentoCFeRespondido(const std::string &arquivoCFe) {
    return CancelamentoCFePedido(arquivoCFe) && !LerMarca(MarcaCancelamentoCFe(arquivoCFe)).empty();
}

void EsqueceCancelamentoCFe(const std::string &arquivoCFe) {
    std::error_code erro;
    if (!arquivoCFe.empty())
        std::filesystem::remove(MarcaCancelamentoCFe(arquivoCFe), erro);
}

CancelamentoCFe CancelaCFe(sat::TFscSAT &sat, const std::string &arquivoCFe) {
    CancelamentoCFe r;
    const std::string marca = MarcaCancelamentoCFe(arquivoCFe);
    bool pedidoAntes = false, perguntado = false;
    int sessaoAntes = 0;
    // This command's own answer came back (not the one the component held from the last command).
    const auto respondeu = [&] {
        return perguntado && sat.numeroSessao() != sessaoAntes &&
               sat.Resposta().numeroSessao() == sat.numeroSessao();
    };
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
        // The mark stands before the equipment is asked: with no mark, nothing is asked.
        pedidoAntes = std::filesystem::exists(marca);
        if (!pedidoAntes)
            base::GravarArquivoTexto(marca, "");
        sessaoAntes = sat.numeroSessao();
        perguntado = true;
        sat.CancelarUltimaVenda(sat.CFeCanc().infCFe.chCanc, dados);
        const auto &resp = sat.Resposta();
        r.mensagem = resp.mensagemRetorno().empty() ? resp.RetornoStr() : resp.mensagemRetorno();
        if (resp.codigoDeErro() == 0 && resp.codigoDeRetorno() == kVendaCancelada) {
            r.cancelado = r.imprimivel = true;
            r.arquivo = sat.CFeCanc().NomeArquivo;
            r.chave = sat.CFeCanc().infCFe.ID;
        }
    } catch (const std::exception &e) {
        r.cancelado = false;
        r.mensagem = e.what();
        // The equipment cancelled it and what came back could not be read: cancelled all the same.
        const auto &resp = sat.Resposta();
        if (respondeu() && resp.codigoDeRetorno() == kVendaCancelada) {
            r.cancelado = true;
            r.arquivo = sat.ArquivoQuarentena();
            r.chave = ChaveDaResposta(sat);
        }
    }
    if (!r.cancelado && pedidoAntes && respondeu() && sat.Resposta().codigoDeRetorno() == kJaCancelado) {
        // Asked by this till at an earlier try whose record did not stand: the equipment's word settles it.
        r.cancelado = true;
        r.arquivo = LerMarca(marca);
        try {
            r.imprimivel = !r.arquivo.empty() && sat.CFeCanc().LoadFromFile(r.arquivo) &&
                           SemPrefixo(sat.CFeCanc().infCFe.chCanc) == SemPrefixo(sat.CFe().infCFe.ID);
            r.chave = r.imprimivel ? sat.CFeCanc().infCFe.ID : std::string();
        } catch (const std::exception &) {
            r.imprimivel = false;
        }
    }
    r.respondido = respondeu();
    std::error_code erro;
    if (r.cancelado) {
        try {
            base::GravarArquivoTexto(marca, r.arquivo);
        } catch (const std::exception &) {
            // The mark left empty still makes a later 07007 a cancellation.
        }
    } else if (!pedidoAntes && respondeu()) {
        // The equipment answered and cancelled nothing: no ask stands.
        std::filesystem::remove(marca, erro);
    }
    return r;
}

void ImprimeCancelamentoCFe(sat::TFscSAT &sat) {
    sat.ImprimirExtratoCancelamento();
}

} // namespace zv::sale
