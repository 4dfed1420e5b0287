#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv::base {

// An INI document in memory: sections in brackets and name=value lines. Section and key names are
// compared without regard to case; the order of sections and keys is kept.
class TIniMemoria {
public:
    TIniMemoria() = default;
    explicit TIniMemoria(std::string_view Texto) { CarregarTexto(Texto); }

    // Replaces the contents with these lines (";" and "#" start comments).
    void CarregarLinhas(const std::vector<std::string> &Linhas);
    void CarregarTexto(std::string_view Texto);
    // The document as text, LF after each line.
    std::string Texto() const;

    std::string LerString(std::string_view Secao, std::string_view Chave, std::string_view Padrao = "") const;
    int64_t LerInteiro(std::string_view Secao, std::string_view Chave, int64_t Padrao = 0) const;
    bool LerBooleano(std::string_view Secao, std::string_view Chave, bool Padrao = false) const;
    double LerNumero(std::string_view Secao, std::string_view Chave, double Padrao = 0) const;
    void GravarString(std::string_view Secao, std::string_view Chave, std::string_view Valor);
    void GravarInteiro(std::string_view Secao, std::string_view Chave, int64_t Valor);
    void GravarBooleano(std::string_view Secao, std::string_view Chave, bool Valor);

    bool ExisteSecao(std::string_view Secao) const;
    bool ExisteChave(std::string_view Secao, std::string_view Chave) const;
    std::vector<std::string> Secoes() const;
    std::vector<std::string> Chaves(std::string_view Secao) const;
    void ApagarSecao(std::string_view Secao);
    void ApagarChave(std::string_view Secao, std::string_view Chave);
    void Limpar() { secoes_.clear(); }

private:
    struct Entrada {
        std::string chave, valor;
    };
    struct Secao {
        std::string nome;
        std::vector<Entrada> entradas;
    };
    const Secao *achar(std::string_view nome) const;
    Secao &obter(std::string_view nome);
    std::vector<Secao> secoes_;
};

} // namespace zv::base
