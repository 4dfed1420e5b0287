/*
 * Checks that TNFeW turns a filled TNFe model into NF-e/NFC-e XML, judging the text by libxml2
 * XPath queries and, in part of the tests, by the official schema. The usual path is PreencherNFCe
 * to fill a model, a few changes to it, GerarXml on the writer, then a Doc or a text search over
 * Gerador.ArquivoFormatoXML. The writer works on the caller's model: changes made after its
 * construction show up in the next GerarXml, which also writes defaults and computed fields back
 * into the model. Assinar must run before GerarXml wherever the schema is expected to accept the
 * result. Schema messages pass through one global buffer that ErrosSchema clears before each
 * validation.
 */
#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/datahora.h"
#include "fiscal/nfe/NFeW.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdarg>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace zv::nfe;
using namespace zv::base;

namespace {

// Copies the stream buffer as it stands; binary mode keeps line endings untouched. A file that
// cannot be opened gives an empty string, not an error.
std::string LerTexto(const std::string &caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The official layout schema, parsed once.
xmlSchemaPtr SchemaNFe() {
    // The static initialiser runs at the first call and the pointer is kept for the rest of the
    // process, so callers must not free it.
    static xmlSchemaPtr schema = [] {
        const std::string arq =
            std::string(ZV_RESOURCES_DIR) + "/Schemas/PL_010b_NT2025_002_v1.30/nfe_v4.00.xsd";
        xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(arq.c_str());
        xmlSchemaPtr s = xmlSchemaParse(ctx);
        // The parsed schema does not need its parser context any more, so the context can go
        // before the schema is returned.
        xmlSchemaFreeParserCtxt(ctx);
        return s;
    }();
    return schema;
}

// Shared between ErrosSchema and the callback below. One validation can report several messages,
// so they are appended here and read once validation ends.
std::string g_errosSchema;
// Has the printf-like signature libxml2 wants for both errors and warnings. vsnprintf cuts a
// single message at 2047 characters plus the terminator; the user pointer is not needed because
// the text goes to the global.
void ColetarErro(void *, const char *fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g_errosSchema += buf;
}

// Owns one parsed tree for the length of a scope and answers XPath questions about it. With
// malformed XML doc stays null, which is why several tests assert on it before querying.
struct Doc {
    xmlDocPtr doc = nullptr;
    explicit Doc(const std::string &xml) {
        // NONET keeps the parser from fetching anything over the network. The file name is just a
        // label for messages, as the text comes from memory.
        doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8", XML_PARSE_NONET);
    }
    // xmlFreeDoc accepts null, so a failed parse needs no special case.
    ~Doc() { xmlFreeDoc(doc); }
    // Number of nodes the path selects; the prefix "n" is the NF-e namespace.
    int Contar(const std::string &xpath) const {
        xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
        xmlXPathRegisterNs(ctx, BAD_CAST "n", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
        xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx);
        // No node set, as after an expression that fails to evaluate, counts as 0, the same answer
        // as a path that matches nothing. Check the spelling of a path with care when the expected
        // count is 0.
        const int n = r && r->nodesetval ? r->nodesetval->nodeNr : 0;
        xmlXPathFreeObject(r);
        xmlXPathFreeContext(ctx);
        return n;
    }
    std::string Texto(const std::string &xpath) const {
        xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
        xmlXPathRegisterNs(ctx, BAD_CAST "n", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
        // XPath string() takes the first matching node in document order and joins the text inside
        // it. A missing node gives an empty string, so this cannot tell absent from empty; Contar
        // can.
        xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST("string(" + xpath + ")").c_str(), ctx);
        // The text is copied into s before the XPath object that holds it is freed.
        std::string s = r && r->stringval ? reinterpret_cast<const char *>(r->stringval) : "";
        xmlXPathFreeObject(r);
        xmlXPathFreeContext(ctx);
        return s;
    }
};

// Empty text when the document is valid, libxml2's messages otherwise.
std::string ErrosSchema(const std::string &xml) {
    Doc d(xml);
    if (!d.doc)
        return "XML mal formado";
    // Leftovers of an earlier validation would otherwise be returned with this one's messages.
    g_errosSchema.clear();
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(SchemaNFe());
    xmlSchemaSetValidErrors(v, ColetarErro, ColetarErro, nullptr);
    const int r = xmlSchemaValidateDoc(v, d.doc);
    xmlSchemaFreeValidCtxt(v);
    // A non-zero result without any message still has to give non-empty text, because callers
    // compare with "" to decide validity.
    return r == 0 ? std::string() : g_errosSchema.empty() ? "inválido" : g_errosSchema;
}

// One alert per line, used both as the failure message of an assertion and as the text searched
// for an expected alert.
std::string Alertas(const TNFeW &w) {
    std::string s;
    for (const auto &a : w.Gerador.ListaDeAlertas)
        s += a + "\n";
    return s;
}

// Sets the three values the writer needs before it emits a Signature element; with one of them
// empty the default policy leaves the element out. URI is not set here because GerarXml derives it
// from the document's Id.
void Assinar(TNFe &nfe) {
    // The schema checks only the form of the signature, so stand-in base64 values do.
    static const std::string cert = LerTexto(std::string(ZV_TEST_DATA) + "/certificado-2048.b64");
    nfe.signature.DigestValue = "WV7Z0dJ0hWc0UhzjKbdBmm+7JOk=";
    nfe.signature.SignatureValue = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=";
    nfe.signature.X509Certificate = cert;
}

// Adds an item with quantity 1, so the line total equals the unit price. cEAN stays empty, which
// makes the writer fill in "SEM GTIN".
void AdicionarItem(TNFe &nfe, int n, const std::string &xProd, double preco) {
    TDetCollectionItem &d = nfe.Det.Add();
    d.Prod.nItem = n;
    d.Prod.cProd = "000" + std::to_string(n);
    d.Prod.xProd = xProd;
    d.Prod.NCM = "10063021";
    d.Prod.CFOP = "5102";
    d.Prod.uCom = "UN";
    d.Prod.qCom = Currency(1);
    // Unit prices are assigned as plain double and come out with ten decimals, 27.9 as
    // "27.9000000000", whereas totals go through Currency.
    d.Prod.vUnCom = preco;
    d.Prod.vProd = Currency::FromDouble(preco);
    d.Prod.uTrib = "UN";
    d.Prod.qTrib = Currency(1);
    d.Prod.vUnTrib = preco;
    d.Prod.IndTot = itSomaTotalNFe;
    // Both codes are set so the same item serves either regime: with crtRegimeNormal the writer
    // uses CST and gives ICMS00, with crtSimplesNacional it uses CSOSN and gives ICMSSN102.
    d.Imposto.ICMS.CST = cst00;
    d.Imposto.ICMS.CSOSN = csosn102;
    d.Imposto.PIS.CST = pis49;
    d.Imposto.COFINS.CST = cof49;
}

// A typical NFC-e of the till: layout 4.00, homologation, two items, cash and card.
void PreencherNFCe(TNFe &nfe, TpcnCRT crt, const std::string &cpf) {
    // Tests for older layouts call Versao again after this function, so the last value set before
    // GerarXml is the one that counts.
    nfe.infNFe.Versao(4.0);
    TIde &ide = nfe.Ide;
    ide.cUF = 35;
    // A fixed code keeps the access key predictable; the key test looks for these eight digits at
    // offset 35.
    ide.cNF = 40517893;
    ide.natOp = "VENDA";
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 123;
    // The year and month also feed the access key, as "2612", and the whole value appears in dhEmi
    // with the zone offset added.
    ide.dEmi = CodificarDataHora(2026, 12, 14, 10, 30, 0);
    ide.tpNF = tnSaida;
    ide.idDest = doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = tiNFCe;
    ide.tpEmis = teNormal;
    ide.tpAmb = taHomologacao;
    ide.finNFe = fnNormal;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.indIntermed = iiOperacaoSemIntermediador;
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = "zorvana 1.0";
    TEmit &e = nfe.Emit;
    e.CNPJCPF = "11222333000181";
    e.xNome = "MERCADO TESTE LTDA";
    e.xFant = "MERCADO TESTE";
    e.EnderEmit.xLgr = "AVENIDA PAULISTA";
    e.EnderEmit.nro = "1000";
    e.EnderEmit.xBairro = "BELA VISTA";
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = "SAO PAULO";
    e.EnderEmit.UF = "SP";
    // Held as a number, so the postal code's leading zero is left off; written as 01310100 the
    // literal would be octal.
    e.EnderEmit.CEP = 1310100;
    e.EnderEmit.fone = "(11) 3333-4444";
    // Punctuation is dropped on writing: the XML is expected to hold 110042490114.
    e.IE = "110.042.490.114";
    e.CRT = crt;
    // Without a CPF the recipient is left untouched, and the writer then emits no dest group for
    // this NFC-e.
    if (!cpf.empty()) {
        nfe.Dest.CNPJCPF = cpf;
        nfe.Dest.xNome = "CONSUMIDOR IDENTIFICADO";
        nfe.Dest.indIEDest = inNaoContribuinte;
    }
    AdicionarItem(nfe, 1, "ARROZ BRANCO TIPO 1 5KG", 27.9);
    AdicionarItem(nfe, 2, "FEIJAO CARIOCA TIPO 1 1KG", 8.5);
    TICMSTot &t = nfe.Total.ICMSTot;
    // Entered by hand, not summed from the items: 27.90 + 8.50 = 36.40. The payments below match
    // it too, 20.00 + 21.40 less 5.00 change, so a new price means changing all of these.
    t.vProd = Currency::FromDouble(36.4);
    t.vNF = t.vProd;
    nfe.Transp.modFrete = mfSemFrete;
    TpagCollectionItem &dinheiro = nfe.pag.Add();
    dinheiro.tPag = fpDinheiro;
    dinheiro.vPag = Currency(20);
    TpagCollectionItem &cartao = nfe.pag.Add();
    cartao.tPag = fpCartaoCredito;
    cartao.vPag = Currency::FromDouble(21.4);
    // Ends up as tpIntegra "2" inside the card group, which the cash payment does not get.
    cartao.tpIntegra = tiPagNaoIntegrado;
    nfe.pag.vTroco = Currency(5);
    nfe.InfAdic.infCpl = "Tributos aproximados: R$ 0,00";
    nfe.infRespTec.CNPJ = "11222333000181";
    nfe.infRespTec.xContato = "SUPORTE ZORVANA";
    nfe.infRespTec.email = "suporte@zorvana.com.br";
    nfe.infRespTec.fone = "1133334444";
}

class NFeWTest : public ::testing::Test {
protected:
    // Runs before each test, because the "-03:00" expected in dhEmi and dhRecbto rests on the time
    // zone configuration.
    void SetUp() override { ConfiguracaoFusoHorario().SetModoDeteccao(tzPCN); }
};

} // namespace

// Crosses the two tax regimes with and without a CPF. Each case is written twice, unsigned and
// then signed, and the signed text must pass the schema.
TEST_F(NFeWTest, NFCeTipicaValidaNoSchema) {
    // grupoICMS is the element name expected under each item's ICMS; it is appended to an XPath
    // and also labels the case in failure output.
    struct Caso {
        TpcnCRT crt;
        std::string cpf;
        const char *grupoICMS;
    };
    const std::vector<Caso> casos = {{crtSimplesNacional, "12345678909", "ICMSSN102"},
                                     {crtSimplesNacional, "", "ICMSSN102"},
                                     {crtRegimeNormal, "12345678909", "ICMS00"},
                                     {crtRegimeNormal, "", "ICMS00"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.grupoICMS) + " cpf=" + c.cpf);
        TNFe nfe;
        PreencherNFCe(nfe, c.crt, c.cpf);
        TNFeW w(nfe);
        // First run as on the road of a sale: unsigned, so no Signature.
        EXPECT_TRUE(w.GerarXml()) << Alertas(w);
        EXPECT_EQ(w.Gerador.ArquivoFormatoXML.find("<Signature"), std::string::npos);
        // The layout requires the signature, so the check really runs against the schema.
        EXPECT_NE(ErrosSchema(w.Gerador.ArquivoFormatoXML), "");
        // Setting ZV_NFEW_DUMP to a path saves the unsigned XML for inspection. Each case
        // overwrites the file, so the last one in the list is what remains.
        if (std::getenv("ZV_NFEW_DUMP"))
            std::ofstream(std::getenv("ZV_NFEW_DUMP")) << w.Gerador.ArquivoFormatoXML;
        // The writer already exists at this point; the next GerarXml still sees the signature
        // because it reads this same object.
        Assinar(nfe);
        ASSERT_TRUE(w.GerarXml()) << Alertas(w);
        const std::string &xml = w.Gerador.ArquivoFormatoXML;
        EXPECT_EQ(ErrosSchema(xml), "") << xml;

        Doc d(xml);
        EXPECT_EQ(d.Contar("//n:det"), 2);
        // One group for each of the two items.
        EXPECT_EQ(d.Contar(std::string("//n:det/n:imposto/n:ICMS/n:") + c.grupoICMS), 2);
        EXPECT_EQ(d.Contar("//n:dest"), c.cpf.empty() ? 0 : 1);
        if (!c.cpf.empty()) {
            EXPECT_EQ(d.Texto("//n:dest/n:CPF"), c.cpf);
            // In homologation the recipient's name is replaced by this fixed text, so the name
            // PreencherNFCe sets is not expected here.
            EXPECT_EQ(d.Texto("//n:dest/n:xNome"),
                      "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
            EXPECT_EQ(d.Contar("//n:dest/n:enderDest"), 0);
        }
        // On an NFC-e in homologation the first item's description is replaced, while the second
        // keeps its own. Model 55 leaves the first one alone as well, as the test with the
        // recipient abroad shows.
        EXPECT_EQ(d.Texto("//n:det[@nItem='1']/n:prod/n:xProd"),
                  "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
        EXPECT_EQ(d.Texto("//n:det[@nItem='2']/n:prod/n:xProd"), "FEIJAO CARIOCA TIPO 1 1KG");
        EXPECT_EQ(d.Texto("//n:det[1]/n:prod/n:cEAN"), "SEM GTIN");
        // The default is written back into the model and not just into the XML, so the caller's
        // object differs after GerarXml.
        EXPECT_EQ(nfe.Det[0].Prod.cEAN, "SEM GTIN");
        EXPECT_EQ(d.Texto("//n:det[1]/n:prod/n:vUnCom"), "27.9000000000");
        EXPECT_EQ(d.Texto("//n:emit/n:IE"), "110042490114");
        EXPECT_EQ(d.Texto("//n:ide/n:dhEmi"), "2026-12-14T10:30:00-03:00");
        EXPECT_EQ(d.Contar("//n:pag/n:detPag"), 2);
        EXPECT_EQ(d.Contar("//n:detPag[1]/n:card"), 0);
        EXPECT_EQ(d.Texto("//n:detPag[2]/n:card/n:tpIntegra"), "2");
        EXPECT_EQ(d.Contar("//n:detPag/n:indPag"), 0);
        EXPECT_EQ(d.Texto("//n:pag/n:vTroco"), "5.00");
        EXPECT_EQ(d.Contar("//n:infRespTec"), 1);
        // The hash needs IdCSRT and CSRT on the writer, which are not set here; the rest of
        // infRespTec is written without them.
        EXPECT_EQ(d.Contar("//n:infRespTec/n:hashCSRT"), 0);
    }
}

// Takes the 44-digit key apart by offset: state 2, year and month 4, CNPJ 14, model 2, series 3,
// number 9, emission type 1, code 8 and check digit 1. The Id attribute is "NFe" followed by that
// key.
TEST_F(NFeWTest, ChaveDeAcessoEIdSeguemOModelo) {
    TNFe nfe;
    PreencherNFCe(nfe, crtSimplesNacional, "");
    TNFeW w(nfe);
    w.GerarXml();
    const std::string chave = nfe.infNFe.ID.substr(3);
    ASSERT_EQ(nfe.infNFe.ID.substr(0, 3), "NFe");
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(chave.substr(0, 2), "35");
    EXPECT_EQ(chave.substr(2, 4), "2612");
    EXPECT_EQ(chave.substr(6, 14), "11222333000181");
    EXPECT_EQ(chave.substr(20, 2), "65");
    EXPECT_EQ(chave.substr(22, 3), "001");
    EXPECT_EQ(chave.substr(25, 9), "000000123");
    EXPECT_EQ(chave.substr(34, 1), "1");
    EXPECT_EQ(chave.substr(35, 8), "40517893");
    // Modulo 11 over weights 2..9 from the right.
    int soma = 0, peso = 2;
    // Index 42 is the last digit before the check digit. It gets weight 2, index 35 gets 9, and
    // index 34 starts again at 2.
    for (int i = 42; i >= 0; --i) {
        soma += (chave[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so they become 0. For
    // this key the weighted sum is 524, the remainder is 524 - 517 = 7 and the digit is 4.
    const int dv = resto < 2 ? 0 : 11 - resto;
    EXPECT_EQ(chave[43] - '0', dv);
    EXPECT_EQ(nfe.Ide.cDV, dv);

    Doc d(w.Gerador.ArquivoFormatoXML);
    EXPECT_EQ(d.Texto("//n:infNFe/@Id"), nfe.infNFe.ID);
    EXPECT_EQ(d.Texto("//n:ide/n:cNF"), "40517893");
    EXPECT_EQ(d.Texto("//n:ide/n:cDV"), std::to_string(dv));

    // A second run on the unchanged model gives the same text; a new number a new key.
    const std::string primeira = w.Gerador.ArquivoFormatoXML;
    // GerarXml writes the ID, cDV and defaults into the model, so this run starts from a changed
    // object and must still give the same text. primeira is a copy because the run replaces the
    // writer's own string.
    w.GerarXml();
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML, primeira);
    nfe.Ide.nNF = 124;
    w.GerarXml();
    // The 3 skips the "NFe" prefix, so 25 and 35 are the same key offsets as above. The number
    // follows the model while the given cNF stays.
    EXPECT_EQ(nfe.infNFe.ID.substr(3 + 25, 9), "000000124");
    EXPECT_EQ(nfe.infNFe.ID.substr(3 + 35, 8), "40517893");
}

// Follows one writer through three states of the model: authorised with protocol and signature, no
// protocol with an odd QR text, and an incomplete signature.
TEST_F(NFeWTest, ProtocoloQRCodeEAssinatura) {
    TNFe nfe;
    PreencherNFCe(nfe, crtSimplesNacional, "");
    TNFeW w(nfe);
    nfe.infNFeSupl.qrCode =
        "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + std::string(80, '1') + "|2|2|1|ABC";
    nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
    // A filled nProt makes the writer wrap the NFe in nfeProc and add protNFe; the test clears it
    // further down to get a bare NFe root again.
    nfe.procNFe.nProt = "135260000000001";
    nfe.procNFe.tpAmb = taHomologacao;
    nfe.procNFe.verAplic = "SP_NFCE_PL_009_V400";
    nfe.procNFe.dhRecbto = CodificarDataHora(2026, 12, 14, 10, 30, 5);
    nfe.procNFe.cStat = 100;
    nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
    Assinar(nfe);
    EXPECT_TRUE(w.GerarXml()) << Alertas(w);
    const std::string &xml = w.Gerador.ArquivoFormatoXML;
    // rfind with position 0 matches at the start of the string or not at all, so this means
    // "begins with". It also fixes the attribute order, which an XPath query could not check.
    EXPECT_EQ(xml.rfind("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">", 0), 0u)
        << xml;
    EXPECT_NE(xml.find("<dhRecbto>2026-12-14T10:30:05-03:00</dhRecbto>"), std::string::npos);
    EXPECT_EQ(xml.find("<cMsg>"), std::string::npos);
    Doc d(xml);
    ASSERT_NE(d.doc, nullptr);
    EXPECT_EQ(d.Contar("/n:nfeProc/n:NFe/n:infNFeSupl/n:qrCode"), 1);
    EXPECT_EQ(d.Contar("/n:nfeProc/n:protNFe[@versao='4.00']/n:infProt/n:nProt"), 1);
    // Signature lives in the XML signature namespace, not the one bound to "n", so it is matched
    // by local name.
    EXPECT_EQ(d.Contar("//*[local-name()='Signature']"), 1);
    // GerarXml links the signature to the document by setting URI from the freshly built Id.
    EXPECT_EQ(nfe.signature.URI, "#" + nfe.infNFe.ID);

    // A QR text without "?p=" goes inside CDATA; too short a urlChave is reported.
    nfe.procNFe.nProt.clear();
    nfe.infNFeSupl.qrCode = std::string(120, 'A');
    nfe.infNFeSupl.urlChave = "http://curto.gov.br/";
    EXPECT_FALSE(w.GerarXml());
    EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<qrCode><![CDATA[" + std::string(120, 'A') + "]]></qrCode>"),
              std::string::npos);
    EXPECT_NE(Alertas(w).find("urlChave"), std::string::npos);
    // With nProt empty the document starts at NFe, without the nfeProc wrapper.
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML.rfind("<NFe xmlns", 0), 0u);

    // Only two of the three signature values: no Signature under the default policy.
    nfe.infNFeSupl.qrCode.clear();
    // DigestValue and SignatureValue are still filled at this point; the missing certificate alone
    // is enough to suppress the element.
    nfe.signature.X509Certificate.clear();
    w.GerarXml();
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML.find("Signature"), std::string::npos);
}

// Puts several kinds of bad field into one model. GerarXml has to return false, list an alert for
// each and still write well-formed XML.
TEST_F(NFeWTest, ConteudoRuimViraAlertaSemExcecao) {
    TNFe nfe;
    PreencherNFCe(nfe, crtSimplesNacional, "");
    nfe.Emit.xNome.clear();
    // One character over the 60 that natOp may hold.
    nfe.Ide.natOp = std::string(61, 'X');
    nfe.Ide.cMunFG = 1234567;
    // The first twelve digits weigh 7 + 24 + 9 + 27 + 9 + 27 + 3 = 106 with factors 1 and 3 in
    // turn, so the right last digit would be 4.
    nfe.Det[1].Prod.cEAN = "7899990000015"; // wrong check digit
    TNFeW w(nfe);
    // Starts as true so that a throw, which skips the assignment, also fails the check on the next
    // lines.
    bool ok = true;
    EXPECT_NO_THROW(ok = w.GerarXml());
    EXPECT_FALSE(ok);
    const std::string a = Alertas(w);
    // Accepts the alert with or without the parent's name: a hit on "emit/xNome" yields 0,
    // otherwise the result of searching for "xNome" decides.
    EXPECT_NE(a.find("emit/xNome") == std::string::npos ? a.find("xNome") : 0, std::string::npos) << a;
    EXPECT_NE(a.find("Nenhum valor informado"), std::string::npos) << a;
    EXPECT_NE(a.find("Tamanho maior que o máximo permitido"), std::string::npos) << a;
    EXPECT_NE(a.find("ID:B12/cMunFG"), std::string::npos) << a;
    EXPECT_NE(a.find("ID:I03/cEAN"), std::string::npos) << a;
    // The XML is complete in either case, holding what the model holds.
    Doc d(w.Gerador.ArquivoFormatoXML);
    ASSERT_NE(d.doc, nullptr);
    // The required element is written even though its value is empty.
    EXPECT_EQ(d.Contar("//n:emit/n:xNome"), 1);
    EXPECT_EQ(d.Texto("//n:ide/n:natOp"), std::string(61, 'X'));

    // A key part that does not fit is reported, not thrown.
    nfe.Ide.nNF = 1234567890;
    EXPECT_NO_THROW(ok = w.GerarXml());
    EXPECT_FALSE(ok);
}

TEST_F(NFeWTest, LimitesDeRepeticaoAlertamEEscrevemTudo) {
    TNFe nfe;
    PreencherNFCe(nfe, crtSimplesNacional, "");
    // With the two payments from PreencherNFCe this makes 101, one over the limit of 100.
    for (int i = 0; i < 99; ++i) {
        auto &p = nfe.pag.Add();
        p.tPag = fpDinheiro;
        p.vPag = Currency(1);
    }
    for (int i = 0; i < 11; ++i)
        nfe.autXML.New().CNPJCPF = "11222333000181";
    TNFeW w(nfe);
    EXPECT_FALSE(w.GerarXml());
    const std::string a = Alertas(w);
    EXPECT_NE(a.find("Número de ocorrências maior que o máximo permitido - Máximo 100"), std::string::npos)
        << a;
    EXPECT_NE(a.find("Número de ocorrências maior que o máximo permitido - Máximo 10"), std::string::npos)
        << a;
    Doc d(w.Gerador.ArquivoFormatoXML);
    // Going over a limit raises an alert but drops nothing: all 101 payments and 11 autXML entries
    // are in the text.
    EXPECT_EQ(d.Contar("//n:pag/n:detPag"), 101);
    EXPECT_EQ(d.Contar("//n:autXML"), 11);
}

// Turns the NFC-e into a model 55 document whose recipient has a foreign country code and neither
// CPF nor CNPJ. An idEstrangeiro element is expected in place of those two.
TEST_F(NFeWTest, DestinatarioNoExteriorEmNFe) {
    TNFe nfe;
    PreencherNFCe(nfe, crtRegimeNormal, "");
    nfe.Ide.modelo = 55;
    nfe.Ide.tpImp = tiRetrato;
    nfe.Dest.EnderDest.cPais = 1600;
    nfe.Dest.EnderDest.xLgr = "RUA DE FORA";
    TNFeW w(nfe);
    w.GerarXml();
    Doc d(w.Gerador.ArquivoFormatoXML);
    EXPECT_EQ(d.Contar("//n:dest/n:idEstrangeiro"), 1);
    EXPECT_EQ(d.Contar("//n:dest/n:CPF|//n:dest/n:CNPJ"), 0);
    // City and state were not given: for an address abroad the writer supplies 9999999, EXTERIOR
    // and EX itself.
    EXPECT_EQ(d.Texto("//n:enderDest/n:cMun"), "9999999");
    EXPECT_EQ(d.Texto("//n:enderDest/n:xMun"), "EXTERIOR");
    EXPECT_EQ(d.Texto("//n:enderDest/n:UF"), "EX");
    // NF-e items keep their descriptions in homologation.
    EXPECT_EQ(d.Texto("//n:det[1]/n:prod/n:xProd"), "ARROZ BRANCO TIPO 1 5KG");
}

TEST_F(NFeWTest, ResponsavelTecnicoComCSRT) {
    TNFe nfe;
    PreencherNFCe(nfe, crtSimplesNacional, "");
    TNFeW w(nfe);
    // The id and the secret belong to the writer, not the model; together they add idCSRT, padded
    // to two digits, and hashCSRT to infRespTec.
    w.IdCSRT = 1;
    w.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    Assinar(nfe);
    ASSERT_TRUE(w.GerarXml()) << Alertas(w);
    EXPECT_EQ(ErrosSchema(w.Gerador.ArquivoFormatoXML), "");
    Doc d(w.Gerador.ArquivoFormatoXML);
    EXPECT_EQ(d.Texto("//n:infRespTec/n:idCSRT"), "01");
    const std::string hash = d.Texto("//n:infRespTec/n:hashCSRT");
    // Base64 of a 20-byte SHA-1 digest takes 28 characters, padding included.
    EXPECT_EQ(hash.size(), 28u);
    // A new number changes the access key, and the hash has to change with it, since it covers the
    // key and not just the secret.
    nfe.Ide.nNF = 124;
    w.GerarXml();
    Doc d2(w.Gerador.ArquivoFormatoXML);
    EXPECT_NE(d2.Texto("//n:infRespTec/n:hashCSRT"), hash);
}

// One row per tax situation: the item's taxes set by the row, the group expected in the item, and
// whether the official schema knows the group (ICMS80/81 and the bare "ICMS" are not in layout 4.00).
TEST_F(NFeWTest, TabelaDeSituacoesTributarias) {
    // preparar alters the taxes of an item; the paths are relative to the first item's imposto,
    // each expected exactly once or not at all. schema defaults to true, so rows leave it out
    // unless the group is foreign to the layout.
    struct Caso {
        const char *nome;
        TpcnCRT crt;
        int modelo;
        std::function<void(TImposto &)> preparar;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
        bool schema = true;
    };
    // Builds a row's setup function; cst is captured by value because the closure outlives this
    // call. It fills more fields than any one group uses, so a row also shows that the writer
    // leaves out the others: cst30 has vBC set, yet none may appear.
    auto icms = [](TpcnCSTIcms cst) {
        return [cst](TImposto &i) {
            TICMS &c = i.ICMS;
            c.CST = cst;
            c.vBC = Currency(100);
            c.pICMS = Currency(18);
            c.vICMS = Currency(18);
            c.pRedBC = Currency(10);
            c.vBCST = Currency(120);
            c.pICMSST = Currency(18);
            // Tax on the substitution base less the operation's own tax: 120 x 18% = 21.60, minus
            // 18.00 = 3.60.
            c.vICMSST = Currency::FromDouble(3.6);
            c.vBCSTRet = Currency(50);
            c.vICMSSTRet = Currency(9);
            c.UFST = "SP";
            c.pBCOp = Currency(50);
        };
    };
    // The CSOSN counterpart of icms, with the same surplus of fields: pCredSN is set for every
    // code, but csosn102 must not write it.
    auto sn = [](TpcnCSOSNIcms csosn) {
        return [csosn](TImposto &i) {
            TICMS &c = i.ICMS;
            c.CSOSN = csosn;
            c.pCredSN = Currency(2);
            c.vCredICMSSN = Currency::FromDouble(0.5);
            c.vBCST = Currency(120);
            c.pICMSST = Currency(18);
            c.vICMSST = Currency::FromDouble(3.6);
            c.vBCSTRet = Currency(50);
            c.vICMSSTRet = Currency(9);
            c.vBC = Currency(100);
            c.pICMS = Currency(18);
            c.vICMS = Currency(18);
        };
    };
    // Queries look at the first item, although the loop below prepares both items and the schema
    // judges the whole document.
    const char *I = "//n:det[1]/n:imposto/";
    std::vector<Caso> casos = {
        {"cst00", crtRegimeNormal, 65, icms(cst00), {"n:ICMS/n:ICMS00/n:pICMS"}, {"n:ICMS/n:ICMS00/n:pFCP"}},
        {"cst10", crtRegimeNormal, 65, icms(cst10), {"n:ICMS/n:ICMS10/n:vICMSST"}, {}},
        {"cst20", crtRegimeNormal, 65, icms(cst20), {"n:ICMS/n:ICMS20/n:pRedBC"}, {}},
        {"cst30", crtRegimeNormal, 65, icms(cst30), {"n:ICMS/n:ICMS30/n:vBCST"}, {"n:ICMS/n:ICMS30/n:vBC"}},
        {"cst40",
         crtRegimeNormal,
         65,
         icms(cst40),
         {"n:ICMS/n:ICMS40/n:CST"},
         {"n:ICMS/n:ICMS40/n:vICMSDeson"}},
        {"cst41", crtRegimeNormal, 65, icms(cst41), {"n:ICMS/n:ICMS40[n:CST='41']"}, {}},
        {"cst50", crtRegimeNormal, 65, icms(cst50), {"n:ICMS/n:ICMS40[n:CST='50']"}, {}},
        {"cst51", crtRegimeNormal, 65, icms(cst51), {"n:ICMS/n:ICMS51/n:vICMSOp"}, {}},
        {"cst60",
         crtRegimeNormal,
         65,
         icms(cst60),
         {"n:ICMS/n:ICMS60/n:vBCSTRet", "n:ICMS/n:ICMS60/n:pST"},
         {}},
        {"cst70", crtRegimeNormal, 65, icms(cst70), {"n:ICMS/n:ICMS70/n:vICMSST"}, {}},
        {"cst90",
         crtRegimeNormal,
         65,
         icms(cst90),
         {"n:ICMS/n:ICMS90/n:modBC", "n:ICMS/n:ICMS90/n:vICMSST"},
         {}},
        {"cstPart10", crtRegimeNormal, 65, icms(cstPart10), {"n:ICMS/n:ICMSPart[n:CST='10']/n:UFST"}, {}},
        {"cstPart90", crtRegimeNormal, 65, icms(cstPart90), {"n:ICMS/n:ICMSPart[n:CST='90']/n:pBCOp"}, {}},
        {"cstRep41", crtRegimeNormal, 65, icms(cstRep41), {"n:ICMS/n:ICMSST[n:CST='41']/n:vBCSTDest"}, {}},
        {"cstRep60", crtRegimeNormal, 65, icms(cstRep60), {"n:ICMS/n:ICMSST[n:CST='60']/n:vICMSSTDest"}, {}},
        {"cst80", crtRegimeNormal, 65, icms(cst80), {"n:ICMS/n:ICMS80"}, {}, false},
        {"cst81", crtRegimeNormal, 65, icms(cst81), {"n:ICMS/n:ICMS81"}, {}, false},
        {"cst45", crtRegimeNormal, 65, icms(cst45), {"n:ICMS/n:ICMS"}, {}, false},
        {"excesso de receita", crtSimplesExcessoReceita, 65, icms(cst00), {"n:ICMS/n:ICMS00"}, {}},
        {"csosn101", crtSimplesNacional, 65, sn(csosn101), {"n:ICMS/n:ICMSSN101/n:vCredICMSSN"}, {}},
        {"csosn102",
         crtSimplesNacional,
         65,
         sn(csosn102),
         {"n:ICMS/n:ICMSSN102"},
         {"n:ICMS/n:ICMSSN102/n:pCredSN"}},
        {"csosn103", crtSimplesNacional, 65, sn(csosn103), {"n:ICMS/n:ICMSSN102[n:CSOSN='103']"}, {}},
        {"csosn300", crtSimplesNacional, 65, sn(csosn300), {"n:ICMS/n:ICMSSN102[n:CSOSN='300']"}, {}},
        {"csosn400", crtSimplesNacional, 65, sn(csosn400), {"n:ICMS/n:ICMSSN102[n:CSOSN='400']"}, {}},
        {"csosn201", crtSimplesNacional, 65, sn(csosn201), {"n:ICMS/n:ICMSSN201/n:pCredSN"}, {}},
        {"csosn202", crtSimplesNacional, 65, sn(csosn202), {"n:ICMS/n:ICMSSN202/n:vICMSST"}, {}},
        {"csosn203", crtSimplesNacional, 65, sn(csosn203), {"n:ICMS/n:ICMSSN202[n:CSOSN='203']"}, {}},
        {"csosn500", crtSimplesNacional, 65, sn(csosn500), {"n:ICMS/n:ICMSSN500/n:vICMSSTRet"}, {}},
        {"csosn900",
         crtSimplesNacional,
         65,
         sn(csosn900),
         {"n:ICMS/n:ICMSSN900/n:vBC", "n:ICMS/n:ICMSSN900/n:vCredICMSSN"},
         {}},
        // PIS and COFINS.
        {"pis01 zerado NFC-e",
         crtSimplesNacional,
         65,
         [](TImposto &i) {
             // No base, rate or value: on an NFC-e both groups are then left out entirely, and the
             // schema still accepts the item.
             i.PIS.CST = pis01;
             i.COFINS.CST = cof01;
         },
         {},
         {"n:PIS", "n:COFINS"}},
        {"pis01",
         crtSimplesNacional,
         65,
         [](TImposto &i) {
             // A base and a rate select the percentage form: 100 x 1.65% = 1.65, and 100 x 7.6% =
             // 7.60 for COFINS.
             i.PIS.CST = pis01;
             i.PIS.vBC = Currency(100);
             i.PIS.pPIS = Currency::FromDouble(1.65);
             i.PIS.vPIS = Currency::FromDouble(1.65);
             i.COFINS.CST = cof01;
             i.COFINS.vBC = Currency(100);
             i.COFINS.pCOFINS = Currency::FromDouble(7.6);
             i.COFINS.vCOFINS = Currency::FromDouble(7.6);
         },
         {"n:PIS/n:PISAliq/n:pPIS", "n:COFINS/n:COFINSAliq/n:pCOFINS"},
         {}},
        {"pis03",
         crtSimplesNacional,
         65,
         [](TImposto &i) {
             // CST 03 is charged by quantity: 2 units x 0.50 = 1.00.
             i.PIS.CST = pis03;
             i.PIS.qBCProd = Currency(2);
             i.PIS.vAliqProd = Currency::FromDouble(0.5);
             i.PIS.vPIS = Currency(1);
             i.COFINS.CST = cof03;
             i.COFINS.qBCProd = Currency(2);
             i.COFINS.vAliqProd = Currency::FromDouble(0.5);
             i.COFINS.vCOFINS = Currency(1);
         },
         {"n:PIS/n:PISQtde/n:qBCProd", "n:COFINS/n:COFINSQtde/n:vAliqProd"},
         {}},
        {"pis07",
         crtSimplesNacional,
         65,
         [](TImposto &i) {
             i.PIS.CST = pis07;
             i.COFINS.CST = cof07;
         },
         {"n:PIS/n:PISNT[n:CST='07']", "n:COFINS/n:COFINSNT[n:CST='07']"},
         {}},
        {"pis99 por quantidade",
         crtSimplesNacional,
         65,
         [](TImposto &i) {
             // PIS gets just the rate per unit and COFINS just the quantity. Either one alone
             // selects the quantity form, and the paths look for the partner field that was left
             // at zero.
             i.PIS.CST = pis99;
             i.PIS.vAliqProd = Currency::FromDouble(0.5);
             i.COFINS.CST = cof99;
             i.COFINS.qBCProd = Currency(3);
         },
         {"n:PIS/n:PISOutr/n:qBCProd", "n:COFINS/n:COFINSOutr/n:vAliqProd"},
         {"n:PIS/n:PISOutr/n:vBC"}},
        {"pisst e cofinsst",
         crtSimplesNacional,
         65,
         [](TImposto &i) {
             i.PIS.CST = pis99;
             i.COFINS.CST = cof99;
             // PISST uses the percentage form, 10 x 1% = 0.10, and COFINSST the quantity form, 3 x
             // 1.00 = 3.00, so one row covers both.
             i.PISST.vBc = Currency(10);
             i.PISST.pPis = Currency(1);
             i.PISST.vPIS = Currency::FromDouble(0.1);
             i.PISST.indSomaPISST = ispPISSTCompoe;
             i.COFINSST.qBCProd = Currency(3);
             i.COFINSST.vAliqProd = Currency(1);
             i.COFINSST.vCOFINS = Currency(3);
         },
         {"n:PISST/n:indSomaPISST", "n:COFINSST/n:qBCProd"},
         {}},
        // IPI, only on model 55.
        {"ipi50 NF-e",
         crtRegimeNormal,
         55,
         [](TImposto &i) {
             // cEnq is left empty, and the expected path requires the default 999 that the writer
             // fills in.
             i.IPI.CST = ipi50;
             i.IPI.vBC = Currency(100);
             i.IPI.pIPI = Currency(10);
             i.IPI.vIPI = Currency(10);
         },
         {"n:IPI[n:cEnq='999']/n:IPITrib/n:pIPI"},
         {}},
        {"ipi50 por unidade NF-e",
         crtRegimeNormal,
         55,
         [](TImposto &i) {
             // A quantity and a unit value without a base give the per-unit form, 2 x 1.00 = 2.00,
             // with no vBC.
             i.IPI.CST = ipi50;
             i.IPI.qUnid = Currency(2);
             i.IPI.vUnid = Currency(1);
             i.IPI.vIPI = Currency(2);
         },
         {"n:IPI/n:IPITrib/n:qUnid"},
         {"n:IPI/n:IPITrib/n:vBC"}},
        {"ipi01 NF-e",
         crtRegimeNormal,
         55,
         [](TImposto &i) { i.IPI.CST = ipi01; },
         {"n:IPI/n:IPINT[n:CST='01']"},
         {}},
        {"ipi00 vazio NF-e", crtRegimeNormal, 55, [](TImposto &i) { i.IPI.CST = ipi00; }, {}, {"n:IPI"}},
        {"ipi NFC-e",
         crtRegimeNormal,
         65,
         [](TImposto &i) {
             // Even with a code and a value present, model 65 carries no IPI group.
             i.IPI.CST = ipi01;
             i.IPI.vIPI = Currency(1);
         },
         {},
         {"n:IPI"}},
        {"partilha interestadual NF-e",
         crtRegimeNormal,
         55,
         [](TImposto &i) {
             // The destination state's share is the gap between the rates: 100 x (18% - 12%) =
             // 6.00, all of it due there at 100%. The path also fixes the decimals, two for the
             // interstate rate and four for the share.
             i.ICMSUFDest.vBCUFDest = Currency(100);
             i.ICMSUFDest.pICMSUFDest = Currency(18);
             i.ICMSUFDest.pICMSInter = Currency(12);
             i.ICMSUFDest.pICMSInterPart = Currency(100);
             i.ICMSUFDest.vICMSUFDest = Currency(6);
         },
         {"n:ICMSUFDest[n:pICMSInter='12.00'][n:pICMSInterPart='100.0000']"},
         {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        // Rows for model 55 get an identified recipient, and the block below adds the address;
        // NFC-e rows go without a recipient.
        PreencherNFCe(nfe, c.crt, c.modelo == 55 ? "12345678909" : "");
        if (c.modelo == 55) {
            nfe.Ide.modelo = 55;
            nfe.Ide.tpImp = tiRetrato;
            // Compared as text through std::string, not by pointer. The row is found by its name,
            // so renaming it means changing this line too.
            nfe.Ide.idDest =
                c.nome == std::string("partilha interestadual NF-e") ? doInterestadual : doInterna;
            TenderDest &a = nfe.Dest.EnderDest;
            a.xLgr = "RUA DAS FLORES";
            a.nro = "10";
            a.xBairro = "CENTRO";
            a.cMun = 3550308;
            a.xMun = "SAO PAULO";
            a.UF = "SP";
        }
        // Runs after AdicionarItem, so whatever a row does not touch keeps that function's
        // defaults, such as PIS and COFINS 49.
        for (auto &d : nfe.Det)
            c.preparar(d->Imposto);
        Assinar(nfe);
        TNFeW w(nfe);
        // The return value is not checked: a row may raise alerts, and the expected groups and the
        // schema decide whether it passes.
        w.GerarXml();
        const std::string &xml = w.Gerador.ArquivoFormatoXML;
        Doc d(xml);
        ASSERT_NE(d.doc, nullptr);
        for (const auto &p : c.presentes)
            EXPECT_EQ(d.Contar(I + p), 1) << p << "\n" << xml;
        for (const auto &p : c.ausentes)
            EXPECT_EQ(d.Contar(I + p), 0) << p;
        // Rows whose group is unknown to the layout are checked by their paths alone.
        if (c.schema) {
            EXPECT_EQ(ErrosSchema(xml), "") << Alertas(w);
        }
    }
}

// Each block has its own model and writer, so a version or option set in one does not reach the
// next.
TEST_F(NFeWTest, RegrasPorVersaoEOpcoes) {
    // Retained ICMS with every value zero: nothing under the default option, all four when forced.
    {
        TNFe nfe;
        PreencherNFCe(nfe, crtRegimeNormal, "");
        nfe.Det[0].Imposto.ICMS.CST = cst60;
        TNFeW w(nfe);
        w.GerarXml();
        Doc d(w.Gerador.ArquivoFormatoXML);
        // The two children left are orig and CST.
        EXPECT_EQ(d.Contar("//n:det[1]//n:ICMS60/*"), 2);
        // Options are read at each run, so the same writer gives a different group after this
        // change.
        w.Opcoes.ForcarGerarTagRejeicao938 = fgtSempre;
        w.GerarXml();
        Doc d2(w.Gerador.ArquivoFormatoXML);
        EXPECT_EQ(d2.Contar("//n:det[1]//n:ICMS60/n:vBCSTRet|//n:det[1]//n:ICMS60/n:pST|"
                            "//n:det[1]//n:ICMS60/n:vICMSSubstituto|//n:det[1]//n:ICMS60/n:vICMSSTRet"),
                  4);
    }
    // Layout 3.10: the repassed CST 60 is ICMS60, rates keep four decimals, each payment is a pag.
    {
        TNFe nfe;
        PreencherNFCe(nfe, crtRegimeNormal, "");
        nfe.infNFe.Versao(3.1);
        nfe.Det[0].Imposto.ICMS.CST = cstRep60;
        // Set on the second item, which keeps cst00 and so has a pICMS to write; the first one has
        // just become cstRep60.
        nfe.Det[1].Imposto.ICMS.pICMS = Currency(18);
        TNFeW w(nfe);
        w.GerarXml();
        Doc d(w.Gerador.ArquivoFormatoXML);
        // In layout 4.00 the same cstRep60 goes to ICMSST, as the table above expects.
        EXPECT_EQ(d.Contar("//n:det[1]//n:ICMS60[n:CST='60']/n:vBCSTDest"), 1);
        EXPECT_EQ(d.Contar("//n:det[1]//n:ICMS60/n:pST"), 0);
        EXPECT_EQ(d.Texto("//n:det[2]//n:ICMS00/n:pICMS"), "18.0000");
        EXPECT_EQ(d.Contar("//n:infNFe/n:pag"), 2);
        // PreencherNFCe fills the change, the technical contact and indIntermed, but none of them
        // may be written in this layout.
        EXPECT_EQ(d.Contar("//n:detPag|//n:vTroco|//n:infRespTec|//n:indIntermed"), 0);
    }
    // Layout 3.00: rates with two decimals.
    {
        TNFe nfe;
        PreencherNFCe(nfe, crtRegimeNormal, "");
        nfe.infNFe.Versao(3.0);
        nfe.Det[0].Imposto.ICMS.pICMS = Currency(18);
        TNFeW w(nfe);
        w.GerarXml();
        Doc d(w.Gerador.ArquivoFormatoXML);
        EXPECT_EQ(d.Texto("//n:det[1]//n:ICMS00/n:pICMS"), "18.00");
    }
    // The model is changed where the writer fills a default; the observation's field name stays
    // an attribute even when it holds markup characters.
    {
        TNFe nfe;
        PreencherNFCe(nfe, crtRegimeNormal, "12345678909");
        // The switch to model 55 is needed for the IPI group, which an NFC-e leaves out.
        nfe.Ide.modelo = 55;
        nfe.Det[0].Imposto.IPI.CST = ipi01;
        auto &o = nfe.InfAdic.obsCont.New();
        o.xCampo = "Pedido \"A\" & <B>";
        o.xTexto = "123";
        TNFeW w(nfe);
        w.GerarXml();
        EXPECT_EQ(nfe.Det[0].Imposto.IPI.cEnq, "999");
        Doc d(w.Gerador.ArquivoFormatoXML);
        ASSERT_NE(d.doc, nullptr);
        // The parser undoes the escaping, so getting the original text back shows that quotes,
        // ampersand and angle brackets were escaped once and not twice.
        EXPECT_EQ(d.Texto("//n:obsCont/@xCampo"), "Pedido \"A\" & <B>");
        EXPECT_EQ(d.Texto("//n:obsCont/n:xTexto"), "123");
    }
}
