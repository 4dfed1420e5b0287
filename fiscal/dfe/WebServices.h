#pragma once

#include <cstdint>
#include <string>

namespace zv::dfe {

class TFscNFe;

// The NF-e component's holder of its web-service clients.
class TWebServices {
public:
    explicit TWebServices(TFscNFe &AOwner) : FFscNFe(AOwner) {}
    TWebServices(const TWebServices &) = delete;
    TWebServices &operator=(const TWebServices &) = delete;

    TFscNFe &FscNFe() const { return FFscNFe; }

    // Sends the component's notes as batch ALote and waits for their protocols.
    bool Envia(int64_t ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(const std::string &ALote, bool ASincrono = false, bool AZipado = false);

private:
    TFscNFe &FFscNFe;
};

} // namespace zv::dfe
