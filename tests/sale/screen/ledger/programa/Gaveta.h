// The drawer counted from the cashier's own account: part of livro_caixa.cpp, included before the
// invariants' table, where the till, its actions and its clock are known.
//
// Two operators share the till, one per start (a start after a stop may be either's, as a change of shift
// would have it), drawn by the seed: noted "operador <code> <step>". At each CONFIRMAR the cashier's
// payments go to the journal as the drawer will count them: "g envio <COO> <operator> <moment> <change>
// <form>=<cents>;..." (the moment is the till's clock at the step the coupon opened, which dates the sale;
// the amounts are the ones the cashier typed, the change what they leave over the amount to pay). Whether the
// sale stands is the record's (a CONFIRMAR cut by a kill may have recorded it or not, a later F4 cancels it);
// what it brought, when and by whom is the cashier's.
//
// 9. The drawer. For each period of the till (the run so far, today until now, yesterday whole) and each
// operator's (the run so far), the model's amounts per payment kind and per form (cash less the change),
// the withdrawals and supplies the cashier made in it, and the cash it expects in the drawer (cash less
// change, plus supplies, less withdrawals) are what the closing shows: its summary's kind totals, its
// forms grid, its "TOTAL EM DINHEIRO" line and its movement totals, and the closing row it stores
// (FECHAMENTOS, written inside a transaction that is rolled back). Every live CUPOM row is a sale the
// cashier confirmed, recorded under the operator who confirmed it.
//
// 10. A coupon cancelled while open is recorded with what the cashier typed: its live items less their
// discounts as VALOR_PRODUTO, their discounts as VALOR_DESCONTO and no surcharge (one typed in the panel
// goes when the cashier leaves it). Met after each sale with a surcharge: the next coupon is cancelled
// open before its panel opens, the F4 drawing no fault (noted "encontro cancelado_aberto <COO> apos <COO>").

// The operator a start logs in: 1 or 2, drawn from the seed and the start's first step.
inline int OperadorDoInicio(uint64_t semente, long inicio) {
    Rng r = livro::Sorteio(semente, inicio, 3);
    return Entre(r, 1, 2);
}

// A sale as the drawer counts it.
struct VendaGaveta {
    int operador = 0;
    QDateTime quando;
    long long troco = 0; // cents
    std::vector<std::pair<std::string, long long>> formas;
};

// Called at CONFIRMAR, before its key: the payments the drawer is to count should the sale stand. The
// cashier's account of the panel when it has one; otherwise (a panel a restart found open) the amounts
// the panel holds.
// The last sale this start confirmed with a surcharge: the next coupon it opens is cancelled open before
// its panel opens, so that what the last sale left in the coupon's amounts shows in its record. The F4
// draws no fault and is asked again while that coupon stays open (three times at most); a coupon whose
// panel opened meanwhile (which clears the surcharge) leaves it to the next coupon.
std::string &CupomComAcrescimo() {
    static std::string coo;
    return coo;
}
bool &PassoFiscalSemFaltas();
const Acao *CancelaAbertoAposAcrescimo(Caixa &c) {
    auto &coo = CupomComAcrescimo();
    static std::string comPainel;              // the last coupon seen with its panel open
    static std::map<std::string, int> pedidos; // the F4 asked, by coupon
    static std::string pedido;                 // the coupon the F4 was last asked for
    // That coupon gone (cancelled, or sold with its panel): the sequence came.
    if (!pedido.empty() && (!c.aberto() || c.s().cupomAberto.numero != pedido)) {
        if (coo != pedido)
            coo.clear();
        pedido.clear();
    }
    if (c.aberto() && (c.painel() || c.modelo.painel || c.modelo.envio))
        comPainel = c.s().cupomAberto.numero;
    if (coo.empty() || !ComCupom(c) || c.s().cupomAberto.numero == coo ||
        c.s().cupomAberto.numero == comPainel || c.sem.count("cancela_cupom"))
        return nullptr;
    if (++pedidos[c.s().cupomAberto.numero] > 3) {
        coo.clear();
        pedido.clear();
        return nullptr;
    }
    pedido = c.s().cupomAberto.numero;
    livro::Anotar("encontro cancelado_aberto " + c.s().cupomAberto.numero + " apos " + coo);
    PassoFiscalSemFaltas() = true;
    for (const auto &a : kAcoes)
        if (std::string(a.nome) == "cancela_cupom")
            return &a;
    return nullptr;
}

void NotarEnvioGaveta(Caixa &c, const Confirmado &k) {
    if (c.modelo.painel && c.modelo.painel->acrescimo > 0)
        CupomComAcrescimo() = k.coo;
    std::vector<std::pair<std::string, long long>> formas;
    long long troco = k.troco;
    if (c.modelo.painel) {
        const auto &p = *c.modelo.painel;
        for (const auto &[forma, valor] : p.formas)
            if (valor > 0)
                formas.emplace_back(forma, CentavosDe(valor));
        troco = std::max(0LL, CentavosDe(p.Pago() - p.pagar));
    } else
        for (const auto &[forma, valor] : k.formas)
            formas.emplace_back(forma, valor);
    std::string linha = "g envio " + k.coo + " " + std::to_string(c.s().principal().CodOperador) + " " +
                        Relogio(c.passoAbertura).toString(Qt::ISODate).toStdString() + " " +
                        std::to_string(troco) + " ";
    for (const auto &[forma, valor] : formas)
        linha += forma + "=" + std::to_string(valor) + ";";
    livro::Anotar(linha);
}

// The journal as the drawer reads it: the last CONFIRMAR of each coupon, and the movements with the
// operator of the start that made them (a movement a kill cut and the next start found recorded is the
// earlier start's: it is noted before the new start's operator).
struct MovimentoGaveta {
    bool sangria;
    long long valor;
    QDateTime quando;
    int operador;
};
struct LeituraGaveta {
    size_t lidas = 0;
    int operador = 1;
    std::map<std::string, VendaGaveta> vendas;
    std::vector<MovimentoGaveta> movimentos;
};
LeituraGaveta &LerGaveta() {
    static LeituraGaveta g;
    const auto &d = Diario();
    for (; g.lidas < d.size(); ++g.lidas) {
        const std::string &l = d[g.lidas];
        std::istringstream e(l);
        std::string tipo;
        e >> tipo;
        if (tipo == "operador") {
            e >> g.operador;
        } else if (tipo == "SANGRIA" || tipo == "SUPRIMENTO") {
            long long valor = 0;
            std::string quando;
            e >> valor >> quando;
            g.movimentos.push_back({tipo == "SANGRIA", valor,
                                    QDateTime::fromString(QString::fromStdString(quando), Qt::ISODate),
                                    g.operador});
        } else if (tipo == "g") {
            std::string qual, coo, quando, formas;
            VendaGaveta v;
            e >> qual >> coo >> v.operador >> quando >> v.troco;
            std::getline(e >> std::ws, formas);
            v.quando = QDateTime::fromString(QString::fromStdString(quando), Qt::ISODate);
            std::istringstream f(formas);
            for (std::string par; std::getline(f, par, ';');)
                if (const auto igual = par.rfind('='); igual != std::string::npos)
                    v.formas.emplace_back(par.substr(0, igual), std::stoll(par.substr(igual + 1)));
            g.vendas[coo] = v;
        }
    }
    return g;
}

// An amount as the closing writes it ("1.234,56", "-12,30") in cents.
long long CentavosDoTexto(const std::string &t) {
    long long v = 0;
    bool negativo = false;
    for (const char ch : t) {
        if (ch == '-')
            negativo = true;
        else if (ch >= '0' && ch <= '9')
            v = v * 10 + (ch - '0');
    }
    return negativo ? -v : v;
}

// A coupon cancelled while open: what its CUPOM row must hold, taken before F4.
struct CancelamentoAberto {
    std::string coo;
    long long produto = 0, desconto = 0;
};
std::optional<CancelamentoAberto> &CancelamentoAbertoEsperado() {
    static std::optional<CancelamentoAberto> e;
    return e;
}
void AntesDoCancelamentoAberto(Caixa &c) {
    auto &e = CancelamentoAbertoEsperado();
    e.reset();
    // A coupon whose payments went out (a note, cards charged) keeps the amounts they went with.
    if (!c.aberto() || c.painel() || c.modelo.envio || c.modelo.coo.empty() ||
        c.modelo.coo != c.s().cupomAberto.numero || (c.cartao && !CartoesNoHost(c).empty()))
        return;
    e = CancelamentoAberto{c.modelo.coo, CentavosDe(c.modelo.Total()), CentavosDe(c.modelo.DescontosItens())};
}
void DepoisDoCancelamentoAberto(Caixa &c) {
    if (c.aberto())
        CancelamentoAbertoEsperado().reset();
}

Resultado InvarianteCancelamentoAberto(Caixa &c) {
    auto &esperado = CancelamentoAbertoEsperado();
    if (!esperado)
        return std::nullopt;
    const CancelamentoAberto e = *esperado;
    esperado.reset();
    Query q(c.db(), "select VALOR_PRODUTO, VALOR_DESCONTO, VALOR_ACRESCIMO from CUPOM where NUMERO = :N and "
                    "CANCELADO <> 0");
    q.bind(":N", e.coo).exec();
    if (!q.next())
        return std::nullopt; // the record checks say whether it had to be
    const std::string n = "CUPOM " + e.coo + " cancelado aberto.";
    if (auto v = Difere("10 cancelado aberto", n + "VALOR_PRODUTO", Cents(q.real("VALOR_PRODUTO")),
                        "itens digitados menos descontos", e.produto))
        return v;
    if (auto v = Difere("10 cancelado aberto", n + "VALOR_DESCONTO", Cents(q.real("VALOR_DESCONTO")),
                        "descontos dos itens digitados", e.desconto))
        return v;
    return Difere("10 cancelado aberto", n + "VALOR_ACRESCIMO", Cents(q.real("VALOR_ACRESCIMO")),
                  "acréscimo digitado (o painel deixado)", 0);
}

// The forms' kinds as the store's data names them (the test program laid them out).
int TipoDaForma(Caixa &c, const std::string &forma) {
    for (const auto &f : c.ctx.frmmodulo->tbForma_Pgto)
        if (f.Nome == forma)
            return f.forma_tipo;
    return -1;
}

Resultado InvarianteGaveta(Caixa &c) {
    if (auto v = InvarianteCancelamentoAberto(c))
        return v;
    auto &g = LerGaveta();
    // Counted again whenever the records or the day moved: a closing is the same over the same rows.
    static std::string ultima;
    std::string chave = c.agora.date().toString(Qt::ISODate).toStdString();
    {
        Query q(c.db(), "select count(*), coalesce(sum(CANCELADO), 0), (select count(*) from NAO_FISCAL) "
                        "from CUPOM");
        q.exec();
        if (q.next())
            chave += " " + q.value(0).toString().toStdString() + " " + q.value(1).toString().toStdString() +
                     " " + q.value(2).toString().toStdString();
    }
    if (chave == ultima && c.acao != "início")
        return std::nullopt;
    ultima = chave;

    // The sales that stand: live rows, each one the cashier confirmed, under its operator.
    std::vector<const VendaGaveta *> vivas;
    {
        Query q(c.db(), "select NUMERO, COD_OPERADOR from CUPOM where CANCELADO = 0");
        q.exec();
        while (q.next()) {
            const std::string coo = QString::fromStdString(q.texto("NUMERO")).trimmed().toStdString();
            const auto it = g.vendas.find(coo);
            if (it == g.vendas.end())
                return Violacao{"9 gaveta", "CUPOM " + coo + " vivo", "nenhum CONFIRMAR do operador"};
            if (q.inteiro("COD_OPERADOR") != it->second.operador)
                return Violacao{"9 gaveta", "CUPOM " + coo + ".COD_OPERADOR = " + q.texto("COD_OPERADOR"),
                                "operador que confirmou = " + std::to_string(it->second.operador)};
            vivas.push_back(&it->second);
        }
    }

    struct Periodo {
        QDateTime inicio, fim;
        int operador; // 0: the till's
    };
    const QDate hoje = c.agora.date();
    std::vector<Periodo> periodos = {{QDateTime(PrimeiroDia(), QTime(0, 0)), c.agora, 0},
                                     {QDateTime(hoje, QTime(0, 0)), c.agora, 0}};
    if (hoje > PrimeiroDia())
        periodos.push_back(
            {QDateTime(hoje.addDays(-1), QTime(0, 0)), QDateTime(hoje.addDays(-1), QTime(23, 59, 59)), 0});
    for (const int op : {1, 2})
        periodos.push_back({QDateTime(PrimeiroDia(), QTime(0, 0)), c.agora, op});

    for (const auto &per : periodos) {
        auto dentro = [&](const QDateTime &q, int operador) {
            return q >= per.inicio && q <= per.fim && (per.operador == 0 || operador == per.operador);
        };
        // The model's closing.
        std::map<std::string, long long> porForma;
        std::array<long long, 11> porTipo{};
        long long sangria = 0, suprimento = 0;
        for (const VendaGaveta *v : vivas) {
            if (!dentro(v->quando, v->operador))
                continue;
            long long troco = v->troco;
            for (const auto &[forma, valor] : v->formas) {
                const int tipo = TipoDaForma(c, forma);
                long long liquido = valor;
                if (tipo == 0) { // the change comes off cash
                    const long long parte = std::min(troco, valor);
                    troco -= parte;
                    liquido -= parte;
                }
                porForma[forma] += liquido;
                if (tipo >= 0 && tipo <= 10)
                    porTipo[static_cast<size_t>(tipo)] += liquido;
            }
            // Change beyond the cash typed left the drawer in cash all the same.
            porForma["DINHEIRO"] -= troco;
            porTipo[0] -= troco;
        }
        SomarRecebimentos(porTipo, dentro);
        for (const auto &m : g.movimentos)
            if (dentro(m.quando, m.operador))
                (m.sangria ? sangria : suprimento) += m.valor;
        const long long dinheiro = porTipo[0] + suprimento - sangria;

        backoffice::ParametrosFechamento p;
        p.InicioPeriodo = per.inicio;
        p.FimPeriodo = per.fim;
        p.bFecharCaixa = per.operador == 0;
        p.CodOperadorFechamento = per.operador;
        p.TIPO_Z = 1;
        p.Agora = c.agora;
        const auto j = backoffice::MontarFechamentoJanela(c.db(), p);
        const std::string nome =
            "9 gaveta, fechamento " +
            (per.operador ? "do operador " + std::to_string(per.operador) + " " : std::string("do caixa ")) +
            per.inicio.toString("dd/MM hh:mm").toStdString() + " a " +
            per.fim.toString("dd/MM hh:mm:ss").toStdString();
        for (size_t t = 0; t < porTipo.size(); ++t)
            if (auto v = Difere(nome, "resumo tipo " + std::to_string(t),
                                Cents(j.resumo.TotalTipoFechamento[t]), "operador", porTipo[t]))
                return v;
        std::optional<long long> total;
        for (const auto &l : j.resumo.GridFechamento)
            if (l.Forma == "TOTAL EM DINHEIRO")
                total = CentavosDoTexto(l.Valor);
        if (!total)
            return Violacao{nome, "TOTAL EM DINHEIRO", "ausente do resumo"};
        if (auto v = Difere(nome, "TOTAL EM DINHEIRO", *total, "dinheiro do operador", dinheiro))
            return v;
        if (auto v =
                Difere(nome, "resumo, sangrias", Cents(j.resumo.TotalSangriaFechamento), "operador", sangria))
            return v;
        if (auto v = Difere(nome, "resumo, suprimentos", Cents(j.resumo.TotalSuprimentoFechamento),
                            "operador", suprimento))
            return v;
        std::map<std::string, long long> grade;
        for (const auto &f : j.formas)
            grade[f.Descricao] += CentavosDoTexto(f.Valor);
        for (const auto &[forma, valor] : porForma)
            if (auto v = Difere(nome, "formas, " + forma, grade.count(forma) ? grade[forma] : 0, "operador",
                                valor))
                return v;
        for (const auto &[forma, valor] : grade)
            if (!porForma.count(forma) && valor != 0)
                return Violacao{nome, "formas, " + forma + " = " + Reais(valor), "operador = 0,00"};
        // The closing row of the till's whole run and of each operator's, stored and taken back.
        if (per.inicio.date() != PrimeiroDia() || per.fim != c.agora)
            continue;
        platform::db::Transaction t(c.db());
        const int codigo = backoffice::GravarFechamento(c.db(), j.resumo, c.agora, c.s().modulo().CodCaixa,
                                                        "OPERADOR " + std::to_string(per.operador));
        Query r(c.db(), "select F_DINHEIRO, F_CHEQUE, F_CART_CRED, F_CART_DEB, F_CRED_LJ, F_VALE_ALI, "
                        "F_VALE_REF, F_VALE_PRE, F_VALE_COM, F_CONVENIO, F_OUTROS, SANGRIA, SUPRIMENTO from "
                        "FECHAMENTOS where CODIGO = :C");
        r.bind(":C", codigo).exec();
        if (!r.next())
            return Violacao{nome, "FECHAMENTOS " + std::to_string(codigo), "ausente"};
        static constexpr const char *kColunas[11] = {"F_DINHEIRO", "F_CHEQUE",   "F_CART_CRED", "F_CART_DEB",
                                                     "F_CRED_LJ",  "F_VALE_ALI", "F_VALE_REF",  "F_VALE_PRE",
                                                     "F_VALE_COM", "F_CONVENIO", "F_OUTROS"};
        for (int k = 0; k < 11; ++k)
            if (auto v = Difere(nome, std::string("FECHAMENTOS.") + kColunas[k], Cents(r.value(k).toDouble()),
                                "operador, tipo " + std::to_string(k), porTipo[static_cast<size_t>(k)]))
                return v;
        if (auto v = Difere(nome, "FECHAMENTOS.SANGRIA", Cents(r.value(11).toDouble()), "operador", sangria))
            return v;
        if (auto v =
                Difere(nome, "FECHAMENTOS.SUPRIMENTO", Cents(r.value(12).toDouble()), "operador", suprimento))
            return v;
    }
    return std::nullopt;
}

// The fiscal tills' forms: cash, a cheque, and credit and debit cards on the store's own machine.
void FormasSemCartaoIntegrado(app::TContexto &contexto) {
    auto &m = contexto.modulo;
    m.FormasCartaoCredito = {kFormaCredito};
    m.FormasCartaoDebito = {kFormaDebito};
    contexto.frmmodulo->tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0},
                                        {"CHEQUE", 0, 0, 2, 1},
                                        {kFormaCredito, 0, 0, 3, 2},
                                        {kFormaDebito, 0, 0, 4, 3}};
}
