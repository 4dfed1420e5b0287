#pragma once

// The receipt printer as the sale uses it: the raw receipt routines, each answering "OK" or the error
// text to show (a port that cannot take a line answers its reason instead of throwing). The program uses
// ReceiptPrinterRaw over the till's TRotinasImpressao; tests may put their own in its place.

#include "printing/raw/DadosRecibo.h"
#include "printing/raw/RotinasImpressao.h"

#include <memory>
#include <string>

namespace zv::app {
class TContexto;
}

namespace zv::sale {

class ReceiptPrinter {
public:
    virtual ~ReceiptPrinter() = default;

    // The header of the coupon `numero`.
    virtual std::string ImprimeCabecalhoCupom(const std::string &porta, const std::string &numero,
                                              const std::string &cpf, const std::string &nome,
                                              const std::string &endereco, bool identifica) = 0;
    virtual std::string ImprimeItemCupom(const std::string &porta, const std::string &codigo,
                                         const std::string &descricao, const std::string &unidade,
                                         const std::string &aliquota, double quantidade,
                                         base::Currency valorUnitario, base::Currency desconto,
                                         base::Currency acrescimo, const std::string &tipoDesconto,
                                         base::Currency total) = 0;
    virtual std::string ImprimeItemCancelado(const std::string &porta, const std::string &item) = 0;
    virtual std::string ImprimeVendaCancelada(const std::string &porta) = 0;
    // `valor` is the discount field as typed: a rate or an amount, by `modo`.
    virtual std::string ImprimeSubtotalCupom(const std::string &porta, const std::string &tipo,
                                             const std::string &modo, double valor) = 0;
    virtual std::string ImprimeFormaPagamento(const std::string &porta, const std::string &forma,
                                              base::Currency valor) = 0;
    virtual std::string ImprimeRodapeCupom(const std::string &porta, const std::string &mensagem,
                                           base::Currency valorPago, base::Currency troco) = 0;
    virtual std::string ImprimeLinha(const std::string &porta, const std::string &texto) = 0;
    // A line centred on the paper, and the paper fed past the cutter. A printer that has nothing better
    // prints them as plain lines.
    virtual std::string ImprimeLinhaCentralizada(const std::string &porta, const std::string &texto);
    virtual std::string AvancaPapel(const std::string &porta);
    virtual std::string AbreGaveta(const std::string &porta) = 0;
    // Closes an imported sale's coupon with one form and the document's references; a printer without a
    // closing step of its own answers "OK".
    virtual std::string FechaCupom(const std::string &porta, const std::string &forma,
                                   const std::string &mensagem, base::Currency valor);
    // The open sale whose totals the subtotal and footer print (none gives zeros).
    virtual void SetVenda(printing::IVendaRecibo * /*venda*/) {}
    // Whether the closing steps (subtotal, payments, footer) reach paper. Where they reach none there is
    // no step to keep from printing twice after a stop.
    virtual bool ImprimeFechamento() const { return true; }
};

// What the receipt routines read of the program: its printer kind, till, current document and settings.
class AplicacaoReciboContexto : public printing::IAplicacaoRecibo {
public:
    explicit AplicacaoReciboContexto(app::TContexto &contexto) : ctx_(contexto) {}
    printing::TImpressora TipoImpressora() const override;
    int LinhasFinais() const override;
    int CodCaixa() const override;
    base::TDateTime DataMovimento() const override;
    std::string RetornaStringTabela(const std::string &CampoRetorno, const std::string &TABELA,
                                    const std::string &Campochave, int ValorChave) override;
    void RegistrarLog(const std::string &texto) override;

private:
    app::TContexto &ctx_;
};

// The till's raw receipt routines on the ports the settings name.
class ReceiptPrinterRaw : public ReceiptPrinter {
public:
    explicit ReceiptPrinterRaw(app::TContexto &contexto);
    ~ReceiptPrinterRaw() override;

    std::string ImprimeCabecalhoCupom(const std::string &porta, const std::string &numero,
                                      const std::string &cpf, const std::string &nome,
                                      const std::string &endereco, bool identifica) override;
    std::string ImprimeItemCupom(const std::string &porta, const std::string &codigo,
                                 const std::string &descricao, const std::string &unidade,
                                 const std::string &aliquota, double quantidade, base::Currency valorUnitario,
                                 base::Currency desconto, base::Currency acrescimo,
                                 const std::string &tipoDesconto, base::Currency total) override;
    std::string ImprimeItemCancelado(const std::string &porta, const std::string &item) override;
    std::string ImprimeVendaCancelada(const std::string &porta) override;
    std::string ImprimeSubtotalCupom(const std::string &porta, const std::string &tipo,
                                     const std::string &modo, double valor) override;
    std::string ImprimeFormaPagamento(const std::string &porta, const std::string &forma,
                                      base::Currency valor) override;
    std::string ImprimeRodapeCupom(const std::string &porta, const std::string &mensagem,
                                   base::Currency valorPago, base::Currency troco) override;
    std::string ImprimeLinha(const std::string &porta, const std::string &texto) override;
    std::string ImprimeLinhaCentralizada(const std::string &porta, const std::string &texto) override;
    std::string AvancaPapel(const std::string &porta) override;
    std::string AbreGaveta(const std::string &porta) override;
    std::string FechaCupom(const std::string &porta, const std::string &forma, const std::string &mensagem,
                           base::Currency valor) override;
    void SetVenda(printing::IVendaRecibo *venda) override { rotinas_->SetVenda(venda); }
    // The raw routines print only on a non-fiscal receipt printer.
    bool ImprimeFechamento() const override { return aplicacao_.TipoImpressora() == printing::NaoFiscal; }

    printing::TRotinasImpressao &rotinas() { return *rotinas_; }

private:
    template <class F> std::string executar(F f);

    AplicacaoReciboContexto aplicacao_;
    std::unique_ptr<printing::TRotinasImpressao> rotinas_;
};

} // namespace zv::sale
