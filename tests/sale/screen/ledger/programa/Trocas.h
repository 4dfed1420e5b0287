// The goods exchange and its voucher: part of livro_caixa.cpp, included before the invariants' table,
// where the till, its actions and the drawer's reading are known.
//
// "troca": on the free till, Ctrl+Shift+T, the number of a finished sale the cashier made (its NFC-e or
// CF-e number on a fiscal till), Enter; the exchange window lists its live items, the cashier ticks some
// (one at least) and presses F2. Noted "troca <COO> <voucher> <cents> <item,...>" once the exchange stands.
// "voucher": on an open coupon, Ctrl+Shift+Y and the number of a voucher not yet redeemed, worth less than
// the coupon: the panel opens with the voucher as its first payment (TROCA), which the model's panel then
// holds, so the sale's payments and the drawer count it. Noted "voucher <ident> <COO>" once the coupon
// holds it: it stays the coupon's TROCA payment at each F3 (after Esc, or after a stop: now and then the
// program is killed right after the voucher is read, "voucher_queda <COO>") until the sale is recorded, or
// until an F3 finds it worth more than the amount to pay and drops it ("voucher_solto <COO>"). Now and
// then the cashier types a spent or an unknown voucher instead ("voucher_errado"): refused, nothing taken.
// "troca_a_mao": in the panel, TROCA chosen by hand, without a voucher (refused, the form as it was) or
// over the voucher's value (brought back to it). "cancela_trocado": F4 on the free till whose last sale
// was exchanged and its voucher is still open: the sale cancelled and the voucher voided;
// "cancela_pago_com_voucher": the same F4 when that last sale was paid with a voucher, which it gives back.
// All are drawn on a channel of their own, leaving the step's other draws as they were.
//
// 11. The exchange. The exchanged sale stays a sale: its CUPOM row live with the amounts it was sold for,
// the returned items' rows marked returned and the others as they were, the voucher a TROCA row worth what
// the customer paid for the returned items (the coupon's discount or surcharge shared out as the note
// does) with no redemption. A voucher is a value the store owes until a recorded
// sale took it as its TROCA payment: then, and only then, its row is redeemed. The closing counts it in
// the sale that took it (invariant 9, through the payments noted at CONFIRMAR), never at the exchange.

bool Finalizando(Caixa &c, const Acao &a);

// The till's windows as the test has them, but the exchange's, which is the program's own.
struct JanelasComTroca : test::JanelasFalsas {
    explicit JanelasComTroca(Caixa &c) : c_(c) {}
    void TrocaMercadoria(const sale::TrocaCupom &troca) override {
        if (const auto &abrir = sale::JanelaTrocaRegistrada())
            abrir(c_.s(), troca);
    }

private:
    Caixa &c_;
};

// The items of a coupon as the cashier made it, from the journal ("m item", "m canc"): item -> total in
// ten-thousandths (before the item's discount), the live ones only; or item -> quantity sold (thousandths).
std::map<int, long long> ItensDoCupomNoDiario(const std::string &coo, int casas, bool quantidades = false) {
    std::map<int, livro::ItemModelo> itens;
    for (const auto &l : Diario()) {
        if (!l.starts_with("m "))
            continue;
        std::istringstream e(l);
        std::string m, qual, numero;
        int n = 0;
        e >> m >> qual >> numero >> n;
        if (numero != coo)
            continue;
        auto &i = itens[n];
        if (qual == "item") {
            e >> i.codigo >> i.milesimos;
            const auto *p = livro::ProdutoPorCodigo(i.codigo);
            i.preco = p ? p->preco : 0;
            if (long long preco = 0; e >> preco)
                i.preco = preco;
            i.total = livro::TotalItem(i.milesimos, i.preco, casas);
            if (long long total = 0; e >> total)
                i.total = total;
        } else if (qual == "canc")
            i.cancelado = true;
    }
    std::map<int, long long> r;
    for (const auto &[n, i] : itens)
        if (!i.cancelado && !i.codigo.empty())
            r[n] = quantidades ? i.milesimos : i.total;
    return r;
}

// What the customer paid for each live item of a coupon (cents): the line's value less its own discount,
// less or plus its share of the coupon's discount or surcharge (the difference between the lines and the
// coupon's total), shared out as the note does: an equal share a line (cents, ABNT), a discount's share
// never taking a whole line (one cent is left), a discount's remainder on the first lines with room for
// it, any other remainder on the first line, a negative remainder carried on to the next lines while a
// discount fits them.
std::map<int, long long> ValoresPagosNoDiario(const std::string &coo, int casas, long long valorTotal) {
    std::map<int, std::pair<long long, long long>> itens; // item -> (total, own discount), raw
    std::set<int> cancelados;
    for (const auto &l : Diario()) {
        if (!l.starts_with("m "))
            continue;
        std::istringstream e(l);
        std::string m, qual, numero;
        int n = 0;
        e >> m >> qual >> numero >> n;
        if (numero != coo)
            continue;
        if (qual == "item") {
            std::string codigo;
            long long milesimos = 0;
            e >> codigo >> milesimos;
            const auto *p = livro::ProdutoPorCodigo(codigo);
            long long preco = p ? p->preco : 0;
            if (long long x = 0; e >> x)
                preco = x;
            long long total = livro::TotalItem(milesimos, preco, casas);
            if (long long x = 0; e >> x)
                total = x;
            itens[n].first = total;
        } else if (qual == "desc")
            e >> itens[n].second;
        else if (qual == "canc")
            cancelados.insert(n);
    }
    std::vector<int> numeros;
    std::vector<long long> valor, parte;
    long long linhas = 0;
    for (const auto &[n, i] : itens)
        if (!cancelados.count(n) && i.first > 0) {
            numeros.push_back(n);
            valor.push_back(CentavosDe(i.first) - CentavosDe(i.second));
            linhas += valor.back();
        }
    std::map<int, long long> r;
    if (numeros.empty())
        return r;
    const long long diferenca = linhas - valorTotal;
    const long long d = std::llabs(diferenca), vivas = static_cast<long long>(numeros.size());
    const long long share = livro::ArredondaABNT(d, vivas);
    long long soma = 0;
    for (size_t k = 0; k < numeros.size(); ++k) {
        long long x = share;
        if (diferenca > 0 && x > 0 && valor[k] < x)
            x = std::max(0LL, valor[k] - 1);
        parte.push_back(x);
        soma += x;
    }
    long long resto = d - soma;
    // A discount's remainder goes, in the lines' order, to those with room for it (each left a cent).
    for (size_t k = 0; diferenca > 0 && k < parte.size() && resto > 0; ++k) {
        const long long toma = std::min(resto, std::max(0LL, valor[k] - parte[k] - 1));
        parte[k] += toma;
        resto -= toma;
    }
    parte[0] += resto;
    for (size_t k = 0; k + 1 < parte.size() && parte[k] < 0; ++k) {
        const long long junto = parte[k] + parte[k + 1];
        if (diferenca > 0 && junto > valor[k + 1])
            break;
        parte[k + 1] = junto;
        parte[k] = 0;
    }
    for (size_t k = 0; k < numeros.size(); ++k)
        r[numeros[k]] = diferenca > 0 ? valor[k] - parte[k] : valor[k] + parte[k];
    return r;
}

// The journal's exchanges and vouchers.
struct TrocaNoDiario {
    std::string coo, ident;
    long long centavos = 0;
    std::map<int, long long> itens; // item -> quantity returned (thousandths), -1 all the line held
};
struct LeituraTrocas {
    std::vector<TrocaNoDiario> trocas;
    std::map<std::string, std::vector<std::string>> reservas; // voucher -> coupons it was typed into
    // coupon -> the voucher it holds: the last one read into it (a later one replaces it), none once an F3
    // dropped it
    std::map<std::string, std::string> doCupom;
};
LeituraTrocas LerTrocas() {
    LeituraTrocas r;
    for (const auto &l : Diario()) {
        std::istringstream e(l);
        std::string tipo;
        e >> tipo;
        if (tipo == "troca") {
            TrocaNoDiario t;
            std::string itens;
            e >> t.coo >> t.ident >> t.centavos >> itens;
            std::istringstream i(itens);
            for (std::string n; std::getline(i, n, ',');)
                if (!n.empty())
                    t.itens[std::stoi(n)] =
                        n.find(':') == std::string::npos ? -1 : std::stoll(n.substr(n.find(':') + 1));
            r.trocas.push_back(t);
        } else if (tipo == "voucher") {
            std::string ident, coo;
            e >> ident >> coo;
            r.reservas[ident].push_back(coo);
            r.doCupom[coo] = ident;
        } else if (tipo == "voucher_solto") {
            std::string coo;
            e >> coo;
            r.doCupom[coo].clear();
        }
    }
    return r;
}

// What the customer still holds of each line of a coupon by the journal: sold less every exchange's
// returns (thousandths), the lines holding something only; `devolvidas` gets what went back so far.
std::map<int, long long> RetidosNoDiario(const std::string &coo, int casas,
                                         std::map<int, long long> *devolvidas = nullptr) {
    std::map<int, long long> retidos = ItensDoCupomNoDiario(coo, casas, true), voltaram;
    for (const auto &t : LerTrocas().trocas)
        if (t.coo == coo)
            for (const auto &[n, q] : t.itens)
                if (const auto i = retidos.find(n); i != retidos.end()) {
                    const long long k = q < 0 ? i->second : std::min(q, i->second);
                    i->second -= k;
                    voltaram[n] += k;
                }
    if (devolvidas)
        *devolvidas = voltaram;
    std::erase_if(retidos, [](const auto &i) { return i.second <= 0; });
    return retidos;
}

// The voucher's cents for n more of a line after r went back, Q sold and P paid for it all: what the first
// r + n are worth less what the first r were, each rounded half up, so a line's vouchers sum to P.
long long CentavosDevolvidos(long long pago, long long vendida, long long r, long long n) {
    if (vendida <= 0)
        return 0;
    const auto ate = [&](long long x) { return (2 * pago * std::min(x, vendida) + vendida) / (2 * vendida); };
    return ate(r + n) - ate(r);
}

// The coupon that took the voucher as its TROCA payment, as the drawer reads its CONFIRMAR, and whose
// CUPOM row was recorded ("" none); `cancelado` says whether that row is a cancelled one. Only a coupon that
// held this voucher at its CONFIRMAR took it: one into which another voucher was read after it paid with
// that one, whatever their values.
std::string CupomQueResgatou(Caixa &c, const std::string &ident, const LeituraTrocas &t, long long centavos,
                             bool *cancelado = nullptr) {
    const auto reservas = t.reservas.find(ident);
    if (reservas == t.reservas.end())
        return {};
    const auto &vendas = LerGaveta().vendas;
    std::string cancelada;
    for (const auto &coo : reservas->second) {
        const auto v = vendas.find(coo);
        if (const auto d = t.doCupom.find(coo); d == t.doCupom.end() || d->second != ident)
            continue;
        if (v == vendas.end() ||
            std::none_of(v->second.formas.begin(), v->second.formas.end(),
                         [&](const auto &f) { return f.first == sale::kFormaTroca && f.second == centavos; }))
            continue;
        Query q(c.db(), "select count(*), coalesce(min(CANCELADO), 0) from CUPOM where NUMERO = :N");
        q.bind(":N", coo).exec();
        if (!q.next() || q.value(0).toInt() == 0)
            continue;
        // A live sale that took it is the one; a cancelled one gave it back, and another may take it.
        if (q.value(1).toInt() == 0) {
            if (cancelado)
                *cancelado = false;
            return coo;
        }
        if (cancelada.empty())
            cancelada = coo;
    }
    if (cancelado && !cancelada.empty())
        *cancelado = true;
    return cancelada;
}

// A violation the cashier met in this step's keys (TROCA by hand, a voucher typed, the exchange window),
// reported by the step's check.
std::optional<Violacao> &TrocaAMaoAceita() {
    static std::optional<Violacao> v;
    return v;
}

// The exchange this step asked for, checked once after its keys.
struct TrocaPedida {
    std::string coo;
    std::map<int, long long> vivos; // the sale's live items before (item -> total, ten-thousandths)
    std::map<int, long long> pagos; // what the customer paid for each (cents)
    std::set<int> devolvidos;
    std::map<int, long long> vendidas, antes, devolvendo; // item -> sold, returned before, now (thousandths)
    std::set<std::string> vouchersAntes;                  // the coupon's TROCA rows before
    long long centavos = 0;
    long long valorTotal = 0; // the sale's CUPOM.VALOR_TOTAL before, in cents
};
std::optional<TrocaPedida> &TrocaDoPasso() {
    static std::optional<TrocaPedida> t;
    return t;
}

// A finished sale the cashier made, live, of which the customer still holds something by the model: its
// number as the cashier reads it, and its number.
struct CupomTrocavel {
    std::string digitado, coo;
};
std::vector<CupomTrocavel> CuponsTrocaveis(Caixa &c) {
    std::set<std::string> vendidos;
    for (const auto &[coo, v] : LerGaveta().vendas)
        vendidos.insert(coo);
    bool fiscal = false;
    {
        Query p(c.db(), "select ATIVA_N_FISCAL from PARAMETROS");
        p.exec();
        fiscal = p.next() && p.inteiro("ATIVA_N_FISCAL") == c.s().principal().InstanciaFiscal;
    }
    std::vector<CupomTrocavel> r;
    Query q(c.db(), "select NUMERO, NFCE_NUM from CUPOM c where CANCELADO = 0 and coalesce(NFCE_CANCELADA, "
                    "'N') <> 'S' and exists (select 1 from CUPOM_ITEM i where i.COD_CUPOM = c.CODIGO and "
                    "i.CANCELADO = 0)");
    q.exec();
    while (q.next()) {
        const std::string coo = QString::fromStdString(q.texto("NUMERO")).trimmed().toStdString();
        if (!vendidos.count(coo) || RetidosNoDiario(coo, c.casas).empty())
            continue;
        if (fiscal && q.inteiro("NFCE_NUM") <= 0)
            continue;
        r.push_back({fiscal ? std::to_string(q.inteiro("NFCE_NUM")) : coo, coo});
    }
    // A fiscal number two sales share (another series) would list the other's items.
    std::map<std::string, int> vezes;
    for (const auto &t : r)
        ++vezes[t.digitado];
    std::erase_if(r, [&](const CupomTrocavel &t) { return vezes[t.digitado] > 1; });
    return r;
}

// The till's last coupon (the one F4 on the free till cancels): its number, "" none.
std::string UltimoCupomDoCaixa(Caixa &c) {
    Query q(c.db(), "select max(NUMERO) as N from CUPOM where COD_CAIXA = :CAIXA");
    q.bind(":CAIXA", c.s().modulo().CodCaixa).exec();
    return q.next() && !q.isNull("N") ? QString::fromStdString(q.texto("N")).trimmed().toStdString()
                                      : std::string();
}

void Troca(Caixa &c, Rng &r) {
    const auto cupons = CuponsTrocaveis(c);
    if (cupons.empty())
        return;
    CupomTrocavel alvo = cupons[static_cast<size_t>(Entre(r, 0, static_cast<int>(cupons.size()) - 1))];
    // Half the time the last sale, which an F4 may then cancel with its exchange.
    if (Entre(r, 0, 1) == 0) {
        const std::string ultimo = UltimoCupomDoCaixa(c);
        for (const auto &t : cupons)
            if (t.coo == ultimo)
                alvo = t;
    }
    // A third of the time a sale exchanged before, of which the customer still holds something.
    if (Entre(r, 0, 2) == 0) {
        std::vector<CupomTrocavel> trocados;
        for (const auto &t : cupons)
            if (std::map<int, long long> d; !RetidosNoDiario(t.coo, c.casas, &d).empty() && !d.empty())
                trocados.push_back(t);
        if (!trocados.empty())
            alvo = trocados[static_cast<size_t>(Entre(r, 0, static_cast<int>(trocados.size()) - 1))];
    }
    TrocaPedida pedida;
    pedida.coo = alvo.coo;
    pedida.vivos = ItensDoCupomNoDiario(alvo.coo, c.casas);
    pedida.vendidas = ItensDoCupomNoDiario(alvo.coo, c.casas, true);
    const std::map<int, long long> retidos = RetidosNoDiario(alvo.coo, c.casas, &pedida.antes);
    {
        Query t(c.db(), "select IDENT from TROCA where COD_CUPOM = :N");
        t.bind(":N", alvo.coo).exec();
        while (t.next())
            pedida.vouchersAntes.insert(QString::fromStdString(t.texto("IDENT")).trimmed().toStdString());
    }
    {
        Query q(c.db(), "select VALOR_TOTAL from CUPOM where NUMERO = :N and CANCELADO = 0");
        q.bind(":N", alvo.coo).exec();
        if (q.next())
            pedida.valorTotal = Cents(q.real("VALOR_TOTAL"));
    }
    pedida.pagos = ValoresPagosNoDiario(alvo.coo, c.casas, pedida.valorTotal);
    const uint64_t marcas = r();
    bool listou = false;
    // The window opens modal inside the Enter: it is answered once it shows (a few tries at most).
    QTimer janela;
    int tentativas = 0;
    QObject::connect(&janela, &QTimer::timeout, [&] {
        auto *j = qobject_cast<orders::Tfrmvenda_troca *>(QApplication::activeModalWidget());
        if (!j) {
            if (++tentativas > 50)
                janela.stop();
            return;
        }
        janela.stop();
        listou = true;
        QApplication::setActiveWindow(j);
        [[maybe_unused]] const bool ativa = QTest::qWaitForWindowActive(j);
        QTableWidget *g = j->grid_venda;
        // The window lists what the customer still holds of each line (QT, ten-thousandths), as the
        // cashier's account has it: another list is a violation.
        std::map<int, long long> listados;
        for (int l = 0; l < g->rowCount(); ++l)
            listados[g->item(l, 0)->data(Qt::UserRole).toInt()] =
                g->item(l, 3)->data(Qt::UserRole).toLongLong();
        std::map<int, long long> vivos;
        for (const auto &[n, q] : retidos)
            vivos[n] = q * 10;
        if (listados != vivos || g->rowCount() == 0) {
            auto lista = [](const std::map<int, long long> &itens) {
                std::string t;
                for (const auto &[n, q] : itens)
                    t += " " + std::to_string(n) + "x" + std::to_string(q);
                return t.empty() ? std::string(" nenhum") : t;
            };
            TrocaAMaoAceita() = Violacao{
                "11 troca", "janela da troca do CUPOM " + alvo.coo + " lista os itens" + lista(listados),
                "itens retidos pelo cliente (item x décimos de milésimo)" + lista(vivos)};
            QTest::keyClick(j, Qt::Key_Escape);
            return;
        }
        for (int l = 0; l < g->rowCount(); ++l)
            if ((marcas >> l & 1) != 0 || (l == g->rowCount() - 1 && pedida.devolvidos.empty())) {
                g->setCurrentCell(l, 1);
                const int item = g->item(l, 0)->data(Qt::UserRole).toInt();
                const long long retida = retidos.at(item), vendida = pedida.vendidas[item];
                long long n = retida;
                // Now and then F3 and a number of units: a line sold by weight or with one unit left goes
                // back whole without asking.
                if ((marcas >> (l + 24) & 1) != 0) {
                    if (vendida % 1000 == 0 && retida / 1000 > 1) {
                        const long long k =
                            1 + static_cast<long long>((marcas >> 40) % static_cast<uint64_t>(retida / 1000));
                        c.tela->dialogos->entradas = {std::to_string(k)};
                        n = k * 1000;
                    }
                    QTest::keyClick(j, Qt::Key_F3);
                    c.tela->dialogos->entradas.clear();
                } else
                    QTest::keyClick(g, Qt::Key_Space);
                pedida.devolvidos.insert(item);
                pedida.devolvendo[item] = n;
                pedida.centavos += CentavosDevolvidos(pedida.pagos[item], vendida, pedida.antes[item], n);
            }
        TrocaDoPasso() = pedida;
        // The voucher's print is not the ledger's: it goes nowhere.
        j->Destino = [](const platform::report::Report &) {};
        QTest::keyClick(j, Qt::Key_F2);
        if (j->isVisible())
            QTest::keyClick(j, Qt::Key_Escape);
    });
    c.barra();
    c.tecla(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    if (!c.frm().pn_numero_cupom->isVisible())
        return;
    c.digita(alvo.digitado);
    janela.start(10);
    c.tecla(Qt::Key_Return);
    janela.stop();
    if (!listou)
        livro::Anotar("troca_sem_janela " + alvo.coo);
    c.sossegar();
    if (!TrocaDoPasso())
        return;
    std::string ident;
    Query t(c.db(), "select IDENT from TROCA where COD_CUPOM = :N");
    t.bind(":N", alvo.coo).exec();
    while (t.next() && ident.empty())
        if (const auto i = QString::fromStdString(t.texto("IDENT")).trimmed().toStdString();
            !pedida.vouchersAntes.count(i))
            ident = i;
    if (ident.empty())
        return; // refused: the check says whether it had to be
    std::string itens;
    for (const auto &[n, q] : pedida.devolvendo)
        itens += std::to_string(n) + ":" + std::to_string(q) + ",";
    livro::Anotar("troca " + alvo.coo + " " + ident + " " + std::to_string(pedida.centavos) + " " + itens);
}

// Whether the voucher is still the customer's by the cashier's account: no recorded sale took it, and its
// exchanged sale was not cancelled (which voids it).
bool VoucherEmAberto(Caixa &c, const TrocaNoDiario &v, const LeituraTrocas &t) {
    bool cancelado = false;
    if (!CupomQueResgatou(c, v.ident, t, v.centavos, &cancelado).empty() && !cancelado)
        return false;
    Query x(c.db(), "select CANCELADO from CUPOM where NUMERO = :N");
    x.bind(":N", v.coo).exec();
    return !(x.next() && x.inteiro("CANCELADO") != 0);
}

// The vouchers not redeemed, each worth less than the open coupon's amount to pay.
std::vector<TrocaNoDiario> VouchersParaOCupom(Caixa &c) {
    std::vector<TrocaNoDiario> r;
    if (!c.aberto() || c.modelo.coo != c.s().cupomAberto.numero || c.modelo.envio)
        return r;
    const long long pagar = livro::AbrePainel(c.modelo).pagar / livro::kCentavo;
    const LeituraTrocas t = LerTrocas();
    for (const auto &v : t.trocas)
        if (v.centavos < pagar && VoucherEmAberto(c, v, t))
            r.push_back(v);
    return r;
}

// The voucher the coupon holds by the journal: the last one read into it, unless an F3 dropped it since.
std::string VoucherDoCupom(const std::string &coo) {
    const LeituraTrocas t = LerTrocas();
    const auto d = t.doCupom.find(coo);
    return d == t.doCupom.end() ? std::string() : d->second;
}

// A voucher typed wrong: one spent (redeemed or voided) or one the till never issued. The till refuses it
// ("Voucher não encontrado ou já resgatado."): no panel opens, and the coupon keeps the voucher it held.
void VoucherErrado(Caixa &c, Rng &r) {
    std::string ident;
    if (Entre(r, 0, 1) == 0) {
        std::vector<std::string> gastos;
        Query q(c.db(), "select IDENT from TROCA where DATA_RESGATE is not null");
        q.exec();
        while (q.next())
            gastos.push_back(QString::fromStdString(q.texto("IDENT")).trimmed().toStdString());
        if (!gastos.empty())
            ident = gastos[static_cast<size_t>(Entre(r, 0, static_cast<int>(gastos.size()) - 1))];
    }
    while (ident.empty()) {
        for (ident = "9"; ident.size() < 12;)
            ident += static_cast<char>('0' + Entre(r, 0, 9));
        Query q(c.db(), "select count(*) from TROCA where IDENT = :I");
        q.bind(":I", ident).exec();
        if (q.next() && q.value(0).toInt() > 0)
            ident.clear();
    }
    const std::string antes = c.s().cupomAberto.voucherTroca;
    c.barra();
    c.tecla(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    if (!c.frm().pn_voucher_troca->isVisible())
        return;
    livro::Anotar("voucher_errado " + ident + " " + c.s().cupomAberto.numero);
    c.digita(ident);
    c.tecla(Qt::Key_Return);
    if (c.painel() || c.s().cupomAberto.voucherTroca != antes)
        TrocaAMaoAceita() =
            Violacao{"11 troca", "voucher " + ident + " gasto ou desconhecido digitado",
                     "aceito: " + std::string(c.painel() ? "painel aberto, " : "") + "cupom com o voucher '" +
                         c.s().cupomAberto.voucherTroca + "' (antes '" + antes + "')"};
    c.sossegar();
}

void Voucher(Caixa &c, Rng &r) {
    if (Entre(r, 0, 5) == 0) {
        VoucherErrado(c, r);
        return;
    }
    const auto vouchers = VouchersParaOCupom(c);
    if (vouchers.empty())
        return;
    const TrocaNoDiario v = vouchers[static_cast<size_t>(Entre(r, 0, static_cast<int>(vouchers.size()) - 1))];
    c.barra();
    c.tecla(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    if (!c.frm().pn_voucher_troca->isVisible())
        return;
    const std::string coo = c.s().cupomAberto.numero;
    c.digita(v.ident);
    c.tecla(Qt::Key_Return);
    if (c.s().cupomAberto.voucherTroca != v.ident) {
        TrocaAMaoAceita() = Violacao{"11 troca",
                                     "voucher " + v.ident + " de " + Reais(v.centavos) +
                                         " em aberto digitado no cupom " + coo,
                                     "recusado: " + c.s().TextoDisplay};
        return;
    }
    livro::Anotar("voucher " + v.ident + " " + coo);
    // A stop before CONFIRMAR: the resumed coupon keeps the voucher.
    if (Entre(r, 0, 3) == 0) {
        livro::Anotar("voucher_queda " + coo);
        ::kill(::getpid(), SIGKILL);
    }
}

// Called as the model opens the coupon's panel (F3, or the voucher read): the voucher the coupon holds is
// its first payment, unless it is no longer open or is worth more than the amount to pay (the panel then
// drops it). The panel must show just that: TROCA of the voucher's value in form 1, or no TROCA. A coupon
// whose document or cards hold its payments keeps those.
void VoucherNoPainel(Caixa &c, livro::PainelModelo &p) {
    const std::string &coo = c.modelo.coo;
    if (!p.formas.empty() || ((c.s().CupomPresoAoDocumento() || CartaoCobrado(c, coo)) && c.modelo.envio))
        return;
    const std::string ident = VoucherDoCupom(coo);
    std::optional<long long> esperado; // cents
    if (!ident.empty()) {
        const LeituraTrocas t = LerTrocas();
        const auto v =
            std::find_if(t.trocas.begin(), t.trocas.end(), [&](auto &x) { return x.ident == ident; });
        if (v != t.trocas.end() && VoucherEmAberto(c, *v, t) && v->centavos * livro::kCentavo <= p.pagar)
            esperado = v->centavos;
        else
            livro::Anotar("voucher_solto " + coo);
    }
    if (esperado)
        p.formas.emplace_back(sale::kFormaTroca, *esperado * livro::kCentavo);
    const auto &sp = c.s().fechamento.painel;
    const long long mostrado = sp.NomeForma(1) == sale::kFormaTroca ? Cents(sp.Forma(1).Valor) : 0;
    if (mostrado != esperado.value_or(0))
        TrocaAMaoAceita() =
            Violacao{"11 troca",
                     "cupom " + coo +
                         (esperado ? " com o voucher " + ident + " de " + Reais(*esperado) : " sem voucher") +
                         ": painel aberto",
                     "forma 1 do painel: " + sp.NomeForma(1) + " " + Reais(Cents(sp.Forma(1).Valor))};
}

// "troca_a_mao": in the panel, the cashier chooses TROCA by hand. Without a voucher the panel refuses it
// (no amount is taken as TROCA: the form shows again what it showed); with the coupon's voucher as its first
// payment, an amount typed over it goes back to the voucher's value. The model's payments stay as they were.
void TrocaAMao(Caixa &c, Rng &r) {
    auto &painel = c.s().fechamento.painel;
    std::optional<long long> voucher; // the voucher the model's panel holds (cents)
    for (const auto &[forma, valor] : c.modelo.painel->formas)
        if (forma == sale::kFormaTroca)
            voucher = valor / livro::kCentavo;
    const bool noModelo = voucher.has_value();
    // A voucher the coupon holds though its panel's payments started again (a discount typed): TROCA by hand
    // is then that voucher, for its value.
    if (!voucher)
        if (const std::string ident = VoucherDoCupom(c.modelo.coo); !ident.empty()) {
            const LeituraTrocas t = LerTrocas();
            for (const auto &v : t.trocas)
                if (v.ident == ident)
                    voucher = v.centavos;
        }
    int n = 0;
    if (noModelo) {
        if (painel.NomeForma(1) != sale::kFormaTroca)
            return;
    } else {
        // The form the cashier pays next, as the payment goes on.
        n = static_cast<int>(c.modelo.painel->formas.size());
        if (n >= 3 || !c.pf().cb_forma[n]->isVisible())
            return;
    }
    QComboBox *cb = c.pf().cb_forma[n];
    cb->setFocus();
    if (c.tela->foco() != static_cast<QWidget *>(cb))
        return;
    c.tecla(Qt::Key_Home);
    for (int i = 0; i < cb->count() && cb->currentText() != sale::kFormaTroca; ++i)
        c.tecla(Qt::Key_Down);
    if (cb->currentText() != sale::kFormaTroca)
        return;
    c.tecla(Qt::Key_Return);
    ParcelaUnica(c, n);
    const std::string o = "TROCA escolhida à mão na forma " + std::to_string(n + 1);
    if (c.tela->foco() == static_cast<QWidget *>(c.pf().ed_forma[n])) {
        const long long base = voucher ? *voucher : Cents(painel.TotalPagar);
        const long long valor = base + Entre(r, 1, 3000);
        c.digita(Reais(valor));
        c.tecla(Qt::Key_Return);
        if (!voucher && painel.NomeForma(n + 1) == sale::kFormaTroca &&
            painel.Forma(n + 1).Valor > base::Currency() &&
            c.tela->foco() != static_cast<QWidget *>(c.pf().ed_forma[n]))
            TrocaAMaoAceita() = Violacao{"11 troca", o + " sem voucher, " + Reais(valor),
                                         "aceita: TROCA " + Reais(Cents(painel.Forma(n + 1).Valor))};
        else if (voucher && painel.NomeForma(n + 1) == sale::kFormaTroca &&
                 Cents(painel.Forma(n + 1).Valor) != *voucher)
            TrocaAMaoAceita() =
                Violacao{"11 troca", o + " acima do voucher (" + Reais(*voucher) + "): " + Reais(valor),
                         "TROCA " + Reais(Cents(painel.Forma(n + 1).Valor))};
        else if (voucher && !noModelo && painel.NomeForma(n + 1) == sale::kFormaTroca &&
                 c.tela->foco() != static_cast<QWidget *>(c.pf().ed_forma[n]))
            c.modelo.painel->formas.emplace_back(sale::kFormaTroca, *voucher * livro::kCentavo);
    } else if (!voucher && painel.NomeForma(n + 1) == sale::kFormaTroca &&
               painel.Forma(n + 1).Valor > base::Currency())
        TrocaAMaoAceita() = Violacao{"11 troca", o + " sem voucher",
                                     "aceita: TROCA " + Reais(Cents(painel.Forma(n + 1).Valor))};
    livro::Anotar("troca_a_mao " + c.modelo.coo + " " + (voucher ? "voucher" : "sem"));
}

bool PodeTrocaAMao(Caixa &c) {
    return NoPainel(c) && c.modelo.painel && c.modelo.coo == c.s().cupomAberto.numero && !c.modelo.envio &&
           c.s().fechamento.painel.IndiceForma(sale::kFormaTroca) >= 0;
}

bool PodeTrocar(Caixa &c) {
    return SemCupom(c) && c.s().cupomAberto.importacao != zv::sale::TipoImportacao::Mesa;
}
bool PodeVoucher(Caixa &c) {
    return ComCupom(c) && !c.painel();
}
// The free till's last sale was exchanged and its voucher is still open: F4 cancels it ("cancela_ultimo").
bool PodeCancelarTrocado(Caixa &c) {
    if (!SemCupom(c) || c.sem.count("cancela_ultimo"))
        return false;
    Query q(c.db(),
            "select count(*) from CUPOM c join TROCA t on t.COD_CUPOM = c.NUMERO where c.NUMERO = :N and "
            "c.CANCELADO = 0 and t.DATA_RESGATE is null");
    q.bind(":N", UltimoCupomDoCaixa(c)).exec();
    return q.next() && q.value(0).toInt() > 0;
}
void CancelaTrocado(Caixa &c, Rng &r) {
    CancelaCupom(c, r);
}
// The free till's last sale was paid with a voucher: F4 cancels it ("cancela_ultimo") and gives the voucher
// back.
bool PodeCancelarPagoComVoucher(Caixa &c) {
    if (!SemCupom(c) || c.sem.count("cancela_ultimo"))
        return false;
    Query q(c.db(),
            "select count(*) from CUPOM c join TROCA t on t.CUPOM_RESGATE = c.CODIGO where c.NUMERO = :N "
            "and c.CANCELADO = 0 and t.VALOR_FINAL > 0");
    q.bind(":N", UltimoCupomDoCaixa(c)).exec();
    return q.next() && q.value(0).toInt() > 0;
}
constexpr Acao kAcoesTroca[] = {
    {"troca", 100, PodeTrocar, Troca},
    {"voucher", 120, PodeVoucher, Voucher},
    {"troca_a_mao", 40, PodeTrocaAMao, TrocaAMao},
    {"cancela_trocado", 150, PodeCancelarTrocado, CancelaTrocado},
    {"cancela_pago_com_voucher", 150, PodeCancelarPagoComVoucher, CancelaTrocado}};

// This step's exchange or voucher (in a thousand steps where it can be done), or none.
const Acao *TrocaSorteada(Caixa &c) {
    Rng r = livro::Sorteio(c.semente, c.passo, 31);
    for (const auto &a : kAcoesTroca) {
        if (c.sem.count(a.nome) || Entre(r, 0, 999) >= a.peso || !a.pode(c) || Finalizando(c, a))
            continue;
        if (std::string(a.nome) == "troca"     ? CuponsTrocaveis(c).empty()
            : std::string(a.nome) == "voucher" ? VouchersParaOCupom(c).empty()
                                               : false)
            continue;
        // F4 of the exchanged sale is the till's own F4 of its last coupon, as every check knows it.
        if (std::string(a.nome) == "cancela_trocado" || std::string(a.nome) == "cancela_pago_com_voucher")
            for (const auto &f4 : kAcoes)
                if (std::string(f4.nome) == "cancela_ultimo")
                    return &f4;
        return &a;
    }
    return nullptr;
}

Resultado InvarianteTrocas(Caixa &c) {
    const std::string inv = "11 troca";
    if (auto v = std::exchange(TrocaAMaoAceita(), std::nullopt))
        return v;
    if (auto pedida = std::exchange(TrocaDoPasso(), std::nullopt)) {
        const std::string n = "CUPOM " + pedida->coo;
        Query q(c.db(), "select CODIGO, CANCELADO, VALOR_TOTAL from CUPOM where NUMERO = :N");
        q.bind(":N", pedida->coo).exec();
        if (!q.next())
            return Violacao{inv, n + " trocado", "nenhum CUPOM com o número"};
        // The exchange's own TROCA row: the one the coupon did not have before.
        Query t(c.db(), "select IDENT, VALOR, DATA_RESGATE from TROCA where COD_CUPOM = :N");
        t.bind(":N", pedida->coo).exec();
        bool trocado = false;
        long long somaVouchers = 0;
        std::optional<long long> valorNovo;
        bool resgatadoNovo = false;
        while (t.next()) {
            somaVouchers += Cents(t.real("VALOR"));
            if (pedida->vouchersAntes.count(QString::fromStdString(t.texto("IDENT")).trimmed().toStdString()))
                continue;
            if (trocado)
                return Violacao{inv, n + ": uma troca", "mais de uma linha TROCA nova"};
            trocado = true;
            valorNovo = Cents(t.real("VALOR"));
            resgatadoNovo = !t.value("DATA_RESGATE").isNull();
        }
        if (q.inteiro("CANCELADO") != 0)
            return Violacao{inv, n + " com itens devolvidos por um voucher",
                            n + ".CANCELADO = " + q.texto("CANCELADO") + " (a venda deixou de ser venda)"};
        if (auto v = Difere(inv, n + ".VALOR_TOTAL depois da troca", Cents(q.real("VALOR_TOTAL")), "vendido",
                            pedida->valorTotal))
            return v;
        // Each line: QTDE_TROCADA what went back so far, CANCELADO only once all of it went back.
        bool tudoDevolvido = true;
        Query i(c.db(), "select ITEM, CANCELADO, QTDE_TROCADA from CUPOM_ITEM where COD_CUPOM = :C");
        i.bind(":C", q.texto("CODIGO")).exec();
        while (i.next()) {
            const int item = static_cast<int>(i.inteiro("ITEM"));
            if (!pedida->vivos.count(item))
                continue;
            const long long devolvida =
                pedida->antes[item] +
                (trocado && pedida->devolvendo.count(item) ? pedida->devolvendo[item] : 0);
            const int esperado = devolvida >= pedida->vendidas[item] ? 1 : 0;
            tudoDevolvido = tudoDevolvido && esperado;
            if (i.inteiro("CANCELADO") != esperado)
                return Violacao{
                    inv, n + " item " + std::to_string(item) + ".CANCELADO = " + i.texto("CANCELADO"),
                    esperado ? "devolvido por inteiro nas trocas" : "o cliente ainda tem parte ou todo"};
            if (const long long lida = std::llround(i.real("QTDE_TROCADA") * 1000.0); lida != devolvida)
                return Violacao{
                    inv, n + " item " + std::to_string(item) + ".QTDE_TROCADA = " + i.texto("QTDE_TROCADA"),
                    "devolvido até aqui " + std::to_string(devolvida) + " milésimos"};
        }
        if (!trocado)
            return Violacao{inv, n + ": itens marcados e F2", "nenhuma linha TROCA"};
        if (auto v =
                Difere(inv, "TROCA do " + n + ".VALOR", *valorNovo, "itens devolvidos", pedida->centavos))
            return v;
        if (resgatadoNovo)
            return Violacao{inv, "TROCA do " + n + " resgatada", "voucher recém-emitido"};
        // All given back: the coupon's vouchers together are what it was sold for.
        if (tudoDevolvido)
            if (auto v = Difere(inv, "soma das TROCA do " + n + " (tudo devolvido)", somaVouchers,
                                n + ".VALOR_TOTAL", pedida->valorTotal))
                return v;
    }
    // Each voucher is owed until a recorded sale took it.
    const LeituraTrocas lidas = LerTrocas();
    for (const auto &v : lidas.trocas) {
        Query t(c.db(), "select VALOR, DATA_RESGATE from TROCA where IDENT = :I");
        t.bind(":I", v.ident).exec();
        if (!t.next())
            return Violacao{inv, "voucher " + v.ident + " do cupom " + v.coo, "nenhuma linha TROCA"};
        if (auto e = Difere(inv, "voucher " + v.ident + ".VALOR", Cents(t.real("VALOR")), "itens devolvidos",
                            v.centavos))
            return e;
        bool cancelado = false;
        const std::string resgate = CupomQueResgatou(c, v.ident, lidas, v.centavos, &cancelado);
        const bool resgatado = !t.value("DATA_RESGATE").isNull();
        // The exchanged sale cancelled since (F4): the whole sale was given back, its voucher voided with
        // it (worth nothing), unless a live sale had taken it, and then F4 had to be refused.
        Query x(c.db(), "select CANCELADO from CUPOM where NUMERO = :N");
        x.bind(":N", v.coo).exec();
        const bool trocadoCancelado = x.next() && x.inteiro("CANCELADO") != 0;
        if (trocadoCancelado) {
            if (!resgate.empty() && !cancelado)
                return Violacao{inv, "CUPOM " + v.coo + " cancelado depois da troca",
                                "seu voucher " + v.ident + " tomado como TROCA pela venda viva " + resgate};
            if (!resgatado)
                return Violacao{inv, "voucher " + v.ident + " aberto",
                                "CUPOM " + v.coo + " da troca cancelado (o voucher vale nada)"};
            continue;
        }
        // A sale that took it and was cancelled since gave it back: open again.
        const bool esperado = !resgate.empty() && !cancelado;
        if (resgatado != esperado)
            return Violacao{inv,
                            "voucher " + v.ident + (resgatado ? " resgatado" : " não resgatado") + " (TROCA)",
                            resgate.empty() ? "nenhuma venda gravada o tomou como TROCA"
                            : cancelado     ? "a venda " + resgate + " que o tomou foi cancelada (devolvido)"
                                            : "tomado como TROCA pela venda " + resgate};
    }
    return std::nullopt;
}
