// The order program's command file (COMANDO{id}.xml) handed to the till's command handler, which reads it
// and runs what it asks (drawer, counters, withdrawals and supplies, coupons, catalogue...) on a till of
// its own; every answer it writes is XML the order program can read.
#include "AlvoFuzz.h"
#include "CaixaFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    zv::fuzz::CaixaFuzz &c = zv::fuzz::CaixaFuzz::instancia();
    c.comando("1", zv::fuzz::Texto(dados, tamanho));
    return 0;
}
