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
    // A note in the plain form the writer gives it is signed from its text, without a tree; any other
    // goes through the tree. The values are the same either way.
    TValoresAssinatura AssinarValores(const std::string &ConteudoXML, const std::string &docElement,
                                      const std::string &infElement) override;
    // The two ways AssinarValores takes. From the text alone: false (nothing done) when the document or
    // the key is not of the plain kind, for the tree to sign and to report what it finds wrong.
    bool AssinarValoresPeloTexto(const std::string &ConteudoXML, const std::string &docElement,
                                 const std::string &infElement, TValoresAssinatura &valores);
    // From the parsed tree, whatever the document.
    TValoresAssinatura AssinarValoresPelaArvore(const std::string &ConteudoXML, const std::string &docElement,
                                                const std::string &infElement);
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
