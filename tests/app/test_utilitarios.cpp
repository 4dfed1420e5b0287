/*
 * Checks the till's helpers with GoogleTest: text trimming, padding and accent conversion, fiscal
 * codes and coupon keys, typed parameters in the database, message and input windows, and
 * exceptions thrown by event handlers. The pure text functions run through case tables, where
 * SCOPED_TRACE names the failing row. Tests that need data take a context from BancoTeste, and
 * those that meet a message window queue the answers in DriverTeste before the call and read back
 * what was shown. The default locale and the application's exception handler belong to the whole
 * process, so the tests that change them put them back before they end.
 */
#include "BancoTeste.h"
#include "DriverTeste.h"

#include "app/AplicacaoCaixa.h"
#include "app/Utilitarios.h"
#include "app/UtilitariosTela.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace zv::app;
using zv::platform::db::Query;
using zv::test::BancoTeste;
using zv::test::DriverTeste;

// Two trimmings: a typed or stored text loses any Unicode space at its ends; a file's or a note's text loses
// the blanks and control bytes, and keeps the bytes of other characters.
TEST(Utilitarios, AparadoEAparar) {
    struct Caso {
        const char *texto, *aparado, *bytes;
    };
    // The no-break space stands in a literal of its own because a hex escape takes every hex digit
    // after it, and "abc" would be read as part of the number. The third row marks the limits: the
    // Unicode trimming keeps both 0x01 and 0x7F, while the byte trimming drops 0x01 but still
    // keeps 0x7F.
    const Caso casos[] = {
        {"  12 \t\r\n", "12", "12"},
        {"\xC2\xA0"
         "abc\xE2\x80\x83",
         "abc",
         "\xC2\xA0"
         "abc\xE2\x80\x83"},
        {"\x01x\x7F", "\x01x\x7F", "x\x7F"},
        {" a b ", "a b", "a b"},
        {"", "", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Aparado(c.texto), c.aparado);
        EXPECT_EQ(zv::base::Aparar(c.texto), c.bytes);
    }
}

TEST(Utilitarios, CompletaZerosECompletaTexto) {
    // The width is a minimum: a longer text comes back whole, unlike in CompletaTexto, which cuts
    // it.
    EXPECT_EQ(CompletaZeros("123", 2), "123");
    EXPECT_EQ(CompletaZeros("", 3), "000");
    EXPECT_EQ(CompletaZeros("7", 3), "007");
    struct Caso {
        const char *texto;
        int tamanho;
        const char *fill;
        int modo;
        const char *esperado;
    };
    // Mode 0 fills on the right, 1 on the left and 2 on both sides. For "ABC" in 8 there are 5
    // places to fill, and the odd one goes to the left: 3 before, 2 after. Width counts
    // characters, not UTF-8 bytes: the converted "Ação" has 4 characters, so 6 leaves room for two
    // spaces.
    const Caso casos[] = {
        {"ABC", 9, "*", 2, "***ABC**"},          // odd size works as 8
        {"ABC", 8, "*", 2, "***ABC**"},          //
        {"ABCDEF", 4, " ", 0, "ABCD"},           // cut keeps the left part
        {"AB", 5, ".", 0, "AB..."},              //
        {"AB", 5, "-", 1, "---AB"},              //
        {"ABCDEF", 4, " ", 1, "ABCD"},           //
        {"AB", 5, "xy", 0, "ABxyx"},             // longer fill, then cut
        {"AB", 5, "-", 7, "AB"},                 // unknown mode: as it came
        {"Ação", 6, " ", 1, "  A\u2021\u2020o"}, // printer form first
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(CompletaTexto(c.texto, c.tamanho, c.fill, c.modo), c.esperado);
    }
}

TEST(Utilitarios, AcentosParaImpressoraDaOsBytesDaPagina437) {
    // Each letter becomes the Windows-1252 character of the byte the printer needs.
    struct Caso {
        const char *letra;
        unsigned byte; // 0 when the letter becomes a plain letter
        const char *plana;
    };
    const Caso casos[] = {
        {"ª", 0xA6, ""}, {"º", 0xA7, ""}, {"Â", 0x8F, ""}, {"Ç", 0x80, ""}, {"É", 0x90, ""}, {"Ñ", 0xA5, ""},
        {"à", 0x85, ""}, {"á", 0xA0, ""}, {"â", 0x83, ""}, {"ã", 0x86, ""}, {"ä", 0x84, ""}, {"ç", 0x87, ""},
        {"é", 0x82, ""}, {"ê", 0x88, ""}, {"ë", 0x89, ""}, {"ï", 0x8B, ""}, {"í", 0xA1, ""}, {"ñ", 0xA4, ""},
        {"ò", 0x95, ""}, {"ó", 0xA2, ""}, {"ô", 0x93, ""}, {"ö", 0x94, ""}, {"ú", 0xA3, ""}, {"ü", 0x81, ""},
        {"Ü", 0x9A, ""}, {"Ã", 0, "A"},   {"Ê", 0, "E"},   {"Í", 0, "I"},   {"Õ", 0, "O"},   {"Û", 0, "U"},
        {"è", 0, "e"},   {"ì", 0, "i"},   {"õ", 0, "o"},   {"ù", 0, "u"},   {"x", 0, "x"},
    };
    // Holds the characters of bytes 0x80 to 0x9F in order, so the index is the byte minus 0x80:
    // "ç" needs 0x87, entry 7, which is U+2021. From 0xA0 up, Windows-1252 and Unicode share the
    // same numbers and no table is needed. Bytes with no character of their own, such as 0x81,
    // stand as the code point of equal value, which keeps the later entries in place.
    const std::u32string cp1252 =
        U"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152"
        U"\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC"
        U"\u2122\u0161\u203A\u0153\u009D\u017E\u0178";
    for (const auto &c : casos) {
        SCOPED_TRACE(c.letra);
        const std::u32string r = zv::base::utf8::Decodificar(AcentosParaImpressora(c.letra));
        ASSERT_EQ(r.size(), 1u);
        if (c.byte == 0)
            EXPECT_EQ(zv::base::utf8::Codificar(r), c.plana);
        else
            EXPECT_EQ(r[0], c.byte < 0xA0 ? cp1252[c.byte - 0x80] : char32_t(c.byte));
    }
}

TEST(Utilitarios, RemoveAcentosETributacaoECF) {
    EXPECT_EQ(RemoveAcentos("São João, Ação ª º Ü ñ"), "Sao Joao, Acao a o U n");
    // Letters outside the conversion pass through unchanged instead of being dropped.
    EXPECT_EQ(RemoveAcentos("Åå Æ Ø ýÿ"), "Åå Æ Ø ýÿ");
    struct Caso {
        const char *cst;
        int modelo;
        double aliquota;
        const char *codigo;
    };
    // A taxed sale gives the rate times one hundred in four digits: 7 becomes "0700" and 12.5
    // becomes "1250". The other situations give a letter, single for model 4 and doubled for model
    // 0. The situation outranks the rate: "060" with 18 still gives "F" or "FF".
    const Caso casos[] = {
        {"020", 0, 18, "1800"}, {"000", 0, 7, "0700"}, {"000", 0, 12.5, "1250"}, {"060", 4, 18, "F"},
        {"060", 0, 18, "FF"},   {"010", 0, 0, "FF"},   {"070", 0, 0, "FF"},      {"040", 0, 0, "II"},
        {"030", 4, 0, "I"},     {"041", 0, 0, "NN"},   {"051", 4, 0, "N"},       {"090", 0, 0, "NN"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.cst);
        EXPECT_EQ(TributacaoECF(c.cst, c.modelo, c.aliquota), c.codigo);
    }
    EXPECT_EQ(SomenteNumeros("CX-001/2a"), "0012");
}

TEST(Utilitarios, ChavesDoCupomEFormatoRegional) {
    BancoTeste b({}, false);
    b.v().IdECF = "CX001";
    // The coupon key has 35 characters, with IdECF after fifteen zeros and the coupon number
    // padded at the end. Item and payment keys add a three-digit sequence to it, which is why the
    // payment check reads from position 35.
    EXPECT_EQ(CodigoCupom(*b.contexto, "000123"), "000000000000000CX001001000000000123");
    EXPECT_EQ(CodigoCupomItem(*b.contexto, "000123", 7), "000000000000000CX001001000000000123007");
    EXPECT_EQ(CodigoCupomForma(*b.contexto, "000123", 2).substr(35), "002");
    EXPECT_EQ(CodigoAliquota(*b.contexto, 18), "N1");

    AjustaFormatoRegional();
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), "1.234,50");
    EXPECT_EQ(QLocale().toString(QDate(2026, 3, 5), QLocale::ShortFormat), "05/03/2026");
    // The default locale is shared by the whole process, so it goes back to C for the tests that
    // follow. The checks above are EXPECT, so a failed one still reaches this line.
    QLocale::setDefault(QLocale::c());
}

TEST(Utilitarios, ParametrosTipadosNaoColidemComALinhaDaLoja) {
    BancoTeste b;
    b.Sql("INSERT INTO CONFIG (CODIGO, CAIXA_SITUACAO) VALUES (1, 'ABERTO')");
    ASSERT_TRUE(b.CriarModulo());
    auto &ctx = *b.contexto;
    QVariant valor;
    ASSERT_TRUE(LerParametro(ctx, "COLUNA_CONSULTA_PRODUTOS", "I", 0, valor));
    EXPECT_EQ(valor.toLongLong(), 0);
    ASSERT_TRUE(LerParametro(ctx, "COLUNA_CONSULTA_PRODUTOS", "i", 5, valor)); // found: default unused
    EXPECT_EQ(valor.toLongLong(), 0);
    GravaParametro(ctx, "COLUNA_CONSULTA_PRODUTOS", "I", 2);
    ASSERT_TRUE(LerParametro(ctx, "COLUNA_CONSULTA_PRODUTOS", "I", 0, valor));
    EXPECT_EQ(valor.toLongLong(), 2);
    // Quotes in the name and in the value must come back intact, as data and not as SQL. The row
    // check below would also show it if the DELETE had run.
    GravaParametro(ctx, "NOME'; DELETE FROM CONFIG --", "C", "O'Brien");
    ASSERT_TRUE(LerParametro(ctx, "NOME'; DELETE FROM CONFIG --", "C", "", valor));
    EXPECT_EQ(valor.toString(), "O'Brien");

    // The store's row and the parameters share CONFIG, so parameter codes start at
    // kPrimeiroCodigoParametro, clear of the store's code 1. Exactly two parameter rows may exist:
    // writing 2 over the first parameter has to update its row, not add another.
    Query q(*b.conexao, "SELECT CODIGO, PARNOM, CAIXA_SITUACAO FROM CONFIG ORDER BY CODIGO");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.inteiro("CODIGO"), 1);
    EXPECT_EQ(q.texto("CAIXA_SITUACAO"), "ABERTO");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.inteiro("CODIGO"), kPrimeiroCodigoParametro);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.inteiro("CODIGO"), kPrimeiroCodigoParametro + 1);
    EXPECT_FALSE(q.next());

    // Booleans read true only from "1"; a stored text that does not convert aborts with the message.
    b.Sql("INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) VALUES (1000100, 'FLAG', 'S', 'B')");
    // The stored "S" reads as false even though the default is true: the default does not stand in
    // for a row that exists.
    ASSERT_TRUE(LerParametro(ctx, "FLAG", "B", true, valor));
    EXPECT_FALSE(valor.toBool());
    b.Sql("INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) VALUES (1000101, 'LIMITE', 'abc', 'N')");
    DriverTeste driver;
    driver.respostas = {true};
    EXPECT_FALSE(LerParametro(ctx, "LIMITE", "N", 0.0, valor));
    ASSERT_EQ(driver.vistos.size(), 1u);
    EXPECT_EQ(driver.vistos[0].texto, "Erro de leitura de parâmetro da função LerParametro()");
    EXPECT_EQ(driver.vistos[0].titulo, "Erro");
}

TEST(Utilitarios, ValorParametroPorTipo) {
    struct Caso {
        const char *tipo;
        QVariant valor;
        std::string texto;
    };
    const Caso casos[] = {
        {"C", QString("texto"), "texto"},
        {"N", 12.5, "12,5"},
        {"n", QString("abc"), "0.00"},
        {"D", QDate(2026, 2, 1), "01/02/2026"},
        {"I", 42, "42"},
        {"I", QString("x"), "0"},
        {"B", true, "1"},
        {"B", false, "0"},
        {"B", QString("talvez"), "0"},
        {"X", 5, ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tipo);
        EXPECT_EQ(ValorParametro(c.tipo, c.valor), c.texto);
    }
    // An unreadable date falls back to today, so the expected text is worked out at run time and
    // cannot sit in the table.
    EXPECT_EQ(ValorParametro("D", QString("nada")),
              QDate::currentDate().toString("dd/MM/yyyy").toStdString());
}

TEST(Utilitarios, SerieDoECFComErroPerguntaDeNovoAteONao) {
    BancoTeste b({}, false);
    b.v().IdECF = "CX001";
    DriverTeste driver;
    // Each failed reading asks once, so two answers mean two windows: the first repeats the
    // reading, the second ends the loop with false.
    driver.respostas = {true, false}; // try again, then give up
    EXPECT_FALSE(ConfereSerieECF(*b.contexto));
    ASSERT_EQ(driver.vistos.size(), 2u);
    EXPECT_EQ(driver.vistos[0].texto, "Erro ao verificar número de série no ECF!\rDeseja tentar outra vez?");
    EXPECT_EQ(b.v().SerieECFLida, "ERRO");
}

TEST(Utilitarios, CaixaDeEntradaDevolveOTextoDigitado) {
    std::string valor = "antigo";
    // The input window blocks its caller until it closes, so the typing is queued beforehand and
    // runs inside the window's own event loop. Queued after the call, it would never get the
    // chance to close the window.
    QTimer::singleShot(0, [] {
        auto *janela = QApplication::activeModalWidget();
        ASSERT_NE(janela, nullptr);
        auto *edit = janela->findChild<QLineEdit *>("edit");
        QTest::keyClicks(edit, "Cliente desistiu");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_TRUE(CaixaEntradaMascara("Cancelamento", "Justificativa:", "", false, valor));
    EXPECT_EQ(valor, "Cliente desistiu");
    // Escape must return false and leave the caller's text as the previous call set it.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_FALSE(CaixaEntradaMascara("Cancelamento", "Justificativa:", "", true, valor));
    EXPECT_EQ(valor, "Cliente desistiu");
}

// An exception out of an event handler reaches the till's handler and the program goes on; the
// handler's own window is not guarded again.
TEST(AplicacaoCaixa, ExcecaoDeUmEventoVaiAoTratadorEOProgramaSegue) {
    struct Lanca : QObject {
        bool event(QEvent *e) override {
            // Only the User event throws; the others keep QObject's normal handling.
            if (e->type() == QEvent::User)
                throw std::runtime_error("Table unknown - C000001");
            return QObject::event(e);
        }
    } alvo;
    auto *app = dynamic_cast<zv::app::AplicacaoCaixa *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    std::vector<std::string> vistas;
    app->DefinirTratador([&](const std::string &m) { vistas.push_back(m); });
    QEvent evento(QEvent::User);
    // sendEvent goes through the application's virtual notify, and an event that ended in an
    // exception counts as not handled. The second send proves that the handler still works after
    // the first exception.
    EXPECT_FALSE(QCoreApplication::sendEvent(&alvo, &evento));
    EXPECT_FALSE(QCoreApplication::sendEvent(&alvo, &evento));
    // The handler holds a reference to the local vistas, so it must be removed before the test
    // returns.
    app->DefinirTratador(nullptr);
    EXPECT_EQ(vistas, (std::vector<std::string>{"Table unknown - C000001", "Table unknown - C000001"}));
}
