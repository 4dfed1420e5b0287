/*
 * Checks the in-memory NF-e model: the defaults of a new note, item and payment, the storage of a
 * filled sale, and the ownership of items in its collections. New and Add both append an item and
 * hand back a reference to it, which the caller then fills in place. PreencherVenda builds a
 * two-item sale used by the value test and again by the destruction test. Contado counts live
 * objects, so that TFscCollection can be checked for leaks and for references that stay good while
 * the list grows.
 */
#include "fiscal/nfe/NFe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace zv::nfe;
namespace base = zv::base;

TEST(NFe, VersaoDoLeiaute) {
    struct Case {
        double gravada;
        double lida;
        const char *atributo;
    };
    // The first row reads the default without calling the setter. A negative version is stored as
    // asked but read as 2.0. The attribute text has two decimals, so 3.1 becomes "3.10".
    const Case cases[] = {
        {0, 2.0, "versao=\"2.00\""},   {-1, 2.0, "versao=\"2.00\""}, {4, 4.0, "versao=\"4.00\""},
        {3.1, 3.1, "versao=\"3.10\""}, {2, 2.0, "versao=\"2.00\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gravada);
        TNFe nfe;
        // Zero marks the row in which the setter is not called at all.
        if (c.gravada != 0)
            nfe.infNFe.Versao(c.gravada);
        EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), c.lida);
        EXPECT_EQ(nfe.infNFe.VersaoStr(), c.atributo);
    }
}

TEST(NFe, ModeloNovoTemOsPadroes) {
    TNFe nfe;
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
    // The pickup and delivery addresses start blank, unlike those of issuer and recipient, which
    // start with the country filled in.
    EXPECT_EQ(nfe.Retirada.cPais, 0);
    EXPECT_EQ(nfe.Retirada.xPais, "");
    EXPECT_EQ(nfe.Entrega.cPais, 0);
    EXPECT_EQ(nfe.Entrega.xPais, "");
    EXPECT_EQ(nfe.Emit.CRT, base::crtRegimeNormal);
    EXPECT_EQ(nfe.Ide.tpAmb, base::taProducao);
    EXPECT_EQ(nfe.Ide.tpEmis, base::teNormal);
    EXPECT_EQ(nfe.Ide.tpNF, base::tnEntrada);
    EXPECT_EQ(nfe.Ide.indPag, base::ipVista);
    EXPECT_EQ(nfe.Ide.finNFe, fnNormal);
    EXPECT_EQ(nfe.Ide.indIntermed, iiSemOperacao);
    EXPECT_EQ(nfe.Ide.dEmi, 0);
    EXPECT_EQ(nfe.Dest.indIEDest, base::inContribuinte);
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, base::RTISSMicroempresaMunicipal);
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency());
    EXPECT_EQ(nfe.Transp.modFrete, mfContaEmitente);
    EXPECT_EQ(nfe.pag.vTroco, Currency());
    EXPECT_EQ(nfe.infNFe.ID, "");
    // Counts are not negative, so a sum of 0 proves that each of these lists is empty. A failure
    // shows the sum but not which list caused it.
    EXPECT_EQ(nfe.Ide.NFref.Count() + nfe.autXML.Count() + nfe.Det.Count() + nfe.pag.Count() +
                  nfe.Transp.Vol.Count() + nfe.Transp.Reboque.Count() + nfe.Cobr.Dup.Count() +
                  nfe.InfAdic.obsCont.Count() + nfe.InfAdic.obsFisco.Count() + nfe.InfAdic.procRef.Count() +
                  nfe.cana.fordia.Count() + nfe.cana.deduc.Count(),
              0);
}

TEST(NFe, ItemNovoTemOsPadroes) {
    TNFe nfe;
    auto &det = nfe.Det.New();
    const TProd &p = det.Prod;
    EXPECT_EQ(p.indEscala, ieNenhum);
    EXPECT_EQ(p.IndTot, base::itSomaTotalNFe);
    EXPECT_EQ(p.NVE.Count() + p.DI.Count() + p.detExport.Count() + p.rastro.Count() + p.med.Count() +
                  p.arma.Count(),
              0);
    EXPECT_EQ(p.comb.encerrante.vEncFin, Currency());
    EXPECT_EQ(p.comb.ICMSCons.UFcons, "");
    EXPECT_EQ(p.comb.CIDE.vCIDE, Currency());
    EXPECT_EQ(p.veicProd.tpOP, toVendaConcessionaria);

    // Taxes nobody filled: every record exists at its first members and zero values.
    const TImposto &i = det.Imposto;
    EXPECT_EQ(i.ICMS.orig, base::oeNacional);
    // cst00 is a real code as well as the starting value, so CST alone cannot show whether the tax
    // was filled. CSOSN starts at a blank member instead.
    EXPECT_EQ(i.ICMS.CST, base::cst00);
    EXPECT_EQ(i.ICMS.CSOSN, base::csosnVazio);
    EXPECT_EQ(i.ICMS.modBC, base::dbiMargemValorAgregado);
    EXPECT_EQ(i.ICMS.modBCST, base::dbisPrecoTabelado);
    EXPECT_EQ(i.ICMS.motDesICMSST, base::mdiTaxi);
    EXPECT_EQ(i.ICMS.vBC, Currency());
    EXPECT_EQ(i.IPI.CST, base::ipi00);
    EXPECT_EQ(i.PIS.CST, base::pis01);
    EXPECT_EQ(i.COFINS.CST, base::cof01);
    EXPECT_EQ(i.PISST.indSomaPISST, base::ispNenhum);
    EXPECT_EQ(i.COFINSST.indSomaCOFINSST, base::iscNenhum);
    EXPECT_EQ(i.ISSQN.cSitTrib, base::ISSQNcSitTribVazio);
    EXPECT_EQ(i.ISSQN.indISSRet, base::iirSim);
    EXPECT_EQ(i.ISSQN.indISS, base::iiExigivel);
    EXPECT_EQ(i.ISSQN.indIncentivo, base::iiSim);
    EXPECT_EQ(i.ICMSUFDest.vICMSUFRemet, Currency());

    // The same through Add, which the sale screen uses.
    auto &outro = nfe.Det.Add();
    EXPECT_EQ(outro.Prod.indEscala, ieNenhum);
    // One item came from New and one from Add, so the count of 2 shows that both append to the
    // same list.
    EXPECT_EQ(nfe.Det.Count(), 2);
}

TEST(NFe, PagamentoNovoTemOsPadroes) {
    TNFe nfe;
    // Both payments are created before the loop body runs, so the first pointer has to survive the
    // second append.
    for (auto *pag : {&nfe.pag.New(), &nfe.pag.Add()}) {
        EXPECT_EQ(pag->indPag, base::ipNenhum);
        EXPECT_EQ(pag->tPag, base::fpDinheiro);
        EXPECT_EQ(pag->tpIntegra, base::tiNaoInformado);
        // Compared as a number because the starting value is 255 and not 0.
        EXPECT_EQ(static_cast<int>(pag->tBand), 255);
        EXPECT_EQ(pag->vPag, Currency());
    }
    EXPECT_EQ(nfe.InfAdic.procRef.New().indProc, base::ipSEFAZ);
}

namespace {

// A sale of two items the way the sale screen fills a note.
void PreencherVenda(TNFe &nfe) {
    // Expects a new note. The items and the payment are appended, so a second call on the same
    // note would leave four items and two payments.
    nfe.infNFe.Versao(4);
    nfe.Ide.cUF = 35;
    nfe.Ide.modelo = 65;
    nfe.Ide.serie = 1;
    nfe.Ide.nNF = 123;
    // The fraction shows that dEmi keeps more than whole numbers. A half is exact in binary, so
    // the later equality check needs no tolerance.
    nfe.Ide.dEmi = 46000.5;
    nfe.Ide.tpNF = base::tnSaida;
    nfe.Ide.tpAmb = base::taHomologacao;
    nfe.Ide.indFinal = base::cfConsumidorFinal;
    nfe.Ide.indPres = base::pcPresencial;
    nfe.Emit.CNPJCPF = "11222333000181";
    nfe.Emit.EnderEmit.xMun = "São Paulo";
    nfe.Emit.CRT = base::crtSimplesNacional;

    auto &d1 = nfe.Det.Add();
    d1.Prod.nItem = 1;
    d1.Prod.cProd = "789";
    d1.Prod.xProd = "ARROZ 5KG";
    d1.Prod.qCom = Currency::FromDouble(1.2345);
    // Unit prices are plain doubles because they need more than the four decimals Currency prints:
    // this one has ten, and the next is as small as 0.0000000001.
    d1.Prod.vUnCom = 12.1234567891;
    d1.Prod.vUnTrib = 0.0000000001;
    d1.Prod.vProd = Currency::FromDouble(14.97);
    d1.Imposto.vTotTrib = Currency::FromDouble(3.21);
    // Item 1 is classified by CSOSN and item 2 by CST, so the two fields can be seen not to
    // disturb each other.
    d1.Imposto.ICMS.CSOSN = base::csosn102;
    d1.Imposto.PIS.CST = base::pis49;
    d1.Imposto.COFINS.CST = base::cof49;

    auto &d2 = nfe.Det.Add();
    d2.Prod.nItem = 2;
    d2.Prod.xProd = "FEIJÃO";
    d2.Imposto.ICMS.CST = base::cst20;
    d2.Imposto.ICMS.modBC = base::dbiValorOperacao;
    // The figures agree: 18 percent of 10.00 is 1.80.
    d2.Imposto.ICMS.vBC = Currency::FromDouble(10);
    d2.Imposto.ICMS.pICMS = Currency::FromDouble(18);
    d2.Imposto.ICMS.vICMS = Currency::FromDouble(1.8);
    d2.Imposto.PIS.vPIS = Currency::FromDouble(0.0165);
    d2.Imposto.COFINS.vCOFINS = Currency::FromDouble(0.076);
    // New returns the item itself, so nested lists can be filled in one chain; here an adi entry
    // is created inside a new DI.
    d2.Prod.rastro.New().nLote = "L1";
    d2.Prod.DI.New().adi.New().nAdicao = 7;

    nfe.Total.ICMSTot.vNF = Currency::FromDouble(24.97);
    auto &pag = nfe.pag.Add();
    pag.tPag = base::fpCartaoCredito;
    pag.vPag = Currency::FromDouble(30);
    pag.tBand = base::bcMasterCard;
    // The change is the 30.00 paid minus the note total of 24.97, which gives 5.03. Both are set
    // by hand, as the model is not asked to calculate them.
    nfe.pag.vTroco = Currency::FromDouble(5.03);
    nfe.InfAdic.infCpl = "Volte sempre";
    nfe.infRespTec.idCSRT = 1;
    nfe.infNFeSupl.qrCode = "https://qr?p=1";
}

} // namespace

TEST(NFe, ModeloPreenchidoGuardaOsValores) {
    TNFe nfe;
    PreencherVenda(nfe);
    ASSERT_EQ(nfe.Det.Count(), 2);
    // The two ways of reaching an item are both used: Items gives something to dereference, while
    // the brackets give the item directly.
    const auto &d1 = *nfe.Det.Items(0);
    const auto &d2 = nfe.Det[1];
    EXPECT_EQ(d1.Prod.xProd, "ARROZ 5KG");
    EXPECT_EQ(d1.Prod.qCom.ToString(), "1.2345");
    // Exact comparison is intended: the double must come back without rounding.
    EXPECT_EQ(d1.Prod.vUnCom, 12.1234567891);
    EXPECT_EQ(d1.Prod.vUnTrib, 0.0000000001);
    EXPECT_EQ(d1.Imposto.ICMS.CSOSN, base::csosn102);
    // Setting CSOSN left CST at its starting value.
    EXPECT_EQ(d1.Imposto.ICMS.CST, base::cst00);
    EXPECT_EQ(d1.Imposto.PIS.CST, base::pis49);
    EXPECT_EQ(d2.Prod.nItem, 2);
    EXPECT_EQ(d2.Imposto.ICMS.CST, base::cst20);
    EXPECT_EQ(d2.Imposto.ICMS.vICMS.ToString(), "1.8000");
    EXPECT_EQ(d2.Imposto.PIS.vPIS.ToString(), "0.0165");
    EXPECT_EQ(d2.Imposto.COFINS.vCOFINS.ToString(), "0.0760");
    EXPECT_EQ(d2.Prod.rastro[0].nLote, "L1");
    EXPECT_EQ(d2.Prod.DI[0].adi[0].nAdicao, 7);
    EXPECT_EQ(nfe.pag[0].tBand, base::bcMasterCard);
    EXPECT_EQ(nfe.pag.vTroco.ToString(), "5.0300");
    EXPECT_EQ(nfe.Ide.dEmi, 46000.5);
    EXPECT_EQ(nfe.Emit.EnderEmit.xMun, "São Paulo");
    EXPECT_EQ(nfe.infNFe.VersaoStr(), "versao=\"4.00\"");

    // The item sum over the collection, as the writer and the printing walk it.
    Currency soma;
    // Iterating yields pointers to the items, hence the arrow. Item 2 never received a vProd and
    // adds zero, so the sum equals item 1's 14.97.
    for (const auto &det : nfe.Det)
        soma += det->Prod.vProd;
    EXPECT_EQ(soma.ToString(), "14.9700");

    nfe.Det.Clear();
    nfe.pag.Clear();
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.pag.Count(), 0);
    // Clearing the payments keeps the change, which is the collection's own value.
    EXPECT_EQ(nfe.pag.vTroco.ToString(), "5.0300");
}

namespace {
// Counts constructions up and destructions down. The implicit copy constructor does not count, so
// a list that copied its items would end below the expected number. The counter is static and must
// be back at 0 when the test ends.
struct Contado {
    static inline int vivos = 0;
    int id = 0;
    Contado() { ++vivos; }
    ~Contado() { --vivos; }
};
} // namespace

TEST(NFe, ColecoesSaoDonasDosItens) {
    {
        TFscCollection<Contado> lista;
        auto &primeiro = lista.New();
        primeiro.id = 1;
        // Adds ids 2 to 100, which makes 100 items and gives the list plenty of reasons to move
        // its storage.
        for (int i = 2; i <= 100; ++i)
            lista.New().id = i;
        // References survive the list's growth.
        EXPECT_EQ(primeiro.id, 1);
        EXPECT_EQ(&lista[0], &primeiro);
        EXPECT_EQ(Contado::vivos, 100);

        // Deleting destroys the item at once, so primeiro must not be used from here on. The
        // others shift down and id 2 is now at index 0.
        lista.Delete(0);
        EXPECT_EQ(Contado::vivos, 99);
        EXPECT_EQ(lista[0].id, 2);
        auto avulso = std::make_unique<Contado>();
        avulso->id = 500;
        // Ownership passes to the list. The new item lands at index 1, between ids 2 and 3, and
        // brings the count back to 100.
        lista.Insert(1, std::move(avulso));
        EXPECT_EQ(lista[1].id, 500);
        // Add returns the index of the new item: with 100 items present that is 100, and the list
        // then holds 101.
        EXPECT_EQ(lista.Add(std::make_unique<Contado>()), 100u);
        EXPECT_EQ(Contado::vivos, 101);

        // Valid indexes now run from 0 to 100, so 101 is the first one past the end. Both refusals
        // must leave the list untouched.
        EXPECT_THROW(lista.Items(101), std::out_of_range);
        EXPECT_THROW(lista.Items(-1), std::out_of_range);
        EXPECT_EQ(Contado::vivos, 101);

        lista.Clear();
        EXPECT_EQ(Contado::vivos, 0);
        // These two stay in the list so that its destructor, at the end of the block, has
        // something to release.
        lista.New();
        lista.New();
    }
    EXPECT_EQ(Contado::vivos, 0);

    // Destroying a model with nested collections releases everything (checked by the sanitizer builds).
    auto nfe = std::make_unique<TNFe>();
    PreencherVenda(*nfe);
    // Adds further nested lists, seals inside a volume and a referenced document, to those the
    // sale already has.
    nfe->Transp.Vol.New().Lacres.New().nLacre = "S1";
    nfe->Ide.NFref.New().RefECF.nCOO = "12";
    nfe.reset();
}
