/*
 * Gives XML-signature back-ends their default behaviour: signing, schema validation and signature
 * checking raise EFscDFeException naming the actual class. AssinarValores is the exception, as it
 * is built on Assinar and works once a derived class provides that.
 */
#include "fiscal/dfe/DFeSSLXmlSignClass.h"

#include "fiscal/dfe/DFeSSLTipos.h"

namespace zv::dfe {

std::string TDFeSSLXmlSignClass::Assinar(const std::string &, const std::string &, const std::string &,
                                         const std::string &, const std::string &, const std::string &,
                                         const std::string &) {
    throw EFscDFeException(std::string(NomeClasse()) + ".Assinar, não implementado");
}

TValoresAssinatura TDFeSSLXmlSignClass::AssinarValores(const std::string &ConteudoXML,
                                                       const std::string &docElement,
                                                       const std::string &infElement) {
    TValoresAssinatura v;
    // The call dispatches to the derived class's Assinar, and its whole signed document goes into
    // Texto. The other members keep their initial state, so a caller has to take the text rather
    // than separate signature values. An exception from Assinar passes straight through.
    v.Texto = Assinar(ConteudoXML, docElement, infElement, "", "", "", "");
    return v;
}

bool TDFeSSLXmlSignClass::Validar(const std::string &, const std::string &, std::string &) {
    throw EFscDFeException(std::string("\"Validar\" não suportado em: ") + NomeClasse());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string &, std::string &, const std::string &,
                                              const std::string &, const std::string &, const std::string &,
                                              const std::string &) {
    throw EFscDFeException(std::string("\"VerificarAssinatura\" não suportado em: ") + NomeClasse());
}

} // namespace zv::dfe
