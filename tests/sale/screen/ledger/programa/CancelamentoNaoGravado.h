// A finished coupon's cancellation stopped after its document was cancelled and before the coupon is
// recorded cancelled (on the SAT equipment, or at the tax authority): part of livro_caixa.cpp, included
// before the invariants' table, where the till, its actions and faults are known.
//
// SAT.
// F4 on the free SAT till; the equipment answers 7000 and then, before the coupon is recorded cancelled,
// the program is killed, or the record is refused (a trigger refuses every change of CUPOM for the rest of
// the step), or the answer 7000 brings a cancellation that cannot be read (noted "sat_cancelamento_ilegivel
// <step>": the coupon is recorded cancelled at once, invariant 3 judging it). Noted
// "sat_cancelamento_pendente <step> <CF-e key> <queda|recusa>". From then on every step on
// the free till is F4 (noted "encontro sat_cancelamento_f4 <step> <key>") until the coupon stands
// cancelled: the equipment holds the CF-e cancelled and answers "already cancelled" (07007), which for a
// CF-e this till asked to cancel is the cancellation; the first such F4 (which draws no fault) must
// record it ("sat_cancelamento_fim <step>"). Until then the coupon is the one live row invariant 3 lets
// hold a CF-e the equipment cancelled.

// The F4 these sequences ask for, and the steps that bring the coupon across the month's turn to its sale
// (ViradaDoMes.h), draw no fault: the coupon they judge is settled at the first of them.
bool &PassoFiscalSemFaltas() {
    static bool sem = false;
    return sem;
}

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
    static bool ilegivel = false;
    if (!ligar) {
        if (std::exchange(ilegivel, false))
            FalhaSAT(false, "");
        if (original)
            canc.CancelarSAT = std::exchange(original, nullptr);
        if (std::exchange(gatilho, false))
            DefinicaoBanco(c, std::string("DROP TRIGGER ") + kGatilhoRecusaCFe);
        return;
    }
    if (!SemCupom(c) || !canc.CancelarSAT)
        return;
    Rng r = livro::Sorteio(c.semente, c.passo, 37);
    const int modo = Entre(r, 0, 2);
    if (modo == 2) {
        // The 7000 comes back with a cancellation that cannot be read: a cancellation all the same.
        livro::Anotar("sat_cancelamento_ilegivel " + std::to_string(c.passo));
        FalhaSAT(true, "CancelarUltimaVenda base64-invalido");
        ilegivel = true;
        return;
    }
    const bool queda = modo == 0;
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
    PassoFiscalSemFaltas() = true;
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

// NFC-e. F4 on the free NFC-e till; the authority registers the note's cancellation (135), the component
// moves the note to the cancelled folder, and then, before the coupon is recorded cancelled, the program
// is killed or the record is refused (as for the SAT). Noted "nfce_cancelamento_pendente <step> <key>
// <queda|recusa>". From then on every step on the free till is F4 ("encontro nfce_cancelamento_f4 <step>
// <key>"), the authority answering its consultation 101 (cancelled: the test's responder remembers
// authorisations only), until the coupon stands cancelled; the first such F4 (which draws no fault), with
// the authority in reach, must record it without sending the event again, from the note found in the
// cancelled folder ("nfce_cancelamento_fim <step>"). Until then the coupon is the one live row invariant 3
// lets hold a note whose cancellation the authority registered.

struct NotaAGravar {
    std::string chave;
    long f4 = 0;
    size_t eventos = 0; // the events the authority had received when the F4 was asked
};
NotaAGravar NotaCanceladaPendente() {
    NotaAGravar r;
    for (const auto &l : Diario()) {
        std::istringstream e(l);
        std::string tipo, x;
        long passo = 0;
        e >> tipo;
        if (tipo == "nfce_cancelamento_pendente") {
            e >> passo >> r.chave;
            r.f4 = 0;
        } else if (tipo == "encontro" && (e >> x) && x == "nfce_cancelamento_f4")
            e >> r.f4 >> x >> r.eventos;
        else if (tipo == "nfce_cancelamento_fim")
            r = {};
    }
    return r;
}
std::string NotaCanceladaAGravar() {
    return NotaCanceladaPendente().chave;
}

constexpr const char *kGatilhoRecusaNota = "T_LIVRO_RECUSA_NOTA";
bool &GatilhoRecusaNota() {
    static bool gatilho = false;
    return gatilho;
}
// The till's own cancellation service, stopped after the authority registered the cancellation.
struct CancelamentoNFCeParado : sale::CancelamentoNFCe {
    CancelamentoNFCeParado(Caixa &c, bool queda)
        : c_(c), queda_(queda), proprio_(c.s().dados(), c.s().modulo()) {}
    sale::RespostaCancelamentoNFCe Cancelar(const sale::CupomNFCeCancelar &cupom) override {
        sale::RespostaCancelamentoNFCe r = proprio_.Cancelar(cupom);
        if (r.situacao != sale::RespostaCancelamentoNFCe::Situacao::Homologado)
            return r;
        livro::Anotar("nfce_cancelamento_pendente " + std::to_string(c_.passo) + " " +
                      QString::fromStdString(cupom.chave).trimmed().toStdString() +
                      (queda_ ? " queda" : " recusa"));
        if (queda_)
            ::kill(::getpid(), SIGKILL);
        DefinicaoBanco(c_, "CREATE OR ALTER EXCEPTION E_LIVRO_RECUSA 'gravacao recusada pelo banco'");
        DefinicaoBanco(c_, std::string("CREATE TRIGGER ") + kGatilhoRecusaNota +
                               " FOR CUPOM BEFORE UPDATE AS BEGIN EXCEPTION E_LIVRO_RECUSA; END");
        GatilhoRecusaNota() = true;
        return r;
    }

private:
    Caixa &c_;
    bool queda_;
    sale::CancelamentoNFCeComponente proprio_;
};

// `modo`: 0 the program killed, 1 the record refused, -1 drawn.
void NFCeParadaNoCancelamento(Caixa &c, bool ligar, int modo) {
    auto &canc = c.s().cancelamento;
    if (!ligar) {
        if (dynamic_cast<CancelamentoNFCeParado *>(canc.cancelamentoNFCe.get()))
            canc.cancelamentoNFCe.reset();
        if (std::exchange(GatilhoRecusaNota(), false))
            DefinicaoBanco(c, std::string("DROP TRIGGER ") + kGatilhoRecusaNota);
        return;
    }
    if (!SemCupom(c) || c.passo <= c.sefazForaAte)
        return;
    Rng r = livro::Sorteio(c.semente, c.passo, 41);
    if (modo < 0)
        modo = Entre(r, 0, 1);
    canc.cancelamentoNFCe = std::make_unique<CancelamentoNFCeParado>(c, modo == 0);
}
void NFCeParadaNoCancelamento(Caixa &c, bool ligar) {
    NFCeParadaNoCancelamento(c, ligar, -1);
}

// Until each kind of stop came once in a run, the first time the free NFC-e till's last coupon is a sale
// that stands with its authorised note, F4 is asked with the stop armed (noted "encontro nfce_parada
// <step>"; again at the next such step while no stop came): the draw alone seldom meets such a coupon.
// The refused record is settled by the same start from what it kept of the authority's answer; only the
// kill makes the next start find the note in the cancelled folder, so each comes once: the kind the run
// has not seen yet, drawn the first time.
const Acao *ParadaNFCeUmaVez(Caixa &c) {
    if (!c.nfce || !SemCupom(c) || c.passo <= c.sefazForaAte || c.sem.count("cancela_ultimo") ||
        c.sem.count("nfce_parada_cancelamento") || !NotaCanceladaAGravar().empty())
        return nullptr;
    bool queda = false, recusa = false;
    for (const auto &l : Diario())
        if (l.starts_with("nfce_cancelamento_pendente ")) {
            queda = queda || l.ends_with(" queda");
            recusa = recusa || l.ends_with(" recusa");
        }
    if (queda && recusa)
        return nullptr;
    Query q(c.db(), "select first 1 CANCELADO, OFFLINE, NFCE_PROTOCOLO from CUPOM where COD_CAIXA = :CAIXA "
                    "order by NUMERO desc");
    q.bind(":CAIXA", c.s().modulo().CodCaixa).exec();
    if (!q.next() || q.inteiro("CANCELADO") != 0 || q.inteiro("OFFLINE") != 0 ||
        QString::fromStdString(q.texto("NFCE_PROTOCOLO")).trimmed().isEmpty())
        return nullptr;
    livro::Anotar("encontro nfce_parada " + std::to_string(c.passo));
    NFCeParadaNoCancelamento(c, true, queda ? 1 : recusa ? 0 : -1);
    for (const auto &a : kAcoes)
        if (std::string(a.nome) == "cancela_ultimo")
            return &a;
    return nullptr;
}

// F4 again on the free till while the registered cancellation waits for its record, the authority
// answering the note's consultation as cancelled.
const Acao *CancelaNotaPendente(Caixa &c) {
    if (!c.nfce || !SemCupom(c) || c.passo <= c.sefazForaAte || NotaCanceladaAGravar().empty())
        return nullptr;
    Roteirizar(c, {{test::kCaminhoConsulta, {test::Situacao(101, "Cancelamento de NF-e homologado")}}});
    livro::Anotar("encontro nfce_cancelamento_f4 " + std::to_string(c.passo) + " " + NotaCanceladaAGravar() +
                  " " + std::to_string(EventosEnviados().size()));
    PassoFiscalSemFaltas() = true;
    for (const auto &a : kAcoes)
        if (std::string(a.nome) == "cancela_ultimo")
            return &a;
    return nullptr;
}

// While the authority is out of reach with a registered cancellation waiting for its record, the cashier
// sells nothing on the free till: the F4 that records it once the authority answers works on the till's
// latest coupon, which must still be that note's. A reprint stands for the step.
const Acao *EsperaNotaPendente(Caixa &c) {
    if (!c.nfce || !SemCupom(c) || c.passo > c.sefazForaAte || NotaCanceladaAGravar().empty())
        return nullptr;
    for (const auto &a : kAcoes)
        if (std::string(a.nome) == "reimprime")
            return &a;
    return nullptr;
}

// 3 (the record after the authority). After an F4 asked for it with no fault of its own, the coupon of the
// note whose cancellation the authority registered stands cancelled, and no event went out again.
Resultado InvarianteNotaCanceladaGravada(Caixa &c) {
    // The stop armed by ParadaNFCeUmaVez ends with its step, whatever fault the step drew.
    if (c.nfce)
        NFCeParadaNoCancelamento(c, false);
    const NotaAGravar p = NotaCanceladaPendente();
    if (!c.nfce || p.chave.empty() || p.f4 != c.passo)
        return std::nullopt;
    Roteirizar(c, {});
    if (c.acao != "cancela_ultimo" || c.passo <= c.sefazForaAte)
        return std::nullopt;
    if (const size_t eventos = EventosEnviados().size(); eventos != p.eventos)
        return Violacao{"3 documentos", "nota " + p.chave + " com o cancelamento registrado e F4 outra vez",
                        std::to_string(eventos - p.eventos) + " evento(s) enviado(s) de novo"};
    Query q(c.db(), "select NUMERO from CUPOM where CANCELADO = 0 and CHAVE_NFCE = :K");
    q.bind(":K", p.chave).exec();
    if (q.next())
        return Violacao{"3 documentos", "nota " + p.chave + " com o cancelamento registrado e F4 outra vez",
                        "CUPOM " + q.texto("NUMERO") + " vivo com ela"};
    livro::Anotar("nfce_cancelamento_fim " + std::to_string(c.passo));
    return std::nullopt;
}

// A stop within the step of a refused record (a SIGTERM at the refusal's message) leaves its trigger behind;
// the refusal held for that step only, so the next start drops it.
void SoltarRecusasDoPasso(Caixa &c) {
    for (const char *gatilho : {kGatilhoRecusaCFe, kGatilhoRecusaNota}) {
        Query q(c.db(), "select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = :N");
        q.bind(":N", std::string(gatilho)).exec();
        if (q.next() && q.value(0).toInt() > 0)
            DefinicaoBanco(c, std::string("DROP TRIGGER ") + gatilho);
    }
}
