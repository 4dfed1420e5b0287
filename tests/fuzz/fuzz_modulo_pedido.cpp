// The order program's sale order (ENV{id}.xml, command 99), keyed into the sale session by the command
// handler as the operator would, and its drink ticket (PED{id}.xml, command 5): the same input as both.
#include "AlvoFuzz.h"
#include "CaixaFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    zv::fuzz::CaixaFuzz &c = zv::fuzz::CaixaFuzz::instancia();
    const std::string texto = zv::fuzz::Texto(dados, tamanho);
    std::filesystem::create_directories(c.pastaComandos());
    zv::fuzz::CaixaFuzz::gravar(c.pastaComandos() + "/ENV1.xml", texto);
    c.comando("1", zv::fuzz::CaixaFuzz::comandoXml("99"));
    zv::fuzz::CaixaFuzz::gravar(c.pastaComandos() + "/PED2.xml", texto);
    c.comando("2", zv::fuzz::CaixaFuzz::comandoXml("5"));
    return 0;
}
