#pragma once

#include "fiscal/base/Currency.h"
#include "printing/raw/DadosRecibo.h"
#include "printing/raw/Impressao.h"

#include <functional>
#include <memory>
#include <string>

namespace zv::devices {
class TFscDevice;
}

namespace zv::printing {

// The till's non-fiscal receipts and 48-column slips, shaped like a fiscal printer's commands (coupon
// header, item, cancelled item, cancelled sale, subtotal, payment, footer, free lines, feed), and the
// cash-drawer kick. The program keeps one for the whole run.
//
// Every printing routine takes the port first and sets `resultado` to "OK" when it returns, whether or
// not the printer type let it print; a port that cannot take a line throws EInOutError and leaves
// `resultado` as it was. Lines print only when the printer type is NaoFiscal, each one opening and closing
// the port.
class TRotinasImpressao {
public:
    explicit TRotinasImpressao(IAplicacaoRecibo &aplicacao, IVendaRecibo *venda = nullptr);
    ~TRotinasImpressao();
    TRotinasImpressao(const TRotinasImpressao &) = delete;
    TRotinasImpressao &operator=(const TRotinasImpressao &) = delete;

    // The sale whose totals the subtotal and footer print; none gives zeros.
    void SetVenda(IVendaRecibo *venda) { venda_ = venda; }

    // The shared printer, made on first use.
    std::unique_ptr<TImpressao> Impressao;
    // The result text callers pass as `resultado` and compare with "OK".
    std::string RetornoImpressao;
    // Sets up every device the routines open (file folder, print queues, host) before it is used.
    std::function<void(devices::TFscDevice &)> ConfigurarDispositivo;

    void CriaImpressao();

    // The receipt's header for the coupon `numero` (printed padded to six digits).
    void ImprimeCabecalhoCupom(const std::string &porta, const std::string &numero, const std::string &cpf,
                               const std::string &nome, const std::string &endereco, bool identifica,
                               std::string &resultado);
    void ImprimeItemCupom(const std::string &porta, const std::string &codigo, const std::string &descricao,
                          const std::string &unidade, const std::string &aliquota, double quantidade,
                          base::Currency valorUnitario, base::Currency desconto, base::Currency acrescimo,
                          const std::string &tipoDesconto, base::Currency total, std::string &resultado);
    void ImprimeItemCancelado(const std::string &porta, const std::string &item, std::string &resultado);
    void ImprimeVendaCancelada(const std::string &porta, std::string &resultado);
    // `valor` is the discount field as typed: a rate or an amount, by `modo`.
    void ImprimeSubtotalCupom(const std::string &porta, const std::string &tipo, const std::string &modo,
                              double valor, std::string &resultado);
    void ImprimeFormaPagamento(const std::string &porta, const std::string &forma, base::Currency valor,
                               std::string &resultado);
    void ImprimeRodapeCupom(const std::string &porta, const std::string &mensagem, base::Currency valorPago,
                            base::Currency troco, std::string &resultado);
    void ImprimeLinha(const std::string &porta, const std::string &texto, std::string &resultado);
    void ImprimeLinhaCentralizada(const std::string &porta, const std::string &texto, std::string &resultado);
    void AvancaPapel(const std::string &porta, std::string &resultado);
    void FechaCupom(const std::string &porta, const std::string &forma, const std::string &mensagem,
                    base::Currency valor, std::string &resultado);

    // Kicks the cash drawer on its own port with the bytes of the till's printer model
    // (PARAMETROS.IMPRESSORA_MODELO), whatever the printer type. `resultado` is "OK", or the reason the
    // kick failed (also logged); a model without a kick writes nothing and is "OK".
    void AbreGaveta(const std::string &porta, std::string &resultado);

private:
    template <class Linhas> void imprimir(const std::string &porta, std::string &resultado, Linhas linhas);

    IAplicacaoRecibo &aplicacao_;
    IVendaRecibo *venda_;
};

// The drawer-kick bytes of a printer model (compared exactly); empty for a model without one.
std::string BytesGaveta(const std::string &modelo);

} // namespace zv::printing
