#pragma once

#include "fiscal/base/Currency.h"
#include "fiscal/base/datahora.h"

#include <string>
#include <vector>

namespace zv::tef {

// Status of a card sale; the ordinal is what the record file stores.
enum class TStatusVenda {
    stsLivre,
    stsIniciada,
    stsEmPagamento,
    stsCancelada,
    stsAguardandoTEF,
    stsOperacaoTEF,
    stsFinalizada
};

// One payment of the sale; TipoPagamento is the payment-type code ("01" cash, "03" credit card...).
struct TPagamento {
    std::string TipoPagamento = "01";
    base::Currency ValorPago;
    base::TDateTime Hora = 0;
    std::string NSU, Rede, RedeCNPJ;
    double Acrescimo = 0, Desconto = 0, Saque = 0;
    bool Confirmada = false, Cancelada = false;
    // What a cancellation at the client names of the transaction: its amount, date and authorisation.
    double ValorTransacao = 0;
    base::TDateTime DataHoraTransacao = 0;
    std::string Autorizacao;
    // The amount the sale asked the card for (zero in older records): a confirmation repeated for the
    // coupon reuses the card only for that same amount.
    base::Currency ValorPedido;

    void Clear() { *this = TPagamento(); }
};

// The payments of the sale, in the order they were made.
class TListaPagamentos {
public:
    TPagamento &New();
    // Sum of the payments not cancelled, rounded to 2 decimals.
    base::Currency TotalPago() const;
    // The first payment of that network, NSU and exact amount, or nullptr.
    TPagamento *AcharPagamento(const std::string &ARede, const std::string &ANSU, base::Currency AValor);
    bool ConfirmarPagamento(const std::string &ARede, const std::string &ANSU, base::Currency AValor);
    bool CancelarPagamento(const std::string &ARede, const std::string &ANSU, base::Currency AValor);

    std::vector<TPagamento> itens;
};

// Text of a payment-type code; empty for unknown codes.
std::string DescricaoTipoPagamento(const std::string &codigo);

// The card sale record, kept in an INI file in the program folder ("venda.ini") so the operation
// number and the status survive a restart.
class TVenda {
public:
    explicit TVenda(std::string ArqVenda);

    void Clear();
    // Rewrites the file from scratch (written under another name and renamed, so a crash never leaves
    // half a record). Throws std::runtime_error when it cannot be written.
    void Gravar() const;
    // Clear, then reads the file; a missing file reads as empty.
    void Ler();

    base::Currency TotalVenda() const { return ValorInicial - TotalDesconto + TotalAcrescimo; }
    base::Currency TotalPago() const { return Pagamentos.TotalPago(); }
    base::Currency Troco() const { return TotalPago() - TotalVenda(); }

    const std::string &Arquivo() const { return arquivo_; }

    int NumOperacao = 0;
    // The coupon whose card payments these are: a confirmation repeated for the same coupon finds the
    // cards it already charged, and a transaction left pending by a crash is settled by its sale.
    std::string Cupom;
    base::TDateTime DHInicio = 0;
    TStatusVenda Status = TStatusVenda::stsLivre;
    base::Currency ValorInicial, TotalAcrescimo, TotalDesconto;
    TListaPagamentos Pagamentos;

private:
    std::string arquivo_;
};

} // namespace zv::tef
