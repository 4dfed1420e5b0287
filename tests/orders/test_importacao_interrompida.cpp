// A till killed with SIGKILL while it sells a document of the back office (a private MariaDB server): the
// till program hands a table, a pre-sale or a quote over and is stopped there, and the sale screen started
// again on its data root ends the recovered coupon. Sold or cancelled, the document is finished or freed
// as the uninterrupted sale would; a coupon stopped before the document's last item is given up and the
// document left whole and free.

#include "BancosRetaguarda.h"
#include "interrupcao/CaixaInterrompido.h"

#include "orders/frmMesas.h"
#include "orders/frmOrcamento_Abrir.h"
#include "orders/frmPre_Venda.h"

#include <QProcess>
#include <QTableWidget>
#include <QTimer>

namespace zv::orders {
namespace {

using namespace test::interrupcao;

class ImportacaoInterrompida : public test::SuiteRetaguarda {
protected:
    void SetUp() override {
        SuiteRetaguarda::SetUp();
        if (!HasFatalFailure())
            preparar();
    }
    // A new data root and back office for the next case of a table.
    void recomecar() {
        tela.reset();
        fechar();
        sessao.reset(); // its data root (ZORVANA_HOME) given up before the next one is set
        ASSERT_TRUE(bancos_->Recriar());
        preparar();
    }
    void preparar() {
        sessao = std::make_unique<test::SessaoTeste>();
        auto &b = sessao->b;
        PrepararBanco(b);
        // The till reaches the back office through its own settings, as the program does.
        b.Sql("UPDATE PARAMETROS SET ATIVA_PRE_VENDA = 0, IDENTIFICA_VENDEDOR = 1, BANCO_HOST = '" +
              bancos_->Host() + "', BANCO_CAMINHO_BASE = '" + test::BancosRetaguarda::kRetaguarda + "'");
        // The customer as the till's copy holds it: what the receipt and the coupon's row identify.
        b.Sql("INSERT INTO CLIENTE (CODIGO, NOME, CPF, ENDERECO, BAIRRO, CIDADE, UF) VALUES (123, 'JOSE DA "
              "SILVA', '52998224725', 'RUA A 10', 'CENTRO', 'NITEROI', 'RJ')");
        auto &r = bancos_->retaguarda();
        test::InserirCliente(r, {.codigo = "000123", .nome = "JOSE DA SILVA"});
        test::InserirVendedor(r, "000007", "CARLOS");
        test::InserirProduto(r, {.codigo = "000010", .produto = "ARROZ 5KG", .codbarra = "7891000100103"});
        test::InserirProduto(r, {.codigo = "000011", .produto = "FEIJAO 1KG", .codbarra = "7891000100110"});
        // Table 12: 2 x 12,50 and 1 x 8,00. Pre-sale 50 and quote 60: the same two items.
        test::InserirMesa(r, 12);
        test::InserirPedidoMesa(r, 12, "000010", "ARROZ 5KG", 2, 12.5);
        test::InserirPedidoMesa(r, 12, "000011", "FEIJAO 1KG", 1, 8);
        for (const auto &[codigo, tipo] : {std::pair{"000050", 1}, std::pair{"000060", 9}}) {
            test::InserirPreVenda(r, {.codigo = codigo,
                                      .codcliente = "000123",
                                      .codvendedor = "000007",
                                      .total = 33,
                                      .tipo = tipo,
                                      .dav = tipo == 9 ? "9000000041" : ""});
            for (const auto &[produto, qtde, unitario] :
                 {std::tuple{"000010", 2.0, 12.5}, std::tuple{"000011", 1.0, 8.0}})
                test::InserirItemPreVenda(
                    r, {.codigo = std::string(codigo).substr(2) + std::string(produto).substr(4),
                        .nota = codigo,
                        .codproduto = produto,
                        .codcliente = "000123",
                        .codvendedor = "000007",
                        .qtde = qtde,
                        .unitario = unitario});
        }
        fechar();
    }
    void TearDown() override {
        tela.reset();
        if (sessao)
            fechar();
        sale::JanelaMesasRegistrada() = {};
    }
    void fechar() {
        sessao->b.contexto->frmmodulo.reset();
        sessao->b.conexao.reset();
    }
    void abrir() {
        if (sessao->b.conexao)
            return;
        sessao->b.conexao = platform::db::FabricaConexoes(sessao->b.contexto->settings).AbrirLocal(true);
        ASSERT_TRUE(sessao->b.CriarModulo());
        PrepararMemoria(*sessao->b.contexto);
    }
    // The till program hands the document over and is killed at that point; true when it was.
    bool morto(const char *documento, const char *codigo, const char *parada) {
        fechar();
        QProcess p;
        p.start(QStringLiteral(ZV_IMPORTACAO_INTERROMPIDA),
                {QStringLiteral("--documento=") + documento, QStringLiteral("--codigo=") + codigo,
                 QStringLiteral("--parar=") + parada});
        if (!p.waitForStarted(30000) || !p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            return false;
        }
        erros = p.readAllStandardError().toStdString();
        return p.exitStatus() == QProcess::CrashExit;
    }
    // The sale screen started again, the start's question answered.
    void reiniciar(bool prosseguir) {
        abrir();
        tela = std::make_unique<Tela>(*sessao->b.contexto, std::deque<bool>{prosseguir});
    }
    long long local(const std::string &sql) {
        abrir();
        return sessao->Inteiro(sql);
    }
    long long servidor(const std::string &sql) {
        platform::db::Query q(bancos_->retaguarda(), sql);
        q.exec();
        return q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() : -1;
    }
    std::string servidorTexto(const std::string &sql) {
        platform::db::Query q(bancos_->retaguarda(), sql);
        q.exec();
        return q.next() ? q.value(0).toString().toStdString() : "<nenhuma linha>";
    }
    bool viu(const std::string &inicio, const std::string &fim = "") const {
        for (const auto &d : tela->dialogos->vistos)
            if (d.texto.starts_with(inicio) && d.texto.ends_with(fim))
                return true;
        return false;
    }
    // Ctrl+E and table 12 handed over at the restarted till, as a new operator would.
    void venderMesa12() {
        RegistrarJanelasMesa();
        bool vista = false;
        QTimer::singleShot(0, [&vista] {
            auto *j = qobject_cast<TfrmMesas *>(QApplication::activeModalWidget());
            if (!j)
                return;
            vista = true;
            QApplication::setActiveWindow(j);
            EXPECT_TRUE(QTest::qWaitForWindowActive(j));
            for (int l = 0; l < j->grid_venda->rowCount(); ++l)
                if (j->grid_venda->item(l, 0)->text() == "12")
                    j->grid_venda->selectRow(l);
            QTest::keyClick(j->grid_venda, Qt::Key_F2);
            if (j->isVisible())
                j->reject();
        });
        tela->frm->ed_barra->setFocus();
        QTest::keyClick(tela->frm->ed_barra, Qt::Key_E, Qt::ControlModifier);
        EXPECT_TRUE(vista);
    }
    // The document handed over at the restarted till through its window, as the operator does (F9, Ctrl+M
    // or Ctrl+E, the row of that code, F2 or F3); false when the window did not list it.
    bool entregar(const std::string &documento, const QString &codigo) {
        RegistrarJanelaPreVenda();
        RegistrarJanelaOrcamento();
        RegistrarJanelasMesa();
        bool listado = false;
        const auto escolher = [&](QTableWidget *grade, Qt::Key tecla) {
            for (int l = 0; l < grade->rowCount(); ++l)
                if (grade->item(l, 0) && grade->item(l, 0)->text() == codigo) {
                    grade->selectRow(l);
                    listado = true;
                }
            if (listado)
                QTest::keyClick(grade, tecla);
        };
        QTimer::singleShot(0, [&] {
            QWidget *janela = QApplication::activeModalWidget();
            if (!janela)
                return;
            QApplication::setActiveWindow(janela);
            EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
            if (auto *j = qobject_cast<TfrmPre_Venda *>(janela)) {
                escolher(j->grid_venda, Qt::Key_F2);
            } else if (auto *j = qobject_cast<TfrmMesas *>(janela)) {
                escolher(j->grid_venda, Qt::Key_F2);
            } else if (auto *j = qobject_cast<TfrmOrcamento_Abrir *>(janela)) {
                j->ed_numero->setText(codigo);
                QTest::keyClick(j->ed_numero, Qt::Key_Return);
                escolher(j->grid, Qt::Key_F3);
            }
            if (janela->isVisible())
                janela->close();
        });
        tela->frm->ed_barra->setFocus();
        if (documento == "prevenda")
            QTest::keyClick(tela->frm->ed_barra, Qt::Key_F9);
        else if (documento == "orcamento")
            QTest::keyClick(tela->frm->ed_barra, Qt::Key_M, Qt::ControlModifier);
        else
            QTest::keyClick(tela->frm->ed_barra, Qt::Key_E, Qt::ControlModifier);
        return listado;
    }

    std::unique_ptr<test::SessaoTeste> sessao;
    std::unique_ptr<Tela> tela;
    std::string erros;
};

TEST_F(ImportacaoInterrompida, MesaRetomadaEVendidaELiberada) {
    ASSERT_TRUE(morto("mesa", "12", "importado")) << erros;
    EXPECT_EQ(servidorTexto("select cer from r000001 where codigo = 12"), "-2") << "in payment at the stop";
    reiniciar(true);
    auto &s = tela->s();
    ASSERT_TRUE(s.cupom.Aberto());
    EXPECT_EQ(std::llround(s.cupomAberto.total.ToDouble() * 100), 3300);
    ASSERT_TRUE(tela->fechar()) << s.TextoDisplay << sessao->b.Log();
    EXPECT_EQ(local("select count(*) from CUPOM where CANCELADO = 0 and VALOR_TOTAL = 33"), 1);
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 0);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 12"), 0);
    EXPECT_EQ(servidor("select count(*) from r000003 where mesa = 12"), 1);
    EXPECT_EQ(local("select count(*) from PARAMETROS where RESERVA_TIPO is not null"), 0);
}

// Stopped once the table's coupon was recorded sold, before the back office heard of it: the next start
// closes the table as the sale would have: its orders and head gone, the table listed as freed.
TEST_F(ImportacaoInterrompida, ParadaDepoisDaVendaDaMesaFechaAMesaNaPartida) {
    ASSERT_TRUE(morto("mesa", "12", "vendido")) << erros;
    EXPECT_EQ(local("select count(*) from CUPOM where CANCELADO = 0 and VALOR_TOTAL = 33"), 1);
    reiniciar(true);
    EXPECT_FALSE(tela->s().cupom.Aberto());
    EXPECT_EQ(local("select count(*) from CUPOM"), 1);
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 0) << sessao->b.Log();
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 12"), 0);
    EXPECT_EQ(servidor("select count(*) from r000003 where mesa = 12"), 1);
    EXPECT_EQ(local("select count(*) from PARAMETROS where RESERVA_TIPO is not null"), 0);
}

// A till that claimed nothing gives nothing back at its starts: pre-sale 000001, another till's sale
// (situacao 2), stays sold, and the till keeps no claim of its own.
TEST_F(ImportacaoInterrompida, PartidaSemReservaNaoLiberaDocumentoAlgum) {
    test::InserirPreVenda(bancos_->retaguarda(), {.codigo = "000001", .total = 10, .situacao = 2});
    test::InserirItemPreVenda(bancos_->retaguarda(), {.codigo = "0100010001", .nota = "000001"});
    for (int partida = 1; partida <= 2; ++partida) {
        SCOPED_TRACE(partida);
        reiniciar(true);
        EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000001'"), 2) << sessao->b.Log();
        EXPECT_EQ(local("select count(*) from PARAMETROS where RESERVA_TIPO is not null or RESERVA_CODIGO is "
                        "not null or RESERVA_FEITA is not null"),
                  0);
        tela.reset();
        fechar();
    }
}

TEST_F(ImportacaoInterrompida, MesaRetomadaECanceladaVoltaAoCaixa) {
    ASSERT_TRUE(morto("mesa", "12", "importado")) << erros;
    reiniciar(false);
    EXPECT_FALSE(tela->s().cupom.Aberto());
    EXPECT_EQ(local("select count(*) from CUPOM where CANCELADO = 1"), 1);
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 2);
    EXPECT_EQ(servidorTexto("select cer from r000001 where codigo = 12"), "0000");
    // The table is this till's (or any till's) to sell again.
    venderMesa12();
    EXPECT_FALSE(viu("Mesa 12 já está em pagamento em outro caixa!"));
    ASSERT_TRUE(tela->s().cupom.Aberto());
    EXPECT_EQ(std::llround(tela->s().cupomAberto.total.ToDouble() * 100), 3300);
}

// Stopped after the first item: the coupon held part of the document. Given up at the start with the
// reason, the document whole and free.
TEST_F(ImportacaoInterrompida, ParadaNoMeioDaImportacaoCancelaOCupomELiberaODocumento) {
    struct Caso {
        const char *documento, *codigo;
        std::function<void()> conferir;
    };
    const Caso casos[] = {
        {"prevenda", "000050",
         [this] { EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000050'"), 1); }},
        {"mesa", "12",
         [this] {
             EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 2);
             EXPECT_EQ(servidorTexto("select cer from r000001 where codigo = 12"), "0000");
             venderMesa12();
             ASSERT_TRUE(tela->s().cupom.Aberto());
             EXPECT_EQ(tela->s().cupomAberto.quantidadeItens, 2);
         }},
    };
    bool primeiro = true;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.documento);
        if (!primeiro)
            recomecar();
        primeiro = false;
        ASSERT_TRUE(morto(c.documento, c.codigo, "item")) << erros;
        EXPECT_EQ(local("select count(*) from CUPOM_ITEM_TEMP"), 1);
        reiniciar(true);
        EXPECT_TRUE(viu("Existe um cupom que não foi finalizado!\rNúmero: 000001\rData: ",
                        "\rA importação do documento foi interrompida: o cupom será cancelado e o documento "
                        "continua aberto na retaguarda."));
        EXPECT_FALSE(tela->s().cupom.Aberto());
        EXPECT_EQ(local("select count(*) from CUPOM where CANCELADO = 1"), 1);
        EXPECT_EQ(local("select count(*) from CUPOM_TEMP"), 0);
        c.conferir();
    }
}

// A pre-sale or quote recovered and then given up (No at the start): cancelled in the back office as the
// uninterrupted cancellation does (the pre-sale cancelled, the quote a quote again); Yes sells it once.
TEST_F(ImportacaoInterrompida, PreVendaEOrcamentoRetomados) {
    struct Caso {
        const char *documento, *codigo;
        bool prosseguir;
        const char *consulta;
        long long esperado;
    };
    const Caso casos[] = {
        {"prevenda", "000050", false, "select situacao from c000074 where codigo = '000050'", 3},
        {"orcamento", "000060", false, "select tipo from c000074 where codigo = '000060'", 9},
        {"prevenda", "000050", true, "select situacao from c000074 where codigo = '000050'", 2},
    };
    bool primeiro = true;
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.documento) + (c.prosseguir ? " sim" : " nao"));
        if (!primeiro)
            recomecar();
        primeiro = false;
        ASSERT_TRUE(morto(c.documento, c.codigo, "importado")) << erros;
        reiniciar(c.prosseguir);
        if (c.prosseguir) {
            ASSERT_TRUE(tela->s().cupom.Aberto());
            ASSERT_TRUE(tela->fechar()) << tela->s().TextoDisplay;
            EXPECT_EQ(local("select count(*) from CUPOM where CANCELADO = 0 and VALOR_TOTAL = 33"), 1);
            // The document's customer identified the coupon before the stop and still does.
            EXPECT_EQ(local("select count(*) from CUPOM where CPF_CONSUMIDOR = '52998224725' and "
                            "NOME_CONSUMIDOR = 'JOSE DA SILVA'"),
                      1);
        } else {
            EXPECT_FALSE(tela->s().cupom.Aberto());
            EXPECT_EQ(local("select count(*) from CUPOM where CANCELADO = 0"), 0);
        }
        EXPECT_EQ(servidor(c.consulta), c.esperado);
    }
}

// Stopped as the printer took the coupon's header: the document was claimed in the back office and no
// coupon names it (its recovery row was not written). The next start gives the claim back, and the document
// is handed over and sold once, whole.
TEST_F(ImportacaoInterrompida, ParadaAoAbrirOCupomLiberaODocumentoNaPartida) {
    struct Caso {
        const char *documento, *codigo, *estado;
        const char *reservado, *livre, *vendido;
    };
    const Caso casos[] = {
        {"prevenda", "000050", "select situacao from c000074 where codigo = '000050'", "2", "1", "2"},
        {"orcamento", "000060", "select tipo from c000074 where codigo = '000060'", "10", "9", "10"},
        {"mesa", "12", "select cer from r000001 where codigo = 12", "-2", "0000", "<nenhuma linha>"},
    };
    bool primeiro = true;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.documento);
        if (!primeiro)
            recomecar();
        primeiro = false;
        ASSERT_TRUE(morto(c.documento, c.codigo, "cabecalho")) << erros;
        EXPECT_EQ(servidorTexto(c.estado), c.reservado) << "claimed at the stop";
        EXPECT_EQ(local("select count(*) from CUPOM_TEMP"), 0);
        reiniciar(true);
        EXPECT_FALSE(tela->s().cupom.Aberto());
        EXPECT_EQ(servidorTexto(c.estado), c.livre) << sessao->b.Log();
        EXPECT_EQ(local("select count(*) from PARAMETROS where RESERVA_TIPO is not null"), 0);

        ASSERT_TRUE(entregar(c.documento, c.codigo));
        EXPECT_FALSE(viu("Pré-venda já finalizada!"));
        EXPECT_FALSE(viu("Orçamento já importado em outro caixa!"));
        EXPECT_FALSE(viu("Mesa 12 já está em pagamento em outro caixa!"));
        ASSERT_TRUE(tela->s().cupom.Aberto()) << tela->s().TextoDisplay;
        // The hand-over opened the closing panel: paid in cash and confirmed.
        sale::ValoresFechamento pago;
        const auto total = tela->s().fechamento.painel.TotalPagar;
        pago.pagamentos[0] = {"DINHEIRO", total, 1};
        pago.totalPagar = pago.totalizador = total;
        ASSERT_TRUE(tela->s().ConfirmarFechamento(pago, 0)) << tela->s().TextoDisplay;
        EXPECT_EQ(local("select count(*) from CUPOM where CANCELADO = 0 and VALOR_TOTAL = 33"), 1);
        EXPECT_EQ(servidorTexto(c.estado), c.vendido);
        // Sold: never listed to be handed over again.
        EXPECT_FALSE(entregar(c.documento, c.codigo));
        EXPECT_EQ(local("select count(*) from CUPOM where CANCELADO = 0"), 1);
    }
}

// The record a stop left (the claim made, or only asked) settled at the start: a claim this till made is
// given back while the back office still shows it; one only asked may be another till's (its answer never
// came) and stays, with the operator told; either way the record goes.
TEST_F(ImportacaoInterrompida, ReservaDeixadaPelaParadaSoLiberaOQueEsteCaixaReservou) {
    struct Caso {
        const char *nome;
        int tipo, codigo;
        const char *anterior;
        int feita;
        const char *antes, *estado, *depois;
        bool aviso;
    };
    const char *preVenda = "select situacao from c000074 where codigo = '000050'";
    const char *mesa = "select cer from r000001 where codigo = 12";
    const Caso casos[] = {
        {"feita", 1, 50, nullptr, 1, "update c000074 set situacao = 2 where codigo = '000050'", preVenda, "1",
         false},
        {"feita, cancelada depois na retaguarda", 1, 50, nullptr, 1,
         "update c000074 set situacao = 3 where codigo = '000050'", preVenda, "3", false},
        {"pedida, em uso", 1, 50, nullptr, 0, "update c000074 set situacao = 2 where codigo = '000050'",
         preVenda, "2", true},
        {"pedida, livre", 1, 50, nullptr, 0, "update c000074 set situacao = 1 where codigo = '000050'",
         preVenda, "1", false},
        {"mesa feita", 3, 12, "0000", 1, "update r000001 set cer = '-2' where codigo = 12", mesa, "0000",
         false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        tela.reset();
        platform::db::Query(bancos_->retaguarda(), c.antes).exec();
        abrir();
        platform::db::Query q(*sessao->b.conexao,
                              "update PARAMETROS set RESERVA_TIPO = :T, RESERVA_CODIGO = :C, "
                              "RESERVA_ANTERIOR = :A, RESERVA_FEITA = :F");
        q.bind(":T", c.tipo).bind(":C", c.codigo).bind(":F", c.feita);
        if (c.anterior)
            q.bind(":A", std::string(c.anterior));
        else
            q.bindNull(":A");
        q.exec();
        reiniciar(true);
        EXPECT_EQ(servidorTexto(c.estado), c.depois);
        EXPECT_EQ(
            viu("O caixa parou enquanto reservava o documento (pré-venda 000050) na retaguarda, sem saber "
                "se a reserva foi feita, e o documento consta em uso.\rSe nenhum outro caixa o estiver "
                "vendendo, libere-o na retaguarda."),
            c.aviso);
        EXPECT_EQ(local("select count(*) from PARAMETROS where RESERVA_TIPO is not null"), 0);
        EXPECT_FALSE(tela->s().cupom.Aberto());
    }
}

} // namespace
} // namespace zv::orders
