// A coupon across the month's turn: part of livro_caixa.cpp, included before the invariants' table, where
// the till, its actions and its clock are known.
//
// The NFC-e till's run starts on the last day of a month (the test gives that day), so that its clock turns
// the month at step 300 (23:59:59, then 00:00:00 of the 1st). On the month's last second the free till
// opens a coupon (noted "encontro virada_mes abre <step>"); a coupon open as the month turns (dated by its
// opening on the last day, its note issued on the 1st, filed under the key's month) is noted "virada_mes
// <COO>". Once it is sold, every step on the free till is F4 (noted "encontro virada_mes_f4 <step> <COO>")
// until the coupon stands cancelled: the first such F4 that draws no fault of its own, with the authority
// in reach, must cancel it ("virada_mes_fim <step>").

// The coupon across the month's turn still to be cancelled ("" none), and the step of the last F4 asked
// for it.
struct CupomDaVirada {
    std::string coo;
    long f4 = 0;
    bool visto = false; // one was noted in this run
};
CupomDaVirada CupomNaVirada() {
    CupomDaVirada r;
    for (const auto &l : Diario()) {
        std::istringstream e(l);
        std::string tipo, x;
        e >> tipo;
        if (tipo == "virada_mes") {
            e >> r.coo;
            r.visto = true;
        } else if (tipo == "encontro" && (e >> x) && x == "virada_mes_f4")
            e >> r.f4;
        else if (tipo == "virada_mes_fim")
            r.coo.clear();
    }
    return r;
}

const Acao *AcaoChamada(const char *nome) {
    for (const auto &a : kAcoes)
        if (std::string(a.nome) == nome)
            return &a;
    return nullptr;
}

// The action the month's turn asks for at this step (none: the draw's).
const Acao *AcaoDaVirada(Caixa &c) {
    if (!c.nfce)
        return nullptr;
    const CupomDaVirada v = CupomNaVirada();
    const QDateTime &agora = c.agora;
    if (!v.visto && c.aberto() && agora.date().day() == 1 &&
        c.s().modulo().CupomHora.date().month() != agora.date().month()) {
        livro::Anotar("virada_mes " + c.s().modulo().COO);
        return nullptr;
    }
    const bool ultimoSegundo = agora.date().addDays(1).day() == 1 && agora.time() == QTime(23, 59, 59);
    if (!v.visto && ultimoSegundo && SemCupom(c) && !c.sem.count("item")) {
        livro::Anotar("encontro virada_mes abre " + std::to_string(c.passo));
        return AcaoChamada("item");
    }
    if (v.coo.empty() || !SemCupom(c) || c.passo <= c.sefazForaAte || c.sem.count("cancela_ultimo"))
        return nullptr;
    Query q(c.db(), "select count(*) from CUPOM where NUMERO = :N and CANCELADO = 0");
    q.bind(":N", v.coo).exec();
    if (!q.next() || q.value(0).toInt() == 0) {
        // Cancelled while open, or by the drawn F4: nothing left to ask.
        livro::Anotar("virada_mes_fim " + std::to_string(c.passo));
        return nullptr;
    }
    livro::Anotar("encontro virada_mes_f4 " + std::to_string(c.passo) + " " + v.coo);
    return AcaoChamada("cancela_ultimo");
}

// 3 (the note across the month's turn). After an F4 asked for it with no fault of its own and the
// authority in reach, the coupon sold across the month's turn stands cancelled.
Resultado InvarianteCupomDaVirada(Caixa &c) {
    const CupomDaVirada v = CupomNaVirada();
    if (!c.nfce || v.coo.empty() || v.f4 != c.passo || c.acao != "cancela_ultimo" ||
        c.passo <= c.sefazForaAte)
        return std::nullopt;
    Query q(c.db(), "select CHAVE_NFCE, DATA from CUPOM where NUMERO = :N and CANCELADO = 0");
    q.bind(":N", v.coo).exec();
    if (q.next())
        return Violacao{"3 documentos",
                        "cupom " + v.coo + " aberto em " +
                            q.value("DATA").toDate().toString(Qt::ISODate).toStdString() + " com a nota " +
                            q.texto("CHAVE_NFCE") + ", F4",
                        "CUPOM vivo: " + c.s().TextoDisplay};
    livro::Anotar("virada_mes_fim " + std::to_string(c.passo));
    return std::nullopt;
}
