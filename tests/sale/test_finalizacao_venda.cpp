// Confirming a sale through the session: refusals record nothing, the document is issued once per
// coupon, the records are written whole, and a failure leaves the coupon to be confirmed again.

#include "FakesVenda.h"

#include "app/Utilitarios.h"
#include "platform/db/Query.h"
#include "sale/SaleSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

namespace zv::sale {
namespace {

using test::SessaoTeste;

// The receipt printer: every routine recorded; payment and footer answers scripted ("OK" when empty).
struct ImpressoraFalsa : ReceiptPrinter {
    std::vector<std::string> linhas;
    std::deque<std::string> respostas;
    std::string responder(std::string o) {
        linhas.push_back(std::move(o));
        if (respostas.empty())
            return "OK";
        auto r = respostas.front();
        respostas.pop_front();
        return r;
    }
    std::string ImprimeCabecalhoCupom(const std::string &, const std::string &, const std::string &,
                                      const std::string &, const std::string &, bool) override {
        return responder("cabecalho");
    }
    std::string ImprimeItemCupom(const std::string &, const std::string &codigo, const std::string &,
                                 const std::string &, const std::string &, double, base::Currency,
                                 base::Currency, base::Currency, const std::string &,
                                 base::Currency) override {
        return responder("item " + codigo);
    }
    std::string ImprimeItemCancelado(const std::string &, const std::string &) override {
        return responder("cancelado");
    }
    std::string ImprimeVendaCancelada(const std::string &) override { return responder("venda cancelada"); }
    std::string ImprimeSubtotalCupom(const std::string &, const std::string &, const std::string &,
                                     double) override {
        return responder("subtotal");
    }
    std::string ImprimeFormaPagamento(const std::string &, const std::string &forma,
                                      base::Currency) override {
        return responder("forma " + forma);
    }
    std::string ImprimeRodapeCupom(const std::string &, const std::string &, base::Currency,
                                   base::Currency) override {
        return responder("rodape");
    }
    std::string ImprimeLinha(const std::string &, const std::string &texto) override {
        return responder(texto);
    }
    std::string AbreGaveta(const std::string &) override { return responder("gaveta"); }
    bool papel = true; // the closing steps reach paper
    bool ImprimeFechamento() const override { return papel; }
};

// A receipt document that answers as told and counts its issues.
struct EmissorTeste : EmissorDocumento {
    int emitidos = 0, impressos = 0;
    DocumentoEmitido resposta{true, false, true, false, 0, "/r/CP000005.xml", "", "", "", false, ""};
    TipoDocumento Tipo() const override { return TipoDocumento::Comprovante; }
    std::function<void()> aoEmitir; // what happens elsewhere while the document is issued
    DocumentoEmitido Emitir(const Cupom &, const AjustesEmissao &, PortaEmissao &) override {
        ++emitidos;
        if (aoEmitir)
            aoEmitir();
        return resposta;
    }
    void Imprimir(const DocumentoEmitido &, const ImpressaoDocumento &) override { ++impressos; }
};

// A receipt-only till with an open coupon 000005 of two items (one cancelled), total 23,90.
struct Venda {
    SessaoTeste st;
    std::unique_ptr<SaleSession> s;
    ImpressoraFalsa *impressora = nullptr;
    EmissorTeste *emissor = nullptr;

    Venda() {
        auto &m = st.b.v();
        m.FormasDinheiro = {"DINHEIRO"};
        m.FormasCheque = {"CHEQUE"};
        m.FormasCartaoCredito = {"CARTAO CREDITO"};
        st.b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}, {"CHEQUE", 0, 0, 2, 1}};
        st.b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, PDV_ABERTO = 'SIM'"); // receipt-only
        st.b.contexto->principal.InstanciaFiscal = 0;
        st.b.contexto->principal.CodOperador = 2;
        st.b.contexto->principal.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
        st.b.Sql("INSERT INTO CUPOM_TEMP (NUMERO, CCF, ECF, DATA, HORA, TOTALIZADO, PAGO1, PAGO2, PAGO3, "
                 "FINALIZADO) VALUES ('000005', '000005', 'CX001', '2026-12-14', '10:00:00', 0, 0, 0, 0, 0)");
        st.b.Sql(
            "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
            "VALOR_UNITARIO, VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, "
            "COD_TOTALIZADOR, CANCELADO, GRADE) VALUES ('i1', '000005', 1, 10, 'UN', 2, 11.95, 23.9, 0, 0, "
            "23.9, '060', 0, 'F1', 0, 0)");

        auto portas = st.Portas();
        auto imp = std::make_unique<ImpressoraFalsa>();
        impressora = imp.get();
        portas.impressora = std::move(imp);
        s = std::make_unique<SaleSession>(*st.b.contexto, std::move(portas));
        auto em = std::make_unique<EmissorTeste>();
        emissor = em.get();
        s->emissores.Registrar(std::move(em));

        s->cupom.FlagsAbertura();
        s->cupomAberto.numero = "000005";
        s->cupomAberto.abertura = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
        s->cupomAberto.total = zv::base::Currency::FromDouble(23.9);
        s->cupomAberto.quantidadeItens = 1;
        ItemCupom item;
        item.numero = 1;
        item.codigo = "10";
        item.quantidade = 2;
        item.unitario = base::Currency::FromRaw(119500);
        item.total = base::Currency::FromRaw(239000);
        item.cst = "060";
        item.unidade = "UN";
        s->LancaItem(item, "");
        // Item 2 cancelled: its own row and its cancellation line.
        ItemCupom cancelado = item;
        cancelado.numero = 2;
        cancelado.cancelado = true;
        s->cupomAberto.itens.push_back(cancelado);
        s->grid.AdicionarItem(2, PapelLinha::Item, "");
        s->grid.AdicionarItem(2, PapelLinha::Cancelamento, "cancelamento do item 002");
    }

    static ValoresFechamento pagamento(const char *forma, double valor, double total = 23.9) {
        using zv::base::Currency;
        ValoresFechamento v;
        v.pagamentos[0] = {forma, Currency::FromDouble(valor), 1};
        v.totalPagar = Currency::FromDouble(total);
        v.totalizador = Currency::FromDouble(valor);
        v.troco = valor > total ? v.totalizador - v.totalPagar : Currency();
        return v;
    }
    long long n(const std::string &sql) { return st.Inteiro(sql); }
    std::string ultimaLinhaDisplay() {
        const std::string log = st.DisplayLog();
        const auto fim = log.find_last_not_of("\r\n");
        const auto inicio = log.rfind(" : ", fim);
        return log.substr(inicio + 3, fim - inicio - 2);
    }
};

// A disk too full for the database is told before anything is issued, printed or recorded: the coupon
// stays open with its items, and once there is room the same confirmation records the sale.
TEST(FinalizacaoVenda, AFullDiskIsToldAndTheSaleWaitsForRoom) {
    Venda v;
    auto &settings = v.st.b.contexto->settings;
    settings.Gravar("BancoLocal", "EspacoMinimoMB", "2000000000"); // more than any disk holds
    EXPECT_FALSE(v.s->ConfirmarFechamento(Venda::pagamento("DINHEIRO", 30), 0));
    ASSERT_FALSE(v.st.dialogos->vistos.empty());
    EXPECT_TRUE(v.st.dialogos->vistos.back().texto.starts_with("Disco cheio!"));
    EXPECT_EQ(v.emissor->emitidos, 0);
    EXPECT_TRUE(v.impressora->linhas.empty());
    EXPECT_EQ(v.n("select count(*) from CUPOM"), 0);
    EXPECT_EQ(v.n("select count(*) from CUPOM_TEMP"), 1);
    EXPECT_TRUE(v.s->cupom.Aberto());
    EXPECT_FALSE(v.st.bloqueio->chamadas.back());

    settings.Gravar("BancoLocal", "EspacoMinimoMB", "0");
    EXPECT_TRUE(v.s->ConfirmarFechamento(Venda::pagamento("DINHEIRO", 30), 0));
    EXPECT_EQ(v.n("select count(*) from CUPOM"), 1);
    EXPECT_FALSE(v.s->cupom.Aberto());
}

TEST(FinalizacaoVenda, ACashSaleIsRecordedAndTheTillIsFree) {
    Venda v;
    ASSERT_TRUE(v.s->ConfirmarFechamento(Venda::pagamento("DINHEIRO", 50), 0));
    EXPECT_EQ(v.emissor->emitidos, 1);
    EXPECT_EQ(v.emissor->impressos, 1);
    EXPECT_EQ(v.impressora->linhas, (std::vector<std::string>{"subtotal", "forma DINHEIRO", "rodape"}));
    EXPECT_EQ(v.n("select count(*) from CUPOM where NUMERO = '000005' and VALOR_PAGO = 50 and OFFLINE = 2"),
              1);
    EXPECT_EQ(v.n("select count(*) from CUPOM_ITEM"), 2);
    EXPECT_EQ(v.n("select CANCELADO from CUPOM_ITEM where ITEM = 2"), 1);
    EXPECT_EQ(v.n("select count(*) from CUPOM_FORMA where COD_CUPOM <> 'temp'"), 1);
    EXPECT_EQ(v.n("select count(*) from CUPOM_FORMA where COD_CUPOM = 'temp'"), 0);
    EXPECT_EQ(v.n("select count(*) from CUPOM_CONSUMIDOR"), 1);
    EXPECT_EQ(v.n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_FALSE(v.s->cupom.Aberto());
    EXPECT_FALSE(v.s->cupomAberto.documento.has_value());
    EXPECT_EQ(v.ultimaLinhaDisplay(), "Pago: R$ 50,00            Troco: R$ 26,10");

    // A second click on a sale already recorded does nothing.
    EXPECT_FALSE(v.s->ConfirmarFechamento(Venda::pagamento("DINHEIRO", 50), 0));
    EXPECT_EQ(v.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(v.emissor->emitidos, 1);
}

// A coupon stored under the sale's number after the number was fixed (another program on the database)
// moves the sale past the highest number stored when it is recorded: its row, items, payments and consumer
// go there together, and the session names that number from then on.
TEST(FinalizacaoVenda, ANumberTakenBeforeTheRecordMovesTheWholeSale) {
    Venda v;
    v.emissor->aoEmitir = [&v] {
        v.st.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES ('a', '000005', 0, 1)");
        v.st.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES ('b', '000041', 0, 1)");
    };
    ASSERT_TRUE(v.s->ConfirmarFechamento(Venda::pagamento("DINHEIRO", 50), 0));
    const std::string sub = "(select CODIGO from CUPOM where NUMERO = '000042' and VALOR_PAGO = 50)";
    EXPECT_EQ(
        v.n("select count(*) from CUPOM where NUMERO = '000042' and CCF = '000042' and VALOR_PAGO = 50"), 1);
    EXPECT_EQ(v.n("select count(*) from CUPOM_ITEM where COD_CUPOM = " + sub), 2);
    EXPECT_EQ(v.n("select count(*) from CUPOM_FORMA where COD_CUPOM = " + sub), 1);
    EXPECT_EQ(v.n("select count(*) from CUPOM_CONSUMIDOR where CODIGO = " + sub), 1);
    EXPECT_EQ(v.n("select count(*) from CUPOM"), 3); // the other two untouched
    EXPECT_EQ(v.s->cupomAberto.numero, "000042");
}

TEST(FinalizacaoVenda, RefusalsAndMissingDocumentsRecordNothing) {
    struct Case {
        const char *nome;
        ValoresFechamento valores;
        bool fiscal; // the till issues SAT CF-e, which this session has no emitter for
        const char *texto;
    };
    const Case cases[] = {
        {"change with a cheque", Venda::pagamento("CHEQUE", 30), false,
         "Troco somente com formas em dinheiro"},
        {"short", Venda::pagamento("DINHEIRO", 20), false, "Valor lançado é inferior ao total do cupom!"},
        {"SAT till", Venda::pagamento("DINHEIRO", 50), true, "Emissão de CF-e indisponível neste caixa"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        Venda v;
        if (c.fiscal) {
            v.s->parametros.AtivaNFiscal = 0;
            v.s->parametros.NfceSat = 1;
        }
        EXPECT_FALSE(v.s->ConfirmarFechamento(c.valores, 0));
        EXPECT_NE(v.st.DisplayLog().find(c.texto), std::string::npos);
        EXPECT_EQ(v.emissor->emitidos, 0);
        EXPECT_TRUE(v.impressora->linhas.empty());
        EXPECT_EQ(v.n("select count(*) from CUPOM"), 0);
        EXPECT_EQ(v.n("select count(*) from CUPOM_FORMA"), 0);
        EXPECT_EQ(v.n("select count(*) from CUPOM_TEMP"), 1);
        EXPECT_TRUE(v.s->cupom.Aberto());
        EXPECT_EQ(v.st.bloqueio->chamadas.back(), false); // input released
    }
}

TEST(FinalizacaoVenda, AFailedDocumentOrPaymentRowStopsTheSale) {
    {
        Venda v;
        v.emissor->resposta = {};
        v.emissor->resposta.erro = "disco cheio";
        EXPECT_FALSE(v.s->ConfirmarFechamento(Venda::pagamento("DINHEIRO", 50), 0));
        EXPECT_NE(v.st.DisplayLog().find("Erro na Geração de nota, Favor tentar novamente"),
                  std::string::npos);
        EXPECT_EQ(v.st.b.v().MensagemErroNota, "Erro na Geração de nota, Favor tentar novamente");
        EXPECT_NE(v.st.b.Log().find("disco cheio"), std::string::npos);
        EXPECT_TRUE(v.impressora->linhas.empty());
        EXPECT_EQ(v.n("select count(*) from CUPOM"), 0);
        EXPECT_EQ(v.n("select count(*) from CUPOM_FORMA"), 0);
        EXPECT_FALSE(v.s->cupomAberto.documento.has_value());
    }
    {
        Venda v;
        v.st.b.Sql("CREATE EXCEPTION E_TESTE 'forma recusada'");
        v.st.b.Sql("CREATE TRIGGER T_TESTE FOR CUPOM_FORMA BEFORE INSERT AS BEGIN "
                   "IF (NEW.PRESTACAO = 2) THEN EXCEPTION E_TESTE; END");
        auto valores = Venda::pagamento("DINHEIRO", 20, 23.9);
        valores.pagamentos[1] = {"CHEQUE", zv::base::Currency::FromDouble(3.9), 1};
        valores.totalizador = zv::base::Currency::FromDouble(23.9);
        // The payments reach the document from the coupon; a payment row the records cannot write leaves
        // nothing of the sale stored and the coupon open with its one document.
        EXPECT_FALSE(v.s->ConfirmarFechamento(valores, 0));
        ASSERT_FALSE(v.st.dialogos->vistos.empty());
        EXPECT_EQ(v.st.dialogos->vistos.back().titulo, "Zorvana PDV - Point:4");
        EXPECT_NE(v.st.dialogos->vistos.back().texto.find("forma recusada"), std::string::npos);
        EXPECT_EQ(v.emissor->emitidos, 1);
        EXPECT_TRUE(v.s->cupom.Aberto());
        EXPECT_TRUE(v.s->cupomAberto.documento.has_value());
        EXPECT_EQ(v.n("select count(*) from CUPOM_FORMA"), 0);
        EXPECT_EQ(v.n("select count(*) from CUPOM"), 0);
    }
}

TEST(FinalizacaoVenda, NoToAPrinterRetryThenConfirmingAgainContinuesTheSameSale) {
    Venda v;
    auto valores = Venda::pagamento("CHEQUE", 10, 23.9);
    valores.pagamentos[1] = {"DINHEIRO", 20, 1};
    valores.totalizador = 30;
    valores.troco = zv::base::Currency::FromDouble(6.1);
    v.impressora->respostas = {"OK", "OK", "POUCO PAPEL"}; // subtotal, cheque, then cash fails
    v.st.dialogos->respostas = {false};                    // "Deseja tentar outra vez?" No
    EXPECT_FALSE(v.s->ConfirmarFechamento(valores, 0));
    EXPECT_TRUE(v.s->cupom.Aberto());
    EXPECT_TRUE(v.s->cupomAberto.documento.has_value());
    EXPECT_EQ(v.n("select PAGO1 from CUPOM_TEMP"), 1);
    EXPECT_EQ(v.n("select PAGO2 from CUPOM_TEMP"), 0);
    EXPECT_EQ(v.n("select count(*) from CUPOM"), 0);

    v.impressora->linhas.clear();
    ASSERT_TRUE(v.s->ConfirmarFechamento(valores, 0));
    EXPECT_EQ(v.emissor->emitidos, 1); // never a second document
    EXPECT_EQ(v.impressora->linhas, (std::vector<std::string>{"forma DINHEIRO", "rodape"}));
    EXPECT_EQ(v.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(v.n("select count(*) from CUPOM_FORMA"), 2);
}

TEST(FinalizacaoVenda, AFaultAfterTheCouponRowLeavesAResumableCouponAndOneSaleAfterwards) {
    Venda v;
    v.st.b.Sql("CREATE EXCEPTION E_ITEM 'item recusado'");
    v.st.b.Sql("CREATE TRIGGER T_ITEM FOR CUPOM_ITEM BEFORE INSERT AS BEGIN EXCEPTION E_ITEM; END");
    EXPECT_FALSE(v.s->ConfirmarFechamento(Venda::pagamento("DINHEIRO", 50), 0));
    ASSERT_FALSE(v.st.dialogos->vistos.empty());
    EXPECT_TRUE(v.st.dialogos->vistos.back().texto.starts_with("Erro encontrado: "));
    EXPECT_EQ(v.st.dialogos->vistos.back().titulo, "Zorvana PDV - Point:3");
    EXPECT_NE(v.st.b.Log().find("Erro na venda: "), std::string::npos);
    EXPECT_EQ(v.n("select count(*) from CUPOM"), 0);
    EXPECT_EQ(v.n("select count(*) from CUPOM_TEMP"), 1);
    EXPECT_EQ(v.n("select count(*) from CUPOM_ITEM_TEMP"), 1);
    // The printed steps are marked; the footer's mark would only be cleared by the next confirmation.
    EXPECT_EQ(v.n("select TOTALIZADO + PAGO1 from CUPOM_TEMP"), 2);
    EXPECT_EQ(v.n("select FINALIZADO from CUPOM_TEMP"), 0);
    EXPECT_TRUE(v.s->cupom.Aberto());

    v.st.b.Sql("DROP TRIGGER T_ITEM");
    v.impressora->linhas.clear();
    ASSERT_TRUE(v.s->ConfirmarFechamento(Venda::pagamento("DINHEIRO", 50), 0));
    EXPECT_EQ(v.impressora->linhas, (std::vector<std::string>{"rodape"}));
    EXPECT_EQ(v.emissor->emitidos, 1);
    EXPECT_EQ(v.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(v.n("select NUMERO from CUPOM"), 5);
    EXPECT_EQ(v.n("select count(*) from CUPOM_ITEM"), 2);
    EXPECT_EQ(v.n("select count(*) from CUPOM_TEMP"), 0);
}

// A till whose closing steps reach no paper has nothing to guard with their marks: a confirmation that
// fails at the records leaves the recovery row unmarked, so a stop then runs the steps again (printing
// nothing), and the sale is still recorded once. Only a non-fiscal receipt printer prints the steps.
TEST(FinalizacaoVenda, ClosingStepsThatReachNoPaperLeaveTheRecoveryRowUnmarked) {
    Venda v;
    v.impressora->papel = false;
    v.st.b.Sql("CREATE EXCEPTION E_ITEM 'item recusado'");
    v.st.b.Sql("CREATE TRIGGER T_ITEM FOR CUPOM_ITEM BEFORE INSERT AS BEGIN EXCEPTION E_ITEM; END");
    EXPECT_FALSE(v.s->ConfirmarFechamento(Venda::pagamento("DINHEIRO", 50), 0));
    EXPECT_EQ(v.impressora->linhas, (std::vector<std::string>{"subtotal", "forma DINHEIRO", "rodape"}));
    EXPECT_EQ(v.n("select TOTALIZADO + PAGO1 + FINALIZADO from CUPOM_TEMP"), 0);
    EXPECT_TRUE(v.s->cupom.Aberto());

    v.st.b.Sql("DROP TRIGGER T_ITEM");
    ASSERT_TRUE(v.s->ConfirmarFechamento(Venda::pagamento("DINHEIRO", 50), 0));
    EXPECT_EQ(v.emissor->emitidos, 1);
    EXPECT_EQ(v.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(v.n("select count(*) from CUPOM_TEMP"), 0);

    struct Case {
        app::TImpressora tipo;
        bool imprime;
    };
    const Case cases[] = {{app::TImpressora::NaoFiscal, true},
                          {app::TImpressora::SemImpressora, false},
                          {app::TImpressora::Fiscal, false}};
    ReceiptPrinterRaw raw(*v.st.b.contexto);
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tipo));
        v.st.b.contexto->principal.TipoImpressora = c.tipo;
        EXPECT_EQ(raw.ImprimeFechamento(), c.imprime);
    }
}

// A store-credit sale prints the crediário slip (with the second copy of the coupon) after the closing
// lines, and its managerial "RG" row is written with the sale, in the same transaction: a fault in the
// sale's rows leaves no such row either.
TEST(FinalizacaoVenda, AStoreCreditSalePrintsItsSlipAndRecordsTheManagerialRowWithTheSale) {
    Venda v;
    auto &m = v.st.b.v();
    m.FormasCreditoLoja = {"CREDIARIO"};
    v.st.b.modulo().tbForma_Pgto.push_back({"CREDIARIO", 0, 0, 3, 5});
    m.CadastraCred = true;
    m.ComprovanteCrediario = 1;
    m.ComprovanteCrediarioProduto = 1;
    m.GNF = "000012";
    m.GRG = "000003";
    v.st.b.Sql("CREATE EXCEPTION E_CONS 'consumidor recusado'");
    v.st.b.Sql("CREATE TRIGGER T_CONS FOR CUPOM_CONSUMIDOR BEFORE INSERT AS BEGIN EXCEPTION E_CONS; END");
    EXPECT_FALSE(v.s->ConfirmarFechamento(Venda::pagamento("CREDIARIO", 23.9), 0));
    EXPECT_EQ(v.n("select count(*) from CUPOM"), 0);
    EXPECT_EQ(v.n("select count(*) from NAO_FISCAL"), 0);

    v.st.b.Sql("DROP TRIGGER T_CONS");
    v.impressora->linhas.clear();
    ASSERT_TRUE(v.s->ConfirmarFechamento(Venda::pagamento("CREDIARIO", 23.9), 0));
    const auto &l = v.impressora->linhas;
    const auto inicio =
        std::find(l.begin(), l.end(), std::string(19, ' ') + "CREDIÁRIO" + std::string(20, ' '));
    ASSERT_NE(inicio, l.end());
    const std::vector<std::string> esperado{
        std::string(19, ' ') + "CREDIÁRIO" + std::string(20, ' '),
        "   S E G U N D A   V I A    D O    C U P O M    ",
        "    No: 000005 Data:14/12/2026 Hora:10:30:05    ",
        std::string(48, '-'),
        "Item Codigo        Descricao",
        "                    Qtde Un.  Vl.Unit    Vl.Item",
        std::string(48, '-'),
        "001 0000000000010 " + std::string(30, ' '),
        std::string(14, ' ') + "     2,000UN     11,950      23,90",
        std::string(48, '-'),
        "                   Subtotal do Cupom:      23,90",
        "                            Desconto:       0,00",
        "                           Acrescimo:       0,00",
        "                      Total do Cupom:      23,90",
        std::string(48, '-'),
        "CREDIARIO:                 23,90",
        " ",
        " ",
        "", // the paper fed
    };
    EXPECT_EQ(std::vector<std::string>(inicio, l.end()), esperado);

    EXPECT_EQ(v.n("select count(*) from CUPOM"), 1);
    platform::db::Query q(*v.st.b.conexao, "select CODIGO, INDICE, DENOMINACAO, DESCRICAO, COO, GNF, GRG, "
                                           "VALOR from NAO_FISCAL");
    q.exec();
    ASSERT_TRUE(q.next());
    // The whole coupon key of its number: the row names its own sale, not just the till.
    const std::string chave = app::CodigoCupom(*v.st.b.contexto, "000005");
    EXPECT_EQ(chave.size(), 35u);
    EXPECT_EQ(q.texto("CODIGO"), chave);
    EXPECT_EQ(q.texto("INDICE"), "RG");
    EXPECT_EQ(q.texto("DENOMINACAO"), "RG");
    EXPECT_EQ(q.texto("DESCRICAO"), "RELATÓRIO GERENCIAL");
    EXPECT_EQ(q.texto("COO"), "000005");
    EXPECT_EQ(q.texto("GNF"), "000012");
    EXPECT_EQ(q.texto("GRG"), "000003");
    EXPECT_FALSE(q.next());

    // Without the slip setting a store-credit sale prints none and writes no managerial row.
    Venda semComprovante;
    semComprovante.st.b.v().FormasCreditoLoja = {"CREDIARIO"};
    semComprovante.st.b.v().CadastraCred = true;
    ASSERT_TRUE(semComprovante.s->ConfirmarFechamento(Venda::pagamento("CREDIARIO", 23.9), 0));
    EXPECT_EQ(semComprovante.impressora->linhas,
              (std::vector<std::string>{"subtotal", "forma CREDIARIO", "rodape"}));
    EXPECT_EQ(semComprovante.n("select count(*) from NAO_FISCAL"), 0);
}

} // namespace
} // namespace zv::sale
