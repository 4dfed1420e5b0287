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

// The back office, opened once (none when the test gave no port).
platform::db::Conexao *Retaguarda() {
    static std::unique_ptr<platform::db::Conexao> c;
    static bool aberta = false;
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
        coo = c.s().modulo().COO;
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

// A new pre-sale or table in the back office: one to three of the store's products sold by the unit, at
// prices of the document's own (never the store's, so that a coupon priced from the store shows).
void NovoDocumento(Caixa &, Rng &r) {
    auto *ret = Retaguarda();
    if (!ret)
        return;
    const Importacoes imp = LerImportacoes();
    long livres = 0, meus = 0;
    const std::string prefixo = std::to_string(livro::VariavelInteira("ZV_LIVRO_CAIXA_NUMERO", 1));
    for (const auto &[k, d] : imp.docs) {
        bool entregue = false;
        for (const auto &e : imp.entregas)
            entregue = entregue || (e.tipo == d.tipo && e.codigo == d.codigo && e.como == "completo");
        livres += !entregue;
        meus += d.codigo.starts_with(prefixo);
    }
    if (livres >= 6)
        return;
    livro::Documento d;
    d.tipo = Entre(r, 0, 1) ? livro::TipoDoc::Mesa : livro::TipoDoc::PreVenda;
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
    }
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
// With two tills on one back office, the second (ZV_LIVRO_CAIXA_NUMERO 2) reaches for a document the first
// is about to take: it opens the window, chooses a listed document, asks the first for it (a "pedido" line
// in encontro.txt of its own data root), presses F2 and, at the window's question, waits until the first
// holds it ("preso") or has sold it ("vendido"; the first's journal says so), then answers Yes. The first
// hands that document over as soon as it is free to (its coupon ended) and sells it as it sells any. The
// second must be refused in the till's words and lose nothing: no coupon, no row. Journal: "encontro <kind>
// <code> <what held at the answer: preso, vendido or nenhum> <outcome>"; the invariant fails a refusal that
// left a coupon or a row, and a document the first had sold taken again.

std::string ArquivoEncontro(const std::string &raiz) {
    return raiz + "/encontro.txt";
}

long long AgoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct PedidoEncontro {
    std::string id;
    livro::TipoDoc tipo = livro::TipoDoc::PreVenda;
    std::string codigo;
};

// The other till's request that this one has not answered, while it is fresh (a request a kill of the
// other cut short ages out).
std::optional<PedidoEncontro> PedidoDoOutro() {
    const std::string outro = RaizOutroCaixa();
    if (outro.empty() || livro::VariavelInteira("ZV_LIVRO_CAIXA_NUMERO", 1) != 1)
        return std::nullopt;
    std::optional<PedidoEncontro> p;
    long long quando = 0;
    for (const auto &l : livro::Linhas(ArquivoEncontro(outro))) {
        std::istringstream e(l);
        std::string x, id, nome, codigo;
        long long ms = 0;
        e >> x >> id >> nome >> codigo >> ms;
        if (x == "pedido") {
            p = PedidoEncontro{id, nome == "mesa" ? livro::TipoDoc::Mesa : livro::TipoDoc::PreVenda, codigo};
            quando = ms;
        } else if (x == "fim" && p && p->id == id)
            p.reset();
    }
    if (!p || AgoraMs() - quando > 60000)
        return std::nullopt;
    for (const auto &l : Diario())
        if (l == "atende " + p->id)
            return std::nullopt;
    return p;
}

bool PodeAtenderEncontro(Caixa &c) {
    return SemCupomComRetaguarda(c) && PedidoDoOutro().has_value();
}
// The first till: the document the other asked for, handed over.
void AtendeEncontro(Caixa &c, Rng &r) {
    const auto p = PedidoDoOutro();
    if (!p)
        return;
    livro::Anotar("atende " + p->id);
    Entregar(c, r, p->tipo, p->codigo);
}

bool PodeEncontro(Caixa &c) {
    return SemCupomComRetaguarda(c) && !RaizOutroCaixa().empty() &&
           livro::VariavelInteira("ZV_LIVRO_CAIXA_NUMERO", 1) == 2;
}

// The back office shows the document taken: a pre-sale no longer open, a table in payment or its orders gone.
bool TomadoNaRetaguarda(const livro::Documento &d) {
    auto *ret = Retaguarda();
    if (!ret)
        return false;
    const livro::EstadoDoc e = livro::LerEstado(*ret, d);
    return d.tipo == livro::TipoDoc::Mesa ? e.cer == "-2" || e.itens < static_cast<int>(d.itens.size())
                                          : e.situacao != 1;
}

// The first till sold it: its journal hands it over whole into a coupon, then records that coupon's sale.
bool VendidoPeloOutro(const livro::Documento &d) {
    std::string coo;
    bool vendido = false;
    for (const auto &l : livro::Linhas(RaizOutroCaixa() + "/livro.txt")) {
        std::istringstream e(l);
        std::string x, a, b, numero, como;
        e >> x >> a >> b >> numero >> como;
        if (x == "importa" && a == livro::NomeTipoDoc(d.tipo) && b == d.codigo) {
            coo = como == "completo" ? numero : "";
            vendido = false;
        } else if (x == "venda" && !coo.empty() && a == coo)
            vendido = true;
    }
    return vendido;
}

// The first till took up this request (its journal says so).
bool AtendidoPeloOutro(const std::string &id) {
    for (const auto &l : livro::Linhas(RaizOutroCaixa() + "/livro.txt"))
        if (l == "atende " + id)
            return true;
    return false;
}

// The second till's meeting.
void Encontro(Caixa &c, Rng &r) {
    const livro::TipoDoc tipo = Entre(r, 0, 1) ? livro::TipoDoc::Mesa : livro::TipoDoc::PreVenda;
    const bool aposVenda = Entre(r, 0, 1) == 1;
    const std::string id = std::to_string(c.passo) + "-" + std::to_string(AgoraMs());
    std::string codigo, encontrado = "nenhum";
    std::optional<livro::Documento> doc;
    auto &dialogos = *c.tela->dialogos;
    const auto anterior = dialogos.aoExibir;
    const size_t vistos = dialogos.vistos.size();
    const long cupons = LinhasCupom(c);
    dialogos.aoExibir = [&](const test::DialogosFalsos::Visto &v) {
        if (anterior)
            anterior(v);
        if (!doc || encontrado != "nenhum" || !v.texto.starts_with("Confirma a impressão do cupom"))
            return;
        // The first till answers once the coupon it has open ends (20 s at most), then takes the document
        // and, after a sale, sells it as it sells any (a minute in all at most).
        const auto inicio = std::chrono::steady_clock::now();
        bool atendido = false;
        for (;;) {
            if (aposVenda ? VendidoPeloOutro(*doc) : TomadoNaRetaguarda(*doc))
                break;
            atendido = atendido || AtendidoPeloOutro(id);
            const auto passou = std::chrono::steady_clock::now() - inicio;
            if ((!atendido && passou > std::chrono::seconds(20)) ||
                passou > std::chrono::seconds(aposVenda ? 60 : 35))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        encontrado = VendidoPeloOutro(*doc) ? "vendido" : TomadoNaRetaguarda(*doc) ? "preso" : "nenhum";
    };
    Entregar(c, r, tipo, {}, [&](const std::string &escolhido) {
        codigo = escolhido;
        const Importacoes imp = LerImportacoes();
        if (const auto d = imp.docs.find(Chave(tipo, codigo)); d != imp.docs.end())
            doc = d->second;
        if (doc)
            std::ofstream(ArquivoEncontro(livro::Raiz()), std::ios::app)
                << "pedido " << id << " " << livro::NomeTipoDoc(tipo) << " " << codigo << " " << AgoraMs()
                << '\n';
    });
    dialogos.aoExibir = anterior;
    if (!doc)
        return;
    std::ofstream(ArquivoEncontro(livro::Raiz()), std::ios::app) << "fim " << id << '\n';
    bool recusado = false;
    for (size_t i = vistos; i < dialogos.vistos.size(); ++i)
        recusado = recusado || dialogos.vistos[i].texto.find("outro caixa") != std::string::npos ||
                   dialogos.vistos[i].texto.find("já finalizada") != std::string::npos;
    // Refused: nothing of it on this till (no coupon open, no row written). Taken: only a document the
    // first till had not sold (it may have given it back meanwhile).
    const bool intacto = !c.aberto() && LinhasCupom(c) == cupons;
    const std::string como = recusado                 ? (intacto ? "recusado" : "recusado_com_cupom")
                             : intacto                ? "livre"
                             : VendidoPeloOutro(*doc) ? "vendido_duas_vezes"
                                                      : "tomado";
    livro::Anotar("encontro " + std::string(livro::NomeTipoDoc(tipo)) + " " + codigo + " " + encontrado +
                  " " + como);
}

// --- Invariant -------------------------------------------------------------------------------------

// 7. Each document against the coupon that sells it. Never handed over (or refused, or undone): free and
// whole in the back office. While this till's open coupon sells it: claimed (the pre-sale marked sold,
// the table in payment) and whole. The coupon recorded as a sale: finished (the pre-sale sold, the
// table's orders and head gone), its first items exactly the document's (product, quantity, total), and
// no other live sale of the document. The coupon cancelled before its sale: a pre-sale cancelled, a table
// free and whole; one that held part of the document: free and whole. The same after a kill and restart,
// at the recovered coupon's end. Documents the other till (if any) handed over are its to check.
Resultado InvarianteImportacoes(Caixa &c) {
    auto *ret = Retaguarda();
    if (!ret)
        return std::nullopt;
    // A document the other till held or had sold when this one answered: refused, this till untouched.
    for (const auto &l : Diario()) {
        if (!l.starts_with("encontro "))
            continue;
        std::istringstream e(l);
        std::string x, nome, codigo, encontrado, como;
        e >> x >> nome >> codigo >> encontrado >> como;
        if (como == "recusado_com_cupom" || como == "vendido_duas_vezes")
            return Violacao{"7 documentos",
                            nome + " " + codigo + " " + encontrado +
                                " pelo outro caixa: recusado aqui, nada gravado",
                            "este caixa: " + como};
    }
    Resolver(c);
    const Importacoes imp = LerImportacoes();
    const std::string aberto = c.aberto() ? c.s().modulo().COO : "";
    for (const auto &[chave, d] : imp.docs) {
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
        if (!ok)
            return Violacao{"7 documentos", nome + " " + esperado, "retaguarda: " + estado()};
    }
    return std::nullopt;
}
