#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/base/FscInformacao.h"
#include "tef/FscTEFErro.h"

namespace zv::tef {

// Dates of the field files: day count from 30/12/1899 with the time as fraction; 0 is no date.
using base::TDateTime;

// "iii-sss": identification left-padded to at least 3 digits, sequence to exactly 3 (a longer sequence is
// cut to its first 3 digits).
std::string MontarChaveTEF(int Identificacao, int Sequencia);

// The bytes of a file the TEF managers hand over, read only when it is a regular file: a pipe or a device
// under that name would hold the till for ever, so it is never opened. Nothing when the name holds no
// regular file.
std::optional<std::string> LerArquivoComum(const std::string &NomeArquivo);

// One parsed line "key = value" of a TEF field file.
class TFscTEFLinha {
public:
    int Identificacao() const { return identificacao_; }
    int16_t Sequencia() const { return sequencia_; }
    // The value holder; reading and writing it does not change the raw line.
    base::TFscInformacao &Informacao() { return informacao_; }
    const base::TFscInformacao &Informacao() const { return informacao_; }

    const std::string &Linha() const { return linha_; }
    void SetLinha(std::string_view linha);
    // The text before " = ", or the key built from the numbers when the line has none.
    std::string Chave() const;

private:
    int identificacao_ = 0;
    int16_t sequencia_ = 0;
    base::TFscInformacao informacao_;
    std::string linha_;
};

// The field list of every TEF exchange: lines kept in case-insensitive text order (duplicates ignored), so
// a file comes out in key order whatever the order of writing. Texts are UTF-8 in memory and
// Windows-1252 with CR LF on disk.
class TFscTEFArquivo {
public:
    TFscTEFArquivo() = default;
    virtual ~TFscTEFArquivo() = default;
    TFscTEFArquivo(const TFscTEFArquivo &outro) : conteudo_(outro.conteudo_) {}
    TFscTEFArquivo &operator=(const TFscTEFArquivo &outro) {
        conteudo_ = outro.conteudo_;
        return *this;
    }

    void Clear() { conteudo_.clear(); }
    int Count() const { return static_cast<int>(conteudo_.size()); }
    const std::vector<std::string> &Conteudo() const { return conteudo_; }
    // The reusable line loaded with the Index-th line; valid until the next call.
    TFscTEFLinha &Linha(int Index);
    // Adds a raw line at its sorted place (ignored when an equal line is already there).
    void Adicionar(std::string_view linha);
    // The whole list as text, one line per line ("\n" between lines).
    std::string Texto() const;

    void LeArquivo(const std::string &NomeArquivo);
    void GravarArquivo(const std::string &NomeArquivo, bool DoFlushToDisk = false) const;

    virtual void GravaInformacao(std::string_view Chave, std::string_view Informacao);
    virtual void GravaInformacao(std::string_view Chave, const base::TFscInformacao &Informacao);
    virtual void GravaInformacao(int Identificacao, int Sequencia, std::string_view Informacao);
    virtual void GravaInformacao(int Identificacao, int Sequencia, const base::TFscInformacao &Informacao);

    // The field's line; a missing field reads as one blank.
    TFscTEFLinha &LeLinha(int Identificacao, int Sequencia);
    base::TFscInformacao &LeInformacao(int Identificacao, int Sequencia) {
        return LeLinha(Identificacao, Sequencia).Informacao();
    }

private:
    std::vector<std::string> conteudo_;
    TFscTEFLinha linha_;
};

} // namespace zv::tef
