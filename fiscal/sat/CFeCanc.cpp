#include "fiscal/sat/CFeCanc.h"

#include "fiscal/sat/ArquivoXml.h"
#include "fiscal/sat/CFeCancR.h"
#include "fiscal/sat/CFeCancW.h"

namespace zv::sat::canc {

void Tide::ClearSessao() {
    cNF = 0;
    nCFe = 0;
    FDataHora = 0;
    cDV = 0;
    assinaturaQRCODE.clear();
}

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
    FXMLOriginal.clear();
    NomeArquivo.clear();
    ide.ClearSessao();
    Dest.Clear();
    Total.Clear();
    InfAdic.Clear();
    signature.Clear();
}

std::string TCFeCanc::AsXMLString() {
    if (!FXMLOriginal.empty())
        return FXMLOriginal;
    return GerarXML(false);
}

std::string TCFeCanc::GerarXML(bool ApenasTagsAplicacao) {
    TCFeCancW escritor(*this);
    escritor.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    escritor.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    escritor.Gerador.Opcoes.IdentarXML = IdentarXML;
    escritor.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    escritor.GerarXml(ApenasTagsAplicacao);
    FAlertas = escritor.Gerador.ListaDeAlertas;
    // Kept in UTF-8, the encoding its declaration names; the text goes out as it stands.
    FXMLOriginal = escritor.Gerador.ArquivoFormatoXML;
    return FXMLOriginal;
}

void TCFeCanc::SetXMLString(const std::string &AValue) {
    TCFeCancR leitor(*this);
    leitor.Leitor.Arquivo = detail::XmlParaNativo(AValue);
    leitor.LerXml();
    FXMLOriginal = AValue;
}

bool TCFeCanc::LoadFromFile(const std::string &AFileName) {
    SetXMLString(detail::LerArquivoXml(AFileName));
    NomeArquivo = AFileName;
    return true;
}

bool TCFeCanc::SaveToFile(const std::string &AFileName) {
    detail::GravarArquivoXml(AFileName, AsXMLString());
    NomeArquivo = AFileName;
    return true;
}

} // namespace zv::sat::canc
