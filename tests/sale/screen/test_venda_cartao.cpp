// Card sales at the sale screen with the main window's TEF on the PayGo Web stand-in library (loaded by
// path, as the program loads the real one): the keys a cashier presses, what the stand-in's journal saw,
// the records, the card sale record and the vouchers printed to PDF.

#include "sale/FakesVenda.h"
#include "sale/ProdutosTeste.h"

#include "app/TEFPrincipal.h"
#include "app/frExibeMensagem.h"
#include "app/frmmodulo.h"
#include "platform/db/Query.h"
#include "platform/ui/PlataformaUi.h"
#include "printing/raw/Impressao.h"
#include "sale/screen/PainelFechamento.h"
#include "sale/screen/PortaTEFPrincipal.h"
#include "sale/screen/frmVenda.h"
#include "tef/Venda.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace zv::sale {
namespace {

namespace fs = std::filesystem;
using test::SessaoTeste;

std::string ler(const std::string &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

int contar(const std::string &texto, const std::string &trecho) {
    int n = 0;
    for (auto i = texto.find(trecho); i != std::string::npos; i = texto.find(trecho, i + 1))
        ++n;
    return n;
}

// The receipt document: issued once per call.
struct ComprovanteTeste : EmissorDocumento {
    int emitidos = 0;
    bool falhar = false;
    std::function<void()> aoEmitir; // runs first (a test takes the disk as a crash would leave it)
    TipoDocumento Tipo() const override { return TipoDocumento::Comprovante; }
    DocumentoEmitido Emitir(const Cupom &cupom, const AjustesEmissao &, PortaEmissao &) override {
        if (aoEmitir)
            aoEmitir();
        ++emitidos;
        if (falhar)
            return {false, false, false, false, 0, "", "", "", "falhou"};
        return {true, false, true, false, 0, "/comprovantes/CP" + cupom.numero + ".xml", "", "", ""};
    }
    void Imprimir(const DocumentoEmitido &, const ImpressaoDocumento &) override {}
};

// Answers the TEF's own dialogs: its messages are closed with OK, its message boxes answered Yes (or
// from `respostas`), and every text is kept.
struct DriverTEF : platform::ui::DriverDialogos {
    std::vector<std::string> textos;
    std::deque<bool> respostas;
    std::optional<bool> Responder(const platform::ui::InfoDialogo &info) override {
        textos.push_back(info.texto);
        if (!info.caixaSistema)
            return std::nullopt;
        if (respostas.empty())
            return true;
        const bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    void Exibido(const platform::ui::InfoDialogo &info, QWidget *janela) override {
        textos.push_back(info.texto);
        if (auto *m = qobject_cast<QDialog *>(janela); m && dynamic_cast<app::TFormExibeMensagem *>(m))
            m->accept();
    }
    bool viu(const std::string &trecho) const {
        for (const auto &t : textos)
            if (t.find(trecho) != std::string::npos)
                return true;
        return false;
    }
};

constexpr const char *kCredito = "transaction|oper=33\n"
                                 "result|info=50|value=7\nresult|info=68|value=L7\nresult|info=69|value=E7\n"
                                 "result|info=53|value=CIELO\nresult|info=54|value=LOJA\n"
                                 "result|info=67|value=1\nresult|info=49|value=20261214103000\n"
                                 "result|info=82|value=COMPROVANTE CIELO\\r\\nVIA CLIENTE\n"
                                 "result|info=83|value=COMPROVANTE CIELO\\r\\nVIA LOJA\n";

// A receipt-only till with TEF on: cash, credit and debit forms, the stand-in in its working folder and
// the vouchers going to PDF files.
struct CaixaCartao {
    SessaoTeste t;
    DriverTEF driver;
    std::unique_ptr<tef::TVenda> venda;
    std::unique_ptr<app::TTEFPrincipal> tef;
    std::unique_ptr<TfrmVenda> frm;
    PainelFechamento *p = nullptr;
    ComprovanteTeste *comprovante = nullptr;
    std::string pdv, pgweb, arquivoImpressora;

    explicit CaixaCartao(const std::string &cenario) {
        test::SemearProdutos(*t.b.conexao);
        t.b.Sql("UPDATE PARAMETROS SET PERGUNTA_PLACA = 1, ATIVA_N_FISCAL = 1, PDV_ABERTO = 'NAO', "
                "LIMITE_PRECO = 1000");
        auto &m = t.b.v();
        m.HabTEF = true;
        m.FormasDinheiro = {"DINHEIRO"};
        m.FormasCartaoCredito = {"CARTAO CREDITO"};
        m.FormasCartaoDebito = {"CARTAO DEBITO"};
        t.b.modulo().tbForma_Pgto = {
            {"DINHEIRO", 0, 0, 1, 0}, {"CARTAO CREDITO", 0, 0, 3, 1}, {"CARTAO DEBITO", 0, 0, 4, 2}};
        auto &p0 = t.b.contexto->principal;
        p0.InstanciaFiscal = 0;
        p0.CodOperador = 1;
        p0.DataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
        p0.TipoImpressora = app::TImpressora::NaoFiscal;
        arquivoImpressora = t.b.pasta() + "/impressora.txt";
        p0.PortaImpressora = arquivoImpressora;

        pdv = t.b.pasta() + "/PDV/";
        pgweb = pdv + "TEF/PGWeb";
        fs::create_directories(pgweb);
        fs::create_directories(pdv + "Report");
        fs::copy_file(ZV_RESOURCES_DIR "/Report/ComprovanteTEF.fr3", pdv + "Report/ComprovanteTEF.fr3");
        std::ofstream(pgweb + "/scenario.txt", std::ios::binary) << cenario;
        auto &s = t.b.contexto->settings;
        s.Gravar("TEF", "PathDLL", fs::path(PGWEBLIB_COMPLETA).parent_path().string());
        s.Gravar("TEF", "ImpressoraComprovante", t.b.pasta() + "/comprovante.pdf");
        platform::ui::PlataformaUi::Instancia().InstalarDriver(&driver);
        abrir();
    }
    ~CaixaCartao() {
        fechar();
        platform::ui::PlataformaUi::Instancia().InstalarDriver(nullptr);
    }

    // The program as it starts: the main window's TEF and the sale screen, whose show starts the TEF.
    void abrir() {
        venda = std::make_unique<tef::TVenda>(pdv + "venda.ini");
        tef = std::make_unique<app::TTEFPrincipal>(*t.b.contexto, *venda, nullptr);
        tef->FscTEFD1.SetEsperaSleep(10);
        tef->FscTEFD1.EsperaMinimaMensagemFinal = 0;
        auto portas = t.Portas();
        portas.tef = std::make_unique<PortaTEFPrincipal>([this] { return tef.get(); });
        frm = std::make_unique<TfrmVenda>(*t.b.contexto,
                                          std::make_unique<SaleSession>(*t.b.contexto, std::move(portas)));
        auto &rotinas = dynamic_cast<ReceiptPrinterRaw &>(frm->sessao().impressora()).rotinas();
        rotinas.CriaImpressao();
        rotinas.Impressao->Pausa = nullptr;
        auto c = std::make_unique<ComprovanteTeste>();
        comprovante = c.get();
        frm->sessao().emissores.Registrar(std::move(c));
        p = frm->findChild<PainelFechamento *>("pn_fechamento");
        frm->show();
        QApplication::setActiveWindow(frm.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        frm->ed_barra->setFocus();
        QCoreApplication::processEvents();
    }
    // The program ends (or dies): the screen and the TEF go, nothing confirmed or undone on the way.
    void fechar() {
        if (!frm)
            return;
        frm->sessao().cupom.ZerarFlags();
        frm->close();
        frm.reset();
        tef.reset();
        venda.reset();
    }

    QWidget *foco() const { return QApplication::focusWidget(); }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(foco(), k, m); }
    void digita(const QString &texto) {
        if (auto *ed = qobject_cast<QLineEdit *>(foco()))
            ed->selectAll();
        QTest::keyClicks(foco(), texto);
    }
    // The item, F3, no discount, form 1 moved `abaixo` entries down from cash, the amount: the panel
    // waits on CONFIRMAR.
    void fechar(const QString &entrada, int abaixo, const QString &valor = {}) {
        digita(entrada);
        tecla(Qt::Key_Return);
        tecla(Qt::Key_F3);
        tecla(Qt::Key_Return); // discount field
        for (int i = 0; i < abaixo; ++i)
            tecla(Qt::Key_Down);
        tecla(Qt::Key_Return);
        if (!valor.isEmpty())
            digita(valor);
        tecla(Qt::Key_Return);
    }
    void confirmar() {
        ASSERT_EQ(foco(), p->bt_confirmar_fechamento);
        tecla(Qt::Key_Return);
    }
    long long n(const std::string &sql) { return t.Inteiro(sql); }
    std::string diario() const { return ler(pgweb + "/journal.txt"); }
    std::string registro() const { return ler(pdv + "venda.ini"); }
    // What the stand-in's host holds: its transactions by what became of them (of one operation: 33 a
    // sale, 34 a cancellation).
    int naHost(const std::string &situacao, const std::string &operacao = "") const {
        return contar(ler(pgweb + "/state.txt"),
                      "trn|status=" + situacao + "|" + (operacao.empty() ? "" : "oper=" + operacao + "|"));
    }
    // The card files as they stand now (the sale record, the backups, the client's state and journal),
    // to be put back as a crash at this moment would leave them; the database goes on as it is.
    void guardarDisco() {
        const std::string disco = t.b.pasta() + "/disco";
        fs::remove_all(disco);
        fs::create_directories(disco);
        fs::copy(pdv + "TEF", disco + "/TEF", fs::copy_options::recursive);
        fs::copy_file(pdv + "venda.ini", disco + "/venda.ini");
    }
    void voltarDisco() {
        const std::string disco = t.b.pasta() + "/disco";
        fs::remove_all(pdv + "TEF");
        fs::copy(disco + "/TEF", pdv + "TEF", fs::copy_options::recursive);
        fs::copy_file(disco + "/venda.ini", pdv + "venda.ini", fs::copy_options::overwrite_existing);
    }
    // F3, no discount (the panel passes the field by when the coupon's amount is fixed), form 1 moved
    // `abaixo` entries down from cash, the whole amount: on CONFIRMAR.
    void pagar(int abaixo) {
        tecla(Qt::Key_F3);
        if (foco() == p->ED_DESC_ACRE)
            tecla(Qt::Key_Return);
        for (int i = 0; i < abaixo; ++i)
            tecla(Qt::Key_Down);
        tecla(Qt::Key_Return);
        tecla(Qt::Key_Return);
    }
};

TEST(VendaCartao, CreditSaleConfirmedBeforeItsVoucherAndRecorded) {
    CaixaCartao c(kCredito);
    c.fechar("7000000000004", 1); // 18,00 proposed for the card
    c.confirmar();

    ASSERT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
    const std::string d = c.diario();
    EXPECT_EQ(contar(d, "PW_iNewTransac(33)"), 1) << d;
    EXPECT_EQ(contar(d, "PW_iAddParam(41, 01)"), 1);
    EXPECT_EQ(contar(d, "PW_iConfirmation("), 1);
    EXPECT_EQ(contar(d, "PW_iConfirmation(289"), 1);
    EXPECT_TRUE(fs::exists(c.t.b.pasta() + "/comprovante-1.pdf"));
    const std::string r = c.registro();
    EXPECT_NE(r.find("[Pagto000]"), std::string::npos) << r;
    EXPECT_NE(r.find("TipoPagamento=03"), std::string::npos);
    EXPECT_NE(r.find("Confirmada=1"), std::string::npos) << r;
    EXPECT_NE(r.find("Cupom=" + c.frm->sessao().cupomAberto.numero + "|"), std::string::npos) << r;
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA where FORMA = 'CARTAO CREDITO' and VALOR = 18"), 1);
    const std::string resumo = ler(c.pdv + "tempComprovanteTEF.txt");
    EXPECT_NE(resumo.find("VALOR FINAL.....: <b>18,00</b>"), std::string::npos) << resumo;
    // Nothing of the sale is left for the next start.
    EXPECT_TRUE(fs::is_empty(c.pdv + "TEF") || !fs::exists(c.pdv + "TEF/Fsc_PayGoWeb_001.tef"));
}

TEST(VendaCartao, DeniedCardShowsTheTefErrorAndRecordsNothing) {
    CaixaCartao c("transaction|oper=33\noutcome|result=-2574\nresult|info=66|value=NEGADA\n");
    c.driver.respostas = {false}; // no other form of payment
    c.fechar("7000000000004", 1);
    c.confirmar();

    EXPECT_TRUE(c.frm->sessao().cupom.Aberto());
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA"), 0);
    EXPECT_EQ(c.comprovante->emitidos, 0);
    ASSERT_FALSE(c.t.dialogos->vistos.empty());
    EXPECT_EQ(c.t.dialogos->vistos.back().titulo, "TEF");
    EXPECT_EQ(c.t.dialogos->vistos.back().texto,
              "Todas as operações foram canceladas, favor tentar novamente. Errp: \\nErro na transação TEF");
    EXPECT_TRUE(c.p->bt_confirmar_fechamento->isEnabled());
    EXPECT_FALSE(c.frm->btncancelartef->isVisible());
}

TEST(VendaCartao, EscDuringThePinPadWaitCancelsTheCard) {
    std::string eventos = "-2495:INSIRA O CARTAO";
    for (int i = 0; i < 200; ++i)
        eventos += ";-2493";
    CaixaCartao c("transaction|oper=33\ncapture|type=6|info=0|events=" + eventos + ";0\n");
    c.fechar("7000000000004", 1);
    bool visivel = false;
    QTimer::singleShot(400, [&] {
        visivel = c.frm->btncancelartef->isVisible();
        QTest::keyClick(c.frm.get(), Qt::Key_Escape);
    });
    c.confirmar();

    EXPECT_TRUE(visivel);
    EXPECT_NE(c.diario().find("PW_iPPAbort() = 0"), std::string::npos) << c.diario();
    EXPECT_TRUE(c.frm->sessao().cupom.Aberto());
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
    EXPECT_FALSE(c.frm->btncancelartef->isVisible());
    EXPECT_FALSE(c.tef->InterromperFluxo);
}

// The receipt printer fails after the card was approved and confirmed; the cashier answers No, the
// coupon stays open, then CONFIRMAR again records the sale: the card is charged and confirmed once.
TEST(VendaCartao, ConfirmingAgainAfterAPrinterFailureChargesTheCardOnce) {
    CaixaCartao c(kCredito);
    c.fechar("7000000000004", 1);
    auto &principal = c.t.b.contexto->principal;
    principal.PortaImpressora = c.t.b.pasta() + "/sem-pasta/impressora.txt";
    c.t.dialogos->respostas = {false, false, false};
    c.confirmar();
    ASSERT_TRUE(c.frm->sessao().cupom.Aberto());
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);

    principal.PortaImpressora = c.arquivoImpressora;
    c.t.dialogos->respostas.clear();
    c.p->bt_confirmar_fechamento->setFocus();
    c.confirmar();

    ASSERT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
    const std::string d = c.diario();
    EXPECT_EQ(contar(d, "PW_iNewTransac(33)"), 1) << d;
    EXPECT_EQ(contar(d, "PW_iConfirmation("), 1) << d;
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(c.comprovante->emitidos, 1);
}

// The receipt printer fails after the card was confirmed; the cashier leaves the panel (Esc) and tries cash
// instead: refused, with the card's amount, and nothing recorded. The card itself then records the sale,
// charged once.
TEST(VendaCartao, PaymentsOfACouponHoldingAConfirmedCardCannotChange) {
    CaixaCartao c(kCredito);
    c.fechar("7000000000004", 1);
    auto &principal = c.t.b.contexto->principal;
    principal.PortaImpressora = c.t.b.pasta() + "/sem-pasta/impressora.txt";
    c.t.dialogos->respostas = {false, false, false};
    c.confirmar();
    ASSERT_TRUE(c.frm->sessao().cupom.Aberto());
    ASSERT_EQ(c.naHost("confirmed"), 1);
    principal.PortaImpressora = c.arquivoImpressora;
    c.t.dialogos->respostas.clear();

    c.tecla(Qt::Key_Escape);
    c.frm->ed_barra->setFocus();
    c.pagar(0); // cash
    c.confirmar();
    EXPECT_TRUE(c.frm->sessao().cupom.Aberto());
    ASSERT_FALSE(c.t.dialogos->vistos.empty());
    EXPECT_EQ(c.t.dialogos->vistos.back().texto,
              "Este cupom já tem um cartão aprovado (R$ 18,00), que a venda registrará.\r\nOs pagamentos "
              "não podem ser alterados: confirme com os mesmos pagamentos.");
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);

    c.tecla(Qt::Key_Escape);
    c.frm->ed_barra->setFocus();
    c.pagar(1); // the card, as charged
    c.confirmar();
    ASSERT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
    EXPECT_EQ(contar(c.diario(), "PW_iNewTransac(33)"), 1) << c.diario();
    EXPECT_EQ(c.naHost("confirmed"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA where FORMA = 'CARTAO CREDITO' and VALOR = 18"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA where FORMA = 'DINHEIRO'"), 0);
}

// The receipt printer fails after the card was confirmed for a coupon with a discount, and the till may stop
// there and start again: the coupon holding the card takes no other item and no item cancellation, each
// refused with the card's amount (the card's payment could never match another total); its panel, left and
// opened again, keeps the discount the card paid, fixed; the coupon is then finished with the card as
// charged.
TEST(VendaCartao, ACouponHoldingAConfirmedCardTakesNoOtherAmount) {
    const std::string aviso =
        "Este cupom já tem um cartão aprovado (R$ 16,00): os itens e o valor do cupom não "
        "podem ser alterados.\r\nFinalize a venda com os mesmos pagamentos ou cancele o "
        "cupom.";
    for (const bool reinicio : {false, true}) {
        SCOPED_TRACE(reinicio ? "after a restart" : "in the same run");
        CaixaCartao c(kCredito);
        c.t.b.v().DescAcres = "1111";
        auto &s = c.frm->sessao();
        c.digita("7000000000004");
        c.tecla(Qt::Key_Return);
        c.tecla(Qt::Key_F3);
        ASSERT_EQ(c.foco(), c.p->ED_DESC_ACRE);
        for (int i = 0; i < 4 && c.p->cb_desc_acre->currentIndex() != mdaDescontoValor; ++i)
            c.tecla(Qt::Key_F6);
        c.digita("2,00");
        c.tecla(Qt::Key_Return);
        ASSERT_EQ(s.fechamento.painel.TotalPagar, base::Currency::FromDouble(16));
        c.tecla(Qt::Key_Down); // credit
        c.tecla(Qt::Key_Return);
        c.tecla(Qt::Key_Return);
        auto &principal = c.t.b.contexto->principal;
        principal.PortaImpressora = c.t.b.pasta() + "/sem-pasta/impressora.txt";
        c.t.dialogos->respostas = {false, false, false};
        c.confirmar();
        ASSERT_TRUE(s.cupom.Aberto());
        ASSERT_EQ(c.naHost("confirmed"), 1);
        principal.PortaImpressora = c.arquivoImpressora;
        c.t.dialogos->respostas.clear();
        if (reinicio) {
            c.fechar();
            c.abrir();
            ASSERT_TRUE(c.frm->sessao().cupom.Aberto());
            ASSERT_EQ(c.naHost("confirmed"), 1) << ler(c.pgweb + "/state.txt");
        } else {
            c.tecla(Qt::Key_Escape);
        }
        auto &sessao = c.frm->sessao();
        const size_t vistos = c.t.dialogos->vistos.size();

        c.frm->ed_barra->setFocus();
        c.digita("7000000000004");
        c.tecla(Qt::Key_Return);
        ASSERT_GT(c.t.dialogos->vistos.size(), vistos);
        EXPECT_EQ(c.t.dialogos->vistos.back().texto, aviso);
        EXPECT_EQ(sessao.cupomAberto.total, base::Currency::FromDouble(18));
        EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), 1);

        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F5);
        EXPECT_FALSE(c.frm->pn_cancelar_item->isVisible());
        EXPECT_EQ(c.t.dialogos->vistos.back().texto, aviso);
        EXPECT_EQ(sessao.cupomAberto.total, base::Currency::FromDouble(18));

        // The panel keeps the discount the card paid and passes its field by, to the payments; left and
        // opened again, the same.
        for (int vez = 0; vez < 2; ++vez) {
            c.frm->ed_barra->setFocus();
            c.tecla(Qt::Key_F3);
            ASSERT_EQ(c.foco(), c.p->cb_forma[0]);
            EXPECT_EQ(sessao.fechamento.painel.TotalPagar, base::Currency::FromDouble(16));
            c.p->ED_DESC_ACRE->setFocus();
            EXPECT_EQ(c.foco(), c.p->cb_forma[0]);
            c.tecla(Qt::Key_Escape);
        }
        c.frm->ed_barra->setFocus();
        c.pagar(1); // the card, as charged
        c.confirmar();
        ASSERT_FALSE(sessao.cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
        EXPECT_EQ(contar(c.diario(), "PW_iNewTransac(33)"), 1) << c.diario();
        EXPECT_EQ(c.naHost("confirmed"), 1);
        EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA where FORMA = 'CARTAO CREDITO' and VALOR = 16"), 1);
        EXPECT_EQ(c.n("select count(*) from CUPOM where VALOR_TOTAL = 16 and VALOR_DESCONTO = 2"), 1);
    }
}

// The cashier gives the coupon up instead (F4): its confirmed card is cancelled at the client, with the
// cancellation's voucher, before the coupon is recorded as cancelled.
TEST(VendaCartao, CancellingACouponCancelsItsConfirmedCardWithItsVoucher) {
    CaixaCartao c(kCredito);
    c.fechar("7000000000004", 1);
    auto &principal = c.t.b.contexto->principal;
    principal.PortaImpressora = c.t.b.pasta() + "/sem-pasta/impressora.txt";
    c.t.dialogos->respostas = {false, false, false};
    c.confirmar();
    ASSERT_TRUE(c.frm->sessao().cupom.Aberto());
    ASSERT_EQ(c.naHost("confirmed"), 1);
    principal.PortaImpressora = c.arquivoImpressora;
    c.t.dialogos->respostas.clear();
    const int vias = static_cast<int>(std::distance(fs::directory_iterator(c.t.b.pasta()), {}));

    c.tecla(Qt::Key_Escape);
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_FALSE(c.frm->sessao().cupom.Aberto());
    EXPECT_EQ(contar(c.diario(), "PW_iNewTransac(34)"), 1) << c.diario();
    EXPECT_EQ(c.naHost("cancelled"), 1) << ler(c.pgweb + "/state.txt");
    EXPECT_EQ(c.naHost("pending"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM where CANCELADO = 1"), 1);
    EXPECT_NE(c.registro().find("Cancelada=1"), std::string::npos) << c.registro();
    // The cancellation's voucher copies, beside the sale's.
    EXPECT_GT(static_cast<int>(std::distance(fs::directory_iterator(c.t.b.pasta()), {})), vias);
}

// No document, no sale: the approved card is undone at once.
TEST(VendaCartao, ADocumentNotIssuedUndoesTheCard) {
    CaixaCartao c(kCredito);
    c.comprovante->falhar = true;
    c.fechar("7000000000004", 1);
    c.confirmar();

    EXPECT_TRUE(c.frm->sessao().cupom.Aberto());
    const std::string d = c.diario();
    EXPECT_EQ(contar(d, "PW_iNewTransac(33)"), 1) << d;
    EXPECT_EQ(contar(d, "PW_iConfirmation(289"), 0) << d;
    EXPECT_EQ(contar(d, "PW_iConfirmation("), 1) << d; // the undo
    EXPECT_NE(c.registro().find("Cancelada=1"), std::string::npos) << c.registro();
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
}

// A crash after the approval: at the next start the pending transaction is settled by the sale's record,
// undone while its coupon was never recorded, confirmed once it was.
TEST(VendaCartao, APendingCardIsSettledAtTheNextStartByItsSale) {
    for (const bool gravada : {false, true}) {
        SCOPED_TRACE(gravada);
        CaixaCartao c(kCredito);
        c.fechar("7000000000004", 1);
        auto &s = c.frm->sessao();
        s.cartoes.TratarPagamentoComCartao({"03"}, {18});
        const std::string cupom = s.cartoes.CupomTef();
        ASSERT_FALSE(cupom.empty());
        if (gravada) {
            // Recorded as the sale's name says: its number, day and opening time.
            const QStringList partes = QString::fromStdString(s.cartoes.VendaTef()).split('|');
            ASSERT_EQ(partes.size(), 3);
            const QString dia = QDate::fromString(partes[1], "yyyyMMdd").toString("yyyy-MM-dd");
            const QString hora = QTime::fromString(partes[2], "HHmmss").toString("HH:mm:ss");
            c.t.b.Sql("INSERT INTO CUPOM (CODIGO, NUMERO, DATA, HORA, CANCELADO, COD_CAIXA) VALUES ('X1', '" +
                      cupom + "', '" + dia.toStdString() + "', '" + hora.toStdString() + "', 0, 1)");
        }
        c.fechar();

        c.abrir();
        const std::string d = c.diario();
        EXPECT_EQ(contar(d, "PW_iNewTransac(33)"), 1) << d;
        EXPECT_EQ(contar(d, gravada ? "PW_iConfirmation(12833" : "PW_iConfirmation(12849"), 1) << d;
        EXPECT_EQ(contar(d, "PW_iConfirmation("), 1) << d;
        EXPECT_FALSE(c.driver.viu("Confirmar ?"));
    }
}

// The cashier types (Ctrl+Q) the number the coupon is to take: one a finished coupon holds (the sale moves
// past the highest number stored) or a free one of its own; the card is approved and the till stops before
// the document. The card is named with the number the sale took before it was charged, never the older
// sale's: at the next start the charge is not taken for the older sale's but undone, and the resumed
// coupon charges the card once.
TEST(VendaCartao, ATypedNumberOfAFinishedCouponNeverSettlesTheCardAsThatSale) {
    struct Caso {
        const char *nome;
        const char *digitado; // empty: the finished coupon's own
        const char *daVenda;  // the number the sale takes
    };
    const Caso casos[] = {
        {"a finished coupon's number", "", "000002"},
        {"a free number", "50", "000050"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        CaixaCartao c(kCredito);
        c.fechar("7000000000004", 0); // a cash sale first
        c.confirmar();
        ASSERT_FALSE(c.frm->sessao().cupom.Aberto());
        platform::db::Query numero(*c.t.b.conexao, "select NUMERO from CUPOM");
        numero.exec();
        ASSERT_TRUE(numero.next());
        const std::string antigo = numero.texto("NUMERO");
        ASSERT_EQ(antigo, "000001");

        c.digita("7000000000004");
        c.tecla(Qt::Key_Return);
        c.tecla(Qt::Key_Q, Qt::ControlModifier);
        ASSERT_EQ(c.foco()->objectName(), "ed_numero_cupom");
        c.digita(QString::fromLatin1(*caso.digitado ? caso.digitado : antigo.c_str()));
        c.tecla(Qt::Key_Return);
        c.frm->ed_barra->setFocus();
        c.pagar(1);
        c.comprovante->aoEmitir = [&] { c.guardarDisco(); };
        c.comprovante->falhar = true;
        c.confirmar();
        EXPECT_NE(c.registro().find(std::string("Cupom=") + caso.daVenda + "|"), std::string::npos)
            << c.registro();
        EXPECT_EQ(c.registro().find("Cupom=" + antigo + "|"), std::string::npos) << c.registro();

        c.fechar(); // the stop, with the disk as it was when the card had been approved
        c.voltarDisco();
        c.abrir();
        const std::string d = c.diario();
        EXPECT_EQ(contar(d, "PW_iConfirmation(12849"), 1) << d;
        EXPECT_EQ(contar(d, "PW_iConfirmation(12833"), 0) << d;
        ASSERT_TRUE(c.frm->sessao().cupom.Aberto());

        c.frm->ed_barra->setFocus();
        c.pagar(1);
        c.confirmar();
        ASSERT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
        EXPECT_EQ(c.n("select count(*) from CUPOM"), 2);
        EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '" + antigo + "'"), 1);
        EXPECT_EQ(c.naHost("confirmed"), 1) << ler(c.pgweb + "/state.txt");
        EXPECT_EQ(c.naHost("pending"), 0);
    }
}

// The first sale's confirmation fails (the till says so and keeps its backup); a later card sale goes
// through. At the next start the first card is settled by its own sale, recorded, with no question.
TEST(VendaCartao, AnOlderPendingCardIsSettledByItsOwnSaleAfterLaterSales) {
    CaixaCartao c("confirmation|fail=3|kind=confirm\n" + std::string(kCredito));
    c.fechar("7000000000004", 1);
    c.confirmar();
    ASSERT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
    EXPECT_TRUE(c.driver.viu("Transação TEF não finalizada")) << c.driver.textos.size();
    EXPECT_EQ(c.naHost("pending"), 1);

    c.fechar("7000000000004", 1); // the next sale, on a card the host confirms
    c.confirmar();
    ASSERT_FALSE(c.frm->sessao().cupom.Aberto());
    EXPECT_EQ(c.naHost("confirmed"), 1);

    c.fechar();
    c.abrir();
    EXPECT_FALSE(c.driver.viu("Confirmar ?"));
    EXPECT_EQ(c.naHost("confirmed"), 2) << ler(c.pgweb + "/state.txt");
    EXPECT_EQ(c.naHost("pending"), 0);
    EXPECT_TRUE(fs::is_empty(c.pdv + "TEF") || !fs::exists(c.pdv + "TEF/Fsc_PayGoWeb_001.tef"));
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 2);
}

// A recorded sale whose confirmation failed keeps its card pending for the next start; the next sale stops
// before its document (its card denied, or its document refused): only that sale's own card is undone.
TEST(VendaCartao, ALaterSaleThatStopsNeverUndoesAnEarlierSalesCard) {
    struct Caso {
        const char *nome;
        bool negado;
        int desfeitas; // the later sale's own approved card
    };
    const Caso casos[] = {{"cartão negado", true, 0}, {"documento recusado", false, 1}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::string cenario = "confirmation|fail=3|kind=confirm\n" + std::string(kCredito);
        if (caso.negado)
            cenario += "transaction|oper=33\noutcome|result=-2574\nresult|info=66|value=NEGADA\n";
        CaixaCartao c(cenario);
        c.fechar("7000000000004", 1);
        c.confirmar();
        ASSERT_FALSE(c.frm->sessao().cupom.Aberto());
        ASSERT_EQ(c.naHost("pending"), 1);

        c.comprovante->falhar = !caso.negado;
        c.fechar("7000000000004", 1);
        c.confirmar();
        EXPECT_TRUE(c.frm->sessao().cupom.Aberto());
        EXPECT_EQ(c.naHost("pending"), 1) << ler(c.pgweb + "/state.txt");
        EXPECT_EQ(c.naHost("undone"), caso.desfeitas);

        c.fechar();
        c.abrir();
        EXPECT_EQ(c.naHost("confirmed"), 1) << ler(c.pgweb + "/state.txt");
        EXPECT_EQ(c.naHost("pending"), 0);
        EXPECT_EQ(c.n("select count(*) from CUPOM where CANCELADO = 0"), 1);
    }
}

} // namespace
} // namespace zv::sale

namespace zv::sale {
namespace {

std::string referencias(int n) {
    const std::string i = std::to_string(n);
    return "result|info=50|value=" + i + "\nresult|info=68|value=L" + i + "\nresult|info=69|value=E" + i +
           "\nresult|info=53|value=CIELO\nresult|info=54|value=LOJA\nresult|info=67|value=1\n";
}

// The card kinds in the order the panel hands them over, each with its PayGo Web parameter.
TEST(VendaCartao, DebitCreditAndWalletEachWithItsParameter) {
    CaixaCartao c("transaction|oper=33\n" + referencias(1) + "transaction|oper=33\n" + referencias(2) +
                  "transaction|oper=33\n" + referencias(3));
    c.digita("7000000000004");
    c.tecla(Qt::Key_Return);
    auto &s = c.frm->sessao();
    s.cartoes.TratarPagamentoComCartao({"04", "03", "05"}, {5, 6, 7});
    const std::string d = c.diario();
    const auto debito = d.find("PW_iAddParam(41, 02)");
    const auto credito = d.find("PW_iAddParam(41, 01)");
    const auto carteira = d.find("PW_iAddParam(7969, 8)");
    ASSERT_NE(debito, std::string::npos) << d;
    ASSERT_NE(credito, std::string::npos);
    ASSERT_NE(carteira, std::string::npos);
    EXPECT_LT(debito, credito);
    EXPECT_LT(credito, carteira);
    EXPECT_EQ(contar(d, "PW_iNewTransac(33)"), 3);
    ASSERT_EQ(c.venda->Pagamentos.itens.size(), 3u);
    EXPECT_EQ(c.venda->Pagamentos.itens[2].TipoPagamento, "05");
    EXPECT_EQ(c.venda->ValorInicial, base::Currency(18));
    c.tef->CancelarVendaTef();
}

// A coupon holds two confirmed cards (credit 10 + debit 8): the same kinds, order and total split
// otherwise were never charged, so they are refused as other payments; only the cards as charged, or the
// same split typed again, go on without a new charge.
TEST(VendaCartao, ConfirmedCardsSplitOtherwiseAreOtherPayments) {
    CaixaCartao c("transaction|oper=33\n" + referencias(1) + "transaction|oper=33\n" + referencias(2));
    c.digita("7000000000004");
    c.tecla(Qt::Key_Return);
    auto &s = c.frm->sessao();
    s.cartoes.TratarPagamentoComCartao({"03", "04"}, {10, 8});
    s.cartoes.FinalizaCartoes();
    ASSERT_EQ(c.naHost("confirmed"), 2);

    struct Caso {
        const char *nome;
        std::vector<base::Currency> valores;
        bool recusa;
    };
    const Caso casos[] = {
        {"12 + 6", {12, 6}, true},
        {"8 + 10", {8, 10}, true},
        {"10,01 + 7,99", {base::Currency::FromDouble(10.01), base::Currency::FromDouble(7.99)}, true},
        {"10 + 8", {10, 8}, false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        CartoesVenda cartoes;
        cartoes.tipos = {"03", "04"};
        cartoes.valores = caso.valores;
        const std::string r = s.cartoes.CartoesRetidos(cartoes);
        if (caso.recusa)
            EXPECT_EQ(r, "Este cupom já tem cartões aprovados (R$ 18,00), que a venda registrará.\r\nOs "
                         "pagamentos não podem ser alterados: confirme com os mesmos pagamentos.");
        else
            EXPECT_EQ(r, "");
    }
    s.cartoes.TratarPagamentoComCartao({"03", "04"}, {10, 8});
    EXPECT_EQ(contar(c.diario(), "PW_iNewTransac(33)"), 2) << c.diario();
}

// The host answers the first card's approval again for the second one: the second card was never charged,
// so the payment stops there and records only the first card. The repeat is no transaction of this sale:
// nothing is undone under its references, and the first card, confirmed before the second one started, is
// then cancelled with the sale.
TEST(VendaCartao, AnApprovalAnsweredTwiceIsNoSecondCharge) {
    CaixaCartao c("answertwice|on=1\n" + std::string(kCredito));
    c.digita("7000000000004");
    c.tecla(Qt::Key_Return);
    auto &s = c.frm->sessao();
    try {
        s.cartoes.TratarPagamentoComCartao({"03", "04"}, {10, 8});
        ADD_FAILURE() << "the repeated approval was taken";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(),
                     "Erro na transação TEF: a resposta repete a do cartão de NSU E7 (Rede: CIELO); "
                     "este cartão não foi cobrado.");
    }
    ASSERT_EQ(c.venda->Pagamentos.itens.size(), 1u);
    EXPECT_EQ(c.venda->Pagamentos.itens[0].TipoPagamento, "03");
    EXPECT_EQ(contar(c.diario(), "PW_iNewTransac(33)"), 2) << c.diario();
    c.tef->CancelarVendaTef();
    const std::string estado = ler(c.pgweb + "/state.txt");
    EXPECT_EQ(c.naHost("cancelled", "33"), 1) << estado;
    EXPECT_EQ(c.naHost("confirmed", "33"), 0) << estado;
    EXPECT_EQ(c.naHost("pending"), 0) << estado;
    EXPECT_EQ(c.naHost("confirmed", "34"), 1) << estado; // the cancellation itself
    EXPECT_EQ(contar(c.diario(), "PW_iConfirmation(602417"), 0) << c.diario();
}

// The host answers the last sale's approval again for the next sale's card: that sale is not recorded with
// a card nobody was charged for, and the last sale's confirmed card stays as it was. Confirming again, the
// card is charged anew and the sale recorded with it.
TEST(VendaCartao, AnApprovalOfTheLastSaleAnsweredAgainIsNoChargeOfTheNext) {
    CaixaCartao c("answertwice|on=1\n" + std::string(kCredito));
    c.fechar("7000000000004", 1);
    c.confirmar();
    ASSERT_FALSE(c.frm->sessao().cupom.Aberto());
    ASSERT_EQ(c.naHost("confirmed", "33"), 1);

    c.fechar("7000000000004", 1);
    c.confirmar();
    EXPECT_TRUE(c.frm->sessao().cupom.Aberto());
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    ASSERT_FALSE(c.t.dialogos->vistos.empty());
    EXPECT_NE(c.t.dialogos->vistos.back().texto.find("a resposta repete a do cartão de NSU E7"),
              std::string::npos)
        << c.t.dialogos->vistos.back().texto;
    EXPECT_EQ(c.naHost("confirmed", "33"), 1) << ler(c.pgweb + "/state.txt");
    EXPECT_EQ(contar(c.diario(), "PW_iConfirmation("), 1) << c.diario();

    c.p->bt_confirmar_fechamento->setFocus();
    c.confirmar();
    ASSERT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 2);
    EXPECT_EQ(c.naHost("confirmed", "33"), 2) << ler(c.pgweb + "/state.txt");
    EXPECT_EQ(c.naHost("pending"), 0);
    c.driver.textos.clear();
    c.fechar();
    c.abrir();
    EXPECT_FALSE(c.driver.viu("não finalizada"));
}

// What the manager changed in the amount: a surcharge, a discount; an amount with cents is matched at
// its confirmation; the operation number goes on across a restart.
TEST(VendaCartao, SurchargeDiscountCentsAndOperationNumbers) {
    CaixaCartao c("transaction|oper=33\n" + referencias(1) + "result|info=37|value=5200\n" +
                  "transaction|oper=33\n" + referencias(2) + "result|info=73|value=500\n" +
                  "transaction|oper=33\n" + referencias(3) + "result|info=37|value=5230\n");
    c.digita("7000000000004");
    c.tecla(Qt::Key_Return);
    auto &s = c.frm->sessao();

    s.cartoes.TratarPagamentoComCartao({"03"}, {50});
    EXPECT_EQ(c.venda->NumOperacao, 1);
    EXPECT_EQ(c.venda->TotalAcrescimo, base::Currency(2));
    EXPECT_EQ(c.venda->Pagamentos.itens.at(0).ValorPago, base::Currency(50));
    c.fechar(); // a crash: the card is undone at the next start

    c.abrir();

    c.digita("7000000000004");
    c.tecla(Qt::Key_Return);
    c.frm->sessao().cartoes.TratarPagamentoComCartao({"03"}, {50});
    EXPECT_EQ(c.venda->NumOperacao, 2);
    EXPECT_EQ(c.venda->TotalDesconto, base::Currency(5));
    EXPECT_EQ(c.venda->Pagamentos.itens.at(0).ValorPago, base::Currency(45));
    c.tef->CancelarVendaTef();

    c.frm->sessao().cartoes.TratarPagamentoComCartao({"04"}, {zv::base::Currency::FromDouble(52.30)});
    EXPECT_EQ(c.venda->NumOperacao, 3);
    c.tef->FinalizarVendaTef();
    ASSERT_EQ(c.venda->Pagamentos.itens.size(), 1u);
    EXPECT_TRUE(c.venda->Pagamentos.itens[0].Confirmada);
    EXPECT_NE(c.registro().find("Valor=52,3"), std::string::npos) << c.registro();
}

} // namespace
} // namespace zv::sale

namespace zv::sale {
namespace {

// After the document the card stays: a voucher that cannot print (no template) is given up by the
// operator, and the card, confirmed before printing, is neither undone nor charged again.
TEST(VendaCartao, AVoucherThatCannotPrintLeavesTheCardConfirmed) {
    CaixaCartao c(kCredito);
    fs::remove(c.pdv + "Report/ComprovanteTEF.fr3");
    c.driver.respostas = {false}; // "Erro na impressão. Deseja tentar novamente ?"
    c.fechar("7000000000004", 1);
    c.confirmar();

    ASSERT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
    EXPECT_TRUE(c.driver.viu("Erro na impressão")) << c.driver.textos.size();
    const std::string d = c.diario();
    EXPECT_EQ(contar(d, "PW_iConfirmation(289"), 1) << d;
    EXPECT_EQ(contar(d, "PW_iConfirmation("), 1) << d;
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_NE(c.registro().find("Confirmada=1"), std::string::npos);
}

// The administrative mode (Ctrl+T) before the TEF was started: what the cashier reads names the manager as
// the store knows it, never a kind of the program's own.
TEST(VendaCartao, AdministrativeModeNamesTheManagerAsTheCashierKnowsIt) {
    CaixaCartao c("");
    c.fechar();
    c.t.b.v().HabTEF = false; // the sale screen starts without starting the TEF
    c.abrir();
    c.driver.textos.clear();
    QTest::keyClick(c.frm.get(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_FALSE(c.driver.textos.empty());
    for (const auto &t : c.driver.textos) {
        SCOPED_TRACE(t);
        EXPECT_EQ(t.find("gpPayGo"), std::string::npos);
        EXPECT_EQ(t.find("gpNenhum"), std::string::npos);
    }
    EXPECT_EQ(std::string(tef::NomeGerenciador(tef::gpPayGoWeb)), "PayGo Web");
}

TEST(VendaCartao, ChequeThroughTefAlongACardAsksForOneTefForm) {
    CaixaCartao c("");
    auto &s = c.frm->sessao();
    c.t.b.v().FormasCheque = {"CHEQUE"};
    ValoresFechamento v;
    v.pagamentos[0] = {"CHEQUE", 10, 1};
    v.pagamentos[1] = {"CARTAO CREDITO", 8, 1};
    c.t.dialogos->respostas = {true, false};
    EXPECT_FALSE(s.cartoes.PerguntaChequeTef(v));
    ASSERT_EQ(c.t.dialogos->vistos.size(), 2u);
    EXPECT_EQ(c.t.dialogos->vistos[0].texto, "O cheque será consultado via TEF?");
    EXPECT_EQ(c.t.dialogos->vistos[0].titulo, "Mensagem TEF");
    EXPECT_EQ(c.t.dialogos->vistos[1].texto,
              "O sistema não permite utilizar duas formas de pagamento por TEF! "
              "Deseja prosseguir apenas com o cartão?");
    c.t.dialogos->respostas = {true, true};
    EXPECT_TRUE(s.cartoes.PerguntaChequeTef(v));
    c.t.dialogos->vistos.clear();
    c.t.dialogos->respostas = {false};
    EXPECT_TRUE(s.cartoes.PerguntaChequeTef(v));
    EXPECT_EQ(c.t.dialogos->vistos.size(), 1u);
}

} // namespace
} // namespace zv::sale
