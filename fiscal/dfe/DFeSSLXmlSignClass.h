#pragma once

#include <string>

namespace zv::dfe {

class TDFeSSL;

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
    virtual bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro);
    virtual bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                                     const std::string &infElement, const std::string &SignatureNode,
                                     const std::string &SelectionNamespaces, const std::string &IdSignature,
                                     const std::string &IdAttr);

protected:
    TDFeSSL &FpDFeSSL;
};

} // namespace zv::dfe
