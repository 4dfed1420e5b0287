/*
 * Checks that TNFeR and TNFeW agree: a model is written, read into an empty model and written
 * again, and the two texts must match byte for byte. Models are built by PreencherNFCe and
 * PreencherNFe55 and then varied by the tests, or loaded from data files. ConfirmarIdaEVolta makes
 * the trip for the built models. The time-zone setting is shared by the whole program, so the
 * fixture sets it before each test, and the test that changes it puts it back.
 */
#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/datahora.h"
#include "fiscal/nfe/NFeR.h"
#include "fiscal/nfe/NFeW.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace zv::nfe;
using namespace zv::base;

namespace {

// Binary mode matters because the texts are later searched and rewritten at byte level, line ends
// included. A file that cannot be opened gives an empty string.
std::string LerArquivo(const std::string &nome) {
    std::ifstream f(std::string(ZV_TEST_DATA) + "/" + nome, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// GerarXml has to run before the text is taken, since the result is left in the writer's Gerador.
// The string is returned by value and so outlives the writer.
std::string Escrever(TNFe &nfe) {
    TNFeW w(nfe);
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

// Without the NF-e namespace declaration, as the notes list hands a stored note to the reader.
std::string SemNamespace(std::string xml) {
    // The leading space is part of the pattern, so a tag that had no other attribute closes up
    // with no gap. Just this exact spelling is removed; other namespace declarations, such as one
    // on the signature, stay.
    const std::string ns = " xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
    size_t p;
    // Each pass removes one occurrence and searches again from the start, so the loop ends when
    // none is left. A wrapped note may declare the namespace on more than one element.
    while ((p = xml.find(ns)) != std::string::npos)
        xml.erase(p, ns.size());
    return xml;
}

void Carregar(TNFe &nfe, const std::string &xml) {
    TNFeR r(nfe);
    // The declaration is dropped here, so callers can pass the writer's text or a file's text
    // alike.
    r.Leitor.Arquivo = SemNamespace(xml);
    ASSERT_TRUE(r.LerXml());
}

// What the writer wrote reads back into a model that writes the same bytes.
void ConfirmarIdaEVolta(TNFe &origem) {
    const std::string primeira = Escrever(origem);
    TNFe lida;
    Carregar(lida, primeira);
    const std::string segunda = Escrever(lida);
    if (segunda != primeira) {
        // Finds the first differing byte. If one text is merely the start of the other, d stops at
        // the end of the shorter one.
        size_t d = 0;
        while (d < segunda.size() && d < primeira.size() && segunda[d] == primeira[d])
            ++d;
        // Starts the excerpt up to 80 bytes before the difference. The test on d is needed because
        // the type is unsigned and d - 80 would wrap: 50 gives 0, and 300 gives 220. As de never
        // passes d, substr stays within both texts.
        const size_t de = d > 80 ? d - 80 : 0;
        ADD_FAILURE() << "first difference at " << d << "\nwritten: " << primeira.substr(de, 200)
                      << "\nagain:   " << segunda.substr(de, 200);
    }
}

Currency C(double v) {
    return Currency::FromDouble(v);
}

// Quantity is fixed at 1, so the unit price is also the item's total. The collection owns the new
// item, and the reference is used here just to fill it in.
void AdicionarItem(TNFe &nfe, int n, const std::string &xProd, double preco) {
    TDetCollectionItem &d = nfe.Det.Add();
    d.Prod.nItem = n;
    d.Prod.cProd = "000" + std::to_string(n);
    d.Prod.cEAN = "SEM GTIN";
    d.Prod.cEANTrib = "SEM GTIN";
    d.Prod.xProd = xProd;
    d.Prod.NCM = "10063021";
    d.Prod.CFOP = "5102";
    d.Prod.uCom = "UN";
    d.Prod.qCom = Currency(1);
    d.Prod.vUnCom = preco;
    d.Prod.vProd = C(preco);
    d.Prod.uTrib = "UN";
    d.Prod.qTrib = Currency(1);
    d.Prod.vUnTrib = preco;
    d.Prod.IndTot = itSomaTotalNFe;
    // Both tax tables get a code, so the same item serves a note of either CRT, which
    // PreencherNFCe takes as a parameter.
    d.Imposto.ICMS.CST = cst00;
    d.Imposto.ICMS.CSOSN = csosn102;
    d.Imposto.PIS.CST = pis49;
    d.Imposto.COFINS.CST = cof49;
}

// Builds a complete NFC-e whose amounts agree with each other. Tests start from it and overwrite
// what they need, so a change here reaches nearly the whole file.
void PreencherNFCe(TNFe &nfe, TpcnCRT crt, const std::string &cpf) {
    nfe.infNFe.Versao(4.0);
    TIde &ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 40517893;
    ide.natOp = "VENDA";
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 123;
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
    e.xNome = "MERCADO TESTE & FILHOS LTDA";
    e.xFant = "MERCADO TESTE";
    e.EnderEmit.xLgr = "AVENIDA PAULISTA";
    e.EnderEmit.nro = "1000";
    e.EnderEmit.xBairro = "BELA VISTA";
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = "SAO PAULO";
    e.EnderEmit.UF = "SP";
    e.EnderEmit.CEP = 1310100;
    e.EnderEmit.fone = "1133334444";
    e.IE = "110042490114";
    e.CRT = crt;
    // An empty cpf leaves dest untouched, which stands for a sale to an unidentified consumer.
    if (!cpf.empty()) {
        nfe.Dest.CNPJCPF = cpf;
        nfe.Dest.xNome = "CONSUMIDOR IDENTIFICADO";
        nfe.Dest.indIEDest = inNaoContribuinte;
    }
    AdicionarItem(nfe, 1, "ARROZ BRANCO TIPO 1 5KG", 27.9);
    // Quotes and angle brackets in the name, like the ampersands in the emitter's name and in
    // infCpl, make the trip cover escaping in both directions.
    AdicionarItem(nfe, 2, "FEIJAO \"CARIOCA\" <TIPO 1> 1KG", 8.5);
    TICMSTot &t = nfe.Total.ICMSTot;
    // 27.90 + 8.50 from the two items above. A third item would need this total and the payments
    // adjusted.
    t.vProd = C(36.4);
    t.vNF = t.vProd;
    nfe.Transp.modFrete = mfSemFrete;
    TpagCollectionItem &dinheiro = nfe.pag.Add();
    dinheiro.tPag = fpDinheiro;
    // Cash 20.00 plus card 21.40 is 41.40; less the change of 5.00 it is the 36.40 of the note.
    dinheiro.vPag = Currency(20);
    TpagCollectionItem &cartao = nfe.pag.Add();
    cartao.tPag = fpCartaoCredito;
    cartao.vPag = C(21.4);
    cartao.tpIntegra = tiPagNaoIntegrado;
    cartao.CNPJ = "01027058000191";
    cartao.tBand = bcMasterCard;
    cartao.cAut = "123456";
    nfe.pag.vTroco = Currency(5);
    nfe.InfAdic.infCpl = "Tributos aproximados: R$ 0,00 & mais";
    auto &obs = nfe.InfAdic.obsCont.New();
    obs.xCampo = "Caixa";
    obs.xTexto = "03";
    nfe.infRespTec.CNPJ = "11222333000181";
    nfe.infRespTec.xContato = "SUPORTE ZORVANA";
    nfe.infRespTec.email = "suporte@zorvana.com.br";
    nfe.infRespTec.fone = "1133334444";
}

// Fixed texts, not computed from the note: they only have to survive the trip unchanged. The note
// can therefore still be altered after this call. The URI is not set here.
void Assinar(TNFe &nfe) {
    nfe.signature.DigestValue = "WV7Z0dJ0hWc0UhzjKbdBmm+7JOk=";
    nfe.signature.SignatureValue = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=";
    nfe.signature.X509Certificate = "TUlJQ0VSVElGSUNBRE8=";
}

// A model-55 note with the groups an NFC-e never carries.
void PreencherNFe55(TNFe &nfe) {
    // The last argument is named for a CPF, but it goes straight to CNPJCPF, so a 14-digit CNPJ
    // works too and the dest becomes a company. The name and indIEDest it brings are replaced
    // further down.
    PreencherNFCe(nfe, crtRegimeNormal, "11222333000181");
    nfe.Ide.modelo = 55;
    nfe.Ide.tpImp = tiRetrato;
    nfe.Ide.indPres = pcNao;
    nfe.Ide.indFinal = cfNao;
    nfe.Ide.tpAmb = taProducao;
    nfe.Ide.dSaiEnt = CodificarDataHora(2026, 12, 15, 8, 0, 0);
    auto &ref = nfe.Ide.NFref.New();
    ref.refNFe = "35261211222333000181550010000000011000000010";
    nfe.Dest.xNome = "CLIENTE ATACADO LTDA";
    nfe.Dest.indIEDest = inContribuinte;
    nfe.Dest.IE = "110042490114";
    nfe.Dest.Email = "compras@cliente.com.br";
    TenderDest &a = nfe.Dest.EnderDest;
    a.xLgr = "RUA DAS FLORES";
    a.nro = "10";
    a.xBairro = "CENTRO";
    a.cMun = 3304557;
    a.xMun = "RIO DE JANEIRO";
    a.UF = "RJ";
    a.CEP = 20010000;
    a.cPais = 1058;
    a.xPais = "BRASIL";
    // The emitter is in SP and the dest in RJ, so the operation is interstate. The first item's
    // CFOP is changed to 6102 to go with it.
    nfe.Ide.idDest = doInterestadual;
    nfe.Entrega.CNPJCPF = "11222333000181";
    nfe.Entrega.xLgr = "RUA DA ENTREGA";
    nfe.Entrega.nro = "5";
    nfe.Entrega.xBairro = "PORTO";
    nfe.Entrega.cMun = 3304557;
    nfe.Entrega.xMun = "RIO DE JANEIRO";
    nfe.Entrega.UF = "RJ";
    nfe.autXML.New().CNPJCPF = "99888777000166";
    TProd &p = nfe.Det[0].Prod;
    p.CFOP = "6102";
    // The entry has to be created before index 0 is used on the lines below.
    p.rastro.New();
    p.rastro[0].nLote = "L-77";
    p.rastro[0].qLote = C(10.5);
    p.rastro[0].dFab = CodificarDataHora(2026, 1, 2);
    p.rastro[0].dVal = CodificarDataHora(2027, 1, 2);
    p.vFrete = C(3.33);
    p.xPed = "PED-1";
    p.nItemPed = "1";
    TImposto &i = nfe.Det[0].Imposto;
    // The amounts follow from each other: 12% of 100 is 12; a 40% margin makes the substitution
    // base 140; 18% of 140 is 25.20, less the 12 gives the 13.20 of vICMSST.
    i.ICMS.CST = cst10;
    i.ICMS.vBC = Currency(100);
    i.ICMS.pICMS = Currency(12);
    i.ICMS.vICMS = Currency(12);
    i.ICMS.modBCST = dbisMargemValorAgregado;
    i.ICMS.pMVAST = Currency(40);
    i.ICMS.vBCST = Currency(140);
    i.ICMS.pICMSST = Currency(18);
    i.ICMS.vICMSST = C(13.2);
    i.IPI.CST = ipi50;
    i.IPI.cEnq = "999";
    i.IPI.vBC = Currency(100);
    i.IPI.pIPI = Currency(10);
    i.IPI.vIPI = Currency(10);
    // The destination state's share: 18% less 12% on a base of 100 is 6, and with pICMSInterPart
    // at 100 it goes there whole.
    i.ICMSUFDest.vBCUFDest = Currency(100);
    i.ICMSUFDest.pICMSUFDest = Currency(18);
    i.ICMSUFDest.pICMSInter = Currency(12);
    i.ICMSUFDest.pICMSInterPart = Currency(100);
    i.ICMSUFDest.vICMSUFDest = Currency(6);
    nfe.Det[1].infAdProd = "ITEM COM OBSERVACAO";
    nfe.Total.ICMSTot.vIPI = Currency(10);
    nfe.Total.ICMSTot.vFrete = C(3.33);
    nfe.Transp.modFrete = mfContaDestinatario;
    nfe.Transp.Transporta.CNPJCPF = "55666777000188";
    nfe.Transp.Transporta.xNome = "TRANSPORTES RAPIDOS";
    nfe.Transp.Transporta.UF = "SP";
    nfe.Transp.veicTransp.placa = "ABC1D23";
    nfe.Transp.veicTransp.UF = "SP";
    auto &vol = nfe.Transp.Vol.New();
    vol.qVol = 3;
    vol.esp = "CAIXA";
    vol.pesoL = C(12.5);
    vol.pesoB = C(13.25);
    // Two seals in one volume, so that a list nested inside a list is covered with more than one
    // entry.
    vol.Lacres.New().nLacre = "LACRE-1";
    vol.Lacres.New().nLacre = "LACRE-2";
    nfe.Cobr.Fat.nFat = "FAT-9";
    nfe.Cobr.Fat.vOrig = C(36.4);
    nfe.Cobr.Fat.vLiq = C(36.4);
    auto &dup = nfe.Cobr.Dup.New();
    dup.nDup = "001";
    dup.dVenc = CodificarDataHora(2027, 1, 14);
    dup.vDup = C(36.4);
    // Drops the cash and card payments inherited from PreencherNFCe. The change is a field beside
    // the entries and is zeroed on its own below, since a single payment of 36.40 leaves none.
    nfe.pag.Clear();
    auto &prazo = nfe.pag.Add();
    prazo.indPag = ipPrazo;
    prazo.tPag = fpBoletoBancario;
    prazo.vPag = C(36.4);
    nfe.pag.vTroco = Currency(0);
    nfe.InfAdic.infAdFisco = "FISCO";
    nfe.compra.xPed = "PEDIDO 42";
    nfe.exporta.UFembarq = "SP";
    nfe.exporta.xLocEmbarq = "SANTOS";
    Assinar(nfe);
}

class NFeRIdaEVolta : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so a test does not depend on the mode an earlier one
    // left. The setting decides how the machine or the state supplies a zone for dates.
    void SetUp() override { ConfiguracaoFusoHorario().SetModoDeteccao(tzPCN); }
};

} // namespace

// Crosses the two CRT values with and without an identified consumer, and has signed and unsigned
// notes under both. An unsigned note must also come back the same.
TEST_F(NFeRIdaEVolta, NfceAsTheTillWritesIt) {
    struct Caso {
        TpcnCRT crt;
        std::string cpf;
        bool assinada;
    } casos[] = {{crtSimplesNacional, "12345678909", true},
                 {crtSimplesNacional, "", false},
                 {crtRegimeNormal, "12345678909", false},
                 {crtRegimeNormal, "", true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.cpf + (c.assinada ? " assinada" : ""));
        TNFe nfe;
        PreencherNFCe(nfe, c.crt, c.cpf);
        if (c.assinada)
            Assinar(nfe);
        ConfirmarIdaEVolta(nfe);
    }
}

TEST_F(NFeRIdaEVolta, ContingencyNfce) {
    TNFe nfe;
    PreencherNFCe(nfe, crtSimplesNacional, "");
    nfe.Ide.tpEmis = teOffLine;
    // One minute before the issue time that PreencherNFCe sets, so the two date-times cannot be
    // swapped unnoticed.
    nfe.Ide.dhCont = CodificarDataHora(2026, 12, 14, 10, 29, 0);
    nfe.Ide.xJust = "SEM COMUNICACAO COM A SEFAZ";
    // Replaces the fixed code with zero. Whatever the first text holds for it, the model read back
    // has to write the same again.
    nfe.Ide.cNF = 0;
    Assinar(nfe);
    ConfirmarIdaEVolta(nfe);
}

TEST_F(NFeRIdaEVolta, EveryTaxSituation) {
    using P = std::function<void(TImposto &)>;
    // Returns a function that fills in more amounts than any one situation needs, leaving the
    // writer to choose by CST. The code is captured by value because the function is stored in
    // casos and runs long after this call has returned.
    auto icms = [](TpcnCSTIcms cst) -> P {
        return [cst](TImposto &i) {
            TICMS &c = i.ICMS;
            c.CST = cst;
            c.vBC = Currency(100);
            c.pICMS = Currency(18);
            c.vICMS = Currency(18);
            c.pRedBC = Currency(10);
            c.vBCST = Currency(120);
            c.pICMSST = Currency(18);
            // 18% of 120 is 21.60, less the 18.00 of vICMS.
            c.vICMSST = C(3.6);
            c.vBCSTRet = Currency(50);
            c.vICMSSTRet = Currency(9);
            c.UFST = "SP";
            c.pBCOp = Currency(50);
        };
    };
    // The counterpart for CSOSN codes. It adds the credit fields pCredSN and vCredICMSSN and
    // leaves CST as the item helper set it.
    auto sn = [](TpcnCSOSNIcms csosn) -> P {
        return [csosn](TImposto &i) {
            TICMS &c = i.ICMS;
            c.CSOSN = csosn;
            c.pCredSN = Currency(2);
            c.vCredICMSSN = C(0.5);
            c.vBCST = Currency(120);
            c.pICMSST = Currency(18);
            c.vICMSST = C(3.6);
            c.vBCSTRet = Currency(50);
            c.vICMSSTRet = Currency(9);
            c.vBC = Currency(100);
            c.pICMS = Currency(18);
            c.vICMS = Currency(18);
        };
    };
    struct Caso {
        const char *nome;
        TpcnCRT crt;
        int modelo;
        P preparar;
    };
    std::vector<Caso> casos;
    // These run with crtRegimeNormal and the CSOSN list below with crtSimplesNacional, so that
    // each code is tried under the regime that goes with its table.
    for (TpcnCSTIcms cst : {cst00, cst10, cst20, cst30, cst40, cst41, cst50, cst51, cst60, cst70, cst90,
                            cstPart10, cstPart90, cstRep41, cstRep60})
        casos.push_back({"icms", crtRegimeNormal, 65, icms(cst)});
    for (TpcnCSOSNIcms csosn :
         {csosn101, csosn102, csosn103, csosn300, csosn400, csosn201, csosn202, csosn203, csosn500, csosn900})
        casos.push_back({"simples", crtSimplesNacional, 65, sn(csosn)});
    // Charged by rate on a base: 1.65% and 7.6% of 100.
    casos.push_back({"pis01", crtSimplesNacional, 65, [](TImposto &i) {
                         i.PIS.CST = pis01;
                         i.PIS.vBC = Currency(100);
                         i.PIS.pPIS = C(1.65);
                         i.PIS.vPIS = C(1.65);
                         i.COFINS.CST = cof01;
                         i.COFINS.vBC = Currency(100);
                         i.COFINS.pCOFINS = C(7.6);
                         i.COFINS.vCOFINS = C(7.6);
                     }});
    // Charged by quantity instead: 2 units at 0.50 make 1.00.
    casos.push_back({"pis03", crtSimplesNacional, 65, [](TImposto &i) {
                         i.PIS.CST = pis03;
                         i.PIS.qBCProd = Currency(2);
                         i.PIS.vAliqProd = C(0.5);
                         i.PIS.vPIS = Currency(1);
                         i.COFINS.CST = cof03;
                         i.COFINS.qBCProd = Currency(2);
                         i.COFINS.vAliqProd = C(0.5);
                         i.COFINS.vCOFINS = Currency(1);
                     }});
    casos.push_back({"pis07", crtSimplesNacional, 65, [](TImposto &i) {
                         i.PIS.CST = pis07;
                         i.COFINS.CST = cof07;
                     }});
    // The two substitution groups take different forms on purpose of coverage: PISST by rate, 1%
    // of 10 is 0.10, and COFINSST by quantity, 3 units at 1.00.
    casos.push_back({"pisst", crtSimplesNacional, 65, [](TImposto &i) {
                         i.PIS.CST = pis99;
                         i.COFINS.CST = cof99;
                         i.PISST.vBc = Currency(10);
                         i.PISST.pPis = Currency(1);
                         i.PISST.vPIS = C(0.1);
                         i.PISST.indSomaPISST = ispPISSTCompoe;
                         i.COFINSST.qBCProd = Currency(3);
                         i.COFINSST.vAliqProd = Currency(1);
                         i.COFINSST.vCOFINS = Currency(3);
                     }});
    casos.push_back({"ipi50", crtRegimeNormal, 55, [](TImposto &i) {
                         i.IPI.CST = ipi50;
                         i.IPI.vBC = Currency(100);
                         i.IPI.pIPI = Currency(10);
                         i.IPI.vIPI = Currency(10);
                     }});
    // The same situation as the case before, but charged per unit: 2 at 1.00. No base or rate is
    // set, so the amounts must show which form to write.
    casos.push_back({"ipi50 unidade", crtRegimeNormal, 55, [](TImposto &i) {
                         i.IPI.CST = ipi50;
                         i.IPI.qUnid = Currency(2);
                         i.IPI.vUnid = Currency(1);
                         i.IPI.vIPI = Currency(2);
                     }});
    casos.push_back({"ipi01", crtRegimeNormal, 55, [](TImposto &i) { i.IPI.CST = ipi01; }});
    for (const auto &c : casos) {
        // The position is added because many cases share the name "icms" or "simples". It comes
        // from the element's address, which works because c is a reference into the vector and not
        // a copy.
        SCOPED_TRACE(std::string(c.nome) + " " + std::to_string(&c - casos.data()));
        TNFe nfe;
        // The model 55 cases get an identified dest, whose address is filled in below; the others
        // go without one.
        PreencherNFCe(nfe, c.crt, c.modelo == 55 ? "12345678909" : "");
        if (c.modelo == 55) {
            nfe.Ide.modelo = 55;
            nfe.Ide.tpImp = tiRetrato;
            TenderDest &a = nfe.Dest.EnderDest;
            a.xLgr = "RUA DAS FLORES";
            a.nro = "10";
            a.xBairro = "CENTRO";
            a.cMun = 3550308;
            a.xMun = "SAO PAULO";
            a.UF = "SP";
        }
        // Both items receive the same tax, so the reader has to keep the groups of one item apart
        // from those of the next.
        for (size_t i = 0; i < nfe.Det.Count(); ++i)
            c.preparar(nfe.Det[i].Imposto);
        Assinar(nfe);
        ConfirmarIdaEVolta(nfe);
    }
}

TEST_F(NFeRIdaEVolta, NfeWithTransportBillingAndDelivery) {
    TNFe nfe;
    PreencherNFe55(nfe);
    ConfirmarIdaEVolta(nfe);
}

// The file's own text is not compared with what the writer makes of it, since another program may
// format the same note differently. The comparison starts from the first text written here, which
// must then be stable.
TEST_F(NFeRIdaEVolta, NotesOfAnotherProgramWriteAgainTheSame) {
    for (const char *arquivo : {"nfer-nfce-online.xml", "nfer-nfce-contingencia.xml", "nfer-nfeproc.xml"}) {
        SCOPED_TRACE(arquivo);
        TNFe nfe;
        Carregar(nfe, LerArquivo(arquivo));
        const std::string escrita = Escrever(nfe);
        TNFe outra;
        Carregar(outra, escrita);
        EXPECT_EQ(Escrever(outra), escrita);
        // The models are compared as well, because equal texts would not show a value that the
        // first writing had already dropped.
        EXPECT_EQ(outra.Det.Count(), nfe.Det.Count());
        EXPECT_EQ(outra.Ide.dhCont, nfe.Ide.dhCont);
        EXPECT_EQ(outra.Ide.xJust, nfe.Ide.xJust);
    }
}

TEST_F(NFeRIdaEVolta, NfeWithProductSpecificGroups) {
    TNFe nfe;
    PreencherNFe55(nfe);
    TProd &p = nfe.Det[0].Prod;
    // Import and export groups go on the first item, medicine and fuel on the second. DI also
    // holds adi, a list inside a list.
    auto &di = p.DI.New();
    di.nDi = "2612345678";
    di.dDi = CodificarDataHora(2026, 11, 3);
    di.xLocDesemb = "SANTOS";
    di.UFDesemb = "SP";
    di.dDesemb = CodificarDataHora(2026, 11, 5);
    di.tpViaTransp = tvMaritima;
    di.vAFRMM = C(12.34);
    di.tpIntermedio = tiContaPropria;
    di.cExportador = "EXP-1";
    auto &adi = di.adi.New();
    adi.nAdicao = 1;
    adi.nSeqAdi = 1;
    adi.cFabricante = "FAB-1";
    auto &exp = p.detExport.New();
    exp.nDraw = "20260000001";
    exp.nRE = "123456789012";
    exp.chNFe = "35261211222333000181550010000000011000000010";
    exp.qExport = C(2);
    // The same item that comb is taken from below, so med and comb share one product.
    TProd &p2 = nfe.Det[1].Prod;
    auto &med = p2.med.New();
    med.cProdANVISA = "1234567890123";
    med.vPMC = C(19.9);
    auto &comb = nfe.Det[1].Prod.comb;
    comb.cProdANP = 210203001;
    comb.descANP = "GLP";
    comb.pGLP = C(50);
    comb.UFcons = "SP";
    auto &proc = nfe.InfAdic.procRef.New();
    proc.nProc = "PROC-1";
    proc.indProc = ipSEFAZ;
    auto &fisco = nfe.InfAdic.obsFisco.New();
    fisco.xCampo = "Regime";
    fisco.xTexto = "ESPECIAL";
    ConfirmarIdaEVolta(nfe);
}

namespace {

// Changes the first occurrence only. A missing pattern is reported, so a changed data file cannot
// turn a test into one that checks nothing. EXPECT is used because ASSERT needs a function that
// returns nothing.
std::string Trocar(std::string texto, const std::string &de, const std::string &para) {
    const size_t p = texto.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    if (p != std::string::npos)
        texto.replace(p, de.size(), para);
    return texto;
}

// The machine's time zone for the life of a test.
class FusoDaMaquina {
public:
    explicit FusoDaMaquina(const char *tz) {
        if (const char *atual = getenv("TZ"))
            antes_ = atual;
        setenv("TZ", tz, 1);
        // Makes the C library take up the new TZ; changing the variable alone may not be noticed.
        tzset();
    }
    ~FusoDaMaquina() {
        if (antes_)
            setenv("TZ", antes_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all. That differs from a TZ set to an empty text, and the
    // destructor removes the variable in one case and restores it in the other.
    std::optional<std::string> antes_;
};

} // namespace

// A signed note whose attributes begin on the next line (any XML white space after the tag's name)
// reads as the same note written on one line.
TEST_F(NFeRIdaEVolta, StartTagFollowedByAnyWhiteSpace) {
    for (const char *arquivo : {"nfer-nfce-online.xml", "nfer-nfce-contingencia.xml", "nfer-nfeproc.xml"}) {
        for (const char *espaco : {"\n", "\t", "\r\n  ", " \t"}) {
            SCOPED_TRACE(std::string(arquivo) + " [" + espaco + "]");
            const std::string original = LerArquivo(arquivo);
            TNFe esperada;
            Carregar(esperada, original);
            TNFe nfe;
            // Just the space after the tag's name changes, so any difference from esperada comes
            // from how the start tag is recognised.
            Carregar(nfe, Trocar(original, "<infNFe versao=", std::string("<infNFe") + espaco + "versao="));
            EXPECT_EQ(nfe.infNFe.ID, esperada.infNFe.ID);
            EXPECT_EQ(nfe.Ide.nNF, esperada.Ide.nNF);
            EXPECT_EQ(nfe.Det.Count(), esperada.Det.Count());
            // Comparing the full output covers the fields not checked one by one above.
            EXPECT_EQ(Escrever(nfe), Escrever(esperada));
        }
    }
}

// Date-times keep the offset they were read with, whatever zone the machine is in.
TEST_F(NFeRIdaEVolta, DateTimesKeepTheirUtcOffset) {
    std::string xml = LerArquivo("nfer-nfce-contingencia.xml");
    xml = Trocar(xml, "<dhEmi>2026-12-10T15:30:00-03:00", "<dhEmi>2026-12-10T15:30:00-04:00");
    // The same instant as before, 18:29:41 UTC, written with another offset. As dhEmi now uses
    // -04:00, one note carries two offsets, and keeping a single one per note would fail.
    xml = Trocar(xml, "<dhCont>2026-12-10T15:29:41-03:00", "<dhCont>2026-12-10T16:29:41-02:00");
    std::string nfe55 = LerArquivo("nfer-nfce-online.xml");
    // The second text becomes a model 55 note with a dhSaiEnt added, which covers a third date
    // field and an offset east of UTC.
    nfe55 = Trocar(nfe55, "<mod>65</mod>", "<mod>55</mod>");
    nfe55 = Trocar(nfe55, "<dhEmi>2026-12-10T14:05:09-03:00</dhEmi>",
                   "<dhEmi>2026-12-10T14:05:09-05:00</dhEmi><dhSaiEnt>2026-12-11T08:00:00+01:00</dhSaiEnt>");
    // Neither zone has any of the offsets put into the texts, so a correct result cannot come from
    // the machine by accident.
    for (const char *tz : {"UTC", "America/Sao_Paulo"}) {
        for (const auto modo : {tzSistema, tzPCN}) {
            SCOPED_TRACE(std::string(tz) + (modo == tzSistema ? " system" : " state"));
            // Created inside the loop, so each combination restores TZ before the next one begins.
            // It has to be in place before anything is read or written.
            FusoDaMaquina fuso(tz);
            ConfiguracaoFusoHorario().SetModoDeteccao(modo);
            TNFe nfce;
            Carregar(nfce, xml);
            const std::string escrita = Escrever(nfce);
            EXPECT_NE(escrita.find("<dhEmi>2026-12-10T15:30:00-04:00</dhEmi>"), std::string::npos);
            EXPECT_NE(escrita.find("<dhCont>2026-12-10T16:29:41-02:00</dhCont>"), std::string::npos);
            TNFe nfe;
            Carregar(nfe, nfe55);
            const std::string escrita55 = Escrever(nfe);
            EXPECT_NE(escrita55.find("<dhEmi>2026-12-10T14:05:09-05:00</dhEmi>"), std::string::npos);
            EXPECT_NE(escrita55.find("<dhSaiEnt>2026-12-11T08:00:00+01:00</dhSaiEnt>"), std::string::npos);
        }
    }
    // The mode outlives this test and is not covered by FusoDaMaquina. SetUp resets it for this
    // fixture only, so tests outside it depend on this line.
    ConfiguracaoFusoHorario().SetModoDeteccao(tzPCN);
}
