// A coupon with cards of its own cancelled while another sale's card is still pending: part of
// livro_caixa.cpp, included before Sortear, where the till, its actions and the card host are known.
//
// On the card till, a sale recorded with its card's confirmation refused keeps that card pending on the
// host until the next start settles it. A coupon cancelled meanwhile (F4) undoes its own cards only. The
// draw seldom brings both within one start (a kill or a stop settles the pending card first), so until
// the sequence came once:
// - a CONFIRMAR with a card that draws no fault of its own has every card confirmation refused until the
//   next start (cartao_confirmacao_presa) while no live sale's card is pending, five times a run at most
//   (a confirmation refused once is settled by the next card's); its card is declined (cartao_negado)
//   while one is: the coupon then stays open with a card record of its own;
// - while the host holds a live sale's card pending, the open coupon's panel is opened (F3), paid by
//   debit card ("pagar_cartao") and confirmed, once a coupon;
// - once the open coupon went through a CONFIRMAR with a card in this start, the cashier cancels it: out
//   of the panel, then F4, the step drawing no fault (noted "encontro cartoes_outra_venda <COO> pendente
//   <COO>"). Invariant 4 then judges the pending sale's card, which must still be on the host.
// "cartoes_outra_venda" in ZV_LIVRO_SEM leaves the sequence out.

// The live sales whose card the host holds pending, other than the coupon `aberto`.
std::set<std::string> CartoesPendentesDeOutraVenda(Caixa &c, const std::string &aberto) {
    std::set<std::string> r;
    for (const auto &h : CartoesAprovadosNoHost()) {
        if (h.situacao != "pending" || h.fiscalref.empty() || h.fiscalref == aberto)
            continue;
        Query q(c.db(), "select 1 from CUPOM where NUMERO = :N and CANCELADO = 0");
        q.bind(":N", h.fiscalref).exec();
        if (q.next())
            r.insert(h.fiscalref);
    }
    return r;
}

// The open coupon went through a CONFIRMAR with a card in this start: "g envio <COO> ... CARTAO ..." after
// the start's "operador" line.
bool CartaoConfirmadoNestaPartida(const std::string &coo) {
    bool visto = false;
    for (const auto &l : Diario()) {
        if (l.starts_with("operador "))
            visto = false;
        else if (l.starts_with("g envio " + coo + " ") &&
                 (l.find(" CARTAO ") != std::string::npos || l.find(";CARTAO ") != std::string::npos))
            visto = true;
    }
    return visto;
}

// The whole amount paid by debit card, as the cashier types it.
void PagaComCartao(Caixa &c, Rng &) {
    const long long pagar = Cents(c.s().fechamento.painel.TotalPagar);
    const bool ok = DigitarFormas(c, {{kFormaDebito, pagar}});
    if (c.modelo.painel && !ok)
        c.modelo.painel.reset();
    if (c.modelo.painel) {
        c.modelo.painel->formas.clear();
        c.modelo.painel->formas.emplace_back(kFormaDebito, pagar * livro::kCentavo);
    }
}
constexpr Acao kPagaComCartao = {"pagar_cartao", 0, NoPainel, PagaComCartao};

// Whether the sequence came, or was left out ("cartoes_outra_venda" in ZV_LIVRO_SEM).
bool CartoesDeOutraVendaFeito(Caixa &c) {
    if (c.sem.count("cartoes_outra_venda") || c.sem.count("cancela_cupom"))
        return true;
    for (const auto &l : Diario())
        if (l.starts_with("encontro cartoes_outra_venda "))
            return true;
    return false;
}

const Acao *CancelaComCartaoDeOutraVenda(Caixa &c) {
    static std::set<std::string> pagos, fechados; // the coupons paid by card so, closed for it, this start
    static std::map<std::string, int> saidas;     // the panel left for the F4, by coupon (twice at most)
    if (!c.cartao || !c.aberto() || CartoesDeOutraVendaFeito(c))
        return nullptr;
    const std::string coo = c.s().cupomAberto.numero;
    const auto pendentes = CartoesPendentesDeOutraVenda(c, coo);
    if (pendentes.empty())
        return nullptr;
    auto acao = [](const char *nome) -> const Acao * {
        for (const auto &a : kAcoes)
            if (std::string(a.nome) == nome)
                return &a;
        return nullptr;
    };
    if (!CartaoConfirmadoNestaPartida(coo)) {
        // The coupon's panel opened, paid by card, then CONFIRMAR (its card declined:
        // FaltaCartoesDeOutraVenda).
        if (c.passo - c.passoAbertura > 40)
            return nullptr;
        if (!c.painel())
            return ComCupom(c) && !pagos.count(coo) && fechados.insert(coo).second ? acao("fechar") : nullptr;
        if (!c.modelo.painel)
            return nullptr;
        for (const auto &[forma, valor] : c.modelo.painel->formas)
            if (forma == sale::kFormaTroca)
                return nullptr;
        if (pagos.insert(coo).second)
            return &kPagaComCartao;
        return c.tela->foco() == static_cast<QWidget *>(c.pf().bt_confirmar_fechamento) ? acao("confirmar")
                                                                                        : nullptr;
    }
    if (c.painel() && ++saidas[coo] > 2)
        return nullptr;
    if (!c.painel()) {
        if (!ComCupom(c))
            return nullptr;
        livro::Anotar("encontro cartoes_outra_venda " + coo + " pendente " + *pendentes.begin());
    }
    PassoFiscalSemFaltas() = true;
    const Acao *a = acao(c.painel() ? "voltar" : "cancela_cupom");
    return a && a->pode(c) ? a : nullptr;
}

// The fault a CONFIRMAR with a card is given by the sequence above, or `sorteada`.
const Falha *FaltaCartoesDeOutraVenda(Caixa &c, const std::string &nome, const Falha *sorteada) {
    if (!c.cartao || sorteada || nome != "confirmar" || !c.painel() || !c.modelo.painel ||
        c.tela->foco() != static_cast<QWidget *>(c.pf().bt_confirmar_fechamento) ||
        c.passo - c.passoAbertura > 40 /* a coupon being brought to its end draws none */)
        return sorteada;
    bool comCartao = false;
    for (const auto &[forma, valor] : c.modelo.painel->formas)
        comCartao = comCartao || ((forma == kFormaCredito || forma == kFormaDebito) && CentavosDe(valor) > 0);
    if (!comCartao || CartoesDeOutraVendaFeito(c))
        return sorteada;
    long recusas = 0;
    for (const auto &l : Diario())
        recusas += l.starts_with("cartoes_outra_venda_pendente ");
    const bool pendente = !CartoesPendentesDeOutraVenda(c, c.s().cupomAberto.numero).empty();
    if (!pendente && recusas >= 5)
        return sorteada;
    const char *qual = pendente ? "cartao_negado" : "cartao_confirmacao_presa";
    if (c.sem.count(qual))
        return sorteada;
    if (!pendente)
        livro::Anotar("cartoes_outra_venda_pendente " + c.s().cupomAberto.numero);
    for (const auto &f : kFalhas)
        if (std::string(f.falha.nome) == qual)
            return &f.falha;
    return sorteada;
}
