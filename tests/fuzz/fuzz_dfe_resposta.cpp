// The tax authority's answers as the web services read them: the SOAP envelope unwrapped (an answer
// sent as escaped text decoded), then every answer reader on the message: service status, batch
// (synchronous and with a receipt), receipt query, note situation (with its protocol and the
// cancellation events filed with it) and event batch.
#include "AlvoFuzz.h"

#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/RetConsReciDFe.h"
#include "fiscal/dfe/RetConsSitNFe.h"
#include "fiscal/dfe/RetConsStatServ.h"
#include "fiscal/dfe/RetEnvNFe.h"
#include "fiscal/dfe/RetEventoNFe.h"

#include <stdexcept>

namespace {

template <class F> void tentar(F &&f) {
    try {
        f();
    } catch (const std::exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    const std::string texto = zv::fuzz::Texto(dados, tamanho);
    std::string mensagem;
    tentar([&] {
        mensagem = zv::base::LerConteudoPrimeiraTag({"nfeResultMsg", "nfeStatusServicoNF2Result",
                                                     "nfeAutorizacaoLoteResult", "NfeConsultaNF2Result",
                                                     "nfeRecepcaoEventoResult"},
                                                    texto);
        if (!mensagem.empty() && mensagem.find('<') == std::string::npos)
            mensagem = zv::base::TratarEntidadesXML(mensagem);
    });
    for (const std::string *m : {&texto, static_cast<const std::string *>(&mensagem)}) {
        tentar([&] {
            zv::dfe::TRetConsStatServ r("");
            r.Leitor.Arquivo = *m;
            r.LerXml();
        });
        tentar([&] {
            zv::dfe::TretEnvNFe r;
            r.Leitor.Arquivo = *m;
            r.LerXml();
        });
        tentar([&] {
            zv::dfe::TRetConsReciDFe r("NFe");
            r.Leitor.Arquivo = *m;
            r.LerXML();
        });
        tentar([&] {
            zv::dfe::TRetConsSitNFe r;
            r.Leitor.Arquivo = *m;
            r.LerXml();
        });
        tentar([&] {
            zv::dfe::TRetEventoNFe r;
            r.Leitor.Arquivo = *m;
            r.LerXml();
        });
        if (mensagem.empty())
            break;
    }
    return 0;
}
