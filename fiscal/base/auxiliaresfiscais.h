#pragma once

#include "fiscal/base/datahora.h"

#include <cstdint>
#include <string>
#include <string_view>

// Small routines shared by the writers, readers and services of the fiscal documents: state codes,
// validity tests of codes that go into a document, the access key's check digit and fields, and the
// filters of text written to and read from XML fields.
namespace zv::base {

// The abbreviation of a state code (90 and 91 are "DF"); empty for any other code.
std::string CodigoUFParaSigla(int Codigo);
// The code of one of the 27 abbreviations (case included); 0 for "EX" and anything else.
int SiglaParaCodigoUF(std::string_view UF);
bool ValidarCodigoUF(int Codigo);
bool ValidarSiglaUF(std::string_view UF);
// "YYYY-MM-DDThh:nn:ss".
std::string DataHoraParaTextoXML(TDateTime DataHora);
std::string AjustarNumeroEndereco(bool Ajustar, std::string_view Numero);
// The text ready for an XML field: accents folded when asked, & < > " ' escaped, runs of blanks
// collapsed when asked, line breaks replaced when asked, trimmed.
std::string FiltrarTextoXML(bool RetirarEspacos, std::string_view Texto, bool RetirarAcentos = true,
                            bool TrocarQuebras = true, std::string_view Quebra = ";");
// True when FiltrarTextoXML would only take the outer spaces off Texto (plain text, as most of a document's
// fields are); Resultado is then that part of Texto.
bool TextoXMLSemFiltro(bool RetirarEspacos, std::string_view Texto, std::string_view &Resultado);
// The text of an XML field with its escapes undone.
std::string RestaurarTextoXML(std::string_view Texto);
template <class T> T EscolherVariante(bool Condicao, T SeVerdadeiro, T SeFalso) {
    return Condicao ? SeVerdadeiro : SeFalso;
}
// Zeros in front to Tamanho; a longer number keeps its last Tamanho characters.
std::string InteiroComTamanhoFixo(int64_t Valor, size_t Tamanho);
bool CalcularDigitoChave(int &Digito, std::string_view Chave43);
bool ValidarChaveAcesso(std::string_view Chave);
bool ValidarAnoMes(std::string_view AAMM);
// 1 listed country, 0 unlisted with a correct check digit, -1 invalid.
int ValidarCodigoPais(int Codigo);
bool ValidarItemListaServicos(int Codigo);
bool ValidarModeloReferenciado(int Modelo, double VersaoLayout);
bool ValidarCodigoMunicipio(int Codigo);
bool ValidarInscricaoSuframa(std::string_view Inscricao);
bool CNPJValido(std::string_view Documento);
bool CPFValido(std::string_view Documento);
bool GTINValido(std::string_view Documento);
bool PrefixoGTINValido(std::string_view Documento);
bool CPFouCNPJValido(std::string_view Documento);
bool IEValida(std::string_view IE, std::string_view UF);

// Fields of an access key (a CF-e key, model 59, has the SAT serial and no emission type).
std::string ModeloDaChave(std::string_view Chave);
int CodigoUFDaChave(std::string_view Chave);
int64_t SerieDaChave(std::string_view Chave);
int64_t CodigoNumericoDaChave(std::string_view Chave);
int TipoEmissaoDaChave(std::string_view Chave);
int DigitoDaChave(std::string_view Chave);
std::string DocumentoEmitenteDaChave(std::string_view Chave);

// True when Tag begins with one of the items of a list written "|a|b|".
bool TagNaLista(std::string_view Tag, std::string_view Lista);
// 1-based position of SubTexto at or after Inicio; 0 when none.
size_t PosicaoAPartirDe(std::string_view SubTexto, std::string_view Texto, size_t Inicio = 1);

} // namespace zv::base
