#pragma once

// The fuel tests' common ground: the back-office and fuel databases on a private MariaDB server, the fuel
// product on the till, and a receipt document that is always issued.

#include "BancosRetaguarda.h"

#include "platform/db/Query.h"
#include "sale/EmissorDocumento.h"

#include <gtest/gtest.h>

#include <string>

namespace zv::test {

// A receipt document that is always issued.
struct EmissorTeste : sale::EmissorDocumento {
    sale::DocumentoEmitido resposta{true, false, true, false, 0, "/r/CP.xml", "", "", ""};
    sale::TipoDocumento Tipo() const override { return sale::TipoDocumento::Comprovante; }
    sale::DocumentoEmitido Emitir(const sale::Cupom &, const sale::AjustesEmissao &,
                                  sale::PortaEmissao &) override {
        return resposta;
    }
    void Imprimir(const sale::DocumentoEmitido &, const sale::ImpressaoDocumento &) override {}
};

class SuitePosto : public SuiteRetaguarda {
protected:
    // The fuel product the deliveries sell (code 21).
    static void InserirGasolina(platform::db::Conexao &c) {
        platform::db::Query(c, "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, "
                               "SITUACAO, CST, ALIQUOTA, IAT, IPPT, FCP_PERCENT, SEM_GTIN) VALUES ('21', "
                               "'21', 'GASOLINA COMUM', 'LT', 5, 0, '060', 0, 'A', 'T', 0, 0)")
            .exec();
    }
};

} // namespace zv::test
