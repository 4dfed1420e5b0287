#pragma once

// The cancellation as the SAT component prepares it from the sale being cancelled: layout version,
// chCanc, the sale's emission, the software house, the till and the consumer.

#include "ExemploCFe.h"

#include "fiscal/sat/CFeCanc.h"

namespace exemplo {

inline void PreencherCancelamento(zv::sat::TCFeCanc &canc, double versao) {
    zv::sat::TCFe cfe;
    PreencherCFe(cfe);
    canc.Clear();
    canc.infCFe.versao = versao;
    canc.infCFe.chCanc = "CFe" + cfe.infCFe.ID;
    canc.infCFe.dEmi(cfe.ide.dEmi());
    canc.infCFe.hEmi(cfe.ide.hEmi());
    canc.ide.CNPJ = cfe.ide.CNPJ;
    canc.ide.signAC = cfe.ide.signAC;
    canc.ide.numeroCaixa = cfe.ide.numeroCaixa;
    canc.Dest.CNPJCPF = cfe.Dest.CNPJCPF;
}

// What the equipment adds in the complete cancellation.
inline void CompletarCancelamento(zv::sat::TCFeCanc &canc) {
    canc.infCFe.ID = "CFe35240311222333000181599000040190000020123459";
    canc.ide.cUF = 35;
    canc.ide.cNF = 1123459; // longer than its field: keeps the last six digits
    canc.ide.modelo = 59;
    canc.ide.nserieSAT = 900004019;
    canc.ide.nCFe = 2;
    canc.ide.dEmi(45366);
    canc.ide.hEmi((10 * 3600 + 25 * 60) / 86400.0);
    canc.ide.cDV = 9;
    canc.Emit.CNPJ = "11222333000181";
    canc.Emit.xNome = "Mercadinho São João";
    canc.Emit.EnderEmit.xLgr = "Rua das Flores";
    canc.Emit.EnderEmit.nro = "7";
    canc.Emit.EnderEmit.xBairro = "Centro";
    canc.Emit.EnderEmit.xMun = "São Paulo";
    canc.Emit.EnderEmit.CEP = 1310000;
    canc.Emit.IE = "111.111.111.111";
    canc.Total.vCFe = Valor("92.00");
    auto &nota = canc.InfAdic.obsFisco.New();
    nota.xCampo = "xCampo1";
    nota.xTexto = "Texto do fisco";
}

} // namespace exemplo
