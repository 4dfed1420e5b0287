/*
 * Adapts a sale session to the GeraComprovante overload that knows no session: the till's state
 * becomes its input, and the session's display, log and message box become its callbacks.
 */
#include "sale/ComprovanteVenda.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "sale/NFCeDaVenda.h"
#include "sale/SaleSession.h"

namespace zv::sale {

ComprovanteResultado GeraComprovante(SaleSession &sessao, nfe::TNFe &nota, const Cupom &cupom) {
    app::TVariaveisModulo &v = sessao.modulo();
    // Set before anything can fail, so the early return below leaves both flags changed too, with
    // NumeroNFCe untouched.
    sessao.emissao.NFCeAutorizada = false;
    sessao.emissao.NFCeContingencia = true;

    ComprovanteEntrada c;
    c.COO = v.COO;
    c.WebAtivo = v.WebAtivo;
    c.DestCodigo = v.DestCodigo;
    c.ModuloAtivo = v.ModuloAtivo;
    ComprovanteHost host;
    host.Display = [&](const std::string &t) {
        sessao.Imprime_display(t, Cor::Branco);
        sessao.tela().Repintar();
    };
    host.Log = [&](const std::string &t) { sessao.contexto().logs.Log(t); };
    host.Mensagem = [&](const std::string &t) {
        sessao.dialogos().CaixaMensagem(t, "Atenção", platform::ui::InfoDialogo::Tipo::Erro);
    };

    ComprovanteResultado r;
    NFCeEntrada dados;
    // An exception here comes before the other overload runs, so it is reported the same way:
    // logged, shown outside order-module mode, Ok left false.
    try {
        c.PastaComprovantes = sessao.dados().RetornaStringTabela("PASTA_XML_COMPROVANTES", "PARAMETROS",
                                                                 "COD_CAIXA", v.CodCaixa);
        dados = EntradaNFCe(sessao, cupom);
    } catch (const std::exception &e) {
        r.Erro = e.what();
        host.Log(r.Erro);
        if (!c.ModuloAtivo)
            host.Mensagem(r.Erro);
        return r;
    }
    r = GeraComprovante(dados, c, nota, host);
    // Copied without testing Ok: a failed result overwrites the session's number as well, with 0
    // if none was set.
    sessao.emissao.NumeroNFCe = r.NumeroNFCe;
    return r;
}

} // namespace zv::sale
