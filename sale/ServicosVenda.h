#pragma once

// What an area of the sale reaches of the session around it: the till's context, the ports and the
// display line. The areas (fuel, cards, imports, ...) hold this instead of the whole session, so what
// each one touches stays visible.

#include "sale/Ports.h"

#include <string>

namespace zv::app {
class TContexto;
}

namespace zv::sale {

class JanelasVenda;
class PortaTEF;
class ReceiptPrinter;

class ServicosVenda {
public:
    virtual app::TContexto &contexto() = 0;
    // The screen as it is now (a session without one ignores every call).
    virtual SaleScreen &tela() = 0;
    virtual Dialogs &dialogos() = 0;
    virtual InputLock &bloqueio() = 0;
    virtual ReceiptPrinter &impressora() = 0;
    virtual PortaTEF &tef() = 0;
    virtual Pauser &pausa() = 0;
    virtual Clock &relogio() = 0;
    virtual Windows &janelas() = 0;
    virtual JanelasVenda &janelasVenda() = 0;
    // An integer column of this till's PARAMETROS row.
    virtual int ParametroCaixa(const char *coluna) = 0;
    // The display line, kept with its previous text.
    virtual void Imprime_display(const std::string &texto, Cor cor) = 0;
    virtual void Imprime_display_anterior() = 0;
    virtual const std::string &textoDisplay() const = 0;

protected:
    ~ServicosVenda() = default;
};

} // namespace zv::sale
