#include "fiscal/dfe/WebServices.h"

#include "fiscal/dfe/FscNFeException.h"
#include "fiscal/dfe/NFeStatusServico.h"

namespace zv::dfe {

TWebServices::TWebServices(TFscNFe &AOwner) : FFscNFe(AOwner) {}

TWebServices::~TWebServices() = default;

TNFeStatusServico &TWebServices::StatusServico() {
    if (!FStatusServico)
        FStatusServico = std::make_unique<TNFeStatusServico>(FFscNFe);
    return *FStatusServico;
}

bool TWebServices::Envia(int64_t ALote, bool ASincrono, bool AZipado) {
    return Envia(std::to_string(ALote), ASincrono, AZipado);
}

bool TWebServices::Envia(const std::string &, bool, bool) {
    // The authorisation client is not part of this build yet: a note must never look sent when it was not.
    throw EFscNFeException("Envio de NF-e não disponível: o serviço de autorização ainda não faz parte "
                           "desta versão do programa.");
}

} // namespace zv::dfe
