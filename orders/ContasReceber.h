#pragma once

// The customers' receivables ("crediário") of the back office as the till reads them: the interest
// settings, the titles with their interest, fine and amount due worked out for a given day, the
// searches by customer, boleto number and title code, the list's totals and the operator's selection.
// Money is in cents.

#include "orders/CaixaFwd.h"

#include <QDate>

#include <optional>
#include <string>
#include <vector>

namespace zv::orders {

// The interest settings of the back office's configuration row.
struct TaxasReceber {
    int CarenciaJuros = 0; // grace days before interest is due on an unpaid title
    double TaxaJuros = 0;  // per day: money when JurosDinheiro, else percent of the current value
    bool JurosDinheiro = false;
    double TaxaMulta = 0; // percent of the current value, once
};
TaxasReceber LerTaxas(platform::db::Conexao &servidor);

// The situation shown for a title (SITUACAO2).
enum SituacaoTitulo { AVencer = 1, Paga = 2, Vencida = 3, VenceHoje = 4, Credito = 5 };

struct TituloReceber {
    std::string CODIGO, CODCLIENTE, CODVENDA, DOCUMENTO, NOSSONUMERO, TIPO;
    QDate DATA_EMISSAO, DATA_VENCIMENTO, DATA_PAGAMENTO;
    long long VALOR_ORIGINAL = 0, VALOR_PAGO = 0, VALOR_ATUAL = 0, VALOR_JUROS = 0, VALOR_DESCONTO = 0;
    int SITUACAO = 1;
    int FILTRO = 0; // the operator's mark in the list

    // Worked out for the day of the list; JUROS and RESTANTE rounded to the cent.
    int SITUACAO2 = 0;
    int DIAS = 0;
    long long JUROS = 0;
    bool JurosVazio = true; // no interest or fine due: the grid leaves the column empty
    long long RESTANTE = 0;
};

// Fills the computed columns of the title for the day `hoje`.
void CalcularTitulo(TituloReceber &t, const TaxasReceber &taxas, const QDate &hoje);

// The situation filter of the list.
enum class FiltroSituacao { Abertas = 0, Vencidas = 1, Recebidas = 2, Todas = 3 };

// The customer's titles by due date and code, computed for `hoje`.
std::vector<TituloReceber> TitulosDoCliente(platform::db::Conexao &servidor, const std::string &cliente,
                                            FiltroSituacao filtro, const QDate &hoje,
                                            const TaxasReceber &taxas);
// The titles whose boleto number contains the text.
std::vector<TituloReceber> TitulosPorBoleto(platform::db::Conexao &servidor, const std::string &texto,
                                            FiltroSituacao filtro, const QDate &hoje,
                                            const TaxasReceber &taxas);
// The title of that code.
std::vector<TituloReceber> TitulosPorCodigo(platform::db::Conexao &servidor, const std::string &codigo,
                                            FiltroSituacao filtro, const QDate &hoje,
                                            const TaxasReceber &taxas);

// The typed search text of a title code: the first ";" stands for the instalment's "/".
std::string CodigoTituloDigitado(std::string texto);
// True when the typed text is a title code rather than a boleto number.
bool PareceCodigoTitulo(const std::string &texto);

struct TotaisReceber {
    long long rjuro = 0, rcredito = 0, rtotal = 0, rpago = 0, roriginal = 0, rvalor = 0;
};
// The totals of the list; `porCliente` for a customer's list (the original values summed), else a
// boleto or title search (the original as what is due less interest and credit).
TotaisReceber Totalizar(const std::vector<TituloReceber> &titulos, bool porCliente);

// The operator's selection over the list.
struct SelecaoReceber {
    long long rselecao = 0;
    int rconta = 0;
    long long SelecaoValorAtual = 0, SelecaoJuros = 0, SelecaoCredito = 0;

    // Toggles the mark of the title; an open title also enters or leaves the sums.
    void Alternar(TituloReceber &t);
    void Limpar() { *this = {}; }
};

struct ClienteReceber {
    std::string codigo, nome, endereco, bairro, cidade, uf, cpf;
    long long limite = 0;
    int situacao = 1;
};
std::optional<ClienteReceber> ClientePorCodigo(platform::db::Conexao &servidor, const std::string &codigo);
// Customers whose name starts with the text (upper case), by name.
std::vector<ClienteReceber> ClientesPorNome(platform::db::Conexao &servidor, const std::string &inicio);
// A blocked customer (situacao 3) who owes nothing on any open title becomes active again. True when
// it was unblocked.
bool DesbloquearClienteQuitado(platform::db::Conexao &servidor, const std::string &cliente);

// The movement date of the till when its session is open in the back office; none when closed.
std::optional<QDate> CaixaAberto(platform::db::Conexao &servidor, int codCaixa);

struct RecebimentoTitulo {
    QDate DATA;
    long long VALOR_PAGO = 0, DINHEIRO = 0, CHEQUEAV = 0, CHEQUEAP = 0, CARTAO = 0, BOLETO = 0;
    int CAIXA_BANCO = 1;
};
// The receipts recorded for a title (by the first 9 characters of its code) and customer, by date.
std::vector<RecebimentoTitulo> RecebimentosDoTitulo(platform::db::Conexao &servidor, const TituloReceber &t);

struct ProdutoTitulo {
    std::string CODPRODUTO, produto, UNIDADE, SERIAL, CST, ALIQUOTA;
    double QTDE = 0;
    long long UNITARIO = 0, TOTAL = 0;
};
struct ServicoTitulo {
    std::string CODSERVICO, SERVICO, TECNICO;
    long long VALOR = 0;
};
// The sale behind a title: its products and the services of its service order.
std::vector<ProdutoTitulo> ProdutosDoTitulo(platform::db::Conexao &servidor, const TituloReceber &t);
std::vector<ServicoTitulo> ServicosDoTitulo(platform::db::Conexao &servidor, const TituloReceber &t);

// Stores the boleto number of a title.
void AlterarNossoNumero(platform::db::Conexao &servidor, const std::string &codigo,
                        const std::string &numero);

// Cents from a money column (NUMERIC read as a double or text), rounded once.
long long Centavos(double reais);
// "###,###,##0.00".
std::string FormatarDinheiro(long long centavos);

} // namespace zv::orders
