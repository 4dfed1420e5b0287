/*
 * Talks to a card payment manager by exchanging files: a request goes out as arqReq_, the manager
 * acknowledges it in arqSTS_ and leaves its answer in arqResp_. An operation calls
 * IniciarRequisicao, fills req_ and calls FinalizarRequisicao, which publishes the file and waits
 * for the acknowledgement; LerRespostaRequisicao then waits for the matching answer and
 * FinalizarResposta clears up. The operations share req_, resp_ and the file names, so one request
 * runs at a time and whatever is needed from resp_ must be copied before the next starts.
 * Inicializar must come first, since IniciarRequisicao throws without it. Waiting, messages and
 * keyboard locking go through owner_.
 */
#include "tef/FscTEFDClass.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "fiscal/base/datahora.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "platform/os/ArquivoEntregue.h"
#include "platform/os/CodePage.h"
#include "tef/TEFMascara.h"

namespace zv::tef {

namespace {

using Relogio = std::chrono::steady_clock;

// Deletes without reporting failure, for places where an error is already on its way to the caller
// or the file is being thrown away anyway.
void apagarSemErro(const std::string &nome) {
    if (nome.empty())
        return;
    std::error_code ec;
    std::filesystem::remove(nome, ec);
}

// What stands under a manager's file name and is no regular file (a pipe, a device, a link) is no answer:
// it is thrown away unread, since opening a pipe would hold the till until someone writes to it.
std::string entradaIrregular(const std::string &nome) {
    // An empty result means a regular file or nothing at all, so callers still have to find out
    // whether the file exists; any other result describes what was removed.
    const auto tipo = platform::os::TipoDaEntrada(nome);
    if (tipo == platform::os::TipoEntrada::Comum || tipo == platform::os::TipoEntrada::Ausente)
        return {};
    apagarSemErro(nome);
    return platform::os::DescricaoEntrada(tipo);
}

// Seed for IDSeq, from 0 to 86399: at 10:15:30 it is 10 * 3600 + 15 * 60 + 30 = 36930. A till
// restarted later in the day thus begins at a different number, which helps tell its requests from
// files of the earlier run.
int segundosDesdeMeiaNoite() {
    const base::TPartesDataHora agora = base::DecodificarDataHora(base::DataHoraAtual());
    return agora.Hora * 3600 + agora.Minuto * 60 + agora.Segundo;
}

// Two decimals with a decimal comma and no thousands separator: 1234.5 gives "1234,50".
std::string valorBr(double v) {
    std::string s = fmt::format("{:.2f}", v);
    if (const size_t p = s.find('.'); p != std::string::npos)
        s[p] = ',';
    return s;
}

} // namespace

// The plain TFscTEFDResp set here has no header or trailer to compare, so
// VerificarRespostaRequisicao accepts it as it is.
TFscTEFDClass::TFscTEFDClass(TFscTEFDDono &AOwner)
    : IDSeq(segundosDesdeMeiaNoite()), owner_(AOwner), resp_(std::make_unique<TFscTEFDResp>()) {}

TFscTEFDClassTXT::TFscTEFDClassTXT(TFscTEFDDono &AOwner) : TFscTEFDClass(AOwner) {
    // Replaces the base response with the text one, which turns on the header, ID and trailer
    // checks in VerificarRespostaRequisicao.
    SetResp(std::make_unique<TFscTEFDRespTXT>());
}

void TFscTEFDClass::SetInicializado(bool v) {
    if (v)
        Inicializar();
    else
        DesInicializar();
}

void TFscTEFDClass::SetArqReq(const std::string &v) {
    arqReq_ = base::Aparar(v);
}
void TFscTEFDClass::SetArqTemp(const std::string &v) {
    arqTmp_ = base::Aparar(v);
}
void TFscTEFDClass::SetArqResp(const std::string &v) {
    arqResp_ = base::Aparar(v);
}
void TFscTEFDClass::SetArqSTS(const std::string &v) {
    arqSTS_ = base::Aparar(v);
}
void TFscTEFDClass::SetGPExeName(const std::string &v) {
    gpExeName_ = base::Aparar(v);
}

bool TFscTEFDClass::ArquivoExiste(const std::string &nome) {
    std::error_code ec;
    // The error_code form keeps an unreachable path from throwing; such a path counts as absent,
    // and so does an empty name.
    return !nome.empty() && std::filesystem::exists(nome, ec);
}

void TFscTEFDClass::ApagarArquivo(const std::string &nome) {
    if (!ArquivoExiste(nome))
        return;
    // Only the removal's own failure counts: the manager may write its next file under the same name
    // the moment this one is gone.
    std::error_code ec;
    std::filesystem::remove(nome, ec);
    // A removal error matters only while the file is still there; if something else deleted it
    // meanwhile, the goal is reached.
    if (ec && ArquivoExiste(nome))
        throw EFscTEFArquivo("Erro ao apagar o arquivo:\r\n" + nome);
}

void TFscTEFDClass::GravaLog(const std::string &AString, bool Traduz) {
    try {
        // Masking comes before both outlets, so neither the host's log event nor the file receives
        // the raw text. The file is written only when the host did not handle the line and ArqLOG
        // is set.
        std::string linha = MascararDadosSensiveis(Traduz ? base::TraduzirControles(AString) : AString);
        if (owner_.GravarLog(owner_.GPAtual(), linha))
            return;
        if (ArqLOG.empty())
            return;
        const std::string quando = base::FormatarDataHora("dd/mm hh:nn:ss:zzz", base::DataHoraAtual());
        base::GravarLinhaLog(ArqLOG, platform::os::Utf8ParaAnsi("-- " + quando + " - " + linha));
    } catch (...) {
        // A log that cannot be written never stops a card payment.
    }
}

std::unique_ptr<TFscTEFDResp> TFscTEFDClass::CriarResposta(TFscTEFDTipo) const {
    // The base version gives a text response whatever the kind; CNC uses it to hold a copy of the
    // current response.
    return std::make_unique<TFscTEFDRespTXT>();
}

void TFscTEFDClass::VerificaInicializado() {
    if (!inicializado_)
        throw EFscTEFDGPNaoInicializado("Gerenciador Padrão: " + Name + " não foi inicializado");
}

void TFscTEFDClass::Inicializar() {
    if (inicializado_)
        return;
    // Leftover request and status files are removed before anything is sent, so that an old
    // acknowledgement cannot be taken for a new one. The response file is kept for the check
    // below.
    ApagarArquivo(arqTmp_);
    ApagarArquivo(arqReq_);
    ApagarArquivo(arqSTS_);
    // Set before the steps below because VerificaAtivo sends an ATV, and IniciarRequisicao throws
    // while this flag is false.
    inicializado_ = true;
    GravaLog(Name + " Inicializado");

    // A response left by an earlier run: a failed or cancelled one is of no further use.
    if (ArquivoExiste(arqResp_)) {
        // The response is read only to look at its status. A file with any status other than "FF"
        // or "101" stays on disk, while resp_ is emptied either way so that nothing old remains in
        // memory.
        resp_->LeArquivo(arqResp_);
        const std::string status = base::Maiusculas(base::Aparar(resp_->LeInformacao(9, 0).AsString()));
        if (status == "FF" || status == "101")
            ApagarArquivo(arqResp_);
        resp_->Clear();
    }

    VerificarTransacoesPendentesClass(owner_.ConfirmarAntesDosComprovantes());
    VerificaAtivo();
}

void TFscTEFDClass::DesInicializar() {
    inicializado_ = false;
    GravaLog(Name + " DesInicializado");
}

void TFscTEFDClass::VerificaAtivo() {
    try {
        // Only a missing acknowledgement leads to starting the manager; other exceptions go
        // straight to the caller. The second ATV below is outside the try, so a manager that still
        // does not answer after being started ends in an exception, not in another attempt.
        ATV();
    } catch (const EFscTEFDGPNaoResponde &) {
        if (!AutoAtivarGP)
            throw;
        owner_.DoExibeMsg(opmOK, "O Gerenciador Padrão não está ativo e será ativado automaticamente!");
        AtivarGP();
        ATV();
    }
}

void TFscTEFDClass::AtivarGP() {
    if (gpExeName_.empty())
        throw EFscTEFDErro("Nome do executável do Gerenciador Padrão não definido");
    VerificaInicializado();
    GravaLog(Name + " AtivarGP: " + gpExeName_);

    // Started with an argument vector (no shell) and not waited for.
    if (base::ExecutarPrograma(gpExeName_, std::vector<std::string>{}, false) < 0)
        throw EFscTEFDErro("Erro ao executar o Gerenciador Padrão: " + gpExeName_);

    // The program was not waited for, so it gets this many milliseconds to come up before
    // VerificaAtivo sends the next ATV. The focus is fetched back afterwards, since the new
    // program may have taken it.
    std::this_thread::sleep_for(std::chrono::milliseconds(EsperaAtivacaoGP));
    owner_.RestaurarFocoAplicacao();
}

void TFscTEFDClass::IniciarRequisicao(const std::string &AHeader, int AID) {
    // The waits call the host through owner_, and host code could try to start another operation
    // from there. That would overwrite the req_, resp_ and files still in use, so it is refused.
    if (aguardandoResposta_)
        throw EFscTEFDErro("Requisição anterior não concluida");

    GravaLog(Name + " IniciarRequisicao: " + AHeader);
    VerificaInicializado();

    if (EhPagamento(AHeader) && owner_.MultiplosCartoes())
        ConfirmarTransacoesAnteriores();
    // ATV is left out because VerificaAtivo itself sends one and would otherwise call itself
    // without end. The check must also precede the clearing below: its ATV uses the same req_,
    // resp_ and files, and would wipe a request already begun.
    if (AHeader != "ATV")
        VerificaAtivo();

    owner_.SetEstadoReq(reqIniciando);
    req_.Clear();
    resp_->Clear();
    // Nothing from an earlier exchange may survive, because the waits look only for the existence
    // of a file and would stop at once on an old one.
    ApagarArquivo(arqTmp_);
    ApagarArquivo(arqReq_);
    ApagarArquivo(arqResp_);
    ApagarArquivo(arqSTS_);

    // A positive AID is taken over and the count continues from it; otherwise the next number is
    // used. With IDSeq at 36930, the first request gets 36931. The manager's files must repeat
    // this ID to be accepted.
    IDSeq = AID > 0 ? AID : IDSeq + 1;
    req_.SetHeader(AHeader);
    req_.SetID(IDSeq);
    req_.Conteudo().GravarArquivo(arqTmp_);
}

void TFscTEFDClass::VerificarRequisicaoIniciada() {
    // IniciarRequisicao sets the header and FinalizarResposta clears it, so an empty header means
    // that no request is open.
    if (req_.Header().empty())
        throw EFscTEFDErro("Nenhuma Requisição Iniciada");
}

bool TFscTEFDClass::aguardar(const std::string &arquivo, int segundos) {
    // At least one millisecond per round, so that a setting of zero or less cannot turn the
    // waiting loops into a busy spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, owner_.EsperaSleep())));
    bool interromper = false;
    // The host is told the file and a number of seconds and may set interromper to end the wait.
    // The two callers count differently: FinalizarRequisicao passes the seconds left,
    // LerRespostaRequisicao the seconds gone by.
    owner_.AguardaResp(arquivo, segundos, interromper);
    return interromper;
}

void TFscTEFDClass::FinalizarRequisicao() {
    VerificarRequisicaoIniciada();

    owner_.SetEstadoReq(reqCriandoArquivo);
    // The last chance for the host to add or change fields. It has to come before the 999-999
    // record, which closes the request and must stay last.
    owner_.AntesFinalizarRequisicao(req_);

    GravaLog(Name + " FinalizarRequisicao: " + req_.Header() + ", Fechando arquivo: " + arqTmp_);
    req_.GravaInformacao(999, 999, "0");
    req_.Conteudo().GravarArquivo(arqTmp_, true);
    if (LogDebug)
        GravaLog(req_.Conteudo().Texto());

    GravaLog(Name + " FinalizarRequisicao: " + req_.Header() + ", Renomeando: " + arqTmp_ +
             " para: " + arqReq_);
    std::error_code ec;
    // The request is written under the temporary name and only then renamed, so the manager, which
    // watches for arqReq_, does not pick up a half-written file.
    std::filesystem::rename(arqTmp_, arqReq_, ec);
    if (ec)
        throw EFscTEFArquivo("Erro ao Renomear:\r\n" + arqTmp_ + "para:\r\n" + arqReq_);

    owner_.SetEstadoReq(reqAguardandoResposta);
    const auto limite = Relogio::now() + std::chrono::seconds(EsperaSTS);
    aguardandoResposta_ = true;
    GravaLog(Name + " FinalizarRequisicao: " + req_.Header() + ", Aguardando: " + arqSTS_);
    bool interromper = false;
    try {
        for (;;) {
            // Seconds left, cut to whole ones: with EsperaSTS at 7 and 2.3 seconds gone, 4.7
            // becomes 4.
            const auto falta = std::chrono::duration_cast<std::chrono::seconds>(limite - Relogio::now());
            interromper = aguardar(arqSTS_, static_cast<int>(falta.count()));
            // The file is tested first, so an acknowledgement that arrives in the last round, or
            // just as the host interrupts, still counts.
            if (ArquivoExiste(arqSTS_) || Relogio::now() > limite || interromper)
                break;
        }
    } catch (...) {
        // Without this reset, an exception thrown by the host's event would make IniciarRequisicao
        // refuse every later request.
        aguardandoResposta_ = false;
        throw;
    }
    const bool recebido = ArquivoExiste(arqSTS_);
    GravaLog(Name + " FinalizarRequisicao: " + req_.Header() + ", Fim da Espera de: " + arqSTS_ + " " +
             (recebido ? "Recebido" : "Não recebido"));
    aguardandoResposta_ = false;
    // The value -1 tells the host that the wait is over, so it can take down whatever it showed;
    // it is sent whether or not the file came.
    owner_.AguardaResp(arqSTS_, -1, interromper);

    // This exception type is the one VerificaAtivo catches to start the manager. A bad
    // acknowledgement further down raises EFscTEFDSTSInvalido instead, since there something did
    // answer.
    if (!recebido)
        throw EFscTEFDGPNaoResponde(fmt::format("O gerenciador padrão {} não está ativo !", Name));

    owner_.SetEstadoReq(reqConferindoResposta);
    GravaLog(Name + " FinalizarRequisicao: " + req_.Header() + ", Verificando conteudo de: " + arqSTS_);
    if (const std::string irregular = entradaIrregular(arqSTS_); !irregular.empty()) {
        GravaLog(Name + " FinalizarRequisicao: " + req_.Header() + ", Arquivo inválido desprezado: \"" +
                 arqSTS_ + "\" (" + irregular + ")");
        throw EFscTEFDSTSInvalido("Falha na comunicação com o Gereciador Padrão: " + Name);
    }
    // The acknowledgement is loaded into resp_ so that the same check serves it and the final
    // answer. LerRespostaRequisicao clears resp_ again before reading.
    resp_->LeArquivo(arqSTS_);
    ApagarArquivo(arqTmp_);
    ApagarArquivo(arqSTS_);

    if (!VerificarRespostaRequisicao()) {
        ApagarArquivo(arqResp_);
        req_.Clear();
        resp_->Clear();
        throw EFscTEFDSTSInvalido("Falha na comunicação com o Gereciador Padrão: " + Name);
    }
    owner_.SetEstadoReq(reqFinalizada);
}

// Tells whether resp_ answers the open request: same header, same ID and an intact trailer. A
// request CRT with ID 36931 is not answered by a file with ID 36930. Responses that are not text
// have none of these and pass.
bool TFscTEFDClass::VerificarRespostaRequisicao() {
    const auto *txt = dynamic_cast<const TFscTEFDRespTXT *>(resp_.get());
    if (!txt)
        return true;
    return txt->Header == req_.Header() && txt->ID == req_.ID() && txt->TrailerOk();
}

void TFscTEFDClass::LerRespostaRequisicao() {
    VerificarRequisicaoIniciada();
    resp_->Clear();

    // The manager's own screens need the keyboard.
    if (req_.Header() != "CNF" && req_.Header() != "ATV" && owner_.TecladoBloqueado())
        owner_.BloquearMouseTeclado(false);

    owner_.SetEstadoResp(respAguardandoResposta);
    // One limit covers the whole call, so discarded answers do not extend it. EsperaResposta of
    // zero or less means 600 seconds.
    const auto limite = Relogio::now() + std::chrono::seconds(EsperaResposta > 0 ? EsperaResposta : 600);
    try {
        bool interromper = false;
        bool ok = false;
        // Repeats until an answer fits the request or the host interrupts; files that do not fit
        // are logged, deleted and waited for again.
        while (!ok && !interromper) {
            // Restarts with each round, so the seconds shown to the host begin at zero again after
            // a discarded file, while the limit above keeps running.
            const auto inicio = Relogio::now();
            aguardandoResposta_ = true;
            GravaLog(Name + " LerRespostaRequisicao: " + req_.Header() + ", Aguardando: " + arqResp_);
            bool esgotado = false;
            for (;;) {
                const auto passados =
                    std::chrono::duration_cast<std::chrono::seconds>(Relogio::now() - inicio);
                interromper = aguardar(arqResp_, static_cast<int>(passados.count()));
                if (ArquivoExiste(arqResp_) || interromper)
                    break;
                if (Relogio::now() > limite) {
                    // A manager that never answers must not hold the till for ever.
                    esgotado = true;
                    break;
                }
            }
            const bool recebido = ArquivoExiste(arqResp_);
            GravaLog(Name + " LerRespostaRequisicao: " + req_.Header() + ", Fim da Espera de: " + arqResp_ +
                     " " + (recebido ? "Recebido" : "Não recebido"));
            aguardandoResposta_ = false;
            owner_.AguardaResp(arqResp_, -1, interromper);
            if (esgotado)
                GravaLog(Name + " LerRespostaRequisicao: " + req_.Header() +
                         ", Tempo de espera esgotado: " + std::to_string(EsperaResposta) + " segundos");

            if (const std::string irregular = entradaIrregular(arqResp_); !irregular.empty()) {
                GravaLog(Name + " LerRespostaRequisicao: " + req_.Header() +
                         ", Arquivo inválido desprezado: \"" + arqResp_ + "\" (" + irregular + ")");
                // With the time used up or the host asking to stop, there is no further round, so
                // the discarded entry is reported as a missing file. Otherwise the loop goes back
                // to waiting.
                if (esgotado || interromper)
                    throw EFscTEFArquivo(fmt::format("Arquivo: {} não encontrado", arqResp_));
                continue;
            }
            GravaLog(Name + " LerRespostaRequisicao: " + req_.Header() +
                     ", Verificando conteudo de: " + arqResp_);
            resp_->LeArquivo(arqResp_);
            ok = VerificarRespostaRequisicao();
            if (!ok) {
                GravaLog(Name + " LerRespostaRequisicao: " + req_.Header() +
                         ", Arquivo inválido desprezado: \"" + arqResp_ + "\"\r\n" + resp_->Conteudo.Texto());
                resp_->Clear();
                // The rejected file must go before the next round, or the wait would find it again
                // immediately.
                ApagarArquivo(arqResp_);
                if (esgotado)
                    throw EFscTEFArquivo(fmt::format("Arquivo: {} não encontrado", arqResp_));
            } else if (LogDebug) {
                GravaLog(resp_->Conteudo.Texto());
            }
        }
    } catch (...) {
        aguardandoResposta_ = false;
        // The kind is stamped on the response in both outcomes; CNC passes it to CriarResposta to
        // get a fitting copy.
        resp_->TipoGP = tipo_;
        owner_.SetEstadoResp(respNenhum);
        // Deleted without raising, so that a failed removal does not replace the exception being
        // passed on.
        apagarSemErro(arqReq_);
        throw;
    }
    resp_->TipoGP = tipo_;
    owner_.SetEstadoResp(respNenhum);
    ApagarArquivo(arqReq_);
}

// Ends an operation: afterwards the header is empty and resp_ holds nothing, so results must be
// taken out before this call. With ApagarArqResp false the response file stays on disk.
void TFscTEFDClass::FinalizarResposta(bool ApagarArqResp) {
    owner_.SetEstadoResp(respConcluida);
    GravaLog(Name + " FinalizarResposta: " + req_.Header());
    if (ApagarArqResp)
        ApagarArquivo(arqResp_);
    req_.Clear();
    resp_->Clear();
}

bool TFscTEFDClass::processar() {
    bool resultado = false;
    try {
        // Read before FinalizarResposta, which clears resp_; asked afterwards, the result would be
        // lost. Clearing up runs on failure too, so that the next operation finds no leftovers.
        resultado = resp_->TransacaoAprovada();
        ProcessarResposta();
    } catch (...) {
        FinalizarResposta(true);
        throw;
    }
    FinalizarResposta(true);
    return resultado;
}

// Ends with the acknowledgement and reads no response file: a valid arqSTS_ is proof enough that
// the manager is running.
void TFscTEFDClass::ATV() {
    IniciarRequisicao("ATV");
    FinalizarRequisicao();
}

bool TFscTEFDClass::ADM() {
    IniciarRequisicao("ADM");
    CompletarRequisicao();
    FinalizarRequisicao();
    LerRespostaRequisicao();
    return processar();
}

bool TFscTEFDClass::CRT(double Valor, const std::string &IndiceFPG_ECF, const std::string &DocumentoVinculado,
                        int Moeda) {
    // Checked ahead of IniciarRequisicao, so a payment refused here has not yet touched the files
    // or the current response.
    ValidarPagamento(Valor);
    IniciarRequisicao("CRT");
    req_.SetDocumentoVinculado(DocumentoVinculado);
    req_.SetValorTotal(Valor);
    req_.SetMoeda(Moeda);
    CompletarRequisicao();
    FinalizarRequisicao();
    return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

bool TFscTEFDClass::CHQ(double Valor, const std::string &IndiceFPG_ECF, const std::string &DocumentoVinculado,
                        const std::string &CMC7, char TipoPessoa, const std::string &DocumentoPessoa,
                        TDateTime DataCheque, const std::string &Banco, const std::string &Agencia,
                        const std::string &AgenciaDC, const std::string &Conta, const std::string &ContaDC,
                        const std::string &Cheque, const std::string &ChequeDC, const std::string &) {
    ValidarPagamento(Valor);
    IniciarRequisicao("CHQ");
    req_.SetDocumentoVinculado(DocumentoVinculado);
    req_.SetValorTotal(Valor);
    req_.SetCMC7(CMC7);
    // A blank is the value for "not given", and the field is then left out of the request.
    if (TipoPessoa != ' ')
        req_.SetTipoPessoa(TipoPessoa);
    req_.SetDocumentoPessoa(DocumentoPessoa);
    req_.SetDataCheque(DataCheque);
    req_.SetBanco(Banco);
    req_.SetAgencia(Agencia);
    req_.SetAgenciaDC(AgenciaDC);
    req_.SetConta(Conta);
    req_.SetContaDC(ContaDC);
    req_.SetCheque(Cheque);
    req_.SetChequeDC(ChequeDC);
    req_.SetMoeda(0);
    CompletarRequisicao();
    FinalizarRequisicao();
    LerRespostaRequisicao();
    if (resp_->QtdLinhasComprovante == 0 && resp_->StatusTransacao == "0")
        ProcessarResposta();
    return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

bool TFscTEFDClass::CNC() {
    // IniciarRequisicao clears resp_, and so does the ATV it sends first, so the transaction to
    // cancel is copied whole before the request is built from the copy.
    auto copia = CriarResposta(resp_->TipoGP);
    copia->Assign(*resp_);
    IniciarRequisicao("CNC");
    req_.SetDocumentoVinculado(copia->DocumentoVinculado);
    req_.SetValorTotal(copia->ValorTotal);
    req_.SetCMC7(copia->CMC7);
    if (copia->TipoPessoa != ' ')
        req_.SetTipoPessoa(copia->TipoPessoa);
    req_.SetDocumentoPessoa(copia->DocumentoPessoa);
    req_.SetDataCheque(copia->DataCheque);
    req_.SetRede(copia->Rede);
    req_.SetNSU(copia->NSU);
    req_.SetDataHoraTransacaoComprovante(copia->DataHoraTransacaoComprovante);
    req_.SetCodigoAutorizacaoTransacao(copia->CodigoAutorizacaoTransacao);
    req_.SetBanco(copia->Banco);
    req_.SetAgencia(copia->Agencia);
    req_.SetAgenciaDC(copia->AgenciaDC);
    req_.SetConta(copia->Conta);
    req_.SetContaDC(copia->ContaDC);
    req_.SetCheque(copia->Cheque);
    req_.SetChequeDC(copia->ChequeDC);
    req_.SetMoeda(copia->Moeda);
    CompletarRequisicao();
    FinalizarRequisicao();
    LerRespostaRequisicao();
    return processar();
}

bool TFscTEFDClass::CNC(const std::string &Rede, const std::string &NSU, TDateTime DataHoraTransacao,
                        double Valor, const std::string &CodigoAutorizacaoTransacao) {
    // Works from the caller's data alone, for a transaction that is no longer in resp_.
    IniciarRequisicao("CNC");
    req_.SetValorTotal(Valor);
    req_.SetRede(Rede);
    req_.SetNSU(NSU);
    req_.SetDataHoraTransacaoComprovante(DataHoraTransacao);
    if (!CodigoAutorizacaoTransacao.empty())
        req_.SetCodigoAutorizacaoTransacao(CodigoAutorizacaoTransacao);
    CompletarRequisicao();
    FinalizarRequisicao();
    LerRespostaRequisicao();
    return processar();
}

void TFscTEFDClass::CNF() {
    // Copies: starting the request clears the response these come from.
    const std::string rede = resp_->Rede, nsu = resp_->NSU, finalizacao = resp_->Finalizacao,
                      documento = resp_->DocumentoVinculado;
    CNF(rede, nsu, finalizacao, documento);
}

void TFscTEFDClass::CNF(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
                        const std::string &DocumentoVinculado) {
    // Like ATV, a confirmation is complete once acknowledged: no response file is waited for, and
    // a missing or wrong acknowledgement reaches the caller as an exception.
    IniciarRequisicao("CNF");
    req_.SetDocumentoVinculado(DocumentoVinculado);
    req_.SetRede(Rede);
    req_.SetNSU(NSU);
    req_.SetFinalizacao(Finalizacao);
    FinalizarRequisicao();
}

void TFscTEFDClass::NCN() {
    // Copies: starting the request clears the response these come from.
    const std::string rede = resp_->Rede, nsu = resp_->NSU, finalizacao = resp_->Finalizacao,
                      documento = resp_->DocumentoVinculado;
    NCN(rede, nsu, finalizacao, resp_->ValorTotal, documento);
}

void TFscTEFDClass::NCN(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
                        double Valor, const std::string &DocumentoVinculado) {
    IniciarRequisicao("NCN");
    req_.SetDocumentoVinculado(DocumentoVinculado);
    req_.SetRede(Rede);
    req_.SetNSU(NSU);
    req_.SetFinalizacao(Finalizacao);
    FinalizarRequisicao();
    // For this kind the operator gets no message from here; the cancellation itself has already
    // been sent and acknowledged.
    if (tipo_ == gpTefAuttar)
        return;
    // Only known details are listed. With NSU "123", a value of 12.5 and no Rede, the message
    // carries "NSU: 123" and "Valor: 12,50"; with none of them, just the first sentence.
    std::string detalhes;
    if (!Rede.empty())
        detalhes += "Rede: " + Rede + "\r\n";
    if (!NSU.empty())
        detalhes += "NSU: " + NSU + "\r\n";
    if (Valor != 0)
        detalhes += "Valor: " + valorBr(Valor);
    std::string msg = "Última Transação TEF foi cancelada";
    if (!detalhes.empty())
        msg += "\r\n\r\n" + detalhes;
    owner_.DoExibeMsg(opmOK, msg);
}

bool TFscTEFDClass::PRE(double Valor, const std::string &DocumentoVinculado, int Moeda) {
    IniciarRequisicao("PRE");
    req_.SetDocumentoVinculado(DocumentoVinculado);
    req_.SetValorTotal(Valor);
    req_.SetMoeda(Moeda);
    CompletarRequisicao();
    FinalizarRequisicao();
    LerRespostaRequisicao();
    return processar();
}

bool TFscTEFDClass::CDP(const std::string &EntidadeCliente, std::string &Resposta) {
    // Emptied first, so that after a failure the caller does not find an older answer in it.
    Resposta.clear();
    IniciarRequisicao("CDP");
    req_.GravaInformacao(6, 0, EntidadeCliente);
    CompletarRequisicao();
    FinalizarRequisicao();
    bool resultado = false;
    try {
        LerRespostaRequisicao();
        // Both results are copied out here because FinalizarResposta empties resp_.
        // ProcessarResposta is not called, so this query does not go through the handling of a
        // transaction.
        Resposta = resp_->DocumentoPessoa;
        resultado = resp_->TransacaoAprovada();
    } catch (...) {
        FinalizarResposta(true);
        throw;
    }
    FinalizarResposta(true);
    return resultado;
}

void TFscTEFDClass::ExibirMensagemPinPad(const std::string &) {
    // The base version throws, so a caller learns that the text was not shown.
    throw EFscTEFDErro(std::string("ExibirMensagemPinPad não disponível para: ") + ClassName());
}

} // namespace zv::tef
