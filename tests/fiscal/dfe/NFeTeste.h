/*
 * Gives NF-e tests a configured component, a note with known values and two independent checks for
 * the QR code. ComponenteNFe creates its own data root and certificate settings before the
 * component, and PreencherNFCe fills a note that belongs to the caller. PadroesQRCode and Sha1Hexa
 * get their answers from libxml2 and the openssl tool, so the expected values do not come from the
 * code under test.
 */
#pragma once

#include "CertificadosTeste.h"

#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/datahora.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/nfe/NFe.h"

#include <libxml/xmlregexp.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <vector>

namespace zv::test {

inline constexpr const char *kCSCTeste = "CSCTESTE0123456789ABCDEF0123456789";
// Has to stay above kXsdNFe, which is built from it during start-up initialisation.
inline const std::string kSchemasNFe = ZV_RESOURCES_DIR "/Schemas";
inline const std::string kXsdNFe = kSchemasNFe + "/PL_010b_NT2025_002_v1.30/nfe_v4.00.xsd";

// The NF-e component as the till sets it up for NFC-e in homologation in SP, with the test certificate
// store of the data root and the notes' folder under it.
class ComponenteNFe {
public:
    explicit ComponenteNFe(const std::string &serie = "AB0001") {
        auto &c = nfe.Configuracoes();
        c.Geral().SetModeloDF(nfe::moNFCe);
        c.Geral().SetSSLCryptLib(dfe::cryWinCrypt);
        c.Geral().SetSSLXmlSignLib(dfe::xsLibXml2);
        c.Geral().SetIdCSC("000001");
        c.Geral().SetCSC(kCSCTeste);
        c.Certificados().SetNumeroSerie(serie);
        c.Arquivos().SetPathSchemas(kSchemasNFe);
        c.Arquivos().PathNFe = PastaNotas();
        c.Arquivos().SetSepararPorMes(true);
        c.WebServices().SetUF("SP");
        // The detection mode is set on the component and again, on the next line, on the
        // configuration that base exposes through a free function, so that both use the same mode.
        c.WebServices().TimeZoneConf().SetModoDeteccao(base::tzPCN);
        base::ConfiguracaoFusoHorario().SetModoDeteccao(base::tzPCN);
    }
    std::string PastaNotas() const { return amb.Raiz() + "/NFCe"; }

    // Declared before nfe on purpose: members are built in this order and destroyed in reverse, so
    // ZORVANA_HOME and the settings file exist for the whole life of the component.
    AmbienteCertificado amb;
    dfe::TFscNFe nfe;
};

// A two-item NFC-e of the till, filled as the sale screen fills it (key 3526121122233300018165001000000123
// 1405178934 with these values).
inline void PreencherNFCe(nfe::TNFe &n) {
    using namespace zv::base;
    using namespace zv::nfe;
    // These values feed the access key quoted above: 35 is cUF, 2612 the year and month of dEmi,
    // then the CNPJ, serie 001, nNF 000000123 and cNF 40517893. Changing one of them changes the
    // key and its final check digit 4.
    n.Ide.cUF = 35;
    n.Ide.cNF = 40517893;
    n.Ide.natOp = "VENDA";
    n.Ide.serie = 1;
    n.Ide.nNF = 123;
    n.Ide.dEmi = CodificarDataHora(2026, 12, 14, 10, 30, 0);
    n.Ide.idDest = doInterna;
    n.Ide.cMunFG = 3550308;
    n.Ide.tpImp = tiNFCe;
    n.Ide.finNFe = fnNormal;
    n.Ide.indFinal = cfConsumidorFinal;
    n.Ide.indPres = pcPresencial;
    n.Ide.indIntermed = iiOperacaoSemIntermediador;
    n.Ide.procEmi = peAplicativoContribuinte;
    n.Emit.CNPJCPF = "11222333000181";
    n.Emit.xNome = "MERCADO TESTE LTDA";
    n.Emit.EnderEmit.xLgr = "AVENIDA PAULISTA";
    n.Emit.EnderEmit.nro = "1000";
    n.Emit.EnderEmit.xBairro = "BELA VISTA";
    n.Emit.EnderEmit.cMun = 3550308;
    n.Emit.EnderEmit.xMun = "SAO PAULO";
    n.Emit.EnderEmit.UF = "SP";
    // The CEP 01310-100 as a number, so the leading zero is absent; writing it in the literal
    // would make it octal.
    n.Emit.EnderEmit.CEP = 1310100;
    n.Emit.IE = "110042490114";
    n.Emit.CRT = TpcnCRT::crtSimplesNacional;
    const struct {
        const char *xProd;
        int centavos;
    } itens[] = {{"ARROZ BRANCO TIPO 1 5KG", 2790}, {"FEIJAO CARIOCA TIPO 1 1KG", 850}};
    int numero = 0;
    Currency total;
    for (const auto &i : itens) {
        TDetCollectionItem &d = n.Det.Add();
        d.Prod.nItem = ++numero;
        d.Prod.cProd = "000" + std::to_string(numero);
        d.Prod.cEAN = "SEM GTIN";
        d.Prod.cEANTrib = "SEM GTIN";
        d.Prod.xProd = i.xProd;
        d.Prod.NCM = "10063021";
        d.Prod.CFOP = "5102";
        d.Prod.uCom = "UN";
        d.Prod.qCom = Currency(1);
        d.Prod.vUnCom = i.centavos / 100.0;
        // FromRaw counts ten-thousandths, so 2790 centavos become 279000, that is 27.90. This
        // keeps the amount exact, unlike the division used for the unit price.
        d.Prod.vProd = Currency::FromRaw(i.centavos * 100);
        d.Prod.uTrib = "UN";
        d.Prod.qTrib = Currency(1);
        d.Prod.vUnTrib = i.centavos / 100.0;
        d.Prod.IndTot = itSomaTotalNFe;
        d.Imposto.ICMS.CSOSN = csosn102;
        d.Imposto.PIS.CST = pis49;
        d.Imposto.COFINS.CST = cof49;
        total += d.Prod.vProd;
    }
    n.Total.ICMSTot.vProd = total;
    n.Total.ICMSTot.vNF = total;
    n.Transp.modFrete = mfSemFrete;
    TpagCollectionItem &dinheiro = n.pag.Add();
    dinheiro.tPag = fpDinheiro;
    dinheiro.vPag = Currency(40);
    // The items add up to 27.90 + 8.50 = 36.40, so the change on 40.00 is 3.60.
    n.pag.vTroco = Currency(40) - total;
}

// Which of the published qrCode patterns (in their order: version 1, version 2 online, version 2
// offline, version 3 online and offline) the text matches, checked by libxml2's schema regular
// expressions on the patterns read from the official layout schema.
inline std::vector<int> PadroesQRCode(const std::string &qr) {
    // Read and compiled once, on the first call, and kept for the rest of the run. A pattern that
    // fails to compile stays as a null entry, so the indexes still follow the schema's order.
    static const std::vector<xmlRegexpPtr> padroes = [] {
        std::vector<xmlRegexpPtr> r;
        xmlDocPtr doc =
            xmlReadFile((kSchemasNFe + "/PL_010b_NT2025_002_v1.30/leiauteNFe_v4.00.xsd").c_str(), nullptr, 0);
        xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
        // Matching on local-name() avoids registering the schema namespace with the context.
        xmlXPathObjectPtr o = xmlXPathEvalExpression(
            BAD_CAST "//*[local-name()='element'][@name='qrCode']//*[local-name()='pattern']/@value", ctx);
        for (int i = 0; o && o->nodesetval && i < o->nodesetval->nodeNr; ++i) {
            // xmlNodeGetContent returns a copy the caller owns, freed once the expression is
            // compiled.
            xmlChar *v = xmlNodeGetContent(o->nodesetval->nodeTab[i]);
            r.push_back(xmlRegexpCompile(v));
            xmlFree(v);
        }
        xmlXPathFreeObject(o);
        xmlXPathFreeContext(ctx);
        xmlFreeDoc(doc);
        return r;
    }();
    // Indexes count from 0, so a version 2 offline text should give {2}. Only a result of 1 is a
    // match; 0 and the negative error codes are left out.
    std::vector<int> casados;
    for (size_t i = 0; i < padroes.size(); ++i)
        if (padroes[i] && xmlRegexpExec(padroes[i], BAD_CAST qr.c_str()) == 1)
            casados.push_back(static_cast<int>(i));
    return casados;
}

// Needs a live AmbienteCertificado, because ZORVANA_HOME must be set: building a string from a
// null getenv result is undefined. The text goes through a file, which spares it any shell
// quoting.
inline std::string Sha1Hexa(const std::string &texto) {
    const std::string arquivo = std::string(std::getenv("ZORVANA_HOME")) + "/sha1-entrada";
    GravarArquivo(arquivo, texto);
    std::string s = Executar("openssl sha1 -r " + arquivo);
    // With -r openssl prints the digest first; SHA-1 has 160 bits, which makes 40 hex digits.
    s = s.substr(0, 40);
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace zv::test
