#pragma once

#include "fiscal/dfe/DFeSSLHttpClass.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zv::dfe {

class TDFeSSL;

// One send run in a worker thread, so that the caller can stop waiting at a deadline. The worker uses
// an HTTP back-end of its own and takes the facade's send lock, so sends never overlap.
class TDFeSendThread {
public:
    // Starts at once. Raises "TDFeSendThread, parâmetros inválidos" without a facade, a body or an address.
    TDFeSendThread(TDFeSSL *ADFeSSL, std::mutex &Trava, const std::string &ConteudoXML,
                   const std::string &URL, const std::string &SoapAction, const std::string &MimeType);
    // Waits for the worker; an aborted one ends soon.
    ~TDFeSendThread();
    TDFeSendThread(const TDFeSendThread &) = delete;
    TDFeSendThread &operator=(const TDFeSendThread &) = delete;

    // The worker has finished, with a result or an error.
    bool Done() const;
    // Makes a running exchange fail at once; a worker still waiting for the lock sends nothing.
    void Abortar();

    std::string Response() const;
    std::string ExceptMessage() const;
    int HTTPResultCode() const;
    int InternalErrorCode() const;

private:
    void Execute();

    std::unique_ptr<TDFeSSLHttpClass> FTransporte;
    std::mutex &FTrava;
    const std::string FConteudoXML, FURL, FSoapAction, FMimeType;

    mutable std::mutex FDados;
    std::string FResponse;
    std::string FExceptMessage;
    bool FHttpDone = false;
    bool FAbortado = false;
    bool FTerminado = false;
    int FHTTPResultCode = 0;
    int FInternalErrorCode = 0;
    std::thread FThread; // last: starts once everything above exists
};

} // namespace zv::dfe
