#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zv::dfe {

class TFscNFe;
class TNFeStatusServico;

// The NF-e component's web-service clients, one object of each for the component's life (made on first
// use, once the component is complete).
class TWebServices {
public:
    explicit TWebServices(TFscNFe &AOwner);
    ~TWebServices();
    TWebServices(const TWebServices &) = delete;
    TWebServices &operator=(const TWebServices &) = delete;

    TFscNFe &FscNFe() const { return FFscNFe; }

    TNFeStatusServico &StatusServico();

    // Sends the component's notes as batch ALote and waits for their protocols.
    bool Envia(int64_t ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(const std::string &ALote, bool ASincrono = false, bool AZipado = false);

private:
    TFscNFe &FFscNFe;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
};

} // namespace zv::dfe
