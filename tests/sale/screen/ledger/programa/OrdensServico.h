// The service orders of the back office cancelled at the till: part of livro_caixa.cpp, included after its
// imports (Importacoes.h) and receipts (Recebimentos.h), where the till and the back office are known.
//
// "cancela_os": on the receipt-only till of a single-till run on MariaDB, now and then, the harness lays an
// open service order out in the back office (its services only, "os <code> <cents>"), and the cashier
// opens "Ordem de Serviço", selects it and presses F4; the supervisor gives the password (a supervisor of
// the step's own drawing) and the cancellation is confirmed. The order's coupon is printed and cancelled at
// once. Noted before F4, "os_cancela <code> <supervisor> <CUPOM rows>"; no stop is taken inside it.
//
// 13. A service order cancelled after the supervisor's password: the coupon it printed is cancelled with that
// supervisor as its authoriser (COD_SUP_AUT), and the order is cancelled in the back office.

namespace ordens {

std::optional<Violacao> &Achada() {
    static std::optional<Violacao> v;
    return v;
}

// An open order of the ledger's customer, its services worth `centavos`.
void Lancar(platform::db::Conexao &r, const std::string &codigo, long long centavos) {
    const double valor = static_cast<double>(centavos) / 100;
    test::InserirLinha(r, "c000053",
                       {{"codos", QString::fromStdString(codigo)},
                        {"codservico", QString("12")},
                        {"servico", QString("CONSERTO")},
                        {"valor", valor}});
    test::InserirLinha(r, "c000051",
                       {{"codigo", QString::fromStdString(codigo)},
                        {"data", PrimeiroDia().toString(Qt::ISODate)},
                        {"codcliente", QString(kClienteLivro)},
                        {"codatendente", QString("000007")},
                        {"situacao", QString("ABERTA")},
                        {"total", valor},
                        {"subtotal", valor},
                        {"servico_subtotal", valor},
                        {"servico_total", valor},
                        {"produto_subtotal", 0.0},
                        {"produto_total", 0.0}});
}

void Cancelar(Caixa &c, Rng &) {
    auto *ret = Retaguarda();
    if (!ret)
        return;
    Rng sorteio = livro::Sorteio(c.semente, c.passo, 67);
    const std::string codigo = "7" + app::CompletaZeros(std::to_string(c.passo % 100000), 5);
    const long long centavos = Entre(sorteio, 100, 20000);
    try {
        Query existe(*ret, "select count(*) from c000051 where codigo = :c");
        existe.bind(":c", codigo).exec();
        if (existe.next() && existe.value(0).toInt() > 0)
            return;
        Query cliente(*ret, "select count(*) from c000007 where codigo = :c");
        cliente.bind(":c", std::string(kClienteLivro)).exec();
        if (!cliente.next() || cliente.value(0).toInt() == 0)
            test::InserirCliente(*ret, {.codigo = kClienteLivro, .nome = kNomeClienteLivro});
        Query atendente(*ret, "select count(*) from c000008 where codigo = '000007'");
        atendente.exec();
        if (!atendente.next() || atendente.value(0).toInt() == 0)
            test::InserirVendedor(*ret, "000007", "ATENDENTE DO LIVRO");
        Lancar(*ret, codigo, centavos);
    } catch (const std::exception &e) {
        std::cout << "retaguarda: " << e.what() << std::endl;
        return;
    }
    livro::Anotar("os " + codigo + " " + std::to_string(centavos));
    app::GravaParametro(c.ctx, "HABILITA_OS", "B", true);
    c.s().modulo().OSAtiva = true; // read at the start; the menu item shown from now on
    const int supervisor = Entre(sorteio, 2, 99);
    const int supervisorAntes = std::exchange(c.s().modulo().CodSupervisor, supervisor);

    // No stop inside the cancellation: the ones armed wait for the next step.
    const std::string queda = std::exchange(c.pontoQueda, std::string());
    const bool termino = std::exchange(c.terminoNoDialogo, false);
    auto &impressora = *c.tela->impressora;
    const auto recusa = std::exchange(impressora.recusa, nullptr);
    const long antes = LinhasCupom(c);
    bool listada = false, vista = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *j = qobject_cast<orders::TfrmOS *>(QApplication::activeModalWidget());
        if (!j)
            return;
        vista = true;
        QApplication::setActiveWindow(j);
        for (int l = 0; l < j->grid_venda->rowCount(); ++l)
            if (j->grid_venda->item(l, 0) &&
                j->grid_venda->item(l, 0)->text().trimmed().toStdString() == codigo) {
                j->grid_venda->selectRow(l);
                listada = true;
            }
        if (listada) {
            livro::Anotar("os_cancela " + codigo + " " + std::to_string(supervisor) + " " +
                          std::to_string(antes));
            QTest::keyClick(j->grid_venda, Qt::Key_F4);
        }
        if (j->isVisible())
            j->reject();
    });
    timer.start(0);
    c.barra();
    // The cashier confirms the cancellation the supervisor authorised: answers scripted for the till's
    // next questions (a start's, an earlier step's left unasked) wait for those.
    const auto respostas = RespondendoSim(c);
    c.s().importacao.Menu_osClick();
    c.tela->dialogos->respostas = respostas;
    QApplication::setActiveWindow(&c.frm());
    [[maybe_unused]] const bool ativa = QTest::qWaitForWindowActive(&c.frm());
    impressora.recusa = recusa;
    c.s().modulo().CodSupervisor = supervisorAntes;
    c.sossegar();
    c.pontoQueda = queda;
    c.terminoNoDialogo = termino;

    const std::string nome =
        "ordem de serviço " + codigo + " cancelada com a senha do supervisor " + std::to_string(supervisor);
    // (The window does not open while the back office is out of reach.)
    if (!vista) {
        livro::Anotar("os_sem_janela " + codigo);
        return;
    }
    if (!listada) {
        Achada() = Violacao{"13 ordens de serviço", "ordem de serviço " + codigo + " aberta, na lista",
                            "fora da lista"};
        return;
    }
    Query q(c.db(), "select NUMERO, CANCELADO, COD_SUP_AUT from CUPOM order by CODIGO desc");
    q.exec();
    if (LinhasCupom(c) != antes + 1 || !q.next()) {
        Achada() = Violacao{"13 ordens de serviço", nome + ": um CUPOM impresso e cancelado",
                            std::to_string(LinhasCupom(c) - antes) + " CUPOM novos" +
                                (c.aberto() ? ", cupom aberto" : "")};
        return;
    }
    const std::string cupom = "CUPOM " + q.texto("NUMERO");
    if (q.inteiro("CANCELADO") == 0)
        Achada() = Violacao{"13 ordens de serviço", nome + ": " + cupom + " cancelado", "vivo"};
    else if (q.isNull("COD_SUP_AUT") || q.inteiro("COD_SUP_AUT") != supervisor)
        Achada() = Violacao{"13 ordens de serviço",
                            nome + ": " + cupom + ".COD_SUP_AUT = " + std::to_string(supervisor),
                            q.isNull("COD_SUP_AUT") ? std::string("nulo") : q.texto("COD_SUP_AUT")};
    else {
        Query s(*ret, "select situacao from c000051 where codigo = :c");
        s.bind(":c", codigo).exec();
        const std::string situacao = s.next() ? s.texto("situacao") : std::string("ausente");
        if (situacao != "CANCELADA")
            Achada() =
                Violacao{"13 ordens de serviço", nome + ": situacao CANCELADA na retaguarda", situacao};
    }
}

// On the receipt-only till of a single-till run on MariaDB, free.
bool Pode(Caixa &c) {
    return !c.nfce && !c.sat && !c.cartao && SemCupom(c) && RaizOutroCaixa().empty() &&
           Retaguarda() != nullptr && !qEnvironmentVariable("ZV_LIVRO_RETAGUARDA").startsWith('/') &&
           qEnvironmentVariableIsEmpty("ZV_LIVRO_FUSO");
}

} // namespace ordens

constexpr Acao kAcaoCancelaOS = {"cancela_os", 150, ordens::Pode, ordens::Cancelar};

// This step's cancellation of a service order (in a thousand steps where it can be made), drawn on a channel
// of its own.
const Acao *OrdemServicoSorteada(Caixa &c) {
    Rng r = livro::Sorteio(c.semente, c.passo, 61);
    if (c.sem.count(kAcaoCancelaOS.nome) || Entre(r, 0, 999) >= kAcaoCancelaOS.peso ||
        !kAcaoCancelaOS.pode(c))
        return nullptr;
    return &kAcaoCancelaOS;
}

Resultado InvarianteOrdensServico(Caixa &) {
    return std::exchange(ordens::Achada(), std::nullopt);
}
