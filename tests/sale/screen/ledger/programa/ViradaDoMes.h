// A coupon across the month's turn, and the rice a till in a zone of its own scans in its first hours: part
// of livro_caixa.cpp, included before the invariants' table, where the till, its actions and its clock are
// known.
//
// The NFC-e till's run starts on the last day of a month (the test gives that day), so that its clock turns
// the month at step 300 (23:59:59, then 00:00:00 of the 1st). In the month's last hour a coupon whose
// document went out is brought to its end; on the month's last second the free till
// opens a coupon (noted "encontro virada_mes abre <step>"), or the coupon open without a document goes on
// without CONFIRMAR ("encontro virada_mes segue <step>"); a coupon open as the month turns without its
// document (dated by its opening on the last day, its note issued on the 1st, filed under the key's month)
// is noted "virada_mes <COO>" and brought to its sale (F3, the payments, CONFIRMAR) for as long as a coupon
// may take before the cashier brings any to its end. Once it is sold, every step on the free till is F4
// (noted "encontro virada_mes_f4 <step> <COO>") until the coupon stands cancelled; while the authority is
// out of reach the cashier reprints instead, opening no coupon, since F4 on the free till cancels the till's
// last coupon. These steps draw no
// fault (PassoFiscalSemFaltas): the first F4 with the authority in reach must cancel it ("virada_mes_fim
// <step>").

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

// The open coupon's recovery row names a document already issued (online or offline).
bool DocumentoNoCupomAberto(Caixa &c) {
    Query t(c.db(), "select DOC_CHAVE from CUPOM_TEMP");
    t.exec();
    return t.next() && !QString::fromStdString(t.texto("DOC_CHAVE")).trimmed().isEmpty();
}

// A till in a zone of its own (the test gives ZV_LIVRO_FUSO with TZ, a store in Brazil): the imported
// promotions on rice and coffee must apply from their period's first minute, the run's first; in its first
// hours (steps 1 to 40) the cashier scans rice every tenth step, so that a period read three hours off meets
// a coupon that shows it.
void ItemComPromocao(Caixa &c, Rng &) {
    constexpr const char *kArroz = "7891000100103";
    c.digitado = Caixa::ItemDigitado{livro::ProdutoDigitado(kArroz)->codigo, 1000};
    Registrar(c, kArroz);
}
constexpr Acao kItemComPromocao = {"item", 0, NaTela, ItemComPromocao};
const Acao *AcaoDoFuso(Caixa &c) {
    if (qEnvironmentVariableIsEmpty("ZV_LIVRO_FUSO") || c.passo > 40 || c.passo % 10 != 0 || !NaTela(c) ||
        c.sem.count("item"))
        return nullptr;
    PassoFiscalSemFaltas() = true;
    return &kItemComPromocao;
}

// The cashier's next step towards the open coupon's sale (the panel, the payment, CONFIRMAR), taken with no
// fault drawn; none once the till asked for the coupon's cancellation (F4).
const Acao *PassoAoFimDoCupom(Caixa &c) {
    const auto &vistos = c.tela->dialogos->vistos;
    if (!vistos.empty() && vistos.back().texto.find("cancele o cupom (F4)") != std::string::npos)
        return nullptr;
    const char *nome = !c.painel() ? "fechar"
                       : c.tela->foco() == static_cast<QWidget *>(c.pf().bt_confirmar_fechamento)
                           ? "confirmar"
                           : "pagar";
    const Acao *a = AcaoChamada(nome);
    if (!a || !a->pode(c) || c.sem.count(nome))
        return nullptr;
    PassoFiscalSemFaltas() = true;
    return a;
}

// The action the month's turn asks for at this step (none: the draw's).
const Acao *AcaoDaVirada(Caixa &c) {
    if (!c.nfce)
        return nullptr;
    const CupomDaVirada v = CupomNaVirada();
    const QDateTime &agora = c.agora;
    // A coupon open on the month's last second, its note not issued yet, goes on to the turn: no CONFIRMAR
    // then (out of the panel, or one more item).
    const bool ultimoDia = agora.date().addDays(1).day() == 1;
    const bool ultimoSegundo = ultimoDia && agora.time() == QTime(23, 59, 59);
    // In the month's last hour a coupon whose document went out is brought to its end, so that the till is
    // free for the coupon of the month's last second.
    if (!v.visto && ultimoDia && !ultimoSegundo && agora.time() >= QTime(23, 0) && c.aberto() &&
        DocumentoNoCupomAberto(c) && !RetomarF4Pendente()) {
        return PassoAoFimDoCupom(c);
    }
    if (!v.visto && ultimoSegundo && c.aberto() && !DocumentoNoCupomAberto(c)) {
        const char *nome = c.painel() ? "voltar" : c.livre() ? "item" : nullptr;
        const Acao *a = nome ? AcaoChamada(nome) : nullptr;
        if (a && a->pode(c) && !c.sem.count(nome)) {
            livro::Anotar("encontro virada_mes segue " + std::to_string(c.passo));
            PassoFiscalSemFaltas() = true;
            return a;
        }
    }
    if (!v.visto && c.aberto() && agora.date().day() == 1 && !DocumentoNoCupomAberto(c) &&
        c.s().cupomAberto.abertura.date().month() != agora.date().month()) {
        livro::Anotar("virada_mes " + c.s().cupomAberto.numero);
        return nullptr;
    }
    if (!v.coo.empty() && c.aberto() && c.s().cupomAberto.numero == v.coo) {
        // No longer than the steps after which the cashier brings any coupon to its end (kPassosFinalizar).
        if (c.passo - c.passoAbertura > 40 || RetomarF4Pendente())
            return nullptr;
        return PassoAoFimDoCupom(c);
    }
    if (!v.visto && ultimoSegundo && SemCupom(c) && !c.sem.count("item")) {
        livro::Anotar("encontro virada_mes abre " + std::to_string(c.passo));
        PassoFiscalSemFaltas() = true;
        return AcaoChamada("item");
    }
    if (v.coo.empty() || !SemCupom(c) || c.sem.count("cancela_ultimo"))
        return nullptr;
    Query q(c.db(), "select count(*) from CUPOM where NUMERO = :N and CANCELADO = 0");
    q.bind(":N", v.coo).exec();
    if (!q.next() || q.value(0).toInt() == 0) {
        // Cancelled while open, or by the drawn F4: nothing left to ask.
        livro::Anotar("virada_mes_fim " + std::to_string(c.passo));
        return nullptr;
    }
    // F4 on the free till cancels the till's last coupon: one recorded after this one (a path that opened
    // a coupon all the same) leaves F4 nothing to say of it.
    Query u(c.db(), "select max(NUMERO) from CUPOM");
    u.exec();
    if (u.next() && u.value(0).toString().trimmed().toStdString() > v.coo) {
        livro::Anotar("virada_mes_fim " + std::to_string(c.passo) + " outro_cupom");
        return nullptr;
    }
    // The authority out of reach: the cashier waits for it (reprints the coupon), opening no other, so that
    // F4 still finds this one the till's last.
    if (c.passo <= c.sefazForaAte) {
        if (c.sem.count("reimprime"))
            return nullptr;
        PassoFiscalSemFaltas() = true;
        return AcaoChamada("reimprime");
    }
    livro::Anotar("encontro virada_mes_f4 " + std::to_string(c.passo) + " " + v.coo);
    PassoFiscalSemFaltas() = true;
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
