#pragma once

#include "app/VariaveisModulo.h"

#include <string>

namespace zv::sale {

// The current item and the document's consumer are program-wide variables of the data module (other
// windows fill them too: the product search, the imports, the order module). These two views group
// them for the sale: they refer to the data module's variables, so there is one copy only.
struct CurrentItem {
    explicit CurrentItem(app::TVariaveisModulo &v)
        : ItemCodigo(v.ItemCodigo), ItemDescricao(v.ItemDescricao), ItemCodBarra(v.ItemCodBarra),
          ItemUnidade(v.ItemUnidade), ItemCST(v.ItemCST), ItemCSOSN(v.ItemCSOSN), ItemGrupo(v.ItemGrupo),
          ItemSubgrupo(v.ItemSubgrupo), ItemAliquota(v.ItemAliquota), ItemEstoque(v.ItemEstoque),
          ItemUnitario(v.ItemUnitario), ItemQtde(v.ItemQtde), ItemTotal(v.ItemTotal), ItemCusto(v.ItemCusto),
          ItemDescontoMaximo(v.ItemDescontoMaximo), ItemDesconto(v.ItemDesconto),
          ItemAcrescimo(v.ItemAcrescimo), ItemPromocao(v.ItemPromocao), ItemTamanho(v.ItemTamanho),
          ItemCor(v.ItemCor), ItemGrade(v.ItemGrade), ItemFiscal(v.ItemFiscal) {}
    CurrentItem(const CurrentItem &) = delete;
    CurrentItem &operator=(const CurrentItem &) = delete;

    int &ItemCodigo;
    std::string &ItemDescricao, &ItemCodBarra, &ItemUnidade, &ItemCST, &ItemCSOSN, &ItemGrupo, &ItemSubgrupo;
    double &ItemAliquota, &ItemEstoque, &ItemUnitario, &ItemQtde, &ItemTotal, &ItemCusto, &ItemDescontoMaximo,
        &ItemDesconto, &ItemAcrescimo;
    bool &ItemPromocao;
    std::string &ItemTamanho, &ItemCor;
    int &ItemGrade;
    std::shared_ptr<const NFCeProduto> &ItemFiscal;

    // No item chosen (ItemCodigo -1) and every value empty.
    void Limpar();
};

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
