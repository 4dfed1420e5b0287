/*
 * Finds card networks in a table of lines split by "|", read from a file or from the program's
 * built-in text. Both searches load the table when carregada_ is false and then scan it in line
 * order, so they need no prior call to Load. The pointers they return belong to the table and
 * dangle after the next Load, including one triggered by a search after SetFileName.
 */
#include "tef/FscTEFPayGoRedes.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "platform/os/Paths.h"
#include "tef/FscTEFErro.h"

namespace zv::tef {

namespace {

// Accepts only a text that is a number throughout: " 12 " gives 12, while "12x" fails. That
// failure still leaves 12 in valor, so callers must not use it after false.
bool lerInteiro(std::string_view texto, int &valor) {
    const std::string t = base::Aparar(texto);
    if (t.empty())
        return false;
    const char *fim = t.data() + t.size();
    auto [p, erro] = std::from_chars(t.data(), fim, valor);
    return erro == std::errc() && p == fim;
}

// The error_code form reports an unreadable path as absent instead of throwing; a folder also
// gives false.
bool arquivoExiste(const std::string &nome) {
    std::error_code ec;
    return std::filesystem::is_regular_file(nome, ec);
}

} // namespace

TFscTEFPayGoTabelaRedes::TFscTEFPayGoTabelaRedes(std::string_view AFileName, std::string_view AResourceName)
    : fileName_(AFileName.empty()
                    ? platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "RedesPayGo.txt")
                    : platform::os::NormalizarCaminho(AFileName)),
      resourceName_(AResourceName.empty() ? "RedesPayGo" : std::string(AResourceName)) {}

void TFscTEFPayGoTabelaRedes::SetFileName(std::string_view AFileName) {
    // Empty here selects the built-in text, whereas in the constructor it selects the default
    // file.
    const std::string nome = AFileName.empty() ? std::string() : platform::os::NormalizarCaminho(AFileName);
    // The same name keeps the loaded table, so rereading an edited file takes a call to Load.
    if (nome == fileName_)
        return;
    if (!nome.empty() && !arquivoExiste(nome))
        throw EFscTEFErro("Arquivo: " + std::string(AFileName) + " não encontrado");
    fileName_ = nome;
    carregada_ = false;
}

void TFscTEFPayGoTabelaRedes::Load() {
    redes_.clear();
    // Stays false until the end, so if reading throws, the next search tries again.
    carregada_ = false;
    if (!fileName_.empty() && arquivoExiste(fileName_)) {
        std::ifstream f(fileName_, std::ios::binary);
        std::stringstream conteudo;
        conteudo << f.rdbuf();
        // The file may be ANSI or UTF-8, as an editor left it.
        lerTexto(base::UTF8ParaTexto(conteudo.str()));
    } else {
        lerTexto(RecursoRedesPayGo(resourceName_));
    }
    carregada_ = true;
}

void TFscTEFPayGoTabelaRedes::lerTexto(std::string_view texto) {
    for (const std::string &lida : base::DividirLinhas(texto)) {
        const std::string_view linha = lida;
        if (linha.empty() || linha.front() == '#')
            continue;
        std::vector<std::string> campos;
        // Empty fields are kept to hold the columns in place: "7||X|3" gives four fields, the
        // second empty.
        for (size_t p = 0;;) {
            const size_t q = linha.find('|', p);
            campos.emplace_back(
                linha.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
            if (q == std::string_view::npos)
                break;
            p = q + 1;
        }
        if (campos.size() < 4)
            continue;
        auto rede = std::make_unique<TFscTEFPayGoRede>();
        if (!lerInteiro(campos[0], rede->Codigo))
            continue;
        rede->NomeTrad = base::Aparar(campos[1]);
        rede->NomePGWeb = base::Aparar(campos[2]);
        // Overwrites whatever a failed parse left behind, such as 12 from "12x".
        if (!lerInteiro(campos[3], rede->CodSATCFe))
            rede->CodSATCFe = 999;
        // A line of four fields is a network whose acquirer has no CNPJ in the table.
        rede->CNPJ = campos.size() > 4 ? campos[4] : std::string();
        redes_.push_back(std::move(rede));
    }
}

const TFscTEFPayGoRede *TFscTEFPayGoTabelaRedes::Find(int ACodigo) {
    if (!carregada_)
        Load();
    for (const auto &r : redes_)
        if (r->Codigo == ACodigo)
            return r.get();
    return nullptr;
}

const TFscTEFPayGoRede *TFscTEFPayGoTabelaRedes::FindPGWeb(std::string_view ANomePGWeb) {
    if (!carregada_)
        Load();
    const std::string nome = base::Maiusculas(base::Aparar(ANomePGWeb));
    // Without this, an empty name would match the first network that has no PayGo Web name.
    if (nome.empty())
        return nullptr;
    for (const auto &r : redes_)
        if (base::Maiusculas(r->NomePGWeb) == nome)
            return r.get();
    return nullptr;
}

} // namespace zv::tef
