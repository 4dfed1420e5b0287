// Progress told from the harness's own doing: part of livro_caixa.cpp, included before the run, where the
// till, its faults and its bounds are known.
//
// A coupon open past the bound at which the cashier brings it to its end (kPassosFinalizar) meets no more
// injected faults, and an authority the harness put out of reach answers again: a note kept pending by
// the faults (103/105 replies, the status service down again and again) is then settled by the till's own
// retries. A coupon that still does not end within kPassosCupom is the till's failure, not the harness's.

// True when this step draws no faults; brings the authority back on the first such step.
bool FaltasSuspensas(Caixa &c) {
    if (std::exchange(PassoFiscalSemFaltas(), false))
        return true;
    if (!c.aberto() || c.passo - c.passoAbertura <= kPassosFinalizar)
        return false;
    if (c.nfce && c.passo <= c.sefazForaAte) {
        c.sefazForaAte = c.passo - 1;
        livro::Anotar("sefaz_fora " + std::to_string(c.sefazForaAte));
        Roteirizar(c, {});
    }
    return true;
}

// A fault drawn for CONFIRMAR breaks the sale's emission only when CONFIRMAR goes out: one drawn on a step
// whose CONFIRMAR finds the panel not ready for it waits for the next CONFIRMAR that goes out (one such
// fault at a time), so that it meets the action it breaks.
const Falha *FaltaNaAcao(Caixa &c, const std::string &nome, const Falha *sorteada, const char *acoes) {
    static const Falha *adiada = nullptr;
    if (nome != "confirmar")
        return sorteada;
    const bool sai = c.painel() && c.tela->foco() == static_cast<QWidget *>(c.pf().bt_confirmar_fechamento);
    if (!sai) {
        if (sorteada && acoes) {
            adiada = sorteada;
            return nullptr;
        }
        return sorteada;
    }
    if (!sorteada && adiada)
        return std::exchange(adiada, nullptr);
    return sorteada;
}
