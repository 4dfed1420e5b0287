#pragma once

// The run's account of the fiscal sequences a plain count does not show, from the till's journal: coupons
// opened with the clock set back and the F4 after their sale, cancellations stopped after the SAT or the
// authority cancelled the document (and the F4 that recorded them), coupons sold across the month's turn
// (and cancelled by F4).

#include <string>
#include <vector>

namespace zv::test::livro {

inline std::string SequenciasFiscais(const std::vector<std::string> &livro) {
    long ilegiveis = 0, atrasos = 0, f4Relogio = 0, sat = 0, satGravados = 0, nfce = 0, nfceGravados = 0,
         virada = 0, viradaFim = 0, viradaOutro = 0;
    for (const auto &l : livro) {
        atrasos += l.starts_with("relogio_atrasado ");
        f4Relogio += l.starts_with("encontro relogio_f4 ");
        sat += l.starts_with("sat_cancelamento_pendente ");
        ilegiveis += l.starts_with("sat_cancelamento_ilegivel ");
        satGravados += l.starts_with("sat_cancelamento_fim ");
        nfce += l.starts_with("nfce_cancelamento_pendente ");
        nfceGravados += l.starts_with("nfce_cancelamento_fim ");
        virada += l.starts_with("virada_mes ");
        viradaFim += l.starts_with("virada_mes_fim ");
        viradaOutro += l.starts_with("virada_mes_fim ") && l.ends_with(" outro_cupom");
    }
    return std::to_string(atrasos) + " coupons opened with the clock set back (" + std::to_string(f4Relogio) +
           " cancelled by F4 after their sale), " + std::to_string(sat + nfce) +
           " cancellations stopped after the document was cancelled (SAT " + std::to_string(sat) +
           ", NFC-e " + std::to_string(nfce) + "; " + std::to_string(satGravados + nfceGravados) +
           " recorded by F4 again), " + std::to_string(ilegiveis) +
           " SAT cancellations answered unreadable, " + std::to_string(virada) +
           " coupons across the month's turn (" + std::to_string(viradaFim) + " settled, " +
           std::to_string(viradaOutro) + " of them with another coupon after it)";
}

} // namespace zv::test::livro
