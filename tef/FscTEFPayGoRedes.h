#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zv::tef {

// One card network: how PayGo names it and what the fiscal documents say of its acquirer.
class TFscTEFPayGoRede {
public:
    TFscTEFPayGoRede() = default;
    void Clear() { *this = {}; }

    std::string CNPJ;      // the acquirer's CNPJ as the table writes it
    int Codigo = 0;        // PayGo's network code
    int CodSATCFe = 0;     // the acquirer's code in the CF-e; 999 when the table has none
    std::string NomeTrad;  // the name in PayGo's older protocol
    std::string NomePGWeb; // the name PayGo Web reports as the authoriser
};

// The table of card networks: "RedesPayGo.txt" in the program folder when it exists, else the text that
// the program carries. One instance per application context; loaded on first use.
class TFscTEFPayGoTabelaRedes {
public:
    // Empty names mean the program folder + "RedesPayGo.txt" and the built-in "RedesPayGo".
    explicit TFscTEFPayGoTabelaRedes(std::string_view AFileName = {}, std::string_view AResourceName = {});

    const std::string &FileName() const { return fileName_; }
    // A different, non-empty name of a missing file raises "Arquivo: %s não encontrado"; otherwise the
    // name is kept and the table is read again on next use.
    void SetFileName(std::string_view AFileName);
    const std::string &ResourceName() const { return resourceName_; }
    bool Carregada() const { return carregada_; }

    // Reads the file, or the built-in text when the file is absent. Malformed lines are skipped.
    void Load();
    // The first network with the code, nullptr when none.
    const TFscTEFPayGoRede *Find(int ACodigo);
    // The first network whose PayGo Web name is the trimmed name, ignoring case; networks without a
    // PayGo Web name are never found.
    const TFscTEFPayGoRede *FindPGWeb(std::string_view ANomePGWeb);

    int Count() const { return static_cast<int>(redes_.size()); }
    const TFscTEFPayGoRede &Items(int Index) const { return *redes_.at(static_cast<size_t>(Index)); }

private:
    void lerTexto(std::string_view texto);

    std::string fileName_, resourceName_;
    bool carregada_ = false;
    std::vector<std::unique_ptr<TFscTEFPayGoRede>> redes_;
};

// The built-in networks text of the given resource name (names compare ignoring case); throws
// EFscTEFErro when the program carries no such text.
std::string_view RecursoRedesPayGo(std::string_view Nome);

} // namespace zv::tef
