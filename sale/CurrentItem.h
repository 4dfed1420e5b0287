#pragma once

#include "app/VariaveisModulo.h"

#include <string>

namespace zv::sale {

// The document's consumer is a set of program-wide variables of the data module (other windows fill them
// too: the customer locator, the imports, the order module). This view groups them for the sale: it
// refers to the data module's variables, so there is one copy only.
struct Consumer {
    explicit Consumer(app::TVariaveisModulo &v)
        : DestCodigo(v.DestCodigo), DestNome(v.DestNome), DestCPF(v.DestCPF), DestEndereco(v.DestEndereco),
          DestNumero(v.DestNumero), DestComplemento(v.DestComplemento), DestBairro(v.DestBairro),
          DestCidade(v.DestCidade), DestCodMunicipio(v.DestCodMunicipio), DestUF(v.DestUF),
          DestEmail(v.DestEmail), DestCEP(v.DestCEP), ConsumidorCPF(v.ConsumidorCPF),
          ConsumidorNome(v.ConsumidorNome), ConsumidorEndereco(v.ConsumidorEndereco), Placa(v.Placa),
          Km(v.Km), Motorista(v.Motorista), NomeVendedorCupom(v.NomeVendedorCupom) {}
    Consumer(const Consumer &) = delete;
    Consumer &operator=(const Consumer &) = delete;

    std::string &DestCodigo, &DestNome, &DestCPF, &DestEndereco, &DestNumero, &DestComplemento, &DestBairro,
        &DestCidade, &DestCodMunicipio, &DestUF, &DestEmail, &DestCEP;
    std::string &ConsumidorCPF, &ConsumidorNome, &ConsumidorEndereco;
    std::string &Placa, &Km, &Motorista;
    std::string &NomeVendedorCupom;

    // The defaults the sale screen sets when it is created.
    void PadraoCriacao();
    // The screen reset after a sale or a cancellation.
    void PadraoLimpeza();
};

} // namespace zv::sale
