// The back office's documents against a second till and against changes made while this till hands them
// over: a merge of pre-sales takes its sources or nothing, a document changed after the window read it is
// never sold as first read, and a claim the till could not give back is kept until the back office hears
// it.

#include "ImportacaoTeste.h"

namespace zv::orders {
namespace {

class DocumentosConcorrentes : public ImportacaoTeste {
protected:
    // An order of a table (its head row made with the first one).
    void pedido(int mesa, const char *produto, double qtde, double unitario) {
        auto &r = bancos_->retaguarda();
        if (servidor("select count(*) from r000001 where codigo = " + std::to_string(mesa)) == 0)
            test::InserirMesa(r, mesa, "000017");
        const std::string codigo = produto;
        test::InserirPedidoMesa(r, mesa, codigo, codigo == "000010" ? "ARROZ 5KG" : "FEIJAO 1KG", qtde,
                                unitario);
    }
    // The document handed over through its window (F9, Ctrl+M or Ctrl+E, its row, F2 or F3).
    bool entregar(const std::string &documento, const QString &codigo) {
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
            if (auto *j = qobject_cast<TfrmPre_Venda *>(janela))
                escolher(j->grid_venda, Qt::Key_F2);
            else if (auto *j = qobject_cast<TfrmMesas *>(janela))
                escolher(j->grid_venda, Qt::Key_F2);
            else if (auto *j = qobject_cast<TfrmOrcamento_Abrir *>(janela)) {
                j->ed_numero->setText(codigo);
                QTest::keyClick(j->ed_numero, Qt::Key_Return);
                escolher(j->grid, Qt::Key_F3);
            }
            if (janela->isVisible())
                janela->close();
        });
        if (documento == "prevenda")
            tecla(Qt::Key_F9);
        else if (documento == "orcamento")
            tecla(Qt::Key_M, Qt::ControlModifier);
        else
            tecla(Qt::Key_E, Qt::ControlModifier);
        return listado;
    }
    // F9, the pre-sales of those codes ticked and F5; `escolha` runs in the merge window (which it may
    // close with OK).
    bool conciliar(std::initializer_list<const char *> codigos,
                   std::function<void(TfrmPrevenda_conciliar &)> escolha) {
        bool janela = false;
        preVendas(*codigos.begin(), [&](TfrmPre_Venda &j) {
            for (int l = 0; l < j.grid_venda->rowCount(); ++l)
                for (const char *c : codigos)
                    if (j.grid_venda->item(l, 0)->text() == c)
                        j.Marcar(l, true);
            NaJanela<TfrmPrevenda_conciliar>(janela, escolha);
            j.Conciliar1Click();
        });
        return janela;
    }
    int situacao(const std::string &codigo) {
        return static_cast<int>(servidor("select situacao from c000074 where codigo = '" + codigo + "'"));
    }
    long long totalAberto() { return std::llround(s().cupomAberto.total.ToDouble() * 100); }
    long long vendido() {
        return caixa.n(
            "select coalesce(cast(sum(VALOR_TOTAL) * 100 as integer), 0) from CUPOM where CANCELADO = 0");
    }
};

// A pre-sale handed over while the data disk has no room: told so before the window opens, the document left
// free in the back office and nothing written at the till; with the room back the same hand-over sells it.
TEST_F(DocumentosConcorrentes, PreVendaComDiscoCheioEsperaPeloEspaco) {
    documento("000060", "000123", 1, {{"000010", 1, 10}, {"000011", 2, 5}});
    Abrir();
    auto &settings = caixa.b.contexto->settings;
    settings.Gravar("BancoLocal", "EspacoMinimoMB", "2000000000"); // more than any disk holds
    EXPECT_FALSE(entregar("prevenda", "000060")) << "a janela abriu com o disco cheio";
    ASSERT_FALSE(st.dialogos->vistos.empty());
    EXPECT_EQ(st.dialogos->vistos.back().texto,
              "Disco cheio! Não há espaço no disco do banco de dados para abrir a venda.\r"
              "O documento continua na retaguarda: libere espaço no disco e tente de novo.");
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(situacao("000060"), 1);
    EXPECT_EQ(caixa.n("select count(*) from PARAMETROS where RESERVA_TIPO is not null"), 0);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM_TEMP"), 0);

    settings.Gravar("BancoLocal", "EspacoMinimoMB", "0");
    ASSERT_TRUE(entregar("prevenda", "000060"));
    ASSERT_TRUE(s().cupom.Aberto()) << s().TextoDisplay;
    EXPECT_EQ(totalAberto(), 2000);
}

// Another till takes a source of the merge (before F5, while the merge window is open, or while this till
// prints the sources' cancelled coupons): the merge is refused whole: no merged pre-sale, no source
// cancelled, the other till's sale stands alone.
TEST_F(DocumentosConcorrentes, ConciliacaoComOrigemTomadaPorOutroCaixaNaoSeFaz) {
    auto outroCaixa = bancos_->NovaConexao(BancosRetaguarda::kRetaguarda);
    const auto reservar = [&](const std::string &codigo) {
        platform::db::Query(*outroCaixa, "set innodb_lock_wait_timeout = 1").exec();
        try {
            platform::db::Query q(*outroCaixa,
                                  "update c000074 set situacao = 2 where codigo = :c and situacao = 1");
            q.bind(":c", codigo).exec();
            return q.linhasAfetadas() == 1;
        } catch (const std::exception &) {
            return false; // the row locked by this till's merge
        }
    };
    test::DefinirSequencia(bancos_->retaguarda(), "000048", 70);
    documento("000060", "000123", 1, {{"000010", 1, 10}, {"000011", 2, 5}});
    documento("000061", "000124", 1, {{"000012", 1, 20}});
    Abrir();

    // Taken before F5 and while the window is open.
    for (const bool janelaAberta : {false, true}) {
        SCOPED_TRACE(janelaAberta ? "janela aberta" : "antes do F5");
        platform::db::Query(bancos_->retaguarda(), "update c000074 set situacao = 1 where codigo = '000061'")
            .exec();
        st.dialogos->vistos.clear();
        bool listada = false;
        preVendas("000060", [&](TfrmPre_Venda &j) {
            for (int l = 0; l < j.grid_venda->rowCount(); ++l)
                j.Marcar(l, true);
            listada = j.grid_venda->rowCount() == 2;
            if (!janelaAberta) {
                EXPECT_TRUE(reservar("000061"));
            }
            bool vista = false;
            NaJanela<TfrmPrevenda_conciliar>(vista, [&](TfrmPrevenda_conciliar &c) {
                if (janelaAberta) {
                    EXPECT_TRUE(reservar("000061"));
                }
                QTest::mouseClick(c.bt_ok, Qt::LeftButton);
            });
            j.Conciliar1Click();
            EXPECT_TRUE(vista);
        });
        ASSERT_TRUE(listada);
        EXPECT_TRUE(viu("Pré-venda nº 000061 já finalizada! A conciliação não foi feita."));
        EXPECT_EQ(servidor("select count(*) from c000074 where codigo >= '000070'"), 0);
        EXPECT_EQ(servidor("select count(*) from c000075 where numeronota >= '000070'"), 0);
        EXPECT_EQ(situacao("000060"), 1);
        EXPECT_EQ(situacao("000061"), 2) << "the other till's";
        EXPECT_FALSE(s().cupom.Aberto());
        EXPECT_EQ(caixa.n("select count(*) from CUPOM"), 0) << "no coupon printed for the sources";
    }

    // While this till prints the first source's cancelled coupon the other till cannot take the second.
    platform::db::Query(bancos_->retaguarda(), "update c000074 set situacao = 1 where codigo = '000061'")
        .exec();
    bool tomada = true;
    int cabecalhos = 0;
    st.impressora->cabecalho = [&] {
        if (++cabecalhos == 1)
            tomada = reservar("000061");
        return std::string("OK");
    };
    ASSERT_TRUE(conciliar({"000060", "000061"},
                          [](TfrmPrevenda_conciliar &c) { QTest::mouseClick(c.bt_ok, Qt::LeftButton); }));
    EXPECT_FALSE(tomada);
    EXPECT_EQ(situacao("000060"), 3);
    EXPECT_EQ(situacao("000061"), 3);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 1"), 2);
    // The merged pre-sale (10 + 2 x 5 + 20) is the coupon handed over; the codes the refused merges drew
    // are left as gaps.
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(v().RefPreVenda, "PV0000000072");
    EXPECT_EQ(totalAberto(), 4000);
    ASSERT_TRUE(confirmar());
    EXPECT_EQ(vendido(), 4000);
    EXPECT_FALSE(reservar("000060"));
    EXPECT_FALSE(reservar("000061"));
}

// The printer refuses a source's cancelled coupon: the merge stops there: nothing written or cancelled in
// the back office, the cashier told, no second coupon opened over the open one; once that coupon is
// cancelled the sources are sold once, by the merge made again.
TEST_F(DocumentosConcorrentes, ConciliacaoComCancelamentoRecusadoParaEDeixaAsOrigensAbertas) {
    test::DefinirSequencia(bancos_->retaguarda(), "000048", 70);
    documento("000060", "000123", 1, {{"000010", 1, 10}, {"000011", 2, 5}});
    documento("000061", "000124", 1, {{"000010", 1, 10}});
    Abrir();
    st.impressora->recusaCancelamento = true;
    int cabecalhos = 0;
    st.impressora->cabecalho = [&] {
        ++cabecalhos;
        return std::string("OK");
    };
    ASSERT_TRUE(conciliar({"000060", "000061"},
                          [](TfrmPrevenda_conciliar &c) { QTest::mouseClick(c.bt_ok, Qt::LeftButton); }));
    EXPECT_TRUE(viu("O cancelamento da pré-venda nº 000060 não foi concluído: a conciliação não foi feita e "
                    "as pré-vendas continuam abertas.\rCancele o cupom aberto (F4)."));
    EXPECT_EQ(cabecalhos, 1) << "no coupon opened over the refused one";
    EXPECT_EQ(situacao("000060"), 1);
    EXPECT_EQ(situacao("000061"), 1);
    EXPECT_EQ(servidor("select count(*) from c000074 where codigo >= '000070'"), 0);
    EXPECT_EQ(servidor("select count(*) from c000075 where numeronota >= '000070'"), 0);
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select count(*) from CUPOM"), 0);

    st.impressora->recusaCancelamento = false;
    tecla(Qt::Key_F4);
    ASSERT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(situacao("000060"), 1) << "the refused merge's coupon leaves the back office alone";
    EXPECT_EQ(situacao("000061"), 1);

    ASSERT_TRUE(conciliar({"000060", "000061"},
                          [](TfrmPrevenda_conciliar &c) { QTest::mouseClick(c.bt_ok, Qt::LeftButton); }));
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(totalAberto(), 3000);
    ASSERT_TRUE(confirmar());
    EXPECT_EQ(vendido(), 3000) << "rice sold once";
    EXPECT_EQ(situacao("000060"), 3);
    EXPECT_EQ(situacao("000061"), 3);
}

// The back office changes a document while the hand-over's question is open: the claim compares what the
// window read with what the back office holds, refuses with the reason and leaves the document free; handed
// over again it is sold as it stands.
TEST_F(DocumentosConcorrentes, DocumentoAlteradoDuranteAPerguntaNaoEVendidoComoLido) {
    struct Caso {
        const char *documento, *codigo, *descricao, *alteracao, *estado, *livre;
        long long total; // cents, of the document as changed
    };
    const Caso casos[] = {
        {"prevenda", "000050", "pré-venda 000050",
         "insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, desconto, "
         "acrescimo, codcliente, codvendedor, data) values ('000050-9', '000050', '000050', '000012', 1, 20, "
         "20, "
         "0, 0, '000123', '000007', '2026-12-14')",
         "select situacao from c000074 where codigo = '000050'", "1", 2 * 1250 + 800 + 2000},
        {"orcamento", "000060", "orçamento 000060",
         "update c000075 set qtde = 3, total = 30 where numeronota = '000060' and codproduto = '000011'",
         "select tipo from c000074 where codigo = '000060'", "9", 2 * 1250 + 3000},
        {"mesa", "12", "mesa 12",
         "update r000002 set qtde = 3, total = 37.5 where cod_mesa = 12 and cod_produto = '000010'",
         "select cer from r000001 where codigo = 12", "0000", 3 * 1250 + 800},
        {"mesa", "14", "mesa 14",
         "update r000002 set cancelado = 1 where cod_mesa = 14 and cod_produto = '000011'",
         "select cer from r000001 where codigo = 14", "0000", 2 * 1250},
        // An order deleted, the other one left: no sale at another till, a change.
        {"mesa", "16", "mesa 16", "delete from r000002 where cod_mesa = 16 and cod_produto = '000011'",
         "select cer from r000001 where codigo = 16", "0000", 2 * 1250},
    };
    documento("000050", "000123", 1, {{"000010", 2, 12.5}, {"000011", 1, 8}}, "2026-12-14");
    documento("000060", "000123", 9, {{"000010", 2, 12.5}, {"000011", 1, 8}}, "2026-12-14", "9000000041");
    for (int mesa : {12, 14, 16}) {
        pedido(mesa, "000010", 2, 12.5);
        pedido(mesa, "000011", 1, 8);
    }
    Abrir();
    long long vendas = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        st.dialogos->vistos.clear();
        bool alterado = false;
        st.dialogos->aoExibir = [&](const test::DialogosFalsos::Visto &d) {
            if (!alterado && d.texto.starts_with("Confirma a impressão do cupom")) {
                alterado = true;
                platform::db::Query(bancos_->retaguarda(), c.alteracao).exec();
            }
        };
        ASSERT_TRUE(entregar(c.documento, c.codigo));
        st.dialogos->aoExibir = nullptr;
        ASSERT_TRUE(alterado);
        EXPECT_TRUE(
            viu(std::string("O documento (") + c.descricao +
                ") foi alterado na retaguarda depois de lido.\rAbra-o novamente para conferir os itens."));
        EXPECT_FALSE(s().cupom.Aberto());
        EXPECT_EQ(servidorTexto(c.estado), c.livre);
        EXPECT_EQ(caixa.n("select count(*) from PARAMETROS where RESERVA_TIPO is not null"), 0);

        ASSERT_TRUE(entregar(c.documento, c.codigo));
        ASSERT_TRUE(s().cupom.Aberto()) << s().TextoDisplay;
        EXPECT_EQ(totalAberto(), c.total);
        ASSERT_TRUE(confirmar()) << caixa.b.Log();
        vendas += c.total;
        EXPECT_EQ(vendido(), vendas);
    }
    // Each table's sold orders gone with its head.
    EXPECT_EQ(servidor("select count(*) from r000002"), 0);
}

// The back office changes a document after this till claimed it, while its items go into the coupon: the
// hand-over, once the items are in, reads the document again and gives it up (the coupon cancelled, the
// claim given back, the changed order or item kept); handed over again it is sold as it stands. An order
// added to the table meanwhile is no change: it stays on the table for its next sale.
TEST_F(DocumentosConcorrentes, DocumentoAlteradoDepoisDaReservaNaoEVendidoComoLido) {
    struct Caso {
        const char *documento, *codigo, *descricao, *alteracao, *estado, *livre;
        long long total; // cents, of the document as changed
    };
    const Caso casos[] = {
        {"prevenda", "000050", "pré-venda 000050",
         "insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, desconto, "
         "acrescimo, codcliente, codvendedor, data) values ('000050-9', '000050', '000050', '000012', 1, 20, "
         "20, 0, 0, '000123', '000007', '2026-12-14')",
         "select situacao from c000074 where codigo = '000050'", "1", 2 * 1250 + 800 + 2000},
        {"mesa", "12", "mesa 12",
         "update r000002 set qtde = 3, total = 37.5 where cod_mesa = 12 and cod_produto = '000010'",
         "select cer from r000001 where codigo = 12", "0000", 3 * 1250 + 800},
        {"mesa", "14", "mesa 14",
         "update r000002 set cancelado = 1 where cod_mesa = 14 and cod_produto = '000011'",
         "select cer from r000001 where codigo = 14", "0000", 2 * 1250},
    };
    documento("000050", "000123", 1, {{"000010", 2, 12.5}, {"000011", 1, 8}}, "2026-12-14");
    for (int mesa : {12, 14}) {
        pedido(mesa, "000010", 2, 12.5);
        pedido(mesa, "000011", 1, 8);
    }
    Abrir();
    long long vendas = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        st.dialogos->vistos.clear();
        bool alterado = false;
        st.impressora->cabecalho = [&] {
            if (!alterado) {
                alterado = true;
                platform::db::Query(bancos_->retaguarda(), c.alteracao).exec();
            }
            return std::string("OK");
        };
        ASSERT_TRUE(entregar(c.documento, c.codigo));
        st.impressora->cabecalho = nullptr;
        ASSERT_TRUE(alterado);
        EXPECT_TRUE(
            viu(std::string("O documento (") + c.descricao +
                ") foi alterado na retaguarda depois de lido.\rAbra-o novamente para conferir os itens."));
        EXPECT_FALSE(s().cupom.Aberto());
        EXPECT_EQ(vendido(), vendas) << "nothing sold";
        EXPECT_EQ(servidorTexto(c.estado), c.livre);
        EXPECT_EQ(caixa.n("select count(*) from PARAMETROS where RESERVA_TIPO is not null"), 0);

        ASSERT_TRUE(entregar(c.documento, c.codigo));
        ASSERT_TRUE(s().cupom.Aberto()) << s().TextoDisplay;
        EXPECT_EQ(totalAberto(), c.total);
        ASSERT_TRUE(confirmar()) << caixa.b.Log();
        vendas += c.total;
        EXPECT_EQ(vendido(), vendas);
    }
    EXPECT_EQ(servidor("select count(*) from r000002"), 0);

    // An order added while the table's items go into the coupon stays on the table, which stays open.
    pedido(16, "000010", 1, 12.5);
    bool acrescentado = false;
    st.impressora->cabecalho = [&] {
        if (!acrescentado) {
            acrescentado = true;
            pedido(16, "000011", 1, 8);
        }
        return std::string("OK");
    };
    ASSERT_TRUE(entregar("mesa", "16"));
    st.impressora->cabecalho = nullptr;
    ASSERT_TRUE(s().cupom.Aberto()) << s().TextoDisplay;
    EXPECT_EQ(totalAberto(), 1250);
    ASSERT_TRUE(confirmar());
    EXPECT_EQ(vendido(), vendas + 1250);
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 16"), 1) << "the order added";
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 16"), 1);
}

// The printer refuses the coupon's header while the back office is out of reach: the claim cannot be given
// back then and is not forgotten: the next start gives it back, and the pre-sale is sold once.
TEST_F(DocumentosConcorrentes, ReservaNaoDevolvidaFicaParaAProximaPartida) {
    documento("000050", "000123", 1, {{"000010", 2, 12.5}, {"000011", 1, 8}});
    Abrir();
    auto &servidorCaixa = *caixa.b.modulo().Conexao_server;
    const auto alcance = [&](bool ligado) {
        servidorCaixa.Fechar();
        auto p = bancos_->Parametros(BancosRetaguarda::kRetaguarda);
        if (!ligado)
            p.porta = 1; // nothing listens there
        servidorCaixa.Configurar(p);
    };
    st.impressora->cabecalho = [&] {
        alcance(false);
        return std::string("ERRO: SEM PAPEL");
    };
    ASSERT_TRUE(preVendas("000050", [](TfrmPre_Venda &j) { QTest::keyClick(j.grid_venda, Qt::Key_F2); }));
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(situacao("000050"), 2) << "claimed, the back office out of reach since";
    EXPECT_EQ(caixa.n("select count(*) from PARAMETROS where RESERVA_TIPO = 1 and RESERVA_CODIGO = 50 and "
                      "RESERVA_FEITA = 1"),
              1);

    // The back office answers again; the till is started again.
    alcance(true);
    frm->close();
    frm.reset();
    Abrir();
    EXPECT_EQ(situacao("000050"), 1) << caixa.b.Log();
    EXPECT_EQ(caixa.n("select count(*) from PARAMETROS where RESERVA_TIPO is not null"), 0);
    ASSERT_TRUE(preVendas("000050", [](TfrmPre_Venda &j) { QTest::keyClick(j.grid_venda, Qt::Key_F2); }));
    ASSERT_TRUE(s().cupom.Aberto());
    ASSERT_TRUE(confirmar());
    EXPECT_EQ(vendido(), 3300);
    EXPECT_EQ(situacao("000050"), 2);
}

} // namespace
} // namespace zv::orders
