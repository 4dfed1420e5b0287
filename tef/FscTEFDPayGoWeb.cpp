/*
 * Carries out each TEF operation as a transaction on the PayGo Web client held in api_.
 * FazerRequisicao turns the operation into "code=value" parameters, opens the transaction and
 * starts a fresh response; ContinuarRequisicao must follow, running the transaction and filling
 * that response. An approved operation then goes to ProcessarResposta or, for CRT and CHQ, to
 * ProcessarRespostaPagamento, while a refused one stops there. Confirmations and reversals meet in
 * confirmar, which looks up the transaction's own references. At start,
 * VerificarTransacoesPendentesClass settles what was left in backup files. These steps share
 * Resp(), which a new request clears.
 */
#include "tef/FscTEFDPayGoWeb.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"
#include "tef/FscTEFD.h"
#include "tef/FscTEFPayGoComum.h"

namespace zv::tef {

namespace {

// Status codes handed to FinalizarTransacao: the CNF ones confirm a transaction, the REV ones undo
// it. VerificarTransacoesPendentesClass tells the groups apart by comparing with both CNF codes,
// so a further confirming code has to be added there too.
constexpr uint32_t PWCNF_CNF_AUTO = 289, PWCNF_CNF_MANU_AUT = 12833, PWCNF_REV_MANU_AUT = 12849,
                   PWCNF_REV_PWR_AUT = 536881, PWCNF_REV_FISC_AUT = 602417;

// Item codes of the client, written on the left of each "code=value" parameter. CNC also reads
// some of them back from the response, whose fields carry the same numbers.
enum : uint16_t {
    PWINFO_CURREXP = 39,
    PWINFO_TOTAMNT = 37,
    PWINFO_CURRENCY = 38,
    PWINFO_FISCALREF = 40,
    PWINFO_CARDTYPE = 41,
    PWINFO_AUTHSYST = 53,
    PWINFO_VIRTMERCH = 54,
    PWINFO_AUTMERCHID = 56,
    PWINFO_FINTYPE = 59,
    PWINFO_TRNORIGDATE = 87,
    PWINFO_TRNORIGNSU = 88,
    PWINFO_TRNORIGAMNT = 96,
    PWINFO_TRNORIGAUTH = 98,
    PWINFO_TRNORIGREQNUM = 114,
    PWINFO_TRNORIGTIME = 115,
    PWINFO_TRNORIGLOCREF = 120,
    PWINFO_TRNORIGAUTHCODE = 254,
};

// Whole cents of an amount: rounded to two decimals of a cent first, so 10.00 never becomes 999.
int64_t centavos(double valor) {
    // The truncation drops what is left below a cent: 1.239 becomes 12390, then 123.9, then 123.
    // Multiplying 0.29 by 100 directly gives slightly less than 29, which would truncate to 28;
    // here it passes through 2900 and stays 29.
    return static_cast<int64_t>(std::trunc(std::round(valor * 10000.0) / 100.0));
}

std::string parametro(uint16_t codigo, const std::string &valor) {
    return std::to_string(codigo) + "=" + valor;
}

} // namespace

void TFscTEFDRespPayGoWeb::ConteudoToProperty() {
    ConteudoToPropertyPayGoWeb(*this, *redes_);
}

// The table pointer is settled before the response is created at the end, because the response
// keeps it. The callbacks capture this manager, so the client must not outlive it.
TFscTEFDPayGoWeb::TFscTEFDPayGoWeb(TFscTEFDDono &AOwner, base::TFscThreadTimer::TExecutor Executor,
                                   TFscTEFPayGoTabelaRedes *Redes)
    : TFscTEFDClass(AOwner), redesProprias_(Redes ? nullptr : std::make_unique<TFscTEFPayGoTabelaRedes>()),
      redes_(Redes ? Redes : redesProprias_.get()),
      api_(std::make_unique<TFscTEFPGWebAPI>(std::move(Executor))) {
    api_->OnGravarLog = [this](const std::string &linha, bool &tratado) {
        GravaLog(linha);
        tratado = true;
    };
    // The client asks here about a transaction the host still holds open; Status is a reference,
    // so the decision travels back through it.
    api_->OnAvaliarTransacaoPendente = [this](uint32_t &Status, const std::string &r, const std::string &l,
                                              const std::string &e, const std::string &v,
                                              const std::string &a) {
        avaliarTransacaoPendenteHost(Status, r, l, e, v, a);
    };
    // Only an owner that is a TFscTEFD can show the code; with another kind of owner it is
    // dropped.
    api_->OnExibeQRCode = [this](const std::string &Dados) {
        if (auto *componente = dynamic_cast<TFscTEFD *>(&Owner()))
            componente->DoExibeQRCode(Dados);
    };
    // No files are exchanged and no manager program is started, so the base class gets empty names
    // for them.
    SetArqReq("");
    SetArqResp("");
    SetArqSTS("");
    SetArqTemp("");
    SetGPExeName("");
    SetTipo(gpPayGoWeb);
    Name = "PayGoWeb";
    SetResp(std::make_unique<TFscTEFDRespPayGoWeb>(*redes_));
}

TFscTEFDPayGoWeb::~TFscTEFDPayGoWeb() {
    // The client's idle timer stops before anything it may call goes away.
    api_.reset();
}

// The requested type is ignored: each response made here is a PayGo Web one, able to read this
// client's items with the shared networks table.
std::unique_ptr<TFscTEFDResp> TFscTEFDPayGoWeb::CriarResposta(TFscTEFDTipo) const {
    return std::make_unique<TFscTEFDRespPayGoWeb>(*redes_);
}

// --- The request and its response ---------------------------------------------------------------------

void TFscTEFDPayGoWeb::FazerRequisicao(uint16_t Operacao, const std::string &AHeader,
                                       const std::vector<std::string> &Parametros, int Moeda,
                                       const std::string &Documento, double Valor) {
    GravaLog(fmt::format("FazerRequisicao: Oper:{}, Header:{}, Valor:{:.2f}, Documento:{}",
                         NomePWOPER(static_cast<uint8_t>(Operacao)), AHeader, Valor, Documento));
    // This has to run while Resp() still holds the previous card's transaction; further down it is
    // cleared for the new one.
    if (EhPagamento(AHeader) && Owner().MultiplosCartoes())
        ConfirmarTransacoesAnteriores();

    Req().Clear();
    Req().SetHeader(AHeader);
    Req().SetDocumentoVinculado(Documento);
    Req().SetValorTotal(Valor);

    std::vector<std::string> parametros;
    // Without an amount none of the three items is sent, the currency included. For 10.50 the
    // first two become "39=2" and "37=1050": an amount in cents, with its two decimals declared.
    if (Valor > 0) {
        parametros.push_back(parametro(PWINFO_CURREXP, "2"));
        parametros.push_back(parametro(PWINFO_TOTAMNT, std::to_string(centavos(Valor))));
        parametros.push_back(parametro(PWINFO_CURRENCY, std::to_string(MoedaParaCodigoISO(Moeda))));
    }
    if (!Documento.empty())
        parametros.push_back(parametro(PWINFO_FISCALREF, base::Aparar(Documento)));
    parametros.insert(parametros.end(), Parametros.begin(), Parametros.end());
    // The transaction is opened before the response is cleared, so an exception here leaves the
    // previous response and IDSeq as they were.
    api_->IniciarTransacao(static_cast<uint8_t>(Operacao), &parametros);

    Resp().Clear();
    ++IDSeq;
    // A request without a document is identified by its sequence number: if IDSeq goes from 41 to
    // 42, both 899-101 and 899-102 receive "42".
    const std::string documento = Documento.empty() ? std::to_string(IDSeq) : Documento;
    Resp().Conteudo.GravaInformacao(899, 100, AHeader);
    Resp().Conteudo.GravaInformacao(899, 101, std::to_string(IDSeq));
    Resp().Conteudo.GravaInformacao(899, 102, documento);
    Resp().TipoGP = gpPayGoWeb;
}

// The response is filled for refused transactions as well, so the caller can still read the
// result; only the return value tells approval.
bool TFscTEFDPayGoWeb::ContinuarRequisicao() {
    const bool aprovada = api_->ExecutarTransacao();
    auto &dados = api_->DadosDaTransacao();
    // The results are fetched only when running the transaction has not already left them in the
    // client.
    if (dados.Count() == 0)
        api_->ObterDadosDaTransacao();
    for (const auto &[nome, valor] : dados.Itens()) {
        // Only names that are plain numbers can become response fields. The limit of five
        // characters keeps std::stoi within range, 99999 being the largest value it can meet.
        if (nome.empty() || nome.size() > 5 || !base::TextoSoDigitos(nome))
            continue;
        Resp().Conteudo.GravaInformacao(std::stoi(nome), 0, valor);
    }
    Resp().ViaClienteReduzida = Owner().ImprimirViaClienteReduzida();
    Resp().ConteudoToProperty();
    return aprovada;
}

// --- Start and end -------------------------------------------------------------------------------------

void TFscTEFDPayGoWeb::Inicializar() {
    // A second call does nothing, so the pending transactions are not gone through again while the
    // manager is active.
    if (Inicializado())
        return;
    if (auto *componente = dynamic_cast<TFscTEFD *>(&Owner())) {
        api_->SetSoftwareHouse(componente->Identificacao.SoftwareHouse());
        api_->SetNomeAplicacao(componente->Identificacao.NomeAplicacao());
        api_->SetVersaoAplicacao(componente->Identificacao.VersaoAplicacao());
        api_->SuportaDesconto = componente->SuportaDesconto;
        api_->SuportaSaque = componente->SuportaSaque;
        api_->ImprimeViaClienteReduzida = componente->ImprimirViaClienteReduzida();
    }
    // The client has to be ready before the pending check, which may confirm, reverse or cancel
    // through it. The manager is marked as initialized only after that check, so an exception on
    // the way leaves it unmarked and a later call starts over.
    api_->SetInicializada(true);
    GravaLog(Name + " Inicializado " + Name);
    VerificarTransacoesPendentesClass(true);
    MarcarInicializado(true);
}

void TFscTEFDPayGoWeb::DesInicializar() {
    api_->SetInicializada(false);
    TFscTEFDClass::DesInicializar();
}

void TFscTEFDPayGoWeb::AtivarGP() {
    throw EFscTEFDErro("AtivarGP não se aplica a " + Name);
}

// Works in two passes: the first orders the backup files, the second settles each one and reports
// the outcome. The argument is not used, so the fiscal document has no say here.
void TFscTEFDPayGoWeb::VerificarTransacoesPendentesClass(bool) {
    Owner().RespostasPendentes().Clear();

    // Transactions not yet confirmed, cancellations and administrative ones first.
    std::vector<std::string> frente, fundo;
    const std::vector<std::string> arquivos = ArquivosDeBackup();
    // Walking backwards and inserting at the front keeps the original order within each group.
    // With files a, b and c, of which only b was already confirmed, the result is a, c, b.
    for (auto it = arquivos.rbegin(); it != arquivos.rend(); ++it) {
        // A file that cannot be read keeps this value and goes in the first group; the second pass
        // tries it again and reports the error.
        bool antes = true;
        try {
            Resp().LeArquivo(*it);
            antes = Resp().Header == "CNC" || Resp().Header == "ADM" || !Resp().CNFEnviado();
        } catch (const std::exception &e) {
            GravaLog(Name + " VerificarTransacoesPendentesClass: Erro: " + e.what());
        }
        (antes ? frente : fundo).insert((antes ? frente : fundo).begin(), *it);
    }
    frente.insert(frente.end(), fundo.begin(), fundo.end());

    TFscTEFDRespostasPendentes confirmadas, canceladas;
    std::string textoConfirmadas, textoCanceladas;
    for (const std::string &arquivo : frente) {
        std::error_code ec;
        // The file may have gone since the list was made. The error code overload does not throw,
        // and a failed check counts as a missing file.
        if (!std::filesystem::exists(arquivo, ec))
            continue;
        try {
            Resp().LeArquivo(arquivo);
            Resp().SetArqBackup(arquivo);
            // A response that needs no confirmation skips all of this and only has its backup
            // deleted.
            if (Resp().Confirmar) {
                // The setting gives the default decision; the handler below may replace it before
                // anything is sent.
                uint32_t status = ConfirmarTransacoesPendentes() ? PWCNF_CNF_MANU_AUT : PWCNF_REV_PWR_AUT;
                if (OnAvaliarTransacaoPendente) {
                    const std::string msg = fmt::format(
                        "Transação Pendente.\r\n{}\r\nR$ {}\r\n{}\r\nNSU: {} - Autorização: {}",
                        base::FormatarDataHora("DD/MM/YYYY hh:nn:ss", Resp().DataHoraTransacaoLocal),
                        base::FormatarValorBr(Resp().ValorTotal, ",0.00"), Resp().Rede, Resp().NSU,
                        Resp().CodigoAutorizacaoTransacao);
                    OnAvaliarTransacaoPendente(status, msg, Resp());
                }
                // Only these two codes count as confirmed, whichever way the status was chosen.
                bool confirmada = status == PWCNF_CNF_AUTO || status == PWCNF_CNF_MANU_AUT;
                // The copy is taken before CNC can run, because a cancellation clears Resp() and
                // fills it with its own result. The report further down needs the original
                // transaction.
                auto copia = CriarResposta(Tipo());
                copia->Assign(Resp());
                // An unconfirmed transaction gets the chosen status, whether that confirms or
                // reverses it. One whose confirmation was already sent needs nothing more if it is
                // to stand; otherwise it takes a cancellation transaction of its own.
                if (confirmada || !Resp().CNFEnviado()) {
                    if (!Resp().CNFEnviado())
                        confirmar(status, Resp().Rede, Resp().NSU, Resp().Finalizacao);
                } else if (!CNC()) {
                    // Not undone at the host: it stands, so the till reports it as confirmed.
                    confirmada = true;
                }
                // A transaction without an NSU still goes into the list for the host's handler,
                // but adds no line to the message.
                const std::string nsu = base::Aparar(copia->NSU);
                if (!nsu.empty())
                    (confirmada ? textoConfirmadas : textoCanceladas) += nsu + "\r\n";
                (confirmada ? confirmadas : canceladas).Add(std::unique_ptr<TFscTEFResp>(std::move(copia)));
            }
            // Deleting comes last: an exception in any step above skips it and keeps the backup.
            ApagarArquivo(arquivo);
        } catch (const std::exception &e) {
            // The backup stays, so the next start deals with this transaction again; the others go on.
            GravaLog(Name + " VerificarTransacoesPendentesClass: Erro: " + e.what());
            auto r = CriarResposta(Tipo());
            r->Assign(Resp());
            r->SetArqBackup(arquivo);
            AvisarTransacaoNaoFinalizada(*r, "VerificarTransacoesPendentesClass", e.what());
        }
    }
    // Leaves no recovered transaction as the current one, which the CNF, NCN and CNC without
    // arguments would otherwise act on.
    Resp().Clear();

    auto *componente = dynamic_cast<TFscTEFD *>(&Owner());
    // A handler of the host replaces the message and receives the full list; without one, the
    // message appears only if at least one NSU was collected.
    if (confirmadas.Count() > 0) {
        if (componente && componente->OnDepoisConfirmarTransacoes)
            componente->OnDepoisConfirmarTransacoes(confirmadas);
        else if (!textoConfirmadas.empty())
            Owner().DoExibeMsg(opmOK,
                               "Transação TEF Confirmada.\r\nFavor reimprimir último Comprovante.\r\n" +
                                   textoConfirmadas);
    }
    if (canceladas.Count() > 0) {
        if (componente && componente->OnDepoisCancelarTransacoes)
            componente->OnDepoisCancelarTransacoes(canceladas);
        else if (!textoCanceladas.empty())
            Owner().DoExibeMsg(opmOK, "Transação TEF Cancelada.\r\n" + textoCanceladas);
    }
}

// Answers the client about a transaction pending at the host. The setting gives the default, which
// stands when no handler is assigned.
void TFscTEFDPayGoWeb::avaliarTransacaoPendenteHost(uint32_t &Status, const std::string &,
                                                    const std::string &pszLocRef,
                                                    const std::string &pszExtRef, const std::string &,
                                                    const std::string &pszAuthSyst) {
    Status = ConfirmarTransacoesPendentes() ? PWCNF_CNF_MANU_AUT : PWCNF_REV_MANU_AUT;
    if (!OnAvaliarTransacaoPendente)
        return;
    // The host's pending transaction, not the one running: the host decides by its own references.
    TFscTEFDRespPayGoWeb pendente(*redes_);
    // The external reference takes the place of the NSU and the local one that of Finalizacao, the
    // same pairing confirmar uses. This response is a local object, so a handler must not keep a
    // reference to it.
    pendente.NSU = pszExtRef;
    pendente.Finalizacao = pszLocRef;
    OnAvaliarTransacaoPendente(
        Status, fmt::format("Transação Pendente.\r\n{}\r\nNSU: {}", pszAuthSyst, pszExtRef), pendente);
}

// --- Operations ----------------------------------------------------------------------------------------

void TFscTEFDPayGoWeb::ATV() {
    FazerRequisicao(OperacaoATV, "ATV", {});
    if (ContinuarRequisicao())
        ProcessarResposta();
}

bool TFscTEFDPayGoWeb::ADM() {
    FazerRequisicao(OperacaoADM, "ADM", {});
    const bool ok = ContinuarRequisicao();
    if (ok)
        ProcessarResposta();
    return ok;
}

bool TFscTEFDPayGoWeb::CRT(double Valor, const std::string &IndiceFPG_ECF,
                           const std::string &DocumentoVinculado, int Moeda) {
    // An amount of zero skips the validation, and FazerRequisicao then sends no amount either.
    if (Valor != 0)
        ValidarPagamento(Valor);
    FazerRequisicao(OperacaoCRT, "CRT", {}, Moeda, DocumentoVinculado, Valor);
    if (ContinuarRequisicao())
        return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    return false;
}

// Only the amount and the document are used. The cheque's own data, such as bank, account and
// number, are accepted to fit the interface and ignored.
bool TFscTEFDPayGoWeb::CHQ(double Valor, const std::string &IndiceFPG_ECF,
                           const std::string &DocumentoVinculado, const std::string &, char,
                           const std::string &, TDateTime, const std::string &, const std::string &,
                           const std::string &, const std::string &, const std::string &, const std::string &,
                           const std::string &, const std::string &) {
    if (Valor != 0)
        ValidarPagamento(Valor);
    FazerRequisicao(OperacaoCHQ, "CHQ", {}, 0, DocumentoVinculado, Valor);
    if (ContinuarRequisicao())
        return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    return false;
}

// Unlike CRT, the amount is not passed to ValidarPagamento, and an approval goes through
// ProcessarResposta, not the payment path.
bool TFscTEFDPayGoWeb::PRE(double Valor, const std::string &DocumentoVinculado, int Moeda) {
    FazerRequisicao(OperacaoPRE, "PRE", {}, Moeda, DocumentoVinculado, Valor);
    const bool ok = ContinuarRequisicao();
    if (ok)
        ProcessarResposta();
    return ok;
}

bool TFscTEFDPayGoWeb::CNC() {
    // The other overload takes references and clears Resp() while it runs, so the texts are copied
    // instead of bound to its fields.
    const std::string rede = Resp().Rede, nsu = Resp().NSU, autorizacao = Resp().CodigoAutorizacaoTransacao;
    return CNC(rede, nsu, Resp().DataHoraTransacaoLocal, Resp().ValorTotal, autorizacao);
}

bool TFscTEFDPayGoWeb::CNC(const std::string &Rede, const std::string &NSU, TDateTime DataHoraTransacao,
                           double Valor, const std::string &CodigoAutorizacaoTransacao) {
    // These items point at the original transaction. One made on 5 March 2024 at 14:07:09 gives
    // "87=050324" and "115=140709"; in the time format nn stands for minutes.
    std::vector<std::string> p = {
        parametro(PWINFO_AUTHSYST, Rede),
        parametro(PWINFO_TRNORIGNSU, NSU),
        parametro(PWINFO_TRNORIGDATE, base::FormatarDataHora("DDMMYY", DataHoraTransacao)),
        parametro(PWINFO_TRNORIGTIME, base::FormatarDataHora("hhnnss", DataHoraTransacao)),
        parametro(PWINFO_TRNORIGAMNT, std::to_string(centavos(Valor))),
    };
    if (!CodigoAutorizacaoTransacao.empty()) {
        p.push_back(parametro(PWINFO_TRNORIGAUTH, CodigoAutorizacaoTransacao));
        p.push_back(parametro(PWINFO_TRNORIGAUTHCODE, CodigoAutorizacaoTransacao));
    }
    // More references can be added only if the current response is the transaction being
    // cancelled. They must be read before FazerRequisicao, which clears it.
    const TFscTEFDResp &atual = Resp();
    // Amounts are compared in cents, so tiny floating-point differences do not matter. The date
    // and time must be identical: a value retyped without its seconds does not match, and the
    // cancellation goes out with the basic items alone.
    if (atual.Rede == Rede && atual.NSU == NSU && centavos(atual.ValorTotal) == centavos(Valor) &&
        atual.DataHoraTransacaoLocal == DataHoraTransacao) {
        p.push_back(parametro(PWINFO_TRNORIGLOCREF, atual.Finalizacao));
        p.push_back(parametro(PWINFO_TRNORIGREQNUM, std::to_string(atual.NumeroLoteTransacao)));
        for (uint16_t codigo : {PWINFO_CARDTYPE, PWINFO_VIRTMERCH, PWINFO_AUTMERCHID, PWINFO_FINTYPE}) {
            const std::string v =
                base::Aparar(const_cast<TFscTEFDResp &>(atual).LeInformacao(codigo, 0).AsString());
            if (!v.empty())
                p.push_back(parametro(codigo, v));
        }
    }
    // The amount goes out twice, as the amount of this operation and, in the list above, as that
    // of the original. With no document, the sequence number identifies the response.
    FazerRequisicao(OperacaoCNC, "CNC", p, 0, "", Valor);
    const bool ok = ContinuarRequisicao();
    if (ok)
        ProcessarResposta();
    return ok;
}

// Does nothing, without an error, when the current response needs no confirmation; NCN follows the
// same rule.
void TFscTEFDPayGoWeb::CNF() {
    if (Resp().Confirmar)
        TFscTEFDClass::CNF();
}

void TFscTEFDPayGoWeb::NCN() {
    if (Resp().Confirmar)
        TFscTEFDClass::NCN();
}

void TFscTEFDPayGoWeb::CNF(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
                           const std::string &) {
    GravaLog(Name + " CNF: Rede: " + Rede + " NSU: " + NSU);
    confirmar(PWCNF_CNF_AUTO, Rede, NSU, Finalizacao);
}

void TFscTEFDPayGoWeb::NCN(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
                           double, const std::string &) {
    GravaLog(Name + " NCN: Rede: " + Rede + " NSU: " + NSU);
    confirmar(PWCNF_REV_FISC_AUT, Rede, NSU, Finalizacao);
}

void TFscTEFDPayGoWeb::confirmar(uint32_t Status, const std::string &Rede, const std::string &NSU,
                                 const std::string &Finalizacao) {
    // Each transaction is confirmed with its own references: those of the pending response of that network
    // and NSU, or of the current response when it is that one.
    auto mesma = [&](const TFscTEFResp &r) {
        // An empty Finalizacao matches any, so the first pending response with that network and
        // NSU is taken.
        return r.Rede == Rede && r.NSU == NSU && (Finalizacao.empty() || r.Finalizacao == Finalizacao);
    };
    const TFscTEFResp *alvo = nullptr;
    for (const auto &r : Owner().RespostasPendentes())
        if (mesma(*r)) {
            alvo = r.get();
            break;
        }
    if (!alvo && mesma(Resp()))
        alvo = &Resp();
    // When no response matches, the caller's values are sent as they are, with the request number
    // and the establishment left empty.
    if (alvo)
        api_->FinalizarTransacao(Status, std::to_string(alvo->NumeroLoteTransacao), alvo->Finalizacao,
                                 alvo->NSU, alvo->Estabelecimento, alvo->Rede);
    else
        api_->FinalizarTransacao(Status, "", Finalizacao, NSU, "", Rede);
}

// Turns the requested kind of data into the client's numeric code, by letter or as digits, and
// captures it on the PIN pad. Anything not recognized leaves the code at 0, which fits no range
// below and raises the error.
bool TFscTEFDPayGoWeb::CDP(const std::string &EntidadeCliente, std::string &Resposta) {
    int id = 0;
    if (EntidadeCliente == "F")
        id = 7;
    else if (EntidadeCliente == "X")
        id = 3;
    else if (EntidadeCliente == "J")
        id = 13;
    else if (const std::string e = base::Aparar(EntidadeCliente);
             !e.empty() && e.size() <= 5 && base::TextoSoDigitos(e))
        id = std::stoi(e);

    // Each row gives a span of codes and the shortest and longest entry allowed. "F" becomes 7 and
    // requires exactly 11 characters, "J" becomes 13 and requires 14, while "9" accepts 5 to 11.
    // The spans do not overlap, so at most one row matches.
    struct Faixa {
        int de, ate, minimo, maximo;
    };
    constexpr Faixa faixas[] = {{1, 2, 2, 2},   {3, 4, 8, 9},   {5, 6, 10, 11}, {7, 8, 11, 11},
                                {9, 10, 5, 11}, {11, 11, 4, 4}, {12, 12, 3, 5}, {13, 14, 14, 14}};
    const Faixa *faixa = nullptr;
    for (const Faixa &f : faixas)
        if (id >= f.de && id <= f.ate)
            faixa = &f;
    if (!faixa)
        throw EFscTEFDErro(
            fmt::format("Captura Tipo: {} não suportada por: {}", EntidadeCliente, ClassName()));
    // The narrowing casts lose nothing, since a code that found a row is at most 14 and so are the
    // lengths.
    Resposta = api_->ObterDadoPinPad(static_cast<uint16_t>(id), static_cast<uint8_t>(faixa->minimo),
                                     static_cast<uint8_t>(faixa->maximo), 30);
    return !Resposta.empty();
}

void TFscTEFDPayGoWeb::ExibirMensagemPinPad(const std::string &MsgPinPad) {
    api_->ExibirMensagemPinPad(MsgPinPad);
}

} // namespace zv::tef
