// The ledger's merges of pre-sales: part of livro_caixa.cpp, included after its imports (Importacoes.h),
// where the till, the back office and the hand-overs are known. The cashier ticks two or three of this
// till's free pre-sales in the pre-sales window (F9), presses F5 and confirms the merge window: the sources
// are claimed, each printed as a coupon and cancelled, and the merged pre-sale written and handed over,
// all or nothing. The merges go through their moments in turn (kModos): plain; the printer refusing a
// source's coupon (its item line and its cancellation, or on every other such merge its cancellation alone:
// the merge must stop and write nothing, its coupon left open for F4, never sold: the cashier first tries
// F3 and CONFIRMAR on it); another till taking a source before F5, while the merge window is open, or while
// this till prints the first source's coupon (the claim of a till, through a connection of its own: refused
// while the merge holds the source). No kill or SIGTERM is taken inside a merge: the stops the cashier
// armed wait for the next step.
//
// Journal: before F5, "importa prevenda <source> - nenhum" for each source (the other till then leaves
// them to this one); "importando"/"importa" around each coupon the merge opens, as for a hand-over; "doc"
// for the merged pre-sale, written; and "concilia <step> <mode> <merged or -> <taken or -> <sources,>
// <cancelled coupons>/<sources> <opened over an open coupon: 0 or 1> <each source's situacao,>".

// The merges' moments, in turn.
constexpr const char *kModosConciliacao[] = {"simples", "recusa", "antes", "janela", "cabecalho"};

// Another till's claim of a pre-sale, as a till's hand-over makes it (its own connection, waiting a second
// at most for a row another holds): true when it took it.
bool TomadaPorOutroCaixa(const std::string &codigo) {
    static std::unique_ptr<platform::db::Conexao> outro;
    try {
        if (!outro) {
            outro = livro::ConexaoRetaguarda();
            if (!outro)
                return false;
            Query(*outro, "set innodb_lock_wait_timeout = 1").exec();
        }
        Query q(*outro, "update c000074 set situacao = 2 where codigo = :c and situacao = 1");
        q.bind(":c", codigo).exec();
        return q.linhasAfetadas() == 1;
    } catch (const std::exception &) {
        outro.reset();
        return false;
    }
}

struct Conciliacao {
    long passo = 0;
    std::string modo, conciliada, tomada;
    std::vector<std::string> fontes, situacoes;
    int cancelados = 0, abertoSobre = 0;
};

std::optional<Conciliacao> LerConciliacao(const std::string &l) {
    if (!l.starts_with("concilia "))
        return std::nullopt;
    std::istringstream e(l);
    std::string x, fontes, cupons, situacoes;
    Conciliacao c;
    e >> x >> c.passo >> c.modo >> c.conciliada >> c.tomada >> fontes >> cupons >> c.abertoSobre >> situacoes;
    std::stringstream f(fontes), s(situacoes);
    for (std::string v; std::getline(f, v, ',');)
        c.fontes.push_back(v);
    for (std::string v; std::getline(s, v, ',');)
        c.situacoes.push_back(v);
    c.cancelados = std::atoi(cupons.c_str());
    return c;
}

// The merges of both tills.
std::vector<Conciliacao> Conciliacoes(bool doOutro) {
    std::vector<Conciliacao> r;
    std::vector<std::string> linhas = Diario();
    if (const std::string outro = RaizOutroCaixa(); doOutro && !outro.empty())
        for (const auto &l : livro::Linhas(outro + "/livro.txt"))
            linhas.push_back(l);
    for (const auto &l : linhas)
        if (auto c = LerConciliacao(l))
            r.push_back(*c);
    return r;
}

// The pre-sales a merge of either till wrote off (its sources) or another till took from one: invariant 9
// answers for them, not invariant 7.
std::set<std::string> FontesConciliadas() {
    std::set<std::string> r;
    for (const auto &c : Conciliacoes(true)) {
        if (c.tomada != "-")
            r.insert(Chave(livro::TipoDoc::PreVenda, c.tomada));
        if (c.conciliada != "-")
            for (const auto &f : c.fontes)
                r.insert(Chave(livro::TipoDoc::PreVenda, f));
    }
    return r;
}

int SituacaoPreVenda(const std::string &codigo) {
    auto *ret = Retaguarda();
    if (!ret)
        return -1;
    Query q(*ret, "select situacao from c000074 where codigo = :c");
    q.bind(":c", codigo).exec();
    return q.next() ? static_cast<int>(q.inteiro("situacao")) : -1;
}

// A violation met inside the merge's step, reported by its check.
std::optional<Violacao> &ConciliacaoAchada() {
    static std::optional<Violacao> v;
    return v;
}

// The coupon of a source whose cancellation the printer refused holds items of a pre-sale this till does not
// hold claimed: F3 and CONFIRMAR refuse it, and it is never sold (no live CUPOM more, the coupon still open).
void PagarFonteRecusada(Caixa &c, const std::vector<std::string> &fontes) {
    auto vivos = [&c] {
        Query q(c.db(), "select count(*) from CUPOM where CANCELADO = 0");
        q.exec();
        return q.next() ? q.value(0).toLongLong() : 0;
    };
    const long long antes = vivos();
    const std::string coo = c.s().cupomAberto.numero;
    livro::Anotar("concilia_f3 " + std::to_string(c.passo) + " " + coo);
    c.barra();
    c.tecla(Qt::Key_F3);
    const bool painel = c.painel();
    if (painel) {
        c.pf().bt_confirmar_fechamento->setFocus();
        if (c.tela->foco() == static_cast<QWidget *>(c.pf().bt_confirmar_fechamento))
            c.tecla(Qt::Key_Return);
    }
    c.sossegar();
    std::string nomes;
    for (const auto &f : fontes)
        nomes += (nomes.empty() ? "" : ",") + f;
    if (!c.aberto() || vivos() != antes)
        ConciliacaoAchada() =
            Violacao{"9 conciliação",
                     "cupom " + coo + " da origem da conciliação recusada pela impressora (" + nomes +
                         "), F3" + (painel ? " e CONFIRMAR" : "") + ": recusado, nada vendido",
                     std::string(c.aberto() ? "cupom aberto" : "cupom fechado") + ", CUPOM vivos " +
                         std::to_string(antes) + " -> " + std::to_string(vivos())};
    while (c.painel() && c.aberto()) {
        c.tecla(Qt::Key_Escape);
        c.sossegar();
        if (c.painel())
            break;
    }
}

// The merge: this till's free pre-sales (two or three; made when missing) ticked, F5, the merge window
// confirmed.
void Concilia(Caixa &c, Rng &r) {
    auto *ret = Retaguarda();
    // Another till's claim is played with MariaDB's lock wait of a second: on a Firebird back office (no
    // lock timeout) the merges are left to the MariaDB runs.
    if (!ret || qEnvironmentVariable("ZV_LIVRO_RETAGUARDA").startsWith('/'))
        return;
    // The merged pre-sale's codes come from the back office's sequences: from 900001 on, apart from the
    // documents the tills lay out.
    // In SQL both back-office engines speak (MariaDB and Firebird).
    for (const auto &[codigo, sequencia] : {std::pair{"000048", 900000}, std::pair{"000032", 0}}) {
        Query existe(*ret, "select count(*) as n from c000000 where codigo = :c");
        existe.bind(":c", codigo).exec();
        if (existe.next() && existe.inteiro("n") == 0)
            Query(*ret, "insert into c000000 (codigo, sequencia) values (:c, :s)")
                .bind(":c", codigo)
                .bind(":s", sequencia)
                .exec();
    }
    Query(*ret, "update c000000 set sequencia = 900000 where codigo = '000048' and sequencia < 900000")
        .exec();
    long feitas = 0;
    for (const auto &l : Diario())
        feitas += l.starts_with("concilia ");
    const std::string modo = kModosConciliacao[feitas % std::size(kModosConciliacao)];
    const std::string prefixo = std::to_string(NumeroDoCaixa());
    // This till's pre-sales free in the back office that no till handed over or took.
    auto livres = [&] {
        const Importacoes imp = LerImportacoes();
        const std::set<std::string> fora = FontesConciliadas();
        std::vector<livro::Documento> v;
        for (const auto &[k, d] : imp.docs) {
            bool tocado = imp.doOutro.count(k) || fora.count(k) || !d.codigo.starts_with(prefixo) ||
                          DocumentoDeMudanca(d.codigo) || d.tipo != livro::TipoDoc::PreVenda;
            for (const auto &e : imp.entregas)
                tocado = tocado || (e.tipo == d.tipo && e.codigo == d.codigo && e.como != "nenhum");
            if (!tocado && SituacaoPreVenda(d.codigo) == 1)
                v.push_back(d);
        }
        return v;
    };
    const size_t quantas = Entre(r, 0, 3) == 0 ? 3 : 2;
    for (int i = 0; i < 3 && livres().size() < quantas; ++i)
        FazerDocumento(LerImportacoes(), livro::TipoDoc::PreVenda, r);
    std::vector<livro::Documento> fontes = livres();
    if (fontes.size() < quantas)
        return;
    std::shuffle(fontes.begin(), fontes.end(), r);
    fontes.resize(quantas);

    // No stop inside the merge: the ones armed wait for the next step.
    const std::string queda = std::exchange(c.pontoQueda, std::string());
    const bool termino = std::exchange(c.terminoNoDialogo, false);
    for (const auto &f : fontes)
        livro::Anotar("importa prevenda " + f.codigo + " - nenhum");

    orders::TfrmPre_Venda *janela = nullptr;
    std::string tomada = "-", conciliada;
    std::vector<std::string> ordem; // the sources in the window's order
    int cabecalhos = 0, abertoSobre = 0;
    long cancelados = -1;
    const long canceladosAntes = CuponsCancelados(c);
    bool recusando = false;
    const bool soCancelamento = feitas / std::size(kModosConciliacao) % 2 == 0;
    size_t itensPrimeira = 0;
    auto itensDaPrimeira = [&] {
        for (const auto &f : fontes)
            if (!ordem.empty() && f.codigo == ordem.front())
                return f.itens.size();
        return size_t{1};
    };
    QTimer semPapel;
    semPapel.setSingleShot(true);
    QObject::connect(&semPapel, &QTimer::timeout, [&] {
        c.s().principal().PortaImpressora = livro::Raiz() + "/nao/existe/impressora.txt";
    });
    auto &impressora = *c.tela->impressora;
    const auto anterior = impressora.recusa;
    const std::string porta = c.s().principal().PortaImpressora;
    // The merged pre-sale, written: the sources' coupons behind it, noted as a document (with its hand-over,
    // at its coupon's header), in one line for the other till.
    auto notarConciliada = [&](bool entrega) {
        cancelados = CuponsCancelados(c) - canceladosAntes;
        livro::Documento d;
        d.codigo = conciliada;
        for (const auto &o : ordem)
            for (const auto &f : fontes)
                if (f.codigo == o)
                    d.itens.insert(d.itens.end(), f.itens.begin(), f.itens.end());
        livro::Anotar(livro::LinhaDocumento(d) +
                      (entrega ? "\nimportando prevenda " + conciliada + " " +
                                     std::to_string(LinhasCupom(c)) + " " + std::to_string(c.passo)
                               : std::string()));
    };
    impressora.recusa = [&](const std::string &linha) {
        if (linha == "cabecalho" && (janela || !conciliada.empty())) {
            if (c.aberto())
                abertoSobre = 1;
            Resolver(c);
            if (!conciliada.empty() && cancelados < 0)
                notarConciliada(true);
            else if (cabecalhos < static_cast<int>(ordem.size())) {
                livro::Anotar("importando prevenda " + ordem[static_cast<size_t>(cabecalhos)] + " " +
                              std::to_string(LinhasCupom(c)) + " " + std::to_string(c.passo));
                if (cabecalhos == 0 && modo == "cabecalho" && TomadaPorOutroCaixa(ordem.back()))
                    tomada = ordem.back();
            }
            ++cabecalhos;
        }
        // The printer out of paper from the first source's item on: its cancellation refused too. On every
        // other refused merge it runs out only once the first source's last item printed: its coupon
        // whole, only the cancellation refused.
        if (linha == "item" && modo == "recusa" && cabecalhos == 1 && !recusando &&
            (!soCancelamento || ++itensPrimeira >= itensDaPrimeira())) {
            recusando = true;
            if (soCancelamento)
                semPapel.start(0); // after the item printed, as the window lets the screen repaint
            else
                c.s().principal().PortaImpressora = livro::Raiz() + "/nao/existe/impressora.txt";
        }
        return anterior && anterior(linha);
    };

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *j = qobject_cast<orders::TfrmPre_Venda *>(QApplication::activeModalWidget());
        if (!j)
            return;
        janela = j;
        QApplication::setActiveWindow(j);
        [[maybe_unused]] const bool ativa = QTest::qWaitForWindowActive(j);
        for (int l = 0; l < j->grid_venda->rowCount(); ++l)
            for (const auto &f : fontes)
                if (j->grid_venda->item(l, 0) &&
                    j->grid_venda->item(l, 0)->text().trimmed().toStdString() == f.codigo) {
                    j->Marcar(l, true);
                    ordem.push_back(f.codigo);
                }
        if (ordem.size() == fontes.size()) {
            if (modo == "antes" && TomadaPorOutroCaixa(ordem.back()))
                tomada = ordem.back();
            QTimer confirmar;
            confirmar.setSingleShot(true);
            QObject::connect(&confirmar, &QTimer::timeout, [&] {
                auto *m = qobject_cast<orders::TfrmPrevenda_conciliar *>(QApplication::activeModalWidget());
                if (!m)
                    return;
                if (modo == "janela" && TomadaPorOutroCaixa(ordem.back()))
                    tomada = ordem.back();
                QTest::mouseClick(m->bt_ok, Qt::LeftButton);
                if (m->isVisible())
                    m->reject();
            });
            confirmar.start(0);
            QTest::keyClick(j->grid_venda, Qt::Key_F5);
            // Written: the window hands it over once it closes.
            conciliada = j->CodigoPreVendaConciliada;
        }
        janela = nullptr;
        if (j->isVisible())
            j->reject();
    });
    timer.start(0);
    c.barra();
    c.tecla(Qt::Key_F9);
    janela = nullptr;
    // The sale screen active again (the window the coupon was left open from took it along).
    QApplication::setActiveWindow(&c.frm());
    [[maybe_unused]] const bool ativa = QTest::qWaitForWindowActive(&c.frm());
    Resolver(c);
    impressora.recusa = anterior;
    c.s().principal().PortaImpressora = porta;
    if (!conciliada.empty() && cancelados < 0)
        notarConciliada(false);
    if (cancelados < 0)
        cancelados = CuponsCancelados(c) - canceladosAntes;
    std::string nomes, situacoes;
    for (const auto &o : ordem) {
        nomes += (nomes.empty() ? "" : ",") + o;
        situacoes += (situacoes.empty() ? "" : ",") + std::to_string(SituacaoPreVenda(o));
    }
    if (!ordem.empty())
        livro::Anotar("concilia " + std::to_string(c.passo) + " " + modo + " " +
                      (conciliada.empty() ? "-" : conciliada) + " " + tomada + " " + nomes + " " +
                      std::to_string(cancelados) + "/" + std::to_string(ordem.size()) + " " +
                      std::to_string(abertoSobre) + " " + situacoes);
    // A source's coupon the printer kept open: on every other refused merge the cashier first goes on to
    // pay it (F3, and CONFIRMAR should the panel open), the printer working again; then F4, as the window
    // said; the source given back.
    if (conciliada.empty() && c.aberto() && modo == "recusa" && soCancelamento)
        PagarFonteRecusada(c, ordem);
    if (conciliada.empty() && c.aberto()) {
        for (int i = 0; i < 3 && c.aberto(); ++i)
            CancelaCupom(c, r);
        const Importacoes imp = LerImportacoes();
        if (!c.aberto() && !imp.entregas.empty() && imp.entregas.back().como != "nenhum")
            livro::Anotar("importa prevenda " + imp.entregas.back().codigo + " - nenhum");
    }
    c.sossegar();
    c.pontoQueda = queda;
    c.terminoNoDialogo = termino;
}

// Merges on the receipt-only tills (the two on one back office among them): the fiscal and card tills draw
// their steps as before.
bool PodeConciliar(Caixa &c) {
    return !c.nfce && !c.sat && !c.cartao && SemCupomComRetaguarda(c);
}

// 9. Each merge against the back office. Written: every source claimed by it (none taken by another till),
// printed and cancelled on this till (one cancelled coupon each, no coupon opened over another), written
// off in the back office (situacao 3) and sold by no till. Not written: its sources as they were (free,
// the one another till took held there). A pre-sale another till took stays held.
Resultado InvarianteConciliacoes(Caixa &) {
    if (auto v = std::exchange(ConciliacaoAchada(), std::nullopt))
        return v;
    if (!Retaguarda())
        return std::nullopt;
    const auto outro = livro::Linhas(RaizOutroCaixa() + "/livro.txt");
    std::optional<Importacoes> imp;
    for (const auto &m : Conciliacoes(false)) {
        const std::string nome = "conciliação do passo " + std::to_string(m.passo) + " (" + m.modo + ")";
        if (m.tomada != "-" && SituacaoPreVenda(m.tomada) != 2)
            return Violacao{"9 conciliação", "pré-venda " + m.tomada + " tomada por outro caixa: situacao 2",
                            "situacao " + std::to_string(SituacaoPreVenda(m.tomada))};
        if (m.conciliada == "-") {
            // (A source the other till handed over meanwhile is that till's.)
            if (!imp)
                imp = LerImportacoes();
            for (size_t i = 0; i < m.fontes.size() && i < m.situacoes.size(); ++i)
                if (m.situacoes[i] != (m.fontes[i] == m.tomada ? "2" : "1") &&
                    !imp->doOutro.count(Chave(livro::TipoDoc::PreVenda, m.fontes[i])))
                    return Violacao{"9 conciliação",
                                    nome + " não gravada: pré-venda " + m.fontes[i] + " como estava",
                                    "situacao " + m.situacoes[i]};
            continue;
        }
        if (m.tomada != "-")
            return Violacao{"9 conciliação",
                            nome + ": pré-venda " + m.tomada +
                                " tomada por outro caixa, conciliação recusada",
                            "pré-venda " + m.conciliada + " gravada com ela"};
        if (m.cancelados != static_cast<int>(m.fontes.size()) || m.abertoSobre)
            return Violacao{"9 conciliação",
                            nome + ": " + std::to_string(m.fontes.size()) +
                                " cupons das origens cancelados antes da pré-venda " + m.conciliada,
                            std::to_string(m.cancelados) + " cancelados" +
                                (m.abertoSobre ? ", um cupom aberto sobre outro" : "")};
        for (const auto &f : m.fontes) {
            if (const int s = SituacaoPreVenda(f); s != 3)
                return Violacao{"9 conciliação", nome + ": origem " + f + " baixada (situacao 3)",
                                "situacao " + std::to_string(s)};
            if (VendidoNoLivro(Diario(), livro::TipoDoc::PreVenda, f) ||
                VendidoNoLivro(outro, livro::TipoDoc::PreVenda, f))
                return Violacao{"9 conciliação",
                                nome + ": origem " + f + " vendida só na pré-venda " + m.conciliada,
                                "vendida num cupom também"};
        }
    }
    return std::nullopt;
}
