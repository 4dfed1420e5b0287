// The ledger's back-office changes during a hand-over: part of livro_caixa.cpp, included after the merges
// (Conciliacoes.h), where the till, the back office and the hand-overs are known. The cashier hands over a
// pre-sale or a table of its own, and back-office staff change it meanwhile through a connection of their
// own: an item's quantity, an item deleted, an item added, the document cancelled (a table's order). The
// change comes at one of three moments, in turn with the kinds and changes (kMudancas): while the hand-over's
// question is open (before the claim), while the coupon's header prints (after the claim, as its items go
// in), or while the cashier takes payment of the coupon. A change before the claim must be refused at the
// claim (no coupon opened); one while the items go in must give the coupon up; one during the payment
// leaves the coupon as the claim held it. A document given up is handed over once more, as the till's
// message asks: that coupon sells it as it stands. A table's added order is no change: it stays on the
// table. No kill or SIGTERM is taken inside the sequence: the stops the cashier armed wait for the next
// step.
//
// These documents have codes of their own (their second digit 7), which the other hand-overs and merges of
// either till leave alone: invariant 10 answers for them, not invariant 7.
//
// Journal: "doc" for the document as made, then "muda <step> <kind> <code> <moment> <change> <applied 0/1>
// <refused with the system's message 0/1>" once the first hand-over's outcome is noted; a second "doc" line
// holds the document as changed, before it is handed over again.

// The moment, the kind and the change of each sequence, in turn.
struct Mudanca {
    const char *momento;
    livro::TipoDoc tipo;
    const char *mudanca;
};
constexpr Mudanca kMudancas[] = {
    {"pergunta", livro::TipoDoc::PreVenda, "quantidade"},  {"cabecalho", livro::TipoDoc::Mesa, "quantidade"},
    {"pagamento", livro::TipoDoc::PreVenda, "acrescenta"}, {"pergunta", livro::TipoDoc::Mesa, "cancela"},
    {"cabecalho", livro::TipoDoc::PreVenda, "apaga"},      {"pagamento", livro::TipoDoc::Mesa, "acrescenta"},
    {"pergunta", livro::TipoDoc::PreVenda, "acrescenta"},  {"cabecalho", livro::TipoDoc::Mesa, "apaga"},
    {"pagamento", livro::TipoDoc::PreVenda, "quantidade"}, {"pergunta", livro::TipoDoc::Mesa, "acrescenta"},
    {"cabecalho", livro::TipoDoc::PreVenda, "acrescenta"}, {"pagamento", livro::TipoDoc::Mesa, "quantidade"},
    {"pergunta", livro::TipoDoc::PreVenda, "cancela"},     {"pergunta", livro::TipoDoc::Mesa, "apaga"},
    {"cabecalho", livro::TipoDoc::Mesa, "cancela"},        {"pagamento", livro::TipoDoc::Mesa, "apaga"},
};

// A document of these sequences, by its code.
bool DocumentoDeMudanca(const std::string &codigo) {
    return codigo.size() >= 4 && codigo[1] == '7';
}

// A change that the till must see at the claim or once the items are in: a table's order added meanwhile
// stays on the table, and a change the back office did not make is none.
bool MudancaReal(livro::TipoDoc tipo, const std::string &mudanca, bool aplicada) {
    return aplicada && !(tipo == livro::TipoDoc::Mesa && mudanca == "acrescenta");
}

// The back office's staff: a connection of their own, waiting a second at most on MariaDB for a row a
// till holds.
platform::db::Conexao *Escritorio() {
    static std::unique_ptr<platform::db::Conexao> c;
    if (!c) {
        c = livro::ConexaoRetaguarda();
        if (c && !qEnvironmentVariable("ZV_LIVRO_RETAGUARDA").startsWith('/'))
            Query(*c, "set innodb_lock_wait_timeout = 1").exec();
    }
    return c.get();
}

// The change made in the back office, in SQL both engines speak: `d` becomes the document as the back
// office then holds it (a cancelled table order kept in it: its row stays). True when a row changed.
bool MudarNaRetaguarda(livro::Documento &d, const std::string &mudanca, const livro::ProdutoLoja &novo) {
    const bool mesa = d.tipo == livro::TipoDoc::Mesa;
    try {
        auto *e = Escritorio();
        if (!e)
            return false;
        // An item's row (a pre-sale's by its code, a table's order by its product) changed by `sql`, which
        // takes the row's keys and `valores`.
        auto item = [&](const std::string &sql, size_t i, const std::function<void(Query &)> &valores = {}) {
            Query q(*e, sql + (mesa ? " where cod_mesa = :m and cod_produto = :p" : " where codigo = :i"));
            if (mesa)
                q.bind(":m", std::stoi(d.codigo)).bind(":p", livro::CodigoRetaguarda(d.itens[i].codigo));
            else
                q.bind(":i", d.codigo + std::to_string(1001 + i));
            if (valores)
                valores(q);
            q.exec();
            return q.linhasAfetadas();
        };
        const std::string tabela = mesa ? "r000002" : "c000075";
        long afetadas = 0;
        if (mudanca == "quantidade") {
            livro::ItemDoc &i = d.itens.front();
            i.milesimos += 1000;
            afetadas = item("update " + tabela + " set qtde = :q, total = :t", 0, [&](Query &q) {
                q.bind(":q", static_cast<double>(i.milesimos) / 1000)
                    .bind(":t", static_cast<double>(i.Total()) / 100);
            });
        } else if (mudanca == "apaga") {
            afetadas = item("delete from " + tabela, d.itens.size() - 1);
            d.itens.pop_back();
        } else if (mudanca == "acrescenta") {
            const livro::ItemDoc i{novo.codigo, 1000, novo.preco + 1};
            if (mesa)
                test::InserirPedidoMesa(*e, std::stoi(d.codigo), livro::CodigoRetaguarda(i.codigo),
                                        std::string("PRODUTO ") + i.codigo, 1,
                                        static_cast<double>(i.preco) / 100);
            else
                test::InserirItemPreVenda(*e,
                                          {.codigo = d.codigo + "1009",
                                           .nota = d.codigo,
                                           .codproduto = livro::CodigoRetaguarda(i.codigo),
                                           .unitario = static_cast<double>(i.preco) / 100,
                                           .data = QDate::currentDate().toString(Qt::ISODate).toStdString()});
            afetadas = 1;
            d.itens.push_back(i);
        } else if (mesa) {
            afetadas = item("update r000002 set cancelado = 1", d.itens.size() - 1);
        } else {
            // A pre-sale is cancelled by the back office only while open.
            Query q(*e, "update c000074 set situacao = 3 where codigo = :c and situacao = 1");
            q.bind(":c", d.codigo).exec();
            afetadas = q.linhasAfetadas();
        }
        if (!mesa && mudanca != "cancela")
            Query(*e, "update c000074 set total = :t where codigo = :c")
                .bind(":t", static_cast<double>(d.Total()) / 100)
                .bind(":c", d.codigo)
                .exec();
        return afetadas > 0;
    } catch (const std::exception &ex) {
        std::cout << "retaguarda: mudança " << mudanca << " em " << d.codigo << ": " << ex.what()
                  << std::endl;
        return false;
    }
}

struct RegistroMudanca {
    long passo = 0;
    livro::TipoDoc tipo = livro::TipoDoc::PreVenda;
    std::string codigo, momento, mudanca;
    bool aplicada = false, aviso = false;
};

std::vector<RegistroMudanca> Mudancas() {
    std::vector<RegistroMudanca> r;
    for (const auto &l : Diario()) {
        if (!l.starts_with("muda "))
            continue;
        std::istringstream e(l);
        std::string x, tipo;
        RegistroMudanca m;
        int aplicada = 0, aviso = 0;
        e >> x >> m.passo >> tipo >> m.codigo >> m.momento >> m.mudanca >> aplicada >> aviso;
        m.tipo = tipo == "mesa" ? livro::TipoDoc::Mesa : livro::TipoDoc::PreVenda;
        m.aplicada = aplicada;
        m.aviso = aviso;
        r.push_back(m);
    }
    return r;
}

// The sequence: a document made, handed over with the change at its moment, and handed over again when it
// was given up.
void MudaDocumento(Caixa &c, Rng &r) {
    auto *ret = Retaguarda();
    if (!ret)
        return;
    const std::vector<RegistroMudanca> feitas = Mudancas();
    // The second till of two begins one further on: the short runs meet more of them.
    const Mudanca &m =
        kMudancas[(feitas.size() + static_cast<size_t>(NumeroDoCaixa()) - 1) % std::size(kMudancas)];
    const std::string mudanca = m.mudanca, momento = m.momento, nome = livro::NomeTipoDoc(m.tipo);
    const bool mesa = m.tipo == livro::TipoDoc::Mesa;

    // The document: two or three of the store's products, a third or fourth left for the item added.
    std::set<std::string> codigos;
    for (const auto &l : Diario())
        if (const auto d = livro::LerDocumento(l); d && DocumentoDeMudanca(d->codigo))
            codigos.insert(d->codigo);
    livro::Documento d;
    d.tipo = m.tipo;
    const long n = NumeroDoCaixa();
    d.codigo = std::to_string(mesa ? n * 1000 + 700 + static_cast<long>(codigos.size()) + 1
                                   : n * 100000 + 70000 + static_cast<long>(codigos.size()) + 1);
    std::vector<const livro::ProdutoLoja *> produtos;
    for (const auto &p : livro::kProdutosLoja)
        if (!p.pesado && p.codigo != std::string(livro::kProdutoPromocao))
            produtos.push_back(&p);
    std::shuffle(produtos.begin(), produtos.end(), r);
    const int k = Entre(r, 2, static_cast<int>(produtos.size()) - 1);
    for (int i = 0; i < k; ++i)
        d.itens.push_back({produtos[static_cast<size_t>(i)]->codigo, 1000LL * Entre(r, 1, 3),
                           produtos[static_cast<size_t>(i)]->preco + Entre(r, 1, 250)});
    const livro::ProdutoLoja &novo = *produtos[static_cast<size_t>(k)];
    livro::Anotar(livro::LinhaDocumento(d));
    try {
        livro::CriarDocumento(*ret, d);
    } catch (const std::exception &e) {
        std::cout << "retaguarda: documento " << d.codigo << ": " << e.what() << std::endl;
        return;
    }

    // No stop inside the sequence: the ones armed wait for the next step.
    const std::string queda = std::exchange(c.pontoQueda, std::string());
    const bool termino = std::exchange(c.terminoNoDialogo, false);
    const FalhaEntrega falha = std::exchange(FalhaDaEntrega(), FalhaEntrega{});

    livro::Documento mudado = d;
    bool aplicada = false, feita = false;
    auto mudar = [&] {
        if (feita)
            return;
        feita = true;
        aplicada = MudarNaRetaguarda(mudado, mudanca, novo);
    };
    auto &dialogos = *c.tela->dialogos;
    auto &impressora = *c.tela->impressora;
    const auto aoExibir = dialogos.aoExibir;
    const auto recusa = impressora.recusa;
    if (momento == "pergunta")
        dialogos.aoExibir = [&](const test::DialogosFalsos::Visto &v) {
            if (aoExibir)
                aoExibir(v);
            if (v.texto.starts_with("Confirma a impressão do cupom"))
                mudar();
        };
    if (momento == "cabecalho")
        impressora.recusa = [&](const std::string &linha) {
            if (linha == "cabecalho")
                mudar();
            return recusa && recusa(linha);
        };
    const size_t vistos = dialogos.vistos.size();
    const auto respostas = RespondendoSim(c);
    Entregar(c, r, m.tipo, d.codigo);
    dialogos.aoExibir = aoExibir;
    impressora.recusa = recusa;
    // While the cashier takes payment of the coupon holding it whole (the hand-over opened its payment
    // panel).
    if (momento == "pagamento") {
        const Importacoes imp = LerImportacoes();
        if (!imp.entregas.empty() && imp.entregas.back().codigo == d.codigo &&
            imp.entregas.back().como == "completo" && c.aberto()) {
            if (!c.painel())
                Fechar(c, r);
            mudar();
        }
    }
    bool aviso = false;
    for (size_t i = vistos; i < dialogos.vistos.size(); ++i)
        aviso =
            aviso ||
            dialogos.vistos[i].texto.find("foi alterado na retaguarda depois de lido") != std::string::npos ||
            dialogos.vistos[i].texto.find("já finalizada") != std::string::npos;
    if (aplicada)
        livro::Anotar("mudado " + livro::LinhaDocumento(mudado));
    livro::Anotar("muda " + std::to_string(c.passo) + " " + nome + " " + d.codigo + " " + momento + " " +
                  mudanca + " " + (aplicada ? "1" : "0") + " " + (aviso ? "1" : "0"));

    // Given up: opened again, as the message asks, and sold as it stands (a cancelled one is not).
    const Importacoes imp = LerImportacoes();
    if (MudancaReal(m.tipo, mudanca, aplicada) && momento != "pagamento" && mudanca != "cancela" &&
        !c.aberto() && !imp.entregas.empty() && imp.entregas.back().codigo == d.codigo &&
        (imp.entregas.back().como == "nenhum" || imp.entregas.back().como == "desfeita")) {
        livro::Anotar(livro::LinhaDocumento(mudado));
        Entregar(c, r, m.tipo, d.codigo);
    }
    dialogos.respostas = respostas;
    c.sossegar();
    c.pontoQueda = queda;
    c.terminoNoDialogo = termino;
    FalhaDaEntrega() = falha;
}

// On the receipt-only tills (the two on one back office among them), no coupon open.
bool PodeMudarDocumento(Caixa &c) {
    return !c.nfce && !c.sat && !c.cartao && SemCupomComRetaguarda(c);
}

// 10. Each document a change met during its hand-over. Changed before the claim: refused at the claim with
// the system's message, no coupon opened. Changed while its items went in: given up (no coupon left
// selling it). Every coupon selling it sells it as its claim read it: its first items the document's as
// first read (handed over the first time) or as changed (handed over again), product, quantity and total,
// and their sum the document's total, in cents; one such coupon at most. The back office as the last
// hand-over leaves it: held while the open coupon sells it; sold (a pre-sale situacao 2, a table's orders
// sold gone, an order added meanwhile kept with the table's head); cancelled with its coupon (a pre-sale
// situacao 3, a table free and as changed); or free and as changed.
bool DocumentoPendenteDaQueda(Caixa &c, const livro::Documento &d, const livro::EstadoDoc &e);

Resultado InvarianteMudancas(Caixa &c) {
    auto *ret = Retaguarda();
    if (!ret)
        return std::nullopt;
    const std::vector<RegistroMudanca> mudancas = Mudancas();
    if (mudancas.empty())
        return std::nullopt;
    Resolver(c);
    const Importacoes imp = LerImportacoes();
    const std::vector<std::string> diario = Diario();
    const std::string aberto = c.aberto() ? c.s().cupomAberto.numero : "";
    for (const RegistroMudanca &m : mudancas) {
        const bool mesa = m.tipo == livro::TipoDoc::Mesa;
        const std::string nome = "documento " + Chave(m.tipo, m.codigo) + " (" + m.mudanca + " na " +
                                 m.momento + ", passo " + std::to_string(m.passo) + ")";
        // The document as made, and as changed (the same when no change was made).
        std::optional<livro::Documento> feito, mudado;
        for (const auto &l : diario) {
            const auto d = livro::LerDocumento(l.starts_with("mudado ") ? l.substr(7) : l);
            if (!d || d->tipo != m.tipo || d->codigo != m.codigo)
                continue;
            if (l.starts_with("mudado "))
                mudado = d;
            else if (!feito)
                feito = d;
        }
        if (!feito)
            continue;
        if (!mudado)
            mudado = feito;
        std::vector<const Entrega *> entregas;
        for (const auto &e : imp.entregas)
            if (e.tipo == m.tipo && e.codigo == m.codigo)
                entregas.push_back(&e);
        if (entregas.empty())
            continue;
        const bool real = MudancaReal(m.tipo, m.mudanca, m.aplicada);
        if (real && m.momento == "pergunta" && (entregas[0]->como != "nenhum" || !m.aviso))
            return Violacao{"10 mudança",
                            nome + ": alterado antes da reserva, recusado nela com a mensagem do sistema",
                            "cupom " + entregas[0]->coo + " " + entregas[0]->como +
                                (m.aviso ? "" : ", nenhuma mensagem")};
        if (real && m.momento == "cabecalho" && entregas[0]->como != "nenhum" &&
            entregas[0]->como != "desfeita")
            return Violacao{"10 mudança", nome + ": alterado depois da reserva, cupom desfeito",
                            "cupom " + entregas[0]->coo + " " + entregas[0]->como};
        int vivas = 0;
        for (size_t n = 0; n < entregas.size(); ++n) {
            const Entrega &e = *entregas[n];
            if (e.coo == "-")
                continue;
            Query q(c.db(),
                    "select first 1 CODIGO, CANCELADO from CUPOM where NUMERO = :N order by CODIGO desc");
            q.bind(":N", e.coo).exec();
            if (!q.next() || q.inteiro("CANCELADO") != 0)
                continue;
            ++vivas;
            // As its claim read it: the first hand-over the document as made, the next one as changed.
            const livro::Documento &v = n == 0 ? *feito : *mudado;
            const int k = static_cast<int>(v.itens.size());
            if (e.como != "completo")
                return Violacao{"10 mudança", nome + " vendido inteiro ou nada",
                                "CUPOM " + e.coo + " vivo com o documento " + e.como};
            Query i(c.db(),
                    "select ITEM, COD_PRODUTO, QTDE, VALOR_TOTAL from CUPOM_ITEM where COD_CUPOM = :C and "
                    "ITEM <= :K order by ITEM");
            i.bind(":C", q.texto("CODIGO")).bind(":K", k).exec();
            int lidos = 0;
            long long soma = 0;
            while (i.next()) {
                const auto &it =
                    v.itens[static_cast<size_t>(std::clamp<long long>(i.inteiro("ITEM"), 1, k) - 1)];
                ++lidos;
                soma += Cents(i.real("VALOR_TOTAL"));
                if (i.texto("COD_PRODUTO") != it.codigo ||
                    std::llround(i.real("QTDE") * 1000) != it.milesimos ||
                    Cents(i.real("VALOR_TOTAL")) != it.Total())
                    return Violacao{"10 mudança",
                                    nome + " item " + i.texto("ITEM") +
                                        " como a reserva o leu: " + it.codigo + " " +
                                        std::to_string(it.milesimos) + " milésimos, " + Reais(it.Total()),
                                    "CUPOM_ITEM " + e.coo + ": " + i.texto("COD_PRODUTO") + " " +
                                        i.texto("QTDE") + ", " + Reais(Cents(i.real("VALOR_TOTAL")))};
            }
            if (lidos != k || soma != v.Total())
                return Violacao{"10 mudança",
                                nome + " vendido com " + std::to_string(k) + " itens, " + Reais(v.Total()),
                                "CUPOM " + e.coo + ": " + std::to_string(lidos) + " itens, " + Reais(soma)};
        }
        if (vivas > 1)
            return Violacao{"10 mudança", nome + " vendido uma vez", std::to_string(vivas) + " CUPOM vivos"};

        // The back office as the last hand-over leaves it.
        const Entrega &ultima = *entregas.back();
        const livro::Documento &agora = *mudado;
        const livro::Documento &vendido = entregas.size() == 1 ? *feito : *mudado;
        const livro::EstadoDoc e = livro::LerEstado(*ret, agora);
        const bool cancelada = !mesa && m.mudanca == "cancela" && m.aplicada;
        bool vivo = false, vendidoAqui = false;
        if (ultima.coo != "-" && ultima.coo != aberto) {
            Query q(c.db(), "select first 1 CANCELADO from CUPOM where NUMERO = :N order by CODIGO desc");
            q.bind(":N", ultima.coo).exec();
            vivo = q.next() && q.inteiro("CANCELADO") == 0;
            for (const auto &l : diario)
                vendidoAqui = vendidoAqui || l.starts_with("venda " + ultima.coo + " ");
        }
        std::string esperado;
        bool ok = true;
        if (!aberto.empty() && ultima.coo == aberto) {
            esperado = "preso ao cupom aberto " + aberto;
            ok = e.existe && (mesa ? e.cer == "-2" : e.situacao == 2);
        } else if (ultima.como == "completo" && (vivo || vendidoAqui)) {
            esperado = "baixado (vendido no cupom " + ultima.coo + ")";
            if (mesa) {
                std::set<std::string> lidos;
                for (const auto &i : vendido.itens)
                    lidos.insert(livro::CodigoRetaguarda(i.codigo));
                Query q(*ret, "select cod_produto from r000002 where cod_mesa = :m");
                q.bind(":m", std::stoi(m.codigo)).exec();
                int restantes = 0;
                while (q.next()) {
                    ++restantes;
                    ok = ok && !lidos.count(q.texto("cod_produto"));
                }
                ok = ok && e.existe == (restantes > 0) && (restantes == 0 || e.cer != "-2");
            } else
                ok = e.situacao == 2;
        } else if (ultima.como == "completo") {
            esperado = "cancelado com o cupom " + ultima.coo;
            ok = mesa ? e.existe && e.cer != "-2" && e.itens == static_cast<int>(agora.itens.size()) &&
                            e.outros == 0
                      : e.situacao == 3;
        } else {
            esperado = cancelada ? "cancelado na retaguarda" : "livre e como mudado";
            ok = e.existe && e.itens == static_cast<int>(agora.itens.size()) && e.outros == 0 &&
                 (mesa ? e.cer != "-2" : e.situacao == (cancelada ? 3 : 1));
        }
        // Released or settled by a record the till keeps while the back office is out (checked by 7 too).
        if (!ok && !DocumentoPendenteDaQueda(c, agora, e))
            return Violacao{"10 mudança", nome + " " + esperado,
                            "retaguarda: " +
                                (mesa ? "mesa " + (e.existe ? "cer " + e.cer : std::string("sem cabeça"))
                                      : "situacao " + std::to_string(e.situacao)) +
                                ", " + std::to_string(e.itens) + " de " + std::to_string(agora.itens.size()) +
                                " itens, " + std::to_string(e.outros) + " outros"};
    }
    return std::nullopt;
}
