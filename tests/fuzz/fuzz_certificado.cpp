// The issuer's certificate file (PKCS#12, password "1234" for the seeds) loaded as the tax component
// loads it, then every fact the till reads of it: holder, CNPJ, authority, serial, validity, kind, and the
// check of a note's CNPJ against it.
#include "AlvoFuzz.h"

#include "fiscal/dfe/DFeSSL.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    static const fs::path raiz =
        fs::temp_directory_path() / ("zv-fuzz-certificado-" + std::to_string(getpid()));
    static const bool pronto = [] {
        fs::create_directories(raiz);
        // Nothing of the run lands in a real data root.
        setenv("ZORVANA_HOME", raiz.c_str(), 1);
        return true;
    }();
    (void)pronto;
    const std::string arquivo = (raiz / "certificado.pfx").string();
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(dados), static_cast<std::streamsize>(tamanho));

    zv::dfe::TDFeSSL ssl;
    ssl.SetSSLCryptLib(zv::dfe::cryWinCrypt);
    ssl.SetArquivoPFX(arquivo);
    ssl.SetSenha("1234");
    try {
        ssl.CarregarCertificado();
    } catch (const std::exception &) {
        return 0;
    }
    try {
        (void)ssl.CertNumeroSerie();
        (void)ssl.CertDataVenc();
        (void)ssl.CertCertificadora();
        (void)ssl.CertIssuerName();
        (void)ssl.CertSubjectName();
        (void)ssl.CertRazaoSocial();
        (void)ssl.CertCNPJ();
        (void)ssl.CertTipo();
        ssl.ValidarCNPJCertificado("11222333000181");
    } catch (const std::exception &) {
    }
    return 0;
}
