#include "sale/EmissorSAT.h"

#include "app/Contexto.h"
#include "fiscal/base/texto.h"
#include "fiscal/sat/FscSAT.h"
#include "platform/ui/InfoDialogo.h"
#include "sale/AjustesEmissao.h"
#include "sale/CancelamentoSAT.h"
#include "sale/Cupom.h"
#include "sale/NFCeDaVenda.h"
#include "sale/PainelPagamento.h"
#include "sale/PortaEmissao.h"

#include <QString>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace zv::sale {

namespace {

// The answer of an issued sale: the CF-e comes back signed with it.
constexpr int kVendaEmitida = 6000;

// While the sale talks to the equipment, the data module's warnings are held for the sale's dialogs: shown
// at once when nothing was issued, handed over with an issued CF-e, to be shown once it is the coupon's.
class AvisoNaVenda {
public:
    AvisoNaVenda(app::Tfrmmodulo &modulo, PortaEmissao &porta)
        : modulo_(modulo), porta_(porta), anterior_(modulo_.ExibirAvisoSAT) {
        modulo_.ExibirAvisoSAT = [this](const std::string &texto) { avisos_.push_back(texto); };
    }
    ~AvisoNaVenda() { modulo_.ExibirAvisoSAT = std::move(anterior_); }
    AvisoNaVenda(const AvisoNaVenda &) = delete;
    AvisoNaVenda &operator=(const AvisoNaVenda &) = delete;

    void Exibir() {
        for (const std::string &texto : std::exchange(avisos_, {}))
            porta_.Mensagem(texto, "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
    }
    // The CF-e was issued: its warnings go with it.
    void Entregar(std::vector<std::string> &destino) {
        for (std::string &texto : std::exchange(avisos_, {}))
            destino.push_back(std::move(texto));
    }

private:
    app::Tfrmmodulo &modulo_;
    PortaEmissao &porta_;
    std::function<void(const std::string &)> anterior_;
    std::vector<std::string> avisos_;
};

// The CF-e this command's answer 6000 issued, when what came back with it could not be read or filed:
// the sale's document from the answer's own fields (its key and number; the file set aside, or the key).
std::optional<DocumentoEmitido> CFeDaResposta(platform::os::ProgramLogs &logs, sat::TFscSAT &sat,
                                              int sessaoAntes, double totalPagar) {
    const auto &r = sat.Resposta();
    if (r.codigoDeRetorno() != kVendaEmitida || sat.numeroSessao() == sessaoAntes ||
        r.numeroSessao() != sat.numeroSessao())
        return std::nullopt;
    const auto &campos = r.RetornoLst();
    std::string chave = campos.size() > 8 ? campos[8] : std::string();
    if (chave.starts_with("CFe"))
        chave.erase(0, 3);
    if (chave.size() != 44 || chave.find_first_not_of("0123456789") != std::string::npos)
        chave.clear();
    DocumentoEmitido d;
    d.sucesso = true;
    if (!chave.empty()) {
        d.chave = "CFe" + chave;
        d.numero = std::stoi(chave.substr(31, 6));
    }
    d.caminho = !sat.ArquivoQuarentena().empty() ? sat.ArquivoQuarentena() : d.chave;
    const std::string total = campos.size() > 9 ? campos[9] : std::string();
    bool ok = false;
    const double valor = QString::fromStdString(total).toDouble(&ok);
    if (!ok || std::llround(valor * 100) != std::llround(totalPagar * 100))
        logs.Log("CF-e " + d.chave + " emitido com total " + total + " diferente da venda.");
    return d;
}

} // namespace

void EmissorSAT::log(const std::string &texto) {
    ctx_.logs.Log(texto);
}

bool EmissorSAT::MontaCFe(sat::TFscSAT &sat, const std::string &numero, const Cupom &cupom,
                          const AjustesEmissao &ajustes, PortaEmissao &porta,
                          std::optional<DocumentoEmitido> &emitidoIlegivel,
                          std::vector<std::string> &avisos) {
    const double totalPagar = cupom.totalPagar.ToDouble();
    // The authority's message of the answer shows in this sale's warning box.
    AvisoNaVenda aviso(*ctx_.frmmodulo, porta);
    CFeMontagem m;
    const int sessaoAntes = sat.numeroSessao();
    try {
        sat.InicializaCFe();
        const NFCeEntrada e = EntradaNFCe(cupom, ajustes, ctx_.frmmodulo->Local());
        PreencheCFe(numero, e, sat.CFe(), m,
                    cupom.totalPagar > base::Currency() ? std::optional(cupom.totalPagar) : std::nullopt);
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
        // An issued CF-e is the sale's even when its file could not be read: never a second one.
        if (auto d = CFeDaResposta(ctx_.logs, sat, sessaoAntes, totalPagar)) {
            log("CF-e " + d->chave + " emitido e ilegível: venda gravada pela resposta do SAT (" +
                d->caminho + ").");
            emitidoIlegivel = std::move(d);
            aviso.Entregar(avisos);
            return true;
        }
        aviso.Exibir();
        return false;
    }
    const auto &r = sat.Resposta();
    if (r.codigoDeErro() != 0 || r.codigoDeRetorno() != kVendaEmitida) {
        // An answer without an error code that is not 6000 issued nothing either.
        const std::string texto = !r.mensagemRetorno().empty() ? r.mensagemRetorno() : r.RetornoStr();
        aviso.Exibir();
        porta.Mensagem(texto, "SAT", platform::ui::InfoDialogo::Tipo::Erro);
        porta.LiberaEntrada();
        log("CF-e não emitido: " + r.RetornoStr());
        return false;
    }
    aviso.Entregar(avisos);
    return true;
}

bool EmissorSAT::EmiteCFe(sat::TFscSAT &sat, const Cupom &cupom, const AjustesEmissao &ajustes,
                          PortaEmissao &porta, std::optional<DocumentoEmitido> &emitidoIlegivel,
                          std::vector<std::string> &avisos, bool &erroGeracao) {
    erroGeracao = false;
    const int numero =
        ctx_.frmmodulo->RetornaIntegerTabela("NFCE_NUMERO", "PARAMETROS", "COD_CAIXA", ajustes.CodCaixa);
    sat.CFe().Clear();
    porta.Progresso("          AGUARDE...  GERANDO CF-E");
    if (!MontaCFe(sat, std::to_string(numero), cupom, ajustes, porta, emitidoIlegivel, avisos)) {
        erroGeracao = true;
        return false;
    }
    porta.Progresso("          AGUARDE...  ENVIANDO CF-E");
    return true;
}

DocumentoEmitido EmissorSAT::Emitir(const Cupom &cupom, const AjustesEmissao &ajustes, PortaEmissao &porta) {
    DocumentoEmitido d;
    sat::TFscSAT *sat = ctx_.frmmodulo ? ctx_.frmmodulo->FscSAT.get() : nullptr;
    if (!sat) {
        d.erroGeracao = true;
        d.erro = "Componente SAT não disponível";
        return d;
    }
    std::optional<DocumentoEmitido> ilegivel;
    semExtrato_ = false;
    std::vector<std::string> avisos;
    d.sucesso = EmiteCFe(*sat, cupom, ajustes, porta, ilegivel, avisos, d.erroGeracao);
    for (const std::string &texto : avisos)
        d.avisos.emplace_back(texto, "Atenção");
    if (!d.sucesso) {
        d.erro = d.erroGeracao ? "Erro na geração da CFE" : "CF-e recusado pelo SAT";
        return d;
    }
    // The sale is over for the equipment: the component's last answer is closed, and a session still
    // being recovered is fetched once more.
    try {
        sat->FinalizaComando("FIm");
    } catch (const std::exception &ex) {
        log(std::string("SAT: ") + ex.what());
    }
    if (ilegivel) {
        semExtrato_ = true;
        ilegivel->avisos = d.avisos;
        ilegivel->avisos.emplace_back("CF-e " + ilegivel->chave +
                                          " emitido pelo SAT, mas o arquivo retornado não pôde ser lido.\r\n"
                                          "A venda será gravada com a chave da resposta do SAT e o extrato "
                                          "não será impresso.",
                                      "SAT");
        return *ilegivel;
    }
    const sat::TCFe &cfe = sat->CFe();
    d.numero = cfe.ide.nCFe;
    d.caminho = cfe.NomeArquivo;
    d.chave = cfe.infCFe.ID;
    if (cupom.totalPagar > base::Currency() && cfe.Total.vCFe != ArredondaCentavos(cupom.totalPagar))
        return TotalDivergente(*sat, cupom, d, porta);
    return d;
}

DocumentoEmitido EmissorSAT::TotalDivergente(sat::TFscSAT &sat, const Cupom &cupom,
                                             const DocumentoEmitido &emitido, PortaEmissao &porta) {
    // A sale is never recorded with a CF-e of another amount: the CF-e goes back to the equipment at once,
    // while it is still its last one.
    const std::string vCFe = base::FormatarValorBr(sat.CFe().Total.vCFe, "#,##0.00");
    const std::string total = base::FormatarValorBr(ArredondaCentavos(cupom.totalPagar), "#,##0.00");
    const std::string arquivo = emitido.caminho;
    const CancelamentoCFe canc = CancelaCFe(sat, arquivo);
    EsqueceCancelamentoCFe(arquivo);
    DocumentoEmitido d;
    d.erro = "CF-e " + std::to_string(emitido.numero) + " emitido pelo SAT com total R$ " + vCFe +
             ", diferente do total da venda R$ " + total + ".";
    d.erro += canc.cancelado ? "\rO CF-e foi cancelado no SAT e a venda não foi gravada."
                             : "\rO CF-e não pôde ser cancelado no SAT (" + canc.mensagem +
                                   ") e a venda não foi gravada: cancele-o no SAT antes de outra venda.";
    log(d.erro + " (" + arquivo + ")");
    porta.Mensagem(d.erro, "SAT", platform::ui::InfoDialogo::Tipo::Erro);
    porta.LiberaEntrada();
    d.mensagemNota = d.erro;
    return d;
}

void EmissorSAT::Imprimir(const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) {
    if (semExtrato_) {
        // The component holds no readable CF-e to print from.
        log("Extrato do CF-e não impresso (CF-e retornado ilegível): " + documento.caminho);
        return;
    }
    sat::TFscSAT *sat = ctx_.frmmodulo ? ctx_.frmmodulo->FscSAT.get() : nullptr;
    if (impressao_ && sat) {
        impressao_(*sat, documento, opcoes);
        return;
    }
    log("Extrato do CF-e não impresso (impressão do extrato indisponível): " + documento.caminho);
}

} // namespace zv::sale
