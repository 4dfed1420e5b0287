/*
 * Checks the in-memory model of a CF-e with no XML or library involved: what its setters keep,
 * what its two levels of clearing wipe, which defaults a new document has and how its lists own
 * their items. Each test builds its own objects, so the tests share no state and may run in any
 * order. Within a test the order counts, since later expectations rest on values left by earlier
 * calls.
 */
#include "fiscal/sat/CFe.h"

#include <gtest/gtest.h>

using namespace zv::sat;
using zv::base::Currency;

TEST(CFeModelo, DataEHoraSaoDuasVistasDoMesmoInstante) {
    Tide ide;
    ide.dEmi(45000.75); // a date carrying a time: only its date counts
    ide.hEmi(0.5);
    EXPECT_DOUBLE_EQ(ide.dEmi(), 45000);
    EXPECT_DOUBLE_EQ(ide.hEmi(), 0.5);
    ide.dEmi(45100.25);
    EXPECT_DOUBLE_EQ(ide.dEmi(), 45100);
    EXPECT_DOUBLE_EQ(ide.hEmi(), 0.5);
    // Each setter takes only its own half of the value: 44000.125 gives the time 0.125, and the
    // day 44000 is dropped, so the date stays 45100.
    ide.hEmi(44000.125); // a time carrying a date keeps the earlier date
    EXPECT_DOUBLE_EQ(ide.dEmi(), 45100);
    EXPECT_DOUBLE_EQ(ide.hEmi(), 0.125);
}

TEST(CFeModelo, ClearSessaoGuardaEmitenteCaixaESoftwareHouse) {
    TCFe cfe;
    // Every field checked below first gets a value other than its default, otherwise a clear that
    // skipped it would go unnoticed.
    cfe.infCFe.versaoDadosEnt = Currency::FromRaw(800);
    cfe.ide.numeroCaixa = 7;
    cfe.ide.signAC = "SGR-SAT";
    cfe.ide.CNPJ = "16716114000172";
    cfe.ide.cUF = 35;
    cfe.ide.nCFe = 123;
    cfe.ide.cNF = 55;
    cfe.ide.dEmi(45000);
    cfe.ide.hEmi(0.5);
    cfe.ide.assinaturaQRCODE = "q";
    cfe.Emit.CNPJ = "11111111111111";
    cfe.Emit.EnderEmit.xLgr = "Rua A";
    cfe.Dest.CNPJCPF = "12345678909";
    cfe.Det.New().nItem = 1;
    cfe.Pagto.New().vMP = Currency(10);
    cfe.Pagto.vTroco = Currency(2);
    cfe.Total.vCFe = Currency(8);
    cfe.Total.ISSQNtot.vPIS = Currency(1);
    cfe.InfAdic.infCpl = "x";
    cfe.InfAdic.obsFisco.New().xCampo = "a";
    cfe.obsFisco.New().xCampo = "b";
    cfe.signature.DigestValue = "d";
    cfe.NomeArquivo = "f.xml";

    // Resets what belongs to one sale, nested groups and lists included, but keeps the layout
    // version, till, software house, state and issuer for the next sale.
    cfe.ClearSessao();

    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Currency::FromRaw(800));
    EXPECT_EQ(cfe.ide.numeroCaixa, 7);
    EXPECT_EQ(cfe.ide.signAC, "SGR-SAT");
    EXPECT_EQ(cfe.ide.CNPJ, "16716114000172");
    EXPECT_EQ(cfe.ide.cUF, 35);
    EXPECT_EQ(cfe.Emit.CNPJ, "11111111111111");
    EXPECT_EQ(cfe.Emit.EnderEmit.xLgr, "Rua A");
    EXPECT_EQ(cfe.ide.nCFe, 0);
    EXPECT_EQ(cfe.ide.cNF, 0);
    EXPECT_EQ(cfe.ide.dEmi(), 0);
    EXPECT_EQ(cfe.ide.hEmi(), 0);
    EXPECT_EQ(cfe.ide.assinaturaQRCODE, "");
    EXPECT_EQ(cfe.Dest.CNPJCPF, "");
    EXPECT_EQ(cfe.Det.Count(), 0);
    EXPECT_EQ(cfe.Pagto.Count(), 0);
    EXPECT_EQ(cfe.Pagto.vTroco, Currency());
    EXPECT_EQ(cfe.Total.vCFe, Currency());
    EXPECT_EQ(cfe.Total.ISSQNtot.vPIS, Currency());
    EXPECT_EQ(cfe.InfAdic.infCpl, "");
    EXPECT_EQ(cfe.InfAdic.obsFisco.Count(), 0);
    EXPECT_EQ(cfe.obsFisco.Count(), 0);
    EXPECT_EQ(cfe.signature.DigestValue, "");
    EXPECT_EQ(cfe.NomeArquivo, "");

    // The full clear also wipes what the session clear kept, the issuer's nested address included.
    cfe.Clear();
    EXPECT_EQ(cfe.ide.numeroCaixa, 0);
    EXPECT_EQ(cfe.Emit.CNPJ, "");
    EXPECT_EQ(cfe.Emit.EnderEmit.xLgr, "");
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Currency());
}

TEST(CFeModelo, PadroesDosGrupos) {
    TCFe cfe;
    EXPECT_EQ(cfe.ide.tpAmb, zv::base::taHomologacao);
    EXPECT_EQ(cfe.Emit.cRegTrib, zv::base::RTSimplesNacional);
    EXPECT_EQ(cfe.Emit.cRegTribISSQN, zv::base::RTISSNenhum);
    EXPECT_EQ(cfe.Emit.indRatISSQN, zv::base::irSim);
    EXPECT_TRUE(cfe.RetirarAcentos);
    EXPECT_TRUE(cfe.RetirarEspacos);
    EXPECT_FALSE(cfe.IdentarXML);
    EXPECT_EQ(cfe.TamanhoIdentacao, 3);
    EXPECT_TRUE(cfe.AjustarTagNro);
    auto &det = cfe.Det.New();
    EXPECT_EQ(det.Prod.indRegra, zv::base::irArredondamento);
    EXPECT_EQ(det.Imposto.ICMS.CST, zv::base::cst00);
    EXPECT_EQ(det.Imposto.ICMS.CSOSN, zv::base::csosnVazio);
    EXPECT_EQ(det.Imposto.PIS.CST, zv::base::pis01);
    EXPECT_EQ(det.Imposto.COFINS.CST, zv::base::cof01);
    EXPECT_EQ(det.Imposto.ISSQN.indIncFisc, zv::base::iiNao);
}

TEST(CFeModelo, ListasSaoDonasDosItens) {
    TCFe cfe;
    cfe.Pagto.New().vMP = Currency(1);
    cfe.Pagto.Add().vMP = Currency(2);
    EXPECT_EQ(cfe.Pagto.Count(), 2);
    auto novo = std::make_unique<TMPCollectionItem>();
    novo->vMP = Currency(3);
    // Replaces the item at index 0 and hands its ownership to the list; novo is empty after the
    // move.
    cfe.Pagto.Items(0, std::move(novo));
    EXPECT_EQ(cfe.Pagto[0].vMP, Currency(3));
    // With two items the valid indexes are 0 and 1, so 2 is the first one refused.
    EXPECT_THROW(cfe.Pagto.Items(2), std::out_of_range);
    // Four different values, so that two fields sharing storage or swapped would show.
    cfe.Total.ISSQNtot.vPIS = Currency(1);
    cfe.Total.ISSQNtot.vPISST = Currency(2);
    cfe.Total.ISSQNtot.vCOFINS = Currency(3);
    cfe.Total.ISSQNtot.vCOFINSST = Currency(4);
    EXPECT_EQ(cfe.Total.ISSQNtot.vPIS, Currency(1));
    EXPECT_EQ(cfe.Total.ISSQNtot.vPISST, Currency(2));
    EXPECT_EQ(cfe.Total.ISSQNtot.vCOFINS, Currency(3));
    EXPECT_EQ(cfe.Total.ISSQNtot.vCOFINSST, Currency(4));

    TLoteCFeCollection lote;
    lote.New().ide.nCFe = 5;
    EXPECT_EQ(lote[0].ide.nCFe, 5);
}
