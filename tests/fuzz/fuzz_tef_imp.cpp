// The dial-up card voucher file (TEF.Imp) printed as the sale prints it after the manager's answer: each
// line through the receipt printer's routines to a printer port (a file here).
#include "AlvoFuzz.h"

#include "printing/raw/RotinasImpressao.h"
#include "sale/ControleCartoes.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

struct Aplicacao : zv::printing::IAplicacaoRecibo {
    zv::printing::TImpressora TipoImpressora() const override { return zv::printing::NaoFiscal; }
    int LinhasFinais() const override { return 5; }
    int CodCaixa() const override { return 1; }
    zv::base::TDateTime DataMovimento() const override { return zv::base::CodificarDataHora(2026, 12, 14); }
    std::string RetornaStringTabela(const std::string &, const std::string &, const std::string &,
                                    int) override {
        return {};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    static const fs::path raiz = fs::temp_directory_path() / ("zv-fuzz-tefimp-" + std::to_string(getpid()));
    static Aplicacao aplicacao;
    static zv::printing::TRotinasImpressao *rotinas = [] {
        fs::create_directories(raiz);
        return new zv::printing::TRotinasImpressao(aplicacao);
    }();
    const std::string arquivo = (raiz / "TEF.Imp").string();
    const std::string porta = (raiz / "impressora.txt").string();
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(dados), static_cast<std::streamsize>(tamanho));
    int linhas = 0;
    (void)zv::sale::ImprimirComprovanteTefDiscado(arquivo, [&](const std::string &linha) {
        // A voucher holds a few dozen lines; the rest of a long input is no voucher.
        if (++linhas > 200)
            return std::string("ERRO");
        std::string r;
        try {
            rotinas->ImprimeLinha(porta, linha, r);
        } catch (const std::exception &e) {
            r = e.what();
        }
        return r;
    });
    std::error_code ec;
    fs::remove(porta, ec);
    return 0;
}
