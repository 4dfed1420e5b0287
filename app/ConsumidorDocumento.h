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

// The consumer the receipt identifies (CPF/CNPJ, name, address), besides the document's consumer: an
// imported document's customer, or what the identification window was handed and filled.
struct IdentificacaoConsumidor {
    std::string ConsumidorCPF, ConsumidorNome, ConsumidorEndereco;
    // The identification window is not asked for when a coupon opens: the receipt's header is told so.
    static constexpr bool IdentificaConsumidor = false;

    bool operator==(const IdentificacaoConsumidor &) const = default;
};

} // namespace zv::app
