/*
 * Splits a date-time number into its day and its time of day, and keeps a document's text of
 * record. Reading parses first and stores the received text only once that succeeds; writing
 * stores what the subclass's writer returns. AsXMLString then hands out the stored text until
 * LimparTexto empties it, so a field changed after a generation reaches the XML only when GerarXML
 * runs again.
 */
#include "fiscal/sat/DocumentoCFe.h"

#include "fiscal/sat/ArquivoXml.h"

#include <cmath>

namespace zv::sat {

TDateTime ParteData(TDateTime Valor) {
    return std::trunc(Valor);
}

// For 45000.75 the result is 0.75, which is 18:00.
TDateTime ParteHora(TDateTime Valor) {
    return Valor - std::trunc(Valor);
}

void TIdeCFe::ClearSessao() {
    cNF = 0;
    nCFe = 0;
    FDataHora = 0;
    cDV = 0;
    assinaturaQRCODE.clear();
}

std::string TDocumentoCFe::AsXMLString() {
    if (!FXMLOriginal.empty())
        return FXMLOriginal;
    return GerarXML(false);
}

std::string TDocumentoCFe::GerarXML(bool ApenasTagsAplicacao) {
    FXMLOriginal = Escrever(ApenasTagsAplicacao, FAlertas);
    return FXMLOriginal;
}

void TDocumentoCFe::SetXMLString(const std::string &AValue) {
    Ler(detail::XmlParaNativo(AValue));
    FXMLOriginal = AValue;
}

bool TDocumentoCFe::LoadFromFile(const std::string &AFileName) {
    SetXMLString(detail::LerArquivoXml(AFileName));
    NomeArquivo = AFileName;
    return true;
}

bool TDocumentoCFe::SaveToFile(const std::string &AFileName) {
    detail::GravarArquivoXml(AFileName, AsXMLString());
    NomeArquivo = AFileName;
    return true;
}

void TDocumentoCFe::CopiarOpcoes(base::TGerador &Gerador) const {
    Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    Gerador.Opcoes.IdentarXML = IdentarXML;
    Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
}

void TDocumentoCFe::LimparTexto() {
    FXMLOriginal.clear();
    NomeArquivo.clear();
}

} // namespace zv::sat
