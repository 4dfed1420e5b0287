#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Code pages, files and folders, processes, dynamic libraries and a few system services of the fiscal
// and device layers. Texts are UTF-8; "ANSI" byte strings are Windows-1252. Paths accept "\" and "/"
// and Windows paths under "C:\Zorvanatec" land under the data root; paths produced use "/".
namespace zv::base {

// --- Code pages -------------------------------------------------------------------------------------

// Every literal message of the fiscal and device layers passes here before it is shown or raised.
inline std::string TextoNativo(std::string_view Texto) {
    return std::string(Texto);
}
// The text limited to what Windows-1252 can hold (other characters become "?").
std::string LimitarPaginaAnsi(std::string_view Texto);
// The UTF-8 bytes of the text (texts are already UTF-8).
inline std::string TextoParaUTF8(std::string_view Texto) {
    return std::string(Texto);
}
// Bytes read as UTF-8; bytes that are not valid UTF-8 are read as Windows-1252 instead.
std::string UTF8ParaTexto(std::string_view Bytes);
std::string DecodificarTexto(std::string_view Bytes, bool EhUTF8);
bool Utf8Valido(std::string_view Bytes);
// Converts between code pages given by number (65001 UTF-8, 1252 ANSI, 437, 850, 28591 Latin-1...).
std::string ConverterPaginaCodigo(std::string_view Bytes, int PaginaDestino, int PaginaOrigem);

// --- Files and folders ------------------------------------------------------------------------------

std::string PastaDoPrograma();
std::string CaminhoComBarra(std::string_view Caminho);
std::string CaminhoSemBarra(std::string_view Caminho);

enum TOrdemListagem { olNenhuma = 0, olDataHora = 1, olNome = 2 };
enum TSentidoListagem { slCrescente = 1, slDecrescente = 2 };
// Entries matching a mask such as "/pasta/*.xml" (folders included), in the order asked.
void ListarArquivos(std::string_view Mascara, std::vector<std::string> &Lista, bool IncluirCaminho = true,
                    int Ordenar = olNenhuma, int Sentido = slCrescente);
bool ExistemArquivos(std::string_view Mascara);
// Writes bytes to a file; throws std::runtime_error when it cannot. An existing file given empty content
// is left as it is.
void GravarTextoEmArquivo(std::string_view Arquivo, std::string_view Conteudo, bool Acrescentar = true,
                          bool QuebraLinha = true, bool CriarPastas = false);
void GravarArquivoTexto(std::string_view Arquivo, std::string_view Conteudo, bool CriarPastas = false);
// Appends the line and CR LF; never throws.
void GravarLinhaLog(std::string_view Arquivo, std::string_view Linha, bool TraduzirControles = false);
// Flushes to disk the file or folder named (fsync), or the data root's file system for a drive name.
bool ForcarGravacaoEmDisco(std::string_view Nome);
// The version our own binaries carry ("0.1.0.0"); empty for any other file.
std::string VersaoDoArquivo(std::string_view Arquivo);
std::string VersaoDoPrograma();

// --- Processes, libraries and objects ---------------------------------------------------------------

// Runs a program with an argument vector (never through a shell). A bare name is looked for in the
// program folder first, then in PATH. Aguardar: waits and returns the exit code; otherwise returns 0
// once started. -1 when the program could not be started. A file that is not executable is handed to
// the desktop's opener, as a double click would.
int ExecutarPrograma(std::string_view Comando, const std::vector<std::string> &Argumentos,
                     bool Aguardar = true, int Exibicao = 1);
// Parametros as one text: split at blanks, double quotes group an argument with blanks.
int ExecutarPrograma(std::string_view Comando, std::string_view Parametros, bool Aguardar = true,
                     int Exibicao = 1);
std::vector<std::string> DividirParametros(std::string_view Parametros);

// Loads a library (a bare name is taken from the program folder, never from the search path) and looks
// a function up. false and a null address when either is missing.
bool CarregarFuncaoDLL(std::string_view Biblioteca, std::string_view Funcao, void *&Endereco);
bool DescarregarDLL(std::string_view Biblioteca);

// Keyboard and mouse lock used while card payments run. The host application provides it (there is no
// system-wide lock here); without one the entry point stays empty.
using TBlockInput = bool (*)(bool Bloquear);
void DefinirBlockInput(TBlockInput Funcao);
void VincularBloqueioEntrada();
TBlockInput BlockInputVinculado();

// The code as 8 upper-case hexadecimal digits; 0 means the last system error (errno).
std::string CodigoErroEmHexa(int64_t Codigo = 0);

// Objects whose settings can be set by name from text (the report components).
class IPropriedadesPorNome {
public:
    virtual ~IPropriedadesPorNome() = default;
    // false when the object has no property of that name.
    virtual bool DefinirPropriedade(std::string_view Nome, std::string_view Valor) = 0;
};
void DefinirPropriedadePorNome(IPropriedadesPorNome *Objeto, std::string_view Propriedade,
                               std::string_view Valor);

} // namespace zv::base
