/*
 * Holds the life cycle of a sale coupon: emptying it, turning it into XML and filling it from XML.
 * Writer and reader are short-lived objects bound to this document, so the tree itself is the
 * state they share.
 */
#include "fiscal/sat/CFe.h"

#include "fiscal/base/xmltexto.h"
#include "fiscal/sat/CFeR.h"
#include "fiscal/sat/CFeW.h"

namespace zv::sat {

TCFe::TCFe() {
    Clear();
}

TCFe::~TCFe() = default;

void TCFe::Clear() {
    infCFe.Clear();
    ide.Clear();
    Emit.Clear();
    ClearSessao();
}

void TCFe::ClearSessao() {
    LimparTexto();
    ide.ClearSessao();
    Dest.Clear();
    Entrega.Clear();
    Det.Clear();
    Total.Clear();
    Pagto.Clear();
    InfAdic.Clear();
    obsFisco.Clear();
    signature.Clear();
}

std::string TCFe::Escrever(bool ApenasTagsAplicacao, std::vector<std::string> &Alertas) {
    TCFeW escritor(*this);
    CopiarOpcoes(escritor.Gerador);
    escritor.Opcoes.AjustarTagNro = AjustarTagNro;
    escritor.GerarXml(ApenasTagsAplicacao);
    // The alerts gather in the generator during GerarXml, so they are copied before the writer
    // goes away.
    Alertas = escritor.Gerador.ListaDeAlertas;
    return base::ConverterXMLParaUTF8(escritor.Gerador.ArquivoFormatoXML);
}

void TCFe::Ler(const std::string &Texto) {
    TCFeR leitor(*this);
    leitor.Leitor.Arquivo = Texto;
    leitor.LerXml();
}

} // namespace zv::sat
