#pragma once

// How the sale screen reaches the lookup windows of the back office (products, prices, customers,
// sellers, e-mail) without depending on them: the program registers them at start-up; a window nobody
// registered opens nothing and chooses nothing.

#include "app/ConsumidorDocumento.h"

#include <QWidget>

#include <functional>
#include <string>

namespace zv::app {

class TContexto;

// What the windows use of the open sale: its state, its product lookup, its display line and pauses, and
// the fiscal menu. An empty hook does nothing (a window opened outside a sale).
struct GanchosVenda {
    std::function<bool()> VendaAberta;
    // The sale's product lookup: fills the current-item variables; true when a product was found.
    std::function<bool(const std::string &referencia)> LocalizarProduto;
    std::function<void()> MenuFiscal;
    // The sale screen's display line (red or white) and its previous text.
    std::function<void(const std::string &texto, bool vermelho)> Display;
    std::function<void()> DisplayAnterior;
    // A pause after a message; the screen repaints meanwhile.
    std::function<void(int ms)> Pausar;
};

struct JanelasConsulta {
    // The product search with `busca` in its field: the chosen product's code, 0 or less for none.
    std::function<int(TContexto &, QWidget *pai, const std::string &busca, const GanchosVenda &)>
        PesquisaProduto;
    // The price table of a product: the chosen price P1 to P10, 0 for none.
    std::function<double(TContexto &, QWidget *pai, int codProduto, const std::string &nome)> TabelaPreco;
    // The seller: true, with its VENDEDORES code and name, when confirmed.
    std::function<bool(TContexto &, QWidget *pai, const GanchosVenda &, int &codigo, std::string &nome)>
        Vendedor;
    std::function<void(TContexto &, QWidget *pai, const GanchosVenda &)> ConsultaPreco;
    std::function<void(TContexto &, QWidget *pai, const GanchosVenda &)> ConsultaClientes;
    // The customer locator over the consumer of the document: the chosen customer in ClienteSel*, and the
    // consumer as the window leaves it (the customer chosen, a CPF/CNPJ alone, or as it was).
    std::function<ConsumidorDocumento(TContexto &, QWidget *pai, const ConsumidorDocumento &)>
        LocalizaCliente;
    // The consumer identification, filling the one it is handed.
    std::function<void(TContexto &, QWidget *pai, IdentificacaoConsumidor &)> IdentificaConsumidor;
    // The e-mail address of the document: true, with the typed address, when "Enviar" was pressed.
    std::function<bool(TContexto &, QWidget *pai, std::string &endereco)> Email;
};

inline JanelasConsulta &JanelasConsultaRegistradas() {
    static JanelasConsulta janelas;
    return janelas;
}

} // namespace zv::app
