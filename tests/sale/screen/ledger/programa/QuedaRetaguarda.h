// The back office out of reach for a while: part of livro_caixa.cpp, included after the faults' table (the
// imports' back office and journal are known).
//
// The till reaches a MariaDB back office through an account of its own (caixa_livro<n>, set in its
// settings by the test); the harness checks through its own, which may lock the till's. A drawn outage
// (met at an item, CONFIRMAR or a hand-over, before it or, in a hand-over, once the document is claimed)
// locks the till's account and ends its connections, as a network gone down would, for kPassosRetaguardaFora
// steps, then unlocks it: "retaguarda_fora <first step> <last step>" in the journal, "retaguarda_volta
// <step>" once it is back (a restart in between keeps the lock, which lives in the server, and ends it when
// due). While out, the cashier asked to try the back office again says Yes once, then No.
//
// What the sale could not tell the back office waits in the till's record of the document (PARAMETROS
// RESERVA_*): a table sold, a pre-sale cancelled, a claim given back. Until the next start or hand-over
// after the back office came back, the check of the documents (invariant 7) takes a document the record
// names, held whole in the back office, as that record's to settle; after it, the document must be where
// its coupon put it. (A Firebird back office is a file each till opens embedded: there is no server to
// lose, and no outage is drawn there.)

constexpr long kPassosRetaguardaFora = 8;

struct ForaDoAr {
    long inicio = 0, ate = 0; // the outage's first and last steps (0: none in the journal)
    bool fora = false;        // the till's account locked now
    int tentativas = 0;       // the cashier's retries answered this step
    long passoTentativas = -1;
    bool noMeio = false; // the outage drawn comes in the middle of the hand-over
};
ForaDoAr &RetaguardaForaDoAr() {
    static ForaDoAr f;
    return f;
}

// The till's own account on a MariaDB back office ("" on Firebird or without one).
std::string ContaDoCaixa() {
    const QString dado = qEnvironmentVariable("ZV_LIVRO_RETAGUARDA");
    if (dado.isEmpty() || dado.startsWith('/'))
        return {};
    return "caixa_livro" + std::to_string(NumeroDoCaixa());
}

// Locks or unlocks the till's account through the harness's connection; locking ends its connections.
void CortarRetaguarda(bool cortar) {
    auto *ret = Retaguarda();
    const std::string conta = ContaDoCaixa();
    if (!ret || conta.empty())
        return;
    ret->Executar(
        QString::fromStdString("ALTER USER '" + conta + "'@'%' ACCOUNT " + (cortar ? "LOCK" : "UNLOCK")));
    RetaguardaForaDoAr().fora = cortar;
    if (!cortar)
        return;
    std::vector<long long> ids;
    Query q(*ret, "select id from information_schema.processlist where user = :U");
    q.bind(":U", conta).exec();
    while (q.next())
        ids.push_back(q.value(0).toLongLong());
    for (const long long id : ids) {
        try {
            ret->Executar(QString("KILL CONNECTION %1").arg(id));
        } catch (const std::exception &) {
            // Ended already.
        }
    }
}

// The outage drawn: from this step on, unless one is on already; in a hand-over drawn so (`noMeio`), once
// its coupon's header or first item is printed: the document claimed, its items on their way.
void CortarAgora(Caixa &c) {
    auto &f = RetaguardaForaDoAr();
    f.inicio = c.passo;
    f.ate = c.passo + kPassosRetaguardaFora;
    livro::Anotar("retaguarda_fora " + std::to_string(f.inicio) + " " + std::to_string(f.ate));
    CortarRetaguarda(true);
}
void RetaguardaFora(Caixa &c, bool ligar) {
    auto &f = RetaguardaForaDoAr();
    static std::function<bool(const std::string &)> anterior;
    static bool ligado = false;
    if (!ligar) {
        if (std::exchange(ligado, false))
            c.tela->impressora->recusa = std::exchange(anterior, nullptr);
        return;
    }
    if (f.fora || ContaDoCaixa().empty() || !Retaguarda())
        return;
    if (!f.noMeio) {
        CortarAgora(c);
        return;
    }
    const std::string ponto = c.passo % 2 ? "cabecalho" : "item";
    anterior = c.tela->impressora->recusa;
    ligado = true;
    c.tela->impressora->recusa = [&c, ponto](const std::string &linha) {
        if (linha == ponto && !RetaguardaForaDoAr().fora)
            CortarAgora(c);
        return anterior && anterior(linha);
    };
}

// Two tills meeting on a document (asked by the other, or due here): the back office stays in reach, or the
// meeting the run asks for would not come.
bool EncontroEmCurso(Caixa &c) {
    return !RaizOutroCaixa().empty() && (PedidoDoOutro() || (NumeroDoCaixa() == 2 && PassoDoEncontro(c)));
}

// Drawn on its own (the step's draws stay the run's) at an item, CONFIRMAR or a hand-over that meets no
// other fault, on a MariaDB back office that is in reach.
const Falha *QuedaDaRetaguarda(Caixa &c, const std::string &nome, const Falha *sorteada, bool semFalhas) {
    static constexpr Falha kRetaguardaFora{"retaguarda_fora", 25, RetaguardaFora};
    if (sorteada || semFalhas || c.sem.count(kRetaguardaFora.nome) || RetaguardaForaDoAr().fora ||
        ContaDoCaixa().empty() || EncontroEmCurso(c) ||
        (nome != "item" && nome != "confirmar" && nome != "prevenda" && nome != "mesa"))
        return sorteada;
    // Most often where the back office is met: a hand-over, the CONFIRMAR of a coupon that sells a document.
    const bool entrega = nome == "prevenda" || nome == "mesa";
    const bool documento =
        nome == "confirmar" && (c.s().cupomAberto.importacao == sale::TipoImportacao::PreVenda ||
                                c.s().cupomAberto.importacao == sale::TipoImportacao::Mesa);
    Rng r = livro::Sorteio(c.semente, c.passo, 53);
    if (Entre(r, 0, 999) >= kRetaguardaFora.peso * (documento ? 30 : entrega ? 4 : 1))
        return nullptr;
    RetaguardaForaDoAr().noMeio = entrega && Entre(r, 0, 1) == 1;
    return &kRetaguardaFora;
}

// At each step's beginning (and at the start, with the step the run goes on from): an outage whose time is
// over, or that a meeting of two tills meets, ends; one still on after a restart stays (its lock stands in
// the server).
void RetaguardaNoPasso(Caixa &c) {
    auto &f = RetaguardaForaDoAr();
    if (ContaDoCaixa().empty())
        return;
    if (f.ate == 0) {
        bool voltou = true;
        for (const auto &l : Diario()) {
            std::istringstream e(l);
            std::string x;
            e >> x;
            if (x == "retaguarda_fora") {
                e >> f.inicio >> f.ate;
                voltou = false;
            } else if (x == "retaguarda_volta")
                voltou = true;
        }
        f.fora = f.ate > 0 && !voltou;
        if (f.ate == 0)
            return;
    }
    if (f.fora && (c.passo > f.ate || (c.tela && EncontroEmCurso(c)))) {
        CortarRetaguarda(false);
        livro::Anotar("retaguarda_volta " + std::to_string(c.passo));
    }
}

// The cashier's answer to "try the back office again?" while it is out: Yes once a step, then No.
std::optional<bool> RespostaRetaguardaFora(Caixa &c, const std::string &texto) {
    auto &f = RetaguardaForaDoAr();
    if (!f.fora || texto.find("servidor") == std::string::npos ||
        texto.find("tentar outra vez") == std::string::npos)
        return std::nullopt;
    if (f.passoTentativas != c.passo) {
        f.passoTentativas = c.passo;
        f.tentativas = 0;
    }
    return ++f.tentativas <= 1;
}

// The back office was out and has not been reached for the till's record since: out now, or back with no
// start and no hand-over after it.
bool RecordPendenteDaQueda() {
    bool fora = false, acertou = false;
    for (const auto &l : Diario()) {
        if (l.starts_with("retaguarda_fora ")) {
            fora = true;
            acertou = false;
        } else if (l.starts_with("retaguarda_volta "))
            fora = false;
        else if (!fora && (l.starts_with("operador ") || l.starts_with("importando ")))
            acertou = true;
        else if (!fora && l.starts_with("passo ")) {
            std::istringstream e(l);
            std::string x, passo, acao;
            e >> x >> passo >> acao;
            const std::string nome = acao.substr(0, acao.find('+'));
            acertou = acertou || nome == "prevenda" || nome == "mesa" || nome == "atende_encontro" ||
                      nome == "encontro";
        }
    }
    bool houve = false;
    for (const auto &l : Diario())
        houve = houve || l.starts_with("retaguarda_fora ");
    return houve && (fora || !acertou);
}

// 7. A document the till's record still names for the back office (sold, cancelled, given back), held
// whole there, while the back office was out and has not been reached since: the record settles it later.
bool DocumentoPendenteDaQueda(Caixa &c, const livro::Documento &d, const livro::EstadoDoc &e) {
    if (!RecordPendenteDaQueda())
        return false;
    const bool mesa = d.tipo == livro::TipoDoc::Mesa;
    const bool preso = e.existe && e.itens == static_cast<int>(d.itens.size()) && e.outros == 0 &&
                       (mesa ? e.cer == "-2" : e.situacao == 2);
    if (!preso)
        return false;
    Query q(c.db(), "select RESERVA_TIPO, RESERVA_CODIGO, RESERVA_FEITA from PARAMETROS where COD_CAIXA = :C "
                    "and RESERVA_TIPO is not null");
    q.bind(":C", c.s().modulo().CodCaixa).exec();
    if (!q.next() || q.inteiro("RESERVA_TIPO") != (mesa ? 3 : 1) ||
        q.inteiro("RESERVA_CODIGO") != std::stoll(d.codigo) || q.inteiro("RESERVA_FEITA") < 1)
        return false;
    // Noted once a document: the run's account counts them.
    static std::set<std::string> notados;
    const std::string linha = "pendente_queda " + std::string(livro::NomeTipoDoc(d.tipo)) + " " + d.codigo;
    if (notados.insert(linha).second)
        livro::Anotar(linha);
    return true;
}
