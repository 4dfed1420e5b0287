// A note paid with change: part of livro_caixa.cpp, included before Sortear, where the till, its actions
// and the panel are known.
//
// Invariant 3 reads the change (vTroco) of each sale's document. On the NFC-e till the draw seldom brings
// a note made at a CONFIRMAR with change: a coupon paid with change often goes out bound to a note an
// earlier CONFIRMAR made. So until one such sale stands, the panel of a coupon free of any note, with the
// authority in reach, is paid in cash above the amount to pay ("pagar_troco") and confirmed at the next
// step, which draws no fault (noted "encontro troco_nota <COO>", and "encontro troco_nota_vendido <COO>"
// once that coupon is a sale), three coupons a run at most. "troco_nota" in ZV_LIVRO_SEM leaves it out.

// The amount to pay and up to 50,00 more, in cash.
void PagaComTroco(Caixa &c, Rng &r) {
    const long long pagar = Cents(c.s().fechamento.painel.TotalPagar) + Entre(r, 1, 5000);
    const bool ok = DigitarFormas(c, {{"DINHEIRO", pagar}});
    if (c.modelo.painel && !ok)
        c.modelo.painel.reset();
    if (c.modelo.painel) {
        c.modelo.painel->formas.clear();
        c.modelo.painel->formas.emplace_back("DINHEIRO", pagar * livro::kCentavo);
    }
}
constexpr Acao kPagaComTroco = {"pagar_troco", 0, NoPainel, PagaComTroco};

const Acao *TrocoNaNota(Caixa &c) {
    static std::set<std::string> pagos; // the coupons paid so, this start
    static std::string pago;            // the last of them
    if (!c.nfce || c.sem.count("troco_nota"))
        return nullptr;
    long vezes = 0;
    bool vendido = false;
    for (const auto &l : Diario()) {
        vezes += l.starts_with("encontro troco_nota ");
        vendido = vendido || l.starts_with("encontro troco_nota_vendido ");
        if (!pago.empty() && l.starts_with("venda " + pago + " ")) {
            livro::Anotar("encontro troco_nota_vendido " + pago);
            pago.clear();
            return nullptr;
        }
    }
    if (vendido || (!c.aberto() && vezes >= 3))
        return nullptr;
    if (!c.painel() || !c.modelo.painel || c.s().CupomPresoAoDocumento() || c.passo <= c.sefazForaAte ||
        c.passo - c.passoAbertura > 40)
        return nullptr;
    const std::string coo = c.s().cupomAberto.numero;
    if (pago == coo) {
        if (c.tela->foco() != static_cast<QWidget *>(c.pf().bt_confirmar_fechamento))
            return nullptr;
        PassoFiscalSemFaltas() = true;
        for (const auto &a : kAcoes)
            if (std::string(a.nome) == "confirmar")
                return &a;
        return nullptr;
    }
    if (vezes >= 3 || pagos.count(coo))
        return nullptr;
    for (const auto &[forma, valor] : c.modelo.painel->formas)
        if (forma == sale::kFormaTroca)
            return nullptr;
    pagos.insert(coo);
    pago = coo;
    livro::Anotar("encontro troco_nota " + coo);
    return &kPagaComTroco;
}
