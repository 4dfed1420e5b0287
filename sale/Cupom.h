#pragma once

// The coupon as a value: its items, amounts, payments, consumer, seller and the document it closed with.
// The session holds the open one (SaleSession::cupomAberto) and keeps it in step with every change;
// "CONFIRMAR" takes a copy with the closing panel's amounts (CupomDaSessao) and the sale's document and
// final records are made from it, so none of them reads back the rows the sale wrote moments earlier.
// Money is Currency; quantities and rates stay double.

#include "app/ConsumidorDocumento.h"
#include "fiscal/base/Currency.h"
#include "sale/EmissorDocumento.h"
#include "sale/Importacao.h"

#include <QDateTime>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv::sale {

struct ItemEntrada;
struct NFCeProduto;
struct ValoresFechamento;

// A value shared by copies of the coupon (read once, never changed), compared by what it holds: two items
// whose fiscal columns agree are equal, whichever lookup or recovery read them.
template <typename T> struct Compartilhado {
    std::shared_ptr<const T> valor;

    Compartilhado() = default;
    Compartilhado(std::shared_ptr<const T> v) : valor(std::move(v)) {}
    explicit operator bool() const { return valor != nullptr; }
    const T &operator*() const { return *valor; }
    const T *operator->() const { return valor.get(); }
    bool operator==(const Compartilhado &o) const {
        return valor == o.valor || (valor && o.valor && *valor == *o.valor);
    }
};

// One item of the coupon, live or cancelled, as it was registered.
struct ItemCupom {
    int numero = 0;     // the item's number in the coupon (1, 2, ...)
    std::string codigo; // ESTOQUE.CODIGO
    std::string descricao;
    double quantidade = 0;
    base::Currency unitario; // the product's unit price
    // Per unit when the price was changed at entry; for the whole line when the item got its own
    // discount (descontoDoItem), which the grid shows as a discount line of the item.
    base::Currency desconto;
    base::Currency acrescimo;
    bool descontoDoItem = false;
    base::Currency total; // what the line costs
    bool cancelado = false;

    // Tax and product details the documents and records carry.
    double aliquota = 0;
    std::string cst;
    std::string unidade;
    std::string codBarras;
    std::string tamanho, cor; // a size/colour variant's texts
    bool grade = false;       // found as a size/colour variant
    std::string grupo, subGrupo;
    base::Currency custo;
    int abastecimento = 0; // fuel delivery number, 0 when none
    // The product's fiscal columns as the lookup read them; empty for an item registered without them,
    // whose product the documents read from the stock.
    Compartilhado<NFCeProduto> fiscal;

    bool vivo() const { return !cancelado; }
    bool operator==(const ItemCupom &) const; // every member
};

// One payment of the closing panel (slots 1 to 3, in the order entered).
struct PagamentoCupom {
    std::string forma; // empty: slot not used
    base::Currency valor;
    int parcelas = 1;

    bool operator==(const PagamentoCupom &) const = default;
};

// The document's consumer (the final consumer unless one was identified).
using ConsumidorCupom = app::ConsumidorDocumento;
// The final consumer: as a sale starts without its screen ("CONSUMIDOR FINAL", "RJ"), as the sale screen
// names it when it is created ("Consumidor Final", "RJ"), and after each coupon ends (no state).
ConsumidorCupom ConsumidorPadrao();
ConsumidorCupom ConsumidorInicial();
ConsumidorCupom ConsumidorFinal();

// The consumer the receipt identifies, and the vehicle typed at the closing ("Deseja Informar Placa?"): the
// note carries the vehicle when the question was answered yes (InformaPlaca).
using IdentificacaoCupom = app::IdentificacaoConsumidor;
struct VeiculoCupom {
    bool InformaPlaca = false;
    std::string Placa, Km, Motorista;
    // The vehicle's seller on the receipt and the consumer row: nothing gives it a value, it prints empty.
    std::string NomeVendedorCupom{};

    bool operator==(const VeiculoCupom &) const = default;
};

struct Cupom {
    std::string numero; // COO, six digits (the CCF too)
    // The number typed for it (the number panel's Ctrl+Q): confirming records the sale under it, or under
    // the next one no stored coupon holds. Empty: its own.
    std::string numeroDigitado;
    // When it opened, to the second, with its own day: a coupon opened past midnight is dated by it.
    QDateTime abertura;
    // The back office's document it sells, as its chooser window hands it over before the coupon opens;
    // none for a sale of the till's own, and once the import is given up or the document closed.
    std::optional<TipoImportacao> importacao;
    std::vector<ItemCupom> itens;

    // The sums, kept in step with the items: money rounded to the till's places after each change (see
    // ArredondaSoma). The promotions' sum stays as computed until the closing panel rounds it into the
    // coupon's discount.
    base::Currency total;         // TotalCupom: the live items after their own discounts
    base::Currency desconto;      // DescontoCupom (item discounts included, as the session sums them)
    base::Currency acrescimo;     // AcrescimoCupom
    double descontoPromocoes = 0; // DescontoPromocaoCupom
    int quantidadeItens = 0;      // QtdItensCupom: the live items
    int proximoItem = 1;          // ProximoItem: the number the next item registered takes

    // The closing panel's forms as last read from it (LerPainel), and the voucher taken as payment.
    std::array<PagamentoCupom, 3> pagamentos;
    base::Currency totalPagar; // the amount to pay settled by the closing panel
    base::Currency pago;       // what the customer handed over
    base::Currency troco;
    std::string voucherTroca; // the exchange voucher paid with, redeemed with the sale
    base::Currency valorVoucher;

    // Chosen while the coupon is open, or before it opens (Ctrl+I, an import): the next coupon's until then.
    ConsumidorCupom consumidor;
    // The receipt's identification (an import's customer, set as the coupon opens) and the vehicle typed at
    // the closing; both go back to the final consumer and no vehicle as a coupon ends (LimparIdentificacao).
    IdentificacaoCupom identificacao;
    VeiculoCupom veiculo;
    int codVendedor = 0;
    std::string nomeVendedor;

    // The document issued for the coupon, kept until the sale is recorded so that confirming again (after
    // a printer failure the operator did not retry) continues the same sale.
    std::optional<DocumentoEmitido> documento;
    TipoDocumento tipoDocumento = TipoDocumento::Comprovante;
    // The payments and change an issued CF-e carries, set as it is issued: confirming again records the
    // sale with them, whatever the panel was retyped to meanwhile (the CF-e cannot change).
    struct PagamentosDocumento {
        std::array<PagamentoCupom, 3> pagamentos;
        base::Currency pago, troco;
        bool operator==(const PagamentosDocumento &) const = default;
    };
    std::optional<PagamentosDocumento> pagamentosDocumento;

    // The screen's reset as a coupon ends: the final consumer on the receipt, no vehicle.
    void LimparIdentificacao();
    // No payment form, no voucher and no document's payments: the previous sale's payments belong to no
    // other coupon.
    void LimparPagamentos();
    // No item counted, discount or surcharge: opening, resuming and ending a coupon all start from here, so
    // nothing of one sale reaches the next. The items, payments, seller and document are not touched.
    void ZerarValores();

    // It sells a pre-sale, a quote or a service order (a customer's document), or a table or comanda.
    bool vendeDocumento() const;
    bool vendeMesa() const;

    // The live items in coupon order.
    std::vector<const ItemCupom *> vivos() const;
    // The item of that number, live or cancelled; null when the coupon has none.
    ItemCupom *item(int numero);
    const ItemCupom *item(int numero) const;

    // Every member: the coupon resumed after a stop is the one that was held.
    bool operator==(const Cupom &) const;
};

// The item being entered (the lookup's, an import's, a fuel delivery's) as item `numero` of the coupon,
// with its fuel delivery (0 when none): the one place an entered item becomes the coupon's.
ItemCupom ItemDaEntrada(const ItemEntrada &e, int numero, int abastecimento);
// What an item's cancellation or discount row repeats of it: the product and its figures, without the
// item's own discount, surcharge, variant flag, barcode, groups or delivery, and not cancelled.
ItemCupom RepeticaoDoItem(const ItemCupom &item);
// The discount row of an item: the item's figures, the discount, what the item costs after it. Out of every
// sum of items (cancelled): the item itself carries the discount.
ItemCupom DescontoDoItem(const ItemCupom &item, base::Currency desconto);

// The open coupon as "CONFIRMAR" takes it: with the closing panel's payments and amounts (amount to pay,
// what was handed over, change).
Cupom CupomDaSessao(const Cupom &aberto, const ValoresFechamento &valores);

} // namespace zv::sale
