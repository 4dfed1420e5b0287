/*
 * Feeds the fiscal helper functions literal inputs and compares their results with literal
 * answers, covering state codes, XML text, access keys and document codes. The tests share no
 * changing state and can run in any order; only the access-key test uses the two key constants.
 * The exception to literal answers is the plain-text check, whose expected result comes from a
 * simple byte-by-byte reference written inside the test.
 */
#include "fiscal/base/auxiliaresfiscais.h"

#include <gtest/gtest.h>

using namespace zv::base;

namespace {
// A valid NFC-e key whose check-digit remainder is 1 (check digit 0).
constexpr const char *kChave = "35200611222333000181650010000000071100000050";
// A CF-e key: model 59, SAT serial 900001234 in 23-31, numeric code in 38-43.
constexpr const char *kChaveCFe = "35200611222333000181599000012340000071234566";
} // namespace

TEST(AuxiliaresFiscais, EstadosEDatas) {
    EXPECT_EQ(CodigoUFParaSigla(35), "SP");
    EXPECT_EQ(CodigoUFParaSigla(90), "DF");
    EXPECT_EQ(CodigoUFParaSigla(91), "DF");
    EXPECT_EQ(CodigoUFParaSigla(99), "");
    EXPECT_EQ(CodigoUFParaSigla(5), "");
    EXPECT_TRUE(ValidarCodigoUF(91));
    EXPECT_FALSE(ValidarCodigoUF(99));
    // The two directions are not mirror images: 90 and 91 both read as "DF", but "DF" gives only
    // 53.
    EXPECT_EQ(SiglaParaCodigoUF("DF"), 53);
    for (const char *s : {"EX", "df", ""})
        EXPECT_EQ(SiglaParaCodigoUF(s), 0) << s;
    // "EX" is a valid abbreviation although it has no numeric code, so a code of 0 does not by
    // itself mean an invalid abbreviation. Letter case matters in both functions.
    EXPECT_TRUE(ValidarSiglaUF("EX"));
    EXPECT_FALSE(ValidarSiglaUF("ex"));
    EXPECT_EQ(DataHoraParaTextoXML(CodificarDataHora(2021, 3, 5, 7, 8, 9)), "2021-03-05T07:08:09");
    // With the flag on, a number is trimmed and then padded with zeros to three digits; text such
    // as "S/N" is left unpadded. With it off, only the trimming remains.
    EXPECT_EQ(AjustarNumeroEndereco(true, " 7 "), "007");
    EXPECT_EQ(AjustarNumeroEndereco(true, "12"), "012");
    EXPECT_EQ(AjustarNumeroEndereco(true, "123"), "123");
    EXPECT_EQ(AjustarNumeroEndereco(true, "S/N"), "S/N");
    EXPECT_EQ(AjustarNumeroEndereco(false, " 7 "), "7");
    // A number that is too long loses its leading digits: 12345 in three places keeps "345".
    EXPECT_EQ(InteiroComTamanhoFixo(12345, 3), "345");
    EXPECT_EQ(InteiroComTamanhoFixo(7, 3), "007");
    EXPECT_EQ(EscolherVariante(true, 1, 2), 1);
    EXPECT_EQ(EscolherVariante<std::string>(false, "a", "b"), "b");
}

TEST(AuxiliaresFiscais, TextoDeCampoXML) {
    EXPECT_EQ(FiltrarTextoXML(true, "a  &   b", false, false), "a &amp; b");
    // With the first flag off, the outer spaces still go; that flag governs only runs of spaces
    // inside the text, as "A  B " below shows.
    EXPECT_EQ(FiltrarTextoXML(false, " Pão <de> \"Açúcar\" 'x' ", false, false),
              "Pão &lt;de&gt; &quot;Açúcar&quot; &#39;x&#39;");
    // The CR LF pair counts as one break and yields a single ";", not two.
    EXPECT_EQ(FiltrarTextoXML(true, "Ação\r\nfim", true, true, ";"), "Acao;fim");
    // Plain text next to what still needs the whole filter: outer spaces, doubled spaces, tabs, breaks.
    const struct {
        bool retirarEspacos;
        const char *entrada, *saida;
    } casos[] = {
        {true, "  CAFE 500G  ", "CAFE 500G"},
        {false, "A  B ", "A  B"},
        {true, "A  B", "A B"},
        {true, "   ", ""},
        {false, "", ""},
        {true, "A\tB", "A\tB"},
        {true, "A\nB", "A;B"},
        {true, "x/y-z:1.5", "x/y-z:1.5"},
        {true, "D'OURO", "D&#39;OURO"},
        {true, "~{|}", "~{|}"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(FiltrarTextoXML(c.retirarEspacos, c.entrada, false, true, ";"), c.saida) << c.entrada;
    EXPECT_EQ(RestaurarTextoXML("a &lt;b&gt; &#x41;"), "a <b> A");
    // CDATA content comes back literally, so the &amp; inside it is not decoded.
    EXPECT_EQ(RestaurarTextoXML("<![CDATA[x &amp; y]]>"), "x &amp; y");
    // Text escaped twice is fully restored: &amp;lt; becomes &lt; and then "<". A malformed
    // hexadecimal reference loses its marks but keeps its characters, which leaves "ZZ".
    EXPECT_EQ(RestaurarTextoXML(" &amp;lt; &#xE7;&#xZZ; "), "< çZZ");
    // A hexadecimal reference cut off by the end of the text is still decoded, while the decimal
    // form in the next check stays as written.
    EXPECT_EQ(RestaurarTextoXML("fim &#x41"), "fim A");
    EXPECT_EQ(RestaurarTextoXML("&#38;"), "&#38;");
}

// The plain-text check reads eight bytes at a time: every byte value and every doubled space, at every place
// of a text longer than two words (first word, second word, the bytes after them), against the check one byte
// at a time.
TEST(AuxiliaresFiscais, TextoSemFiltroPorPalavras) {
    // Slow but plain model of TextoXMLSemFiltro. It returns false for a byte outside 0x20-0x7E,
    // for a character that needs escaping or, with retirar, for a doubled space, outer ones
    // included. Only on true does it set r, as a view into t without the outer spaces, so t must
    // outlive r.
    const auto referencia = [](bool retirar, std::string_view t, std::string_view &r) {
        for (size_t i = 0; i < t.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(t[i]);
            if (c < 0x20 || c > 0x7E ||
                std::string_view("&<>\"'").find(static_cast<char>(c)) != std::string_view::npos)
                return false;
            if (retirar && c == ' ' && i > 0 && t[i - 1] == ' ')
                return false;
        }
        // A text of spaces alone has no first character to keep and gives an empty view; without
        // this case substr would throw on npos.
        const size_t a = t.find_first_not_of(' ');
        r = a == std::string_view::npos ? std::string_view() : t.substr(a, t.find_last_not_of(' ') - a + 1);
        return true;
    };
    const auto conferir = [&](const std::string &t) {
        for (const bool retirar : {false, true}) {
            std::string_view esperado, obtido;
            const bool plano = referencia(retirar, t, esperado);
            ASSERT_EQ(TextoXMLSemFiltro(retirar, t, obtido), plano) << retirar << " [" << t << "]";
            // The views are compared only for plain text, because the reference leaves esperado
            // unset when it returns false.
            if (plano) {
                ASSERT_EQ(obtido, esperado) << retirar << " [" << t << "]";
            }
        }
    };
    // Exactly 16 bytes, two full words, so one inserted byte pushes the last byte into the tail.
    // Changing the length would move the word boundaries that the loops below aim at.
    const std::string base = "ARROZ TIPO1 5KG.";
    for (size_t p = 0; p <= base.size(); ++p) {
        for (int c = 0; c < 256; ++c) {
            std::string t = base;
            t.insert(p, 1, static_cast<char>(c));
            conferir(t);
        }
        // The pair must also be seen across a boundary: at p = 7 the spaces are bytes 7 and 8, the
        // end of the first word and the start of the second; at p = 15 they straddle the second
        // word and the tail.
        std::string dois = base;
        dois.insert(p, "  ");
        conferir(dois);
        // Outer spaces only: p in front and 16 - p behind, so the length stays 32 while the
        // trimmed part slides through the words.
        conferir(std::string(p, ' ') + base + std::string(base.size() - p, ' '));
    }
}

TEST(AuxiliaresFiscais, ChaveDeAcesso) {
    int dv = -1;
    // The separators are skipped: ten groups of four and one of three make the 43 digits that
    // precede the check digit.
    EXPECT_TRUE(CalcularDigitoChave(dv, "3520-0611-2223-3300-0181-6500-1000-0000-0711-0000-005"));
    EXPECT_EQ(dv, 0);
    EXPECT_FALSE(CalcularDigitoChave(dv, std::string(42, '1')));
    EXPECT_EQ(dv, 0);
    EXPECT_TRUE(ValidarChaveAcesso(kChave));
    EXPECT_TRUE(ValidarChaveAcesso("NFe35200611222333000181650010000000071100000050"));
    EXPECT_FALSE(ValidarChaveAcesso("35200611222333000181650010000000071100000051"));
    EXPECT_FALSE(ValidarChaveAcesso("35201311222333000181650010000000071100000050"));
    EXPECT_FALSE(ValidarChaveAcesso("3520061122233300018165001000000007110000005"));
    // kChave splits into 35, 2006, 11222333000181, 65, 001, 000000007, 1, 10000005 and 0: state,
    // year and month, issuer, model, series, number, emission type, numeric code and check digit.
    EXPECT_EQ(ModeloDaChave(kChave), "65");
    EXPECT_EQ(CodigoUFDaChave(kChave), 35);
    EXPECT_EQ(SerieDaChave(kChave), 1);
    EXPECT_EQ(CodigoNumericoDaChave(kChave), 10000005);
    EXPECT_EQ(TipoEmissaoDaChave(kChave), 1);
    EXPECT_EQ(DigitoDaChave(kChave), 0);
    EXPECT_EQ(DocumentoEmitenteDaChave(kChave), "11222333000181");
    // A model 59 key has no emission-type digit, hence 0. Its serial fills nine digits where
    // models 55 and 65 hold series and number, so the getters must look at the model first.
    EXPECT_EQ(TipoEmissaoDaChave(kChaveCFe), 0);
    EXPECT_EQ(SerieDaChave(kChaveCFe), 900001234);
    EXPECT_EQ(CodigoNumericoDaChave(kChaveCFe), 123456);
    // Series 910-969 of models 55/65: an issuer identified by CPF.
    EXPECT_EQ(DocumentoEmitenteDaChave("35200600052998224725659100000000071100000050"), "52998224725");
}

TEST(AuxiliaresFiscais, CodigosDeDocumento) {
    EXPECT_TRUE(ValidarAnoMes("2012"));
    EXPECT_FALSE(ValidarAnoMes("2013"));
    EXPECT_FALSE(ValidarAnoMes("201"));
    struct Pais {
        int codigo, esperado;
    };
    // The result has three values, not two: 0 and -1 are different refusals, so it must not be
    // tested as a boolean.
    for (const auto &p : {Pais{1058, 1}, Pais{19, 0}, Pais{10, -1}, Pais{3, -1}, Pais{0, 0}}) {
        SCOPED_TRACE(p.codigo);
        EXPECT_EQ(ValidarCodigoPais(p.codigo), p.esperado);
    }
    EXPECT_TRUE(ValidarItemListaServicos(1401));
    EXPECT_FALSE(ValidarItemListaServicos(1402 + 10000));
    // The second argument is the layout version: model 2 is refused at 3.10 and accepted at 4.00,
    // while model 1 already passes at 3.10.
    EXPECT_FALSE(ValidarModeloReferenciado(2, 3.10));
    EXPECT_TRUE(ValidarModeloReferenciado(2, 4.00));
    EXPECT_TRUE(ValidarModeloReferenciado(1, 3.10));
    struct Municipio {
        int codigo;
        bool valido;
    };
    // In 3550308 the weights 1,2,1,2,1,2, adding the digits of each product, give 3+1+5+0+3+0 =
    // 12, and 8 completes the next ten. 2201919 is accepted although that sum would ask for 1, and
    // 9999999 is accepted as a special code.
    for (const auto &m : {Municipio{9999999, true}, Municipio{2201919, true}, Municipio{2201910, false},
                          Municipio{3550308, true}, Municipio{3500008, false}, Municipio{3550309, false},
                          Municipio{355030, false}}) {
        SCOPED_TRACE(m.codigo);
        EXPECT_EQ(ValidarCodigoMunicipio(m.codigo), m.valido);
    }
    EXPECT_TRUE(ValidarInscricaoSuframa("10.1010.10-9"));
    EXPECT_TRUE(ValidarInscricaoSuframa("1010101095"));
    EXPECT_FALSE(ValidarInscricaoSuframa("10101010"));
    EXPECT_FALSE(ValidarInscricaoSuframa("101010108"));
    EXPECT_TRUE(CNPJValido("11222333000181"));
    EXPECT_TRUE(CPFouCNPJValido("52998224725"));
    EXPECT_TRUE(GTINValido("7891000315507"));
    EXPECT_FALSE(PrefixoGTINValido("1401000315504"));
    EXPECT_TRUE(IEValida("110042490114", "SP"));
    // Only the tag name before the first space is looked up, and it must fill a whole entry
    // between bars: "NFe" does not match the entry "NFe xmlns".
    EXPECT_TRUE(TagNaLista("infNFe versao", "|NFe xmlns|infNFe|"));
    EXPECT_FALSE(TagNaLista("NFe", "|NFe xmlns|"));
    EXPECT_TRUE(TagNaLista("obsCont", "|?xml version|obsCont|obsFisco|"));
    EXPECT_FALSE(TagNaLista("x", "||"));
    // Positions count from 1 and 0 means not found: "banana" has "a" at 2, 4 and 6, so a search
    // from 3 gives 4. A start past the end also gives 0.
    EXPECT_EQ(PosicaoAPartirDe("a", "banana", 3), 4u);
    EXPECT_EQ(PosicaoAPartirDe("a", "banana", 7), 0u);
    EXPECT_EQ(PosicaoAPartirDe("x", "banana", 1), 0u);
}
