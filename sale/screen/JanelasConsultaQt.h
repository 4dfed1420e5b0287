#pragma once

// The sale's lookup windows (product search, price table, seller) as the program registered them, and
// the hooks through which those windows and the price, customer and locator windows reach the sale.

#include "app/PortaJanelasConsulta.h"
#include "sale/JanelasVenda.h"

#include <QPointer>
#include <QWidget>

namespace zv::app {
class TContexto;
}

namespace zv::sale {

class SaleSession;

class AppJanelasVenda : public JanelasVenda {
public:
    explicit AppJanelasVenda(app::TContexto &contexto) : ctx_(contexto) {}
    int PesquisaProduto(const std::string &busca) override;
    double TabelaPreco(int codProduto, const std::string &nome) override;
    bool Vendedor(int &codigo, std::string &nome) override;
    bool Email(std::string &endereco) override;
    void DefinirPai(QWidget *pai) { pai_ = pai; }

    app::GanchosVenda ganchos;

private:
    app::TContexto &ctx_;
    QPointer<QWidget> pai_;
};

// What the windows use of this session: open state, product lookup, display line, pauses, fiscal menu.
app::GanchosVenda GanchosDaSessao(SaleSession &sessao);

// Gives the program's own lookup windows of the session their parent window and the session's hooks.
void LigarJanelasConsulta(SaleSession &sessao, QWidget *pai);

} // namespace zv::sale
