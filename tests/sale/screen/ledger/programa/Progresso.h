// Progress told from the harness's own doing: part of livro_caixa.cpp, included before the run, where the
// till, its faults and its bounds are known.
//
// A coupon open past the bound at which the cashier brings it to its end (kPassosFinalizar) meets no more
// injected faults, and an authority the harness put out of reach answers again: a note kept pending by
// the faults (103/105 replies, the status service down again and again) is then settled by the till's own
// retries. A coupon that still does not end within kPassosCupom is the till's failure, not the harness's.

// True when this step draws no faults; brings the authority back on the first such step.
bool FaltasSuspensas(Caixa &c) {
    if (!c.aberto() || c.passo - c.passoAbertura <= kPassosFinalizar)
        return false;
    if (c.nfce && c.passo <= c.sefazForaAte) {
        c.sefazForaAte = c.passo - 1;
        livro::Anotar("sefaz_fora " + std::to_string(c.sefazForaAte));
        Roteirizar(c, {});
    }
    return true;
}
