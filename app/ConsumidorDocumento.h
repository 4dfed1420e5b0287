#pragma once

#include <string>

namespace zv::app {

// The consumer a sale's document names: the final consumer unless a customer or a CPF/CNPJ was given for
// it. The sale keeps it with its open coupon; the windows that choose one (the customer locator, the
// imports) fill the one they are handed.
struct ConsumidorDocumento {
    std::string codigo, nome, cpf, email;
    std::string endereco, numero, complemento, bairro, cidade, codMunicipio, uf, cep;

    bool operator==(const ConsumidorDocumento &) const = default;
};

} // namespace zv::app
