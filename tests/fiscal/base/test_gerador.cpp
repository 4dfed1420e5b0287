/*
 * Checks the XML writer TGerador and the reader TLeitor, first apart and at the end back to back.
 * The writer appends each field or group to ArquivoFormatoXML and puts complaints in
 * ListaDeAlertas, so a field that breaks a limit is usually written and reported at once rather
 * than refused. Opening and closing groups also moves the indentation level and the path of tags
 * that alerts quote. The reader narrows Grupo to one element with rExtrai, and rCampo and
 * rAtributo then search there, so extraction has to come before reading.
 */
#include "fiscal/base/FscException.h"
#include "fiscal/base/Gerador.h"
#include "fiscal/base/Leitor.h"
#include "fiscal/base/texto.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace zv::base;

namespace {

// One row of the table, used by both helpers below. An ocorrencias of 1 makes the field required,
// 0 lets an empty or zero value be left out, and -1 skips the field even when it has a value. The
// alert holds the message alone: verificar adds the field's identification and the final dot.
struct Campo {
    TpcnTipoCampo tipo;
    int min, max, ocorrencias;
    TVariante valor;
    const char *xml;
    const char *alerta; // empty when none
};

void verificar(const Campo &c, bool parse = true) {
    TGerador g;
    g.wCampo(c.tipo, "C02", "tag", c.min, c.max, c.ocorrencias, c.valor, "Descrição", parse);
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
    if (std::string(c.alerta).empty()) {
        EXPECT_TRUE(g.ListaDeAlertas.empty()) << (g.ListaDeAlertas.empty() ? "" : g.ListaDeAlertas[0]);
    } else {
        // Exactly one alert is expected, and the size is asserted first because the next line
        // indexes the list.
        ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
        EXPECT_EQ(g.ListaDeAlertas[0], std::string("TAG: ID:C02/tag(Descrição) - ") + c.alerta + ".");
    }
}

// A text or a number handed over as it is (no variant built) writes the same field and raises the same alerts
// as its variant, whatever the field's type.
void mesmoCampoSemVariante(const Campo &c, bool parse) {
    SCOPED_TRACE(c.xml);
    TGerador g;
    g.wCampo(c.tipo, "C02", "tag", c.min, c.max, c.ocorrencias, c.valor, "Descrição", parse);
    // Each form writes into a fresh generator and is compared with what the variant produced, not
    // with the table's text. That lets the caller run the rows with parse true as well, where the
    // table states no expectation.
    const auto igual = [&](const char *forma, auto &&escrever) {
        SCOPED_TRACE(forma);
        TGerador d;
        escrever(d);
        EXPECT_EQ(d.ArquivoFormatoXML, g.ArquivoFormatoXML);
        EXPECT_EQ(d.ListaDeAlertas, g.ListaDeAlertas);
    };
    // Only the alternative the variant holds is tried; a row holding neither a text nor a double
    // compares nothing here.
    if (const auto *t = std::get_if<std::string>(&c.valor.valor())) {
        igual("std::string", [&](TGerador &d) {
            d.wCampo(c.tipo, "C02", "tag", c.min, c.max, c.ocorrencias, *t, "Descrição", parse);
        });
        igual("string_view", [&](TGerador &d) {
            d.wCampo(c.tipo, "C02", "tag", c.min, c.max, c.ocorrencias, std::string_view(*t), "Descrição",
                     parse);
        });
        igual("const char *", [&](TGerador &d) {
            d.wCampo(c.tipo, "C02", "tag", c.min, c.max, c.ocorrencias, t->c_str(), "Descrição", parse);
        });
    }
    if (const auto *n = std::get_if<double>(&c.valor.valor()))
        igual("número", [&](TGerador &d) {
            // No parse flag is passed here, so the number must match the variant's output for both
            // values of parse.
            d.wCampoNumero(c.tipo, "C02", "tag", c.min, c.max, c.ocorrencias, *n, "Descrição");
        });
}

} // namespace

TEST(Gerador, FormatosPorTipo) {
    // Month, day and time parts have one digit each, so a missing leading zero would show in every
    // format.
    const TDateTime dt = CodificarDataHora(2021, 3, 5, 7, 8, 9);
    // Decimal limits grow by one for the separator: 1.50 has 4 characters against a minimum of 4 +
    // 1 and raises an alert, while 12.50 has 5 against a maximum of 4 + 1 and passes. The alert
    // quotes the value before formatting, with a comma. Integers are padded to the minimum with
    // the sign counted, so -5 at width 3 is -05. Text that is no number becomes zero without an
    // alert, and a zero date counts as no value.
    const Campo campos[] = {
        {tcStr, 1, 60, 1, "  Loja  ", "<tag>Loja</tag>", ""},
        {tcStr, 1, 60, 1, "", "<tag/>", "Nenhum valor informado"},
        {tcStr, 0, 60, 0, "", "", ""},
        {tcStr, 1, 3, 1, "abcd", "<tag>abcd</tag>", "Tamanho maior que o máximo permitido [abcd]"},
        {tcStr, 3, 10, 1, "ab", "<tag>ab</tag>", "Tamanho menor que o mínimo permitido [ab]"},
        {tcInt, 1, 9, 1, 0, "<tag>0</tag>", ""},
        {tcInt, 1, 9, 0, 0, "", ""},
        {tcInt, 3, 9, 1, 7, "<tag>007</tag>", ""},
        {tcInt, 1, 9, 1, "x", "<tag>0</tag>", ""},
        {tcInt, 1, 9, 1, -12, "<tag>-12</tag>", ""},
        {tcInt, 3, 9, 1, -5, "<tag>-05</tag>", ""},
        {tcInt64, 1, 19, 1, 123456789012LL, "<tag>123456789012</tag>", ""},
        {tcDe2, 1, 15, 1, 0.0, "<tag>0.00</tag>", ""},
        {tcDe2, 1, 15, 0, 0.0, "", ""},
        {tcDe2, 4, 15, 1, 1.5, "<tag>1.50</tag>", "Tamanho menor que o mínimo permitido [1,5]"},
        {tcDe2, 3, 4, 1, 12.5, "<tag>12.50</tag>", ""}, // limits raised by one for the separator
        {tcDe3, 1, 15, 1, 1234.5678, "<tag>1234.568</tag>", ""},
        {tcDe4, 1, 15, 1, "2,5", "<tag>2.5000</tag>", ""},
        {tcDe5, 1, 15, 1, 0.123456, "<tag>0.12346</tag>", ""},
        {tcDe7, 1, 15, 1, 1.5, "<tag>1.5000000</tag>", ""},
        {tcDe10, 1, 20, 1, 0.1, "<tag>0.1000000000</tag>", ""},
        {tcDe2, 1, 4, 1, 123.4, "<tag>123.40</tag>", "Tamanho maior que o máximo permitido [123,4]"},
        {tcDe2, 1, 15, 1, "abc", "<tag>0.00</tag>", ""},
        {tcDat, 10, 10, 1, dt, "<tag>2021-03-05</tag>", ""},
        {tcDat, 10, 10, 1, 0.0, "<tag/>", "Nenhum valor informado"},
        {tcDatHor, 19, 19, 1, dt, "<tag>2021-03-05T07:08:09</tag>", ""},
        {tcDatCFe, 8, 8, 1, dt, "<tag>20210305</tag>", ""},
        {tcDatVcto, 10, 10, 1, dt, "<tag>05/03/2021</tag>", ""},
        {tcHor, 8, 8, 1, dt, "<tag>07:08:09</tag>", ""},
        {tcHorCFe, 6, 6, 1, dt, "<tag>070809</tag>", ""},
        {tcDatHorCFe, 14, 14, 1, dt, "<tag>20210305070809</tag>", ""},
        {tcDat, 10, 10, 1, "05/03/2021", "<tag>2021-03-05</tag>", ""},
        {tcBoolStr, 4, 5, 1, true, "<tag>true</tag>", ""},
        {tcBoolStr, 4, 5, 1, false, "<tag>false</tag>", ""},
        {tcStrOrig, 1, 20, 1, " a  b ", "<tag> a  b </tag>", ""},
        {tcNumStr, 4, 9, 1, " 12 ", "<tag>0012</tag>", ""},
        {tcEsp, 1, 9, 1, "123", "<tag>123</tag>", ""},
    };
    for (const auto &c : campos) {
        verificar(c, false);
        mesmoCampoSemVariante(c, false);
        // The same row again with parse on, since the shortcut forms must agree with the variant
        // there too.
        mesmoCampoSemVariante(c, true);
    }
    // ignored field
    verificar({tcStr, 1, 60, -1, "x", "", ""});
    // an amount handed over as such
    TGerador m;
    m.wCampoNumero(tcDe2, "", "v", 1, 15, 1, Currency::FromRaw(12345));
    m.wCampoNumero(tcDe4, "", "q", 1, 15, 0, Currency());
    EXPECT_EQ(m.ArquivoFormatoXML, "<v>1.23</v>") << "1.2345 rounds down, an optional zero is left out";
    // the literal 0 is the number zero, not an empty C string
    TGerador z;
    z.wCampo(tcStr, "", "a", 0, 9, 1, 0);
    EXPECT_EQ(z.ArquivoFormatoXML, "<a>0</a>");
}

TEST(Gerador, EspecialSemDigitosEOpcoes) {
    TGerador g;
    // Unlike an optional empty tcStr, an optional empty tcEsp still raises an alert, although no
    // tag is written.
    g.wCampo(tcEsp, "C02", "tag", 1, 9, 0, "");
    EXPECT_EQ(g.ArquivoFormatoXML, "");
    ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(g.ListaDeAlertas[0], "TAG: ID:C02/tag() - Conteúdo inválido.");

    TGerador s;
    // Decimals are dropped only when they are all zero: 3.00 becomes 3, but 3.25 stays 3,25.
    s.Opcoes.SuprimirDecimais = true;
    s.Opcoes.DecimalChar = ',';
    s.wCampo(tcDe2, "", "a", 1, 15, 1, 3.0);
    s.wCampo(tcDe2, "", "b", 1, 15, 1, 3.25);
    EXPECT_EQ(s.ArquivoFormatoXML, "<a>3</a><b>3,25</b>");
    // a decimal separator that is markup is escaped like any text
    s.Opcoes.DecimalChar = '&';
    s.wCampo(tcDe2, "", "c", 1, 15, 1, 3.25);
    s.wCampo(tcDe2, "", "d", 1, 15, 1, 3.25, "", false);
    EXPECT_TRUE(s.ArquivoFormatoXML.ends_with("<c>3&amp;25</c><d>3&amp;25</d>")) << s.ArquivoFormatoXML;

    TGerador l;
    // With this off, an empty field is written as an opening and a closing tag instead of the
    // short form. The last argument is put as it is after the tag's name.
    l.Opcoes.TagVaziaNoFormatoResumido = false;
    l.wCampo(tcStr, "", "v", 0, 9, 1, "", "", true, "a=\"1\"");
    l.wCampo(tcStr, "", "w", 0, 9, 1, "x", "", true, "b=\"2\"");
    EXPECT_EQ(l.ArquivoFormatoXML, "<v a=\"1\"></v><w b=\"2\">x</w>");

    TGerador v;
    // The field goes through all the checks and its alert is kept, but nothing is added to the
    // XML.
    v.Opcoes.SomenteValidar = true;
    v.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "");
    EXPECT_EQ(v.ArquivoFormatoXML, "");
    EXPECT_EQ(v.ListaDeAlertas.size(), 1u);

    TGerador p;
    // The prefix goes on groups and fields alike, and on a closing tag after the slash.
    p.Prefixo = "ns:";
    p.wGrupo("emit");
    p.wCampo(tcStr, "", "xNome", 0, 9, 1, "A");
    p.wGrupo("/emit");
    EXPECT_EQ(p.ArquivoFormatoXML, "<ns:emit><ns:xNome>A</ns:xNome></ns:emit>");
}

TEST(Gerador, TextoDeForaNuncaViraMarcacao) {
    TGerador g;
    g.Opcoes.RetirarAcentos = false;
    // Escaping does not depend on parse: a and b come out escaped with it on and off. With parse
    // on, the two blanks before Ltda also become one. A value already wrapped in CDATA is written
    // untouched, otherwise the ampersand of the address would be escaped.
    g.wCampo(tcStr, "", "a", 0, 60, 1, "Pão & <b>Cia</b>  Ltda", "", true);
    g.wCampo(tcStr, "", "b", 0, 60, 1, "Pão & <b>Cia</b>", "", false);
    g.wCampo(tcStrOrig, "", "c", 0, 60, 1, "x</c><d>y", "", false);
    g.wCampo(tcStr, "", "qrCode", 0, 600, 1, "<![CDATA[https://x/?p=1&b=2]]>", "", false);
    EXPECT_EQ(g.ArquivoFormatoXML, "<a>Pão &amp; &lt;b&gt;Cia&lt;/b&gt; Ltda</a>"
                                   "<b>Pão &amp; &lt;b&gt;Cia&lt;/b&gt;</b>"
                                   "<c>x&lt;/c&gt;&lt;d&gt;y</c>"
                                   "<qrCode><![CDATA[https://x/?p=1&b=2]]></qrCode>");
    TGerador r;
    // With the default options accents are removed and a line break vanishes, joining the words
    // around it. Once QuebraLinha is set, the break becomes that text.
    r.wCampo(tcStr, "", "x", 0, 60, 1, "Ação\r\nfim", "", true);
    EXPECT_EQ(r.ArquivoFormatoXML, "<x>Acaofim</x>");
    r.Opcoes.QuebraLinha = ";";
    // The generator keeps appending, so the earlier field has to go before the next comparison.
    r.ArquivoFormatoXML.clear();
    r.wCampo(tcStr, "", "x", 0, 60, 1, "Ação\nfim", "", true);
    EXPECT_EQ(r.ArquivoFormatoXML, "<x>Acao;fim</x>");
}

TEST(Gerador, GruposIdentacaoEAlertas) {
    TGerador g;
    g.Opcoes.IdentarXML = true;
    // Groups matching an entry between the bars are still written and indented, but stay out of
    // TagNivel. That is why the alert checked below quotes only emit and not NFe and infNFe around
    // it.
    g.IgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
    g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe35\"");
    g.wGrupo("emit", "C01");
    EXPECT_EQ(g.IDNivel, "C01");
    g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "");
    g.wGrupo("/emit");
    g.wGrupo("det nItem=\"1\"", "H01");
    g.wGrupo("prod", "I01");
    EXPECT_EQ(g.TagNivel, "<det nItem=\"1\"><prod>");
    g.wGrupo("/prod");
    g.wGrupo("/det");
    EXPECT_EQ(g.TagNivel, "");
    g.wGrupo("/infNFe");
    g.wGrupo("/NFe");
    // Each closing group gave back the level its opening took, so a balanced document ends at 0.
    EXPECT_EQ(g.Opcoes.NivelIdentacao, 0);
    EXPECT_EQ(g.ArquivoFormatoXML, "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\r\n"
                                   "   <infNFe versao=\"4.00\" Id=\"NFe35\">\r\n"
                                   "      <emit>\r\n"
                                   "         <xNome/>\r\n"
                                   "      </emit>\r\n"
                                   "      <det nItem=\"1\">\r\n"
                                   "         <prod>\r\n"
                                   "         </prod>\r\n"
                                   "      </det>\r\n"
                                   "   </infNFe>\r\n"
                                   "</NFe>\r\n");
    ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(g.ListaDeAlertas[0], "TAG:<emit> ID:C03/xNome() - Nenhum valor informado.");

    TGerador a;
    // The placeholders are replaced and the rest of the format is kept. The description is
    // trimmed, and a message of blanks adds no alert at all, so two calls leave one entry.
    a.Opcoes.FormatoAlerta = "%ID%|%TAG%|%DESCRICAO%|%MSG%|%TAGNIVEL%";
    a.wAlerta("X1", "t", "  desc  ", "falhou");
    a.wAlerta("X1", "t", "desc", "  ");
    EXPECT_EQ(a.ListaDeAlertas, (std::vector<std::string>{"X1|t|desc|falhou|"}));

    TGerador i;
    // A listed tag is written at its parent's margin instead of three blanks further in, and
    // closing it must still leave the level balanced for Reference.
    i.IgnorarTagIdentacao = "|Transforms|";
    i.Opcoes.IdentarXML = true;
    i.wGrupo("Reference");
    i.wGrupo("Transforms");
    i.wGrupo("/Transforms");
    i.wGrupo("/Reference");
    EXPECT_EQ(i.ArquivoFormatoXML, "<Reference>\r\n<Transforms>\r\n</Transforms>\r\n</Reference>\r\n");
    // A trailing slash makes a group that opens and closes at once, so the level must not move.
    i.wGrupo("vazio/");
    EXPECT_EQ(i.Opcoes.NivelIdentacao, 0);
    EXPECT_TRUE(i.ArquivoFormatoXML.ends_with("<vazio/>\r\n"));
    // wTexto appends ready XML as it stands: no escaping, no indentation and no line break after
    // it.
    i.wTexto("<pronto/>");
    EXPECT_TRUE(i.ArquivoFormatoXML.ends_with("<pronto/>"));
}

// The path of open tags and the group's id that alerts quote, with the lists of tags left out of the path
// changed between groups.
TEST(Gerador, CaminhoDeTagsEIdDoNivel) {
    TGerador g;
    // Being left out of the path does not affect the id: IDNivel still takes h01, in upper case.
    g.IgnorarTagNivel = "|det|";
    g.wGrupo("det nItem=\"1\"", "h01");
    EXPECT_EQ(g.TagNivel, "");
    EXPECT_EQ(g.IDNivel, "H01");
    g.wGrupo("/det");
    // An entry need not be the whole tag name: x is enough to leave xis out below. From here on
    // det is no longer listed, so the next one enters the path with its attributes.
    g.IgnorarTagNivel = "|x|";
    g.wGrupo("det nItem=\"2\"", "ação");
    EXPECT_EQ(g.IDNivel, "AÇÃO");
    g.wGrupo("prod", "I01");
    g.wGrupo("xis");
    EXPECT_EQ(g.TagNivel, "<det nItem=\"2\"><prod>");
    g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "");
    g.wGrupo("/xis");
    g.wGrupo("/prod");
    EXPECT_EQ(g.TagNivel, "<det nItem=\"2\">");
    g.wGrupo("imposto");
    // Closing det empties the path even though imposto was never closed. Closing xis further down
    // is different: it takes out xis alone and keeps the groups opened after it.
    g.wGrupo("/det");
    EXPECT_EQ(g.TagNivel, "");
    g.IgnorarTagNivel.clear();
    g.wGrupo("xis", "");
    EXPECT_EQ(g.TagNivel, "<xis>");
    EXPECT_EQ(g.IDNivel, "");
    // a group closed out of order leaves the others in the path, wherever its mark lies
    g.wGrupo("observação campo=\"a<b\"");
    g.wGrupo("total");
    g.wGrupo("/xis");
    EXPECT_EQ(g.TagNivel, "<observação campo=\"a<b\"><total>");
    g.wGrupo("/total");
    EXPECT_EQ(g.TagNivel, "<observação campo=\"a<b\">");
    // and on a long path too
    const std::string longo = "raiz Id=\"" + std::string(300, 'x') + "\"";
    g.wGrupo(longo);
    g.wGrupo("total");
    g.wGrupo("fim");
    g.wGrupo("/total");
    EXPECT_EQ(g.TagNivel, "<observação campo=\"a<b\"><" + longo + "><fim>");
    ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(g.ListaDeAlertas[0], "TAG:<det nItem=\"2\"><prod> ID:I02/cProd() - Nenhum valor informado.");
}

TEST(Gerador, CNPJeCPF) {
    struct Caso {
        const char *doc;
        bool obrigatorio, zeros;
        const char *xml;
        std::vector<std::string> alertas;
    };
    // Punctuation is dropped and the count of digits picks the tag: 4 or 11 digits give CPF, 12 to
    // 14 give CNPJ. With zeros on, the number is filled on the left, so 1234 becomes 00000001234
    // and is still reported as invalid. An empty document gives nothing when optional, but a CNPJ
    // of 14 zeros when required. Unfilled, the 12 digits raise two alerts, which is why a row
    // holds a list.
    const Caso casos[] = {
        {"529.982.247-25", true, true, "<CPF>52998224725</CPF>", {}},
        {"1234567890123", true, true, "<CNPJ>01234567890123</CNPJ>", {"CNPJ - Conteúdo inválido."}},
        {"123456789012",
         true,
         false,
         "<CNPJ>123456789012</CNPJ>",
         {"CNPJ - Conteúdo inválido.", "CNPJ/CPF - Conteúdo inválido."}},
        {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
        {"", true, true, "<CNPJ>00000000000000</CNPJ>", {"CNPJ - Conteúdo inválido."}},
        {"", false, true, "", {}},
        {"1234", false, true, "<CPF>00000001234</CPF>", {"CPF - Conteúdo inválido."}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.doc);
        TGerador g;
        // A shorter format without the tag and its id, so that the rows compare only description
        // and message.
        g.Opcoes.FormatoAlerta = "%DESCRICAO% - %MSG%.";
        g.wCampoCNPJCPF("C02", "C02a", c.doc, c.obrigatorio, c.zeros);
        EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
        EXPECT_EQ(g.ListaDeAlertas, c.alertas);
    }
    TGerador e;
    e.wCampoCNPJ("E02", "11.222.333/0001-81", 1058);
    e.wCampoCPF("E03", "111", 1058);
    // With 249 as the last argument the CNPJ is written empty and not checked. The two alerts
    // below both come from the CPF 111, first for its length and then for its content.
    e.wCampoCNPJ("E02", "123", 249);
    EXPECT_EQ(e.ArquivoFormatoXML, "<CNPJ>11222333000181</CNPJ><CPF>111</CPF><CNPJ/>");
    ASSERT_EQ(e.ListaDeAlertas.size(), 2u);
    EXPECT_EQ(e.ListaDeAlertas[0], "TAG: ID:E03/CPF(CPF) - Tamanho menor que o mínimo permitido [111].");
    EXPECT_EQ(e.ListaDeAlertas[1], "TAG: ID:E03/CPF(CPF) - Conteúdo inválido.");
}

TEST(Leitor, GruposCamposEAtributos) {
    TLeitor l;
    std::istringstream doc(
        "<NFe><infNFe Id=\"NFe35\" versao='4.00'>"
        "<emit><XNOME>Loja &amp; Cia</XNOME><CNPJ> </CNPJ><CPF>52998224725</CPF></emit>"
        "<det nItem=\"1\"><prod><qCom>1.5000</qCom></prod></det>"
        "<det nItem=\"2\"><prod><qCom>2.0000</qCom><xProd a=\"1\">Item 2</xProd></prod></det>"
        "<dest><xNome>Cliente</xNome><nro>-15</nro></dest>"
        "<ide><dhEmi>2021-03-04T10:20:30-03:00</dhEmi><dEmi>04/03/2021</dEmi></ide>"
        "</infNFe></NFe>");
    ASSERT_TRUE(l.CarregarArquivo(doc));
    EXPECT_EQ(l.rExtrai(1, "infNFe").substr(0, 8), "<infNFe ");
    EXPECT_EQ(l.rAtributo("Id", "infNFe"), "NFe35");
    // Without an element name the attribute is looked for in the current group; single quotes are
    // accepted as well.
    EXPECT_EQ(l.rAtributo("versao"), "4.00");
    EXPECT_EQ(l.rAtributo("nada"), "");
    // The last argument picks the occurrence. The fields read next come from the second det alone,
    // hence 2.0 and not 1.5.
    EXPECT_EQ(l.rExtrai(2, "det", "", 2),
              "<det nItem=\"2\"><prod><qCom>2.0000</qCom><xProd a=\"1\">Item 2</xProd></prod></det>");
    EXPECT_EQ(l.rAtributo("nItem"), "2");
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe4, "qCom").AsDouble(), 2.0);
    EXPECT_EQ(l.rCampo(tcStr, "xProd").AsString(), "Item 2");
    // An occurrence that does not exist also empties Grupo, so no later read can take the values
    // of the previous det by mistake.
    EXPECT_EQ(l.rExtrai(2, "det", "", 3), "");
    EXPECT_EQ(l.Grupo, "");

    // Level 2 does not search the current Grupo, which is empty at this point, so siblings such as
    // det, emit and ide can be extracted one after another without repeating level 1.
    l.rExtrai(2, "emit");
    // The document spells the tag XNOME: names match whatever their case, and entities come back
    // decoded.
    EXPECT_EQ(l.rCampo(tcStr, "xNome").AsString(), "Loja & Cia");
    // The CNPJ here holds only a blank, so the CPF is returned in its place.
    EXPECT_EQ(l.rCampoCNPJCPF(), "52998224725");
    EXPECT_EQ(l.rCampo(tcInt, "ausente").AsInt64(), 0);
    EXPECT_EQ(l.rCampo(tcStr, "ausente").AsString(), "");

    l.rExtrai(1, "infNFe");
    l.GroupStore();
    // The third argument names a tag where the search stops. The first xNome lies in emit, before
    // dest, and is returned; nro, read the same way below, lies inside dest and gives an empty
    // text.
    EXPECT_EQ(l.rCampo(tcStr, "xNome", "dest").AsString(), "Loja & Cia");
    l.rExtrai(2, "dest");
    EXPECT_EQ(l.rCampo(tcInt, "nro").AsInt64(), -15);
    // Brings back the infNFe group put away by GroupStore, which extracting dest had replaced.
    l.GroupRestore();
    EXPECT_EQ(l.rCampo(tcStr, "nro", "dest").AsString(), "");
    l.rExtrai(2, "ide");
    // The offset -03:00 is not applied: the time is kept as written. The same type also reads a
    // plain dd/mm/yyyy date.
    EXPECT_NEAR(l.rCampo(tcDatHor, "dhEmi").AsDouble(), CodificarDataHora(2021, 3, 4, 10, 20, 30), 1e-9);
    EXPECT_NEAR(l.rCampo(tcDatHor, "dEmi").AsDouble(), CodificarDataHora(2021, 3, 4), 1e-9);
    TLeitor semSegundos;
    semSegundos.Grupo = "<d>2021-03-04T10:20</d>";
    EXPECT_NEAR(semSegundos.rCampo(tcDatHor, "d").AsDouble(), CodificarDataHora(2021, 3, 4, 10, 20), 1e-9);
    try {
        // A value that cannot be read as the type throws, and the message quotes the tag in upper
        // case and the content. A missing tag, by contrast, gave 0 or an empty text above.
        l.rCampo(tcBoolStr, "dEmi");
        ADD_FAILURE();
    } catch (const EFscException &e) {
        EXPECT_STREQ(e.what(), "Tag <DEMI> com conteúdo inválido. 04/03/2021");
    }
    l.GroupRestore(); // empty stack: the whole document
    EXPECT_EQ(l.Grupo, l.Arquivo);
    // Positions count from 1, which leaves 0 free to mean not found.
    EXPECT_EQ(TLeitor::PosLast("a", "banana"), 6u);
    EXPECT_EQ(TLeitor::PosLast("x", "banana"), 0u);

    TLeitor d;
    d.Arquivo = "<r><v>20210230</v><q>12345</q></r>";
    d.rExtrai(1, "r");
    // 30 February has the right length but is no date, and it throws instead of turning into zero.
    EXPECT_THROW(d.rCampo(tcDatCFe, "v"), EConvertError);
    // The digits are read with no separator, the type giving the number of decimals: 12345 as
    // tcDe2 is 123.45.
    d.FloatIsIntString = true;
    EXPECT_DOUBLE_EQ(d.rCampo(tcDe2, "q").AsDouble(), 123.45);
    TLeitor p;
    p.Arquivo = "<env><ns2:retorno><ns2:cStat>100</ns2:cStat></ns2:retorno></env>";
    // A namespace prefix is part of the name to search for; without it the element is not found.
    EXPECT_EQ(p.rExtrai(1, "ns2:retorno"), "<ns2:retorno><ns2:cStat>100</ns2:cStat></ns2:retorno>");
    EXPECT_EQ(p.rExtrai(1, "retorno"), "");
}

TEST(Leitor, IdaEVoltaDoGerador) {
    const TDateTime dt = CodificarDataHora(2024, 12, 31, 23, 59, 58);
    TGerador g;
    // Accents would otherwise be removed on writing and xNome could not come back equal.
    g.Opcoes.RetirarAcentos = false;
    g.wGrupo("doc versao=\"1.00\"");
    g.wCampo(tcStr, "A1", "xNome", 1, 60, 1, "Açúcar & Café <especial>");
    g.wCampo(tcStr, "A2", "xObs", 1, 60, 1, "a<b>c&d", "", false);
    g.wCampo(tcInt, "A3", "nNeg", 1, 9, 1, -42);
    g.wCampo(tcInt64, "A4", "nGrande", 1, 19, 1, 9876543210LL);
    g.wCampo(tcDe2, "A5", "vProd", 1, 15, 1, 1234.5);
    // One unit in the tenth decimal, the smallest value tcDe10 can carry.
    g.wCampo(tcDe10, "A6", "vUnit", 1, 25, 1, 0.0000000001);
    g.wCampo(tcDatHor, "A7", "dhEmi", 19, 19, 1, dt);
    g.wCampo(tcDatHorCFe, "A8", "dhCFe", 14, 14, 1, dt);
    g.wCampo(tcHor, "A9", "hSai", 8, 8, 1, dt);
    g.wGrupo("/doc");
    EXPECT_TRUE(g.ListaDeAlertas.empty());

    TLeitor l;
    l.Arquivo = g.ArquivoFormatoXML;
    l.rExtrai(1, "doc");
    EXPECT_EQ(l.rAtributo("versao"), "1.00");
    EXPECT_EQ(l.rCampo(tcStr, "xNome").AsString(), "Açúcar & Café <especial>");
    EXPECT_EQ(l.rCampo(tcStr, "xObs").AsString(), "a<b>c&d");
    EXPECT_EQ(l.rCampo(tcInt, "nNeg").AsInt64(), -42);
    EXPECT_EQ(l.rCampo(tcInt64, "nGrande").AsInt64(), 9876543210LL);
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "vProd").AsDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe10, "vUnit").AsDouble(), 0.0000000001);
    // 1e-8 of a day is under a millisecond, enough for the rounding of the day fraction but not
    // for a lost second.
    EXPECT_NEAR(l.rCampo(tcDatHor, "dhEmi").AsDouble(), dt, 1e-8);
    EXPECT_NEAR(l.rCampo(tcDatHorCFe, "dhCFe").AsDouble(), dt, 1e-8);
    // A time alone comes back as the fraction of a day, so the date is taken off dt before
    // comparing.
    EXPECT_NEAR(l.rCampo(tcHor, "hSai").AsDouble(), dt - ApenasData(dt), 1e-8);
}
