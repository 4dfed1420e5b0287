#pragma once

#include <string>
#include <string_view>
#include <vector>

// One value out of an XML text without building a tree, XML escaping, and the XML declaration.
// XML texts are UTF-8 std::strings.
namespace zv::base {

inline constexpr std::string_view kDeclaracaoXMLUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Which characters EscaparXML writes as references: & < > in an element's text, the double quote too in an
// attribute's value, and the apostrophe as well where a text may go anywhere.
enum class EscapeXML { Texto, Atributo, Tudo };
std::string EscaparXML(std::string_view Texto, EscapeXML Quais = EscapeXML::Texto);

// Content of the first element named Tag (with its own tags when ComMarcas); empty when not found.
// ComPrefixo retries with the namespace prefix found in the text ("ds:Signature" for "Signature").
std::string LerConteudoTag(std::string_view XML, std::string_view Tag, bool ComMarcas = false,
                           bool ComPrefixo = true, bool IgnorarCaixa = true);
std::string LerConteudoPrimeiraTag(const std::vector<std::string> &Tags, std::string_view XML,
                                   bool ComMarcas = false, bool ComPrefixo = true, bool IgnorarCaixa = true);
std::string LerConteudoTagComPrefixo(std::string_view XML, std::string_view Tag, bool IgnorarCaixa = true);
std::string ConteudoEntre(std::string_view Texto, std::string_view Inicio, std::string_view Fim,
                          bool IncluirMarcas = false);
// Decodificar: entities become characters (one pass per entity, "&amp;" first); otherwise & < > " '
// become entities. Bytes are read as UTF-8 when EhUTF8, else as Windows-1252; the result is UTF-8.
std::string TratarEntidadesXML(std::string_view Bytes, bool Decodificar = true, bool EhUTF8 = true);
bool XMLDeclaradoUTF8(std::string_view XML);
std::string ConverterXMLParaUTF8(std::string_view XML);
std::string ConverterXMLParaNativo(std::string_view XML);
std::string ObterDeclaracaoXML(std::string_view XML);
std::string RemoverDeclaracaoXML(std::string_view XML);
std::string InserirDeclaracaoXML(std::string_view XML, std::string_view Declaracao = kDeclaracaoXMLUTF8);

class TIniMemoria;
// Fills the INI document from INI text (holding "[", "]" and "=") or from the file so named. Throws
// std::runtime_error "String INI informada não é válida." or "Arquivo: <nome> não encontrado.".
void CarregarIniDeTextoOuArquivo(std::string_view IniOuArquivo, TIniMemoria &Ini);

} // namespace zv::base
