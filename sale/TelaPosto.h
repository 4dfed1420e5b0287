#pragma once

// The sale screen's fuel panel PN_POSTO as the session sees it: the station's nozzles (grid_bico) and
// the deliveries not yet sold (grid_abastecimento), the link's state, and the clipboard the pump
// concentrator's program writes its state into.

#include <string>
#include <vector>

namespace zv::sale {

// A nozzle: Tq., Bomba, Bico, Status, Codigo, posicao, bomba, bico.
struct LinhaBico {
    std::string tanque, bomba, bico, status, codigo, posicao;
};

// A pending delivery: Data, Hora, Nº (pump), Bico, Produto, Qtde., Unitário, Total-R$, E.I., E.F., Cód.
// (its POSTO_ABASTECIMENTO code), Tanque, BOMBA, BICO.
struct LinhaPosto {
    std::string data, hora, bomba, bico, produto, qtde, unitario, total, ei, ef, codigo, tanque;
    int registro = 0; // the concentrator's number
};

class TelaPosto {
public:
    virtual ~TelaPosto() = default;
    virtual void MostrarBicos(const std::vector<LinhaBico> &bicos) = 0;
    virtual void MostrarAbastecimentos(const std::vector<LinhaPosto> &linhas) = 0;
    // The selected row of grid_abastecimento; -1 when none.
    virtual int LinhaSelecionada() const = 0;
    // sh_status_conexao lime (true) or red, with lb_status_conexao's text.
    virtual void StatusConexao(bool conectado, const std::string &texto) = 0;
    // The clipboard's text; throws when it cannot be read.
    virtual std::string AreaTransferencia() const = 0;
    // The panel shown over the sale (grid_abastecimento focused) or hidden.
    virtual void MostrarPainel(bool mostrar) = 0;
};

} // namespace zv::sale
