#pragma once

// What the NFC-e and the CF-e builds share: the coupon's live items walked in order, the coupon's own
// discount and surcharge shared out per item in cents, the rounding remainders, the approximate taxes,
// the payment kinds and the complementary information. Each build keeps its own document's fields.

#include "fiscal/base/enumerados.h"
#include "fiscal/base/texto.h"
#include "sale/NFCeEntrada.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::sale::documento {

using base::Currency;

double R(double valor, int casas);
Currency C(double valor);
// Item values go out with two decimals whatever the till's: the shares are made in cents, so that the
// items add up to the totals exactly as written.
Currency Centavos(double valor);
Currency Centavos(Currency valor);
// Whole cents not above the value (a positive value).
Currency CentavosAbaixo(Currency valor);

// A whole number: blanks around allowed, nothing else.
bool LerInteiro(std::string_view texto, long long &valor);
// The number, or ENFCeMontagem naming the field and the text as given.
int InteiroObrigatorio(std::string_view texto, const char *campo);
// The first nine digits of the text as a number; 0 without digits.
int InteiroDosDigitos(std::string_view texto);

// A situation code of the product or of the grid, as text, and its value.
template <class Situacao> struct Codigo {
    std::string_view texto;
    Situacao valor;
};

template <class Situacao, size_t N>
std::optional<Situacao> Procurar(const Codigo<Situacao> (&tabela)[N], std::string_view texto) {
    for (const auto &c : tabela)
        if (c.texto == texto)
            return c.valor;
    return std::nullopt;
}

// The product's CSOSN; 102 when the text is none of the known ones.
base::TpcnCSOSNIcms CSOSNDoTexto(std::string_view texto);

// A payment kind of the document and the till's list of payment names that maps to it.
template <class Tipo> struct FormaDaLista {
    const std::vector<std::string> NFCeFormas::*lista;
    Tipo tipo;
};

bool NomeNaLista(const std::vector<std::string> &lista, std::string_view forma);

// The kind of a payment by its name: the lists are tried in the table's order and a later match
// overrides an earlier one; nothing when no list names it.
template <class Tipo, size_t N>
std::optional<Tipo> FormaDoPagamento(const FormaDaLista<Tipo> (&tabela)[N], const NFCeFormas &formas,
                                     std::string_view forma) {
    std::optional<Tipo> tipo;
    for (const auto &f : tabela)
        if (NomeNaLista(formas.*(f.lista), forma))
            tipo = f.tipo;
    return tipo;
}

// The coupon's discount and surcharge shared out per live item, and the sums the totals need.
struct Rateio {
    int Vivas = 0;
    Currency ShareDesc, ShareAcre;
    Currency SomaProdutos, SomaShareDesc, SomaShareAcre, DescLinhas, AcreLinhas;
};

Rateio RateioDoCupom(const NFCeEntrada &e);

// Calls item(linha, nItem) for each live line, numbered from 1, with the progress markers around it.
template <class Item> void PercorreItens(const NFCeEntrada &e, int &marcador, Item item) {
    int nItem = 0;
    for (const NFCeLinha &linha : e.Linhas) {
        if (!linha.Viva())
            continue;
        marcador = 6;
        item(linha, ++nItem);
        marcador = 7;
    }
    marcador = 75;
}

// The line's product, or ENFCeMontagem when the stock does not have it.
NFCeProduto ProdutoDaLinha(const NFCeEntrada &e, const NFCeLinha &linha);

// The item's value: quantity times unit price, rounded once.
Currency ValorDoItem(const NFCeLinha &linha, int casas);

// The quantity, unit price and value of the item, and the product's own fields.
template <class Prod>
void ValoresDoItem(Prod &prod, const NFCeLinha &linha, const NFCeProduto &p, int casas) {
    prod.cProd = p.Codigo;
    prod.uCom = p.Unidade;
    prod.xProd = linha.Produto;
    prod.NCM = base::ExtrairDigitos(p.NCM);
    prod.CFOP = p.CFOP;
    prod.CEST = p.CEST;
    prod.qCom = Currency::FromRaw(base::Milesimos(linha.Qtde) * 10);
    prod.vUnCom = base::ArredondarABNT(linha.Preco, casas).ToDouble();
    prod.vProd = ValorDoItem(linha, casas);
}

// The item's discount (the line's own plus the coupon's share, the share never taking the whole item)
// and surcharge, counted in the sums.
template <class Prod> void DescontoEAcrescimo(Prod &prod, const NFCeLinha &linha, Rateio &r) {
    const Currency centavo = Currency::FromRaw(100);
    const Currency descLinha = Centavos(linha.Desconto);
    Currency share = r.ShareDesc;
    if (share > Currency() && prod.vProd - descLinha < share)
        share = std::max(Currency(), CentavosAbaixo(prod.vProd - descLinha - centavo));
    prod.vDesc = descLinha + share;
    const Currency acreLinha = Centavos(linha.Acrescimo);
    prod.vOutro = acreLinha + r.ShareAcre;
    r.SomaProdutos += prod.vProd;
    r.SomaShareDesc += share;
    r.SomaShareAcre += r.ShareAcre;
    r.DescLinhas += descLinha;
    r.AcreLinhas += acreLinha;
}

// The approximate taxes of the item's NCM added to the document's.
template <class Montagem>
void SomaTributos(const NFCeEntrada &e, const std::string &ncm, Currency vProd, Montagem &m) {
    const std::optional<NFCeIbpt> ibpt = e.Ibpt ? e.Ibpt(ncm) : std::nullopt;
    if (!ibpt)
        return;
    const double valor = vProd.ToDouble();
    m.TributosFederais += ibpt->AliqNac * valor / 100;
    m.TributosEstaduais += ibpt->AliqEstadual * valor / 100;
    m.TributosMunicipais += ibpt->AliqMunicipal * valor / 100;
}

// A rounding remainder goes onto the first item; a negative result is carried to the next ones while
// cabe(next item, sum) allows.
template <class Det, class Campo, class Cabe>
void CarregaResto(Det &det, Currency resto, Campo campo, Cabe cabe) {
    if (det.Count() == 0)
        return;
    det[0].Prod.*campo += resto;
    for (decltype(det.Count()) i = 0; i + 1 < det.Count() && det[i].Prod.*campo < Currency(); ++i) {
        const Currency soma = det[i].Prod.*campo + det[i + 1].Prod.*campo;
        if (!cabe(det[i + 1], soma))
            break;
        det[i + 1].Prod.*campo = soma;
        det[i].Prod.*campo = Currency();
    }
}

// The discount and surcharge shares' remainders on the items: the discount never above an item's
// value, the surcharge without comparing.
template <class Prod, class Det> void Restos(Det &det, const NFCeEntrada &e, const Rateio &r, int &marcador) {
    using Item = std::remove_reference_t<decltype(det[0])>;
    // What the items worth less than their share could not take goes, in their order, to the items that
    // still have room for it (each left with a cent), never making one worth less than nothing.
    Currency resto = Centavos(e.DescontoCupom) - r.SomaShareDesc;
    for (decltype(det.Count()) i = 0; i < det.Count() && resto > Currency(); ++i) {
        auto &prod = det[i].Prod;
        const Currency toma =
            std::min(resto, std::max(Currency(), prod.vProd - prod.vDesc - Currency::FromRaw(100)));
        prod.vDesc += toma;
        resto -= toma;
    }
    CarregaResto(det, resto, &Prod::vDesc,
                 [](const Item &prox, Currency soma) { return soma <= prox.Prod.vProd; });
    marcador = 76;
    CarregaResto(det, Centavos(e.AcrescimoCupom) - r.SomaShareAcre, &Prod::vOutro,
                 [](const Item &, Currency) { return true; });
}

// What the customer paid for each live line, in their order: its value less its discount (its own and its
// share of the coupon's) plus its surcharge (its own and its share), shared out exactly as the documents
// share them (vProd - vDesc + vOutro of each item).
std::vector<Currency> ValoresPagosDasLinhas(const NFCeEntrada &e, int casas);

// The document's complementary information: the approximate taxes line only where textoRJ is given
// (followed by it), the vehicle, the footer, the order number and the developer's web address.
std::string InformacoesComplementares(const NFCeEntrada &e, double federais, double estaduais,
                                      double municipais, const char *textoRJ);

} // namespace zv::sale::documento
