#pragma once

#include "TempDir.h"
#include "fiscal/dfe/DFeSSL.h"
#include "platform/os/Settings.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace zv::test {

// Output of a command run through the shell (test tools only: openssl, xmlsec1).
inline std::string Executar(const std::string &comando, int *status = nullptr) {
    std::string saida;
    FILE *p = popen((comando + " 2>&1").c_str(), "r");
    if (!p)
        throw std::runtime_error("popen: " + comando);
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        saida.append(buf.data(), n);
    const int r = pclose(p);
    if (status)
        *status = WEXITSTATUS(r);
    return saida;
}

inline std::string LerArquivo(const std::string &caminho) {
    std::ifstream in(caminho, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void GravarArquivo(const std::string &caminho, const std::string &conteudo) {
    std::ofstream(caminho, std::ios::binary) << conteudo;
}

// The test certificate store, made once per run by data/gerar-certificados.sh: "store/" holds
// loja.pfx, legado.pfx (RC2) and vencido.pfx, password "1234"; the .pem files sit beside it.
inline const std::string &PastaCertificados() {
    static TempDir pasta;
    static const bool feito = [] {
        int status = 0;
        const std::string saida =
            Executar("bash " ZV_TEST_DATA "/gerar-certificados.sh " + pasta.path() + "/c", &status);
        if (status != 0)
            throw std::runtime_error("gerar-certificados.sh: " + saida);
        return true;
    }();
    (void)feito;
    static const std::string c = pasta.path() + "/c";
    return c;
}

inline std::string Certificado(const std::string &nome) {
    return PastaCertificados() + "/" + nome;
}

// A fresh data root with cfg/zorvana.ini naming the test store and its password.
class AmbienteCertificado {
public:
    explicit AmbienteCertificado(const std::string &senha = "1234") : env_("ZORVANA_HOME", raiz_.path()) {
        platform::os::Settings cfg;
        cfg.Gravar("Certificado", "Pasta", PastaCertificados() + "/store");
        cfg.Gravar("Certificado", "Senha", senha);
    }
    const std::string &Raiz() const { return raiz_.path(); }

    // A facade as the NF-e component sets it up.
    static std::unique_ptr<dfe::TDFeSSL> NovoDFeSSL(const std::string &serie = "AB0001") {
        auto ssl = std::make_unique<dfe::TDFeSSL>();
        ssl->SetSSLCryptLib(dfe::cryWinCrypt);
        ssl->SetSSLXmlSignLib(dfe::xsLibXml2);
        ssl->SetNumeroSerie(serie);
        return ssl;
    }

private:
    TempDir raiz_;
    ScopedEnv env_;
};

} // namespace zv::test
