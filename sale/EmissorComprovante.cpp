#include "sale/EmissorComprovante.h"

#include "app/Contexto.h"
#include "sale/ComprovanteVenda.h"
#include "sale/NFCeDaVenda.h"
#include "sale/SaleSession.h"

namespace zv::sale {

DocumentoEmitido EmissorComprovante::Emitir(SaleSession &sessao, const Cupom &cupom) {
    sessao_ = &sessao;
    nfe::TNFe nota;
    const ComprovanteResultado r = GeraComprovante(sessao, nota, cupom);
    DocumentoEmitido d;
    d.sucesso = r.Ok;
    d.autorizada = false;
    d.contingencia = r.Ok;
    d.erroGeracao = !r.Ok;
    d.caminho = r.Arquivo;
    d.erro = r.Ok ? std::string() : r.Erro.empty() ? "Erro na geração do comprovante" : r.Erro;
    return d;
}

void EmissorComprovante::Imprimir(const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) {
    if (impressao_) {
        impressao_(documento, opcoes);
        return;
    }
    if (sessao_)
        sessao_->contexto().logs.Log("Comprovante não impresso (impressão do DANFC-e indisponível): " +
                                     documento.caminho);
}

} // namespace zv::sale
