/*
 * Supplies the sample receipt shared by the SAT tests, with small helpers to read fixture files
 * and count text. PreencherCFe writes every value by hand, totals included, and computes none of
 * them. The amounts agree with each other, so a change to an item has to be carried into the
 * taxes, totals and payments.
 */
#pragma once

// A CF-e as the sale screen fills it: two items (one a service under ISSQN), two payments and an
// identified consumer, with the values the equipment adds for the complete form.

#include "fiscal/sat/CFe.h"

#include <fstream>
#include <iterator>
#include <string>

namespace exemplo {

using zv::base::Currency;

// Takes text with a decimal point, as in "43.80", so an amount doesn't pass through a binary
// floating-point value.
inline Currency Valor(const char *texto) {
    bool ok = false;
    return Currency::FromString(texto, ok);
}

// Expects an empty TCFe: items, payments and notes are added with New, so a second call on the
// same object would double them while the totals stayed at 92.00.
inline void PreencherCFe(zv::sat::TCFe &cfe) {
    using namespace zv::base;
    cfe.infCFe.versao = Valor("0.08");
    cfe.infCFe.versaoDadosEnt = Valor("0.08");
    cfe.infCFe.versaoSB = 10000;
    // Repeats values set elsewhere: state 35, 2403 for March 2024, the issuer's CNPJ, model 59,
    // serial 900004019, number 000001 and final digit 7. Keep them in step.
    cfe.infCFe.ID = "35240311222333000181599000040190000010123457";

    auto &ide = cfe.ide;
    ide.cUF = 35;
    ide.cNF = 123457;
    ide.modelo = 59;
    ide.nserieSAT = 900004019;
    ide.nCFe = 1;
    ide.dEmi(45366);                                // 2024-03-15
    ide.hEmi((10 * 3600 + 20 * 60 + 30) / 86400.0); // 10:20:30
    ide.cDV = 7;
    ide.tpAmb = taHomologacao;
    ide.CNPJ = "16.716.114/0001-72";
    ide.signAC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
    ide.numeroCaixa = 1;

    auto &emit = cfe.Emit;
    emit.CNPJ = "11.222.333/0001-81";
    // The ampersand here, the angle brackets in the consumer's name and the doubled spaces in
    // other texts are part of the sample; tidying them changes what the tests exercise.
    emit.xNome = "Mercadinho São João & Filhos";
    emit.xFant = "Mercadinho  do João";
    emit.EnderEmit.xLgr = "Rua das Flores";
    emit.EnderEmit.nro = "7";
    emit.EnderEmit.xBairro = "Centro";
    emit.EnderEmit.xMun = "São Paulo";
    // Numeric, so the leading zero of 01310-000 is lost and has to be restored by padding to eight
    // digits.
    emit.EnderEmit.CEP = 1310000;
    emit.IE = "111.111.111.111";
    emit.IM = "123456";
    emit.cRegTrib = RTRegimeNormal;
    emit.cRegTribISSQN = RTISSMicroempresaMunicipal;
    emit.indRatISSQN = irNao;

    cfe.Dest.CNPJCPF = "529.982.247-25";
    cfe.Dest.xNome = "José <Cliente>";

    auto &d1 = cfe.Det.New();
    d1.nItem = 1;
    d1.Prod.cProd = "789";
    d1.Prod.cEAN = "7891000315507";
    d1.Prod.xProd = "Arroz 5kg";
    d1.Prod.NCM = "10063021";
    d1.Prod.CEST = "1700100";
    d1.Prod.CFOP = "5.102";
    d1.Prod.uCom = "UN";
    d1.Prod.qCom = Currency(2);
    d1.Prod.vUnCom = 21.9;
    // 43.80 less the 1.80 discount gives the item's 42.00, which is the base of its taxes.
    d1.Prod.vProd = Valor("43.80");
    d1.Prod.vDesc = Valor("1.80");
    d1.Prod.vItem = Valor("42.00");
    d1.Imposto.vItem12741 = Valor("5.00");
    d1.Imposto.ICMS.orig = oeNacional;
    d1.Imposto.ICMS.CST = cst00;
    // A percentage: 18% of 42.00 is 7.56. The PIS and COFINS rates below are fractions instead:
    // 42.00 x 0.0165 = 0.693, kept as 0.69, and 42.00 x 0.0760 = 3.192, kept as 3.19.
    d1.Imposto.ICMS.pICMS = Valor("18.00");
    d1.Imposto.ICMS.vICMS = Valor("7.56");
    d1.Imposto.PIS.CST = pis01;
    d1.Imposto.PIS.vBC = Valor("42.00");
    d1.Imposto.PIS.pPIS = Valor("0.0165");
    d1.Imposto.PIS.vPIS = Valor("0.69");
    d1.Imposto.COFINS.CST = cof01;
    d1.Imposto.COFINS.vBC = Valor("42.00");
    d1.Imposto.COFINS.pCOFINS = Valor("0.0760");
    d1.Imposto.COFINS.vCOFINS = Valor("3.19");
    d1.infAdProd = "Lote 12";

    auto &d2 = cfe.Det.New();
    d2.nItem = 2;
    d2.Prod.cProd = "SERV1";
    d2.Prod.xProd = "Instalação";
    d2.Prod.CFOP = "5933";
    d2.Prod.uCom = "SV";
    d2.Prod.qCom = Currency(1);
    d2.Prod.vUnCom = 50;
    d2.Prod.vProd = Valor("50.00");
    d2.Prod.vItem = Valor("50.00");
    d2.Imposto.ISSQN.cNatOp = 1;
    d2.Imposto.ISSQN.vBC = Valor("50.00");
    // Also a percentage: 5% of 50.00 gives the 2.50 of ISSQN.
    d2.Imposto.ISSQN.vAliq = Valor("5.00");
    d2.Imposto.ISSQN.vISSQN = Valor("2.50");
    d2.Imposto.ISSQN.cMunFG = 3550308;
    d2.Imposto.ISSQN.cListServ = "14.01";
    d2.Imposto.ISSQN.indIncFisc = iiNao;
    d2.Imposto.PIS.CST = pis49;
    d2.Imposto.COFINS.CST = cof49;

    // Goods and service are totalled apart: ICMSTot has only the first item, ISSQNtot only the
    // second. The receipt total joins them: 42.00 + 50.00 = 92.00.
    auto &t = cfe.Total;
    t.ICMSTot.vICMS = Valor("7.56");
    t.ICMSTot.vProd = Valor("43.80");
    t.ICMSTot.vDesc = Valor("1.80");
    t.ICMSTot.vPIS = Valor("0.69");
    t.ICMSTot.vCOFINS = Valor("3.19");
    t.vCFe = Valor("92.00");
    t.ISSQNtot.vBC = Valor("50.00");
    t.ISSQNtot.vISS = Valor("2.50");
    t.vCFeLei12741 = Valor("5.00");

    auto &p1 = cfe.Pagto.New();
    p1.cMP = mpDinheiro;
    p1.vMP = Valor("50.00");
    auto &p2 = cfe.Pagto.New();
    p2.cMP = mpCartaodeCredito;
    p2.vMP = Valor("50.00");
    p2.cAdmC = 999;
    // The two payments make 100.00, and 100.00 less 92.00 leaves this change.
    cfe.Pagto.vTroco = Valor("8.00");

    cfe.InfAdic.infCpl = "Obrigado  pela preferência";
    auto &nota = cfe.obsFisco.New();
    nota.xCampo = "xCampo1";
    nota.xTexto = "Texto do fisco";
}

// Reads raw bytes, so line ends survive for exact comparison; a missing file gives an empty
// string.
inline std::string LerArquivo(const std::string &caminho) {
    std::ifstream in(caminho, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string Dados(const std::string &nome) {
    return LerArquivo(std::string(ZV_TEST_DATA) + "/" + nome);
}

} // namespace exemplo

namespace exemplo {
// Overlapping matches count, because the search resumes one character on: "aa" occurs twice in
// "aaa".
inline size_t Contagem(const std::string &texto, const std::string &trecho) {
    size_t n = 0;
    for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1))
        ++n;
    return n;
}
} // namespace exemplo
