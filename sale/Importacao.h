#pragma once

// Work prepared in the back office turned into a coupon: a chooser window (orders/) lists the pre-sales,
// quotes, tables or comandas, and when the operator confirms one it sets the coupon's import kind
// (Cupom::importacao), the data module's document variables and the session's imported items; the sale
// screen then opens a coupon and registers them one by one. The windows are registered by the program; a
// session without them opens none.

// The windows' moc reads this header and cannot read the standard library's <compare>.
#ifndef Q_MOC_RUN
#include "fiscal/base/Currency.h"
#endif

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zv::sale {

// One item of the document as the chooser window read it.
struct ItemImportado {
    int codigo = 0; // the product's code
    std::string produto, unidade, cst, codbarra;
    double aliquota = 0, qtde = 0;
    base::Currency unitario, total, desconto, acrescimo;
    int cancelado = 0;           // tables and comandas: the order was cancelled
    int pedido = 0;              // tables and comandas: the order's row (r000002.codigo)
    std::string forma_pagamento; // tables: the payment form of an order that does not wait
};

// Kept by these values on the open coupon's recovery row.
enum class TipoImportacao { PreVenda = 1, Orcamento = 2, Mesa = 3, Comanda = 4, OrdemServico = 5 };

class ControleImportacao;

// A chooser window, shown modal over the import that opens it.
using JanelaImportacao = std::function<void(ControleImportacao &)>;
JanelaImportacao &JanelaPreVendaRegistrada();  // "Atendimento de Pré-Venda"
JanelaImportacao &JanelaOrcamentoRegistrada(); // "Orçamentos"
JanelaImportacao &JanelaMesasRegistrada();     // "Mesas"
JanelaImportacao &JanelaComandaRegistrada();   // "Comanda/Mesa"
JanelaImportacao &JanelaOSRegistrada();        // "Ordens de Serviço"

// Prints a report template with its variables (plain text) on a named printer, without a dialog; throws
// when it cannot. The tables' new orders go to the kitchen through it; none registered: nothing printed.
using ImpressaoConsumo = std::function<void(ControleImportacao &, const std::string &modelo,
                                            const std::vector<std::pair<std::string, std::string>> &variaveis,
                                            const std::string &impressora)>;
ImpressaoConsumo &ImpressaoConsumoRegistrada();

} // namespace zv::sale
