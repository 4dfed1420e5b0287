// The ledger's imports: part of livro_caixa.cpp, included where its till (Caixa), journal and checks are
// known. The cashier lays out pre-sales and tables in the back office (ledger/Retaguarda.h) and hands
// them over into coupons (F9, Ctrl+E) amid the other actions, meeting printer refusals and kills; the
// checks compare each document's state in the back office with the coupon that sells it.
//
// Journal lines: "doc ..." (the document made), "importando <kind> <code> <CUPOM rows> <step>" before the
// window's F2 hands it over, "importa <kind> <code> <COO or -> <how>" once the step's outcome is known:
// "completo" (a coupon open with every item), "parcial" (open with part of them), "desfeita" (a coupon
// opened and already ended without selling it), "nenhum" (no coupon). A kill inside the hand-over leaves
// the "importando" open: the next start settles it from what the till shows.

// Mudancas.h: the documents of the back-office changes, which only its sequence hands over.
bool DocumentoDeMudanca(const std::string &codigo);

// The back office, opened once (none when the test gave no port); `reabrir` opens it again.
platform::db::Conexao *Retaguarda(bool reabrir = false) {
    static std::unique_ptr<platform::db::Conexao> c;
    static bool aberta = false;
    if (reabrir) {
        c.reset();
        aberta = false;
    }
    if (!aberta) {
        aberta = true;
        try {
            c = livro::ConexaoRetaguarda();
        } catch (const std::exception &e) {
            std::cout << "retaguarda: " << e.what() << std::endl;
        }
    }
    return c.get();
}

// The other till sharing the back office (its data root), when two run at once.
std::string RaizOutroCaixa() {
    return qEnvironmentVariable("ZV_LIVRO_OUTRO").toStdString();
}

struct Entrega {
    livro::TipoDoc tipo;
    std::string codigo, coo, como;
};

struct Importacoes {
    std::map<std::string, livro::Documento> docs; // by "<kind> <code>", of both tills
    std::vector<Entrega> entregas;                // this till's, in order
    std::set<std::string> doOutro;                // documents the other till handed over or tried to
    std::optional<Entrega> pendente;              // an "importando" without its outcome
    long cupons = 0;                              // the CUPOM rows before the pending hand-over
};

std::string Chave(livro::TipoDoc t, const std::string &codigo) {
    return std::string(livro::NomeTipoDoc(t)) + " " + codigo;
}

void LerLinhaImportacao(Importacoes &r, const std::string &l, bool proprio) {
    if (l.starts_with("doc ")) {
        if (const auto d = livro::LerDocumento(l))
            r.docs[Chave(d->tipo, d->codigo)] = *d;
        return;
    }
    std::istringstream e(l);
    std::string tipo, nome, codigo, coo, como;
    e >> tipo >> nome >> codigo;
    if (tipo != "importando" && tipo != "importa")
        return;
    const livro::TipoDoc t = nome == "mesa" ? livro::TipoDoc::Mesa : livro::TipoDoc::PreVenda;
    if (!proprio) {
        r.doOutro.insert(Chave(t, codigo));
        return;
    }
    if (tipo == "importando") {
        e >> r.cupons;
        r.pendente = Entrega{t, codigo, "", ""};
        return;
    }
    e >> coo >> como;
    r.entregas.push_back({t, codigo, coo, como});
    r.pendente.reset();
}

Importacoes LerImportacoes() {
    Importacoes r;
    for (const auto &l : Diario())
        LerLinhaImportacao(r, l, true);
    if (const std::string outro = RaizOutroCaixa(); !outro.empty())
        for (const auto &l : livro::Linhas(outro + "/livro.txt"))
            LerLinhaImportacao(r, l, false);
    return r;
}

long LinhasCupom(Caixa &c) {
    Query q(c.db(), "select count(*) from CUPOM");
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

// The outcome of a hand-over begun and not yet settled, from what the till shows now: the coupon open
// (every item of the document in it, or part), a coupon opened and ended (the newest CUPOM row), or none.
void Resolver(Caixa &c) {
    Importacoes imp = LerImportacoes();
    if (!imp.pendente)
        return;
    const Entrega &p = *imp.pendente;
    const auto d = imp.docs.find(Chave(p.tipo, p.codigo));
    std::string coo = "-", como = "nenhum";
    if (c.aberto()) {
        coo = c.s().cupomAberto.numero;
        size_t vistos = 0;
        for (const auto &l : c.s().grid.Linhas())
            if (l.Tipo == sale::kLinhaItem && !l.Item.empty() && d != imp.docs.end() &&
                std::stoi(l.Item) >= 1 && std::stoi(l.Item) <= static_cast<int>(d->second.itens.size()) &&
                d->second.itens[static_cast<size_t>(std::stoi(l.Item) - 1)].codigo == l.Codigo)
                ++vistos;
        como = d != imp.docs.end() && vistos == d->second.itens.size() ? "completo" : "parcial";
    } else if (LinhasCupom(c) > imp.cupons) {
        Query q(c.db(), "select first 1 NUMERO from CUPOM order by CODIGO desc");
        q.exec();
        if (q.next())
            coo = q.texto("NUMERO");
        como = "desfeita";
    }
    livro::Anotar("importa " + std::string(livro::NomeTipoDoc(p.tipo)) + " " + p.codigo + " " + coo + " " +
                  como);
}

// The document item the coupon's item n is, when the coupon sells a document: the hand-over registers
// the document's items first, in its order, so item n is the document's n-th when the product is its.
std::optional<livro::ItemDoc> ItemDoDocumento(Caixa &c, const std::string &coo, int n,
                                              const std::string &codigo) {
    if (!Retaguarda())
        return std::nullopt;
    Resolver(c);
    const Importacoes imp = LerImportacoes();
    for (auto e = imp.entregas.rbegin(); e != imp.entregas.rend(); ++e) {
        if (e->coo != coo)
            continue;
        const auto d = imp.docs.find(Chave(e->tipo, e->codigo));
        if (d == imp.docs.end() || n < 1 || n > static_cast<int>(d->second.itens.size()))
            return std::nullopt;
        const livro::ItemDoc &i = d->second.itens[static_cast<size_t>(n - 1)];
        if (i.codigo != codigo)
            return std::nullopt;
        return i;
    }
    return std::nullopt;
}

// --- Actions ---------------------------------------------------------------------------------------

// A new document of this kind in the back office, noted in the journal: one to three of the store's
// products sold by the unit, at prices of the document's own (never the store's, so that a coupon priced
// from the store shows). Its code starts with the till's number, so that two tills never make the same one.
std::optional<livro::Documento> FazerDocumento(const Importacoes &imp, livro::TipoDoc tipo, Rng &r) {
    auto *ret = Retaguarda();
    if (!ret)
        return std::nullopt;
    long meus = 0;
    const std::string prefixo = std::to_string(livro::VariavelInteira("ZV_LIVRO_CAIXA_NUMERO", 1));
    for (const auto &[k, d] : imp.docs)
        meus += d.codigo.starts_with(prefixo);
    livro::Documento d;
    d.tipo = tipo;
    d.codigo = d.tipo == livro::TipoDoc::Mesa ? std::to_string(std::stol(prefixo) * 1000 + meus + 1)
                                              : std::to_string(std::stol(prefixo) * 100000 + meus + 1);
    std::vector<const livro::ProdutoLoja *> produtos;
    for (const auto &p : livro::kProdutosLoja)
        if (!p.pesado && p.codigo != std::string(livro::kProdutoPromocao))
            produtos.push_back(&p);
    std::shuffle(produtos.begin(), produtos.end(), r);
    const int n = Entre(r, 1, 3);
    for (int i = 0; i < n; ++i)
        d.itens.push_back({produtos[static_cast<size_t>(i)]->codigo, 1000LL * Entre(r, 1, 4),
                           produtos[static_cast<size_t>(i)]->preco + Entre(r, 1, 250)});
    livro::Anotar(livro::LinhaDocumento(d));
    try {
        livro::CriarDocumento(*ret, d);
    } catch (const std::exception &e) {
        std::cout << "retaguarda: documento " << d.codigo << ": " << e.what() << std::endl;
        return std::nullopt;
    }
    return d;
}

// A new pre-sale or table, while the back office holds fewer than six that no till handed over.
void NovoDocumento(Caixa &, Rng &r) {
    if (!Retaguarda())
        return;
    const Importacoes imp = LerImportacoes();
    long livres = 0;
    for (const auto &[k, d] : imp.docs) {
        bool entregue = imp.doOutro.count(k) > 0 || DocumentoDeMudanca(d.codigo);
        for (const auto &e : imp.entregas)
            entregue = entregue || (e.tipo == d.tipo && e.codigo == d.codigo && e.como == "completo");
        livres += !entregue;
    }
    if (livres >= 6)
        return;
    FazerDocumento(imp, Entre(r, 0, 1) ? livro::TipoDoc::Mesa : livro::TipoDoc::PreVenda, r);
}

// The document of this kind the other till (if any) is selling now, as its journal says: handed over
// whole into a coupon not recorded yet. The cashier reaches for it half the time, so that the tills meet.
std::string DoOutroCaixa(livro::TipoDoc tipo) {
    const std::string outro = RaizOutroCaixa();
    if (outro.empty())
        return {};
    std::string codigo, coo;
    for (const auto &l : livro::Linhas(outro + "/livro.txt")) {
        std::istringstream e(l);
        std::string x, nome, cod, numero, como;
        e >> x >> nome >> cod >> numero >> como;
        if (x == "importa" && nome == livro::NomeTipoDoc(tipo) && como == "completo") {
            codigo = cod;
            coo = numero;
        } else if (x == "venda" && nome == coo)
            codigo.clear();
    }
    return codigo;
}

// A kill or a printer refusal drawn for a hand-over: the item line it meets (1 = the first item).
struct FalhaEntrega {
    int recusarItem = 0, morrerItem = 0;
    bool morrerAbrindo = false; // killed at the coupon's header: the document claimed, the coupon not open
    bool morrerDepois = false;  // killed once the document is in the coupon
};
FalhaEntrega &FalhaDaEntrega() {
    static FalhaEntrega f;
    return f;
}

// F9 or Ctrl+E, a listed document chosen in the window and F2 (its question answered as the dialogs
// answer), then the outcome noted. `so`: that document only (none listed: the window left without F2);
// `escolhido` runs once the row is chosen, before F2.
void Entregar(Caixa &c, Rng &r, livro::TipoDoc tipo, const std::string &so = {},
              const std::function<void(const std::string &)> &escolhido = {}) {
    if (!Retaguarda())
        return;
    const long cupons = LinhasCupom(c);
    const int escolha = Entre(r, 0, 99);
    const std::string doOutro = !so.empty() ? so : escolha < 50 ? DoOutroCaixa(tipo) : std::string();
    QTimer janela;
    janela.setSingleShot(true);
    QObject::connect(&janela, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        QTableWidget *grade = nullptr;
        if (auto *j = qobject_cast<orders::TfrmPre_Venda *>(w); j && tipo == livro::TipoDoc::PreVenda)
            grade = j->grid_venda;
        if (auto *j = qobject_cast<orders::TfrmMesas *>(w); j && tipo == livro::TipoDoc::Mesa)
            grade = j->grid_venda;
        if (!grade)
            return;
        QApplication::setActiveWindow(w);
        [[maybe_unused]] const bool ativa = QTest::qWaitForWindowActive(w);
        if (grade->rowCount() > 0 && grade->item(escolha % grade->rowCount(), 0)) {
            int linha = so.empty() ? escolha % grade->rowCount() : -1;
            for (int l = 0; l < grade->rowCount() && !doOutro.empty(); ++l)
                if (grade->item(l, 0) && grade->item(l, 0)->text().trimmed().toStdString() == doOutro)
                    linha = l;
            if (linha >= 0 && so.empty() &&
                DocumentoDeMudanca(grade->item(linha, 0)->text().trimmed().toStdString()))
                linha = -1;
            if (linha >= 0) {
                grade->selectRow(linha);
                const std::string codigo = grade->item(linha, 0)->text().trimmed().toStdString();
                livro::Anotar("importando " + std::string(livro::NomeTipoDoc(tipo)) + " " + codigo + " " +
                              std::to_string(cupons) + " " + std::to_string(c.passo));
                if (escolhido)
                    escolhido(codigo);
                QTest::keyClick(grade, Qt::Key_F2);
            }
        }
        if (w->isVisible())
            qobject_cast<QDialog *>(w)->reject();
    });
    janela.start(0);
    const size_t dialogos = c.tela->dialogos->vistos.size();
    c.barra();
    if (tipo == livro::TipoDoc::PreVenda)
        c.tecla(Qt::Key_F9);
    else
        c.tecla(Qt::Key_E, Qt::ControlModifier);
    Resolver(c);
    // Another till holding the document: its refusal noted, for the run's account of where tills met.
    const auto &vistos = c.tela->dialogos->vistos;
    for (size_t i = dialogos; i < vistos.size(); ++i)
        if (vistos[i].texto.find("outro caixa") != std::string::npos ||
            vistos[i].texto.find("já finalizada") != std::string::npos)
            livro::Anotar("recusa_outro_caixa " + vistos[i].texto);
    if (FalhaDaEntrega().morrerDepois && c.aberto())
        ::kill(::getpid(), SIGKILL);
    c.sossegar();
}
void ImportaPreVenda(Caixa &c, Rng &r) {
    Entregar(c, r, livro::TipoDoc::PreVenda);
}
void ImportaMesa(Caixa &c, Rng &r) {
    Entregar(c, r, livro::TipoDoc::Mesa);
}
bool SemCupomComRetaguarda(Caixa &c) {
    return c.livre() && !c.aberto() && Retaguarda();
}
bool ComRetaguarda(Caixa &c) {
    return c.livre() && Retaguarda();
}

// The receipt printer refuses an item line of the hand-over (out of paper), or the program is killed
// there, or once the document is in the coupon.
void FalhaImportacao(Caixa &c, bool ligar, int qual) {
    static std::function<bool(const std::string &)> anterior;
    auto &f = FalhaDaEntrega();
    if (!ligar) {
        f = FalhaEntrega{};
        if (anterior)
            c.tela->impressora->recusa = anterior;
        anterior = nullptr;
        return;
    }
    f = FalhaEntrega{};
    const int item = 1 + static_cast<int>(c.passo % 3);
    if (qual == 0)
        f.recusarItem = item;
    else if (qual == 1)
        f.morrerItem = item;
    else if (qual == 3)
        f.morrerAbrindo = true;
    else
        f.morrerDepois = true;
    anterior = c.tela->impressora->recusa;
    c.tela->impressora->recusa = [&c, itens = 0](const std::string &linha) mutable {
        auto &f = FalhaDaEntrega();
        if (linha == "cabecalho" && f.morrerAbrindo) {
            livro::Anotar("queda_abrindo " + std::to_string(c.passo));
            ::kill(::getpid(), SIGKILL);
        }
        if (linha == "item" && ++itens == f.morrerItem)
            ::kill(::getpid(), SIGKILL);
        if (linha == "item" && itens == f.recusarItem)
            return true;
        return anterior && anterior(linha);
    };
}
void ImpressoraRecusaImportacao(Caixa &c, bool ligar) {
    FalhaImportacao(c, ligar, 0);
}
void QuedaNaImportacao(Caixa &c, bool ligar) {
    FalhaImportacao(c, ligar, 1);
}
void QuedaAposImportacao(Caixa &c, bool ligar) {
    FalhaImportacao(c, ligar, 2);
}
void QuedaAbrindoImportacao(Caixa &c, bool ligar) {
    FalhaImportacao(c, ligar, 3);
}

// --- Two tills meeting on one document ---------------------------------------------------------------
//
// With two tills on one back office, the second (ZV_LIVRO_CAIXA_NUMERO 2) meets the first on one document
// at moments it brings about, ZV_LIVRO_ENCONTROS times of each kind: a pre-sale or a table, held by the first
// (claimed into its open coupon) or already sold by it. While meetings are missing, every kIntervaloEncontro
// steps the second, with no coupon open, lays a new document out, opens the window, chooses it and presses
// F2; at the window's question it asks the first for it (a "pedido" line in encontro.txt of its own data
// root, with the state it wants) and waits, a minute at most, until it sees that state: the back office
// shows the document taken, or the first's journal its sale. The first, asked, brings its open coupon to its
// end, hands the document over at its next step with no coupon, sells it in the next steps when asked to
// (no fault or kill drawn in those steps), and then holds there until the second has answered ("fim"). Then
// the second answers Yes and must be refused in the till's words and lose nothing: no coupon, no row.
// Journal of the second: "encontro <kind> <code> <what held at the answer: preso, vendido or nenhum>
// <outcome> <the state asked for> <ms waited at the question>"; of the first: "atende <id>", "atendido <id>
// <how the hand-over went>", "aguardou <id>". The invariant fails a document held or sold by the first that
// the second took, or refused without a word or leaving a coupon or a row; the test fails a run with fewer
// meetings than asked.

std::string ArquivoEncontro(const std::string &raiz) {
    return raiz + "/encontro.txt";
}

long long AgoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The steps between two meetings the second till brings about.
constexpr long kIntervaloEncontro = 20;
// A wait on the other till ends when what it waits for comes, or the other's run ends; this bound only
// keeps a harness whose other till hangs from hanging with it (no step takes minutes, loaded or not).
constexpr auto kEsperaMaxima = std::chrono::minutes(10);

// --- Turns ---------------------------------------------------------------------------------------------
//
// Two tills take their steps in turn: the first's step n, then the second's step n, then the first's n+1.
// What each finds in the back office and in the other's journal is then what the other did up to that
// point, whatever the machine's load: one seed, one run, one verdict. A start waits for its turn too
// before it touches anything (the coupon it resumes, the claims it gives back), having noted "partida
// <step>" first. A till's step n is over once noted ("passo n") or once a later start or step of it began.
// Out of turn: the first while the second waits at its meeting's question for it (it has to serve it), and
// either once the other's run ended (the test writes encerrado.txt in the data root of a till it is done
// with: its last step, or its crash).

int NumeroDoCaixa() {
    return static_cast<int>(livro::VariavelInteira("ZV_LIVRO_CAIXA_NUMERO", 1));
}

bool RodadaEncerrada(const std::string &raiz) {
    return std::filesystem::exists(raiz + "/encerrado.txt");
}

// The last step the other till is over with, its journal read as it grows (whole lines only).
long PassoTerminadoPeloOutro() {
    static std::streamoff lido = 0;
    static long terminado = 0;
    std::ifstream f(RaizOutroCaixa() + "/livro.txt", std::ios::binary);
    f.seekg(lido);
    const std::string novo((std::istreambuf_iterator<char>(f)), {});
    const auto fim = novo.rfind('\n');
    if (fim == std::string::npos)
        return terminado;
    lido += static_cast<std::streamoff>(fim + 1);
    std::istringstream e(novo.substr(0, fim + 1));
    for (std::string l; std::getline(e, l);) {
        std::istringstream c(l);
        std::string x;
        long n = 0;
        if (!(c >> x >> n))
            continue;
        if (x == "passo")
            terminado = std::max(terminado, n);
        else if (x == "inicio" || x == "partida")
            terminado = std::max(terminado, n - 1);
    }
    return terminado;
}

// The step of a meeting's request ("<step>-<ms>").
long PassoDoPedido(const std::string &id) {
    return std::atol(id.c_str());
}

// The second till's request still open: asked, not answered ("resposta", "fim"), and its step not over (a
// till stopped inside its meeting goes on past it).
std::optional<std::string> PedidoAberto() {
    const std::string outro = RaizOutroCaixa();
    std::optional<std::string> id;
    for (const auto &l : livro::Linhas(outro + "/encontro.txt")) {
        std::istringstream e(l);
        std::string x, i;
        e >> x >> i;
        if (x == "pedido")
            id = i;
        else if ((x == "resposta" || x == "fim") && id == i)
            id.reset();
    }
    if (id && (RodadaEncerrada(outro) || PassoTerminadoPeloOutro() >= PassoDoPedido(*id)))
        id.reset();
    return id;
}

// Waits until `pronto` holds, the other till's run ended or the bound passed (noted "espera_esgotada
// <what>": the run goes on out of turn).
template <class F> void AguardarOutroCaixa(const std::string &oque, F pronto) {
    const auto inicio = std::chrono::steady_clock::now();
    while (!pronto() && !RodadaEncerrada(RaizOutroCaixa())) {
        if (std::chrono::steady_clock::now() - inicio > kEsperaMaxima) {
            livro::Anotar("espera_esgotada " + oque);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// This till's turn for step `passo`: the first's once the second is over with the step before (or waits at
// its question), the second's once the first is over with this one.
void AguardarVez(long passo) {
    if (RaizOutroCaixa().empty())
        return;
    const bool primeiro = NumeroDoCaixa() == 1;
    AguardarOutroCaixa("vez " + std::to_string(passo), [&] {
        return PassoTerminadoPeloOutro() >= (primeiro ? passo - 1 : passo) || (primeiro && PedidoAberto());
    });
}

// A start's turn: noted first, so that the other till takes the step this one was stopped in as over.
void AguardarVezDaPartida(long inicio) {
    if (RaizOutroCaixa().empty())
        return;
    livro::Anotar("partida " + std::to_string(inicio));
    AguardarVez(inicio);
}

struct PedidoEncontro {
    std::string id;
    livro::TipoDoc tipo = livro::TipoDoc::PreVenda;
    std::string codigo;
    std::string quer; // "preso" or "vendido"
};

// The other till's request this one has not finished with: not ended by the other ("fim"), not waited out
// here ("aguardou"), and its step not over there (a till stopped inside its meeting went on past it).
std::optional<PedidoEncontro> PedidoDoOutro() {
    const std::string outro = RaizOutroCaixa();
    if (outro.empty() || NumeroDoCaixa() != 1)
        return std::nullopt;
    std::optional<PedidoEncontro> p;
    for (const auto &l : livro::Linhas(ArquivoEncontro(outro))) {
        std::istringstream e(l);
        std::string x, id, nome, codigo, quer;
        long long ms = 0;
        e >> x >> id >> nome >> codigo >> ms >> quer;
        if (x == "pedido")
            p = PedidoEncontro{id, nome == "mesa" ? livro::TipoDoc::Mesa : livro::TipoDoc::PreVenda, codigo,
                               quer == "vendido" ? "vendido" : "preso"};
        else if ((x == "resposta" || x == "fim") && p && p->id == id)
            p.reset();
    }
    if (!p || RodadaEncerrada(outro) || PassoTerminadoPeloOutro() >= PassoDoPedido(p->id))
        return std::nullopt;
    for (const auto &l : Diario())
        if (l == "aguardou " + p->id)
            return std::nullopt;
    return p;
}

bool Atendido(const std::string &id) {
    for (const auto &l : Diario())
        if (l == "atende " + id)
            return true;
    return false;
}

// The first till owes the other a hand-over: its open coupon is brought to its end (once a step).
bool PedidoAguardando(Caixa &c) {
    static long passo = -1;
    static bool aguarda = false;
    if (passo != c.passo) {
        passo = c.passo;
        const auto p = PedidoDoOutro();
        aguarda = p && !Atendido(p->id);
    }
    return aguarda;
}

bool PodeAtenderEncontro(Caixa &c) {
    return SemCupomComRetaguarda(c) && PedidoAguardando(c);
}
// The meeting's questions answered Yes (the window's question, the printer's "try again?"): the answers
// scripted for the till's next questions (the start's, when it asked none) wait for those. Returns them.
std::deque<bool> RespondendoSim(Caixa &c) {
    return std::exchange(c.tela->dialogos->respostas, {});
}

// The first till holds until the other has answered its request ("fim") and is over with that step (or
// was stopped in it), noted "aguardou <id>": nothing of this till moves while the other sees how the
// document stands. Then the turns go on from this step.
void AguardarResposta(const PedidoEncontro &p, long passo) {
    AguardarOutroCaixa("resposta " + p.id, [&] { return PassoTerminadoPeloOutro() >= PassoDoPedido(p.id); });
    livro::Anotar("aguardou " + p.id);
    AguardarVez(passo);
}

bool TomadoNaRetaguarda(const livro::Documento &d);

// The first till: the document the other asked for, handed over.
void AtendeEncontro(Caixa &c, Rng &r) {
    const auto p = PedidoDoOutro();
    if (!p)
        return;
    livro::Anotar("atende " + p->id);
    const auto respostas = RespondendoSim(c);
    Entregar(c, r, p->tipo, p->codigo);
    c.tela->dialogos->respostas = respostas;
    const Importacoes imp = LerImportacoes();
    const Entrega *ultima = nullptr;
    for (const auto &e : imp.entregas)
        if (e.tipo == p->tipo && e.codigo == p->codigo)
            ultima = &e;
    livro::Anotar("atendido " + p->id + " " + (ultima ? ultima->como : std::string("nao_listado")));
    // Held as asked, or not held: the other answers now, this till holding still.
    const auto d = imp.docs.find(Chave(p->tipo, p->codigo));
    const bool completo = ultima && ultima->como == "completo";
    if (completo && p->quer == "vendido")
        return;
    if (!completo || d == imp.docs.end() || !TomadoNaRetaguarda(d->second))
        livro::Anotar("desiste " + p->id);
    AguardarResposta(*p, c.passo);
}

// The state a document is in as the other till sees it. Taken: the back office shows a pre-sale no longer
// open, a table in payment or its orders gone.
bool TomadoNaRetaguarda(const livro::Documento &d) {
    auto *ret = Retaguarda();
    if (!ret)
        return false;
    const livro::EstadoDoc e = livro::LerEstado(*ret, d);
    return d.tipo == livro::TipoDoc::Mesa ? e.cer == "-2" || e.itens < static_cast<int>(d.itens.size())
                                          : e.situacao != 1;
}

// Sold by the till of this journal: handed over whole into a coupon, then that coupon's sale recorded.
bool VendidoNoLivro(const std::vector<std::string> &livro, livro::TipoDoc tipo, const std::string &codigo) {
    std::string coo;
    bool vendido = false;
    for (const auto &l : livro) {
        std::istringstream e(l);
        std::string x, a, b, numero, como;
        e >> x >> a >> b >> numero >> como;
        if (x == "importa" && a == livro::NomeTipoDoc(tipo) && b == codigo) {
            coo = como == "completo" ? numero : "";
            vendido = false;
        } else if (x == "venda" && !coo.empty() && a == coo)
            vendido = true;
    }
    return vendido;
}
bool VendidoPeloOutro(const livro::Documento &d) {
    return VendidoNoLivro(livro::Linhas(RaizOutroCaixa() + "/livro.txt"), d.tipo, d.codigo);
}

// The first till's step for the other's request, where it decides one: the hand-over once no coupon is
// open, then, asked for a sale, the coupon that holds the document closed, paid and confirmed. Once the
// document is as asked, or can no longer be (noted "desiste <id>", which the other reads), the first till
// waits here for the other's answer.
const char *PassoDoAtendimento(Caixa &c) {
    const auto p = PedidoDoOutro();
    if (!p)
        return nullptr;
    if (!Atendido(p->id))
        return SemCupomComRetaguarda(c) ? "atende_encontro" : nullptr;
    const Importacoes imp = LerImportacoes();
    const auto d = imp.docs.find(Chave(p->tipo, p->codigo));
    const bool vendido = VendidoNoLivro(Diario(), p->tipo, p->codigo);
    const bool tomado = d != imp.docs.end() && TomadoNaRetaguarda(d->second);
    if (p->quer == "vendido" ? vendido : tomado) {
        AguardarResposta(*p, c.passo);
        return nullptr;
    }
    // The sale asked for: this till's open coupon holds the document whole; a sale that does not go
    // through in a dozen steps is left to the cashier.
    const Entrega *ultima = nullptr;
    for (const auto &e : imp.entregas)
        if (e.tipo == p->tipo && e.codigo == p->codigo)
            ultima = &e;
    static std::map<std::string, int> passos;
    if (p->quer != "vendido" || !ultima || ultima->como != "completo" || !c.aberto() ||
        ultima->coo != c.s().cupomAberto.numero || ++passos[p->id] > 12) {
        livro::Anotar("desiste " + p->id);
        AguardarResposta(*p, c.passo);
        return nullptr;
    }
    if (!c.painel())
        return c.livre() ? "fechar" : nullptr;
    return c.tela->foco() == static_cast<QWidget *>(c.pf().bt_confirmar_fechamento) ? "confirmar" : "pagar";
}

// The second till's next meeting: its kind and the state asked for, while meetings of a kind are missing
// (ZV_LIVRO_ENCONTROS of each) and the tries allowed (twice as many) are not spent.
struct ProximoEncontro {
    livro::TipoDoc tipo;
    const char *quer;
    long tentativas;
};
std::optional<ProximoEncontro> Proximo() {
    const long pedidos = livro::VariavelInteira("ZV_LIVRO_ENCONTROS", 0);
    if (pedidos <= 0 || RaizOutroCaixa().empty() || NumeroDoCaixa() != 2)
        return std::nullopt;
    constexpr std::pair<livro::TipoDoc, const char *> kTipos[] = {{livro::TipoDoc::PreVenda, "preso"},
                                                                  {livro::TipoDoc::Mesa, "preso"},
                                                                  {livro::TipoDoc::PreVenda, "vendido"},
                                                                  {livro::TipoDoc::Mesa, "vendido"}};
    std::map<std::string, long> feitos;
    long tentativas = 0;
    for (const auto &l : Diario()) {
        std::istringstream e(l);
        std::string x, nome, codigo, encontrado;
        e >> x >> nome >> codigo >> encontrado;
        if (x != "encontro" || (nome != "prevenda" && nome != "mesa"))
            continue;
        ++tentativas;
        ++feitos[nome + " " + encontrado];
    }
    if (tentativas >= 2 * pedidos * static_cast<long>(std::size(kTipos)))
        return std::nullopt;
    std::optional<ProximoEncontro> r;
    long menos = pedidos;
    for (const auto &[tipo, quer] : kTipos)
        if (const long n = feitos[std::string(livro::NomeTipoDoc(tipo)) + " " + quer]; n < menos) {
            menos = n;
            r = ProximoEncontro{tipo, quer, tentativas};
        }
    return r;
}

// The second till's step for its next meeting, once it is due and no coupon is open.
const char *PassoDoEncontro(Caixa &c) {
    if (!SemCupomComRetaguarda(c))
        return nullptr;
    const auto p = Proximo();
    return p && c.passo > p->tentativas * kIntervaloEncontro ? "encontro" : nullptr;
}

// Drawn by the cashier never: the meeting's steps are the ones above.
bool PodeEncontro(Caixa &) {
    return false;
}

// The second till's meeting.
void Encontro(Caixa &c, Rng &r) {
    const auto proximo = Proximo();
    if (!proximo)
        return;
    const livro::TipoDoc tipo = proximo->tipo;
    const std::string quer = proximo->quer;
    const std::string nome = livro::NomeTipoDoc(tipo);
    const auto doc = FazerDocumento(LerImportacoes(), tipo, r);
    if (!doc) {
        livro::Anotar("encontro " + nome + " - nenhum sem_documento " + quer);
        return;
    }
    const std::string id = std::to_string(c.passo) + "-" + std::to_string(AgoraMs());
    std::string encontrado = "nenhum";
    bool pergunta = false;
    long long esperou = 0;
    auto &dialogos = *c.tela->dialogos;
    const auto anterior = dialogos.aoExibir;
    const size_t vistos = dialogos.vistos.size();
    const long cupons = LinhasCupom(c);
    dialogos.aoExibir = [&](const test::DialogosFalsos::Visto &v) {
        if (anterior)
            anterior(v);
        if (pergunta || !v.texto.starts_with("Confirma a impressão do cupom"))
            return;
        // Asked only now: the first till can take the document only while this one's question is open.
        pergunta = true;
        std::ofstream(ArquivoEncontro(livro::Raiz()), std::ios::app)
            << "pedido " << id << " " << nome << " " << doc->codigo << " " << AgoraMs() << " " << quer
            << '\n';
        const auto inicio = std::chrono::steady_clock::now();
        // Until the document is as asked, or the first till told it could not hand it over or sell it.
        AguardarOutroCaixa("encontro " + id, [&] {
            if (quer == "vendido" ? VendidoPeloOutro(*doc) : TomadoNaRetaguarda(*doc))
                return true;
            for (const auto &l : livro::Linhas(RaizOutroCaixa() + "/livro.txt"))
                if (l == "desiste " + id ||
                    (l.starts_with("atendido " + id + " ") && !l.ends_with(" completo")))
                    return true;
            return false;
        });
        // Answered from here on: the first till no longer serves it.
        std::ofstream(ArquivoEncontro(livro::Raiz()), std::ios::app) << "resposta " << id << '\n';
        encontrado = VendidoPeloOutro(*doc) ? "vendido" : TomadoNaRetaguarda(*doc) ? "preso" : "nenhum";
        esperou =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
                .count();
    };
    const auto respostas = RespondendoSim(c);
    Entregar(c, r, tipo, doc->codigo);
    dialogos.aoExibir = anterior;
    dialogos.respostas = respostas;
    if (!pergunta) {
        livro::Anotar("encontro " + nome + " " + doc->codigo + " nenhum sem_pergunta " + quer);
        return;
    }
    std::ofstream(ArquivoEncontro(livro::Raiz()), std::ios::app) << "fim " << id << '\n';
    bool recusado = false;
    for (size_t i = vistos; i < dialogos.vistos.size(); ++i)
        recusado = recusado || dialogos.vistos[i].texto.find("outro caixa") != std::string::npos ||
                   dialogos.vistos[i].texto.find("já finalizada") != std::string::npos;
    // Refused: nothing of it on this till (no coupon open, no row written). Taken: only a document the
    // first till neither held nor had sold when this one answered.
    const bool intacto = !c.aberto() && LinhasCupom(c) == cupons;
    const std::string como = recusado                 ? (intacto ? "recusado" : "recusado_com_cupom")
                             : intacto                ? "livre"
                             : VendidoPeloOutro(*doc) ? "vendido_duas_vezes"
                                                      : "tomado";
    livro::Anotar("encontro " + nome + " " + doc->codigo + " " + encontrado + " " + como + " " + quer + " " +
                  std::to_string(esperou));
}

// --- Invariant -------------------------------------------------------------------------------------

// 7. Each document against the coupon that sells it. Never handed over (or refused, or undone): free and
// whole in the back office. While this till's open coupon sells it: claimed (the pre-sale marked sold,
// the table in payment) and whole. The coupon recorded as a sale: finished (the pre-sale sold, the
// table's orders and head gone), its first items exactly the document's (product, quantity, total), and
// no other live sale of the document. The coupon cancelled before its sale: a pre-sale cancelled, a table
// free and whole; one that held part of the document: free and whole. The same after a kill and restart,
// at the recovered coupon's end. Documents the other till (if any) handed over are its to check.
// Conciliacoes.h: the merges' sources, which its invariant (checked with this one) answers for.
std::set<std::string> FontesConciliadas();
Resultado InvarianteConciliacoes(Caixa &c);
// QuedaRetaguarda.h: a document the till's record keeps for a back office that was out of reach.
bool DocumentoPendenteDaQueda(Caixa &c, const livro::Documento &d, const livro::EstadoDoc &e);
Resultado InvarianteImportacoes(Caixa &c) {
    auto *ret = Retaguarda();
    if (!ret)
        return std::nullopt;
    if (auto v = InvarianteConciliacoes(c))
        return v;
    // A document the other till held or had sold when this one answered: refused, this till untouched.
    for (const auto &l : Diario()) {
        if (!l.starts_with("encontro "))
            continue;
        std::istringstream e(l);
        std::string x, nome, codigo, encontrado, como;
        e >> x >> nome >> codigo >> encontrado >> como;
        if (como == "recusado_com_cupom" || como == "vendido_duas_vezes" ||
            (como != "recusado" && (encontrado == "preso" || encontrado == "vendido")))
            return Violacao{"7 documentos",
                            nome + " " + codigo + " " + encontrado +
                                " pelo outro caixa: recusado aqui, nada gravado",
                            "este caixa: " + como};
    }
    Resolver(c);
    const Importacoes imp = LerImportacoes();
    const std::string aberto = c.aberto() ? c.s().cupomAberto.numero : "";
    const std::set<std::string> conciliadas = FontesConciliadas();
    for (const auto &[chave, d] : imp.docs) {
        if (conciliadas.count(chave) || DocumentoDeMudanca(d.codigo))
            continue;
        const livro::EstadoDoc e = livro::LerEstado(*ret, d);
        const bool mesa = d.tipo == livro::TipoDoc::Mesa;
        const int k = static_cast<int>(d.itens.size());
        const std::string nome = "documento " + chave;
        auto estado = [&] {
            return mesa ? std::string("mesa ") + (e.existe ? "cer " + e.cer : "sem cabeça") + ", " +
                              std::to_string(e.itens) + " de " + std::to_string(k) + " pedidos"
                        : "situacao " + std::to_string(e.situacao) + ", " + std::to_string(e.itens) + " de " +
                              std::to_string(k) + " itens";
        };
        auto inteiro = [&] { return e.existe && e.itens == k && e.outros == 0; };
        auto livre = [&] { return inteiro() && (mesa ? e.cer != "-2" : e.situacao == 1); };
        auto preso = [&] { return inteiro() && (mesa ? e.cer == "-2" : e.situacao == 2); };
        auto baixado = [&] { return mesa ? !e.existe && e.itens == 0 : e.existe && e.situacao == 2; };
        // The coupons of this till that sold it, live.
        int vivas = 0;
        std::string esperado = "livre e inteiro";
        bool ok = true;
        const Entrega *ultima = nullptr;
        for (const auto &en : imp.entregas)
            if (en.tipo == d.tipo && en.codigo == d.codigo)
                ultima = &en;
        for (const auto &en : imp.entregas) {
            if (en.tipo != d.tipo || en.codigo != d.codigo || en.coo == "-")
                continue;
            Query q(c.db(),
                    "select first 1 CODIGO, CANCELADO from CUPOM where NUMERO = :N order by CODIGO desc");
            q.bind(":N", en.coo).exec();
            if (!q.next() || q.inteiro("CANCELADO") != 0)
                continue;
            ++vivas;
            if (en.como != "completo")
                return Violacao{"7 documentos",
                                nome + " entregue em parte (" + en.como + ") ao cupom " + en.coo,
                                "CUPOM " + en.coo + " vivo"};
            // Its first k items are the document's: product, quantity and total.
            Query i(c.db(),
                    "select ITEM, COD_PRODUTO, QTDE, VALOR_TOTAL from CUPOM_ITEM where COD_CUPOM = :C "
                    "and ITEM <= :K order by ITEM");
            i.bind(":C", q.texto("CODIGO")).bind(":K", k).exec();
            int n = 0;
            while (i.next()) {
                const auto &it =
                    d.itens[static_cast<size_t>(std::clamp<long long>(i.inteiro("ITEM"), 1, k) - 1)];
                ++n;
                if (i.texto("COD_PRODUTO") != it.codigo ||
                    std::llround(i.real("QTDE") * 1000) != it.milesimos ||
                    Cents(i.real("VALOR_TOTAL")) != it.Total())
                    return Violacao{"7 documentos",
                                    nome + " item " + i.texto("ITEM") + " = " + it.codigo + " " +
                                        std::to_string(it.milesimos) + " milésimos, " + Reais(it.Total()),
                                    "CUPOM_ITEM " + en.coo + ": " + i.texto("COD_PRODUTO") + " " +
                                        i.texto("QTDE") + ", " + Reais(Cents(i.real("VALOR_TOTAL")))};
            }
            if (n != k)
                return Violacao{"7 documentos", nome + " com " + std::to_string(k) + " itens",
                                "CUPOM " + en.coo + " vendido com " + std::to_string(n) + " deles"};
        }
        if (vivas > 1)
            return Violacao{"7 documentos", nome + " vendido uma vez",
                            std::to_string(vivas) + " CUPOM vivos"};
        if (ultima && ultima->coo != "-" && (ultima->como == "completo" || ultima->como == "parcial")) {
            if (ultima->coo == aberto) {
                esperado = "preso a este caixa e inteiro";
                ok = preso();
            } else {
                Query q(c.db(), "select first 1 CANCELADO from CUPOM where NUMERO = :N order by CODIGO desc");
                q.bind(":N", ultima->coo).exec();
                bool vendido = false;
                for (const auto &l : Diario())
                    vendido = vendido || l.starts_with("venda " + ultima->coo + " ");
                if (!q.next())
                    return Violacao{"7 documentos", nome + " no cupom " + ultima->coo,
                                    "nenhum CUPOM com o número, nenhum cupom aberto com ele"};
                if (q.inteiro("CANCELADO") == 0 || vendido) {
                    esperado = "baixado (vendido no cupom " + ultima->coo + ")";
                    ok = baixado();
                } else if (ultima->como == "completo" && !mesa) {
                    esperado = "cancelado com o cupom " + ultima->coo;
                    ok = inteiro() && e.situacao == 3;
                } else {
                    esperado = "livre e inteiro (cupom " + ultima->coo + " cancelado)";
                    ok = livre();
                }
            }
        } else
            ok = livre();
        // What the other till did with it is the other till's to check; this one only sold it once. (Its
        // journal read again: it notes a hand-over before it claims, and a document before it makes it.)
        if (!ok && !RaizOutroCaixa().empty()) {
            const Importacoes agora = LerImportacoes();
            ok = agora.doOutro.count(chave) ||
                 (!e.existe && d.codigo.substr(0, 1) !=
                                   std::to_string(livro::VariavelInteira("ZV_LIVRO_CAIXA_NUMERO", 1)));
        }
        ok = ok || DocumentoPendenteDaQueda(c, d, e);
        if (!ok)
            return Violacao{"7 documentos", nome + " " + esperado, "retaguarda: " + estado()};
    }
    return std::nullopt;
}
