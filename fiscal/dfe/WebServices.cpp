/*
 * Creates the service clients on first request and runs the sending of a batch. Envia drives two
 * of them in a fixed order: Enviar transmits the notes, then Retorno takes the receipt Enviar
 * obtained and fetches the result. Clients are kept and reused, so state from an earlier batch has
 * to be cleared before the next.
 */
#include "fiscal/dfe/WebServices.h"

#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NFeConsulta.h"
#include "fiscal/dfe/NFeEnvEvento.h"
#include "fiscal/dfe/NFeRecepcao.h"
#include "fiscal/dfe/NFeRetRecepcao.h"
#include "fiscal/dfe/NFeStatusServico.h"
#include "fiscal/dfe/NotasFiscais.h"

#include <chrono>
#include <thread>

namespace zv::dfe {

TWebServices::TWebServices(TFscNFe &AOwner)
    : Dormir([](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      FFscNFe(AOwner) {}

// Defined here because the header only forward-declares the clients, and unique_ptr needs their
// complete types to delete them.
TWebServices::~TWebServices() = default;

TNFeStatusServico &TWebServices::StatusServico() {
    if (!FStatusServico)
        FStatusServico = std::make_unique<TNFeStatusServico>(FFscNFe);
    return *FStatusServico;
}

TNFeRecepcao &TWebServices::Enviar() {
    if (!FEnviar)
        FEnviar = std::make_unique<TNFeRecepcao>(FFscNFe, FFscNFe.NotasFiscais());
    return *FEnviar;
}

TNFeRetRecepcao &TWebServices::Retorno() {
    if (!FRetorno)
        FRetorno = std::make_unique<TNFeRetRecepcao>(FFscNFe, FFscNFe.NotasFiscais());
    return *FRetorno;
}

TNFeConsulta &TWebServices::Consulta() {
    if (!FConsulta)
        FConsulta = std::make_unique<TNFeConsulta>(FFscNFe, FFscNFe.NotasFiscais());
    return *FConsulta;
}

TNFeEnvEvento &TWebServices::EnvEvento() {
    if (!FEnvEvento)
        FEnvEvento = std::make_unique<TNFeEnvEvento>(FFscNFe, FFscNFe.EventoNFe());
    return *FEnvEvento;
}

bool TWebServices::Envia(int64_t ALote, bool ASincrono, bool AZipado) {
    return Envia(std::to_string(ALote), ASincrono, AZipado);
}

bool TWebServices::Envia(const std::string &ALote, bool ASincrono, bool AZipado) {
    // Both clients are cleared before the new batch is set, so no receipt or status of the last
    // one can steer the checks below.
    Enviar().Clear();
    Retorno().Clear();
    Enviar().SetLote(ALote);
    Enviar().Sincrono = ASincrono;
    Enviar().Zipado = AZipado;

    // A handled error (log hook) still leaves the batch unsent.
    if (!Enviar().Executar()) {
        FFscNFe.GerarException(Enviar().Msg());
        return false;
    }
    // A synchronous send ends here unless it got status 103 together with a receipt; in that case
    // it continues like an asynchronous one.
    if (ASincrono && (Enviar().Recibo().empty() || Enviar().cStat() != 103))
        return true;

    Retorno().SetRecibo(Enviar().Recibo());
    if (!Retorno().Executar()) {
        FFscNFe.GerarException(Retorno().Msg());
        return false;
    }
    return true;
}

} // namespace zv::dfe
