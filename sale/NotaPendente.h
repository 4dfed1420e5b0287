#pragma once

// The NFC-e of the open coupon that may be valid at the tax authority without the till knowing its final
// answer: sent without one during this run, or before a stop that the recovery resumes. While it may be
// valid the coupon stays bound to it, and the next confirmation settles it.

#include "sale/ServicosVenda.h"

#include <string>

namespace zv::sale {

class RecoveryStore;

class NotaPendente {
public:
    NotaPendente(ServicosVenda &servicos, RecoveryStore &temp) : s_(servicos), temp_(temp) {}

    // Number of a note of the open coupon sent without a final answer (0: none): it may be valid at the
    // tax authority, so the coupon keeps it until a confirmation settles it.
    int NFCePendente = 0;
    // The resumed coupon is bound to a note sent before the stop (RetomaNotaEnviada): its items stay, its
    // payments are taken anew.
    bool NotaEnviadaRetomada = false;
    // The coupon is free of any such note (recorded, cancelled, or the note answered).
    void Esquecer() {
        NFCePendente = 0;
        NotaEnviadaRetomada = false;
    }

    // The recovery: the note the resumed coupon sent before the stop (its recovery row, or the NFC-e
    // document `notaDoDocumento` it was issued with) binds the coupon when its file stands (transmitted,
    // or offline in the contingency folder) or the authority answered it; a note never sent is forgotten
    // with its signed file. Files of the coupon's note the stop caught halfway (under their temporary
    // names) are removed. Sets and returns NotaEnviadaRetomada.
    bool RetomaNotaEnviada(const std::string &notaDoDocumento);

private:
    bool retoma(const std::string &notaDoDocumento);
    void log(const std::string &linha);

    ServicosVenda &s_;
    RecoveryStore &temp_;
};

} // namespace zv::sale
