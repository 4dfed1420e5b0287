/*
 * Exercises the text, number and byte helpers of zv::base, mostly by comparing results with
 * literal expectations. The number parsing and mask tests pass their checks to emTodosOsLocales,
 * which runs them once per locale. Formatting is also compared with an independent implementation
 * in the nested namespace referencia: amostraDeNumeros supplies the doubles, and the last test
 * formats them both ways and counts the differences. In that reference, decompor reduces a double
 * to 15 decimal digits, digitosArredondados rounds them, and the mask code lays out the result.
 */
#include "fiscal/base/texto.h"

#include "LocaleTeste.h"
#include "platform/os/CodePage.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <random>

using namespace zv::base;

namespace {

// Runs the checks under the plain C locale and under Brazilian Portuguese.
void emTodosOsLocales(const std::function<void()> &verificar) {
    // setlocale acts on the whole process, so helpers called by verificar see it too. This pass is
    // the baseline with a decimal point; the second one exposes conversions that follow the
    // locale's decimal comma.
    std::setlocale(LC_ALL, "C");
    {
        SCOPED_TRACE("LC_ALL=C");
        verificar();
    }
    // Must stay alive while the second pass runs, so it is declared at function scope and not
    // inside the if.
    zv::test::LocaleBrasileiro br;
    if (br.ativo()) {
        SCOPED_TRACE("pt_BR.UTF-8");
        verificar();
    } else {
        // A missing locale fails the test instead of skipping it, since otherwise half of the
        // checks would vanish unnoticed.
        ADD_FAILURE() << "locale pt_BR.UTF-8 indisponível";
    }
}

} // namespace

TEST(Texto, PreenchimentoMantemParteEsquerda) {
    // The width is also a limit. Even when padding on the left, excess text is cut from the right:
    // "12345" in 3 gives "123", not "345".
    EXPECT_EQ(PreencherEsquerda("12345", 3, U'0'), "123");
    EXPECT_EQ(PreencherEsquerda("45", 5, U'0'), "00045");
    EXPECT_EQ(PreencherDireita("abc", 5), "abc  ");
    EXPECT_EQ(PreencherDireita("abcdef", 4), "abcd");
    // widths count characters, not bytes
    EXPECT_EQ(PreencherDireita("Pão", 5, U'.'), "Pão..");
    EXPECT_EQ(PreencherEsquerda("ação", 2), "aç");
    EXPECT_EQ(PreencherDireitaBytes("ab", 4, '-'), "ab--");
    // Five fill characters remain for two sides; the odd one goes to the right, giving 2 and 3.
    EXPECT_EQ(CentralizarTexto("ab", 7, U'*'), "**ab***");
    EXPECT_EQ(CentralizarTexto("abcdef", 3), "abc");
    // Blanks around the digits are dropped before padding, so " 12 " counts as two characters and
    // receives three zeros.
    EXPECT_EQ(PreencherZerosEsquerda(" 12 ", 5), "00012");
    // A number wider than the field loses its low digits, so the result no longer has the same
    // magnitude.
    EXPECT_EQ(InteiroComZeros(12345, 3), "123");
    EXPECT_EQ(InteiroComZeros(42, 6), "000042");
    EXPECT_EQ(RemoverZerosEsquerda(""), "");
    // One zero survives when the text is all zeros, while empty text stays empty.
    EXPECT_EQ(RemoverZerosEsquerda("000"), "0");
    EXPECT_EQ(RemoverZerosEsquerda("00120"), "120");
}

TEST(Texto, DistribuirEspacos) {
    // The separator is consumed: 20 columns less the 10 remaining characters leave 10 blanks in
    // its place.
    EXPECT_EQ(DistribuirEspacos("Total|10,00", 20, U'|', U' ', true), "Total          10,00");
    // the left-over fill goes to the last separators
    EXPECT_EQ(DistribuirEspacos("a|b|c", 8, U'|', U' ', true), "a  b   c");
    // With no separator to expand, the fill goes to the end: 13 characters plus 2 dots make 15.
    EXPECT_EQ(DistribuirEspacos("sem separador", 15, U'|', U'.', true), "sem separador..");
    // Widths count characters here as well: "Café" takes 4 columns although é is two bytes in
    // UTF-8, leaving 12 - 4 - 4 = 4 dots.
    EXPECT_EQ(DistribuirEspacos("Café|1,00", 12, U'|', U'.', true), "Café....1,00");
    // separator equal to the fill character
    EXPECT_EQ(DistribuirEspacos("a b", 5, U' ', U' ', true), "a   b");
}

TEST(Texto, SubstituicaoRapida) {
    EXPECT_EQ(SubstituirTextoRapido("aXbXc", "x", "--", rfReplaceAll | rfIgnoreCase), "a--b--c");
    // Without rfReplaceAll the work stops after the first match, whatever its case.
    EXPECT_EQ(SubstituirTextoRapido("aXbXc", "x", "--", rfIgnoreCase), "a--bXc");
    EXPECT_EQ(SubstituirTextoRapido("aXbXc", "x", "--", rfReplaceAll), "aXbXc");
    // Matches do not overlap, as the search resumes after the replaced text. With no flags given,
    // all matches are replaced.
    EXPECT_EQ(SubstituirTextoRapido("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(SubstituirTextoRapido("abcabc", "b", "Z"), "aZcaZc");
    EXPECT_EQ(SubstituirTextoRapido("", "a", "b"), "");
    // Ignoring case must cover accented letters too, so "ção" matches "ÇÃO"; the leading A is
    // outside the match and keeps its case.
    EXPECT_EQ(SubstituirTextoRapido("AÇÃO ação", "ção", "cao", rfReplaceAll | rfIgnoreCase), "Acao acao");
    EXPECT_EQ(SubstituirSeExistir("abc", "x", "y"), "abc");
    EXPECT_EQ(RemoverTodasOcorrencias("-", "1-2-3"), "123");
    // CR LF counts as one break, otherwise "a" and "b" would be two bars apart. A lone CR is a
    // break here, unlike in DividirLinhas.
    EXPECT_EQ(TrocarQuebraDeLinha("a\r\nb\rc\nd", "|"), "a|b|c|d");
    EXPECT_EQ(TrocarQuebraDeLinha("  ", "|"), "  ");
}

TEST(Texto, BuscaEDivisao) {
    // Overlapping matches count: "aa" is found at positions 1 and 2 of "aaa". A replacement over
    // the same text would handle just one.
    EXPECT_EQ(ContarOcorrencias("aaa", "aa"), 2u);
    EXPECT_EQ(ContarOcorrencias("aaa", ""), 0u);
    // The searched text comes first, and positions start at 1 so that 0 can mean not found.
    EXPECT_EQ(PosicaoUltimaOcorrencia("b", "abcb"), 4u);
    EXPECT_EQ(PosicaoUltimaOcorrencia("x", "abcb"), 0u);
    EXPECT_EQ(SeVazioEntao("  ", "padrão", true), "padrão");
    // The last argument makes blanks count as empty for the decision, but a value that is kept
    // comes back untrimmed.
    EXPECT_EQ(SeVazioEntao(" x ", "padrão", true), " x ");
    EXPECT_EQ(SeVazioEntao("  ", "padrão", false), "  ");

    std::vector<std::string> lista{"antes"};
    // The result counts the items added by this call, not the list's size, and "antes" stays in
    // front. Quotes protect the inner semicolon and are removed, and two delimiters in a row yield
    // an empty item.
    EXPECT_EQ(AdicionarTextoDelimitado("a b;\"c;d\";;e", ';', lista, '"'), 4u);
    EXPECT_EQ(lista, (std::vector<std::string>{"antes", "a b", "c;d", "", "e"}));
    EXPECT_EQ(AdicionarTextoDelimitado("", ';', lista, '"'), 0u);
    EXPECT_EQ(lista.size(), 5u);
    // A trailing delimiter opens one more, empty piece. DividirLinhas differs: a final break
    // merely closes the last line.
    EXPECT_EQ(DividirTexto('|', "1|2|"), (TSplitResult{"1", "2", ""}));

    struct CasoLinhas {
        const char *texto;
        TSplitResult linhas;
    };
    // A break ends a line, so "a\n" is one line and "\r\n" is one empty line, while empty text has
    // no lines at all. CR alone is ordinary text and stays inside its line.
    const CasoLinhas casosLinhas[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\rb\nc", {"a\rb", "c"}},
    };
    for (const auto &c : casosLinhas) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(DividirLinhas(c.texto), c.linhas);
    }

    // The semicolon wins although the comma comes first, so the choice follows a preference and
    // not the position in the text.
    EXPECT_EQ(DetectarSeparador("a,b;c"), ';');
    EXPECT_EQ(DetectarSeparador("a,b|c"), ',');
    EXPECT_EQ(DetectarSeparador("abc"), ' ');
    EXPECT_EQ(DetectarSeparador("a|b", "|"), '|');
}

TEST(Texto, ClassesDeCaracteres) {
    // Empty text is not numeric but does pass as alphanumeric, so the two predicates cannot be
    // swapped where a field may be empty.
    EXPECT_FALSE(TextoSoDigitos(""));
    EXPECT_TRUE(TextoAlfanumerico(""));
    EXPECT_TRUE(TextoSoDigitos("0123"));
    EXPECT_FALSE(TextoSoDigitos("12a"));
    EXPECT_FALSE(TextoAlfanumerico("ação")); // accented letters are not letters here
    EXPECT_TRUE(TextoHexadecimal("0aF9"));
    EXPECT_FALSE(TextoHexadecimal("0g"));
    EXPECT_TRUE(TextoBinario("0110"));
    // Valid text comes in groups of four with at most two padding signs: "Q===" has three, and
    // "QQ=" is one character short.
    EXPECT_TRUE(TextoBase64("QQ=="));
    EXPECT_FALSE(TextoBase64("Q==="));
    EXPECT_FALSE(TextoBase64("QQ="));
    EXPECT_FALSE(TextoBase64(""));
    EXPECT_EQ(ExtrairDigitos("(11) 9876-5432"), "1198765432");
    EXPECT_EQ(ExtrairAlfanumericos("a-B ç 1"), "aB1");
    // The é is matched as a whole character, not byte by byte, while the euro sign is left out
    // even though the set lists it.
    EXPECT_EQ(ExtrairCaracteresDoConjunto("aé€b", "aé€"), "aé");
}

TEST(Texto, Marcacoes) {
    std::string tag;
    // Starts at a value no check expects, so a call that fails to write the position shows up.
    size_t pos = 9;
    EXPECT_TRUE(LocalizarProximaMarcacao("ab<B>cd", 1, tag, pos));
    EXPECT_EQ(tag, "<b>");
    EXPECT_EQ(pos, 3u);
    // A "<" followed by a blank opens no tag, so the one at position 3 is passed over and the tag
    // at 7 is found. The tag is returned in lower case.
    EXPECT_TRUE(LocalizarProximaMarcacao("x < y <I>z", 1, tag, pos));
    EXPECT_EQ(tag, "<i>");
    EXPECT_EQ(pos, 7u);
    // A failed search clears both outputs, so no tag or position from the previous call survives.
    EXPECT_FALSE(LocalizarProximaMarcacao("a < b", 1, tag, pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_TRUE(tag.empty());
    // The search starts at position 2, already past the "<", and what remains is not a tag.
    EXPECT_FALSE(LocalizarProximaMarcacao("<b>", 2, tag, pos));
    EXPECT_EQ(RemoverMarcacoes("<b>Olá</b> <ce>mundo</ce>"), "Olá mundo");
}

TEST(Texto, QuebrarLinhas) {
    using zv::platform::os::Utf8ParaAnsi;
    // The last line also gets its line feed, even if the text did not end in one.
    EXPECT_EQ(QuebrarLinhas("abcdef", 4), "abcd\nef\n");
    EXPECT_EQ(QuebrarLinhas("abcdef", 4, 0, true), "abcd\nef  \n");
    // An existing break restarts the column count, so "cdefgh" is cut after its own fourth
    // character.
    EXPECT_EQ(QuebrarLinhas("ab\r\ncdefgh", 4), "ab\ncdef\ngh\n");
    // The third argument limits the number of lines and the surplus text is dropped: "ij" is lost.
    // Zero, as used above, means no limit.
    EXPECT_EQ(QuebrarLinhas("abcdefghij", 4, 2), "abcd\nefgh\n");
    // Empty text still produces one line, which padding fills to the full width.
    EXPECT_EQ(QuebrarLinhas("", 3, 0, true), "   \n");
    EXPECT_EQ(QuebrarLinhas("", 3), "\n");
    // The result is in the ANSI code page while the argument is UTF-8, hence the conversion of the
    // expected text. The cut falls after three characters, not three bytes.
    EXPECT_EQ(QuebrarLinhas("ação", 3), Utf8ParaAnsi("açã\no\n"));
    // a cut never separates "<" from the tag it opens
    EXPECT_EQ(QuebrarLinhas("abc<b>x", 4), "abc<b>\nx\n");
}

TEST(Texto, AcentosEControles) {
    EXPECT_EQ(NormalizarTextoAscii("Ação\tfim"), "Acao fim");
    EXPECT_EQ(NormalizarTextoAscii("ÀÉÎÕÜÇÑ àéîõüçñ ÿ"), "AEIOUCN aeioucn y");
    // A backspace passes through unchanged, whereas the tab above becomes a blank.
    EXPECT_EQ(NormalizarTextoAscii("a\bb"), "a\bb");
    EXPECT_EQ(LetraSemAcento(215), 'x');
    EXPECT_EQ(LetraSemAcento(223), 'B');
    EXPECT_EQ(LetraSemAcento(100), 100);
    // The literal is split because a hexadecimal escape takes in all the hex digits that follow:
    // "\x02A" would be the single byte 2A. The length of 7 covers the bytes from STX to LF.
    EXPECT_EQ(TraduzirControles(std::string("\x02"
                                            "A\x1b\x04\x7f\r\n",
                                            7)),
              "[STX]A[ESC][4][127][CR][LF]");
    // Built by count, because constructing a string from "\0" would stop at the terminator and
    // test empty text.
    EXPECT_EQ(TraduzirControles(std::string(1, '\0')), "[NUL]");
    EXPECT_EQ(BytesParaTextoVisivel("\x1b@a\xff"), "\\x1B@a\\xFF");
    EXPECT_EQ(TextoVisivelParaBytes("\\x1B@a\\xFF\\x1B"), "\x1b@a\xff\x1b");
    // An escape with invalid digits is kept as written and does not stop the decoding of the one
    // after it.
    EXPECT_EQ(TextoVisivelParaBytes("\\xZZ\\x41"), "\\xZZA");
}

TEST(Texto, LeituraDeNumeros) {
    emTodosOsLocales([] {
        struct Case {
            const char *texto;
            double valor;
        };
        // When both marks occur, the last one is the decimal mark and the other groups thousands,
        // so "1.234,56" and "1,234.56" read the same.
        const Case cases[] = {
            {" 1.234.567,8 ", 1234567.8},
            {"1.234,56", 1234.56},
            {"1,234.56", 1234.56},
            {"12,5", 12.5},
            {"-3.25", -3.25},
            {"0", 0},
            {"+7", 7},
            {"1e3", 1000},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.texto);
            EXPECT_DOUBLE_EQ(TextoParaNumero(c.texto), c.valor);
        }
        EXPECT_THROW(TextoParaNumero("abc"), EConvertError);
        EXPECT_THROW(TextoParaNumero(""), EConvertError);
        EXPECT_DOUBLE_EQ(TextoParaNumeroPadrao("abc", 7), 7);
        EXPECT_DOUBLE_EQ(TextoParaNumeroPadrao("", 7), 7);
        // The text holds digits only and the count says how many of them are decimals. Short text
        // gains leading zeros in effect: "5" with 2 is 0.05.
        EXPECT_DOUBLE_EQ(TextoDecimaisParaNumero("12345", 2), 123.45);
        EXPECT_DOUBLE_EQ(TextoDecimaisParaNumero("5", 2), 0.05);
        EXPECT_DOUBLE_EQ(TextoDecimaisParaNumero("7", 0), 7);
        EXPECT_THROW(TextoDecimaisParaNumero("1x", 2), EConvertError);
    });
}

TEST(Texto, FormatacaoComMascaras) {
    emTodosOsLocales([] {
        struct Case {
            double valor;
            const char *mascara;
            const char *br;
        };
        // Masks use "," for grouping and "." for decimals whatever the output uses. An empty mask
        // acts as ",0.00", halves go away from zero, and a negative amount that rounds to zero
        // loses its sign. 2.675 must give 2,68 although its double lies slightly below the half.
        const Case cases[] = {
            {1234.5, "", "1.234,50"},
            {1234.5, ",0.00", "1.234,50"},
            {-1234567.891, ",0.00", "-1.234.567,89"},
            {0.005, ",0.00", "0,01"},
            {-0.004, ",0.00", "0,00"},
            {2.675, "0.00", "2,68"},
            {999.995, ",0.00", "1.000,00"},
            {123456, "000,000,000", "000.123.456"},
            {5.5, "-,0.00", "-5,50"},
            {5.5, "+,0.00", "+5,50"},
            {1.5, "0.000", "1,500"},
            {0.5, "0", "1"},
            {12.3, "0.##", "12,3"},
            {12, "0.##", "12"},
            {0.25, "#.00", ",25"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.mascara) + " " + std::to_string(c.valor));
            EXPECT_EQ(FormatarValorBr(c.valor, c.mascara), c.br);
        }
        EXPECT_EQ(MascaraDecimais(2, true), ",0.00");
        EXPECT_EQ(MascaraDecimais(3, false), "0.000");
        EXPECT_EQ(MascaraDecimais(0, true), "0");
        EXPECT_EQ(NumeroParaTexto(1234.5), "1234.5");
        // The comma in this mask has no effect, as NumeroParaTexto does not group: 1234.5 gives
        // "1234,50" and not "1.234,50".
        EXPECT_EQ(NumeroParaTexto(1234.5, ',', ",0.00"), "1234,50");
        EXPECT_EQ(NumeroParaTexto(0.1), "0.1");
        EXPECT_EQ(NumeroParaTexto(-2), "-2");
        // Small numbers are written out in full, with no exponent.
        EXPECT_EQ(NumeroParaTexto(1e-7), "0.0000001");
        EXPECT_EQ(NumeroParaTexto(10.0 / 3.0), "3.33333333333333");
        EXPECT_EQ(NumeroParaTexto(1.005, '.', "0.00"), "1.01");
    });
}

TEST(Texto, ArredondamentoABNT) {
    struct Case {
        double valor;
        int casas;
        double esperado;
    };
    // An exact half goes to the even neighbour: 2.345 gives 2.34 and 2.355 gives 2.36. Anything
    // past the half goes up, so 2.3451 gives 2.35. In 99.995 the kept 9 is odd and the carry
    // reaches 100. A count of -2 gives the same result as 2.
    const Case cases[] = {
        {2.345, 2, 2.34},           {2.355, 2, 2.36},   {2.3451, 2, 2.35},   {2.346, 2, 2.35},
        {2.344, 2, 2.34},           {-2.355, 2, -2.36}, {0.125, 2, 0.12},    {0.135, 2, 0.14},
        {0.1250001, 2, 0.13},       {10.005, 2, 10.00}, {99.995, 2, 100.00}, {1.0015, 3, 1.002},
        {1.0005, 3, 1.000},         {12.5, 0, 12},      {13.5, 0, 14},       {2.345, -2, 2.34},
        {123456.785, 2, 123456.78}, {0.0, 2, 0.0},      {19.9, 2, 19.9},     {3 * 1.15, 2, 3.45},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.valor) + " casas " + std::to_string(c.casas));
        EXPECT_DOUBLE_EQ(ArredondarABNT(c.valor, c.casas), c.esperado);
    }
}

// An exact amount gets the text and the rounding its double gets: every ten-thousandth around the halves
// that matter, negatives, and amounts past the double's fast path.
TEST(Texto, CurrencyFormatadoEArredondadoComoODouble) {
    std::vector<int64_t> brutos;
    // Raw values are ten-thousandths, so this walks from -3.0000 to 3.0000.
    for (int64_t r = -30000; r <= 30000; ++r)
        brutos.push_back(r);
    for (const int64_t r : {int64_t{123456785000}, int64_t{99999995000}, int64_t{26750}, int64_t{100050},
                            int64_t{-99999999995}, int64_t{1234567890123}})
        brutos.push_back(r);
    const char *const mascaras[] = {
        "###,##0.00", "###,###,##0.000", ",0.00", "0.0000", "0.000000", "0", "#.00", "0.##"};
    for (const int64_t r : brutos) {
        const Currency c = Currency::FromRaw(r);
        // ASSERT rather than EXPECT: with over 60000 amounts and eight masks, one systematic error
        // would otherwise flood the log.
        for (const char *m : mascaras)
            ASSERT_EQ(FormatarValorBr(c, m), FormatarValorBr(c.ToDouble(), m)) << r << " " << m;
        // The range runs past the four decimals an amount can hold and includes a negative count.
        for (const int casas : {-2, 0, 1, 2, 3, 4, 5})
            ASSERT_EQ(ArredondarABNT(c, casas), Currency::FromDouble(ArredondarABNT(c.ToDouble(), casas)))
                << r << " casas " << casas;
    }
    EXPECT_EQ(FormatarValorBr(Currency::FromRaw(26750), "0.00"), "2,68");
    EXPECT_EQ(FormatarValorBr(Currency::FromRaw(-49), "0.00"), "0,00");
    // Beyond a double's 15 digits the amount keeps its own.
    EXPECT_EQ(FormatarValorBr(Currency::FromRaw(12345678901234567), "###,###,##0.000"),
              "1.234.567.890.123,457");
    // Halves to even on exact amounts: 2.345 becomes 2.34, and -2.355 becomes -2.36, mirrored
    // around zero.
    EXPECT_EQ(ArredondarABNT(Currency::FromRaw(23450), 2), Currency::FromRaw(23400));
    EXPECT_EQ(ArredondarABNT(Currency::FromRaw(-23550), 2), Currency::FromRaw(-23600));
}

TEST(Texto, TruncamentoEComparacao) {
    // A value just under an integer counts as that integer, which absorbs binary noise; 2.99 is
    // too far away and is cut. Negatives are cut towards zero.
    EXPECT_EQ(TruncarComTolerancia(2.9999999999), 3);
    EXPECT_EQ(TruncarComTolerancia(2.99), 2);
    EXPECT_EQ(TruncarComTolerancia(-2.5), -2);
    // The first argument is the power of ten to keep: -2 means hundredths and 2 means hundreds.
    // Halves go away from zero here, unlike in ArredondarABNT.
    EXPECT_DOUBLE_EQ(static_cast<double>(ArredondarPotencia10(-2, 1.005L)), 1.01);
    EXPECT_DOUBLE_EQ(static_cast<double>(ArredondarPotencia10(2, 150.0L)), 200.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(ArredondarPotencia10(0, -2.5L)), -3.0);
    // A tolerance of 0 is not an exact comparison: values 1e-10 apart are still equal.
    EXPECT_EQ(CompararValores(1.0, 1.0000000001, 0), 0);
    EXPECT_EQ(CompararValores(1.01, 1.0, 0.001), 1);
    EXPECT_EQ(CompararValores(1.0, 1.01, 0.001), -1);
    // A difference equal to the tolerance counts as equal, even though 1.01 - 1.0 in doubles comes
    // out slightly above 0.01.
    EXPECT_EQ(CompararValores(1.0, 1.01, 0.01), 0);
}

TEST(Texto, BitsBytesEHexa) {
    // Bits are numbered from 0: 5 is 101, so bit 2 is set and bit 1 is clear, and setting bit 1
    // gives 7.
    EXPECT_TRUE(TestarBit(5, 2));
    EXPECT_FALSE(TestarBit(5, 1));
    EXPECT_EQ(LigarBit(5, 1), 7u);
    EXPECT_EQ(InteiroParaBinario(5, 8), "00000101");
    EXPECT_EQ(BinarioParaInteiro("00000101"), 5u);
    // A character other than "1" takes its place as a zero bit and raises no error: "1x1" reads as
    // 101.
    EXPECT_EQ(BinarioParaInteiro("1x1"), 5u);
    EXPECT_EQ(InteiroParaBytesLE(0x1234, 2), std::string("\x34\x12"));
    // The length is explicit because the first byte is zero and would end a plain literal.
    EXPECT_EQ(InteiroParaBytesBE(0x1234, 3), std::string("\x00\x12\x34", 3));
    // Reads the high byte first, so it undoes InteiroParaBytesBE and not the LE variant.
    EXPECT_EQ(BytesParaInteiro(std::string("\x01\x00", 2)), 256u);
    EXPECT_EQ(BytesParaInteiro(""), 0u);
    EXPECT_EQ(HexaParaBytes(" 41a2F "), "\x41\xa2");
    // A final digit without a partner is dropped silently; only the pair 41 is converted.
    EXPECT_EQ(HexaParaBytes("414"), "A");
    EXPECT_THROW(HexaParaBytes("4G"), EConvertError);
    // Filled beforehand to prove that a failed conversion clears the output instead of leaving old
    // content.
    std::string r = "x";
    EXPECT_FALSE(HexaParaBytes("zz", r));
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(HexaParaBytesPadrao("zz", "pad"), "pad");
    EXPECT_EQ(BytesParaHexa("\x01\xab"), "01AB");
    EXPECT_EQ(ByteParaCaractere(27), "\x1b");
}

TEST(Texto, ComparacaoDeVersoes) {
    struct Case {
        const char *a;
        const char *b;
        int sinal;
    };
    // Parts compare as numbers, so 1.10 is above 1.9, although as text it would be below. A
    // version with an extra part is the greater one, and outer blanks are ignored.
    const Case cases[] = {
        {"2.0", "2.0.1", -1},  {" 1.2 ", "1.2", 0},  {"1.10", "1.9", 1}, {"1.2.3", "1.2.2", 1},
        {"2.0.0", "1.9.9", 1}, {"1.0a", "1.0b", -1}, {"10", "9", 1},     {"3.1.0.15", "3.1.0.150", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " x " + c.b);
        const int64_t r = CompararVersoes(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because only its sign is checked, not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sinal);
    }
    EXPECT_GT(CompararVersoes("1-10", "1-9", '-'), 0);
}

TEST(Texto, EmbaralharXorEBase64) {
    const std::string chave = "chave";
    const std::string texto = "senha secreta 123 chave";
    const std::string embaralhado = EmbaralharXor(texto, chave);
    EXPECT_NE(embaralhado, texto);
    // A key repeated from its first byte would meet an equal "a" at index 12 of the text, where
    // plain XOR gives zero. The output must hold no zero byte and still be undone by a second
    // call.
    EXPECT_EQ(embaralhado.find('\0'), std::string::npos);
    EXPECT_EQ(EmbaralharXor(embaralhado, chave), texto);
    EXPECT_EQ(EmbaralharXor("", chave), "");
    EXPECT_EQ(EmbaralharXor("abc", ""), "abc");

    EXPECT_EQ(CodificarBase64("Man"), "TWFu");
    EXPECT_EQ(CodificarBase64("Ma"), "TWE=");
    EXPECT_EQ(CodificarBase64("M"), "TQ==");
    EXPECT_EQ(DecodificarBase64("TWE="), "Ma");
    // Ten bytes: three raw ones, a blank, and "ação" with two bytes each for ç and ã. The explicit
    // length keeps the leading zero byte.
    const std::string bytes("\x00\xff\x10 ação", 10);
    EXPECT_EQ(DecodificarBase64(CodificarBase64(bytes)), bytes);
    EXPECT_THROW(DecodificarBase64("T*=="), EConvertError);
}

namespace {

// The number formatting as it was written before its fast paths, kept here unchanged as the reference the
// current routines must match byte for byte.
namespace referencia {

// A number as d.dddd times a power of ten: 1234.5 has the digits 123450000000000 and expoente 3.
// The digits have no terminator, so they must be used with the length 15.
struct Decimal15 {
    bool negativo = false;
    char digitos[15];
    int expoente = 0;
};

// Expects a finite value, which both callers ensure first, since infinity and NaN have no digits
// to split. Scientific notation with 14 decimals yields exactly 15 digits and does not depend on
// the locale.
Decimal15 decompor(double v) {
    Decimal15 d;
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const char *p = buf;
    if (*p == '-') {
        d.negativo = true;
        ++p;
    }
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.')
            d.digitos[n++] = *p;
    int e = 0;
    // from_chars rejects a leading plus sign, so it is skipped, while a minus is left for it to
    // read.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, e);
    d.expoente = e;
    return d;
}

void digitosArredondados(double v, int decimais, std::string &inteiro, std::string &fracao, bool &negativo) {
    inteiro.clear();
    fracao.clear();
    negativo = false;
    if (!std::isfinite(v) || v == 0.0) {
        inteiro = "0";
        fracao.assign(decimais, '0');
        return;
    }
    Decimal15 d = decompor(v);
    negativo = d.negativo;
    // How many of the 15 digits survive. For 2.675 with two decimals it is 0 + 1 + 2 = 3: "267" is
    // kept, the next digit 5 rounds it up, and the result is 2 and 68.
    const int manter = d.expoente + 1 + decimais;
    std::string ds(d.digitos, 15);
    // The first digit lies beyond the one that decides the rounding, so the value is below half a
    // unit: 0.0004 with two decimals gives -1 here and prints as zero.
    if (manter < 0) {
        inteiro = "0";
        fracao.assign(decimais, '0');
        negativo = false;
        return;
    }
    // Looks at a single digit, so a half goes up in magnitude. With 15 or more digits to keep
    // there is nothing to drop and zeros are appended.
    bool sobe = manter < 15 && ds[manter] >= '5';
    std::string mantidos = manter < 15 ? ds.substr(0, manter) : ds + std::string(manter - 15, '0');
    int expoenteTopo = d.expoente;
    if (sobe) {
        int i = static_cast<int>(mantidos.size()) - 1;
        // Carries through trailing nines. 999.995 keeps "99999", which turns into "00000" and then
        // gets a leading 1 and a larger exponent, giving 1000 and 00. With no digits kept, as for
        // 0.005, the loop is skipped and the inserted 1 becomes 0.01.
        while (i >= 0 && mantidos[i] == '9') {
            mantidos[i] = '0';
            --i;
        }
        if (i >= 0)
            ++mantidos[i];
        else {
            mantidos.insert(mantidos.begin(), '1');
            ++expoenteTopo;
        }
    }
    const int nInteiros = expoenteTopo + 1;
    if (nInteiros > 0) {
        inteiro = mantidos.substr(0, nInteiros);
        fracao = mantidos.substr(nInteiros);
    } else {
        inteiro = "0";
        // Restores the zeros between the decimal mark and the first digit: 0.05 keeps "5" with
        // nInteiros -1, which gives "05".
        fracao = std::string(-nInteiros, '0') + mantidos;
    }
    if (static_cast<int>(fracao.size()) < decimais)
        fracao.append(decimais - fracao.size(), '0');
    else if (static_cast<int>(fracao.size()) > decimais)
        fracao.resize(decimais);
    size_t nz = inteiro.find_first_not_of('0');
    inteiro = nz == std::string::npos ? "0" : inteiro.substr(nz);
    // Avoids "-0,00" for values such as -0.004.
    if (inteiro == "0" && fracao.find_first_not_of('0') == std::string::npos)
        negativo = false;
}

std::string FormatarComMascara(double Valor, std::string_view Mascara, char SeparadorDecimal,
                               char SeparadorMilhar) {
    const size_t ponto = Mascara.find('.');
    const std::string_view parteInteira = Mascara.substr(0, ponto);
    const std::string_view parteFracao =
        ponto == std::string_view::npos ? std::string_view() : Mascara.substr(ponto + 1);
    auto ehMarca = [](char c) { return c == '0' || c == '#' || c == ','; };
    size_t primeira = 0;
    while (primeira < parteInteira.size() && !ehMarca(parteInteira[primeira]))
        ++primeira;
    const std::string_view prefixo = parteInteira.substr(0, primeira);
    // A comma anywhere in the integer part turns grouping on; its position does not matter. A zero
    // byte as separator turns it off.
    const bool agrupar = parteInteira.find(',') != std::string_view::npos && SeparadorMilhar != '\0';
    const int minInteiros = static_cast<int>(std::count(parteInteira.begin(), parteInteira.end(), '0'));
    int minDecimais = 0, maxDecimais = 0;
    size_t fimFracao = 0;
    for (size_t i = 0; i < parteFracao.size(); ++i) {
        if (parteFracao[i] == '0' || parteFracao[i] == '#') {
            (parteFracao[i] == '0' ? minDecimais : maxDecimais)++;
            fimFracao = i + 1;
        }
    }
    // Until here maxDecimais counted only the "#" marks; the required places are part of the
    // maximum as well.
    maxDecimais += minDecimais;
    std::string_view sufixo;
    if (ponto == std::string_view::npos) {
        size_t ultima = parteInteira.size();
        while (ultima > 0 && !ehMarca(parteInteira[ultima - 1]))
            --ultima;
        // A mask without marks has already gone entirely into the prefix, so the suffix must stay
        // empty or the text would appear twice.
        if (ultima > primeira)
            sufixo = parteInteira.substr(ultima);
    } else {
        sufixo = parteFracao.substr(fimFracao);
    }
    std::string inteiro, fracao;
    bool negativo = false;
    digitosArredondados(Valor, maxDecimais, inteiro, fracao, negativo);
    // Runs before the zero padding: "#.00" has no required integer digit, so 0.25 prints as ",25".
    if (inteiro == "0" && minInteiros == 0)
        inteiro.clear();
    if (static_cast<int>(inteiro.size()) < minInteiros)
        inteiro.insert(0, minInteiros - inteiro.size(), '0');
    // Drops optional zeros only: with "0.##", 12.3 rounds to "30" and keeps "3", while 12 loses
    // both digits and with them the decimal mark.
    while (static_cast<int>(fracao.size()) > minDecimais && fracao.back() == '0')
        fracao.pop_back();
    std::string s;
    // The sign comes before the literal prefix, so a negative amount starts with "-R$ ".
    if (negativo)
        s.push_back('-');
    s.append(prefixo);
    for (size_t i = 0; i < inteiro.size(); ++i) {
        // Separates where a multiple of three digits remains: in "1234567" before the 2 and before
        // the 5. Padding zeros are already in place and are grouped too.
        if (agrupar && i > 0 && (inteiro.size() - i) % 3 == 0)
            s.push_back(SeparadorMilhar);
        s.push_back(inteiro[i]);
    }
    if (!fracao.empty()) {
        s.push_back(SeparadorDecimal);
        s += fracao;
    }
    s.append(sufixo);
    return s;
}

std::string NumeroParaTexto(double Valor, char SeparadorDecimal, std::string_view Formato) {
    if (!Formato.empty())
        return FormatarComMascara(Valor, Formato, SeparadorDecimal, '\0');
    if (!std::isfinite(Valor))
        return "0";
    Decimal15 d = decompor(Valor);
    int decimais = std::max(0, 14 - d.expoente);
    int ultimo = 14;
    while (ultimo >= 0 && d.digitos[ultimo] == '0')
        --ultimo;
    // Places needed to reach the last nonzero digit. 1234.5 has it at index 4 with expoente 3, so
    // one place; 1e-7 needs 0 + 7 = 7. Zero has no such digit, and the outer max turns -1 into 0.
    decimais = std::max(0, std::min(decimais, ultimo - d.expoente));
    return FormatarComMascara(Valor, decimais > 0 ? "0." + std::string(decimais, '#') : "0", SeparadorDecimal,
                              '\0');
}

} // namespace referencia

// Prices, quantities and rates as the documents carry them, the halves that decide a rounding, binary
// noise around them, the edges of 15 digits and of the double range, and raw bit patterns.
std::vector<double> amostraDeNumeros() {
    std::vector<double> v = {0.0,
                             -0.0,
                             0.5,
                             -0.5,
                             0.005,
                             -0.005,
                             0.0049999999999999,
                             2.675,
                             1.005,
                             999.995,
                             9.9999999999999995,
                             99999999999999.95,
                             999999999999999.0,
                             1e15,
                             1234567890123455.0,
                             12345678901234.5,
                             9007199254740993.0,
                             1e300,
                             -1.7976931348623157e308,
                             1e-300,
                             4.9e-324,
                             2.2250738585072014e-308,
                             1e-11,
                             5e-11,
                             -5e-11,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    // The fixed seed repeats the same sequence on each run, so a difference can be reproduced.
    std::mt19937_64 gerador(20261214);
    for (int i = 0; i < 4000; ++i) {
        const int64_t centavos = static_cast<int64_t>(gerador() % 100000000000ULL) - 50000000000LL;
        v.push_back(static_cast<double>(centavos) / 100.0);
        v.push_back(static_cast<double>(centavos) / 10000.0);
        v.push_back(static_cast<double>(centavos) / 1e8);
        v.push_back(static_cast<double>(centavos % 1000000) / 1e8);
        const int casas = static_cast<int>(gerador() % 11);
        // a half on the last kept place, and its neighbours one binary step away
        const double meio = (static_cast<double>(gerador() % 10000000) + 0.5) / std::pow(10.0, casas);
        v.push_back(meio);
        v.push_back(std::nextafter(meio, 0.0));
        v.push_back(-std::nextafter(meio, 1e300));
        uint64_t bits = gerador();
        double bruto;
        // Copies the bits as they are, which can also produce NaN, infinities and subnormal
        // values.
        std::memcpy(&bruto, &bits, sizeof bruto);
        v.push_back(bruto);
        v.push_back(
            std::ldexp(static_cast<double>(gerador() % 1000000007), static_cast<int>(gerador() % 120) - 60));
    }
    return v;
}

} // namespace

TEST(Texto, NumerosIguaisAoAlgoritmoDeReferencia) {
    const char *mascaras[] = {",0.00", "#.##", "0.#################", "R$ ,0.000 un", "000,000", ""};
    size_t diferencas = 0;
    for (const double valor : amostraDeNumeros()) {
        auto conferir = [&](const std::string &obtido, const std::string &esperado, std::string_view como) {
            // Counts each difference but prints only the first 20; the final check reports the
            // total.
            if (obtido != esperado && ++diferencas <= 20)
                ADD_FAILURE() << como << " de " << std::setprecision(17) << valor << ": \"" << obtido
                              << "\" em vez de \"" << esperado << "\"";
        };
        for (int casas = 0; casas <= 10; ++casas) {
            const std::string esperado =
                referencia::NumeroParaTexto(valor, '.', MascaraDecimais(casas, false));
            conferir(NumeroParaTexto(valor, '.', MascaraDecimais(casas, false)), esperado, "máscara");
            // Existing content shows that AcrescentarNumero appends and does not overwrite.
            std::string acrescentado = "<x>";
            AcrescentarNumero(acrescentado, valor, casas, '.');
            conferir(acrescentado, "<x>" + esperado, "AcrescentarNumero");
            acrescentado.clear();
            AcrescentarNumero(acrescentado, valor, casas, ',');
            conferir(acrescentado, referencia::NumeroParaTexto(valor, ',', MascaraDecimais(casas, false)),
                     "AcrescentarNumero com vírgula");
        }
        conferir(NumeroParaTexto(valor), referencia::NumeroParaTexto(valor, '.', ""), "sem máscara");
        // The reference has no default mask, so the empty one is replaced by the ",0.00" that
        // FormatarValorBr assumes.
        for (const char *m : mascaras)
            conferir(FormatarValorBr(valor, m),
                     referencia::FormatarComMascara(valor, *m ? m : ",0.00", ',', '.'), m);
    }
    EXPECT_EQ(diferencas, 0u);
}
