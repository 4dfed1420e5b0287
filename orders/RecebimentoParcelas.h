#pragma once

// The recording of a receipt of receivable titles: the titles settled or run down, one receipt row per
// title, the till's (or the bank's) movements, the remainder title, all in the caller's back-office
// transaction. Money in cents.

#include "orders/CaixaFwd.h"
#include "orders/ContasReceber.h"

#include <QDate>

#include <stdexcept>
#include <string>
#include <vector>

namespace zv::orders {

// What the receipt window holds when "Gravar" is pressed, and the operator's answers.
struct Recebimento {
    std::string cliente, nome;               // the customer's code and name
    std::vector<TituloReceber> selecionados; // the browser's marked titles, interest worked out
    long long rliquido = 0, rdesconto2 = 0, rjuros = 0, rtotal = 0;
    double rdesconto1 = 0; // percent
    long long SelecaoJuros = 0, SelecaoCredito = 0, JurosDiferenca = 0;
    bool banco = false; // paid into a bank account (its entry written by the bank window)
    long long dinheiro = 0, chequeav = 0, chequeap = 0, cartao = 0, boleto = 0;
    QDate edata, dataCaixa; // the payment's date; the open till's movement date
    int CodCaixa = 0, CodOperador = 0;
    // An overpayment: kept as the customer's credit (else given back as change).
    bool comoCredito = false;
    // Several titles paid short: a title for what is left.
    bool gerarRestante = false;

    long long Soma() const { return banco ? rtotal : dinheiro + chequeav + chequeap + cartao + boleto; }
    long long Diferenca() const { return banco ? 0 : rtotal - Soma(); }
};

struct ResultadoRecebimento {
    long long troco = 0, credito = 0;
    std::string restante; // the remainder title's code, when one was made
};

// The customer's open titles among the selection, by due date, as they stand now; one bound value per
// code. With `bloquear`, inside a transaction the titles stay locked until it ends (WITH LOCK / FOR
// UPDATE); without, they are only read (the questions asked before the receipt is written lock nothing).
std::vector<TituloReceber> TitulosSelecionados(platform::db::Conexao &servidor, const Recebimento &r,
                                               bool bloquear = true);

// A selected title changed (received at another till) since the list read it.
class ETituloAlterado : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the receipt inside the caller's transaction. Throws on any database error (the caller rolls
// back), when nothing is left to receive, and ETituloAlterado.
ResultadoRecebimento GravarRecebimento(platform::db::Conexao &servidor, const Recebimento &r);

// The first 20 characters of the customer's name, as the histories carry it.
std::string Nome20(const std::string &nome);

} // namespace zv::orders
