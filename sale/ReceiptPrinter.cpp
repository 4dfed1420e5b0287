/*
 * Runs the till's receipt routines and turns the outcome of a printing call into a text the sale
 * can show. A call on ReceiptPrinterRaw goes through executar, which hands the routine a string to
 * fill, catches a port failure and makes sure the answer is never empty. The routines read what
 * they need of the program through AplicacaoReciboContexto, which looks the values up in the
 * context at the moment of the call, so a changed setting counts from the next read. The base
 * class adds plain fallbacks for printers that implement just the basic steps.
 */
#include "sale/ReceiptPrinter.h"

#include "app/Contexto.h"
#include "printing/raw/Impressao.h"

namespace zv::sale {

namespace {

// Counts days from 30 December 1899, with the time of day as the fraction. In UTC, 1 January 1900
// at 06:00 is 194400000 ms after that day, and 194400000 / 86400000 gives 2.25. An invalid date
// gives 0, the same value as the starting day itself.
base::TDateTime paraTDateTime(const QDateTime &d) {
    if (!d.isValid())
        return 0;
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0), d.timeSpec());
    return static_cast<double>(zero.msecsTo(d)) / 86400000.0;
}

} // namespace

// Maps the program's printer kind to the routines' own. A value outside the listed cases also ends
// at SemImpressora, so an unknown kind counts as no printer. ReceiptPrinterRaw::ImprimeFechamento
// relies on this mapping too.
printing::TImpressora AplicacaoReciboContexto::TipoImpressora() const {
    switch (ctx_.principal.TipoImpressora) {
    case app::TImpressora::NaoFiscal:
        return printing::NaoFiscal;
    case app::TImpressora::Fiscal:
        return printing::Fiscal;
    case app::TImpressora::SemImpressora:
        break;
    }
    return printing::SemImpressora;
}

int AplicacaoReciboContexto::LinhasFinais() const {
    return ctx_.principal.LinhasFinais;
}
int AplicacaoReciboContexto::CodCaixa() const {
    return ctx_.modulo.CodCaixa;
}
base::TDateTime AplicacaoReciboContexto::DataMovimento() const {
    return paraTDateTime(ctx_.principal.DataMovimento);
}
// Without a frmmodulo the lookup answers an empty text, so the routines must accept an empty name.
std::string AplicacaoReciboContexto::RetornaStringTabela(const std::string &campo, const std::string &tabela,
                                                         const std::string &chave, int valor) {
    return ctx_.frmmodulo ? ctx_.frmmodulo->RetornaStringTabela(campo, tabela, chave, valor) : std::string();
}
void AplicacaoReciboContexto::RegistrarLog(const std::string &texto) {
    ctx_.logs.Log(texto);
}

// aplicacao_ is declared before rotinas_ in the class and must stay so: members are built in that
// order, and the routines are given aplicacao_ when they are made. They are destroyed in the
// reverse order, the routines first. The context is held by reference and has to outlive this
// object.
ReceiptPrinterRaw::ReceiptPrinterRaw(app::TContexto &contexto)
    : aplicacao_(contexto), rotinas_(std::make_unique<printing::TRotinasImpressao>(aplicacao_)) {}

ReceiptPrinterRaw::~ReceiptPrinterRaw() = default;

// Catches EInOutError and nothing else; other exceptions reach the caller. The lambda runs before
// this returns, so the callers may capture their arguments by reference.
template <class F> std::string ReceiptPrinterRaw::executar(F f) {
    std::string resultado;
    try {
        f(resultado);
    } catch (const printing::EInOutError &e) {
        // Replaces whatever the routine had already written, so a half-done call can't answer
        // "OK".
        resultado = std::string("Erro na impressora: ") + e.what();
        aplicacao_.RegistrarLog(resultado);
    }
    // A routine that leaves its text empty counts as failed: success has to be written out by the
    // routine.
    return resultado.empty() ? std::string("Erro na impressora") : resultado;
}

std::string ReceiptPrinterRaw::ImprimeCabecalhoCupom(const std::string &porta, const std::string &numero,
                                                     const std::string &cpf, const std::string &nome,
                                                     const std::string &endereco, bool identifica) {
    return executar([&](std::string &r) {
        rotinas_->ImprimeCabecalhoCupom(porta, numero, cpf, nome, endereco, identifica, r);
    });
}

std::string ReceiptPrinterRaw::ImprimeItemCupom(const std::string &porta, const std::string &codigo,
                                                const std::string &descricao, const std::string &unidade,
                                                const std::string &aliquota, double quantidade,
                                                base::Currency valorUnitario, base::Currency desconto,
                                                base::Currency acrescimo, const std::string &tipoDesconto,
                                                base::Currency total) {
    return executar([&](std::string &r) {
        rotinas_->ImprimeItemCupom(porta, codigo, descricao, unidade, aliquota, quantidade, valorUnitario,
                                   desconto, acrescimo, tipoDesconto, total, r);
    });
}

std::string ReceiptPrinterRaw::ImprimeItemCancelado(const std::string &porta, const std::string &item) {
    return executar([&](std::string &r) { rotinas_->ImprimeItemCancelado(porta, item, r); });
}

std::string ReceiptPrinterRaw::ImprimeVendaCancelada(const std::string &porta) {
    return executar([&](std::string &r) { rotinas_->ImprimeVendaCancelada(porta, r); });
}

std::string ReceiptPrinterRaw::ImprimeSubtotalCupom(const std::string &porta, const std::string &tipo,
                                                    const std::string &modo, double valor) {
    return executar([&](std::string &r) { rotinas_->ImprimeSubtotalCupom(porta, tipo, modo, valor, r); });
}

std::string ReceiptPrinterRaw::ImprimeFormaPagamento(const std::string &porta, const std::string &forma,
                                                     base::Currency valor) {
    return executar([&](std::string &r) { rotinas_->ImprimeFormaPagamento(porta, forma, valor, r); });
}

std::string ReceiptPrinterRaw::ImprimeRodapeCupom(const std::string &porta, const std::string &mensagem,
                                                  base::Currency valorPago, base::Currency troco) {
    return executar(
        [&](std::string &r) { rotinas_->ImprimeRodapeCupom(porta, mensagem, valorPago, troco, r); });
}

std::string ReceiptPrinterRaw::ImprimeLinha(const std::string &porta, const std::string &texto) {
    return executar([&](std::string &r) { rotinas_->ImprimeLinha(porta, texto, r); });
}

std::string ReceiptPrinterRaw::ImprimeLinhaCentralizada(const std::string &porta, const std::string &texto) {
    return executar([&](std::string &r) { rotinas_->ImprimeLinhaCentralizada(porta, texto, r); });
}

std::string ReceiptPrinterRaw::AvancaPapel(const std::string &porta) {
    return executar([&](std::string &r) { rotinas_->AvancaPapel(porta, r); });
}

// Goes through the virtual ImprimeLinha, so a printer that overrides just that one gets this too.
// The text is passed on without padding.
std::string ReceiptPrinter::ImprimeLinhaCentralizada(const std::string &porta, const std::string &texto) {
    return ImprimeLinha(porta, texto);
}

// One empty line stands in for the feed.
std::string ReceiptPrinter::AvancaPapel(const std::string &porta) {
    return ImprimeLinha(porta, "");
}

// Sends nothing to the port. ReceiptPrinterRaw overrides this with the routines' own closing step.
std::string ReceiptPrinter::FechaCupom(const std::string &, const std::string &, const std::string &,
                                       base::Currency) {
    return "OK";
}

std::string ReceiptPrinterRaw::FechaCupom(const std::string &porta, const std::string &forma,
                                          const std::string &mensagem, base::Currency valor) {
    return executar([&](std::string &r) { rotinas_->FechaCupom(porta, forma, mensagem, valor, r); });
}

std::string ReceiptPrinterRaw::AbreGaveta(const std::string &porta) {
    return executar([&](std::string &r) { rotinas_->AbreGaveta(porta, r); });
}

} // namespace zv::sale
