#pragma once

// The till's own closing lines of a sale: subtotal, one line per payment, change and footer on the
// receipt printer, mirrored as lines of the item grid, each step marked in the open coupon's record
// (TOTALIZADO, PAGO1 to PAGO3, FINALIZADO) right after it printed. Steps already marked are passed over,
// so a sale confirmed again (after a printer failure the operator did not retry, or a restart) never
// prints its subtotal or payments twice.

#include "sale/Cupom.h"
#include "sale/PagamentosVenda.h"

#include <array>
#include <string>
#include <vector>

namespace zv::sale {

enum class CorDisplay { Branco, Vermelho, Amarelo };

// What the closing steps need of the screen, the receipt printer and the open-coupon record.
class PortasFechamento {
public:
    virtual ~PortasFechamento() = default;
    // Receipt-printer routines: "OK" or the error text. The subtotal's `valor` is the discount field as
    // typed (a rate or an amount, by `modo`).
    virtual std::string ImprimeSubtotalCupom(const std::string &tipo, const std::string &modo,
                                             double valor) = 0;
    virtual std::string ImprimeFormaPagamento(const std::string &forma, base::Currency valor) = 0;
    virtual std::string ImprimeRodapeCupom(const std::string &mensagem, base::Currency valorPago,
                                           base::Currency troco) = 0;
    // Yes/No message box with the error icon; true for Yes.
    virtual bool PerguntaErro(const std::string &texto, const std::string &titulo) = 0;
    virtual void Display(const std::string &texto, CorDisplay cor) = 0;
    virtual void LinhaGrid(const std::string &texto) = 0;
    // TEMP_EDIT: marks the step in the open coupon's record.
    virtual void MarcaPasso(const std::string &passo) = 0;
    virtual void ProcessaMensagens() {}
};

// The sale as the closing lines show it.
struct DadosFechamento {
    ValoresFechamento valores;
    int tipoDescAcre = 0; // cb_desc_acre: 0 "D" "%", 1 "D" "$", 2 "A" "%", 3 "A" "$"
    base::Currency totalCupom;
    int casasDecimais = 2;

    // Consumer, seller, vehicle and references of an imported document.
    ConsumidorCupom destinatario;
    std::string consumidorCPF, consumidorNome;
    bool identificaVendedor = false; // IdentificaVendedor = 0
    int codVendedor = 0;
    std::string nomeVendedor;
    bool modoPosto = false;
    std::string placa, km, nomeVendedorCupom;
    std::string refPreVenda, refDAV, refAbastecimento, cabecalhoMesa;
};

// How the receipt steps ended.
enum class ResultadoRecibo {
    Concluido,   // every step printed and marked
    Interrompido // a printer failure the operator did not retry: the coupon stays open
};

class FechamentoCupom {
public:
    // `status` is the coupon's StatusCupom (six flags), read and set as the steps are done.
    FechamentoCupom(PortasFechamento &portas, std::array<bool, 6> &status) : p_(portas), status_(status) {}

    // Steps 1 to 5 of one pass: subtotal, payments, change, footer and the closing grid lines.
    ResultadoRecibo ImprimeRecibo(const DadosFechamento &dados);

    // The last printer text that ended the steps.
    const std::string &Retorno() const { return retorno_; }
    // The steps ended at the footer (the references of an imported document are then dropped).
    bool ParouNoRodape() const { return parouNoRodape_; }

    // Text builders (also what the tests compare).
    static std::vector<std::string> LinhasSubtotal(const DadosFechamento &dados);
    static std::string LinhaForma(const DadosFechamento &dados, const PagamentoVenda &pagamento);
    static std::string LinhaTroco(const DadosFechamento &dados);
    static std::string MensagemRodape(const DadosFechamento &dados);
    static std::vector<std::string> LinhasEncerramento(const DadosFechamento &dados);

private:
    bool subtotal(const DadosFechamento &dados);
    bool pagamentos(const DadosFechamento &dados);
    bool rodape(const DadosFechamento &dados);

    PortasFechamento &p_;
    std::array<bool, 6> &status_;
    std::string retorno_;
    bool parouNoRodape_ = false;
};

// Money as the grid and receipts show it ("###,###,##0.00", rounded to the till's decimals).
std::string FormataValorVenda(double valor, int casasDecimais = 2);
std::string FormataValorVenda(base::Currency valor, int casasDecimais = 2);

} // namespace zv::sale
