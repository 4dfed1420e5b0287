// A finished SAT coupon's cancellation stopped after the equipment cancelled its CF-e: part of
// livro_caixa.cpp, included before the invariants' table, where the till, its actions and faults are known.
//
// F4 on the free SAT till; the equipment answers 7000 and then, before the coupon is recorded cancelled,
// the program is killed, or the record is refused (a trigger refuses every change of CUPOM for the rest of
// the step). Noted "sat_cancelamento_pendente <step> <CF-e key> <queda|recusa>". From then on every step on
// the free till is F4 (noted "encontro sat_cancelamento_f4 <step> <key>") until the coupon stands
// cancelled: the equipment holds the CF-e cancelled and answers "already cancelled" (07007), which for a
// CF-e this till asked to cancel is the cancellation; the first such F4 that draws no fault of its own must
// record it ("sat_cancelamento_fim <step>"). Until then the coupon is the one live row invariant 3 lets
// hold a CF-e the equipment cancelled.

// The key of the CF-e whose cancellation the equipment registered and the till has still to record, with
// the step of the last F4 asked for it (0: none yet); an empty key when there is none.
struct CFeAGravar {
    std::string chave;
    long f4 = 0;
};
CFeAGravar CFeCanceladoPendente() {
    CFeAGravar r;
    for (const auto &l : Diario()) {
        std::istringstream e(l);
        std::string tipo, x;
        long passo = 0;
        e >> tipo;
        if (tipo == "sat_cancelamento_pendente") {
            e >> passo >> r.chave;
            r.f4 = 0;
        } else if (tipo == "encontro" && (e >> x) && x == "sat_cancelamento_f4")
            e >> r.f4;
        else if (tipo == "sat_cancelamento_fim")
            r = {};
    }
    return r;
}
std::string CFeCanceladoAGravar() {
    return CFeCanceladoPendente().chave;
}

constexpr const char *kGatilhoRecusaCFe = "T_LIVRO_RECUSA_CFE";
void SatParadaNoCancelamento(Caixa &c, bool ligar) {
    static sale::CancelarCFeSAT original;
    static bool gatilho = false;
    auto &canc = c.s().cancelamento;
    if (!ligar) {
        if (original)
            canc.CancelarSAT = std::exchange(original, nullptr);
        if (std::exchange(gatilho, false))
            DefinicaoBanco(c, std::string("DROP TRIGGER ") + kGatilhoRecusaCFe);
        return;
    }
    if (!SemCupom(c) || !canc.CancelarSAT)
        return;
    Rng r = livro::Sorteio(c.semente, c.passo, 37);
    const bool queda = Entre(r, 0, 1) == 0;
    original = canc.CancelarSAT;
    canc.CancelarSAT = [&c, queda](const std::string &arquivo) {
        const sale::RespostaCancelamentoSAT resposta = original(arquivo);
        if (!resposta.cancelado)
            return resposta;
        livro::Anotar("sat_cancelamento_pendente " + std::to_string(c.passo) + " " + ChaveCFe(arquivo) +
                      (queda ? " queda" : " recusa"));
        if (queda)
            ::kill(::getpid(), SIGKILL);
        DefinicaoBanco(c, "CREATE OR ALTER EXCEPTION E_LIVRO_RECUSA 'gravacao recusada pelo banco'");
        DefinicaoBanco(c, std::string("CREATE TRIGGER ") + kGatilhoRecusaCFe +
                              " FOR CUPOM BEFORE UPDATE AS BEGIN EXCEPTION E_LIVRO_RECUSA; END");
        gatilho = true;
        return resposta;
    };
}

// F4 again on the free till while the equipment's cancellation waits for its record.
const Acao *CancelaCFePendente(Caixa &c) {
    if (!c.sat || !SemCupom(c) || CFeCanceladoAGravar().empty())
        return nullptr;
    livro::Anotar("encontro sat_cancelamento_f4 " + std::to_string(c.passo) + " " + CFeCanceladoAGravar());
    for (const auto &a : kAcoes)
        if (std::string(a.nome) == "cancela_ultimo")
            return &a;
    return nullptr;
}

// 3 (the record after the equipment). After an F4 asked for it with no fault of its own, the coupon of the
// CF-e the equipment cancelled stands cancelled.
Resultado InvarianteCFeCanceladoGravado(Caixa &c) {
    const CFeAGravar p = CFeCanceladoPendente();
    if (!c.sat || p.chave.empty() || p.f4 != c.passo || c.acao != "cancela_ultimo")
        return std::nullopt;
    Query q(c.db(), "select NUMERO, CHAVE_NFCE from CUPOM where CANCELADO = 0");
    q.exec();
    while (q.next())
        if (ChaveCFe(q.texto("CHAVE_NFCE")) == p.chave)
            return Violacao{"3 documentos",
                            "CF-e " + p.chave + " cancelado no SAT a pedido do caixa e F4 outra vez",
                            "CUPOM " + q.texto("NUMERO") + " vivo com ele"};
    livro::Anotar("sat_cancelamento_fim " + std::to_string(c.passo));
    return std::nullopt;
}
