/*
 * Gives a test a working sale screen whose till and back-office databases hold matching products
 * and customers. SetUp fills both sides and connects the till to the back office, but opens no
 * window. The test adds its documents with documento and then calls Abrir, which builds the
 * session and frm; s(), tecla, preVendas and viu need that call first. The choosers are modal, so
 * NaJanela queues its step before the key that opens one is pressed.
 */
#pragma once

// A till at the sale screen over the back office of a private MariaDB server, for the imports of
// pre-sales, quotes, tables and comandas: the chooser windows registered, the sale's fakes (a receipt
// printer recording its lines), the till's copy of three products and two customers.

#include "BancosRetaguarda.h"
#include "ModuloTeste.h"

#include "orders/frmMesas.h"
#include "orders/frmOrcamento_Abrir.h"
#include "orders/frmPre_Venda.h"
#include "sale/EmissorDocumento.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace zv::orders {

using test::BancosRetaguarda;

// The receipt printer's lines as printed ("C:" centred, "L:" plain, "AVANCA" the paper fed).
struct ImpressoraGravada : test::ImpressoraFalsa {
    // Refused lines are kept here too, because gravar appends before it compares.
    std::vector<std::string> linhas;
    std::string recusaItem;           // the product whose item line the printer refuses
    bool recusaCancelamento = false;  // the cancelled-sale line refused too
    std::function<void()> aoCancelar; // run when the cancellation is printed (where a stop may come)
    std::string ImprimeVendaCancelada(const std::string &porta) override {
        // The hook runs before the refusal is decided, so it can set recusaCancelamento and change
        // the answer of this same call.
        if (aoCancelar)
            aoCancelar();
        if (recusaCancelamento)
            return "ERRO: POUCO PAPEL";
        return test::ImpressoraFalsa::ImprimeVendaCancelada(porta);
    }
    std::string ImprimeItemCupom(const std::string &porta, const std::string &codigo, const std::string &nome,
                                 const std::string &unidade, const std::string &tributo, double qtde,
                                 base::Currency unitario, base::Currency desconto, base::Currency acrescimo,
                                 const std::string &tipo, base::Currency total) override {
        // The match is on the product's name, not its code, and it is not cleared afterwards: the
        // item is refused again on a retry until the test empties recusaItem.
        if (!recusaItem.empty() && nome == recusaItem)
            return "ERRO: POUCO PAPEL";
        return test::ImpressoraFalsa::ImprimeItemCupom(porta, codigo, nome, unidade, tributo, qtde, unitario,
                                                       desconto, acrescimo, tipo, total);
    }
    std::function<std::string()> cabecalho; // when set, answers the coupon's header
    std::string ImprimeCabecalhoCupom(const std::string &porta, const std::string &numero,
                                      const std::string &cpf, const std::string &nome,
                                      const std::string &endereco, bool identifica) override {
        // The callback's text becomes the answer and the base printer is not called, so a test can
        // return an error or count the attempts.
        if (cabecalho)
            return cabecalho();
        return test::ImpressoraFalsa::ImprimeCabecalhoCupom(porta, numero, cpf, nome, endereco, identifica);
    }
    // The prefix is part of the match: "L:TOTAL" refuses a plain line TOTAL but lets the same text
    // through when it is centred.
    std::string recusaLinha; // a line ("C:", "L:" or "AVANCA") the printer refuses once
    std::string ImprimeLinha(const std::string &, const std::string &texto) override {
        return gravar("L:" + texto);
    }
    std::string ImprimeLinhaCentralizada(const std::string &, const std::string &texto) override {
        return gravar("C:" + texto);
    }
    std::string AvancaPapel(const std::string &) override { return gravar("AVANCA"); }
    std::string gravar(const std::string &linha) {
        linhas.push_back(linha);
        if (linha != recusaLinha)
            return "OK";
        // Clearing the match lets a retry succeed. With recusaLinha set to "AVANCA", the first
        // feed answers the error and the second answers OK, and linhas then holds "AVANCA" twice.
        recusaLinha.clear();
        return "ERRO: POUCO PAPEL";
    }
};

// Issues every document with success and contingency both set. Coupon number 000045 gives the path
// "/r/CP000045.xml", which is just text: no file is written there.
struct EmissorTeste : sale::EmissorDocumento {
    sale::TipoDocumento Tipo() const override { return sale::TipoDocumento::Comprovante; }
    sale::DocumentoEmitido Emitir(const sale::Cupom &cupom, const sale::AjustesEmissao &,
                                  sale::PortaEmissao &) override {
        sale::DocumentoEmitido d;
        d.sucesso = d.contingencia = true;
        d.caminho = "/r/CP" + cupom.numero + ".xml";
        return d;
    }
    void Imprimir(const sale::DocumentoEmitido &, const sale::ImpressaoDocumento &) override {}
};

// Runs `acao` on the modal window of that kind once it shows; `vista` tells whether it did.
template <typename Janela> void NaJanela(bool &vista, std::function<void(Janela &)> acao) {
    // The zero timer fires on the next turn of the event loop, normally the one the modal window
    // itself runs. It looks once, without retrying: if another kind of window is active, or none,
    // acao is dropped and vista keeps its value. vista is held by reference, so it must still
    // exist when the timer fires.
    QTimer::singleShot(0, [&vista, acao] {
        if (auto *j = qobject_cast<Janela *>(QApplication::activeModalWidget())) {
            vista = true;
            // The operator's keys reach the window that has the keyboard.
            QApplication::setActiveWindow(j);
            // EXPECT records the failure but goes on, so acao still runs and can close the window
            // instead of leaving the test stuck in it.
            EXPECT_TRUE(QTest::qWaitForWindowActive(j));
            acao(*j);
        }
    });
}

class ImportacaoTeste : public zv::test::SuiteRetaguarda {
protected:
    void SetUp() override {
        SuiteRetaguarda::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the lines below would go on to use bancos_ after a failed start.
        if (HasFatalFailure())
            return;
        auto &b = caixa.b;
        // The imports read through this connection, so it points at the same database that
        // documento fills.
        b.modulo().Conexao_server =
            std::make_unique<platform::db::Conexao>(bancos_->Parametros(BancosRetaguarda::kRetaguarda));
        b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, ATIVA_PRE_VENDA = 0, IDENTIFICA_VENDEDOR = 1");
        // The till holds the customer as 123 and the back office as 000123; products differ in the
        // same way, 10 against 000010. A query must use the form of the side it reads.
        b.Sql("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (123, 'JOSE DA SILVA')");
        b.Sql("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (124, 'ANA SOUZA')");
        // The till's copy of the back office's products.
        for (const char *linha : {"'10', '7891000100103', 'ARROZ 5KG'", "'11', '7891000100110', 'FEIJAO 1KG'",
                                  "'12', '7891000100127', 'CAFE 500G'"})
            b.Sql(std::string(
                      "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, SITUACAO, CST, "
                      "ALIQUOTA, IAT, IPPT, FCP_PERCENT, SEM_GTIN) VALUES (") +
                  linha + ", 'UN', 10, 0, '000', 18, 'A', 'T', 0, 0)");
        b.contexto->principal.InstanciaFiscal = 0;
        b.contexto->principal.CaixaAberto = true;
        b.contexto->principal.PortaImpressora = "FILE:cupom.txt";
        // The same day as documento's default date, so a document created without a date belongs
        // to the open movement.
        b.contexto->principal.DataMovimento = QDateTime(QDate(2026, 1, 5), QTime(0, 0));
        b.v().FormasDinheiro = {"DINHEIRO"};
        b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}};
        auto &r = bancos_->retaguarda();
        test::InserirCliente(r, {.codigo = "000123",
                                 .nome = "JOSE DA SILVA",
                                 .cpf = "52998224725",
                                 .cidade = "CAMPINAS",
                                 .uf = "SP",
                                 .email = "jose@exemplo.com"});
        test::InserirCliente(r, {.codigo = "000124", .nome = "ANA SOUZA"});
        // documento puts this seller on every document and item it inserts, so the row has to
        // exist for the name to be found.
        test::InserirVendedor(r, "000007", "CARLOS");
        test::InserirVendedor(r, "000001", "LOJA");
        test::InserirProduto(r, {.codigo = "000010", .produto = "ARROZ 5KG", .codbarra = "7891000100103"});
        test::InserirProduto(r, {.codigo = "000011", .produto = "FEIJAO 1KG", .codbarra = "7891000100110"});
        test::InserirProduto(r, {.codigo = "000012", .produto = "CAFE 500G", .codbarra = "7891000100127"});
    }
    void TearDown() override {
        // frm is null when SetUp stopped early or the test never called Abrir.
        if (frm) {
            // A test may end in the middle of a sale; the flags are cleared first so that close
            // does not meet a coupon still marked as in progress.
            frm->sessao().cupom.ZerarFlags();
            frm->close();
        }
        frm.reset();
        // The registrations live outside the fixture. Left in place, they would carry over to the
        // next test in the same program.
        sale::JanelaPreVendaRegistrada() = {};
        sale::JanelaOrcamentoRegistrada() = {};
        sale::JanelaMesasRegistrada() = {};
        sale::JanelaComandaRegistrada() = {};
        sale::ImpressaoConsumoRegistrada() = {};
    }
    // Called by the test rather than by SetUp, so parameters and context can still be changed
    // before the session is built.
    void Abrir() {
        RegistrarJanelaPreVenda();
        RegistrarJanelaOrcamento();
        RegistrarJanelasMesa();
        // Portas also fills the pointers in st; until this runs, st.dialogos and st.impressora are
        // null.
        sale::SalePorts p = st.Portas();
        auto &ctx = *caixa.b.contexto;
        auto s = std::make_unique<sale::SaleSession>(ctx, std::move(p));
        // The emitter is registered while s is still held here; the session then moves into the
        // window and is reached through s().
        s->emissores.Registrar(std::make_unique<EmissorTeste>());
        frm = std::make_unique<sale::TfrmVenda>(ctx, std::move(s));
        test::Mostrar(*frm);
        frm->ed_barra->setFocus();
    }
    sale::SaleSession &s() { return frm->sessao(); }
    app::TVariaveisModulo &v() { return caixa.b.v(); }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // A chooser that has just closed may have left the focus elsewhere, so it is put back
        // before the key is sent.
        frm->ed_barra->setFocus();
        QTest::keyClick(frm->ed_barra, k, m);
    }
    // A pre-sale (tipo 1) or quote (tipo 9) with its items (product, quantity, unit price).
    void documento(const std::string &codigo, const std::string &cliente, int tipo,
                   std::initializer_list<std::tuple<const char *, double, double>> itens,
                   const std::string &data = "2026-01-05", const std::string &dav = "") {
        auto &r = bancos_->retaguarda();
        double total = 0;
        // The document's total is worked out from its items: 2 at 10 and 1 at 8.50 give 28.50.
        for (const auto &[produto, qtde, unitario] : itens)
            total += qtde * unitario;
        test::InserirPreVenda(r, {.codigo = codigo,
                                  .codcliente = cliente,
                                  .codvendedor = "000007",
                                  .total = total,
                                  .tipo = tipo,
                                  .dav = dav,
                                  .data = data});
        for (const auto &[produto, qtde, unitario] : itens)
            test::InserirItemPreVenda(r, {.codigo = codigo + "-" + std::string(produto).substr(4),
                                          .nota = codigo,
                                          .codproduto = produto,
                                          .codcliente = cliente,
                                          .codvendedor = "000007",
                                          .qtde = qtde,
                                          .unitario = unitario,
                                          .data = data});
    }
    long long servidor(const std::string &sql) {
        platform::db::Query q(bancos_->retaguarda(), sql);
        q.exec();
        // No row and a NULL value both give -1, so a count of 0 can still be told from a missing
        // value.
        return q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() : -1;
    }
    std::string servidorTexto(const std::string &sql) {
        platform::db::Query q(bancos_->retaguarda(), sql);
        q.exec();
        // The marker stands for no row at all; a NULL column comes back as empty text.
        return q.next() ? q.value(0).toString().toStdString() : "<nenhuma linha>";
    }
    bool confirmar() {
        sale::ValoresFechamento pago;
        const auto total = s().fechamento.painel.TotalPagar;
        // Pays the exact total in cash, so there is no change to give. The name matches the
        // payment form set up in SetUp, and the total comes from the closing panel, which must
        // already be filled.
        pago.pagamentos[0] = {"DINHEIRO", total, 1};
        pago.totalPagar = pago.totalizador = total;
        return s().ConfirmarFechamento(pago, 0);
    }
    std::vector<std::string> produtosNoCupom() {
        std::vector<std::string> r;
        for (const auto &l : s().grid.Linhas())
            if (l.Tipo == 1)
                r.push_back(l.Produto);
        return r;
    }
    bool viu(const std::string &texto) const {
        // The whole text must be equal; a fragment of the message does not match.
        for (const auto &d : st.dialogos->vistos)
            if (d.texto == texto)
                return true;
        return false;
    }
    // F9, then the pre-sale of that code selected in the window and `acao` run on it.
    bool preVendas(const std::string &codigo, std::function<void(TfrmPre_Venda &)> acao) {
        bool vista = false;
        // Queued before F9 because the key press does not return while the modal window is open.
        // If no row has the code, the selection stays as it was and acao still runs.
        NaJanela<TfrmPre_Venda>(vista, [codigo, acao](TfrmPre_Venda &j) {
            for (int l = 0; l < j.grid_venda->rowCount(); ++l)
                if (j.grid_venda->item(l, 0)->text().toStdString() == codigo)
                    j.grid_venda->selectRow(l);
            acao(j);
            // An action that leaves the window open would keep its modal loop running and the test
            // waiting, so it is dismissed here.
            if (j.isVisible())
                j.reject();
        });
        tecla(Qt::Key_F9);
        // Tells whether the window appeared, not whether the code was found in it.
        return vista;
    }

    test::CaixaTeste caixa;
    struct Fakes {
        std::shared_ptr<test::DialogosFalsos> dialogos;
        std::shared_ptr<test::JanelasFalsas> janelas;
        std::shared_ptr<test::PausaFalsa> pausa;
        // Not owned: the printer goes away with the ports it was moved into, so it must not be
        // read after frm is reset.
        ImpressoraGravada *impressora = nullptr;
        sale::SalePorts Portas() {
            test::FalsosVenda f;
            sale::SalePorts p = test::PortasFalsas(&f);
            pausa = f.pausa;
            dialogos = f.dialogos;
            janelas = f.janelas;
            auto im = std::make_unique<ImpressoraGravada>();
            impressora = im.get();
            p.impressora = std::move(im);
            return p;
        }
    } st;
    // Declared last so that it is destroyed first, while the till and its context, which the
    // session uses, still exist.
    std::unique_ptr<sale::TfrmVenda> frm;
};

} // namespace zv::orders
