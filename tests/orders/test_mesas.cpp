// Restaurant tables and comandas of the back office (a private MariaDB server) at the sale screen: the
// list and its consumption, Ctrl+E and Ctrl+C into a coupon with the cancelled orders cancelled again,
// the table freed by the sale, the conference sheet on the receipt printer, and the kitchen prints of
// the new orders with the table that does not wait.

#include "ImportacaoTeste.h"

#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"
#include "platform/report/PdfTools.h"
#include "platform/report/Report.h"

#include "app/DANFCe.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zv::orders {
namespace {

class MesasTeste : public ImportacaoTeste {
protected:
    // An order of a table (its head row made with the first one).
    void pedido(int mesa, const char *produto, double qtde, double unitario, int cancelado = 0,
                int naoAguarda = 0, const char *forma = "") {
        auto &r = bancos_->retaguarda();
        if (servidor("select count(*) from r000001 where codigo = " + std::to_string(mesa)) == 0)
            test::InserirMesa(r, mesa, "000017");
        const std::string codigo = produto;
        const char *nome = codigo == "000010" ? "ARROZ 5KG" : codigo == "000011" ? "FEIJAO 1KG" : "CAFE 500G";
        test::InserirLinha(r, "r000002",
                           {{"cod_mesa", mesa},
                            {"produto", QString::fromLatin1(nome)},
                            {"cod_produto", QString::fromLatin1(produto)},
                            {"qtde", qtde},
                            {"unitario", unitario},
                            {"total", qtde * unitario},
                            {"cancelado", cancelado},
                            {"nao_aguarda", naoAguarda},
                            {"forma_pagamento", QString::fromLatin1(forma)}});
    }
    bool mesas(std::function<void(TfrmMesas &)> acao) {
        bool vista = false;
        NaJanela<TfrmMesas>(vista, [acao](TfrmMesas &j) {
            acao(j);
            if (j.isVisible())
                j.reject();
        });
        tecla(Qt::Key_E, Qt::ControlModifier);
        return vista;
    }
    static void seleciona(TfrmMesas &j, int mesa) {
        for (int l = 0; l < j.grid_venda->rowCount(); ++l)
            if (j.grid_venda->item(l, 0)->text().toInt() == mesa)
                j.grid_venda->selectRow(l);
    }
};

TEST_F(MesasTeste, MesaComPedidoCanceladoViraCupomEAVendaLiberaAMesa) {
    pedido(12, "000010", 2, 12.5);
    pedido(12, "000011", 1, 8, 1);
    pedido(14, "000012", 1, 20, 1);
    Abrir();
    ASSERT_TRUE(mesas([](TfrmMesas &j) {
        ASSERT_EQ(j.grid_venda->rowCount(), 2);
        EXPECT_EQ(j.grid_venda->item(0, 0)->text(), "12");
        EXPECT_EQ(j.grid_venda->item(0, 3)->text(), "25,00") << "the cancelled order is not consumption";
        EXPECT_EQ(j.grid_venda->item(1, 3)->text(), "0,00");
        seleciona(j, 12);
        QTest::keyClick(j.grid_venda, Qt::Key_F4); // no cancellation here, and the key says so
        EXPECT_TRUE(j.isVisible());
        QTest::keyClick(j.grid_venda, Qt::Key_F2);
    }));
    EXPECT_TRUE(viu("Cancelamento de mesa não disponível no caixa."));
    EXPECT_TRUE(viu("Confirma a impressão do cupom para esta mesa?"));
    ASSERT_TRUE(s().cupom.Aberto());
    const auto &linhas = s().grid.Linhas();
    EXPECT_EQ(linhas[s().grid.BuscarItem(1)].Produto, "ARROZ 5KG");
    EXPECT_EQ(linhas[s().grid.BuscarItem(2)].Produto, "FEIJAO 1KG");
    ASSERT_EQ(s().grid.BuscarItem(2) >= 0, true);
    EXPECT_EQ(linhas[s().grid.BuscarItem(2)].Cancelado, 1) << "item 2 cancelled as item 2";
    EXPECT_EQ(linhas[s().grid.BuscarItem(1)].Cancelado, 0);
    EXPECT_EQ(std::llround(s().cupomAberto.total.ToDouble() * 100), 2500);
    EXPECT_EQ(v().CabecalhoMesa,
              "ECF: 001 - Conferência de Mesa - CER No. 0000 - COO No. 000017 - Mesa: 000012");
    ASSERT_TRUE(confirmar()) << caixa.b.Log();
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 0);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 12"), 0);
    EXPECT_EQ(servidor("select count(*) from r000003 where mesa = 12"), 1);
    EXPECT_FALSE(s().cupomAberto.importacao);
    EXPECT_TRUE(v().CabecalhoMesa.empty());

    // A new order of that table survives the next ordinary sale.
    pedido(12, "000012", 1, 20);
    frm->ed_barra->setFocus();
    QTest::keyClicks(frm->ed_barra, "7891000100103");
    QTest::keyClick(frm->ed_barra, Qt::Key_Return);
    ASSERT_TRUE(s().cupom.Aberto());
    tecla(Qt::Key_F3);
    ASSERT_TRUE(confirmar());
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 1);
    EXPECT_EQ(servidor("select count(*) from r000003 where mesa = 12"), 1);
}

// The back office goes out of reach while a table is being paid (its server ends the till's connections
// and refuses new ones): the till records the sale, keeps selling on its own, and once the back office
// answers again the next hand-over frees the table it sold, once. (An embedded Firebird back office is a
// file the till holds open: it has no server to lose.)
TEST_F(MesasTeste, RetaguardaForaDoArNoFimDaVendaDaMesaEAcertadaQuandoVolta) {
    pedido(12, "000010", 2, 12.5);
    pedido(14, "000012", 1, 20);
    Abrir();
    ASSERT_TRUE(mesas([](TfrmMesas &j) {
        seleciona(j, 12);
        QTest::keyClick(j.grid_venda, Qt::Key_F2);
    }));
    ASSERT_TRUE(s().cupom.Aberto());
    const auto foraDoAr = [&](bool fora) {
        ASSERT_TRUE(
            bancos_->Sql(std::string("ALTER USER 'zorvana_web'@'%' ACCOUNT ") + (fora ? "LOCK" : "UNLOCK")));
        if (!fora)
            return;
        std::vector<long long> ids;
        platform::db::Query q(bancos_->retaguarda(), "SELECT id FROM information_schema.processlist WHERE "
                                                     "user = 'zorvana_web' AND id <> CONNECTION_ID()");
        q.exec();
        while (q.next())
            ids.push_back(q.value(0).toLongLong());
        for (const long long id : ids)
            bancos_->retaguarda().Executar(QString("KILL CONNECTION %1").arg(id));
    };
    foraDoAr(true);
    ASSERT_TRUE(confirmar()) << caixa.b.Log();
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 1);
    EXPECT_EQ(servidor("select cer from r000001 where codigo = 12"), -2) << "held: out of reach";
    std::ifstream f(caixa.b.pasta() + "/PDV/logDisplay.txt", std::ios::binary);
    const std::string display =
        platform::os::AnsiParaUtf8(std::string(std::istreambuf_iterator<char>(f), {}));
    EXPECT_NE(display.find("Retaguarda fora do ar: a mesa será baixada na próxima importação!"),
              std::string::npos);

    // Selling on: a typed sale.
    frm->ed_barra->setFocus();
    QTest::keyClicks(frm->ed_barra, "7891000100103");
    QTest::keyClick(frm->ed_barra, Qt::Key_Return);
    ASSERT_TRUE(s().cupom.Aberto());
    tecla(Qt::Key_F3);
    ASSERT_TRUE(confirmar());
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 2);

    // Back: the next hand-over closes the sold table first; the list shows only the other.
    foraDoAr(false);
    std::vector<int> listadas;
    ASSERT_TRUE(mesas([&](TfrmMesas &j) {
        for (int l = 0; l < j.grid_venda->rowCount(); ++l)
            listadas.push_back(j.grid_venda->item(l, 0)->text().toInt());
    }));
    EXPECT_EQ(listadas, std::vector<int>{14});
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 0);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 12"), 0);
    EXPECT_EQ(servidor("select count(*) from r000003 where mesa = 12"), 1);
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 14"), 1);
    EXPECT_FALSE(s().cupom.Aberto());
}

// A waiter's order for the table arrives while the table is being paid: the sale deletes only the orders
// it sold, the table stays open with the new one, and the next sale of the table frees it.
TEST_F(MesasTeste, PedidoChegadoDuranteOPagamentoFicaNaMesa) {
    pedido(12, "000010", 2, 12.5);
    Abrir();
    const auto vender = [this] {
        return mesas([](TfrmMesas &j) {
            seleciona(j, 12);
            QTest::keyClick(j.grid_venda, Qt::Key_F2);
        });
    };
    ASSERT_TRUE(vender());
    ASSERT_TRUE(s().cupom.Aberto());
    pedido(12, "000012", 1, 20);
    ASSERT_TRUE(confirmar()) << caixa.b.Log();
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12 and cod_produto = '000012'"), 1);
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 1);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 12"), 1) << "the table is still open";
    EXPECT_EQ(servidor("select count(*) from r000003 where mesa = 12"), 0);

    ASSERT_TRUE(vender());
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(produtosNoCupom(), std::vector<std::string>{"CAFE 500G"});
    ASSERT_TRUE(confirmar()) << caixa.b.Log();
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 0);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 12"), 0);
    EXPECT_EQ(servidor("select count(*) from r000003 where mesa = 12"), 1);
}

// Two tills on one back office: a pre-sale, quote, service order or table handed over on one till is
// claimed there; the other till's hand-over is refused with a message until the claim is given back.
TEST_F(MesasTeste, DocumentoEntregueEmUmCaixaERecusadoNoOutro) {
    pedido(12, "000010", 2, 12.5);
    documento("000013", "000123", 1, {{"000010", 1, 10}});
    documento("000014", "000123", 9, {{"000011", 1, 5}});
    platform::db::Query(bancos_->retaguarda(),
                        "insert into c000051 (codigo, situacao) values ('000014', 'ABERTA - AGUARDANDO')")
        .exec();
    test::ModuloTeste outro;
    outro.caixa.b.modulo().Conexao_server =
        std::make_unique<platform::db::Conexao>(bancos_->Parametros(BancosRetaguarda::kRetaguarda));
    Abrir();
    for (auto *m : {&outro.caixa.b.v(), &v()}) {
        m->VendedorPreVenda = 13;
        m->CodDAV = 14;
        m->NumeroMesa = 12;
    }
    using sale::TipoImportacao;
    struct Caso {
        TipoImportacao tipo;
        const char *recusa;
    };
    const Caso casos[] = {{TipoImportacao::PreVenda, "Pré-venda já finalizada!"},
                          {TipoImportacao::Orcamento, "Orçamento já importado em outro caixa!"},
                          {TipoImportacao::OrdemServico, "O.S. já finalizada!"},
                          {TipoImportacao::Mesa, "Mesa 12 já está em pagamento em outro caixa!"},
                          {TipoImportacao::Comanda, "Comanda 12 já está em pagamento em outro caixa!"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.recusa);
        EXPECT_EQ(outro.sessao->importacao.ReservaDocumento(c.tipo), "");
        EXPECT_EQ(s().importacao.ReservaDocumento(c.tipo), c.recusa);
        outro.sessao->importacao.LiberaDocumento(c.tipo);
        EXPECT_EQ(s().importacao.ReservaDocumento(c.tipo), "");
        s().importacao.LiberaDocumento(c.tipo);
    }
    EXPECT_EQ(servidor("select situacao from c000074 where codigo = '000013'"), 1);
    EXPECT_EQ(servidor("select tipo from c000074 where codigo = '000014'"), 9);
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000014'"), "ABERTA - AGUARDANDO");

    // At the sale screen: the table held by the other till opens no coupon here.
    ASSERT_EQ(outro.sessao->importacao.ReservaDocumento(TipoImportacao::Mesa), "");
    ASSERT_TRUE(mesas([](TfrmMesas &j) {
        seleciona(j, 12);
        QTest::keyClick(j.grid_venda, Qt::Key_F2);
    }));
    EXPECT_TRUE(viu("Mesa 12 já está em pagamento em outro caixa!"));
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_FALSE(s().cupomAberto.importacao);
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 1);
}

// Two tills meet on one table: this one's window read its orders (F2) and asks to confirm while the other
// till takes the table, or takes and sells it. Answered Yes, this till is refused in its own words, opens no
// coupon and leaves the back office as the other left it: a sold table is not made anew nor sold twice.
TEST_F(MesasTeste, MesaTomadaNoutroCaixaDuranteAPerguntaERecusada) {
    struct Caso {
        bool vendida;
        const char *recusa;
    };
    const Caso casos[] = {{false, "Mesa 12 já está em pagamento em outro caixa!"},
                          {true, "Mesa 12 já foi paga em outro caixa!"}};
    test::ModuloTeste outro;
    outro.caixa.b.modulo().Conexao_server =
        std::make_unique<platform::db::Conexao>(bancos_->Parametros(BancosRetaguarda::kRetaguarda));
    outro.caixa.b.v().NumeroMesa = 12;
    Abrir();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.recusa);
        pedido(12, "000010", 2, 12.5);
        pedido(12, "000011", 1, 8);
        const long cupons = caixa.n("select count(*) from CUPOM");
        st.dialogos->aoExibir = [&](const test::DialogosFalsos::Visto &d) {
            if (d.texto != "Confirma a impressão do cupom para esta mesa?")
                return;
            ASSERT_EQ(outro.sessao->importacao.ReservaDocumento(sale::TipoImportacao::Mesa), "");
            if (!c.vendida)
                return;
            platform::db::Query q(bancos_->retaguarda(), "select codigo from r000002 where cod_mesa = 12");
            q.exec();
            std::vector<int> pedidos;
            while (q.next())
                pedidos.push_back(static_cast<int>(q.inteiro("codigo")));
            outro.sessao->importacao.LiberaMesa(12, pedidos);
        };
        ASSERT_TRUE(mesas([](TfrmMesas &j) {
            seleciona(j, 12);
            QTest::keyClick(j.grid_venda, Qt::Key_F2);
        }));
        st.dialogos->aoExibir = nullptr;
        EXPECT_TRUE(viu(c.recusa));
        EXPECT_FALSE(s().cupom.Aberto());
        EXPECT_FALSE(s().cupomAberto.importacao);
        EXPECT_EQ(caixa.n("select count(*) from CUPOM"), cupons);
        EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 12"), c.vendida ? 0 : 1);
        EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), c.vendida ? 0 : 2);
        if (!c.vendida) {
            EXPECT_EQ(servidorTexto("select cer from r000001 where codigo = 12"), "-2")
                << "still the other's";
            outro.sessao->importacao.LiberaDocumento(sale::TipoImportacao::Mesa);
            platform::db::Query(bancos_->retaguarda(), "delete from r000002").exec();
            platform::db::Query(bancos_->retaguarda(), "delete from r000001").exec();
        }
    }
}

// An order the printer refuses undoes the table's import: the coupon is cancelled with the order before
// it, the table keeps every order and is free; handed over again it is charged once, 33,00.
TEST_F(MesasTeste, PedidoRecusadoPelaImpressoraDeixaAMesaInteira) {
    pedido(12, "000010", 2, 12.5);
    pedido(12, "000011", 1, 8);
    Abrir();
    const auto vender = [this] {
        return mesas([](TfrmMesas &j) {
            seleciona(j, 12);
            QTest::keyClick(j.grid_venda, Qt::Key_F2);
        });
    };
    st.impressora->recusaItem = "FEIJAO 1KG";
    ASSERT_TRUE(vender());
    EXPECT_TRUE(viu("Item não registrado: FEIJAO 1KG\rMensagem: ERRO: POUCO PAPEL\rA importação foi "
                    "desfeita: o cupom foi cancelado com os itens já registrados e o documento continua "
                    "aberto na retaguarda."));
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_FALSE(s().cupomAberto.importacao);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 1"), 1);
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 2);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 12 and cer = '-2'"), 0);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 12"), 1);

    st.impressora->recusaItem.clear();
    ASSERT_TRUE(vender());
    ASSERT_TRUE(s().cupom.Aberto());
    ASSERT_TRUE(confirmar()) << caixa.b.Log();
    EXPECT_EQ(caixa.n("select cast(sum(VALOR_TOTAL) * 100 as integer) from CUPOM where CANCELADO = 0"), 3300);
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 12"), 0);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 12"), 0);
}

TEST_F(MesasTeste, MesaSoComPedidosCanceladosCancelaOCupomELiberaAMesa) {
    pedido(14, "000012", 1, 20, 1);
    Abrir();
    ASSERT_TRUE(mesas([](TfrmMesas &j) {
        seleciona(j, 14);
        QTest::keyClick(j.grid_venda, Qt::Key_F2);
    }));
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select CANCELADO from CUPOM"), 1);
    EXPECT_EQ(servidor("select count(*) from r000002 where cod_mesa = 14"), 0);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 14"), 0);
    EXPECT_EQ(servidor("select count(*) from r000003 where mesa = 14"), 1);
    EXPECT_FALSE(s().cupomAberto.importacao);
}

TEST_F(MesasTeste, ComandaZeroNadaDesconhecidaAvisaEConhecidaViraCupom) {
    pedido(31, "000010", 1, 10);
    Abrir();
    bool vista = false;
    NaJanela<TFComanda>(vista, [this](TFComanda &j) {
        for (const char *numero : {"0", "99"}) {
            j.editComanda->setText(QString::fromLatin1(numero));
            QTest::keyClick(j.editComanda, Qt::Key_Return);
            EXPECT_TRUE(j.isVisible());
        }
        ASSERT_EQ(st.dialogos->vistos.size(), 1u) << "0 does nothing";
        EXPECT_EQ(st.dialogos->vistos[0].texto, "Não tem itens lançados para esta comanda!");
        j.editComanda->setText("31");
        QTest::keyClick(j.editComanda, Qt::Key_Return);
    });
    tecla(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(vista);
    EXPECT_TRUE(viu("Confirma a impressão do cupom para esta comanda?"));
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(s().cupomAberto.importacao, sale::TipoImportacao::Comanda);
    EXPECT_EQ(v().NumeroMesa, 31);
    ASSERT_TRUE(confirmar());
    EXPECT_FALSE(s().cupomAberto.importacao);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 31"), 0);
}

// Table 12's conference sheet as the receipt printer takes it ("C:" centred, "L:" plain, "AVANCA" the
// paper fed): an order of 2 x 12,50 and a cancelled one of 8,00.
const std::vector<std::string> kConferenciaMesa12 = {"C:CONFERÊNCIA DE MESA",
                                                     "L:********    AGUARDE A EMISSAO DO CUPOM *********",
                                                     "L:------------------------------------------------",
                                                     "L:Numero da Mesa: 12",
                                                     "L:Abertura......: 05/01/2026 12:00:00",
                                                     "L:------------------------------------------------",
                                                     "L:Item Codigo        Descricao",
                                                     "L:                    Qtde Un.  Vl.Unit    Vl.Item",
                                                     "L:------------------------------------------------",
                                                     "L:001 0000000000010 ARROZ 5KG                     ",
                                                     "L:                   2,000UN     12,500      25,00",
                                                     "L:002 0000000000011 ** CANCELADO ** FEIJAO 1KG    ",
                                                     "L:                   1,000UN      8,000       8,00",
                                                     "L:------------------------------------------------",
                                                     "L:                               Total:      25,00",
                                                     "L:*******   AGUARDE A EMISSAO DO CUPOM ********",
                                                     "AVANCA"};

TEST_F(MesasTeste, ConferenciaDeMesaNaImpressoraEMarcaACabeca) {
    pedido(12, "000010", 2, 12.5);
    pedido(12, "000011", 1, 8, 1);
    caixa.b.Sql("DELETE FROM CUPOM");
    Abrir();
    ASSERT_TRUE(mesas([](TfrmMesas &j) {
        seleciona(j, 12);
        QTest::keyClick(j.grid_venda, Qt::Key_F5);
    }));
    EXPECT_EQ(st.impressora->linhas, kConferenciaMesa12);
    EXPECT_EQ(servidorTexto("select cer from r000001 where codigo = 12"), "-1");
    EXPECT_EQ(servidorTexto("select ecf from r000001 where codigo = 12"), "01");
    // The sheet is counted by the next coupon number: the first, with no coupon stored.
    EXPECT_EQ(servidorTexto("select coo from r000001 where codigo = 12"), "1");
}

// A till without a receipt printer keeps the sheet's very lines as a PDF in a fixed-width font, says
// where, and marks the head row as the printed sheet does.
TEST_F(MesasTeste, ConferenciaDeMesaSemImpressoraFicaEmPdf) {
    pedido(12, "000010", 2, 12.5);
    pedido(12, "000011", 1, 8, 1);
    caixa.b.Sql("DELETE FROM CUPOM");
    Abrir();
    caixa.b.contexto->principal.TipoImpressora = app::TImpressora::SemImpressora;
    ASSERT_TRUE(mesas([](TfrmMesas &j) {
        seleciona(j, 12);
        QTest::keyClick(j.grid_venda, Qt::Key_F5);
    }));
    EXPECT_EQ(st.impressora->linhas, std::vector<std::string>{});
    std::vector<std::string> pdfs;
    if (std::filesystem::is_directory(app::PastaPDF()))
        for (const auto &e : std::filesystem::directory_iterator(app::PastaPDF()))
            if (e.path().filename().string().starts_with("ConferenciaMesa_12_"))
                pdfs.push_back(e.path().string());
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_TRUE(viu("Sem impressora. O relatório \"Conferência de Mesa\" foi gravado em PDF:\n" + pdfs[0]));

    // The PDF's lines are the sheet's, whole; the text extraction may set a run of blanks wider or
    // narrower, so runs read as one.
    const auto normal = [](const std::string &l) {
        return QString::fromStdString(l).simplified().toStdString();
    };
    std::vector<std::string> esperadas, lidas;
    for (const auto &l : kConferenciaMesa12)
        if (l != "AVANCA")
            esperadas.push_back(normal(l.substr(2)));
    std::istringstream texto(test::PdfTexto(pdfs[0]));
    for (std::string l; std::getline(texto, l);)
        if (!normal(l).empty())
            lidas.push_back(normal(l));
    EXPECT_EQ(lidas, esperadas);
    // The columns line up as on the roll: every glyph of the one fixed-width face.
    std::istringstream fontes(test::Ferramenta("pdffonts", {QString::fromStdString(pdfs[0])}));
    std::vector<std::string> faces;
    int n = 0;
    for (std::string l; std::getline(fontes, l);)
        if (++n > 2 && !l.empty()) // past the heading and its rule
            faces.push_back(l.substr(0, l.find(' ')));
    EXPECT_EQ(faces, std::vector<std::string>{"DejaVuSansMono"});

    EXPECT_EQ(servidorTexto("select cer from r000001 where codigo = 12"), "-1");
    EXPECT_EQ(servidorTexto("select coo from r000001 where codigo = 12"), "1");
}

TEST_F(MesasTeste, PedidosNovosSaemNaCozinhaEMesaQueNaoAguardaEVendida) {
    caixa.b.Sql("UPDATE ESTOQUE SET IMP_ALVO = 1 WHERE CODIGO = '10'");
    caixa.b.contexto->principal.PortaImpressoraCozinha = "COZINHA";
    pedido(12, "000010", 2, 12.5);
    pedido(12, "000011", 1, 8);
    pedido(15, "000012", 1, 20, 0, 1, "DINHEIRO");
    const std::string pasta = caixa.b.pasta();
    std::vector<std::pair<std::string, std::string>> impressos; // PDF, printer
    const auto captura = [&](sale::ControleImportacao &, const std::string &modelo,
                             const sale::Windows::Variaveis &variaveis, const std::string &impressora) {
        platform::report::Report r;
        r.loadFromFile(QString::fromStdString(std::string(ZV_RESOURCES_DIR) + "/Report/" +
                                              std::filesystem::path(modelo).filename().string()));
        for (const auto &[nome, valor] : variaveis)
            r.setVariable(QString::fromStdString(nome), QString::fromStdString(valor));
        ASSERT_TRUE(r.prepare());
        const std::string pdf = pasta + "/cozinha" + std::to_string(impressos.size()) + ".pdf";
        r.exportPdf(QString::fromStdString(pdf), {});
        impressos.emplace_back(pdf, impressora);
    };
    Abrir();
    sale::ImpressaoConsumoRegistrada() = captura; // in place of the printers
    s().importacao.tmr_consumo_mesaTimer();

    ASSERT_EQ(impressos.size(), 3u);
    EXPECT_EQ(impressos[0].second, "COZINHA");
    EXPECT_EQ(impressos[1].second, caixa.b.contexto->principal.PortaImpressora);
    const std::string texto = test::PdfTexto(impressos[0].first);
    EXPECT_NE(texto.find("MESA 12"), std::string::npos) << texto;
    EXPECT_NE(texto.find("2 x ARROZ 5KG"), std::string::npos) << texto;
    EXPECT_EQ(servidor("select count(*) from r000002 where impresso = 0"), 0);
    // Table 15 did not wait: imported and sold with its payment form, and freed.
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(caixa.texto("select FORMA from CUPOM_FORMA"), "DINHEIRO");
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 1);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 15"), 0);
    EXPECT_EQ(servidor("select count(*) from r000003 where mesa = 15"), 1);
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 12"), 1);
}

// With HABILITA_MESA 0 every new order goes out on its own: one that cannot be printed stays to be tried
// again and the operator is told, while the orders after it, and the table that does not wait, go on (they
// once all stopped for good behind it). The kitchen print itself, without a printer, keeps the order as a
// PDF and marks it printed.
TEST_F(MesasTeste, PedidoQueNaoImprimeNaoSeguraOsOutros) {
    pedido(12, "000010", 2, 12.5);
    pedido(12, "000011", 1, 8);
    pedido(15, "000012", 1, 20, 0, 1, "DINHEIRO");
    Abrir();
    std::vector<std::string> impressos;
    sale::ImpressaoConsumoRegistrada() = [&](sale::ControleImportacao &, const std::string &,
                                             const sale::Windows::Variaveis &variaveis, const std::string &) {
        if (impressos.empty() && variaveis.back().second.find("ARROZ") != std::string::npos) {
            impressos.push_back("recusado");
            throw std::runtime_error("Nenhuma impressora padrão configurada.");
        }
        impressos.push_back(variaveis.back().second);
    };
    s().importacao.tmr_consumo_mesaTimer();
    EXPECT_EQ(impressos, (std::vector<std::string>{"recusado", "1 x FEIJAO 1KG", "1 x CAFE 500G"}));
    EXPECT_EQ(servidorTexto("select produto from r000002 where impresso = 0"), "ARROZ 5KG");
    EXPECT_NE(caixa.b.Log().find("Erro ao imprimir o pedido"), std::string::npos) << caixa.b.Log();
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 1) << "table 15 sold";
    EXPECT_EQ(servidor("select count(*) from r000001 where codigo = 15"), 0);

    // The program's kitchen print on a till without a printer: the order left is kept as a PDF.
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(platform::os::PastaDoPrograma()) / "Report");
    fs::copy_file(fs::path(ZV_RESOURCES_DIR) / "Report/impConsumoMesa.fr3",
                  fs::path(platform::os::PastaDoPrograma()) / "Report/impConsumoMesa.fr3",
                  fs::copy_options::overwrite_existing);
    fs::remove_all(app::PastaPDF());
    caixa.b.contexto->principal.PortaImpressora = "IMPRESSORA-QUE-NAO-EXISTE";
    RegistrarJanelasMesa();
    s().importacao.tmr_consumo_mesaTimer();
    EXPECT_EQ(servidor("select count(*) from r000002 where impresso = 0"), 0);
    std::vector<std::string> pdfs;
    for (const auto &e : fs::directory_iterator(app::PastaPDF()))
        pdfs.push_back(e.path().filename().string());
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_TRUE(pdfs.front().starts_with("PedidoMesa12")) << pdfs.front();
    const std::string texto = test::PdfTexto((fs::path(app::PastaPDF()) / pdfs.front()).string());
    EXPECT_NE(texto.find("2 x ARROZ 5KG"), std::string::npos) << texto;
}

} // namespace
} // namespace zv::orders
