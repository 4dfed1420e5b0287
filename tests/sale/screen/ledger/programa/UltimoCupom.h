// F4 on a free till and the till's clock: part of livro_caixa.cpp, included before the invariants' table,
// where the till, its actions and its clock are known.
//
// The clock set back: a coupon opened on a free till (its first item) while the till's clock stands one
// minute before the latest coupon's opening, a sale that stands, or at that very second (two coupons in
// one second); noted "relogio_atrasado <step> <menos|mesmo> <when>". Only within that sale's day, so that
// every period of the closing and the drawer holds both alike. Once that coupon is sold, the next step on
// a free till is F4 (noted "encontro relogio_f4 <COO>").
//
// 11. The last coupon. F4 on a free till cancels the till's own last finished coupon, the one with the
// highest number, and no other, whatever the dates and times of its rows.

// The coupon opened with the clock set back ("" none), until F4 follows its sale.
std::string &CupomDoRelogioAtrasado() {
    static std::string coo;
    return coo;
}

void RelogioAtrasado(Caixa &c, bool ligar) {
    if (!ligar) {
        if (c.tela->relogio->agora != c.agora && c.aberto())
            CupomDoRelogioAtrasado() = c.s().cupomAberto.numero;
        c.tela->relogio->agora = c.agora;
        return;
    }
    if (!SemCupom(c))
        return;
    Query q(
        c.db(),
        "select first 1 DATA, HORA, CANCELADO from CUPOM where COD_CAIXA = :CAIXA order by DATA desc, HORA "
        "desc");
    q.bind(":CAIXA", c.s().modulo().CodCaixa).exec();
    // Only after a sale that stands: a cancelled one would be refused by any F4 and prove nothing.
    if (!q.next() || q.inteiro("CANCELADO") != 0)
        return;
    const QDateTime ultima(q.value("DATA").toDate(), q.value("HORA").toTime());
    Rng r = livro::Sorteio(c.semente, c.passo, 31);
    const bool mesmo = Entre(r, 0, 1) == 1;
    const QDateTime atrasado = mesmo ? ultima : ultima.addSecs(-60);
    if (atrasado.date() != c.agora.date() || atrasado >= c.agora)
        return;
    livro::Anotar("relogio_atrasado " + std::to_string(c.passo) + (mesmo ? " mesmo " : " menos ") +
                  atrasado.toString(Qt::ISODate).toStdString());
    c.tela->relogio->agora = atrasado;
}

// F4 on the free till once the coupon opened with the clock set back is sold; nothing when it was not.
const Acao *CancelaUltimoAposRelogio(Caixa &c) {
    auto &coo = CupomDoRelogioAtrasado();
    if (coo.empty() || c.aberto() || c.sem.count("cancela_ultimo"))
        return nullptr;
    Query q(c.db(), "select count(*) from CUPOM where NUMERO = :N and CANCELADO = 0");
    q.bind(":N", coo).exec();
    const bool vendido = q.next() && q.value(0).toInt() > 0;
    if (!vendido || !SemCupom(c)) {
        if (!vendido)
            coo.clear();
        return nullptr;
    }
    livro::Anotar("encontro relogio_f4 " + coo);
    coo.clear();
    for (const auto &a : kAcoes)
        if (std::string(a.nome) == "cancela_ultimo")
            return &a;
    return nullptr;
}

// 11. What the till held before this step: its last coupon's number and the ones cancelled.
struct CuponsDoCaixa {
    bool lido = false;
    long long ultimo = -1;
    std::set<long long> cancelados;
};
CuponsDoCaixa LerCuponsDoCaixa(Caixa &c) {
    CuponsDoCaixa r;
    r.lido = true;
    Query q(c.db(), "select NUMERO, CANCELADO from CUPOM where COD_CAIXA = :CAIXA");
    q.bind(":CAIXA", c.s().modulo().CodCaixa).exec();
    while (q.next()) {
        const std::string n = QString::fromStdString(q.texto("NUMERO")).trimmed().toStdString();
        if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long long numero = std::stoll(n);
        r.ultimo = std::max(r.ultimo, numero);
        if (q.inteiro("CANCELADO") != 0)
            r.cancelados.insert(numero);
    }
    return r;
}
Resultado InvarianteUltimoCupom(Caixa &c) {
    static CuponsDoCaixa antes;
    CuponsDoCaixa agora = LerCuponsDoCaixa(c);
    Resultado r;
    if (antes.lido && c.acao.starts_with("cancela_ultimo"))
        for (const long long n : agora.cancelados)
            if (!antes.cancelados.count(n) && n != antes.ultimo) {
                r = Violacao{"11 último cupom",
                             "F4 sem cupom aberto: último cupom finalizado " + std::to_string(antes.ultimo),
                             "cancelado o CUPOM " + std::to_string(n)};
                break;
            }
    antes = std::move(agora);
    return r;
}
