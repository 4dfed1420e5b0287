// The ledger's meetings of a fault with what it breaks: part of livro_caixa.cpp, included where its till
// (Caixa), actions and faults are known. A fault drawn apart from its action meets its target only when
// the seed happens to draw both at the moment the till holds it: a SAT cancellation refused can only
// break the cancellation of a coupon whose CF-e the equipment can still cancel (the last one it issued),
// which the till holds for a step or two after a sale. Where the till holds such a target, the fault draws
// its action itself (a draw of its own, which leaves the step's other draws as they were), so the two
// meet on any seed; elsewhere the fault is drawn as the table of faults says. Each target is met once
// (noted "encontro <fault> <target>"): a refusal leaves it where it was, and the cashier then ends it as it
// would any other.

// The CF-e the equipment issued last, while it has not cancelled it ("" none).
std::string UltimoCFeVivoNoSAT() {
    std::string ultimo;
    for (const auto &l : livro::Linhas(PastaSAT() + "/cfe.txt")) {
        std::istringstream s(l);
        std::string tipo, chave;
        s >> tipo >> chave;
        if (tipo == "emitido")
            ultimo = ChaveCFe(chave);
        else if (tipo == "cancelado" && ChaveCFe(chave) == ultimo)
            ultimo.clear();
    }
    return ultimo;
}

// F4 on the free till cancels the latest coupon: a live sale holding the CF-e the equipment can cancel
// (its key; "" none).
std::string UltimoCupomComCFeCancelavel(Caixa &c) {
    if (!c.sat || !SemCupom(c))
        return {};
    const std::string cfe = UltimoCFeVivoNoSAT();
    if (cfe.empty())
        return {};
    Query q(c.db(), "select first 1 CHAVE_NFCE, CANCELADO from CUPOM order by DATA desc, HORA desc");
    q.exec();
    return q.next() && q.inteiro("CANCELADO") == 0 && ChaveCFe(q.texto("CHAVE_NFCE")) == cfe ? cfe
                                                                                             : std::string();
}

// F4 on the open coupon whose CF-e went out (its recovery row holds it) and the equipment can cancel.
std::string CupomAbertoComCFeCancelavel(Caixa &c) {
    if (!c.sat || !ComCupom(c))
        return {};
    const std::string cfe = UltimoCFeVivoNoSAT();
    if (cfe.empty())
        return {};
    Query t(c.db(), "select DOC_CHAVE from CUPOM_TEMP");
    t.exec();
    return t.next() && ChaveCFe(t.texto("DOC_CHAVE")) == cfe ? cfe : std::string();
}

struct EncontroFalha {
    const char *falha, *acao;
    std::string (*alvo)(Caixa &); // what the fault breaks, as the till holds it now ("" nothing)
    int peso;                     // in a thousand steps where it does
};
constexpr EncontroFalha kEncontros[] = {
    {"sat_cancelamento", "cancela_ultimo", UltimoCupomComCFeCancelavel, 300},
    {"sat_cancelamento", "cancela_cupom", CupomAbertoComCFeCancelavel, 300},
    {"queda_fim_cancelamento", "cancela_cupom", CupomComPreVenda, 100},
    {"queda_fim_venda", "confirmar", CupomComMesaAConfirmar, 300},
};

// The meeting drawn for this step, if any: the action it takes and the fault it arms.
struct EncontroSorteado {
    const Acao *acao = nullptr;
    const Falha *falha = nullptr;
};
std::optional<EncontroSorteado> SortearEncontro(Caixa &c) {
    Rng r = livro::Sorteio(c.semente, c.passo, 11);
    for (const auto &e : kEncontros) {
        if (c.sem.count(e.falha) || c.sem.count(e.acao) || Entre(r, 0, 999) >= e.peso)
            continue;
        const std::string alvo = e.alvo(c);
        const std::string nota = "encontro " + std::string(e.falha) + " " + alvo;
        const auto &diario = Diario();
        if (alvo.empty() || std::find(diario.begin(), diario.end(), nota) != diario.end())
            continue;
        EncontroSorteado s;
        for (const auto &a : kAcoes)
            if (std::string(a.nome) == e.acao && a.pode(c) && !Finalizando(c, a))
                s.acao = &a;
        for (const auto &f : kFalhas)
            if (std::string(f.falha.nome) == e.falha && (f.caixas & EsteCaixa(c)) != 0)
                s.falha = &f.falha;
        for (const auto &f : kFalhasDeEncontro)
            if (std::string(f.nome) == e.falha)
                s.falha = &f;
        if (s.acao && s.falha) {
            livro::Anotar(nota);
            return s;
        }
    }
    return std::nullopt;
}
