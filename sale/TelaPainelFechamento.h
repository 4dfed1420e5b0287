#pragma once

#include "sale/PainelPagamento.h"

#include <string>
#include <vector>

namespace zv::sale {

// The closing panel's controls as the session sees them: the panel's values are the session's
// (PainelPagamento); the screen shows them, hands back what the cashier typed and chose, and moves the
// focus. Without one (the order module) the session works on its values alone.
class TelaPainelFechamento {
public:
    virtual ~TelaPainelFechamento() = default;
    // Values -> controls (amounts in the money mask, the discount field in its mode's format).
    virtual void Mostrar(const PainelPagamento &painel, const std::string &mascaraValor) = 0;
    // Controls -> values: the chosen forms and instalments, the typed amounts, discount mode and value.
    virtual void Ler(PainelPagamento &painel) const = 0;
    virtual void Focar(CampoPainel campo) = 0;
    virtual CampoPainel CampoFocado() const = 0;
    virtual void Exibir(bool exibir) = 0;
    virtual bool Exibido() const = 0;
    virtual void HabilitarDescAcre(bool habilitar) = 0;
    virtual void SelecionarDescAcre() = 0;
    // The confirm button taken out of use while a confirmation runs.
    virtual void HabilitarConfirmar(bool habilitar) = 0;
    // The payment forms the combos offer, before the panel first opens.
    virtual void MostrarFormas(const std::vector<std::string> &formas) = 0;
};

} // namespace zv::sale
