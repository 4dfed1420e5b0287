/*
 * Issues the non-fiscal receipt of a coupon: the coupon becomes NFC-e input, the receipt builder
 * makes a note and its file from it, and the outcome is restated as the DocumentoEmitido the
 * finishing reads. Progress and error dialogs go through callbacks to the port, log lines to the
 * program's logs. Printing is a separate call that needs only that document.
 */
#include "sale/EmissorComprovante.h"

#include "app/Contexto.h"
#include "sale/AjustesEmissao.h"
#include "sale/Comprovante.h"
#include "sale/NFCeDaVenda.h"
#include "sale/PortaEmissao.h"

namespace zv::sale {

ComprovanteResultado EmissorComprovante::GeraComprovante(nfe::TNFe &nota, const Cupom &cupom,
                                                         const AjustesEmissao &ajustes, PortaEmissao &porta) {
    ComprovanteEntrada c;
    c.COO = cupom.numero;
    c.PastaComprovantes = ajustes.PastaComprovantes;
    c.WebAtivo = ajustes.WebAtivo;
    c.DestCodigo = cupom.consumidor.codigo;
    c.ModuloAtivo = ajustes.ModuloAtivo;
    ComprovanteHost host;
    host.Display = [&](const std::string &t) { porta.Progresso(t); };
    host.Log = [&](const std::string &t) { ctx_.logs.Log(t); };
    host.Mensagem = [&](const std::string &t) {
        porta.Mensagem(t, "Atenção", platform::ui::InfoDialogo::Tipo::Erro);
    };

    ComprovanteResultado r;
    NFCeEntrada dados;
    // An exception while gathering the input stops here as Erro in the result; with ModuloAtivo
    // set it is logged without a dialog.
    try {
        dados = EntradaNFCe(cupom, ajustes, ctx_.frmmodulo->Local());
    } catch (const std::exception &e) {
        r.Erro = e.what();
        host.Log(r.Erro);
        if (!c.ModuloAtivo)
            host.Mensagem(r.Erro);
        return r;
    }
    // Qualified because the member of the same name hides the free function.
    return sale::GeraComprovante(dados, c, nota, host);
}

DocumentoEmitido EmissorComprovante::Emitir(const Cupom &cupom, const AjustesEmissao &ajustes,
                                            PortaEmissao &porta) {
    nfe::TNFe nota;
    const ComprovanteResultado r = GeraComprovante(nota, cupom, ajustes, porta);
    DocumentoEmitido d;
    d.sucesso = r.Ok;
    d.autorizada = false;
    d.contingencia = r.Ok;
    d.erroGeracao = !r.Ok;
    d.caminho = r.Arquivo;
    // A failure never leaves erro empty: without a reason from the builder, the generic text
    // stands in.
    d.erro = r.Ok ? std::string() : r.Erro.empty() ? "Erro na geração do comprovante" : r.Erro;
    return d;
}

void EmissorComprovante::Imprimir(const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) {
    if (impressao_) {
        impressao_(documento, opcoes);
        return;
    }
    ctx_.logs.Log("Comprovante não impresso (impressão do DANFC-e indisponível): " + documento.caminho);
}

} // namespace zv::sale
