#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zv::dfe {

class TFscNFe;
class TNFeConsulta;
class TNFeEnvEvento;
class TNFeRecepcao;
class TNFeRetRecepcao;
class TNFeStatusServico;

// The NF-e component's web-service clients, one object of each for the component's life (made on first
// use, once the component is complete). Only the services the till calls exist.
class TWebServices {
public:
    explicit TWebServices(TFscNFe &AOwner);
    ~TWebServices();
    TWebServices(const TWebServices &) = delete;
    TWebServices &operator=(const TWebServices &) = delete;

    TFscNFe &FscNFe() const { return FFscNFe; }

    TNFeStatusServico &StatusServico();
    TNFeRecepcao &Enviar();
    TNFeRetRecepcao &Retorno();
    TNFeConsulta &Consulta();
    TNFeEnvEvento &EnvEvento();

    // The pauses of the receipt polling, in milliseconds; blocks the calling thread by default.
    std::function<void(uint32_t)> Dormir;

    // Sends the component's notes as batch ALote; asynchronously, then waits for their protocols. False
    // answers become EFscDFeException with the authority's reason.
    bool Envia(int64_t ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(const std::string &ALote, bool ASincrono = false, bool AZipado = false);

private:
    TFscNFe &FFscNFe;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
};

} // namespace zv::dfe
