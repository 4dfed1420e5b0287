#pragma once

// The main window's TEF as the sale sees it: its TEF component and card sale record, and the routines
// that configure it, confirm or undo a sale's cards and stop a wait. A session given none has no TEF
// client: its card payments are refused and nothing is charged.

#include <array>
#include <string>

namespace zv::tef {
class TFscTEFD;
class TVenda;
enum class TStatusVenda;
} // namespace zv::tef

namespace zv::sale {

class PortaTEF {
public:
    virtual ~PortaTEF() = default;
    // The component and the record, or nullptr when this till has no TEF client.
    virtual tef::TFscTEFD *FscTEFD1() { return nullptr; }
    virtual tef::TVenda *Venda() { return nullptr; }
    // The main window's StatusVenda: a change other than to stsLivre saves the record.
    virtual void SetStatusVenda(tef::TStatusVenda /*status*/) {}
    // Prepares and starts the component (errors raise); pending transactions are settled there.
    virtual void ConfigurarTEF() {}
    // After the sale's document: confirms the cards and prints their vouchers; never raises.
    virtual void FinalizarVendaTef() {}
    // Undoes every card transaction of the sale still pending; never raises.
    virtual void CancelarVendaTef() {}
    // The operator's cancel of a wait ("CANCELAR TEF (ESC)").
    virtual void InterromperFluxo() {}
    // The current manager's administrative functions.
    virtual void ADM() {}
    // The dial-up TEF: the operator's choice of network (Tbandeira_tef), and the TEF message window.
    virtual int EscolheBandeiraTEF(bool /*cheque*/) { return 0; }
    virtual void MensagemTefDiscado(const std::array<std::string, 4> & /*linhas*/, int /*segundos*/) {}
};

} // namespace zv::sale
