/*
 * Exercises the text-level XML helpers and the in-memory INI with short literals and exact
 * expected strings. The XML helpers take and return plain text, so the cases concentrate on tag
 * matching, entities in both directions, and the declaration with its encoding. The INI test loads
 * one object repeatedly, from literal text and from files, then writes it out and reads it back.
 * Bytes such as \xE3 stand for single-byte text that must come out as UTF-8.
 */
#include "fiscal/base/IniMemoria.h"
#include "fiscal/base/xmltexto.h"

#include "TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace zv::base;

TEST(XmlTexto, LerConteudoTag) {
    struct Case {
        const char *xml;
        const char *tag;
        bool comMarcas, comPrefixo, ignorarCaixa;
        const char *esperado;
    };
    // A tag name has to match whole, so xMotivo must not stop at xMotivoX, and a prefixed tag is
    // found only with comPrefixo. Ignoring case applies to the name alone: the content Ação comes
    // back as written. A self-closed tag and one without an end both give an empty text.
    const Case cases[] = {
        {"<a><cStat>100</cStat></a>", "cStat", false, false, false, "100"},
        {"<a><cStat>100</cStat></a>", "cStat", true, false, false, "<cStat>100</cStat>"},
        {"<ns2:cStat>100</ns2:cStat>", "cStat", false, false, false, ""},
        {"<ns2:cStat>100</ns2:cStat>", "cStat", false, true, false, "100"},
        {"<x><ds:Signature a=\"1\">S</ds:Signature></x>", "Signature", true, true, false,
         "<ds:Signature a=\"1\">S</ds:Signature>"},
        {"<a><CSTAT>100</CSTAT></a>", "cStat", false, false, true, "100"},
        {"<a><CSTAT>Ação</CSTAT></a>", "cStat", false, false, true, "Ação"},
        {"<a><CSTAT>100</CSTAT></a>", "cStat", false, false, false, ""},
        {"<xMotivoX>a</xMotivoX><xMotivo>b</xMotivo>", "xMotivo", false, false, false, "b"},
        {"<xMotivoX>a</xMotivoX><xMotivo>b</xMotivo>", "xMotivo", true, false, false, "<xMotivo>b</xMotivo>"},
        {"<a><t/></a>", "t", false, true, false, ""},
        {"<a><t>sem fim</a>", "t", false, true, false, ""},
        {"<infProt Id=\"x\"><nProt>1</nProt></infProt>", "infProt", false, true, true, "<nProt>1</nProt>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.xml) + " / " + c.tag);
        EXPECT_EQ(LerConteudoTag(c.xml, c.tag, c.comMarcas, c.comPrefixo, c.ignorarCaixa), c.esperado);
    }
    // xMsg exists but holds only a space, so it is passed over and the next name is tried; the
    // result is trimmed.
    EXPECT_EQ(LerConteudoPrimeiraTag({"xMsg", "xMotivo"}, "<r><xMsg> </xMsg><xMotivo> ok </xMotivo></r>"),
              "ok");
    EXPECT_EQ(LerConteudoTagComPrefixo("<s:x>1</s:x>", "x"), "1");
}

TEST(XmlTexto, ConteudoEntre) {
    EXPECT_EQ(ConteudoEntre("a[b]c", "[", "]"), "b");
    EXPECT_EQ(ConteudoEntre("a[b]c", "[", "]", true), "[b]");
    // A closing mark that stands only before the opening one does not count, and asking for the
    // marks does not change that.
    EXPECT_EQ(ConteudoEntre("a]b[c", "[", "]"), "");
    EXPECT_EQ(ConteudoEntre("a]b[c", "[", "]", true), "");
    EXPECT_EQ(ConteudoEntre("abc", "[", "]"), "");
}

TEST(XmlTexto, Entidades) {
    // &amp; is resolved before the other entities, so &amp;lt; becomes &lt; and then <. It is
    // resolved in one pass, though: &amp;amp; on the next line stops at &amp;.
    EXPECT_EQ(TratarEntidadesXML("a &lt;b&gt; &amp;lt;"), "a <b> <");
    EXPECT_EQ(TratarEntidadesXML("&amp;amp;"), "&amp;");
    EXPECT_EQ(TratarEntidadesXML("S&atilde;o Jo&atilde;o &Ccedil;&apos;"), "São João Ç'");
    EXPECT_EQ(TratarEntidadesXML("&quot;x&#39;"), "\"x'");
    // \xE3 is ã in a single-byte encoding and is not valid UTF-8 here. A hex escape in C++
    // swallows as many hex digits as follow it; this one ends because o is not one, so take care
    // when changing the letter after it.
    EXPECT_EQ(TratarEntidadesXML("Jo\xE3o &amp; cia", true, false), "João & cia");
    // With false as second argument the function works the other way and escapes.
    EXPECT_EQ(TratarEntidadesXML("a&b<c>\"d'", false), "a&amp;b&lt;c&gt;&quot;d&#39;");
    EXPECT_EQ(TratarEntidadesXML("a&b<c>", false, false), "a&amp;b&lt;c&gt;");
}

// An element's text keeps its quotes; an attribute's value escapes the double quote; a text for anywhere
// escapes the apostrophe too.
TEST(XmlTexto, Escapar) {
    struct Caso {
        EscapeXML quais;
        const char *esperado;
    };
    const Caso casos[] = {
        {EscapeXML::Texto, "a&amp;b&lt;c&gt;\"d'é"},
        {EscapeXML::Atributo, "a&amp;b&lt;c&gt;&quot;d'é"},
        {EscapeXML::Tudo, "a&amp;b&lt;c&gt;&quot;d&#39;é"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(EscaparXML("a&b<c>\"d'é", c.quais), c.esperado);
    }
    // Escaping does not recognise entities already present, so a text must pass through it once
    // only.
    EXPECT_EQ(EscaparXML("&amp;"), "&amp;amp;");
}

TEST(XmlTexto, Declaracao) {
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    EXPECT_TRUE(XMLDeclaradoUTF8(decl + "<a/>"));
    EXPECT_TRUE(XMLDeclaradoUTF8("<?xml version='1.0' ENCODING='utf-8'?><a/>"));
    // Only the encoding inside the declaration counts; utf-8 in the element text must not be taken
    // for it.
    EXPECT_FALSE(XMLDeclaradoUTF8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>utf-8</a>"));
    EXPECT_FALSE(XMLDeclaradoUTF8("<a>utf-8 encoding</a>"));
    EXPECT_EQ(ConverterXMLParaUTF8(decl + "<a/>"), decl + "<a/>");
    EXPECT_EQ(ConverterXMLParaUTF8("<a>ç</a>"), decl + "<a>ç</a>");
    EXPECT_EQ(ConverterXMLParaNativo(decl + "<a>ç</a>"), "<a>ç</a>");
    // The declaration says UTF-8 but the byte \xE7 alone is not, so the content is read as
    // single-byte text instead of trusting the declaration.
    EXPECT_EQ(ConverterXMLParaNativo(decl + "<a>\xE7</a>"), "<a>ç</a>");
    EXPECT_EQ(ConverterXMLParaNativo("<a>x</a>"), "<a>x</a>");
    EXPECT_EQ(ObterDeclaracaoXML(decl + "<a/>"), decl);
    EXPECT_EQ(ObterDeclaracaoXML("<a/>"), "");
    EXPECT_EQ(RemoverDeclaracaoXML(decl + "<a/>"), "<a/>");
    EXPECT_EQ(RemoverDeclaracaoXML("<a/>"), "<a/>");
    EXPECT_EQ(InserirDeclaracaoXML("<a/>"), decl + "<a/>");
    EXPECT_EQ(InserirDeclaracaoXML(decl + "<a/>"), decl + "<a/>");
    // The given declaration lacks its closing ?>, so nothing is inserted.
    EXPECT_EQ(InserirDeclaracaoXML("<a/>", "<?xml version=\"1.0\""), "<a/>");
}

TEST(XmlTexto, IniDeTextoOuArquivo) {
    TIniMemoria ini;
    ini.GravarString("velha", "x", "1");
    // Loading replaces what the object held, hence velha is gone. The doubled backslash puts \x41
    // into the INI text itself, and reading the value decodes it to A.
    CarregarIniDeTextoOuArquivo("[a]\nb=1\nTexto=Olá \\x41", ini);
    EXPECT_FALSE(ini.ExisteSecao("velha"));
    EXPECT_EQ(ini.LerString("a", "b"), "1");
    EXPECT_EQ(ini.LerInteiro("A", "B", 0), 1);
    EXPECT_EQ(ini.LerString("a", "texto"), "Olá A");
    EXPECT_EQ(ini.LerString("a", "nada", "padrão"), "padrão");

    // Empty text and text containing angle brackets are refused, even when a section header comes
    // first.
    for (const char *invalido : {"<x>", "", "[a]<b>"}) {
        SCOPED_TRACE(invalido);
        try {
            CarregarIniDeTextoOuArquivo(invalido, ini);
            ADD_FAILURE() << "sem erro";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "String INI informada não é válida.");
        }
    }
    try {
        // Text that does not look like INI content is taken as a path, so the error names the
        // file.
        CarregarIniDeTextoOuArquivo("/nao/existe.ini", ini);
        ADD_FAILURE() << "sem erro";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Arquivo: /nao/existe.ini não encontrado.");
    }

    zv::test::TempDir d;
    // The temporary stream is closed at the end of the statement, so the data is on disk before
    // the load. Binary mode keeps the \r\n and the single byte as written.
    std::ofstream(d / "cfg.ini", std::ios::binary)
        << "; comentário\r\n[Geral]\r\nNome=Jo\xE3o\r\nAtivo=1\r\n";
    CarregarIniDeTextoOuArquivo(d / "cfg.ini", ini);
    EXPECT_EQ(ini.LerString("geral", "nome"), "João");
    EXPECT_TRUE(ini.LerBooleano("Geral", "Ativo"));
    // The three leading bytes are the UTF-8 byte order mark; left in place they would hide the
    // section header.
    std::ofstream(d / "utf8.ini", std::ios::binary) << "\xEF\xBB\xBF[S]\nk=ção\n";
    CarregarIniDeTextoOuArquivo(d / "utf8.ini", ini);
    EXPECT_EQ(ini.LerString("S", "k"), "ção");

    ini.GravarInteiro("S", "n", 5);
    ini.GravarString("Nova", "v", "a=b");
    // Sections and keys keep their order, with an empty line after each section. A value may
    // contain =, since only the first one separates it from the key.
    EXPECT_EQ(ini.Texto(), "[S]\nk=ção\nn=5\n\n[Nova]\nv=a=b\n\n");
    EXPECT_EQ(TIniMemoria(ini.Texto()).LerString("nova", "V"), "a=b");

    // Names are matched in the upper case of Maiusculas: ASCII and the accented Latin letters.
    const TIniMemoria acentos("[Seção]\nçãoÀ=1\nab=2\nÃ=3\n");
    struct Caso {
        const char *secao, *chave, *valor;
    };
    // Accents count, so Secao does not find Seção. The keys a, abc and Ç are a prefix, an
    // extension and another prefix of stored names, and must find nothing.
    for (const Caso &c : {Caso{"SEÇÃO", "ÇÃOà", "1"}, Caso{"seção", "AB", "2"}, Caso{"Seção", "ã", "3"},
                          Caso{"Secao", "ab", ""}, Caso{"SEÇÃO", "a", ""}, Caso{"SEÇÃO", "abc", ""},
                          Caso{"Seção", "Ç", ""}}) {
        SCOPED_TRACE(std::string(c.secao) + "/" + c.chave);
        EXPECT_EQ(acentos.LerString(c.secao, c.chave), c.valor);
    }
}
