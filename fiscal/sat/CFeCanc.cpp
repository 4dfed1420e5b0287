/*
 * Empties, writes and parses a cancellation document through a temporary writer or reader that
 * works directly on its groups. A full clear is the session clear plus the issuer, the
 * identification and the key data.
 */
#include "fiscal/sat/CFeCanc.h"

#include "fiscal/sat/CFeCancR.h"
#include "fiscal/sat/CFeCancW.h"

namespace zv::sat::canc {

TCFeCanc::TCFeCanc() {
    Clear();
}

TCFeCanc::~TCFeCanc() = default;

void TCFeCanc::Clear() {
    infCFe.Clear();
    ide.Clear();
    Emit.Clear();
    ClearSessao();
}

void TCFeCanc::ClearSessao() {
    LimparTexto();
    ide.ClearSessao();
    Dest.Clear();
    Total.Clear();
    InfAdic.Clear();
    signature.Clear();
}

std::string TCFeCanc::Escrever(bool ApenasTagsAplicacao, std::vector<std::string> &Alertas) {
    TCFeCancW escritor(*this);
    // The options must reach the generator before GerarXml uses it.
    CopiarOpcoes(escritor.Gerador);
    escritor.GerarXml(ApenasTagsAplicacao);
    Alertas = escritor.Gerador.ListaDeAlertas;
    return escritor.Gerador.ArquivoFormatoXML;
}

void TCFeCanc::Ler(const std::string &Texto) {
    TCFeCancR leitor(*this);
    leitor.Leitor.Arquivo = Texto;
    leitor.LerXml();
}

} // namespace zv::sat::canc
