/*
 * Runs one HTTP send in a worker thread that the constructor starts and hands the outcome to a
 * caller that polls Done. The worker holds FTrava for the whole exchange, while FDados guards just
 * the flags and results, so Done and Abortar can answer during a send. Execute publishes code,
 * response and error together at its end, and the destructor joins the worker before the fields go
 * away.
 */
#include "fiscal/dfe/DFeSendThread.h"

#include "fiscal/dfe/DFeSSL.h"

namespace zv::dfe {

namespace {

std::unique_ptr<TDFeSSLHttpClass> transporteDe(TDFeSSL *ADFeSSL, const std::string &ConteudoXML,
                                               const std::string &URL) {
    // Checked from the initializer list, before FThread exists, so a bad call throws without a
    // thread having started.
    if (!ADFeSSL || ConteudoXML.empty() || URL.empty())
        throw EFscDFeException("TDFeSendThread, parâmetros inválidos");
    return ADFeSSL->NovaHttpClass();
}

} // namespace

TDFeSendThread::TDFeSendThread(TDFeSSL *ADFeSSL, std::mutex &Trava, const std::string &ConteudoXML,
                               const std::string &URL, const std::string &SoapAction,
                               const std::string &MimeType)
    : FTransporte(transporteDe(ADFeSSL, ConteudoXML, URL)), FTrava(Trava), FConteudoXML(ConteudoXML),
      FURL(URL), FSoapAction(SoapAction), FMimeType(MimeType), FThread(&TDFeSendThread::Execute, this) {}

TDFeSendThread::~TDFeSendThread() {
    if (FThread.joinable())
        FThread.join();
}

void TDFeSendThread::Execute() {
    std::string resposta, erro;
    try {
        std::lock_guard envio(FTrava);
        bool abortado;
        {
            // Read after FTrava is won, so an abort made while queueing still counts. FDados is
            // released before the send, or Abortar would block until it ended.
            std::lock_guard d(FDados);
            abortado = FAbortado;
        }
        if (!abortado)
            resposta = FTransporte->Enviar(FConteudoXML, FURL, FSoapAction, FMimeType, "");
    } catch (const std::exception &e) {
        erro = e.what();
        if (erro.empty())
            erro = "Falha no envio";
    }
    std::lock_guard d(FDados);
    FHTTPResultCode = FTransporte->HTTPResultCode;
    FInternalErrorCode = FTransporte->InternalErrorCode;
    FResponse = std::move(resposta);
    FExceptMessage = std::move(erro);
    FHttpDone = true;
    FTerminado = true;
}

bool TDFeSendThread::Done() const {
    std::lock_guard d(FDados);
    return FTerminado || !FResponse.empty() || !FExceptMessage.empty();
}

void TDFeSendThread::Abortar() {
    std::lock_guard d(FDados);
    FAbortado = true;
    // Keeps the transport's Abortar to one call at most, and to none once Execute has stored its
    // outcome.
    if (!FHttpDone) {
        FHttpDone = true;
        FTransporte->Abortar();
    }
}

std::string TDFeSendThread::Response() const {
    std::lock_guard d(FDados);
    return FResponse;
}

std::string TDFeSendThread::ExceptMessage() const {
    std::lock_guard d(FDados);
    return FExceptMessage;
}

int TDFeSendThread::HTTPResultCode() const {
    std::lock_guard d(FDados);
    return FHTTPResultCode;
}

int TDFeSendThread::InternalErrorCode() const {
    std::lock_guard d(FDados);
    return FInternalErrorCode;
}

} // namespace zv::dfe
