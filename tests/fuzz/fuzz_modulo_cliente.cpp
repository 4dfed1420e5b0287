// The order program's customer file (CLI.xml, command 6) and stock movements (MOVESTQ.xml, command 15)
// read by the command handler into the till's database: the same input as both.
#include "AlvoFuzz.h"
#include "CaixaFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    zv::fuzz::CaixaFuzz &c = zv::fuzz::CaixaFuzz::instancia();
    const std::string texto = zv::fuzz::Texto(dados, tamanho);
    std::filesystem::create_directories(c.pastaComandos());
    zv::fuzz::CaixaFuzz::gravar(c.pastaModulo() + "/CLI.xml", texto);
    c.comando("1", zv::fuzz::CaixaFuzz::comandoXml("6"));
    zv::fuzz::CaixaFuzz::gravar(c.pastaModulo() + "/MOVESTQ.xml", texto);
    c.comando("2", zv::fuzz::CaixaFuzz::comandoXml("15"));
    std::error_code ec;
    std::filesystem::remove(c.pastaModulo() + "/CLI.xml", ec);
    std::filesystem::remove(c.pastaModulo() + "/MOVESTQ.xml", ec);
    return 0;
}
