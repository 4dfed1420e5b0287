#include "fiscal/base/Leitor.h"

#include <gtest/gtest.h>

using namespace zv::base;

// Fields read out of groups whose text is not the plain "<tag>value</tag>" form.
TEST(LeitorBordas, CamposForaDaFormaSimples) {
    struct Case {
        const char *grupo;
        const char *tag;
        const char *esperado;
    };
    const Case cases[] = {
        // A self-closing element is empty; the closing tag further on belongs to another element.
        {"<r><obsCont xCampo=\"a\"/><obsCont xCampo=\"b\">texto</obsCont></r>", "obsCont", ""},
        {"<r><obsCont xCampo=\"b\">texto</obsCont></r>", "obsCont", "texto"},
        {"<r><xNome/><cStat>100</cStat></r>", "xNome", ""},
        // Bytes that are not UTF-8 (an ANSI file) do not shift the fields after them.
        {"<r><xNome>Jos\xE9</xNome><cStat>100</cStat></r>", "cStat", "100"},
        {"<r><XNOME>Jos\xC3\xA9</XNOME></r>", "xNome", "Jos\xC3\xA9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.grupo);
        TLeitor l;
        l.Grupo = c.grupo;
        EXPECT_EQ(l.rCampo(tcStr, c.tag).AsString(), c.esperado);
    }
}

TEST(LeitorBordas, SinalDosNumeros) {
    TLeitor l;
    l.Grupo = "<r><n>-0012</n><v>-1.50</v><q>-150</q><x>abc</x></r>";
    EXPECT_EQ(l.rCampo(tcInt, "n").AsInt64(), -12);
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "v").AsDouble(), -1.5);
    l.FloatIsIntString = true;
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "q").AsDouble(), -1.5);
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "x").AsDouble(), 0.0);
}

TEST(LeitorBordas, NivelForaDaFaixa) {
    TLeitor l;
    l.Arquivo = "<r><a>1</a></r>";
    EXPECT_EQ(l.rExtrai(0, "r"), "");
    EXPECT_EQ(l.rExtrai(11, "r"), "");
    EXPECT_EQ(l.rExtrai(10, "r"), "");
    EXPECT_EQ(l.rExtrai(1, "r"), "<r><a>1</a></r>");
}
