#pragma once

#include <map>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

namespace zv::platform::os {

// The program's own settings file, "cfg/zorvana.ini" in the program folder: connection details and
// secrets that must not live in the code. Created with mode 0600; a key read for the first time is
// written with its default, so the file lists every setting the program uses.
class Settings {
public:
    // The file in the program folder of the data root.
    Settings();
    explicit Settings(std::string arquivo);

    const std::string &Arquivo() const { return arquivo_; }

    // The value of [secao] chave, or the default (which is then stored in the file).
    std::string Ler(const std::string &secao, const std::string &chave, const std::string &padrao);
    int LerInteiro(const std::string &secao, const std::string &chave, int padrao);
    bool LerBooleano(const std::string &secao, const std::string &chave, bool padrao);

    void Gravar(const std::string &secao, const std::string &chave, const std::string &valor);

private:
    using Secao = std::map<std::string, std::string>;
    void carregar();
    void salvar() const;

    std::string arquivo_;
    std::map<std::string, Secao> secoes_;
    std::mutex mutex_;
};

// A key of a settings section and the member of T it fills. What the member holds before the reading is
// the key's default, so a section is read into a struct by one table instead of one call per key.
template <class T> struct ChaveConfiguracao {
    const char *chave;
    std::variant<std::string T::*, int T::*, long long T::*, bool T::*> membro;
};

template <class T>
void LerChaves(Settings &s, const std::string &secao,
               std::span<const ChaveConfiguracao<std::type_identity_t<T>>> chaves, T &destino) {
    for (const ChaveConfiguracao<T> &c : chaves)
        std::visit(
            [&](auto membro) {
                auto &valor = destino.*membro;
                using Tipo = std::remove_reference_t<decltype(valor)>;
                if constexpr (std::is_same_v<Tipo, std::string>)
                    valor = s.Ler(secao, c.chave, valor);
                else if constexpr (std::is_same_v<Tipo, bool>)
                    valor = s.LerBooleano(secao, c.chave, valor);
                else
                    valor = s.LerInteiro(secao, c.chave, static_cast<int>(valor));
            },
            c.membro);
}

} // namespace zv::platform::os
