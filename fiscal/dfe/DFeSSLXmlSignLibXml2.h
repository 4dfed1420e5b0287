#pragma once

#include "fiscal/dfe/DFeSSLXmlSignClass.h"

#include <string>

struct _xmlDoc;
struct _xmlNode;

namespace zv::dfe {

// The XML-signature back-end over libxml2 and xmlsec: enveloped XML-DSig (Canonical XML 1.0, RSA with
// the facade's digest, the certificate in KeyInfo) placed as the last child of the signed document's
// element, and validation against an XSD file. Documents are parsed without entity substitution, DTD
// loading or network access.
class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignLibXml2(TDFeSSL &dfeSSL) : TDFeSSLXmlSignClass(dfeSSL) {}

    const char *NomeClasse() const override { return "TDFeSSLXmlSignLibXml2"; }

    std::string Assinar(const std::string &ConteudoXML, const std::string &docElement,
                        const std::string &infElement, const std::string &SignatureNode,
                        const std::string &SelectionNamespaces, const std::string &IdSignature,
                        const std::string &IdAttr) override;
    // The values straight from the signed tree, without writing out the signed text.
    TValoresAssinatura AssinarValores(const std::string &ConteudoXML, const std::string &docElement,
                                      const std::string &infElement) override;
    bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro) override;
    // Checks the signature against the certificate it carries (the chain is not checked).
    bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                             const std::string &infElement, const std::string &SignatureNode,
                             const std::string &SelectionNamespaces, const std::string &IdSignature,
                             const std::string &IdAttr) override;

    // Always "Signature" in the XML-DSig namespace, whatever was given.
    virtual void VerificarValoresPadrao(std::string &SignatureNode, std::string &SelectionNamespaces);

private:
    void inicializar();
    // The document parsed, its old signature replaced by a new one, signed; the caller frees it.
    _xmlDoc *assinarArvore(const std::string &ConteudoXML, const std::string &docElement,
                           const std::string &infElement, const std::string &SignatureNode,
                           const std::string &SelectionNamespaces, const std::string &IdSignature,
                           const std::string &IdAttr, _xmlNode *&assinatura);

    bool FLibXml2Inicializada = false;
};

} // namespace zv::dfe
