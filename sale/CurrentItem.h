#pragma once

#include "app/VariaveisModulo.h"

#include <string>

namespace zv::sale {

// What the sale's receipt and records take of the consumer besides the document's consumer (which the open
// coupon holds): the identification typed for the receipt, the vehicle and its seller. They are program-wide
// variables of the data module (other windows fill them too: the identification, the vehicle window); this
// view groups them for the sale and refers to them, so there is one copy only.
struct Consumer {
    explicit Consumer(app::TVariaveisModulo &v)
        : ConsumidorCPF(v.ConsumidorCPF), ConsumidorNome(v.ConsumidorNome),
          ConsumidorEndereco(v.ConsumidorEndereco), Placa(v.Placa), Km(v.Km), Motorista(v.Motorista),
          NomeVendedorCupom(v.NomeVendedorCupom) {}
    Consumer(const Consumer &) = delete;
    Consumer &operator=(const Consumer &) = delete;

    std::string &ConsumidorCPF, &ConsumidorNome, &ConsumidorEndereco;
    std::string &Placa, &Km, &Motorista;
    std::string &NomeVendedorCupom;

    // The screen reset after a sale or a cancellation.
    void PadraoLimpeza();
};

} // namespace zv::sale
