/*
 * Exercises TProcNFe::GerarXML, which joins a signed NFe and its protNFe into one nfeProc
 * document. The tests supply the note as text or as a file path, and the protocol as text, as a
 * reply file or as separate fields. They then read the result in Gerador.ArquivoFormatoXML, the
 * alerts in Gerador.ListaDeAlertas and the protocol kept in XML_prot. The helpers work from one
 * signed fixture file and its access key, so a protocol belongs to the note only when it carries
 * that key. Cases start from a new TProcNFe because the object keeps its texts between calls.
 */
#include "fiscal/nfe/ProcNFe.h"

#include "fiscal/base/TimeZoneConf.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace zv::nfe;
using zv::test::ScopedEnv;
using zv::test::TempDir;

namespace {

// Must equal the key inside the fixture note: tests compare it with the chNFe read from that file
// and also search the file's text for it. The leading 35 is the state code, which the time zone
// test relies on.
const std::string kChave = "35261211222333000181650010000001231000001234";
// Same state, month and issuer as kChave. The two first differ at the 34th digit (note 124 against
// 123), so only a comparison of the whole key tells them apart.
const std::string kOutraChave = "35261211222333000181650010000001241000001230";
const std::string kNotaArquivo = std::string(ZV_TEST_DATA) + "/nfce-assinada.xml";

// Binary mode keeps line ends as they are on disk, which the byte-for-byte comparison with XML_NFe
// needs. A file that can't be opened gives an empty string.
std::string Ler(const std::string &caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The temporary stream is closed at the end of the statement, so the text is on disk before
// GerarXML opens the file.
void Gravar(const std::string &caminho, const std::string &texto) {
    std::ofstream(caminho, std::ios::binary) << texto;
}

// The signed note as the services hand it over: without its XML declaration.
std::string NotaAssinada() {
    const std::string t = Ler(kNotaArquivo);
    // The fixture has to contain "<NFe"; without it find gives npos and substr throws.
    return t.substr(t.find("<NFe"));
}
// Cuts just after the closing tag (its length is the 6 added), dropping whatever follows the
// element in the file. This is the part of the note expected inside nfeProc.
std::string ElementoNFe() {
    const std::string t = NotaAssinada();
    return t.substr(0, t.find("</NFe>") + 6);
}

// Builds the protocol without line breaks or indentation, since tests compare it byte for byte
// with XML_prot and with the tail of the nfeProc. The Id attribute is "ID" followed by nProt, so
// number 9 gives ID9.
std::string Protocolo(const std::string &chave, const std::string &nProt, const std::string &cStat = "100") {
    return "<protNFe versao=\"4.00\"><infProt Id=\"ID" + nProt +
           "\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
           "<chNFe>" +
           chave + "</chNFe><dhRecbto>2026-12-14T10:00:00-03:00</dhRecbto><nProt>" + nProt +
           "</nProt><digVal>q5Zx1nS7m3yY0dJ4r2bqQk8W6pQ=</digVal><cStat>" + cStat +
           "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
}

// Checks that the text parses, not that it follows a schema. libxml2 returns null for a malformed
// document, and xmlFreeDoc accepts null, so both outcomes share one exit.
bool BemFormado(const std::string &xml) {
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfeProc.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool ok = doc != nullptr;
    xmlFreeDoc(doc);
    return ok;
}

// Joins the alerts in the order they were raised, each ended by a line feed, so that one
// comparison covers number, order and wording.
std::string Alertas(const TProcNFe &p) {
    std::string r;
    for (const auto &a : p.Gerador.ListaDeAlertas)
        r += a + "\n";
    return r;
}

} // namespace

TEST(ProcNFe, EmbrulhaNotaEProtocolo) {
    TProcNFe p;
    p.XML_NFe = NotaAssinada();
    p.XML_prot = Protocolo(kChave, "135260000000001");
    p.Versao = "4.00";
    ASSERT_TRUE(p.GerarXML()) << Alertas(p);
    // The whole text is compared: one XML declaration at the front, then the note element and the
    // protocol unchanged, with nothing between them.
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
              "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                  ElementoNFe() + Protocolo(kChave, "135260000000001") + "</nfeProc>");
    EXPECT_TRUE(BemFormado(p.Gerador.ArquivoFormatoXML));
}

TEST(ProcNFe, EscolheOProtocoloDaChaveEntreVarios) {
    TProcNFe p;
    p.XML_NFe = NotaAssinada();
    // The other note's protocol comes first, so taking the first protNFe in the reply would fail
    // here.
    p.XML_prot = "<retConsReciNFe>" + Protocolo(kOutraChave, "135260000000009") +
                 Protocolo(kChave, "135260000000001") + "</retConsReciNFe>";
    p.Versao = "4.00";
    ASSERT_TRUE(p.GerarXML()) << Alertas(p);
    // GerarXML replaces the caller's XML_prot, cutting the whole reply down to the single protocol
    // whose chNFe matches.
    EXPECT_EQ(p.XML_prot, Protocolo(kChave, "135260000000001"));
    EXPECT_NE(p.Gerador.ArquivoFormatoXML.find("<nProt>135260000000001</nProt>"), std::string::npos);
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML.find("135260000000009"), std::string::npos);
}

// Each row breaks one input and leaves the other sound, so exactly one alert is expected. The
// lower-case "nfe" row shows that the element name is matched with its case. The last row has two
// protocols, neither for this note, and gets the same alert as a single wrong one.
TEST(ProcNFe, FalhasNaoGeramNfeProc) {
    struct Case {
        const char *nome;
        std::string nota, protocolo, alerta;
    };
    const Case cases[] = {
        {"sem nota", "", Protocolo(kChave, "1"), "ID:XR04/NFE(NFE) - Nenhum valor informado."},
        {"nota sem NFe", "<nfe>nada</nfe>", Protocolo(kChave, "1"), "ID:XR04/NFE(NFE) - Conteúdo inválido."},
        {"sem protocolo", NotaAssinada(), "", "ID:XR01/PROTOCOLO(Protocolo) - Nenhum valor informado."},
        {"protocolo de outra nota", NotaAssinada(), Protocolo(kOutraChave, "9"),
         "ID:XR01/PROTOCOLO/chNFe(Chave de acesso) - Chave do protocolo diferente da chave da NFe."},
        {"resposta sem a chave", NotaAssinada(),
         "<ret>" + Protocolo(kOutraChave, "8") + Protocolo(kOutraChave, "9") + "</ret>",
         "ID:XR01/PROTOCOLO/chNFe(Chave de acesso) - Chave do protocolo diferente da chave da NFe."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        TProcNFe p;
        p.Versao = "4.00";
        // A marker for the earlier output: a failed call must leave it untouched instead of
        // clearing it or writing half a document.
        p.Gerador.ArquivoFormatoXML = "anterior";
        p.XML_NFe = c.nota;
        p.XML_prot = c.protocolo;
        EXPECT_FALSE(p.GerarXML());
        ASSERT_EQ(p.Gerador.ListaDeAlertas.size(), 1u) << Alertas(p);
        EXPECT_EQ(p.Gerador.ListaDeAlertas[0], "TAG: " + c.alerta);
        EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "anterior");
    }
}

// With nothing filled in, one call reports all three gaps in this order, so the checks go on after
// the first problem.
TEST(ProcNFe, SemArquivosNemCampos) {
    TProcNFe p;
    EXPECT_FALSE(p.GerarXML());
    EXPECT_EQ(Alertas(p), "TAG: ID:XR04/NFE(NFE) - Arquivo não encontrado.\n"
                          "TAG: ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado.\n"
                          "TAG: ID:XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não encontrado.\n");
}

// With paths instead of texts, the key is read from the note file and then used to pick the
// protocol from the receipt reply.
TEST(ProcNFe, ProtocoloDoArquivoDeRecibo) {
    TempDir dir;
    Gravar(dir / "recibo.xml", "<retConsReciNFe versao=\"4.00\"><cStat>104</cStat>" +
                                   Protocolo(kOutraChave, "135260000000009") +
                                   Protocolo(kChave, "135260000000001") + "</retConsReciNFe>");
    TProcNFe p;
    p.PathNFe = kNotaArquivo;
    p.PathRetConsReciNFe = dir / "recibo.xml";
    p.Versao = "4.00";
    // A number set beforehand must not pick the first protocol of the file.
    p.nProt = "135260000000009";
    ASSERT_TRUE(p.GerarXML()) << Alertas(p);
    EXPECT_EQ(p.chNFe, kChave);
    EXPECT_EQ(p.nProt, "135260000000001");
    EXPECT_EQ(p.XML_prot, Protocolo(kChave, "135260000000001"));
    // XML_NFe holds the file exactly as read, while the nfeProc checked next takes in only the NFe
    // element.
    EXPECT_EQ(p.XML_NFe, Ler(kNotaArquivo));
    EXPECT_NE(p.Gerador.ArquivoFormatoXML.find(ElementoNFe()), std::string::npos);
    EXPECT_TRUE(BemFormado(p.Gerador.ArquivoFormatoXML));

    // A reply without the note's protocol.
    Gravar(dir / "outro.xml",
           "<retConsReciNFe>" + Protocolo(kOutraChave, "135260000000009") + "</retConsReciNFe>");
    TProcNFe q;
    q.PathNFe = kNotaArquivo;
    q.PathRetConsReciNFe = dir / "outro.xml";
    EXPECT_FALSE(q.GerarXML());
    EXPECT_EQ(Alertas(q), "TAG: ID:XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado.\n");

    // A reply file that doesn't exist gives a different alert from one that exists but lacks the
    // note's protocol.
    TProcNFe r;
    r.PathNFe = kNotaArquivo;
    r.PathRetConsReciNFe = dir / "nao-existe.xml";
    EXPECT_FALSE(r.GerarXML());
    EXPECT_EQ(Alertas(r), "TAG: ID:XR06/PROTOCOLO(PROTOCOLO) - Arquivo não encontrado.\n");
}

// For a status reply the protocol is rebuilt rather than copied: the expected texts carry empty
// cMsg and xMsg elements that the reply's protNFe doesn't have.
TEST(ProcNFe, ProtocoloDaRespostaDeSituacao) {
    // The reply has two receipt times, 10:00:05 outside the protocol and 10:00:00 inside it. The
    // expected text has 10:00:00, so the inner one wins.
    const std::string autorizada =
        "<retConsSitNFe "
        "versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>100</cStat>"
        "<xMotivo>Autorizado o uso da "
        "NF-e</xMotivo><cUF>35</cUF><dhRecbto>2026-12-14T10:00:05-03:00</dhRecbto>"
        "<chNFe>" +
        kChave + "</chNFe>" + Protocolo(kChave, "135260000000001") + "</retConsSitNFe>";
    // For a cancelled note, status 101, its reason and verAplic come from the reply's own level,
    // and the number ending in 77 and the 11:00 time from infCanc. The digest still comes from the
    // authorisation protocol.
    const std::string cancelada =
        "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><cStat>101</cStat>"
        "<xMotivo>Cancelamento de NF-e homologado</xMotivo><chNFe>" +
        kChave + "</chNFe>" + Protocolo(kChave, "135260000000001") +
        "<infCanc Id=\"ID135260000000077\"><dhRecbto>2026-12-14T11:00:00-03:00</dhRecbto>"
        "<nProt>135260000000077</nProt></infCanc></retConsSitNFe>";
    struct Case {
        std::string resposta, protocolo;
    };
    const Case cases[] = {
        {autorizada,
         "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>" +
             kChave +
             "</chNFe><dhRecbto>2026-12-14T10:00:00-03:00</dhRecbto><nProt>135260000000001</nProt>"
             "<digVal>q5Zx1nS7m3yY0dJ4r2bqQk8W6pQ=</digVal><cStat>100</cStat>"
             "<xMotivo>Autorizado o uso da NF-e</xMotivo><cMsg></cMsg><xMsg></xMsg></infProt></protNFe>"},
        {cancelada,
         "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000077\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFCE</verAplic><chNFe>" +
             kChave +
             "</chNFe><dhRecbto>2026-12-14T11:00:00-03:00</dhRecbto><nProt>135260000000077</nProt>"
             "<digVal>q5Zx1nS7m3yY0dJ4r2bqQk8W6pQ=</digVal><cStat>101</cStat>"
             "<xMotivo>Cancelamento de NF-e homologado</xMotivo><cMsg></cMsg><xMsg></xMsg></infProt>"
             "</protNFe>"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        // The same file is overwritten for each row; the new TProcNFe below has no stored text, so
        // it reads the current content.
        Gravar(dir / "sit.xml", c.resposta);
        TProcNFe p;
        p.PathNFe = kNotaArquivo;
        p.PathRetConsSitNFe = dir / "sit.xml";
        p.Versao = "4.00";
        EXPECT_TRUE(p.GerarXML()) << Alertas(p);
        EXPECT_EQ(p.XML_prot, c.protocolo);
    }

    // A reply about another note is not attached.
    std::string outra = autorizada;
    // Changes only the first occurrence, the reply's own chNFe. The protocol inside still names
    // the right note, so the outer key alone is enough to refuse the reply.
    outra.replace(outra.find(kChave), kChave.size(), kOutraChave);
    Gravar(dir / "sit.xml", outra);
    TProcNFe p;
    p.PathNFe = kNotaArquivo;
    p.PathRetConsSitNFe = dir / "sit.xml";
    EXPECT_FALSE(p.GerarXML());
    EXPECT_EQ(p.XML_prot, "");
}

// With no reply file or protocol text, the protocol is composed from the object's fields, and the
// key still comes from the note file.
TEST(ProcNFe, ProtocoloDosCampos) {
    // Fixes the process time zone so that the expected -03:00 doesn't depend on the machine
    // running the test.
    ScopedEnv tz("TZ", "America/Sao_Paulo");
    struct Case {
        const char *versao;
        const char *nProt;
        const char *id;
        const char *recebimento;
    };
    // The rows vary two rules. Version 2.00 writes the time without an offset, unlike 3.10 and
    // 4.00. A number that already starts with "ID" isn't prefixed again in the Id attribute, yet
    // nProt keeps it as given.
    const Case cases[] = {
        {"4.00", "135260000000001", "ID135260000000001", "2026-12-14T10:30:15-03:00"},
        {"3.10", "ID135260000000001", "ID135260000000001", "2026-12-14T10:30:15-03:00"},
        {"2.00", "135260000000001", "ID135260000000001", "2026-12-14T10:30:15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.versao);
        TProcNFe p;
        p.PathNFe = kNotaArquivo;
        p.Versao = c.versao;
        p.tpAmb = zv::base::taHomologacao;
        p.verAplic = "SP_NFCE_PL_009_V400";
        p.nProt = c.nProt;
        // 2026-12-14 10:30:15 as a day count.
        p.dhRecbto = 46370 + (10 * 3600 + 30 * 60 + 15) / 86400.0;
        p.digVal = "dv=";
        p.cStat = 100;
        // Holds the characters that need escaping, so < becomes &lt; and & becomes &amp; in the
        // expected text, and the result must still parse.
        p.xMotivo = "Autorizado <uso> & \"ok\"";
        p.cMsg = 7;
        p.xMsg = "Mensagem & aviso";
        ASSERT_TRUE(p.GerarXML()) << Alertas(p);
        EXPECT_EQ(p.XML_prot,
                  std::string("<protNFe versao=\"") + c.versao + "\"><infProt Id=\"" + c.id +
                      "\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>" + kChave +
                      "</chNFe><dhRecbto>" + c.recebimento + "</dhRecbto><nProt>" + c.nProt +
                      "</nProt><digVal>dv=</digVal><cStat>100</cStat>"
                      "<xMotivo>Autorizado &lt;uso&gt; &amp; &quot;ok&quot;</xMotivo><cMsg>7</cMsg>"
                      "<xMsg>Mensagem &amp; aviso</xMsg></infProt></protNFe>");
        EXPECT_TRUE(BemFormado(p.Gerador.ArquivoFormatoXML));
    }
}

TEST(ProcNFe, FusoDoEstadoDoProtocolo) {
    // The configuration is reached by reference and shared with other tests, so the mode is saved
    // here and put back at the end. The loop uses EXPECT, not ASSERT, because a fatal failure
    // would return before the restore.
    auto &conf = zv::base::ConfiguracaoFusoHorario();
    const auto modo = conf.ModoDeteccao();
    conf.SetModoDeteccao(zv::base::tzPCN);
    struct Case {
        std::string chave, verAplic, fuso;
    };
    // An application version beginning with "SV" (a contingency authoriser) says nothing of the state:
    // the key's state code does.
    const Case cases[] = {
        {kChave, "SP_NFCE_PL_009_V400", "-03:00"},
        {kChave, "AC_NFCE", "-05:00"},
        {"13" + kChave.substr(2), "SVRS202401011200", "-04:00"},
        {kChave, "SVAN", "-03:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.verAplic);
        TempDir dir;
        std::string nota = Ler(kNotaArquivo);
        nota.replace(nota.find(kChave), kChave.size(), c.chave);
        Gravar(dir / "nota.xml", nota);
        TProcNFe p;
        p.PathNFe = dir / "nota.xml";
        p.Versao = "4.00";
        p.verAplic = c.verAplic;
        p.nProt = "1";
        // The half day is noon, and the expected text keeps 12:00:00 in each row: only the offset
        // changes with the state, the clock time isn't converted.
        p.dhRecbto = 46370.5;
        EXPECT_TRUE(p.GerarXML()) << Alertas(p);
        EXPECT_NE(p.XML_prot.find("<dhRecbto>2026-12-14T12:00:00" + c.fuso + "</dhRecbto>"),
                  std::string::npos)
            << p.XML_prot;
    }
    conf.SetModoDeteccao(modo);
}

// The first call leaves the note and protocol texts in the object, and later calls use them before
// the paths. Pointing PathNFe at another note on a used object therefore doesn't load it.
TEST(ProcNFe, SegundaChamadaUsaOsTextosGuardados) {
    TProcNFe p;
    p.PathNFe = kNotaArquivo;
    p.Versao = "4.00";
    p.verAplic = "SP";
    p.nProt = "1";
    ASSERT_TRUE(p.GerarXML()) << Alertas(p);
    const std::string primeira = p.Gerador.ArquivoFormatoXML;
    p.PathNFe = "/nao/existe.xml";
    EXPECT_TRUE(p.GerarXML());
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, primeira);
}
