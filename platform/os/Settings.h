#pragma once

#include <map>
#include <mutex>
#include <string>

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

} // namespace zv::platform::os
