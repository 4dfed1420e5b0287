#pragma once

#include "fiscal/base/Currency.h"
#include "fiscal/base/datahora.h"

#include <string>

namespace zv::printing {

// The kind of printer the till uses (PARAMETROS.IMPRESSORA_TIPO).
enum TImpressora { SemImpressora, NaoFiscal, Fiscal };

// What the receipt routines read of the application and its local data. The program implements it
// over its data module; tests give their own.
class IAplicacaoRecibo {
public:
    virtual ~IAplicacaoRecibo() = default;
    // The receipts print only when it is NaoFiscal.
    virtual TImpressora TipoImpressora() const = 0;
    // Feed lines at the end of a receipt (5 once the sale system is loaded).
    virtual int LinhasFinais() const = 0;
    // This till's PARAMETROS.COD_CAIXA.
    virtual int CodCaixa() const = 0;
    // The movement date taken at login.
    virtual base::TDateTime DataMovimento() const = 0;
    // Now, for the time on the receipt header.
    virtual base::TDateTime Agora() const { return base::DataHoraAtual(); }
    // One column of the first row of TABELA whose Campochave equals ValorChave, as text; empty when no
    // row matches. Database errors throw.
    virtual std::string RetornaStringTabela(const std::string &CampoRetorno, const std::string &TABELA,
                                            const std::string &Campochave, int ValorChave) = 0;
    // Where failures the cashier is not shown at once are written; nothing by default.
    virtual void RegistrarLog(const std::string &) {}
};

// What the receipt routines read of the open sale.
class IVendaRecibo {
public:
    virtual ~IVendaRecibo() = default;
    // The sum of the item totals of the open coupon.
    virtual base::Currency TotalCupom() const = 0;
    // The part of the sale paid with store-credit payment forms.
    virtual base::Currency ValorCrediario() const = 0;
    // The amount to pay (the sale screen's ed_total_pagar).
    virtual base::Currency TotalPagar() const = 0;
};

} // namespace zv::printing
