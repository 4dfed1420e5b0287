#include "sale/EmissorSAT.h"

#include "app/Contexto.h"
#include "fiscal/sat/FscSAT.h"
#include "platform/ui/InfoDialogo.h"
#include "sale/NFCeDaVenda.h"
#include "sale/SaleSession.h"

namespace zv::sale {

namespace {

// The answer of an issued sale: the CF-e comes back signed with it.
constexpr int kVendaEmitida = 6000;

// While the sale talks to the equipment, the data module's warnings go to the sale's dialogs.
class AvisoNaVenda {
public:
    explicit AvisoNaVenda(SaleSession &sessao) : modulo_(sessao.dados()), anterior_(modulo_.ExibirAvisoSAT) {
        modulo_.ExibirAvisoSAT = [&sessao](const std::string &texto) {
            sessao.dialogos().CaixaMensagem(texto, "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
        };
    }
    ~AvisoNaVenda() { modulo_.ExibirAvisoSAT = std::move(anterior_); }
    AvisoNaVenda(const AvisoNaVenda &) = delete;
    AvisoNaVenda &operator=(const AvisoNaVenda &) = delete;

private:
    app::Tfrmmodulo &modulo_;
    std::function<void(const std::string &)> anterior_;
};

} // namespace

bool MontaCFe(SaleSession &sessao, sat::TFscSAT &sat, const std::string &numero, double totalPagar,
              double troco) {
    auto log = [&](const std::string &t) { sessao.contexto().logs.Log(t); };
    // The authority's message of the answer shows in this sale's warning box.
    AvisoNaVenda aviso(sessao);
    CFeMontagem m;
    try {
        sat.InicializaCFe();
        const NFCeEntrada e = EntradaNFCe(sessao, totalPagar, troco);
        PreencheCFe(numero, e, sat.CFe(), m);
        m.Marcador = 17;
        const std::string dados = sat.CFe().GerarXML(true);
        // The writer never stops the sale data; what it found wrong goes to both logs, so an equipment
        // refusal can be traced to its cause.
        for (const std::string &alerta : sat.CFe().AlertasGeracao()) {
            log("Alerta na geração da CFE: " + alerta);
            sat.DoLog("  Alerta: " + alerta);
        }
        sat.EnviarDadosVenda(dados);
    } catch (const std::exception &ex) {
        log(std::string("Erro na geração da CFE\rErro: ") + ex.what() + "\r\n" + std::to_string(m.Marcador));
        return false;
    }
    const auto &r = sat.Resposta();
    if (r.codigoDeErro() != 0 || r.codigoDeRetorno() != kVendaEmitida) {
        // An answer without an error code that is not 6000 issued nothing either.
        const std::string texto = !r.mensagemRetorno().empty() ? r.mensagemRetorno() : r.RetornoStr();
        sessao.dialogos().CaixaMensagem(texto, "SAT", platform::ui::InfoDialogo::Tipo::Erro);
        sessao.bloqueio().Bloquear(false);
        log("CF-e não emitido: " + r.RetornoStr());
        return false;
    }
    return true;
}

bool EmiteCFe(SaleSession &sessao, sat::TFscSAT &sat, double totalPagar, double troco) {
    auto &e = sessao.emissao;
    e.ErroGeracaoNFCe = false;
    e.NFCeAutorizada = false;
    e.NFCeContingencia = false;
    e.NumeroNFCe = sessao.dados().RetornaIntegerTabela("NFCE_NUMERO", "PARAMETROS", "COD_CAIXA",
                                                       sessao.modulo().CodCaixa);
    sat.CFe().Clear();
    sessao.Imprime_display("          AGUARDE...  GERANDO CF-E", Cor::Branco);
    sessao.tela().Repintar();
    if (!MontaCFe(sessao, sat, std::to_string(e.NumeroNFCe), totalPagar, troco)) {
        e.ErroGeracaoNFCe = true;
        return false;
    }
    sessao.Imprime_display("          AGUARDE...  ENVIANDO CF-E", Cor::Branco);
    sessao.tela().Repintar();
    return true;
}

DocumentoEmitido EmissorSAT::Emitir(SaleSession &sessao) {
    sessao_ = &sessao;
    DocumentoEmitido d;
    sat::TFscSAT *sat = sessao.dados().FscSAT.get();
    if (!sat) {
        d.erroGeracao = true;
        d.erro = "Componente SAT não disponível";
        return d;
    }
    // The amounts the closing panel settled (never its fields' text, which shows them rounded).
    d.sucesso = EmiteCFe(sessao, *sat, sessao.painel.TotalPagar, sessao.painel.Troco);
    d.erroGeracao = sessao.emissao.ErroGeracaoNFCe;
    if (!d.sucesso) {
        d.erro = d.erroGeracao ? "Erro na geração da CFE" : "CF-e recusado pelo SAT";
        return d;
    }
    const sat::TCFe &cfe = sat->CFe();
    d.numero = cfe.ide.nCFe;
    d.caminho = cfe.NomeArquivo;
    d.chave = cfe.infCFe.ID;
    // The sale is over for the equipment: the component's last answer is closed, and a session still
    // being recovered is fetched once more.
    try {
        sat->FinalizaComando("FIm");
    } catch (const std::exception &ex) {
        sessao.contexto().logs.Log(std::string("SAT: ") + ex.what());
    }
    return d;
}

void EmissorSAT::Imprimir(const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) {
    sat::TFscSAT *sat = sessao_ ? sessao_->dados().FscSAT.get() : nullptr;
    if (impressao_ && sat) {
        impressao_(*sat, documento, opcoes);
        return;
    }
    if (sessao_)
        sessao_->contexto().logs.Log("Extrato do CF-e não impresso (impressão do extrato indisponível): " +
                                     documento.caminho);
}

} // namespace zv::sale
