// Receivables received at the till: part of livro_caixa.cpp, included before the closing's checks (5 and
// 9), which count what the receipts brought, where the till, its clock and the back office are known.
//
// "recebimento": on the free till of a single-till run, Ctrl+B; the receivables window opens on the back
// office. The cashier types the ledger's customer (its code or its name), Enter, ticks one open title
// (paid whole or in part) or several (paid whole), F2, types the amount in cash, by card or both, and
// presses "Gravar". The harness lays the customer's titles out itself, due years ahead (no interest),
// whenever fewer than three are open: "titulo <code> <cents>". Now and then the cashier takes more cash than
// is due: the window asks whether the difference is the customer's credit; No gives the change back (the
// drawer keeps what was due), Yes keeps it on the single title paid, left open below zero; a credit left so
// is then ticked with other titles and the rest paid exactly. The store's receipts totalizer
// (CONFIG.TOTALIZADOR_NF_RECEBIMENTO) is set on odd receipts and empty on even ones: the rows name their
// means either way. The receipt is noted before "Gravar": "receb_pendente <n> <operator> <moment> <cash>
// <card> <title>=<cents>,... [troco=<cents>] [credito=<cents>] [totalizador=<RC or ->]" (the amounts the
// cashier typed, in cents, and what each title is paid, a credit ticked paying below zero; the moment the
// till's clock), and settled after it, or at the next start when a kill
// cut it, by what the back office holds of its titles: "receb_acerto <n> gravado|ausente". One receipt in
// four is killed (SIGKILL) on the way: before "Gravar", as the first copy of the receipt's template prints,
// or as the raw receipt's first line prints: "receb_queda <n> <where>".
//
// 12. The receivables. Each title the harness laid out is what the recorded receipts made of it: paid
// their parts, open the rest (settled once nothing is left), its receipt rows paying those parts; a
// receipt is recorded once or not at all. The till holds, of the receipts' totalizer, one row per means of
// each recorded receipt at what came in by that means and nothing of a receipt not recorded. The closing's
// kinds and its cash (checks 5 and 9) move by each recorded receipt's means, in its operator's period.

bool SemCupom(Caixa &c);

// The ledger's customer of the back office.
constexpr const char *kClienteLivro = "000090";
constexpr const char *kNomeClienteLivro = "CLIENTE DO LIVRO";

struct RecebimentoLivro {
    int operador = 0;
    QDateTime quando;
    long long dinheiro = 0, cartao = 0;
    long long troco = 0, credito = 0; // the change given back out of the cash; the overpayment kept
    std::vector<std::pair<std::string, long long>> partes; // title -> cents paid to it
    // A credit ticked with other titles: the receipt rows of such a receipt share its pool in the list's
    // order, not title by title.
    bool usaCredito() const {
        return std::any_of(partes.begin(), partes.end(), [](const auto &p) { return p.second < 0; });
    }
    enum Estado { Pendente, Gravado, Ausente } estado = Pendente;
};
struct LeituraRecebimentos {
    size_t lidas = 0;
    std::vector<std::pair<std::string, long long>> titulos; // code -> its amount, as laid out
    std::map<int, RecebimentoLivro> recebimentos;
};
LeituraRecebimentos &LerRecebimentos() {
    static LeituraRecebimentos g;
    const auto &d = Diario();
    for (; g.lidas < d.size(); ++g.lidas) {
        std::istringstream e(d[g.lidas]);
        std::string tipo;
        e >> tipo;
        if (tipo == "titulo") {
            std::string codigo;
            long long valor = 0;
            e >> codigo >> valor;
            g.titulos.emplace_back(codigo, valor);
        } else if (tipo == "receb_pendente") {
            int n = 0;
            std::string quando, partes;
            RecebimentoLivro r;
            e >> n >> r.operador >> quando >> r.dinheiro >> r.cartao >> partes;
            r.quando = QDateTime::fromString(QString::fromStdString(quando), Qt::ISODate);
            std::istringstream p(partes);
            for (std::string par; std::getline(p, par, ',');)
                if (const auto igual = par.find('='); igual != std::string::npos)
                    r.partes.emplace_back(par.substr(0, igual), std::stoll(par.substr(igual + 1)));
            for (std::string extra; e >> extra;) {
                const auto igual = extra.find('=');
                if (igual == std::string::npos)
                    continue;
                const std::string nome = extra.substr(0, igual), valor = extra.substr(igual + 1);
                if (nome == "troco")
                    r.troco = std::stoll(valor);
                else if (nome == "credito")
                    r.credito = std::stoll(valor);
            }
            g.recebimentos[n] = r;
        } else if (tipo == "receb_acerto") {
            int n = 0;
            std::string como;
            e >> n >> como;
            g.recebimentos[n].estado =
                como == "gravado" ? RecebimentoLivro::Gravado : RecebimentoLivro::Ausente;
        }
    }
    return g;
}

// A title as the recorded receipts left it: paid, open (a cent left settles it, as the window settles it;
// below zero it is the customer's credit, open) and its situation (1 open, 2 settled).
struct TituloModelo {
    long long pago = 0, atual = 0;
    int situacao = 1;
};
std::map<std::string, TituloModelo> TitulosDoModelo(int semEste = -1) {
    const auto &g = LerRecebimentos();
    std::map<std::string, TituloModelo> r;
    for (const auto &[codigo, valor] : g.titulos)
        r[codigo].atual = valor;
    for (const auto &[n, rec] : g.recebimentos)
        if (rec.estado == RecebimentoLivro::Gravado && n != semEste)
            for (const auto &[codigo, parte] : rec.partes) {
                r[codigo].pago += parte;
                r[codigo].atual -= parte;
            }
    for (auto &[codigo, t] : r)
        if (std::llabs(t.atual) < 2) {
            t.atual = 0;
            t.situacao = 2;
        }
    return r;
}

// Adds what the recorded receipts brought in the period to the closing's kinds (cash 0, card 2), by their
// operator's and moment; returns the whole.
template <typename Dentro> long long SomarRecebimentos(std::array<long long, 11> &porTipo, Dentro dentro) {
    long long soma = 0;
    for (const auto &[n, rec] : LerRecebimentos().recebimentos)
        if (rec.estado == RecebimentoLivro::Gravado && dentro(rec.quando, rec.operador)) {
            porTipo[0] += rec.dinheiro - rec.troco;
            porTipo[2] += rec.cartao;
            soma += rec.dinheiro - rec.troco + rec.cartao;
        }
    return soma;
}

std::string CodigoCaixaRetaguarda(Caixa &c) {
    return app::CompletaZeros(std::to_string(c.s().modulo().CodCaixa), 6);
}

// The customer, the till's session open in the back office, and open titles enough to choose from.
void PrepararTitulos(Caixa &c, platform::db::Conexao &r, Rng &sorteio) {
    {
        Query q(r, "select count(*) from c000007 where codigo = :c");
        q.bind(":c", std::string(kClienteLivro)).exec();
        if (!q.next() || q.value(0).toInt() == 0)
            test::InserirCliente(r, {.codigo = kClienteLivro, .nome = kNomeClienteLivro});
    }
    {
        Query q(r, "select count(*) from c000045 where codigo = :c");
        q.bind(":c", CodigoCaixaRetaguarda(c)).exec();
        if (!q.next() || q.value(0).toInt() == 0)
            test::InserirCaixaRetaguarda(r, CodigoCaixaRetaguarda(c), 1,
                                         PrimeiroDia().toString(Qt::ISODate).toStdString());
    }
    long abertos = 0;
    for (const auto &[codigo, t] : TitulosDoModelo())
        abertos += t.situacao == 1 && t.atual > 0;
    for (size_t n = LerRecebimentos().titulos.size(); abertos < 3; ++abertos) {
        ++n;
        const std::string codigo = "9" + app::CompletaZeros(std::to_string(n), 5) + "/01";
        const long long valor = Entre(sorteio, 500, 30000);
        test::InserirTitulo(
            r, {.codigo = codigo,
                .codcliente = kClienteLivro,
                .documento = "LIVRO " + std::to_string(n),
                .data_emissao = PrimeiroDia().toString(Qt::ISODate).toStdString(),
                .data_vencimento = PrimeiroDia().addYears(10).toString(Qt::ISODate).toStdString(),
                .valor_original = static_cast<double>(valor) / 100,
                .valor_atual = static_cast<double>(valor) / 100});
        livro::Anotar("titulo " + codigo + " " + std::to_string(valor));
        LerRecebimentos();
    }
}

// The receipt a kill may have cut: settled by what the back office holds of its titles (every title paid
// its part: recorded; none: not recorded).
void AcertarRecebimento(Caixa &) {
    auto &g = LerRecebimentos();
    if (g.recebimentos.empty() || g.recebimentos.rbegin()->second.estado != RecebimentoLivro::Pendente)
        return;
    const int n = g.recebimentos.rbegin()->first;
    auto *r = Retaguarda();
    if (!r)
        return;
    const auto antes = TitulosDoModelo(n);
    bool algum = false;
    for (const auto &[codigo, parte] : g.recebimentos.rbegin()->second.partes) {
        Query q(*r, "select valor_pago from c000049 where codigo = :c");
        q.bind(":c", codigo).exec();
        const long long pago = q.next() ? Cents(q.real("valor_pago")) : 0;
        algum = algum || pago != antes.at(codigo).pago;
    }
    livro::Anotar("receb_acerto " + std::to_string(n) + (algum ? " gravado" : " ausente"));
    LerRecebimentos();
}

// The program's messages while the receivables windows are open: on an overpayment the credit question,
// answered as the cashier chose, and the change shown (at the amount the harness computed); any other is
// noted and answered No (none is expected of the receipts the cashier makes).
struct DialogosRecebimento : platform::ui::DriverDialogos {
    std::vector<std::string> vistos;
    long long sobra = 0; // the cash over what is due
    bool credito = false;
    bool perguntou = false;
    std::optional<bool> Responder(const platform::ui::InfoDialogo &info) override {
        if (sobra > 0 && !perguntou && info.texto == "A diferença será lançada como crédito?") {
            perguntou = true;
            return credito;
        }
        if (sobra > 0 && perguntou && !credito && info.texto.starts_with("T R O C O") &&
            info.texto.ends_with(Reais(sobra)))
            return true;
        vistos.push_back(info.texto);
        return false;
    }
};

// A message the receipt met, with the receipt's number: checked once after the step.
std::optional<std::pair<int, std::string>> &MensagemDoRecebimento() {
    static std::optional<std::pair<int, std::string>> m;
    return m;
}

void Recebimento(Caixa &c, Rng &) {
    auto *ret = Retaguarda();
    if (!ret)
        return;
    Rng sorteio = livro::Sorteio(c.semente, c.passo, 53);
    try {
        PrepararTitulos(c, *ret, sorteio);
    } catch (const std::exception &e) {
        std::cout << "retaguarda: " << e.what() << std::endl;
        return;
    }
    // The titles chosen, by their code: one, paid whole or in part, or two or more, paid whole; a credit the
    // customer holds ticked with the other titles (their rest paid exactly), or a title paid over in cash,
    // the difference given back or kept as the customer's credit.
    std::vector<std::pair<std::string, long long>> abertos, devidos, creditos;
    for (const auto &[codigo, t] : TitulosDoModelo())
        if (t.situacao == 1) {
            abertos.emplace_back(codigo, t.atual);
            (t.atual > 0 ? devidos : creditos).emplace_back(codigo, t.atual);
        }
    // In turn, by the receipt's number: what is due, change, a credit left, a credit taken (change while
    // the customer holds none).
    Rng modo = livro::Sorteio(c.semente, c.passo, 59);
    enum { Devido, Troco, Credito, UsaCredito } como = Devido;
    switch (LerRecebimentos().recebimentos.size() % 4) {
    case 1:
        como = Troco;
        break;
    case 2:
        como = Credito;
        break;
    case 3:
        como = creditos.empty() ? Troco : UsaCredito;
        break;
    default:
        break;
    }
    std::vector<std::pair<std::string, long long>> partes;
    const bool varios =
        devidos.size() > 1 && (como == Troco ? Entre(modo, 0, 1) == 0 : Entre(sorteio, 0, 2) == 0);
    if (como == UsaCredito) {
        long long credito = 0;
        for (const auto &p : creditos)
            credito += p.second;
        partes = creditos;
        // Titles enough to leave something to pay once the credit is taken.
        for (const auto &d : devidos) {
            partes.push_back(d);
            credito += d.second;
            if (credito > 0 && Entre(modo, 0, 1) == 0)
                break;
        }
        if (credito <= 0)
            como = Devido, partes.clear();
    }
    if (como == UsaCredito) {
    } else if (devidos.empty()) {
        return;
    } else if (varios && como != Credito) {
        const uint64_t marcas = sorteio();
        for (size_t i = 0; i < devidos.size(); ++i)
            if ((marcas >> i & 1) != 0 || (i + 1 == devidos.size() && partes.size() < 2))
                partes.push_back(devidos[i]);
    } else {
        auto t = devidos[static_cast<size_t>(Entre(sorteio, 0, static_cast<int>(devidos.size()) - 1))];
        if (como == Devido && t.second > 3 && Entre(sorteio, 0, 1) == 0)
            t.second = Entre(sorteio, 1, static_cast<int>(t.second) - 2); // a part: two cents left at least
        partes.push_back(t);
    }
    long long total = 0;
    for (const auto &[codigo, parte] : partes)
        total += parte;
    long long dinheiro = total, cartao = 0;
    switch (Entre(sorteio, 0, 2)) {
    case 1:
        std::swap(dinheiro, cartao);
        break;
    case 2:
        if (total > 1) {
            dinheiro = Entre(sorteio, 1, static_cast<int>(total) - 1);
            cartao = total - dinheiro;
        }
        break;
    default:
        break;
    }
    // Cash over what is due: given back as change, or kept as credit on the single title paid.
    long long sobra = 0;
    if (como == Troco || como == Credito) {
        sobra = Entre(modo, 1, 5000);
        dinheiro += sobra;
        if (como == Credito)
            partes.front().second += sobra;
    }
    // The store's receipts totalizer, set on odd receipts and empty on even ones.
    const int numero = static_cast<int>(LerRecebimentos().recebimentos.size()) + 1;
    const bool comTotalizador = numero % 2 == 1;
    try {
        for (const auto &sql :
             livro::SqlTotalizadorRecebimento(comTotalizador ? livro::kTotalizadorRecebimento : ""))
            Query(c.db(), sql).exec();
    } catch (const std::exception &e) {
        std::cout << "totalizador: " << e.what() << std::endl;
        return;
    }
    c.s().modulo().TotalizadorRecebimento = comTotalizador ? livro::kTotalizadorRecebimento : "";
    c.s().modulo().NomeTotalizadorRecebimento = comTotalizador ? "RECEBIMENTO" : "";
    constexpr const char *kQuedas[] = {"antes", "comprovante", "recibo"};
    const std::string queda = Entre(sorteio, 0, 3) == 0 ? kQuedas[Entre(sorteio, 0, 2)] : "";
    const int n = static_cast<int>(LerRecebimentos().recebimentos.size()) + 1;
    auto cair = [&](const char *onde) {
        if (queda != onde)
            return;
        livro::Anotar("receb_queda " + std::to_string(n) + " " + onde);
        ::kill(::getpid(), SIGKILL);
    };

    // The receipt's rows dated by the till's clock, as its other rows are.
    const QDateTime agora = c.agora;
    c.ctx.ECF.Agora = [agora] {
        return base::CodificarDataHora(agora.date().year(), agora.date().month(), agora.date().day(),
                                       agora.time().hour(), agora.time().minute(), agora.time().second());
    };
    auto &ui = platform::ui::PlataformaUi::Instancia();
    platform::ui::DriverDialogos *anterior = ui.Driver();
    DialogosRecebimento dialogos;
    dialogos.sobra = sobra;
    dialogos.credito = como == Credito;
    ui.InstalarDriver(&dialogos);

    bool listou = false, pendente = false, fechou = false;
    std::string falta;
    QTimer janela, pagamento;
    int tentativas = 0, tentativasPgto = 0;
    QObject::connect(&pagamento, &QTimer::timeout, [&] {
        auto *p = qobject_cast<orders::Tfrmcontasreceber_pgto *>(QApplication::activeModalWidget());
        if (!p) {
            if (++tentativasPgto > 50)
                pagamento.stop();
            return;
        }
        pagamento.stop();
        QApplication::setActiveWindow(p);
        auto digitar = [](QLineEdit *campo, long long centavos) {
            campo->setFocus();
            campo->clear();
            if (centavos > 0)
                QTest::keyClicks(campo, QString::fromStdString(Reais(centavos)));
            QTest::keyClick(campo, Qt::Key_Tab);
        };
        digitar(p->rdinheiro, dinheiro);
        digitar(p->rcartao, cartao);
        std::string linha = "receb_pendente " + std::to_string(n) + " " +
                            std::to_string(c.s().principal().CodOperador) + " " +
                            agora.toString(Qt::ISODate).toStdString() + " " + std::to_string(dinheiro) + " " +
                            std::to_string(cartao) + " ";
        for (const auto &[codigo, parte] : partes)
            linha += codigo + "=" + std::to_string(parte) + ",";
        if (como == Troco)
            linha += " troco=" + std::to_string(sobra);
        if (como == Credito)
            linha += " credito=" + std::to_string(sobra);
        linha += std::string(" totalizador=") + (comTotalizador ? livro::kTotalizadorRecebimento : "-");
        livro::Anotar(linha);
        pendente = true;
        cair("antes");
        p->bgravar->click();
        fechou = !p->isVisible();
        if (p->isVisible())
            p->reject();
    });
    QObject::connect(&janela, &QTimer::timeout, [&] {
        auto *j = qobject_cast<orders::Tfrmcontasreceber *>(QApplication::activeModalWidget());
        if (!j) {
            if (++tentativas > 50)
                janela.stop();
            return;
        }
        janela.stop();
        listou = true;
        QApplication::setActiveWindow(j);
        bool primeira = true;
        j->DestinoComprovante = [&](const platform::report::Report &) {
            if (std::exchange(primeira, false))
                cair("comprovante");
        };
        bool primeiraLinha = true;
        j->ImprimeLinha = [&](const std::string &, const std::string &) {
            if (std::exchange(primeiraLinha, false))
                cair("recibo");
        };
        // The customer by its code or by its name.
        j->edit1->setFocus();
        j->edit1->setText(Entre(sorteio, 0, 1) ? QString::fromLatin1(kNomeClienteLivro)
                                               : QStringLiteral("90"));
        QTest::keyClick(j->edit1, Qt::Key_Return);
        // The list is the customer's open titles, as the model has them.
        std::set<std::string> listados, esperados;
        std::map<std::string, int> linhas;
        for (int l = 0; l < j->wwDBGrid1->rowCount(); ++l)
            for (int k = 0; k < j->wwDBGrid1->columnCount(); ++k)
                if (auto *i = j->wwDBGrid1->item(l, k);
                    i && i->text().contains('/') && i->text().size() == 9) {
                    listados.insert(i->text().toStdString());
                    linhas[i->text().toStdString()] = l;
                }
        for (const auto &[codigo, atual] : abertos)
            esperados.insert(codigo);
        if (listados != esperados) {
            falta = "a lista do cliente difere dos títulos em aberto do modelo (" +
                    std::to_string(listados.size()) + " listados, " + std::to_string(esperados.size()) +
                    " em aberto)";
        } else {
            j->wwDBGrid1->setFocus();
            for (const auto &[codigo, parte] : partes) {
                j->wwDBGrid1->setCurrentCell(linhas[codigo], 0);
                QTest::keyClick(j->wwDBGrid1, Qt::Key_Space);
            }
            pagamento.start(10);
            QTest::keyClick(j->wwDBGrid1, Qt::Key_F2);
            pagamento.stop();
        }
        for (int i = 0; i < 3 && j->isVisible(); ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : j, Qt::Key_Escape);
        if (j->isVisible())
            static_cast<QDialog *>(j)->done(QDialog::Rejected);
    });
    c.barra();
    janela.start(10);
    c.tecla(Qt::Key_B, Qt::ControlModifier);
    janela.stop();
    ui.InstalarDriver(anterior);
    c.ctx.ECF.Agora = base::DataHoraAtual;
    if (!listou)
        livro::Anotar("receb_sem_janela " + std::to_string(c.passo));
    if (!falta.empty())
        livro::Anotar("receb_lista " + falta);
    if (pendente) {
        AcertarRecebimento(c);
        const bool gravado = LerRecebimentos().recebimentos[n].estado == RecebimentoLivro::Gravado;
        if (!dialogos.vistos.empty())
            MensagemDoRecebimento() = {n, dialogos.vistos.front()};
        else if (fechou != gravado)
            MensagemDoRecebimento() = {n, fechou ? "a janela fechou no Gravar sem gravar"
                                                 : "gravado na retaguarda com a janela ainda aberta"};
    }
    // Back on the sale screen, as its window takes the keys again once the receivables' closes.
    QApplication::setActiveWindow(c.frm().window());
    [[maybe_unused]] const bool ativa = QTest::qWaitForWindowActive(c.frm().window());
    c.barra();
    c.sossegar();
}

bool PodeReceber(Caixa &c) {
    return SemCupom(c) && RaizOutroCaixa().empty() && Retaguarda() != nullptr;
}
constexpr Acao kAcaoRecebimento = {"recebimento", 80, PodeReceber, Recebimento};

// This step's receipt (in a thousand steps where it can be made), drawn on a channel of its own.
const Acao *RecebimentoSorteado(Caixa &c) {
    Rng r = livro::Sorteio(c.semente, c.passo, 53);
    if (c.sem.count(kAcaoRecebimento.nome) || Entre(r, 0, 999) >= kAcaoRecebimento.peso ||
        !kAcaoRecebimento.pode(c))
        return nullptr;
    return &kAcaoRecebimento;
}

Resultado InvarianteRecebimentos(Caixa &c) {
    const std::string inv = "12 recebimentos";
    if (auto m = std::exchange(MensagemDoRecebimento(), std::nullopt))
        return Violacao{inv, "recebimento " + std::to_string(m->first) + " digitado como a janela pede",
                        "\"" + m->second + "\""};
    const auto &g = LerRecebimentos();
    if (g.titulos.empty())
        return std::nullopt;
    // Counted again whenever the journal or the till's receipt rows moved.
    static std::string ultima;
    std::string chave = std::to_string(g.lidas);
    std::map<std::string, std::pair<long long, long long>> linhas; // means -> rows, cents
    {
        // The receipts' rows, under whatever totalizer the store had (none included).
        Query q(c.db(),
                "select MOTIVO, count(*), sum(VALOR) from NAO_FISCAL where ECF = :E and INDICE <> 'RG' "
                "group by MOTIVO");
        q.bind(":E", std::string("NAO FISCAL")).exec(); // the receipts' ECF column
        while (q.next()) {
            const std::string motivo = QString::fromStdString(q.texto("MOTIVO")).trimmed().toStdString();
            linhas[motivo] = {q.value(1).toLongLong(), Cents(q.value(2).toDouble())};
            chave += " " + motivo + " " + q.value(1).toString().toStdString() + " " +
                     q.value(2).toString().toStdString();
        }
    }
    if (chave == ultima && c.acao != "início")
        return std::nullopt;
    ultima = chave;
    std::map<std::string, std::pair<long long, long long>> esperadas;
    for (const auto &[n, rec] : g.recebimentos) {
        if (rec.estado != RecebimentoLivro::Gravado)
            continue;
        for (const auto &[motivo, valor] :
             {std::pair{"DINHEIRO", rec.dinheiro - rec.troco}, std::pair{"CARTAO", rec.cartao}})
            if (valor > 0) {
                ++esperadas[motivo].first;
                esperadas[motivo].second += valor;
            }
    }
    for (const auto &motivo : {"DINHEIRO", "CARTAO"}) {
        const auto e = esperadas[motivo], l = linhas[motivo];
        if (e.first != l.first)
            return Violacao{inv,
                            std::string("NAO_FISCAL do recebimento, ") + motivo + " = " +
                                std::to_string(l.first) + " linha(s)",
                            "recebimentos gravados na retaguarda com " + std::string(motivo) + " = " +
                                std::to_string(e.first)};
        if (auto v = Difere(inv, std::string("NAO_FISCAL do recebimento, ") + motivo, l.second,
                            "recebido em " + std::string(motivo) + " nos recebimentos gravados", e.second))
            return v;
    }
    for (const auto &[motivo, l] : linhas)
        if (motivo != "DINHEIRO" && motivo != "CARTAO")
            return Violacao{inv, "NAO_FISCAL do recebimento, " + motivo + " = " + Reais(l.second),
                            "nada recebido assim"};

    auto *r = Retaguarda();
    if (!r)
        return std::nullopt;
    const auto modelo = TitulosDoModelo();
    // What each title's receipt rows paid it, the change given back out of them; a receipt that took a
    // credit shares its pool over its rows in the list's order: its titles are judged on the titles alone.
    std::set<std::string> comCredito;
    for (const auto &[n, rec] : g.recebimentos)
        if (rec.estado == RecebimentoLivro::Gravado && rec.usaCredito())
            for (const auto &[codigo, parte] : rec.partes)
                comCredito.insert(codigo);
    std::map<std::string, long long> recebidos;
    {
        Query q(*r,
                "select codconta, sum(valor_pago - coalesce(troco, 0)) from c000050 where codcliente = :c "
                "group by codconta");
        q.bind(":c", std::string(kClienteLivro)).exec();
        while (q.next())
            recebidos[q.texto("codconta")] = Cents(q.value(1).toDouble());
    }
    for (const auto &[codigo, t] : modelo) {
        Query q(*r, "select valor_pago, valor_atual, situacao from c000049 where codigo = :c");
        q.bind(":c", codigo).exec();
        if (!q.next())
            return Violacao{inv, "título " + codigo, "ausente da retaguarda"};
        const std::string n = "título " + codigo;
        if (auto v = Difere(inv, n + ".valor_pago", Cents(q.real("valor_pago")),
                            "pago nos recebimentos gravados", t.pago))
            return v;
        if (auto v =
                Difere(inv, n + ".valor_atual", Cents(q.real("valor_atual")), "valor menos o pago", t.atual))
            return v;
        if (q.inteiro("situacao") != t.situacao)
            return Violacao{inv, n + ".situacao = " + q.texto("situacao"),
                            t.situacao == 2 ? "quitado (2)" : "em aberto (1)"};
        if (comCredito.count(codigo))
            continue;
        if (auto v = Difere(inv, n + ", c000050.valor_pago - troco", recebidos[codigo],
                            "pago nos recebimentos gravados", t.pago))
            return v;
    }
    return std::nullopt;
}
