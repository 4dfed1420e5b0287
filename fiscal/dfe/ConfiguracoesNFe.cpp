/*
 * Keeps the NF-e/NFC-e settings that need checking or deriving and builds the folders for note and
 * event files. The setters normalise a value before storing it, so readers get a form that is
 * ready to use. The two factories make the base configuration create the NF-e groups on first
 * access, and the downcasts in TConfiguracoesNFe::Geral and Arquivos depend on that. Folder
 * requests end in the inherited GetPath, which also creates the folder.
 */
#include "fiscal/dfe/ConfiguracoesNFe.h"

#include "fiscal/base/sistema.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/FscDFe.h"

#include <charconv>
#include <filesystem>

namespace zv::dfe {

// ---- TGeralConfNFe ----

void TGeralConfNFe::SetModeloDF(nfe::TpcnModeloDF valor) {
    FModeloDF = valor;
    FModeloDFCodigo = valor == nfe::moNFCe ? 65 : 55;
}

// "123" is stored as "000123", while "", "12a" and "+5" become "000000". "1234567", "-5" and a
// number too long for long long raise the exception, and the previous value stays.
void TGeralConfNFe::SetIdCSC(const std::string &valor) {
    const std::string texto = base::Aparar(valor);
    long long numero = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), numero);
    if (erro == std::errc::result_out_of_range ||
        (erro == std::errc() && fim == texto.data() + texto.size() && (numero < 0 || numero > 999999)))
        throw EFscDFeException("Identificador do CSC inválido: \"" + valor +
                               "\". Informe no máximo 6 dígitos.");
    // Partly numeric text such as "12a" parses without an error code, so the end pointer must be
    // tested too.
    if (erro != std::errc() || fim != texto.data() + texto.size())
        numero = 0;
    FIdCSC = base::InteiroComZeros(numero, 6);
}

void TGeralConfNFe::SetCSC(const std::string &valor) {
    FCSC = base::Aparar(valor);
}

// ---- TArquivosConfNFe ----

std::string TArquivosConfNFe::GetPathNFe(base::TDateTime Data, const std::string &CNPJ, const std::string &IE,
                                         int Modelo) {
    std::string descricao;
    if (Modelo == 55)
        descricao = "NFe";
    else if (Modelo == 65)
        descricao = "NFCe";
    else if (Modelo == 0)
        descricao = FConfiguracoes.Owner() ? FConfiguracoes.Owner()->GetNomeModeloDFe() : "NFe";
    // The same text serves as literal and as model part; the flags and OrdenacaoPath decide which
    // of them appear.
    return GetPath(PathNFe, descricao, CNPJ, IE, Data, descricao);
}

std::string TArquivosConfNFe::GetPathEvento(base::TpcnTpEvento tipoEvento, const std::string &CNPJ,
                                            const std::string &IE, base::TDateTime Data) {
    std::string dir = GetPath(PathEvento, "Evento", CNPJ, IE, Data, "");
    if (AdicionarLiteral) {
        dir = base::CaminhoComBarra(dir) + base::TpEventoParaNome(tipoEvento);
        // GetPath created only the folder above, so the event's own level has to be created here.
        std::filesystem::create_directories(dir);
    }
    return dir;
}

// ---- TConfiguracoesNFe ----

TConfiguracoesNFe::TConfiguracoesNFe(base::TFscComponent *AOwner) : TConfiguracoes(AOwner) {
    // Early enough although the base constructor has already run, because the groups are created
    // only on first access.
    FResourceNamePadrao = "FscNFeServicos";
}

std::unique_ptr<TGeralConf> TConfiguracoesNFe::CreateGeralConf() {
    return std::make_unique<TGeralConfNFe>(*this);
}

std::unique_ptr<TArquivosConf> TConfiguracoesNFe::CreateArquivosConf() {
    return std::make_unique<TArquivosConfNFe>(*this);
}

} // namespace zv::dfe
