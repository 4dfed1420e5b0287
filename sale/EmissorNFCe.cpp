#include "sale/EmissorNFCe.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/dfeutil.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NFeConsulta.h"
#include "fiscal/dfe/NFeRecepcao.h"
#include "fiscal/dfe/NFeRetRecepcao.h"
#include "fiscal/dfe/NFeStatusServico.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/dfe/WebServices.h"
#include "fiscal/nfe/NFe.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "sale/AjustesEmissao.h"
#include "sale/CancelamentoCupom.h"
#include "sale/NFCeDaVenda.h"
#include "sale/PortaEmissao.h"
#include "sale/ServicoCancelamentoNFCe.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

namespace zv::sale {

using platform::db::Query;
namespace fs = std::filesystem;

// The reading transaction of an emission: the one open on the connection (the finishing's) when there is
// one, else its own. Ending it commits it; a new attempt opens another.
class LeituraEmissao {
public:
    explicit LeituraEmissao(platform::db::Conexao &db) : db_(db), t_(db.TransacaoAberta()) { abrir(); }
    bool aberta() const { return t_ && t_->ativa(); }
    void abrir() {
        if (!aberta())
            t_ = &propria_.emplace(db_);
    }
    void encerrar() {
        if (aberta())
            t_->commit();
    }
    platform::db::Transaction &transacao() { return *t_; }

private:
    platform::db::Conexao &db_;
    std::optional<platform::db::Transaction> propria_;
    platform::db::Transaction *t_;
};

namespace {

constexpr const char *kGerando = "          AGUARDE...  GERANDO NFC-E";
constexpr const char *kEnviando = "          AGUARDE...  ENVIANDO NFC-E";
constexpr const char *kJustificativaContingencia = "Falha na Conexao com a Internet";
constexpr const char *kErroGrave = "Erro GRAVE na SEFAZ, Favor tentar novamente";
constexpr int kDuplicidade = 204;
constexpr int kDuplicidadeOutraChave = 539;
// The consultation does not find the note: "NF-e não consta na base de dados da SEFAZ".
constexpr int kNaoConsta = 217;
// A note the authority answered about may not show in its consultation yet: it is asked this many times,
// this far apart, before its "not found" is believed.
constexpr int kConsultasNaoConsta = 3;
constexpr auto kEsperaNaoConsta = std::chrono::seconds(1);
constexpr const char *kJustificativaVendaCancelada =
    "Venda cancelada no caixa antes do envio da NFC-e em contingencia";

base::TDateTime ParaData(const QDateTime &d) {
    const QDate dia = d.date();
    const QTime hora = d.time();
    return base::CodificarDataHora(dia.year(), dia.month(), dia.day(), hora.hour(), hora.minute(),
                                   hora.second());
}

// The access key of a built note under an emission form (normal, or offline contingency).
std::string ChaveDaNota(const nfe::TNFe &n, base::TpcnTipoEmissao tipo) {
    return base::GerarChaveAcesso(n.Ide.cUF, n.Ide.dEmi, n.Emit.CNPJCPF, n.Ide.serie, n.Ide.nNF,
                                  std::stoi(base::TipoEmissaoParaTexto(tipo)), n.Ide.cNF, 65);
}

std::string Parametro(app::Tfrmmodulo &modulo, int caixa, const char *coluna) {
    return modulo.RetornaStringTabela(coluna, "PARAMETROS", "COD_CAIXA", caixa);
}

// The sale recorded with this key, or empty.
std::string VendaDaChave(platform::db::Conexao &db, const std::string &chave) {
    Query q(db, "select CODIGO from CUPOM where CHAVE_NFCE = :CHAVE");
    q.bind(":CHAVE", chave).exec();
    return q.next() ? q.texto("CODIGO") : std::string();
}

// Another note's key in an authority's message (the 539 names the key it holds for the number).
std::string OutraChave(const std::string &mensagem, const std::string &propria) {
    static const std::regex chave("[0-9]{44}");
    for (auto it = std::sregex_iterator(mensagem.begin(), mensagem.end(), chave);
         it != std::sregex_iterator(); ++it)
        if (it->str() != propria)
            return it->str();
    return {};
}

// Answers after which the authority may hold the note sent: an authorisation or a denial, a batch
// received or still in processing (its receipt unanswered), this very key already there.
bool NotaTalvezValida(int cStat) {
    return dfe::TFscNFe::CstatProcessado(cStat) || cStat == 103 || cStat == 105 || cStat == kDuplicidade;
}

// A consultation's answer that says nothing about the note asked: none, the service paused (108, 109) or
// the till's requests refused for their number (656).
bool SemRespostaSobreANota(int cStat) {
    return cStat == 0 || cStat == 108 || cStat == 109 || cStat == 656;
}

bool Denegacao(int cStat) {
    return dfe::TFscNFe::CstatProcessado(cStat) && cStat != 100 && cStat != 150;
}

// Issued offline, the till goes on in contingency: for the next period of minutes when the status service
// failed, and the period after it five minutes longer.
void IniciaPeriodo(ContingenciaNFCe &c, const QDateTime &agora) {
    const int minutos = c.MinutosContingencia > 0 ? c.MinutosContingencia : 5;
    c.ContingenciaAte = agora.addSecs(60LL * minutos);
    c.MinutosContingencia = minutos + 5;
}

// Removes a file and makes the removal stand on disk (a note that comes back after a power cut would be
// taken again).
void retiraArquivo(const std::string &arquivo) {
    std::error_code erro;
    if (fs::remove(arquivo, erro))
        base::ForcarGravacaoEmDisco(fs::path(arquivo).parent_path().string());
}

// The note of a key found in the till's folders, loaded alone into the component's list and consulted.
// Its situation code (0 when it is not on disk or the authority could not be asked).
struct NotaConsultada {
    int cStat = 0;
    std::string arquivo, protocolo, motivo;
};

NotaConsultada ConsultaNotaEmDisco(dfe::TFscNFe &nfce, const std::vector<std::string> &pastas,
                                   const std::string &chave) {
    NotaConsultada r;
    for (const auto &pasta : pastas) {
        const std::string arquivo = ArquivoDaChave(nfce, pasta, chave);
        if (fs::exists(arquivo)) {
            r.arquivo = arquivo;
            break;
        }
    }
    if (r.arquivo.empty())
        return r;
    auto &notas = nfce.NotasFiscais();
    notas.Clear();
    notas.LoadFromFile(r.arquivo);
    auto &consulta = nfce.WebServices().Consulta();
    consulta.SetNFeChave(chave);
    consulta.Executar();
    r.cStat = consulta.cStat();
    r.protocolo = consulta.Protocolo();
    r.motivo = consulta.XMotivo();
    return r;
}

// One EmiteNFCe: its attempts, over the data module's NF-e component.
class Emissao {
public:
    Emissao(app::TContexto &ctx, EmissorNFCe &emissor, const Cupom &cupom, const AjustesEmissao &ajustes,
            PortaEmissao &porta, ContingenciaNFCe &contingencia, LeituraEmissao &leitura)
        : ctx_(ctx), em_(emissor), cupom_(cupom), a_(ajustes), porta_(porta), nfce_(*ctx.frmmodulo->FSCNFCe),
          e_(contingencia), db_(ctx.frmmodulo->Local()), caixa_(ajustes.CodCaixa), leitura_(leitura) {}

    DocumentoEmitido Executar();
    bool Denegada() const { return denegada_; }

private:
    // NaoConsta: a note the authority answered about, still not found after the consultations: it is given
    // up, its file kept, and its number never used again.
    enum class Conferencia { Autorizada, Usada, Desconhecida, NaoConsta, Inalcancavel, Ilegivel };

    dfe::TArquivosConfNFe &arquivos() { return nfce_.Configuracoes().Arquivos(); }
    dfe::NotaFiscal &nota() { return nfce_.NotasFiscais().Items(0); }
    QDateTime agora() { return porta_.Agora(); }
    void log(const std::string &t) { ctx_.logs.Log(t); }

    bool monta(int numero);
    // The note of that number could not be built: nothing was sent.
    DocumentoEmitido erroGeracao(int numero);
    bool statusEmOperacao();
    bool numeroGravado(int numero);
    Conferencia ConfereXmlTransmitido(const std::string &arquivo, const std::string &chave, bool recebida);
    std::string arquivaTransmitida(const std::string &arquivo);
    // The note the coupon is bound to was sent under another series or number than the numbering now in
    // force (the series changed, the numbering restarted): it keeps its own series and number until it is
    // settled, consulted as it stands, never rebuilt. A document when it settles the sale (or must wait);
    // `desvinculada` when it was given up and the sale goes on with the numbering in force.
    std::optional<DocumentoEmitido> notaDeOutraNumeracao(int numero, bool &desvinculada);
    // The refusal when the certificate that would sign the note has expired; none otherwise.
    std::optional<std::string> certificadoVencido();
    DocumentoEmitido emiteOffline(int numero);
    std::optional<DocumentoEmitido> emiteOnline(int numero, const std::string &arquivoTransmitido);
    std::optional<DocumentoEmitido> falhaNoEnvio(int numero, const std::string &arquivoTransmitido,
                                                 const std::string &mensagem);
    std::optional<DocumentoEmitido> resolveDuplicidade(int numero, const std::string &mensagem);
    void SalvaXmlValidado();
    DocumentoEmitido autorizada(int numero, const std::string &arquivo);
    DocumentoEmitido falha(const std::string &motivo);
    DocumentoEmitido falhaCertificado(const std::string &motivo) {
        DocumentoEmitido d = falha(motivo);
        d.certificadoVencido = true;
        return d;
    }
    DocumentoEmitido pendente(int numero, const std::string &motivo, bool respondida = false);
    // The note sent before could not be consulted: the coupon stays bound to it, and the cashier is told.
    DocumentoEmitido aguardaConsulta(int numero);
    void esquecePendente();
    // Commits the reading transaction, when one is open: before anything goes out or waits on the network.
    void encerraLeitura();

    app::TContexto &ctx_;
    EmissorNFCe &em_;
    const Cupom &cupom_;
    const AjustesEmissao &a_;
    PortaEmissao &porta_;
    dfe::TFscNFe &nfce_;
    ContingenciaNFCe &e_;
    platform::db::Conexao &db_;
    int caixa_;
    // The settings, the number, the note's data and (offline) the recovery row's binding are one
    // transaction: each commit of the till's database is a synchronous write.
    LeituraEmissao &leitura_;
    bool denegada_ = false;
    std::string itemRecusado_; // the text of an item the note cannot carry
};

void Emissao::encerraLeitura() {
    leitura_.encerrar();
}

DocumentoEmitido Emissao::erroGeracao(int numero) {
    DocumentoEmitido d;
    d.erroGeracao = true;
    d.erro = "Erro na geração da NFC-e " + std::to_string(numero);
    if (!itemRecusado_.empty()) {
        // Trying again would fail the same way: the operator is told which item and what to do.
        d.erro += ": " + itemRecusado_;
        d.mensagemNota = itemRecusado_;
        porta_.Mensagem(itemRecusado_, "NFC-e", platform::ui::InfoDialogo::Tipo::Erro);
    }
    return d;
}

bool Emissao::monta(int numero) {
    nfce_.NotasFiscais().Clear();
    auto &n = nfce_.NotasFiscais().Add();
    NFCeMontagem m;
    auto registrar = [this](const std::string &t) { log(t); };
    try {
        // The coupon's rows, products and tax rates are read in one transaction rather than one each
        // (the emission's own, when it has one open).
        platform::db::TransacaoUnidade leitura(db_);
        NFCeEntrada entrada = EntradaNFCe(cupom_, a_, db_);
        entrada.Agora = ParaData(agora());
        if (itemRecusado_ = ItemSemGrupoICMS(entrada); !itemRecusado_.empty()) {
            registrar("Erro na geração da NFCE\rErro: " + itemRecusado_);
            return false;
        }
        return MontaNFCe(std::to_string(numero), entrada, n.NFe(), m, registrar);
    } catch (const std::exception &ex) {
        registrar(std::string("Erro na geração da NFCE\rErro: ") + ex.what() + "\r\n" +
                  std::to_string(m.Marcador));
        return false;
    }
}

bool Emissao::statusEmOperacao() {
    try {
        auto &status = nfce_.WebServices().StatusServico();
        status.Executar();
        return status.cStat() == 107;
    } catch (const std::exception &ex) {
        ctx_.logs.LogDisplay(ex.what());
        return false;
    }
}

// A number that a recorded sale already holds (NFCE_NUMERO behind the sales): skipped.
bool Emissao::numeroGravado(int numero) {
    const int serie = a_.Nota.Serie;
    char serieTexto[8];
    std::snprintf(serieTexto, sizeof serieTexto, "%03d", serie % 1000);
    Query q(db_, "select CODIGO, CHAVE_NFCE from CUPOM where NFCE_NUM = :NUM and COD_CAIXA = :CAIXA");
    q.bind(":NUM", numero).bind(":CAIXA", caixa_).exec();
    while (q.next()) {
        const std::string chave = base::Aparar(q.texto("CHAVE_NFCE"));
        if (chave.size() == 44 && chave.substr(20, 2) == "65" && chave.substr(22, 3) == serieTexto) {
            log("NFC-e " + std::to_string(numero) + " já gravada na venda " + q.texto("CODIGO") +
                "; numeração avançada.");
            app::AvancaNumeroNFCe(db_, caixa_, numero);
            return true;
        }
    }
    return false;
}

void Emissao::SalvaXmlValidado() {
    arquivos().PathNFe = a_.PastaValidadas;
    nota().GravarXML();
}

DocumentoEmitido Emissao::autorizada(int numero, const std::string &arquivo) {
    em_.NumeroNFCeEmitida = numero;
    e_.MinutosContingencia = 5;
    DocumentoEmitido d;
    d.sucesso = d.autorizada = true;
    d.numero = numero;
    d.chave = nota().NumID();
    d.protocolo = nota().NFe().procNFe.nProt;
    d.caminho = arquivo;
    return d;
}

// Sending or building errors: shown (logged in order-module mode) and the emission ends without a note.
DocumentoEmitido Emissao::falha(const std::string &motivo) {
    porta_.LiberaEntrada();
    if (a_.ModuloAtivo)
        log(motivo);
    else
        porta_.Mensagem("Essa Ação gerou erros!\r\n" + motivo, "Aviso",
                        platform::ui::InfoDialogo::Tipo::Erro);
    ctx_.logs.LogDisplay("Emissão da NFC-e abortada: " + motivo);
    DocumentoEmitido d;
    d.erro = motivo;
    return d;
}

// A note sent without a final answer may be valid: the coupon keeps it, and the next confirmation
// consults it before anything else is sent.
// `respondida`: the authority answered about it, so it left the till even if its file is lost later.
DocumentoEmitido Emissao::pendente(int numero, const std::string &motivo, bool respondida) {
    porta_.AguardaNota(numero);
    if (respondida) {
        try {
            porta_.MarcaNotaRespondida();
        } catch (const std::exception &ex) {
            log(std::string("Erro ao marcar a NFC-e respondida no cupom: ") + ex.what());
        }
    }
    return falha(motivo);
}

DocumentoEmitido Emissao::aguardaConsulta(int numero) {
    const std::string n = std::to_string(numero);
    return pendente(numero, "A NFC-e " + n +
                                " desta venda foi enviada à SEFAZ e ainda não tem resposta, e a consulta "
                                "não foi respondida agora.\r\nOutra nota não é emitida para a mesma venda: "
                                "o cupom continua com a NFC-e " +
                                n +
                                ".\r\nQuando a SEFAZ voltar a responder, pressione CONFIRMAR de novo: a nota "
                                "será consultada e a venda gravada com ela.");
}

// The note sent is settled without being the coupon's (refused, denied, or its number held by another
// note): the coupon is no longer bound to it.
void Emissao::esquecePendente() {
    try {
        porta_.DesvinculaNota();
    } catch (const std::exception &ex) {
        log(std::string("Erro ao liberar a NFC-e enviada do cupom: ") + ex.what());
    }
}

Emissao::Conferencia Emissao::ConfereXmlTransmitido(const std::string &arquivo, const std::string &chave,
                                                    bool recebida) {
    auto &notas = nfce_.NotasFiscais();
    notas.Clear();
    try {
        if (!notas.LoadFromFile(arquivo))
            throw std::runtime_error("nenhuma NFC-e no arquivo");
    } catch (const std::exception &ex) {
        std::error_code erro;
        fs::rename(arquivo, arquivo + "-BACKUP.zvbk", erro);
        log("NFC-e transmitida ilegível (" + arquivo + "): " + ex.what());
        return Conferencia::Ilegivel;
    }
    int cStat = 0;
    try {
        auto &consulta = nfce_.WebServices().Consulta();
        for (int vez = 1;; ++vez) {
            consulta.SetNFeChave(chave);
            consulta.Executar();
            cStat = consulta.cStat();
            if (cStat != kNaoConsta || !recebida || vez >= kConsultasNaoConsta)
                break;
            std::this_thread::sleep_for(kEsperaNaoConsta);
        }
    } catch (const std::exception &ex) {
        ctx_.logs.LogDisplay(ex.what());
        return Conferencia::Inalcancavel;
    }
    if (nota().Autorizada()) {
        SalvaXmlValidado();
        return Conferencia::Autorizada;
    }
    if (dfe::TFscNFe::CstatProcessado(cStat) || dfe::TFscNFe::CstatCancelada(cStat))
        return Conferencia::Usada;
    // The service paused or refusing requests says nothing about the note.
    if (SemRespostaSobreANota(cStat))
        return Conferencia::Inalcancavel;
    if (recebida)
        return Conferencia::NaoConsta;
    // The authority does not hold it: the file goes and the note is sent anew.
    std::error_code erro;
    fs::remove(arquivo, erro);
    return Conferencia::Desconhecida;
}

// The consulted note filed again in the transmitted folder, where its cancellation looks for it; when that
// folder still cannot be written, its copy in the validated folder stands for it.
std::string Emissao::arquivaTransmitida(const std::string &arquivo) {
    try {
        arquivos().PathNFe = a_.PastaTransmitidas;
        nota().GravarXML();
        return arquivo;
    } catch (const std::exception &ex) {
        log("NFC-e " + nota().NumID() + " não gravada nas transmitidas: " + ex.what());
        arquivos().PathNFe = a_.PastaValidadas;
        return ArquivoDaChave(nfce_, a_.PastaValidadas, nota().NumID());
    }
}

std::optional<std::string> Emissao::certificadoVencido() {
    std::chrono::system_clock::time_point vencimento;
    try {
        vencimento = nfce_.SSL().CertDataVenc();
    } catch (const std::exception &) {
        return std::nullopt; // no certificate loaded: the signature itself says why
    }
    if (vencimento.time_since_epoch().count() == 0)
        return std::nullopt;
    const QDateTime ate = QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(vencimento.time_since_epoch()).count());
    if (!(ate < agora()))
        return std::nullopt;
    return "Certificado digital vencido em " + ate.toString("dd/MM/yyyy").toStdString() +
           ": a NFC-e não pode ser assinada nem enviada, nem em contingência.\r\nInstale o certificado "
           "renovado (CONFIGPDV) e confirme a venda de novo; a venda continua aberta.";
}

DocumentoEmitido Emissao::emiteOffline(int numero) {
    // A note signed by an expired certificate could never be sent: none is issued.
    if (auto vencido = certificadoVencido())
        return falhaCertificado(*vencido);
    // Input comes back while the offline note is made, unless the order module drives the till or the
    // contingency was already in force; only then does a new contingency period start.
    const bool liberou = !a_.ModuloAtivo && !e_.ForcaContingencia;
    if (liberou)
        porta_.LiberaEntrada();
    try {
        auto &ide = nota().NFe().Ide;
        ide.tpEmis = base::teOffLine;
        ide.dhCont = ParaData(agora());
        ide.xJust = kJustificativaContingencia;
        const std::string &pastaContingencia = a_.PastaContingencias;
        // Bound to the coupon before it is signed and filed: after a stop the coupon is finished with
        // this note, never given up while it lies in the contingency folder.
        const std::string chaveOffline = ChaveDaNota(nota().NFe(), base::teOffLine);
        const RecoveryStore::NotaEnviada enviada{numero, chaveOffline,
                                                 ArquivoDaChave(nfce_, pastaContingencia, chaveOffline)};
        porta_.VinculaNota(enviada, leitura_.aberta() ? &leitura_.transacao() : nullptr);
        arquivos().PathNFe = pastaContingencia;
        nfce_.NotasFiscais().Assinar();
        try {
            nfce_.NotasFiscais().Validar();
        } catch (...) {
            // A note the schema refuses is no note: its file goes, or the next confirmation would take it as
            // the sale's note and send it later, and the coupon is no longer bound to it. The number stays
            // free for the note made next.
            retiraArquivo(enviada.arquivo);
            esquecePendente();
            throw;
        }

        em_.NumeroNFCeEmitida = numero;
        porta_.MostraModo("MODO CONTINGENCIA", Cor::Vermelho);
        e_.ForcaContingencia = true;
        if (liberou)
            IniciaPeriodo(e_, agora());
        DocumentoEmitido d;
        d.sucesso = d.contingencia = true;
        d.numero = numero;
        d.chave = nota().NumID();
        d.caminho = ArquivoDaChave(nfce_, pastaContingencia, d.chave);
        return d;
    } catch (const std::exception &ex) {
        porta_.LiberaEntrada();
        porta_.Dialogo(std::string("Não foi possível gerar o XML em contingencia: \r\n") + ex.what(),
                       "Zorvanatec", app::tdtInfo);
        DocumentoEmitido d;
        d.erroGeracao = true;
        d.erro = ex.what();
        return d;
    }
}

// Online issue; nullopt when the attempt is to be repeated.
std::optional<DocumentoEmitido> Emissao::emiteOnline(int numero, const std::string &arquivoTransmitido) {
    encerraLeitura();
    if (auto vencido = certificadoVencido())
        return falhaCertificado(*vencido);
    auto &notas = nfce_.NotasFiscais();
    // The coupon is bound to this note before it is signed (and filed) and sent: a stop before the
    // answer finds it consulted at the next confirmation, never a second note issued in its place.
    try {
        const nfe::TNFe &n = nota().NFe();
        porta_.VinculaNota({numero, ChaveDaNota(n, n.Ide.tpEmis), arquivoTransmitido}, nullptr);
    } catch (const std::exception &ex) {
        return falha(std::string("NFC-e não enviada: ") + ex.what());
    }
    try {
        arquivos().PathNFe = a_.PastaValidadas;
        notas.Assinar();
        notas.Validar();
    } catch (const std::exception &ex) {
        esquecePendente();
        return falha(ex.what()); // nothing was sent
    }
    arquivos().PathNFe = a_.PastaTransmitidas;
    bool enviada = false;
    try {
        enviada = nfce_.Enviar(em_.LoteNFCe, false, em_.EnvioSincrono, false);
    } catch (const std::exception &ex) {
        return falhaNoEnvio(numero, arquivoTransmitido, ex.what());
    }
    porta_.Atualiza();
    if (enviada && nota().Autorizada()) {
        try {
            nota().GravarXML();
            SalvaXmlValidado();
        } catch (const std::exception &ex) {
            // Authorised, but its files could not be written: the note stays the coupon's, consulted at
            // the next confirmation.
            return pendente(numero, "100 - " + nota().Msg() + "\r\n" + ex.what(), true);
        }
        return autorizada(numero, arquivoTransmitido);
    }
    const int cStat = nota().cStat();
    if (Denegacao(cStat)) {
        // A denied note is kept with its protocol; its number is used up, and it is never a sale.
        denegada_ = true;
        app::AvancaNumeroNFCe(db_, caixa_, numero);
        esquecePendente();
        return falha("NFC-e " + std::to_string(numero) + " denegada: " + std::to_string(cStat) + " - " +
                     nota().Msg());
    }
    const auto &envio = nfce_.WebServices().Enviar();
    return pendente(numero, std::to_string(envio.cStat()) + " - " + envio.xMotivo(), envio.cStat() > 0);
}

std::optional<DocumentoEmitido> Emissao::falhaNoEnvio(int numero, const std::string &arquivoTransmitido,
                                                      const std::string &mensagem) {
    const int cStat = nfce_.WebServices().Enviar().cStat();
    const std::string motivo = cStat > 0 ? std::to_string(cStat) + " - " + mensagem : mensagem;
    if (cStat == kDuplicidadeOutraChave)
        return resolveDuplicidade(numero, mensagem);
    // No answer, an answer that names an authorisation or a denial (whatever failed after it was read:
    // its digest, the note's rewriting, the reply's log), or the authority already holds this very key:
    // the note may be valid.
    if (NotaTalvezValida(cStat) || (cStat == 0 && fs::exists(arquivoTransmitido)))
        return pendente(numero, motivo, cStat > 0);
    // Refused: the note is not valid at the authority and its file goes.
    std::error_code erro;
    fs::remove(arquivoTransmitido, erro);
    esquecePendente();
    return falha(motivo);
}

// The authority holds another note of this number (539): the note of its key on disk settles it.
std::optional<DocumentoEmitido> Emissao::resolveDuplicidade(int numero, const std::string &mensagem) {
    const std::string chave = OutraChave(mensagem, nota().NumID());
    NotaConsultada c;
    if (!chave.empty()) {
        try {
            c = ConsultaNotaEmDisco(nfce_, {a_.PastaTransmitidas, a_.PastaContingencias}, chave);
        } catch (const std::exception &ex) {
            return pendente(numero, "539 - " + mensagem + "\r\n" + ex.what());
        }
    }
    if ((c.cStat == 100 || c.cStat == 150) && VendaDaChave(db_, chave).empty()) {
        SalvaXmlValidado();
        return autorizada(numero, c.arquivo);
    }
    // Held by another sale, or by a note this till does not have: the number is used up.
    app::AvancaNumeroNFCe(db_, caixa_, numero);
    esquecePendente();
    if (!VendaDaChave(db_, chave).empty())
        return std::nullopt;
    return falha("539 - " + mensagem);
}

std::optional<DocumentoEmitido> Emissao::notaDeOutraNumeracao(int numero, bool &desvinculada) {
    const auto enviada = porta_.NotaVinculada();
    if (!enviada || enviada->chave.size() != 44 || enviada->chave[34] == '9' || !fs::exists(enviada->arquivo))
        return std::nullopt;
    const int serie = std::stoi(enviada->chave.substr(22, 3));
    if (enviada->numero == numero && serie == a_.Nota.Serie)
        return std::nullopt;
    encerraLeitura();
    switch (ConfereXmlTransmitido(enviada->arquivo, enviada->chave, enviada->respondida)) {
    case Conferencia::Autorizada:
        return autorizada(enviada->numero, enviada->arquivo);
    case Conferencia::Usada:
        denegada_ = true;
        esquecePendente();
        return falha("NFC-e " + std::to_string(enviada->numero) + ": " + std::to_string(nota().cStat()) +
                     " - " + nota().Msg());
    case Conferencia::Inalcancavel:
        return aguardaConsulta(enviada->numero);
    case Conferencia::Desconhecida:
    case Conferencia::NaoConsta:
    case Conferencia::Ilegivel:
        break;
    }
    // Given up: the sale takes a note of the numbering in force, never one rebuilt under that number.
    log("NFC-e " + std::to_string(enviada->numero) + " da série " + std::to_string(serie) +
        " não consta na SEFAZ; a venda segue na numeração atual.");
    esquecePendente();
    desvinculada = true;
    return std::nullopt;
}

DocumentoEmitido Emissao::Executar() {
    for (int tentativa = 1; tentativa <= EmissorNFCe::kTentativas; ++tentativa) {
        // 1.
        em_.LoteNFCe = "1";
        em_.EnvioSincrono = true;
        leitura_.abrir();
        const int numero =
            ctx_.frmmodulo->RetornaIntegerTabela("NFCE_NUMERO", "PARAMETROS", "COD_CAIXA", caixa_);
        if (numeroGravado(numero)) {
            encerraLeitura(); // the number advanced past the recorded one
            continue;
        }
        bool desvinculada = false;
        if (auto d = notaDeOutraNumeracao(numero, desvinculada))
            return *d;
        if (desvinculada)
            continue;

        // 2., 3.
        porta_.Progresso(kGerando);
        if (!monta(numero))
            return erroGeracao(numero);
        const nfe::TNFe &n = nota().NFe();
        const std::string chave = ChaveDaNota(n, n.Ide.tpEmis);
        std::string chaveOffline = ChaveDaNota(n, base::teOffLine);
        const std::string transmitido = ArquivoDaChave(nfce_, a_.PastaTransmitidas, chave);
        // The note this coupon sent or issued offline before (kept on its recovery row) is the one
        // consulted or taken, even when the rebuilt note's key differs from it (the month turned, or the
        // settings that make its numeric code were replaced). A note file is the sale's only when that row
        // names it, never because it carries the sale's number.
        std::string chaveConsulta = chave, consultado = transmitido;
        const std::string offlineDoNumero = ArquivoDaChave(nfce_, a_.PastaContingencias, chaveOffline);
        std::string offline;
        bool propria = false;  // the transmitted note consulted is the one this coupon sent
        bool recebida = false; // and the authority answered its sending
        // A note the authority answered about whose transmitted file was lost since is consulted from its
        // signed copy in the validated folder: it left the till, so no other note takes its number.
        std::string copiaValidada;
        if (auto enviada = porta_.NotaVinculada();
            enviada && enviada->numero == numero && enviada->chave.size() == 44) {
            if (!fs::exists(enviada->arquivo)) {
                if (enviada->respondida && enviada->chave[34] != '9') {
                    const std::string copia = ArquivoDaChave(nfce_, a_.PastaValidadas, enviada->chave);
                    if (fs::exists(copia)) {
                        chaveConsulta = enviada->chave;
                        consultado = enviada->arquivo;
                        copiaValidada = copia;
                        propria = recebida = true;
                    }
                }
            } else if (enviada->chave[34] == '9') { // an offline note
                chaveOffline = enviada->chave;
                offline = enviada->arquivo;
            } else {
                chaveConsulta = enviada->chave;
                consultado = enviada->arquivo;
                propria = true;
                recebida = enviada->respondida;
            }
        }
        // The offline note an earlier confirmation of this sale issued is the sale's note.
        if (!offline.empty()) {
            encerraLeitura();
            nfce_.NotasFiscais().Clear();
            nfce_.NotasFiscais().LoadFromFile(offline);
            em_.NumeroNFCeEmitida = numero;
            DocumentoEmitido d;
            d.sucesso = d.contingencia = true;
            d.numero = numero;
            d.chave = chaveOffline;
            d.caminho = offline;
            return d;
        }
        // An offline note of this number that the coupon does not name was issued for another coupon, and
        // its DANFC-e may have been printed: it is left as it is and its number is not issued again.
        if (fs::exists(offlineDoNumero)) {
            log("NFC-e " + std::to_string(numero) + " em contingência de outro cupom (" + offlineDoNumero +
                "); numeração avançada.");
            app::AvancaNumeroNFCe(db_, caixa_, numero);
            encerraLeitura();
            continue;
        }

        // 4. to 6.
        porta_.Progresso(kEnviando);
        if (e_.ForcaContingencia && !(agora() < e_.ContingenciaAte))
            e_.ForcaContingencia = false;
        if (!e_.ForcaContingencia)
            encerraLeitura();
        const bool contingencia = e_.ForcaContingencia || !statusEmOperacao();

        // A note of this number sent before without a final answer is consulted first, whatever the status
        // service said: while it may be valid at the authority the sale takes no other note.
        const bool semArquivo = !copiaValidada.empty() && !fs::exists(consultado);
        if (fs::exists(consultado) || semArquivo) {
            encerraLeitura();
            const Conferencia conferencia =
                ConfereXmlTransmitido(semArquivo ? copiaValidada : consultado, chaveConsulta, recebida);
            if (!propria && conferencia != Conferencia::Desconhecida &&
                conferencia != Conferencia::Ilegivel) {
                // Another coupon's note, held by the authority or not answered now: never this sale's, and
                // its number is not issued again.
                log("NFC-e " + std::to_string(numero) + " transmitida de outro cupom (" + consultado +
                    "); numeração avançada.");
                app::AvancaNumeroNFCe(db_, caixa_, numero);
                continue;
            }
            switch (conferencia) {
            case Conferencia::Autorizada:
                return autorizada(numero, semArquivo ? arquivaTransmitida(consultado) : consultado);
            case Conferencia::Usada: {
                denegada_ = true;
                app::AvancaNumeroNFCe(db_, caixa_, numero);
                esquecePendente();
                return falha("NFC-e " + std::to_string(numero) + ": " + std::to_string(nota().cStat()) +
                             " - " + nota().Msg());
            }
            case Conferencia::Inalcancavel:
                return aguardaConsulta(numero);
            case Conferencia::NaoConsta:
                // The authority may hold it still: the sale goes on with the next number.
                log("NFC-e " + std::to_string(numero) +
                    " recebida pela SEFAZ e não encontrada na consulta (" + consultado +
                    "); numeração avançada.");
                app::AvancaNumeroNFCe(db_, caixa_, numero);
                esquecePendente();
                continue;
            case Conferencia::Desconhecida:
            case Conferencia::Ilegivel:
                break;
            }
            if (!monta(numero))
                return erroGeracao(numero);
        }

        // 7., 8.
        if (contingencia)
            return emiteOffline(numero);
        if (auto d = emiteOnline(numero, transmitido))
            return *d;
    }
    return falha("NFC-e não emitida após " + std::to_string(EmissorNFCe::kTentativas) + " tentativas.");
}

} // namespace

// The note of a key as the component files it in one of the till's folders.
std::string ArquivoDaChave(dfe::TFscNFe &nfce, const std::string &pasta, const std::string &chave) {
    auto &arq = nfce.Configuracoes().Arquivos();
    const std::string antes = arq.PathNFe;
    arq.PathNFe = pasta;
    std::string dir;
    try {
        const int ano = 2000 + std::stoi(chave.substr(2, 2));
        const int mes = std::stoi(chave.substr(4, 2));
        dir = arq.GetPathNFe(base::CodificarDataHora(ano, mes, 1), chave.substr(6, 14), "", 65);
    } catch (...) {
        arq.PathNFe = antes;
        throw;
    }
    arq.PathNFe = antes;
    return base::CaminhoComBarra(dir) + chave + "-nfe.xml";
}

DocumentoEmitido EmissorNFCe::EmiteNFCe(const Cupom &cupom, const AjustesEmissao &ajustes,
                                        PortaEmissao &porta, ContingenciaNFCe &contingencia,
                                        LeituraEmissao &leitura) {
    Emissao emissao(ctx_, *this, cupom, ajustes, porta, contingencia, leitura);
    try {
        DocumentoEmitido d = emissao.Executar();
        // What the emission wrote without going on to a note stands, as it would have on its own.
        leitura.encerrar();
        if (d.sucesso)
            porta.AguardaNota(0);
        d.definitivo = emissao.Denegada();
        return d;
    } catch (const std::exception &ex) {
        ctx_.logs.LogDisplay(std::string("Emissão da NFC-e abortada: ") + ex.what());
        porta.LiberaEntrada();
        DocumentoEmitido d;
        d.erro = ex.what();
        return d;
    }
}

DocumentoEmitido EmissorNFCe::Emitir(const Cupom &cupom, const AjustesEmissao &ajustes, PortaEmissao &porta) {
    app::Tfrmmodulo &modulo = *ctx_.frmmodulo;
    LeituraEmissao leitura(modulo.Local());
    modulo.ConfigurarNFCe();
    // Month folders follow the note's own date, as its access key does.
    modulo.FSCNFCe->Configuracoes().Arquivos().EmissaoPathNFe = true;
    ContingenciaNFCe contingencia = ajustes.Contingencia;
    DocumentoEmitido d = EmiteNFCe(cupom, ajustes, porta, contingencia, leitura);
    if (!d.sucesso && ajustes.ModuloAtivo && !d.erroGeracao && !d.definitivo) {
        // The order module waits for a note: contingency is forced, and the note issued once more.
        contingencia.ForcaContingencia = true;
        IniciaPeriodo(contingencia, porta.Agora());
        d = EmiteNFCe(cupom, ajustes, porta, contingencia, leitura);
        if (!d.sucesso)
            d.mensagemNota = kErroGrave;
    }
    porta.GuardaContingencia(contingencia);
    return d;
}

void EmissorNFCe::Imprimir(const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) {
    if (!impressao_) {
        ctx_.logs.Log("DANFC-e da NFC-e " + std::to_string(documento.numero) +
                      " não impresso: impressão não configurada.");
        return;
    }
    if (ctx_.frmmodulo)
        impressao_(*ctx_.frmmodulo->FSCNFCe, documento, opcoes);
}

EnvioContingencia EnviarNFCeContingencia(app::Tfrmmodulo &modulo, platform::db::Conexao &local, int codCaixa,
                                         const std::string &codigoCupom) {
    EnvioContingencia r;
    Query q(local, "select CODIGO, NFCE_NUM, CHAVE_NFCE, CHAVE_NFCE_OFF from CUPOM where CODIGO = :CODIGO "
                   "and COD_CAIXA = :CAIXA and OFFLINE = 1");
    q.bind(":CODIGO", codigoCupom).bind(":CAIXA", codCaixa).exec();
    if (!q.next()) {
        r.mensagem = "Não Existe notas em offline!";
        return r;
    }
    const std::string arquivo = platform::os::NormalizarCaminho(base::Aparar(q.texto("CHAVE_NFCE_OFF")));
    modulo.ConfigurarNFCe();
    auto &nfce = *modulo.FSCNFCe;
    nfce.Configuracoes().Arquivos().EmissaoPathNFe = true;
    const std::string pastaContingencia = Parametro(modulo, codCaixa, "NFCE_PASTA_CONTINGENCIAS");
    const std::string pastaTransmitidas = Parametro(modulo, codCaixa, "NFCE_PASTA_TRANSMITIDAS");
    const std::string pastaValidadas = Parametro(modulo, codCaixa, "NFCE_PASTA_VALIDADAS");
    // The stored path names a file of this till's contingency folder, nothing else.
    std::error_code erro;
    const fs::path canonico = fs::weakly_canonical(arquivo, erro);
    const fs::path base = fs::weakly_canonical(platform::os::NormalizarCaminho(pastaContingencia), erro);
    const auto rel = canonico.lexically_relative(base);
    if (pastaContingencia.empty() || rel.empty() || *rel.begin() == "..") {
        r.mensagem = "Arquivo da NFC-e fora da pasta de contingência: " + arquivo;
        return r;
    }

    auto &notas = nfce.NotasFiscais();
    notas.Clear();
    notas.LoadFromFile(canonico.string());
    const std::string chave = notas.Items(0).NumID();
    std::string mensagemEnvio;
    try {
        // As it stands: the note's signature, key and printed QR code are the customer's.
        nfce.WebServices().Envia(1, false, false);
    } catch (const std::exception &ex) {
        mensagemEnvio = ex.what();
    }
    auto gravar = [&](const std::string &chaveFinal, const std::string &protocolo) {
        // Filed as an online note is: the transmitted copy is the one a cancellation loads.
        nfce.Configuracoes().Arquivos().PathNFe = pastaTransmitidas;
        notas.Items(0).GravarXML();
        nfce.Configuracoes().Arquivos().PathNFe = pastaValidadas;
        notas.Items(0).GravarXML();
        Query(local, "update CUPOM set OFFLINE = 3, NFCE_PROTOCOLO = :PROTOCOLO, CHAVE_NFCE = :CHAVE "
                     "where CODIGO = :CODIGO")
            .bind(":PROTOCOLO", protocolo)
            .bind(":CHAVE", chaveFinal)
            .bind(":CODIGO", codigoCupom)
            .exec();
        r.enviada = true;
        r.mensagem = "Nota Fiscal: OK";
    };
    // A sale cancelled at the till: its note, once authorised, is cancelled at the authority too.
    const auto cancelaSeCancelada = [&] {
        Query c(local, "select CANCELADO from CUPOM where CODIGO = :CODIGO");
        c.bind(":CODIGO", codigoCupom).exec();
        if (!c.next() || c.inteiro("CANCELADO") != 1)
            return;
        std::string mensagem;
        r.cancelamentoPendente = !EnviarCancelamentoPendente(modulo, local, codigoCupom, mensagem);
        r.mensagem += "\r\n" + mensagem;
    };
    try {
        auto &consulta = nfce.WebServices().Consulta();
        consulta.SetNFeChave(chave);
        consulta.Executar();
        if (notas.Items(0).Autorizada()) {
            gravar(chave, notas.Items(0).NFe().procNFe.nProt);
            cancelaSeCancelada();
            return r;
        }
        r.mensagem = std::to_string(consulta.cStat()) + " - " + consulta.XMotivo();
    } catch (const std::exception &ex) {
        r.mensagem = std::string("Erro ao Processar: ") + ex.what();
    }
    // The number authorised under another key: the till's note of that key is the sale's.
    const std::string outra = OutraChave(mensagemEnvio, chave);
    if (!outra.empty()) {
        try {
            const NotaConsultada c = ConsultaNotaEmDisco(nfce, {pastaTransmitidas, pastaContingencia}, outra);
            if ((c.cStat == 100 || c.cStat == 150) && notas.Count() > 0 && notas.Items(0).Autorizada()) {
                gravar(outra, notas.Items(0).NFe().procNFe.nProt);
                cancelaSeCancelada();
                return r;
            }
        } catch (const std::exception &ex) {
            r.mensagem = std::string("Erro ao Processar: ") + ex.what();
        }
    }
    if (!mensagemEnvio.empty())
        r.mensagem = "Erro ao Enviar nota em contingencia: " + mensagemEnvio + "\r\n" + r.mensagem;
    return r;
}

bool EnviarCancelamentoPendente(app::Tfrmmodulo &modulo, platform::db::Conexao &local,
                                const std::string &codigoCupom, std::string &mensagem) {
    Query q(local, "select CHAVE_NFCE, DATA, COD_SUP_AUT from CUPOM where CODIGO = :CODIGO and CANCELADO = 1 "
                   "and OFFLINE = 3 and (NFCE_CANCELADA is null or NFCE_CANCELADA <> 'S')");
    q.bind(":CODIGO", codigoCupom).exec();
    if (!q.next()) {
        mensagem = "Cancelamento pendente não encontrado.";
        return false;
    }
    // Who authorised the cancellation at the till stays its authoriser.
    PedidoCancelamentoNFCe pedido{codigoCupom, base::Aparar(q.texto("CHAVE_NFCE")), q.value("DATA").toDate(),
                                  kJustificativaVendaCancelada};
    if (!q.isNull("COD_SUP_AUT"))
        pedido.supervisor = static_cast<int>(q.inteiro("COD_SUP_AUT"));
    CancelamentoNFCeComponente componente(modulo, modulo.Variaveis());
    const ResultadoCancelamentoNFCe r = CancelaNFCe(componente, local, pedido);
    using Desfecho = ResultadoCancelamentoNFCe::Desfecho;
    switch (r.desfecho) {
    case Desfecho::Cancelado:
        mensagem = "Cancelamento de NF-e homologado";
        return true;
    case Desfecho::NaoGravado:
        mensagem = "Cancelamento pendente: registrado na SEFAZ e não gravado: " + r.erroGravacao;
        return false;
    case Desfecho::Recusado:
        mensagem =
            "Cancelamento pendente: " + std::to_string(CStatRecusa(r.resposta)) + " - " + r.resposta.xMotivo;
        return false;
    case Desfecho::SemConfirmacao:
        mensagem = "Cancelamento pendente: " + std::to_string(r.resposta.cStatEvento) + " - " +
                   r.resposta.xMotivo + " (consulta sem confirmação)";
        return false;
    case Desfecho::NaoEnviado:
        break;
    }
    mensagem = "Cancelamento pendente: " + r.resposta.erro;
    return false;
}

} // namespace zv::sale
