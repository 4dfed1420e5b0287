#pragma once

#include "fiscal/base/Gerador.h"
#include "fiscal/base/Variante.h"

#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace zv::base {

// Field-level reader of the fiscal documents: cuts groups out of the text by tag name, level by level,
// and picks fields and attributes out of the current group.
class TLeitor {
public:
    std::string Arquivo;
    std::string Grupo;
    // Decimal fields hold only digits with implied decimals.
    bool FloatIsIntString = false;

    // Throws std::runtime_error when the file cannot be read.
    bool CarregarArquivo(const std::string &CaminhoArquivo);
    bool CarregarArquivo(std::istream &Stream);

    // The text of the item-th group TagInicio..TagFim inside the group of level nivel - 1 (1..10); empty
    // when absent. It becomes Grupo and level nivel.
    std::string rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = "", int item = 1);
    // A field of the current group (tag case ignored), converted by its type. Dates that are not dates
    // throw EConvertError; tcBoolStr, tcStrOrig and tcNumStr cannot be read and throw EFscException.
    TVariante rCampo(TpcnTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = "");
    std::string rCampoCNPJCPF(std::string_view TAGparada = "");
    std::string rAtributo(std::string_view Atributo, std::string_view Tag = "");
    static size_t PosLast(std::string_view SubStr, std::string_view S);
    void GroupStore();
    void GroupRestore(bool ARemoveLast = true);

    const std::string &Nivel(int n) const { return niveis_.at(static_cast<size_t>(n)); }

private:
    std::array<std::string, 11> niveis_;
    std::vector<std::string> pilha_;
    // The group last read by rCampo and its upper-case form.
    std::string grupoLido_;
    std::string grupoMaiusculo_;
};

} // namespace zv::base
