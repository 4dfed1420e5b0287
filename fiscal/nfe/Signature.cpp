#include "fiscal/nfe/Signature.h"

#include "fiscal/base/xmltexto.h"

namespace zv::nfe {

namespace {
constexpr const char *kDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char *kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// The digest and signature values of any key size in use fit well under this; the certificate
// does not (a 2048-bit certificate in Base64 is about 2000 characters), so it gets a bound of its
// own that only a broken value reaches.
constexpr int kMaxValor = 999;
constexpr int kMaxCertificado = 32767;

} // namespace

void TSignature::Clear() {
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
}

bool TSignature::GerarXML() {
    // Each call judges only its own output: an alert of an earlier call must not fail this one.
    Gerador.ListaDeAlertas.clear();
    Gerador.ArquivoFormatoXML.clear();
    // The path of open groups starts empty too: Reference, opened with its attribute, is never taken off it
    // by its closing tag, and kept from call to call it grew with every note signed.
    Gerador.TagNivel.clear();
    Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
    Gerador.IgnorarTagIdentacao =
        std::string("|Reference URI|SignatureMethod Algorithm|Transform Algorithm=\"") + kC14N +
        "\"|/Transforms|/Reference|";

    Gerador.wGrupo(std::string("Signature xmlns=\"") + kDSig + "\"", "XS01");
    Gerador.wGrupo("SignedInfo", "XS02");
    Gerador.wGrupo(std::string("CanonicalizationMethod Algorithm=\"") + kC14N + "\"/", "XS03", false);
    Gerador.wGrupo(std::string("SignatureMethod Algorithm=\"") + kDSig + "rsa-sha1\"/", "XS05", false);
    Gerador.wGrupo("Reference URI=\"" + base::EscaparXML(URI, base::EscapeXML::Atributo) + "\"", "XS07");
    Gerador.wGrupo("Transforms", "XS10");
    Gerador.wGrupo(std::string("Transform Algorithm=\"") + kDSig + "enveloped-signature\"/", "SX12", false);
    Gerador.wGrupo(std::string("Transform Algorithm=\"") + kC14N + "\"/", "SX12", false);
    Gerador.wGrupo("/Transforms");
    Gerador.wGrupo(std::string("DigestMethod Algorithm=\"") + kDSig + "sha1\"/", "XS15", false);
    Gerador.wCampo(base::tcStr, "XS17", "DigestValue", 0, kMaxValor, 1, DigestValue, "Digest Value", false);
    Gerador.wGrupo("/Reference");
    Gerador.wGrupo("/SignedInfo");
    Gerador.wCampo(base::tcStr, "XS18", "SignatureValue", 0, kMaxValor, 1, SignatureValue, "Signature Value",
                   false);
    Gerador.wGrupo("KeyInfo", "XS19");
    Gerador.wGrupo("X509Data", "XS20");
    Gerador.wCampo(base::tcStr, "XS21", "X509Certificate", 0, kMaxCertificado, 1, X509Certificate,
                   "X509 Certificate", false);
    Gerador.wGrupo("/X509Data");
    Gerador.wGrupo("/KeyInfo");
    Gerador.wGrupo("/Signature");

    return Gerador.ListaDeAlertas.empty();
}

} // namespace zv::nfe
