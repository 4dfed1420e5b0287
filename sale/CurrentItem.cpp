#include "sale/CurrentItem.h"

namespace zv::sale {

void Consumer::PadraoCriacao() {
    DestNome = "Consumidor Final";
    DestUF = "RJ";
    DestCodigo = "000001";
    for (std::string *s : {&DestEndereco, &DestCPF, &DestCidade, &DestBairro, &DestNumero, &DestComplemento,
                           &DestCodMunicipio})
        s->clear();
}

void Consumer::PadraoLimpeza() {
    DestNome = "CONSUMIDOR FINAL";
    DestCodigo = "000001";
    for (std::string *s : {&DestEndereco, &DestCidade, &DestUF, &DestBairro, &DestCEP, &DestCPF, &Placa, &Km,
                           &NomeVendedorCupom, &DestNumero, &DestComplemento, &DestCodMunicipio,
                           &ConsumidorCPF, &ConsumidorEndereco})
        s->clear();
    ConsumidorNome = "CONSUMIDOR FINAL";
}

} // namespace zv::sale
