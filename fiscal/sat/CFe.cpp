#include "fiscal/sat/CFe.h"

#include "fiscal/base/xmltexto.h"
#include "fiscal/sat/ArquivoXml.h"
#include "fiscal/sat/CFeR.h"
#include "fiscal/sat/CFeW.h"

#include <cmath>

namespace zv::sat {

TDateTime ParteData(TDateTime Valor) {
    return std::trunc(Valor);
}

TDateTime ParteHora(TDateTime Valor) {
    return Valor - std::trunc(Valor);
}

void Tide::ClearSessao() {
    cNF = 0;
    nCFe = 0;
    FDataHora = 0;
    cDV = 0;
    assinaturaQRCODE.clear();
}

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
    FXMLOriginal.clear();
    NomeArquivo.clear();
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

std::string TCFe::AsXMLString() {
    if (!FXMLOriginal.empty())
        return FXMLOriginal;
    return GerarXML(false);
}

std::string TCFe::GerarXML(bool ApenasTagsAplicacao) {
    TCFeW escritor(*this);
    escritor.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    escritor.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    escritor.Gerador.Opcoes.IdentarXML = IdentarXML;
    escritor.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    escritor.Opcoes.AjustarTagNro = AjustarTagNro;
    escritor.GerarXml(ApenasTagsAplicacao);
    FAlertas = escritor.Gerador.ListaDeAlertas;
    FXMLOriginal = base::ConverterXMLParaUTF8(escritor.Gerador.ArquivoFormatoXML);
    return FXMLOriginal;
}

void TCFe::SetXMLString(const std::string &AValue) {
    TCFeR leitor(*this);
    leitor.Leitor.Arquivo = detail::XmlParaNativo(AValue);
    leitor.LerXml();
    FXMLOriginal = AValue;
}

bool TCFe::LoadFromFile(const std::string &AFileName) {
    SetXMLString(detail::LerArquivoXml(AFileName));
    NomeArquivo = AFileName;
    return true;
}

bool TCFe::SaveToFile(const std::string &AFileName) {
    detail::GravarArquivoXml(AFileName, AsXMLString());
    NomeArquivo = AFileName;
    return true;
}

} // namespace zv::sat
