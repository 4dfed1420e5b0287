// The order program's sale orders (command 99) on the receipt-only till: part of livro_caixa.cpp, included
// before the actions' table, where the till, its journal and the cashier's model are known.
//
// The harness plays the order program: it writes ENV{id}.xml and COMANDO{id}.xml in the folder the till
// watches (another name first, then renamed, as the order program hands them over), one to three orders at
// once, and runs the till's tmrModulo tick once a command file, reading each RESPOSTA{id}.xml. An order
// holds one or two drinks (a drink's barcode is its code and its size) with their extras (in two orders of
// three, two to six of sugar, an item of the store's "buy three, one free" promotion), a discount or a
// surcharge (none over a promotion), and one or two payments, the last in cash with change; one order in four
// carries a drink the catalogue does not hold, and is the first the till takes (the last name of the folder):
// its coupon stays open after its first drink, and the orders queued behind it are refused until the order
// program answers it with CONTINUA (the drink replaced) or CANCELA. A stop is drawn inside the order's ticket
// printing (the drink ticket, before the sale; the order ticket, after it); the order program sends again
// what got no answer, and now and then a REALIZAR of an order already sold, as after an answer it lost. The
// journal keeps each order ("pedido_def <id> <discount> <surcharge> <form>:<cents>,...
// <barcode>[+extra...],..."), each command sent ("pedido_cmd <id> <texto>") and each answer read
// ("pedido_resp <id> <answer> <message>"), so that a restart knows them. Now and then the order program
// sends a command of an order number it never handed over ("pedido_errado <id> <texto>"): nothing may be
// sold or opened for it.
//
// 11. The order program's orders. An order's id is sold at most once (one live CUPOM row with its
// PEDIDO_MODULO), across stops and queued files; every REALIZADA answer of an id names that sale's order
// number, no two orders' sales hold the same one, and a REALIZAR or CONTINUA of an id already sold sells
// nothing (of one whose sale was cancelled at the till it is answered ERRO, and the order given up); a coupon
// an order opened holds that order's items only and is continued or cancelled only by that order (another
// order's command leaves it as it was, answered with an error); the sale's amounts, forms, change and item
// rows are the ones computed here from the order's items, discount (its own, else the promotion's),
// surcharge and payments, in cents.

// (Its own includes, orders/ModuloComandos.h and QRegularExpression, are at the top of livro_caixa.cpp.)

QDateTime Relogio(long passo);
void CarregarModelo(Caixa &c, const std::string &coo);
void NotarItem(const std::string &coo, int n, const livro::ItemModelo &i, int casas);

namespace pedidos {

// A drink's barcode made of a store product's ("1111": drink "111", size "1"), its extras by code: one
// charged as an item (a store product), one only printed (a "B" fourth).
constexpr const char *kBebidas[] = {"1111", "1010"};
constexpr const char *kExtrasCobrados[] = {"1010", "1111"};
constexpr const char *kExtraImpresso = "CSEB20";
// A charged extra of the promotion's product, by the code the cashier types for it.
constexpr const char *kExtraPromocao = "555";
constexpr const char *kForaDoCatalogo = "CSB999G";
constexpr const char *kCupomDeOutro = "Cupom aberto pelo pedido ";

struct Pagamento {
    int tipo = 0; // 1-based position in the till's form list
    long long centavos = 0;
};
struct Pedido {
    std::string id;
    long long desconto = 0, acrescimo = 0; // cents
    std::vector<Pagamento> pagamentos;
    std::vector<std::vector<std::string>> bebidas; // barcode, then its extras' codes
    // The items the till registers, in turn: each drink, then its charged extras.
    std::vector<std::string> Itens() const {
        std::vector<std::string> r;
        for (const auto &b : bebidas)
            for (size_t i = 0; i < b.size(); ++i)
                if (i == 0 || orders::ExtraCobrado(b[i]))
                    r.push_back(b[i]);
        return r;
    }
    bool ForaDoCatalogo() const {
        for (const auto &i : Itens())
            if (!livro::ProdutoDigitado(i))
                return true;
        return false;
    }
    long long Produtos(int casas) const {
        long long t = 0;
        for (const auto &i : Itens())
            if (const auto *p = livro::ProdutoDigitado(i))
                t += CentavosDe(livro::TotalItem(1000, p->preco, casas));
        return t;
    }
    // The promotion the panel proposes over the order's items, in cents.
    long long Promocao(int casas) const {
        livro::CupomModelo m;
        int n = 0;
        for (const auto &i : Itens())
            if (const auto *p = livro::ProdutoDigitado(i))
                m.itens[++n] = {p->codigo, 1000, p->preco, livro::TotalItem(1000, p->preco, casas), 0, false};
        return CentavosDe(livro::EmCentavos(m.Total())) - CentavosDe(livro::AbrePainel(m).pagar);
    }
    // The coupon's discount: the order's own in place of the promotion's.
    long long Desconto(int casas) const { return desconto > 0 ? desconto : Promocao(casas); }
    long long Pagar(int casas) const {
        return Produtos(casas) - Desconto(casas) + (desconto > 0 ? 0 : acrescimo);
    }
    long long Pago() const {
        long long s = 0;
        for (const auto &p : pagamentos)
            s += p.centavos;
        return s;
    }
};

// An order whose sale was cancelled at the till (F4) is never sold again: a REALIZAR or CONTINUA of it is
// answered ERRO with this, and the order program gives it up.
const std::string kVendaCancelada = "que foi cancelado no caixa";

// What the journal holds of the orders: each order, its last command and the answers since.
struct Estado {
    Pedido pedido;
    std::string comando;                // the last command sent ("" none)
    std::string resposta, mensagem;     // the answer to it ("" none yet)
    std::optional<std::string> vendido; // the order number its first REALIZADA named
    bool desistido = false;             // answered that its sale was cancelled at the till: given up
};

std::string Serializar(const Pedido &p) {
    std::string l =
        "pedido_def " + p.id + " " + std::to_string(p.desconto) + " " + std::to_string(p.acrescimo) + " ";
    for (size_t i = 0; i < p.pagamentos.size(); ++i)
        l += (i ? "," : "") + std::to_string(p.pagamentos[i].tipo) + ":" +
             std::to_string(p.pagamentos[i].centavos);
    l += " ";
    for (size_t i = 0; i < p.bebidas.size(); ++i) {
        l += i ? "," : "";
        for (size_t k = 0; k < p.bebidas[i].size(); ++k)
            l += (k ? "+" : "") + p.bebidas[i][k];
    }
    return l;
}

std::vector<std::string> Partes(const std::string &s, char sep) {
    std::vector<std::string> r;
    std::istringstream e(s);
    for (std::string x; std::getline(e, x, sep);)
        r.push_back(x);
    return r;
}

// The orders as the journal tells them, by id, and the violation found while reading the answers.
struct Leitura {
    size_t lidas = 0;
    std::map<std::string, Estado> pedidos;
};
Leitura &Ler() {
    static Leitura g;
    const auto &d = Diario();
    for (; g.lidas < d.size(); ++g.lidas) {
        const std::string &l = d[g.lidas];
        if (!l.starts_with("pedido_"))
            continue;
        std::istringstream e(l);
        std::string tipo, id;
        e >> tipo >> id;
        auto &est = g.pedidos[id];
        if (tipo == "pedido_def") {
            Pedido p;
            p.id = id;
            std::string pagamentos, bebidas;
            e >> p.desconto >> p.acrescimo >> pagamentos >> bebidas;
            for (const auto &x : Partes(pagamentos, ','))
                p.pagamentos.push_back(
                    {std::stoi(x.substr(0, x.find(':'))), std::stoll(x.substr(x.find(':') + 1))});
            for (const auto &x : Partes(bebidas, ','))
                p.bebidas.push_back(Partes(x, '+'));
            est.pedido = p;
        } else if (tipo == "pedido_cmd") {
            e >> est.comando;
            est.resposta.clear();
            est.mensagem.clear();
        } else if (tipo == "pedido_resp") {
            e >> est.resposta;
            std::getline(e >> std::ws, est.mensagem);
            if (est.resposta == "REALIZADA" && !est.vendido)
                est.vendido = est.mensagem;
            if (est.resposta == "ERRO" && est.mensagem.find(kVendaCancelada) != std::string::npos)
                est.desistido = true;
        }
    }
    return g;
}

// A violation the order program met while the step ran, reported by the step's check.
std::optional<Violacao> &Achada() {
    static std::optional<Violacao> v;
    return v;
}
void Achar(Violacao v) {
    if (!Achada())
        Achada() = std::move(v);
}

// Whether the order's sales were all cancelled at the till.
bool VendaCancelada(Caixa &c, const std::string &id) {
    Query q(c.db(), "select sum(case when CANCELADO = 0 then 1 else 0 end), count(*) from CUPOM where "
                    "PEDIDO_MODULO = :P");
    q.bind(":P", id).exec();
    return q.next() && q.value(0).toLongLong() == 0 && q.value(1).toLongLong() > 0;
}

// The order whose command the till is running, and where the order program's stop is drawn.
struct EmCurso {
    Caixa *caixa = nullptr;
    std::string id;
    std::string queda;             // "batido" or "senha" ("" none)
    std::set<std::string> notados; // the coupons whose payments the drawer was told
};
EmCurso &Curso() {
    static EmCurso e;
    return e;
}

std::string Pasta(Caixa &c) {
    return c.s().PastaComandosModulo();
}
std::string Raiz(Caixa &c) {
    return QString::fromStdString(c.s().modulo().PrefixoSistema).toUpper().toStdString();
}
// Written under another name, then renamed: the till takes a file only under its final name.
void Entregar(const std::string &pasta, const std::string &nome, const std::string &conteudo) {
    std::filesystem::create_directories(pasta);
    const std::string tmp = pasta + "/." + nome + ".tmp";
    std::ofstream(tmp, std::ios::binary) << conteudo;
    std::filesystem::rename(tmp, pasta + "/" + nome);
}

std::string Env(Caixa &c, const Pedido &p) {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + Raiz(c) +
                    "><cabecalho><imprimir>True</imprimir><entrega>False</entrega><fiscal>False</fiscal>"
                    "<desconto>" +
                    Reais(p.desconto) + "</desconto><acrescimo>" + Reais(p.acrescimo) +
                    "</acrescimo><cliente>-1</cliente><nome>SEMCPF</nome><frete>0,00</frete><ehnome>False"
                    "</ehnome></cabecalho><pagamentos>";
    for (const auto &pg : p.pagamentos)
        x += "<pagamento><tipo>" + std::to_string(pg.tipo) + "</tipo><valor>" + Reais(pg.centavos) +
             "</valor></pagamento>";
    x += "</pagamentos>";
    for (const auto &b : p.bebidas) {
        x += "<bebida><batido><codigo>" + b[0].substr(0, b[0].size() - 1) +
             "</codigo><tipo>BATIDO</tipo>"
             "</batido><tamanho>" +
             b[0].substr(b[0].size() - 1) +
             "</tamanho><Frutas><fruta><nome>BANANA"
             "</nome></fruta></Frutas><extras>";
        for (size_t k = 1; k < b.size(); ++k)
            x += "<extra><descricao>EXTRA " + b[k] + "</descricao><codigo>" + b[k] + "</codigo></extra>";
        x += "</extras></bebida>";
    }
    return x + "</" + Raiz(c) + ">";
}

void Enviar(Caixa &c, const Estado &est, const std::string &texto, bool comEnv) {
    if (comEnv)
        Entregar(Pasta(c), "ENV" + est.pedido.id + ".xml", Env(c, est.pedido));
    livro::Anotar("pedido_cmd " + est.pedido.id + " " + texto);
    Entregar(Pasta(c), "COMANDO" + est.pedido.id + ".xml",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + Raiz(c) + "><tipo>99</tipo><texto>" + texto +
                 "</texto></" + Raiz(c) + ">");
}
void Definir(const Pedido &p) {
    livro::Anotar(Serializar(p));
}

// The command files waiting in the folder, in the till's order (the last name first).
std::vector<std::string> Comandos(Caixa &c) {
    std::vector<std::string> ids;
    std::error_code erro;
    for (const auto &e : std::filesystem::directory_iterator(Pasta(c), erro)) {
        const std::string n = e.path().filename().string();
        if (n.starts_with("COMANDO") && n.ends_with(".xml"))
            ids.push_back(n.substr(7, n.size() - 11));
    }
    std::sort(ids.rbegin(), ids.rend());
    return ids;
}

// The open coupon's order ("" none, or the cashier's).
std::string DonoDoCupom(Caixa &c) {
    if (!c.aberto())
        return {};
    Query q(c.db(), "select PEDIDO_MODULO from CUPOM_TEMP");
    q.exec();
    return q.next() && !q.isNull("PEDIDO_MODULO") ? q.texto("PEDIDO_MODULO") : std::string();
}

// The codes of the open coupon's live items, in turn.
std::vector<std::string> ItensAbertos(Caixa &c) {
    std::vector<std::string> r;
    if (c.aberto())
        for (const auto &l : c.s().grid.Linhas())
            if (l.Tipo == sale::kLinhaItem && l.Cancelado == 0)
                r.push_back(l.Codigo);
    return r;
}

std::vector<std::string> CodigosDoPedido(const Pedido &p) {
    std::vector<std::string> r;
    for (const auto &i : p.Itens()) {
        const auto *prod = livro::ProdutoDigitado(i);
        if (!prod)
            break; // the order stops at the drink the catalogue does not hold
        r.push_back(prod->codigo);
    }
    return r;
}

// Answers the till wrote: noted, then taken away as the order program reads them.
void LerRespostas(Caixa &c) {
    std::error_code erro;
    std::vector<std::filesystem::path> arquivos;
    for (const auto &e : std::filesystem::directory_iterator(Pasta(c), erro)) {
        const std::string n = e.path().filename().string();
        if (n.starts_with("RESPOSTA") && n.ends_with(".xml"))
            arquivos.push_back(e.path());
    }
    std::sort(arquivos.begin(), arquivos.end());
    for (const auto &a : arquivos) {
        const std::string n = a.filename().string();
        const std::string id = n.substr(8, n.size() - 12);
        std::ifstream f(a);
        const std::string xml((std::istreambuf_iterator<char>(f)), {});
        const auto campo = [&xml](const char *tag) {
            const auto m = QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(tag))
                               .match(QString::fromStdString(xml));
            return m.hasMatch() ? m.captured(1).toStdString() : std::string();
        };
        const std::string resposta = campo("resposta"), mensagem = campo("mensagem");
        std::filesystem::remove(a, erro);
        auto &pedidos = Ler().pedidos;
        const auto it = pedidos.find(id);
        if (it == pedidos.end() || it->second.pedido.id.empty())
            continue;
        const Estado antes = it->second;
        livro::Anotar("pedido_resp " + id + " " + (resposta.empty() ? "?" : resposta) + " " + mensagem);
        if (resposta != "REALIZADA")
            continue;
        if (antes.vendido && *antes.vendido != mensagem)
            Achar({"11 pedidos", "pedido " + id + " respondido REALIZADA " + mensagem,
                   "vendido antes com o número " + *antes.vendido});
        Query q(c.db(), "select NUMPED from CUPOM where PEDIDO_MODULO = :P and CANCELADO = 0");
        q.bind(":P", id).exec();
        if (!q.next())
            Achar({"11 pedidos", "pedido " + id + " respondido REALIZADA " + mensagem,
                   "nenhum CUPOM vivo dele"});
        else if (q.texto("NUMPED") != mensagem)
            Achar({"11 pedidos", "pedido " + id + " respondido REALIZADA " + mensagem,
                   "CUPOM vivo dele com NUMPED " + q.texto("NUMPED")});
        ++c.vendas;
    }
}

long long CuponsVivos(Caixa &c) {
    Query q(c.db(), "select count(*) from CUPOM where CANCELADO = 0");
    q.exec();
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The open coupon's items an order put in: noted as the model's, as the cashier's would be.
void NotarItensAbertos(Caixa &c) {
    if (!c.aberto())
        return;
    const std::string coo = c.s().cupomAberto.numero;
    CarregarModelo(c, coo);
    for (const auto &l : c.s().grid.Linhas()) {
        if (l.Tipo != sale::kLinhaItem || l.Cancelado != 0 || l.Item.empty())
            continue;
        const int n = std::stoi(l.Item);
        if (c.modelo.itens.count(n) && !c.modelo.itens[n].codigo.empty())
            continue;
        const auto *p = livro::ProdutoPorCodigo(l.Codigo);
        if (!p)
            continue; // the model's check says it
        livro::ItemModelo i;
        i.codigo = l.Codigo;
        i.milesimos = 1000;
        i.preco = p->preco;
        i.total = livro::TotalItem(i.milesimos, i.preco, c.casas);
        c.modelo.itens[n] = i;
        NotarItem(coo, n, i, c.casas);
    }
}

// One tick of the till's timer, the order program's mode on for it. The coupon an order left open must
// come out of another order's command as it went in.
void Tick(Caixa &c) {
    const auto comandos = Comandos(c);
    if (comandos.empty())
        return;
    const std::string id = comandos.front();
    const std::string dono = DonoDoCupom(c);
    const auto itens = ItensAbertos(c);
    const long long vivos = CuponsVivos(c);
    auto &curso = Curso();
    curso.caixa = &c;
    curso.id = id;
    auto &v = c.s().modulo();
    const bool ativo = std::exchange(v.ModuloAtivo, true);
    c.s().tmrModuloTimer();
    v.ModuloAtivo = ativo;
    // The ticks are the harness's: the screen's timer stays off.
    c.s().tela().Timer("tmrModulo", false);
    curso.id.clear();
    const auto ja = Ler().pedidos.find(id);
    const bool vendidoAntes = ja != Ler().pedidos.end() && ja->second.vendido;
    const bool cancelada = VendaCancelada(c, id);
    LerRespostas(c);
    const auto &est = Ler().pedidos[id];
    if (!dono.empty() && dono != id) {
        if (DonoDoCupom(c) != dono || ItensAbertos(c) != itens)
            Achar({"11 pedidos",
                   "cupom aberto pelo pedido " + dono + " depois do comando " + est.comando + " do pedido " +
                       id,
                   c.aberto() ? "cupom do pedido '" + DonoDoCupom(c) + "' com " +
                                    std::to_string(ItensAbertos(c).size()) + " itens (antes " +
                                    std::to_string(itens.size()) + ")"
                              : "cupom fechado"});
        // An order sold before (its answer lost to a stop) is answered REALIZADA again and sells nothing,
        // whoever's coupon is open.
        else if (!(est.resposta == "REALIZADA" && CuponsVivos(c) == vivos) &&
                 (est.resposta != "ERRO" ||
                  (est.mensagem.find(kCupomDeOutro + dono) == std::string::npos &&
                   (!cancelada || est.mensagem.find(kVendaCancelada) == std::string::npos))))
            Achar({"11 pedidos", "pedido " + id + " com o cupom do pedido " + dono + " aberto",
                   "respondido " + est.resposta + " " + est.mensagem});
    }
    if (cancelada && (est.comando == "REALIZAR" || est.comando == "CONTINUA") &&
        (est.resposta != "ERRO" || est.mensagem.find(kVendaCancelada) == std::string::npos ||
         CuponsVivos(c) != vivos))
        Achar({"11 pedidos",
               "pedido " + id + " cuja venda foi cancelada no caixa, " + est.comando + " de novo",
               "respondido " + (est.resposta.empty() ? std::string("nada") : est.resposta) + " " +
                   est.mensagem + ", CUPOM vivos " + std::to_string(vivos) + " -> " +
                   std::to_string(CuponsVivos(c))});
    else if (vendidoAntes && (est.comando == "REALIZAR" || est.comando == "CONTINUA") &&
             CuponsVivos(c) != vivos)
        Achar({"11 pedidos", "pedido " + id + " já vendido, " + est.comando + " de novo",
               "CUPOM vivos " + std::to_string(vivos) + " -> " + std::to_string(CuponsVivos(c))});
    if (const std::string agora = DonoDoCupom(c); !agora.empty()) {
        const auto &p = Ler().pedidos[agora].pedido;
        const auto esperado = CodigosDoPedido(p);
        const auto abertos = ItensAbertos(c);
        if (abertos.size() > esperado.size() || !std::equal(abertos.begin(), abertos.end(), esperado.begin()))
            Achar({"11 pedidos",
                   "cupom aberto do pedido " + agora + " com " + std::to_string(abertos.size()) + " itens",
                   "itens do pedido = " + std::to_string(esperado.size())});
    }
    NotarItensAbertos(c);
}

// The ticket printer of the order module: the drawer told of the order's payments at its first drink
// ticket (its coupon is open then); a stop drawn here kills the program.
struct ImpressaoLivro : orders::ImpressaoModulo {
    void Imprimir(const std::string &modelo, const Variaveis &, const std::string &) override {
        auto &curso = Curso();
        if (!curso.caixa || curso.id.empty())
            return;
        Caixa &c = *curso.caixa;
        const bool batido = modelo.find("Batido") != std::string::npos;
        if (batido && c.aberto() && curso.notados.insert(c.s().cupomAberto.numero).second) {
            const auto &p = Ler().pedidos[curso.id].pedido;
            const auto &formas = c.ctx.frmmodulo->tbForma_Pgto;
            std::string linha = "g envio " + c.s().cupomAberto.numero + " " +
                                std::to_string(c.s().principal().CodOperador) + " " +
                                Relogio(c.passo).toString(Qt::ISODate).toStdString() + " " +
                                std::to_string(std::max(0LL, p.Pago() - p.Pagar(c.casas))) + " ";
            for (const auto &pg : p.pagamentos)
                if (pg.centavos > 0)
                    linha += formas[static_cast<size_t>(pg.tipo - 1)].Nome + "=" +
                             std::to_string(pg.centavos) + ";";
            livro::Anotar(linha);
        }
        if (!curso.queda.empty() && curso.queda == (batido ? "batido" : "senha")) {
            livro::Anotar("pedido_queda " + curso.id + " " + curso.queda);
            ::kill(::getpid(), SIGKILL);
        }
    }
};

void Registrar() {
    sale::FabricaModuloPedidosRegistrada() =
        [](sale::SaleSession &s) -> std::unique_ptr<sale::ModuloPedidos> {
        auto m = std::make_unique<orders::TModuloComandos>(s);
        m->impressao = std::make_unique<ImpressaoLivro>();
        return m;
    };
}

// A receipt-only till of its own (the two tills on one back office keep their steps for their meetings,
// the one in the local zone its few steps for the promotions' first hours).
bool EsteCaixa(Caixa &c) {
    static const bool sozinho =
        qEnvironmentVariableIsEmpty("ZV_LIVRO_CAIXA_NUMERO") && qEnvironmentVariableIsEmpty("ZV_LIVRO_FUSO");
    return !c.nfce && !c.sat && !c.cartao && sozinho;
}

// The first cash form and another one that is neither cash, a card nor an exchange voucher (0: none).
std::pair<int, int> Formas(Caixa &c) {
    const auto &formas = c.ctx.frmmodulo->tbForma_Pgto;
    int dinheiro = 0, outra = 0;
    for (size_t i = 0; i < formas.size(); ++i) {
        if (formas[i].Nome == sale::kFormaTroca)
            continue;
        if (formas[i].forma_tipo == 0 && !dinheiro)
            dinheiro = static_cast<int>(i) + 1;
        else if (formas[i].forma_tipo != 0 && formas[i].forma_tipo != 3 && formas[i].forma_tipo != 4 &&
                 !outra)
            outra = static_cast<int>(i) + 1;
    }
    return {dinheiro, outra};
}

Pedido NovoPedido(Caixa &c, Rng &r, const std::string &id, bool foraDoCatalogo) {
    Pedido p;
    p.id = id;
    const int n = Entre(r, 1, 2);
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> b = {kBebidas[Entre(r, 0, std::size(kBebidas) - 1)]};
        if (Entre(r, 0, 2) == 0)
            b.push_back(kExtrasCobrados[Entre(r, 0, std::size(kExtrasCobrados) - 1)]);
        if (Entre(r, 0, 3) == 0)
            b.push_back(kExtraImpresso);
        p.bebidas.push_back(b);
    }
    // Two orders in three bring sugars: from three on, the promotion's discount is the order's (a few per
    // run, so that an order recorded without it shows within the run's steps).
    if (Entre(r, 0, 2) != 0)
        for (int k = Entre(r, 2, 6); k > 0; --k)
            p.bebidas.front().push_back(kExtraPromocao);
    if (foraDoCatalogo)
        p.bebidas.push_back({kForaDoCatalogo});
    const long long produtos = p.Produtos(c.casas);
    switch (Entre(r, 0, 3)) {
    case 0:
        p.desconto = Entre(r, 1, static_cast<int>(produtos / 4));
        break;
    case 1:
        if (p.Promocao(c.casas) == 0)
            p.acrescimo = Entre(r, 1, 500);
        break;
    default:
        break;
    }
    const long long pagar = p.Pagar(c.casas);
    const auto [dinheiro, outra] = Formas(c);
    if (outra && Entre(r, 0, 2) == 0) {
        const long long parte = Entre(r, 1, static_cast<int>(pagar));
        p.pagamentos.push_back({outra, parte});
        p.pagamentos.push_back({dinheiro, pagar - parte + Entre(r, 0, 2000)});
    } else
        p.pagamentos.push_back({dinheiro, pagar + (Entre(r, 0, 1) ? Entre(r, 0, 5000) : 0)});
    return p;
}

// What the order program has to do: a command file waiting, an open coupon of one of its orders, an order
// without an answer (a stop), or refused while another order's coupon was open.
enum class Tarefa { Nenhuma, Comandos, CupomAberto, Reenviar };
Tarefa Pendente(Caixa &c) {
    if (!EsteCaixa(c) || c.sem.count("pedido"))
        return Tarefa::Nenhuma;
    // The cashier's own coupon is finished first: an order's drinks would go into it.
    const std::string dono = DonoDoCupom(c);
    const bool doPrograma = !dono.empty() && Ler().pedidos.count(dono);
    if (c.aberto() ? !doPrograma : !c.livre())
        return Tarefa::Nenhuma;
    if (!Comandos(c).empty())
        return Tarefa::Comandos;
    if (doPrograma)
        return Tarefa::CupomAberto;
    for (const auto &[id, est] : Ler().pedidos)
        if (!est.pedido.id.empty() && !est.vendido && !est.desistido && est.resposta != "CANCELA")
            return Tarefa::Reenviar;
    return Tarefa::Nenhuma;
}

// Which stop the order program's step draws: at the first drink ticket, at the order ticket, or none.
void SortearQueda(Rng &r) {
    switch (Entre(r, 0, 9)) {
    case 0:
    case 1:
        Curso().queda = "batido";
        break;
    case 2:
    case 3:
        Curso().queda = "senha";
        break;
    default:
        Curso().queda.clear();
    }
}

void TicarTodos(Caixa &c) {
    for (int i = 0; i < 6 && !Comandos(c).empty(); ++i)
        Tick(c);
    Curso().queda.clear();
}

// The order program's next move on what it has pending.
void Acompanhar(Caixa &c, Rng &r) {
    LerRespostas(c);
    SortearQueda(r);
    switch (Pendente(c)) {
    case Tarefa::Comandos:
        break;
    case Tarefa::CupomAberto: {
        const std::string dono = DonoDoCupom(c);
        Estado est = Ler().pedidos[dono];
        if (est.pedido.ForaDoCatalogo() && Entre(r, 0, 1) == 0) {
            // The drink replaced by one the catalogue holds; the payments follow the new amount.
            for (auto &b : est.pedido.bebidas)
                if (!livro::ProdutoDigitado(b[0]))
                    b = {kBebidas[0]};
            const long long pagar = est.pedido.Pagar(c.casas);
            auto &ultima = est.pedido.pagamentos.back();
            ultima.centavos = std::max(0LL, pagar - (est.pedido.Pago() - ultima.centavos)) + Entre(r, 0, 300);
            Definir(est.pedido);
            Enviar(c, est, "CONTINUA", true);
        } else if (!est.pedido.ForaDoCatalogo() && Entre(r, 0, 1) == 0)
            Enviar(c, est, "CONTINUA", false);
        else
            Enviar(c, est, "CANCELA", false);
        break;
    }
    case Tarefa::Reenviar:
        for (const auto &[id, est] : Ler().pedidos)
            if (!est.pedido.id.empty() && !est.vendido && !est.desistido && est.resposta != "CANCELA")
                // An order the catalogue cannot sell is given up; the others sent again.
                Enviar(c, est, est.pedido.ForaDoCatalogo() ? "CANCELA" : "REALIZAR", true);
        break;
    case Tarefa::Nenhuma:
        return;
    }
    TicarTodos(c);
}

// New orders, one to three at once (the last taken first), one in four with a drink the catalogue does not
// hold in the first one taken; now and then a REALIZAR of an order sold, as after an answer lost.
// A command of an order number the order program never handed over (typed wrong): nothing is sold nor
// opened, and whatever the till answers is not a sale.
void NumeroErrado(Caixa &c, Rng &r) {
    const std::string id = std::to_string(900000 + c.passo * 4 + Entre(r, 0, 3));
    const std::string texto = Entre(r, 0, 1) ? "REALIZAR" : "CONTINUA";
    const long long vivos = CuponsVivos(c);
    livro::Anotar("pedido_errado " + id + " " + texto);
    Entregar(Pasta(c), "COMANDO" + id + ".xml",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + Raiz(c) + "><tipo>99</tipo><texto>" + texto +
                 "</texto></" + Raiz(c) + ">");
    TicarTodos(c);
    std::string resposta;
    const std::string arquivo = Pasta(c) + "/RESPOSTA" + id + ".xml";
    if (std::ifstream f(arquivo); f)
        resposta.assign(std::istreambuf_iterator<char>(f), {});
    std::error_code erro;
    std::filesystem::remove(arquivo, erro);
    if (CuponsVivos(c) != vivos || c.aberto() || resposta.find("REALIZADA") != std::string::npos)
        Achar({"11 pedidos", "pedido " + id + " que o programa de pedidos não entregou, " + texto,
               "CUPOM vivos " + std::to_string(vivos) + " -> " + std::to_string(CuponsVivos(c)) +
                   (c.aberto() ? ", cupom aberto" : "") +
                   (resposta.find("REALIZADA") != std::string::npos ? ", respondido REALIZADA" : "")});
}

void Novos(Caixa &c, Rng &r) {
    LerRespostas(c);
    SortearQueda(r);
    if (Rng errado = livro::Sorteio(c.semente, c.passo, 73); Entre(errado, 0, 5) == 0) {
        Curso().queda.clear();
        NumeroErrado(c, errado);
        SortearQueda(r);
    }
    std::vector<std::string> vendidos, cancelados;
    for (const auto &[id, est] : Ler().pedidos)
        if (est.vendido) {
            vendidos.push_back(id);
            if (!est.desistido && VendaCancelada(c, id))
                cancelados.push_back(id);
        }
    // An order whose sale the cashier cancelled at the till, sent again as if its answer were lost.
    if (!cancelados.empty() && Entre(r, 0, 1) == 0) {
        const Estado est = Ler().pedidos[cancelados[Entre(r, 0, cancelados.size() - 1)]];
        Enviar(c, est, Entre(r, 0, 1) ? "REALIZAR" : "CONTINUA", true);
    } else if (!vendidos.empty() && Entre(r, 0, 5) == 0) {
        const Estado est = Ler().pedidos[vendidos[Entre(r, 0, vendidos.size() - 1)]];
        Enviar(c, est, Entre(r, 0, 1) ? "REALIZAR" : "CONTINUA", true);
    }
    const int n = Entre(r, 1, 3);
    const bool fora = Entre(r, 0, 3) == 0;
    for (int k = 0; k < n; ++k) {
        Estado est;
        est.pedido = NovoPedido(c, r, std::to_string(100000 + c.passo * 4 + k), fora && k == n - 1);
        Definir(est.pedido);
        Enviar(c, est, "REALIZAR", true);
    }
    TicarTodos(c);
    // Now and then the customer of the order just sold gives it up at the counter: the cashier cancels that
    // sale (F4, no coupon open), and the order program, its answer lost, may send the order again.
    LerRespostas(c);
    Rng desiste = livro::Sorteio(c.semente, c.passo, 71);
    Query ultima(c.db(), "select PEDIDO_MODULO, CANCELADO from CUPOM order by CODIGO desc");
    ultima.exec();
    if (Entre(desiste, 0, 2) == 0 && SemCupom(c) && ultima.next() && ultima.inteiro("CANCELADO") == 0 &&
        !ultima.isNull("PEDIDO_MODULO") && Ler().pedidos.count(ultima.texto("PEDIDO_MODULO")))
        CancelaCupom(c, r);
}

Resultado Invariante(Caixa &c) {
    if (auto v = std::exchange(Achada(), std::nullopt))
        return v;
    if (!EsteCaixa(c))
        return std::nullopt;
    Query q(c.db(),
            "select PEDIDO_MODULO, count(*) as N from CUPOM where CANCELADO = 0 and PEDIDO_MODULO is not "
            "null and PEDIDO_MODULO <> '' group by PEDIDO_MODULO having count(*) > 1");
    q.exec();
    if (q.next())
        return Violacao{"11 pedidos", "pedido " + q.texto("PEDIDO_MODULO") + " vendido uma vez",
                        q.texto("N") + " CUPOM vivos com ele"};
    Query d(c.db(),
            "select NUMPED, count(*) as N from CUPOM where CANCELADO = 0 and PEDIDO_MODULO is not null "
            "and PEDIDO_MODULO <> '' group by NUMPED having count(*) > 1");
    d.exec();
    if (d.next())
        return Violacao{"11 pedidos", "número de pedido " + d.texto("NUMPED") + " de um pedido só",
                        d.texto("N") + " pedidos vendidos com ele"};
    const auto &formas = c.ctx.frmmodulo->tbForma_Pgto;
    for (const auto &[id, est] : Ler().pedidos) {
        if (est.pedido.id.empty())
            continue;
        Query r(c.db(), "select CODIGO, NUMERO, VALOR_PRODUTO, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, "
                        "VALOR_TROCO from CUPOM where PEDIDO_MODULO = :P and CANCELADO = 0");
        r.bind(":P", id).exec();
        if (!r.next())
            continue;
        const Pedido &p = est.pedido;
        const std::string n = "CUPOM " + r.texto("NUMERO") + " do pedido " + id + ".";
        const long long desconto = p.Desconto(c.casas), acrescimo = p.desconto > 0 ? 0 : p.acrescimo;
        const std::pair<const char *, long long> campos[] = {{"VALOR_PRODUTO", p.Produtos(c.casas)},
                                                             {"VALOR_DESCONTO", desconto},
                                                             {"VALOR_ACRESCIMO", acrescimo},
                                                             {"VALOR_TOTAL", p.Pagar(c.casas)},
                                                             {"VALOR_TROCO", p.Pago() - p.Pagar(c.casas)}};
        for (const auto &[coluna, esperado] : campos)
            if (auto v = Difere("11 pedidos", n + coluna, Cents(r.real(coluna)), "pedido", esperado))
                return v;
        std::multiset<std::string> itens, doPedido;
        for (const auto &codigo : CodigosDoPedido(p))
            doPedido.insert(codigo);
        Query i(c.db(), "select COD_PRODUTO from CUPOM_ITEM where COD_CUPOM = :C and CANCELADO = 0");
        i.bind(":C", r.texto("CODIGO")).exec();
        while (i.next())
            itens.insert(i.texto("COD_PRODUTO"));
        if (itens != doPedido)
            return Violacao{"11 pedidos", n + " " + std::to_string(itens.size()) + " CUPOM_ITEM vivos",
                            "itens do pedido = " + std::to_string(doPedido.size())};
        std::multiset<std::pair<std::string, long long>> gravadas, pagas;
        for (const auto &pg : p.pagamentos)
            if (pg.centavos > 0)
                pagas.insert({formas[static_cast<size_t>(pg.tipo - 1)].Nome, pg.centavos});
        Query f(c.db(), "select FORMA, VALOR from CUPOM_FORMA where COD_CUPOM = :C");
        f.bind(":C", r.texto("CODIGO")).exec();
        while (f.next())
            gravadas.insert({f.texto("FORMA"), Cents(f.real("VALOR"))});
        if (gravadas != pagas) {
            auto texto = [](const auto &fs) {
                std::string t;
                for (const auto &[nome, valor] : fs)
                    t += nome + " " + Reais(valor) + "; ";
                return t;
            };
            return Violacao{"11 pedidos", n + "CUPOM_FORMA = " + texto(gravadas), "pedido = " + texto(pagas)};
        }
    }
    return std::nullopt;
}

} // namespace pedidos

bool PodePedido(Caixa &c) {
    return pedidos::EsteCaixa(c) && SemCupom(c) && pedidos::Pendente(c) == pedidos::Tarefa::Nenhuma;
}
void PedidoNovo(Caixa &c, Rng &r) {
    pedidos::Novos(c, r);
}
void PedidoPendente(Caixa &c, Rng &r) {
    pedidos::Acompanhar(c, r);
}
constexpr Acao kAcaoPedidoPendente{"pedido_programa", 0, Sempre, PedidoPendente};
// The order program's pending move comes before the cashier's next one.
const Acao *AcaoDoPrograma(Caixa &c) {
    return pedidos::Pendente(c) != pedidos::Tarefa::Nenhuma ? &kAcaoPedidoPendente : nullptr;
}
Resultado InvariantePedidos(Caixa &c) {
    return pedidos::Invariante(c);
}
