// The number panel at the sale screen, by the keys a cashier presses: the coupon's number (Ctrl+Q), the
// goods exchange of a finished coupon (Ctrl+Shift+T) and the reprint of a finished coupon
// (Ctrl+Shift+P), on a receipt-only till over the embedded database.

#include "sale/screen/CaixaCancelamento.h"

#include "TempDir.h"
#include "app/Utilitarios.h"
#include "platform/report/PdfTools.h"
#include "printing/FscNFeDANFCEFR.h"
#include "printing/NotaDanfe.h"
#include "sale/Comprovante.h"
#include "sale/EmissorComprovante.h"
#include "sale/screen/PainelNumeroCupom.h"

#include <QTimer>

#include <filesystem>

namespace zv::sale {
namespace {

using test::CaixaCancelamento;

constexpr Qt::KeyboardModifiers kCS = Qt::ControlModifier | Qt::ShiftModifier;

// A finished coupon of this till (key "CX001..." + number) and its items, each (product, quantity, total,
// cancelled).
struct Fechado {
    // Six digits with leading zeros, as the table stores it; the tests type the short form, 123
    // for 000123.
    std::string numero;
    // The receipts here use 2, the authorised NFC-e 0, and the notes in contingency 1 and 3.
    int offline = 2;
    // The NFC-e's own number, which may differ from the coupon's; the exchange on a fiscal till
    // searches by it.
    int nfceNum = 0;
    int cancelado = 0;
    // Separate from cancelado: this one is S or N and concerns the note, the other is 0 or 1 and
    // concerns the coupon.
    std::string nfceCancelada = "N";
    // Empty or only blanks means that the note was not authorised.
    std::string protocolo{};
    // Goes to CHAVE_NFCE, which holds the access key of an NFC-e but the path of the XML file for
    // a receipt. The coupon's primary code is another value, built by chaveDe.
    std::string chave{};
    std::string data = "2026-12-10";
    std::string hora = "10:00:00";
    struct Item {
        int produto;
        // total is for the whole line; gravar divides it by qtde to get the unit price, so qtde
        // must not be zero.
        double qtde, total;
        int cancelado = 0;
    };
    std::vector<Item> itens{};
};

// The three parts have widths 20, 3 and 12. The number is the only part that varies, so coupons
// with different numbers get different codes.
std::string chaveDe(const std::string &numero) {
    return app::CompletaZeros("CX001", 20) + "001" + app::CompletaZeros(numero, 12);
}

// Writes a finished coupon straight into the tables without going through a sale, so a test can
// choose states, dates and numbers that would be slow or impossible to reach by keys.
void gravar(CaixaCancelamento &c, const Fechado &f) {
    const std::string chave = chaveDe(f.numero);
    platform::db::Query q(
        *c.t.b.conexao, "insert into CUPOM (CODIGO, NUMERO, CCF, ECF, DATA, HORA, QTDE_ITEM, VALOR_PRODUTO, "
                        "VALOR_TOTAL, VALOR_PAGO, CANCELADO, COD_CAIXA, OFFLINE, NFCE_NUM, NFCE_PROTOCOLO, "
                        "CHAVE_NFCE, NFCE_CANCELADA, EX, WEB_EX, CANC_EX) values (:C, :N, :N, 'CX001', :D, "
                        ":H, 1, :V, :V, :V, :X, 1, :O, :NN, :P, :K, :NC, 1, 1, 1)");
    // The coupon's total is what its live items cost: no coupon discount to share out.
    double total = 0;
    // Items of 9, 4.5 cancelled and 13.5 give 22.5.
    for (const auto &i : f.itens)
        total += i.cancelado ? 0 : i.total;
    // One value fills several columns: :V is the product value, the total and the amount paid, and
    // :N is both NUMERO and CCF.
    q.bind(":C", chave)
        .bind(":V", total)
        .bind(":N", f.numero)
        .bind(":D", QVariant(QDate::fromString(QString::fromStdString(f.data), Qt::ISODate)))
        .bind(":H", QVariant(QTime::fromString(QString::fromStdString(f.hora), Qt::ISODate)))
        .bind(":X", f.cancelado)
        .bind(":O", f.offline)
        .bind(":NN", f.nfceNum)
        .bind(":P", f.protocolo)
        .bind(":K", f.chave)
        .bind(":NC", f.nfceCancelada)
        .exec();
    int item = 1;
    // Cancelled items take a number as well, so the live item after a cancelled second one is
    // stored as 3.
    for (const auto &i : f.itens) {
        platform::db::Query qi(
            *c.t.b.conexao, "insert into CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
                            "VALOR_UNITARIO, VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, "
                            "CST, ALIQUOTA, COD_TOTALIZADOR, CANCELADO, EX) values (:C, :CC, :I, :P, 'UN', "
                            ":Q, :U, :T, 0, 0, :T, '060', 18, 'F1', :X, 0)");
        // The item's code is the coupon's code plus its number in three digits. Discount and
        // surcharge are zero, so :T serves as both subtotal and total; 9 for 2 units gives a unit
        // price of 4.5.
        qi.bind(":C", chave + app::CompletaZeros(std::to_string(item), 3))
            .bind(":CC", chave)
            .bind(":I", item)
            .bind(":P", i.produto)
            .bind(":Q", i.qtde)
            .bind(":U", i.total / i.qtde)
            .bind(":T", i.total)
            .bind(":X", i.cancelado)
            .exec();
        ++item;
    }
}

// The panel opened with a command key, a number typed and Enter.
void numero(CaixaCancelamento &c, Qt::Key comando, const QString &texto) {
    c.frm->ed_barra->setFocus();
    c.tecla(comando, kCS);
    // Without the panel the digits would go to the bar code field and be taken for a product, so
    // the helper stops here.
    ASSERT_EQ(c.foco()->objectName(), "ed_numero_cupom");
    // An empty text presses Enter on the value the panel opens with, which counts as no number.
    if (!texto.isEmpty())
        c.digita(texto);
    c.tecla(Qt::Key_Return);
}

// Ctrl+Q needs an open coupon, while the exchange and the reprint need that none is open. A
// refusal shows its message without opening the panel.
TEST(ComandosCupom, EachCommandRefusesInTheWrongStateOfTheCoupon) {
    CaixaCancelamento c;
    c.tecla(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(c.display(), "CUPOM NÃO ABERTO!");
    EXPECT_FALSE(c.frm->pn_numero_cupom->isVisible());

    c.registrar({"555"});
    ASSERT_TRUE(c.s().cupom.Aberto());
    for (Qt::Key k : {Qt::Key_T, Qt::Key_P}) {
        c.frm->ed_barra->setFocus();
        c.tecla(k, kCS);
        EXPECT_EQ(c.display(), "CUPOM ABERTO!");
        EXPECT_FALSE(c.frm->pn_numero_cupom->isVisible());
    }
    EXPECT_TRUE(c.t.janelas->trocas.empty());
}

// The menu's card "Cancelamento" has no action of its own: it tells the cashier where the card client's
// cancellation is, rather than doing nothing.
TEST(ComandosCupom, CardCancellationItemPointsToTheAdministrativeMode) {
    CaixaCancelamento c;
    // The action is found by its object name and triggered directly, so renaming it in the form
    // makes the next ASSERT fail.
    auto *item = c.frm->findChild<QAction *>("EFCancelamento1");
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_EQ(c.t.dialogos->vistos.size(), 1u);
    EXPECT_NE(c.t.dialogos->vistos[0].texto.find("Modo Administrativo (Ctrl+T)"), std::string::npos);
    EXPECT_EQ(c.t.dialogos->vistos[0].titulo, "TEF");
}

TEST(ComandosCupom, ExchangeListsTheLiveItemsOfALiveCouponAtTodaysPrices) {
    CaixaCancelamento c;
    // The coupons below were sold at 4.50 a unit, so a price of 7,25 in the list can only come
    // from the stock table.
    c.t.b.Sql("UPDATE ESTOQUE SET PRECO_VENDA = 7.25 WHERE CODIGO = '5'");
    gravar(c, {.numero = "000123", .itens = {{5, 2, 9}, {5, 1, 4.5, 1}, {5, 3, 13.5}}});
    gravar(c, {.numero = "000124", .cancelado = 1, .itens = {{5, 1, 4.5}}});

    numero(c, Qt::Key_T, "123");
    // An ASSERT, because the reference taken next needs a first element.
    ASSERT_EQ(c.t.janelas->trocas.size(), 1u);
    const TrocaCupom &t = c.t.janelas->trocas[0];
    EXPECT_EQ(t.scod_cupom, "000123");
    ASSERT_EQ(t.itens.size(), 2u); // the cancelled item is not offered
    EXPECT_EQ(t.itens[0].item, 1);
    // Only the unit price is today's. The total stays what the customer paid, 9,00 for two units,
    // and not 2 x 7,25 = 14,50.
    EXPECT_EQ(t.itens[0].precoUnit, "7,25");
    EXPECT_EQ(t.itens[0].qtde, "2,000");
    EXPECT_EQ(t.itens[0].total, "9,00");
    EXPECT_EQ(t.itens[0].totalCentavos, 900);
    EXPECT_EQ(t.itens[0].codigo, "5");
    EXPECT_FALSE(t.itens[0].nome.empty());
    // The item keeps its number on the coupon, 3, and is not renumbered to 2 after the cancelled
    // one is skipped.
    EXPECT_EQ(t.itens[1].item, 3);
    EXPECT_TRUE(c.exibiu("NUMERO DO CUPOM: "));
    EXPECT_EQ(c.display(), "INFORME O PRODUTO...");
    EXPECT_FALSE(c.frm->pn_numero_cupom->isVisible());
    EXPECT_EQ(c.foco(), c.frm->ed_barra);

    // A cancelled coupon opens nothing.
    numero(c, Qt::Key_T, "124");
    // The count is still the one of the first exchange, so no second window was opened.
    EXPECT_EQ(c.t.janelas->trocas.size(), 1u);
    EXPECT_TRUE(c.exibiu("CUPOM CANCELADO!"));

    // An unknown number and no number open no empty list: the display says to type it again.
    for (const auto &[texto, aviso] : {std::pair{QStringLiteral("999"), "CUPOM 999 NÃO ENCONTRADO!"},
                                       std::pair{QString(), "INFORME O NÚMERO DO CUPOM!"}}) {
        numero(c, Qt::Key_T, texto);
        EXPECT_TRUE(c.exibiu(aviso)) << aviso;
        EXPECT_EQ(c.foco(), c.frm->ed_barra);
    }
    EXPECT_EQ(c.t.janelas->trocas.size(), 1u);
}

TEST(ComandosCupom, OnAFiscalTillTheExchangeMatchesTheNFCeNumber) {
    CaixaCancelamento c;
    c.t.b.contexto->principal.InstanciaFiscal = 1; // ATIVA_N_FISCAL is 1
    // The numbers are crossed on purpose: coupon 40 holds NFC-e 77 and coupon 77 holds NFC-e 12.
    // Typing 77 must find coupon 40; a search by coupon number would bring the other one, which
    // also has one item.
    gravar(c, {.numero = "000040", .offline = 0, .nfceNum = 77, .itens = {{5, 1, 4.5}}});
    gravar(c, {.numero = "000077", .offline = 0, .nfceNum = 12, .itens = {{5, 2, 9}}});
    numero(c, Qt::Key_T, "77");
    ASSERT_EQ(c.t.janelas->trocas.size(), 1u);
    EXPECT_EQ(c.t.janelas->trocas[0].scod_cupom, "000040");
    ASSERT_EQ(c.t.janelas->trocas[0].itens.size(), 1u);
}

// Esc restores the idle display and the focus, and the command is dropped without opening the
// exchange.
TEST(ComandosCupom, EscLeavesThePanelWithoutActing) {
    CaixaCancelamento c;
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_T, kCS);
    EXPECT_EQ(c.display(), "DIGITE O NUMERO DO CUPOM...");
    EXPECT_TRUE(c.frm->pn_numero_cupom->isVisible());
    c.tecla(Qt::Key_Escape);
    EXPECT_EQ(c.display(), "INFORME O PRODUTO...");
    EXPECT_FALSE(c.frm->pn_numero_cupom->isVisible());
    EXPECT_EQ(c.foco(), c.frm->ed_barra);
    EXPECT_TRUE(c.t.janelas->trocas.empty());
}

// A receipt-only till with its real receipt document, written to PDV/Comprovantes.
struct CaixaComprovante : CaixaCancelamento {
    std::string pasta;
    CaixaComprovante() {
        pasta = t.b.pasta() + "/PDV/Comprovantes";
        // An update or insert, so it works whether or not the test database already has an issuer
        // 000001; ID_EMITENTE is pointed at this row just below.
        t.b.Sql(
            "UPDATE OR INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, CNPJ, IE, CEP, TELEFONE, "
            "UF, COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, BAIRRO, CIDADE, CRT) VALUES ('000001', 1, "
            "'MERCADO DEMONSTRACAO LTDA', 'MERCADO DEMO', '11222333000181', '110042490114', "
            "'01310-100', '(11) 3333-4444', 'SP', '3550308', 'AVENIDA PAULISTA', '1000', "
            "'BELA VISTA', 'SAO PAULO', '1')");
        t.b.Sql("UPDATE PARAMETROS SET ID_EMITENTE = '000001', WEB = 0, PASTA_XML_COMPROVANTES = '" + pasta +
                "'");
        t.b.Sql("UPDATE ESTOQUE SET NCM = '10063021', ALIQNACIONAL = 0, PRED_BC = 0");
        // The list of issuers takes ownership of the object, which works on the context of this
        // same fixture.
        s().emissores.Registrar(std::make_unique<EmissorComprovante>(*t.b.contexto));
    }
    // Item 555, Ctrl+Q with the number, then F3 and cash for the whole amount, CONFIRMAR.
    void venderComNumero(const QString &num, const char *entrada = "555") {
        registrar({entrada});
        // The number comes after the item, because Ctrl+Q is refused with no open coupon, and
        // before F3, because closing the sale writes the number to the record and to the receipt's
        // file name.
        c_q(num);
        frm->ed_barra->setFocus();
        tecla(Qt::Key_F3);
        tecla(Qt::Key_Return); // discount
        tecla(Qt::Key_Return); // form 1: DINHEIRO
        tecla(Qt::Key_Return); // the whole amount
        // Each Return above acts on the field that has the focus, so one step more or less in the
        // payment panel would end elsewhere; this stops the helper before it confirms something
        // else.
        ASSERT_EQ(foco(), pf->bt_confirmar_fechamento);
        tecla(Qt::Key_Return);
    }
    // Ctrl+Q has its own helper because numero() presses its command with Ctrl+Shift.
    void c_q(const QString &num) {
        frm->ed_barra->setFocus();
        tecla(Qt::Key_Q, Qt::ControlModifier);
        ASSERT_EQ(foco()->objectName(), "ed_numero_cupom");
        EXPECT_EQ(display(), "ALTERAR NUMERO DO CUPOM...");
        digita(num);
        tecla(Qt::Key_Return);
    }
    static std::string ler(const std::string &arquivo) {
        // Read as binary so that two readings can be compared byte for byte. A file that cannot be
        // opened gives an empty string, which is why the caller checks for content first.
        std::ifstream f(arquivo, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }
};

// The typed 123 must appear as 000123 in the record and as CP000123.xml on disk; for a receipt,
// CHAVE_NFCE holds the path of that file.
TEST(ComandosCupom, TheTypedNumberNamesTheSaleItsRecordAndItsReceipt) {
    CaixaComprovante c;
    c.venderComNumero("123");
    ASSERT_FALSE(c.s().cupom.Aberto()) << c.display() << c.t.b.Log();
    EXPECT_TRUE(c.exibiu("NUMERO DO CUPOM: "));
    EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000123'"), 1);
    const std::string arquivo = c.texto("select CHAVE_NFCE from CUPOM where NUMERO = '000123'");
    EXPECT_EQ(std::filesystem::path(arquivo).filename(), "CP000123.xml");
    EXPECT_TRUE(std::filesystem::exists(arquivo));
}

// A second sale asking for a number already used must be finished under another one, or its file
// would replace the first receipt.
TEST(ComandosCupom, ANumberAFinishedCouponHoldsLeavesThatCouponsReceiptAlone) {
    CaixaComprovante c;
    c.venderComNumero("123");
    ASSERT_FALSE(c.s().cupom.Aberto());
    const std::string primeiro = c.texto("select CHAVE_NFCE from CUPOM where NUMERO = '000123'");
    const std::string antes = CaixaComprovante::ler(primeiro);
    ASSERT_FALSE(antes.empty());

    // Runs the change timer's handler by hand, so the second sale does not have to wait for the
    // change display to end.
    c.s().fechamento.TimerTrocoTimer();
    // Two units instead of one make the second receipt differ from the first, so an overwritten
    // file would show in the comparison.
    c.venderComNumero("123", "2X555");
    ASSERT_FALSE(c.s().cupom.Aberto()) << c.display();
    EXPECT_EQ(CaixaComprovante::ler(primeiro), antes);
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 2);
    // With exactly two coupons, leaving out 000123 selects the second one. Its file name must
    // follow the number it was given, not the 123 that was typed.
    const std::string numero = c.texto("select NUMERO from CUPOM where NUMERO <> '000123'");
    const std::string segundo = c.texto("select CHAVE_NFCE from CUPOM where NUMERO <> '000123'");
    EXPECT_EQ(std::filesystem::path(segundo).filename(), "CP" + numero + ".xml");
    EXPECT_TRUE(std::filesystem::exists(segundo));
}

TEST(ComandosCupom, NoNumberKeepsTheCouponsOwn) {
    CaixaCancelamento c;
    c.registrar({"555"});
    const std::string antes = c.s().cupomAberto.numeroDigitado;
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_Q, Qt::ControlModifier);
    // Enter on the untouched 0000 leaves the coupon's number as it was, and does not set it to
    // zero.
    c.tecla(Qt::Key_Return); // "0000"
    EXPECT_EQ(c.s().cupomAberto.numeroDigitado, antes);
    EXPECT_EQ(c.display(), "INFORME O PRODUTO...");
}

// The reprint's documents as the printer hook receives them.
struct CaixaReimpressao : CaixaCancelamento {
    std::vector<ReimpressaoDocumento> impressos;
    std::string comprovantes, transmitidas;
    CaixaReimpressao() {
        comprovantes = t.b.pasta() + "/PDV/Comprovantes";
        transmitidas = t.b.pasta() + "/PDV/Transmitidas";
        std::filesystem::create_directories(comprovantes);
        // The transmitted notes lie in one folder per month, year and month together; 202612 fits
        // the default date of Fechado.
        std::filesystem::create_directories(transmitidas + "/202612");
        t.b.Sql("UPDATE PARAMETROS SET PASTA_XML_COMPROVANTES = '" + comprovantes +
                "', NFCE_PASTA_TRANSMITIDAS = '" + transmitidas + "'");
        t.b.v().SufixoDanfe = "80";
        // The hook takes the place of the printer and keeps a copy of each document. It holds
        // this, so the fixture must not be copied or moved once built.
        s().ImprimirReimpressao = [this](const ReimpressaoDocumento &d) { impressos.push_back(d); };
    }
    static void criar(const std::string &arquivo) {
        std::filesystem::create_directories(std::filesystem::path(arquivo).parent_path());
        // An empty NFe element is enough, since the tests using it check which path reaches the
        // hook and not what the document says.
        std::ofstream(arquivo) << "<NFe/>";
    }
    // A receipt whose file exists in the receipts folder.
    void recibo(const std::string &numero, const std::string &hora) {
        const std::string arquivo = comprovantes + "/CP" + numero + ".xml";
        criar(arquivo);
        // The path itself is stored as the key, as a real receipt does. Designated initializers
        // must follow the order of the fields, so chave stands before hora.
        gravar(*this, {.numero = numero, .chave = arquivo, .hora = hora});
    }
    void reimprimir(const QString &texto) { numero(*this, Qt::Key_P, texto); }
};

TEST(ComandosCupom, ReprintTakesTheLatestCouponOrTheTypedNumber) {
    CaixaReimpressao c;
    // The latest coupon by time has the lower number and is inserted first, so neither the highest
    // number nor the last row gives the right answer.
    c.recibo("000010", "11:00:00");
    c.recibo("000123", "09:00:00");

    c.reimprimir({}); // "0000": the latest by date and time
    ASSERT_EQ(c.impressos.size(), 1u);
    EXPECT_EQ(c.impressos[0].arquivo, c.comprovantes + "/CP000010.xml");
    EXPECT_TRUE(c.impressos[0].comprovante);
    // The suffix 80 set in the fixture goes into the template's name, between DANFeComprovante and
    // the extension.
    EXPECT_EQ(c.impressos[0].modelo, "DANFeComprovante80.fr3");
    EXPECT_TRUE(c.exibiu("REIMPRIMINDO CUPOM: 000010"));
    EXPECT_EQ(c.display(), "INFORME O PRODUTO...");
    EXPECT_FALSE(c.frm->pn_numero_cupom->isVisible());

    // This coupon is the older one, so the typed number has to win over the latest.
    c.reimprimir("123");
    ASSERT_EQ(c.impressos.size(), 2u);
    EXPECT_EQ(c.impressos[1].arquivo, c.comprovantes + "/CP000123.xml");
    EXPECT_TRUE(c.exibiu("REIMPRIMINDO CUPOM: 000123"));
    // The latest one, asked with no number, is named as well.
    EXPECT_TRUE(c.exibiu("REIMPRIMINDO CUPOM: 000010"));
}

// Within the 20 s after a sale the change timer writes "C A I X A    L I V R E" on the display; a panel
// the cashier opened meanwhile still does what it was opened for.
TEST(ComandosCupom, ThePanelKeepsItsModeWhenTheChangeTimerWritesTheDisplay) {
    CaixaReimpressao c;
    c.recibo("000123", "09:00:00");
    // This coupon serves the exchange, which reads only the tables, so it needs no file.
    gravar(c, {.numero = "000124", .itens = {{5, 2, 9}}});
    auto *trocoTimer = c.frm->findChild<QTimer *>("TimerTroco");
    ASSERT_NE(trocoTimer, nullptr);
    // Both commands share one panel, so each is tried: taking the mode from the display text would
    // lose it once the timer rewrites that text.
    for (Qt::Key comando : {Qt::Key_P, Qt::Key_T}) {
        SCOPED_TRACE(comando == Qt::Key_P ? "Ctrl+Shift+P" : "Ctrl+Shift+T");
        trocoTimer->start(1); // as a sale with change leaves it, due now
        c.frm->ed_barra->setFocus();
        c.tecla(comando, kCS);
        ASSERT_EQ(c.foco()->objectName(), "ed_numero_cupom");
        c.digita(comando == Qt::Key_P ? "123" : "124");
        // Lets the timer fire after the number is typed and before Enter, the moment at which the
        // display no longer says what the panel is for.
        QTest::qWait(20);
        ASSERT_TRUE(c.exibiu("C A I X A    L I V R E"));
        c.tecla(Qt::Key_Return);
        EXPECT_FALSE(c.frm->pn_numero_cupom->isVisible());
    }
    // One document and one exchange in all: each Enter did its own command and not the other's.
    ASSERT_EQ(c.impressos.size(), 1u);
    EXPECT_EQ(c.impressos[0].arquivo, c.comprovantes + "/CP000123.xml");
    ASSERT_EQ(c.t.janelas->trocas.size(), 1u);
    EXPECT_EQ(c.t.janelas->trocas[0].scod_cupom, "000124");
}

TEST(ComandosCupom, ReprintOfAnNFCeGoesToTheReceiptPrinterFromTheMonthsFolder) {
    CaixaReimpressao c;
    // Digits 3 to 6 of the access key are year and month: 2612 leads to the folder 202612.
    const std::string chave = "35261211222333000181650010000000401000000401";
    CaixaReimpressao::criar(c.transmitidas + "/202612/" + chave + "-nfe.xml");
    gravar(c, {.numero = "000040", .offline = 0, .protocolo = "135260000000001", .chave = chave});
    // Called directly, without the panel, because the result also tells whether something was
    // printed.
    EXPECT_TRUE(c.s().reimprime_cupom_fechado("40"));
    ASSERT_EQ(c.impressos.size(), 1u);
    EXPECT_FALSE(c.impressos[0].comprovante);
    EXPECT_EQ(c.impressos[0].arquivo, c.transmitidas + "/202612/" + chave + "-nfe.xml");
    EXPECT_EQ(c.impressos[0].impressora, c.arquivoImpressora);
    // A note issued in December recorded on a January movement date: the key's month names the folder.
    const std::string dezembro = "35261211222333000181650010000000411000000411";
    CaixaReimpressao::criar(c.transmitidas + "/202612/" + dezembro + "-nfe.xml");
    // The movement date would lead to 202701, where there is no file; the key still says 2612, so
    // the note is found in December's folder.
    gravar(c, {.numero = "000041",
               .offline = 0,
               .protocolo = "135260000000002",
               .chave = dezembro,
               .data = "2027-01-02"});
    EXPECT_TRUE(c.s().reimprime_cupom_fechado("41"));
    ASSERT_EQ(c.impressos.size(), 2u);
    EXPECT_EQ(c.impressos[1].arquivo, c.transmitidas + "/202612/" + dezembro + "-nfe.xml");
}

TEST(ComandosCupom, ReprintPrintsNothingForCancelledUnauthorisedOrContingencyNotes) {
    CaixaReimpressao c;
    const std::string chave = "35261211222333000181650010000000501000000501";
    // The file exists and the four coupons share its key, so a refusal can only come from the
    // state of the coupon and not from a missing file.
    CaixaReimpressao::criar(c.transmitidas + "/202612/" + chave + "-nfe.xml");
    gravar(c, {.numero = "000050", .offline = 0, .nfceCancelada = "S", .protocolo = "1", .chave = chave});
    // Two blanks instead of an empty text: the protocol has to be trimmed before it is tested.
    gravar(c, {.numero = "000051", .offline = 0, .protocolo = "  ", .chave = chave});
    gravar(c, {.numero = "000052", .offline = 1, .protocolo = "1", .chave = chave});
    gravar(c, {.numero = "000053", .offline = 3, .protocolo = "1", .chave = chave});
    for (const char *n : {"50", "51", "52", "53"})
        EXPECT_FALSE(c.s().reimprime_cupom_fechado(n)) << n;
    EXPECT_TRUE(c.impressos.empty());
    // Each says where its DANFC-e is given again.
    for (const char *n : {"000052", "000053"}) {
        EXPECT_TRUE(c.exibiu(std::string("NFC-E ") + n + " EM CONTINGÊNCIA: REIMPRIMA EM NOTAS (CTRL+N)"))
            << n;
    }
    // These refusals are told on the display alone and open no dialog.
    EXPECT_TRUE(c.t.dialogos->vistos.empty());
}

TEST(ComandosCupom, AMissingOrStrayFileIsReportedAndNotPrinted) {
    CaixaReimpressao c;
    // NFC-e: a log line.
    gravar(c, {.numero = "000060", .offline = 0, .protocolo = "1", .chave = "3526"});
    EXPECT_FALSE(c.s().reimprime_cupom_fechado("60"));
    EXPECT_NE(c.t.b.Log().find("Arquivo XML não encontrado"), std::string::npos);
    // Receipts: the dialog, also for a file that exists outside the receipts folder.
    const std::string fora = c.t.b.pasta() + "/outro/CP000061.xml";
    CaixaReimpressao::criar(fora);
    gravar(c, {.numero = "000061", .chave = fora});
    // The text of this path begins with the receipts folder, but the two steps up lead to the
    // existing file in outro. Comparing the start of the string would accept it, so the path has
    // to be resolved first.
    gravar(c, {.numero = "000062", .chave = c.comprovantes + "/../../outro/CP000061.xml"});
    // Here the folder is right and the file is missing; the dialog is the same.
    gravar(c, {.numero = "000063", .chave = c.comprovantes + "/CP000063.xml"});
    for (const char *n : {"61", "62", "63"}) {
        // Emptied on each pass so that the count of one below belongs to this coupon alone.
        c.t.dialogos->vistos.clear();
        EXPECT_FALSE(c.s().reimprime_cupom_fechado(n)) << n;
        ASSERT_EQ(c.t.dialogos->vistos.size(), 1u) << n;
        EXPECT_EQ(c.t.dialogos->vistos[0].titulo, "Gerenciador de Arquivos");
        EXPECT_TRUE(c.t.dialogos->vistos[0].texto.starts_with("Arquivo XML não encontrado\r")) << n;
    }
    EXPECT_TRUE(c.impressos.empty());
}

// The reprint's printing on a file-backed printer: a receipt through its template, one job; an NFC-e
// without its item lines.
TEST(ComandosCupom, ReprintedDocumentsReachThePrinter) {
    test::TempDir tmp;
    auto nota = test::NotaAutorizada(3);
    // The protocol and the supplementary data are cleared, so what is written is like a receipt, a
    // document that was never authorised.
    nota->procNFe = {};
    nota->infNFeSupl = {};
    const std::string arquivo = tmp.path() + "/CP000123.xml";
    std::ofstream(arquivo, std::ios::binary) << XmlNFCeNaoAssinado(*nota);
    const std::string report = std::string(ZV_RESOURCES_DIR) + "/";

    printing::TFscNFeDANFCEFR recibo;
    // Sends the print to a PDF, whose pages and text can then be read back.
    recibo.Dados().ArquivoImpressao = tmp.path() + "/recibo.pdf";
    ImprimirReimpressaoDANFCe(
        recibo, {.arquivo = arquivo, .comprovante = true, .modelo = "DANFeComprovante.fr3"}, report);
    EXPECT_EQ(test::PdfPaginas(tmp.path() + "/recibo.pdf"), 1);
    EXPECT_NE(test::PdfTexto(tmp.path() + "/recibo.pdf").find("PRODUTO DE TESTE 0003"), std::string::npos);

    printing::TFscNFeDANFCEFR nfce;
    nfce.Dados().ArquivoImpressao = tmp.path() + "/nfce.pdf";
    // The same XML without the comprovante flag takes the NFC-e path, so the missing product lines
    // come from the way of printing and not from the data.
    ImprimirReimpressaoDANFCe(nfce, {.arquivo = arquivo, .impressora = "caixa"}, report);
    EXPECT_FALSE(nfce.ImprimeItens);
    EXPECT_EQ(nfce.Impressora, "caixa");
    EXPECT_EQ(test::PdfPaginas(tmp.path() + "/nfce.pdf"), 1);
    EXPECT_EQ(test::PdfTexto(tmp.path() + "/nfce.pdf").find("PRODUTO DE TESTE 0003"), std::string::npos);

    // A file that cannot be found must raise an error and not print an empty document.
    EXPECT_THROW(ImprimirReimpressaoDANFCe(nfce, {.arquivo = tmp.path() + "/falta.xml"}, report),
                 std::runtime_error);
}

} // namespace
} // namespace zv::sale
