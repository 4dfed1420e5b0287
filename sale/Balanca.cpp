/*
 * Adapts the scale component to the sale's interface and turns a reading into the status text and
 * weight kept in the program variables. BalancaLePeso touches no device: the caller passes it the
 * weight and the last reading.
 */
#include "sale/Balanca.h"

#include "app/VariaveisModulo.h"
#include "devices/FscBAL.h"

#include <cmath>

namespace zv::sale {

BalancaFsc::BalancaFsc(const app::TVariaveisModulo &v) : bal_(std::make_unique<devices::TFscBAL>()) {
    bal_->SetModelo(static_cast<devices::TFscBALModelo>(v.BalancaModelo));
    // Without a model, port and speed stay untouched; a speed of 0 or less keeps the component's
    // own.
    if (v.BalancaModelo != 0) {
        if (v.BalancaVelocidade > 0)
            bal_->Device().SetBaud(v.BalancaVelocidade);
        bal_->SetPorta(v.BalancaPorta);
    }
}

// Defined here because the header just declares TFscBAL, and unique_ptr needs the full type to
// delete it.
BalancaFsc::~BalancaFsc() = default;

bool BalancaFsc::TemModelo() const {
    return bal_->Modelo() != devices::balNenhum;
}
void BalancaFsc::Ativar() {
    bal_->Ativar();
}
void BalancaFsc::Desativar() {
    bal_->Desativar();
}
double BalancaFsc::LePeso(int timeoutMs) {
    return bal_->LePeso(timeoutMs);
}
double BalancaFsc::UltimoPesoLido() const {
    return bal_->UltimoPesoLido();
}

std::string TextoPesoAcimaDoMaximo(int maximoKg) {
    return "Peso acima da capacidade da balança (" + std::to_string(maximoKg) + " kg)!";
}

void BalancaLePeso(app::TVariaveisModulo &v, double peso, double ultimoPesoLido) {
    // A reading past the scale's capacity is a misread reply, never a weight to charge.
    if (peso > v.BalancaPesoMaximoKg) {
        v.StatusBalanca = TextoPesoAcimaDoMaximo(v.BalancaPesoMaximoKg);
        v.PesoBalanca = 0;
        return;
    }
    if (peso > 0) {
        v.StatusBalanca = kPesoEstavel;
        v.PesoBalanca = peso;
        return;
    }
    // Truncation goes toward zero, so -1.9 counts as -1 and -0.5 as 0. The weight is zeroed below
    // whatever the code.
    switch (static_cast<int>(std::trunc(ultimoPesoLido))) {
    case -10:
        v.StatusBalanca = kPesoSobrepeso;
        break;
    case -2:
        v.StatusBalanca = kPesoNegativo;
        break;
    case -1:
        v.StatusBalanca = kPesoInstavel;
        break;
    case 0:
        v.StatusBalanca = kPesoColoqueProduto;
        break;
    default:
        break;
    }
    v.PesoBalanca = 0;
}

} // namespace zv::sale
