#pragma once

#include <string>

namespace zv::dfe {

class TDFeSSL;

// What the enveloped signature of a signed document holds, for a caller that writes the document again
// itself. When the back-end cannot hand the values back alone, Texto holds the whole signed text instead
// (and the values are empty).
struct TValoresAssinatura {
    std::string URI;
    std::string DigestValue;
    std::string SignatureValue;
    std::string X509Certificate;
    std::string Texto;
};

// XML-signature and schema-validation back-end; this base signs and validates nothing.
class TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignClass(TDFeSSL &dfeSSL) : FpDFeSSL(dfeSSL) {}
    virtual ~TDFeSSLXmlSignClass() = default;
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass &) = delete;
    TDFeSSLXmlSignClass &operator=(const TDFeSSLXmlSignClass &) = delete;

    virtual const char *NomeClasse() const { return "TDFeSSLXmlSignClass"; }

    virtual std::string Assinar(const std::string &ConteudoXML, const std::string &docElement,
                                const std::string &infElement, const std::string &SignatureNode,
                                const std::string &SelectionNamespaces, const std::string &IdSignature,
                                const std::string &IdAttr);
    // Signs as Assinar does; this base hands back Assinar's text.
    virtual TValoresAssinatura AssinarValores(const std::string &ConteudoXML, const std::string &docElement,
                                              const std::string &infElement);
    virtual bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro);
    virtual bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                                     const std::string &infElement, const std::string &SignatureNode,
                                     const std::string &SelectionNamespaces, const std::string &IdSignature,
                                     const std::string &IdAttr);

protected:
    TDFeSSL &FpDFeSSL;
};

} // namespace zv::dfe
