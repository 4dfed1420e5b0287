#pragma once

// The order program's sale order (command 99): ENV{id}.xml becomes a finished sale of the till, replayed
// through the sale session's own operations and controls as the operator would key it (coupon, drinks by
// barcode, payment panel, discount or surcharge, consumer, payments, confirmation), with a drink ticket
// per drink and an order ticket.
//
// The whole file is read before the coupon is touched: an order that cannot be read, or that carries
// more payments than the panel has fields, fails with nothing registered.

#include "orders/CaixaFwd.h"
#include "orders/XmlModulo.h"
#include "sale/PainelPagamento.h"

#include <optional>
#include <string>
#include <vector>

namespace zv::orders {

class TModuloComandos;

// ENV{id}.xml: the root's children by position (header, payments, then one element per drink).
struct PedidoModulo {
    // Header, by position.
    bool ImprimeDanfe = false;
    bool Entrega = false;
    bool Fiscal = false;
    double Desconto = 0;
    double Acrescimo = 0;
    std::string Cliente;         // "-1" and "9999999": no registered customer
    std::string NomeOuDocumento; // a name for the tickets, a CPF/CNPJ, or "SEMCPF"
    double Frete = 0;            // read only for a delivery
    bool NomeParaTickets = false;

    struct Pagamento {
        int tipo = 0; // 1-based position in the payment-form list
        double valor = 0;
    };
    std::vector<Pagamento> Pagamentos;

    struct Extra {
        std::string descricao, codigo;
    };
    struct Bebida {
        std::string codigo, tipo, tamanho;
        std::vector<std::string> frutas;
        std::vector<Extra> extras;
        std::string CodigoBarras() const { return codigo + tamanho; }
    };
    std::vector<Bebida> Bebidas;

    // "nomecli" of the tickets: the name when it is one, else a blank.
    std::string NomeCliente() const { return NomeParaTickets ? NomeOuDocumento : std::string(" "); }
};

// Reads the order by position; throws EModulo with the conversion error or the missing element.
PedidoModulo LerPedidoModulo(const NoXml &raiz);

// An extra whose code has "B" as its fourth character is only printed; any other is sold as an item.
bool ExtraCobrado(const std::string &codigo);

class TPedidoVenda {
public:
    TPedidoVenda(TModuloComandos &modulo, sale::SaleSession &sessao);

    // Command 99 with its texto ("REALIZAR", "CONTINUA", "CANCELA"; anything else does nothing). Writes
    // its own answers; a failure throws EModulo with the answer's text.
    void Executar(const std::string &texto, const std::string &id);

private:
    // Carries the order out in a coupon of its own (kept on the coupon's recovery row); returns the order
    // number answered.
    std::string realizar(const PedidoModulo &pedido, const std::string &id);
    // The order whose coupon is open; "" when none is open or it is no order's.
    std::string pedidoDoCupom();
    // The order number of this order's recorded sale, when it was sold.
    std::optional<std::string> pedidoVendido(const std::string &id);
    // The coupon number of this order's sale when it was recorded and then cancelled at the till.
    std::optional<std::string> pedidoCancelado(const std::string &id);
    // The till's stored order number (PARAMETROS.MODULO_NUMPED).
    int numeroDoCaixa();
    void abrirCupom();
    void registrarCodigo(const std::string &codigo, bool extra);
    void descontoAcrescimo(const PedidoModulo &pedido);
    void consumidor(const PedidoModulo &pedido);
    void pagamentos(const PedidoModulo &pedido);
    void totais(const PedidoModulo &pedido);
    void confirmar();
    void imprimirSenha(const PedidoModulo &pedido, const std::string &numero);
    // The panel's controls: values shown, focus moved (nothing without a screen).
    void mostrar();
    void focar(sale::CampoPainel campo);
    void cancelarCupomAberto();
    std::string arquivoPedido(const std::string &id) const;
    std::string textoFalha() const;

    TModuloComandos &modulo_;
    sale::SaleSession &s_;
};

} // namespace zv::orders
