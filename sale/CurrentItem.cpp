#include "sale/CurrentItem.h"

namespace zv::sale {

void CurrentItem::Limpar() {
    ItemCodigo = -1;
    ItemDescricao.clear();
    ItemCodBarra.clear();
    ItemUnidade.clear();
    ItemCST.clear();
    ItemCSOSN.clear();
    ItemGrupo.clear();
    ItemSubgrupo.clear();
    ItemAliquota = ItemEstoque = ItemUnitario = ItemQtde = ItemTotal = ItemCusto = ItemDescontoMaximo =
        ItemDesconto = ItemAcrescimo = 0;
    ItemPromocao = false;
    ItemTamanho.clear();
    ItemCor.clear();
    ItemGrade = 0;
    ItemFiscal.reset();
}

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
