// The DANFC-e's view of the NF-e component (TFscNFe): its notes list, QR-code and consultation
// addresses and contingency key. Built only where the component exists in the tree.

#include "printing/FscNFeFRClass.h"

#if __has_include("fiscal/dfe/FscNFe.h")
#include "fiscal/base/texto.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/nfe/NFe.h"
// Set only when the component's header is found; it selects which of the two ServicosDoComponente
// below is compiled.
#define ZV_COMPONENTE_NFE 1
#endif

namespace zv::printing {

#ifdef ZV_COMPONENTE_NFE
namespace {

// Adapter that borrows the component: it keeps a reference and owns nothing, so the component must
// outlive it.
class ServicosFscNFe : public ServicosNFe {
public:
    explicit ServicosFscNFe(dfe::TFscNFe &c) : c_(c) {}

    std::vector<const nfe::TNFe *> NotasFiscais() const override {
        std::vector<const nfe::TNFe *> r;
        // The list is gathered anew on each call and points at the component's own notes, so it
        // holds only while those notes stay in place.
        for (int i = 0; i < c_.NotasFiscais().Count(); ++i)
            r.push_back(&c_.NotasFiscais().Items(i).NFe());
        return r;
    }
    std::string GetURLQRCode(const nfe::TNFe &n) override {
        // A foreign identification, when filled in, takes precedence over the CNPJ/CPF.
        const std::string &dest = n.Dest.idEstrangeiro.empty() ? n.Dest.CNPJCPF : n.Dest.idEstrangeiro;
        return c_.GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, base::ExtrairDigitos(n.infNFe.ID), base::Aparar(dest),
                               n.Ide.dEmi, n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS,
                               n.signature.DigestValue, n.infNFe.Versao());
    }
    std::string GetURLConsultaNFCe(int CUF, base::TpcnTipoAmbiente TipoAmbiente, double Versao) override {
        return c_.GetURLConsultaNFCe(CUF, TipoAmbiente, Versao);
    }
    std::string GerarChaveContingencia(const nfe::TNFe &FNFe) override {
        // A static function of the component: the key depends on the note passed, not on `c_`.
        return dfe::TFscNFe::GerarChaveContingencia(FNFe);
    }

private:
    dfe::TFscNFe &c_;
};

} // namespace

std::unique_ptr<ServicosNFe> ServicosDoComponente(DanfeHost *host) {
    // A null host, or one of another class, fails the cast and gives null.
    if (auto *c = dynamic_cast<dfe::TFscNFe *>(host))
        return std::make_unique<ServicosFscNFe>(*c);
    return nullptr;
}
#else
// Same signature as above, so callers need no condition of their own and only test for null.
std::unique_ptr<ServicosNFe> ServicosDoComponente(DanfeHost *) {
    return nullptr;
}
#endif

} // namespace zv::printing
