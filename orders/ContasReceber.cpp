/*
 * Loads customers' titles, works out what each one owes on a given day and adds them up for a list
 * or for the operator's selection. The three title searches differ only in their condition: all
 * pass through one query builder, which runs the day's calculation on each row before returning
 * it. Totals and selection sums therefore rely on the computed JUROS and RESTANTE being filled
 * already, with rates that LerTaxas supplies beforehand. The rest looks up customers, the till's
 * open day, and the receipts, products and services behind a title. Money columns become whole
 * cents as they are read.
 */
#include "orders/ContasReceber.h"

#include "fiscal/base/texto.h"
#include "platform/db/CamposLinha.h"
#include "platform/db/Conexao.h"
#include "platform/db/Query.h"

#include <QVariant>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zv::orders {

using platform::db::Query;
namespace db = platform::db;

// Rounds instead of truncating because a decimal amount is seldom exact in binary: 1.15 * 100
// comes out just below 115, and a plain cast would lose a cent.
long long Centavos(double reais) {
    return std::llround(reais * 100.0);
}

// Splits the absolute amount into units and cents and puts the sign back last: -1234567 gives the
// digits "12345" and the cents 67, hence "-12.345,67".
std::string FormatarDinheiro(long long centavos) {
    const bool negativo = centavos < 0;
    // Unsigned negation: the most negative amount has no positive counterpart.
    const unsigned long long v = negativo ? 0ULL - static_cast<unsigned long long>(centavos)
                                          : static_cast<unsigned long long>(centavos);
    const std::string digitos = std::to_string(v / 100);
    std::string inteiro;
    for (size_t i = 0; i < digitos.size(); ++i) {
        // A point goes in when the digits still to come are a multiple of three: in "12345" that
        // is at i = 2, with three left. The test on i keeps "123" from starting with a point.
        if (i > 0 && (digitos.size() - i) % 3 == 0)
            inteiro += '.';
        inteiro += digitos[i];
    }
    // Room for the two digits and the terminator; the remainder of 100 needs no more.
    char cent[4];
    std::snprintf(cent, sizeof cent, "%02llu", v % 100);
    return (negativo ? "-" : "") + inteiro + "," + cent;
}

// Uses the first configuration row by code. Without one the defaults stand: no grace, no interest
// and no fine.
TaxasReceber LerTaxas(platform::db::Conexao &servidor) {
    Query q(servidor,
            "SELECT contasreceber_carencia, contasreceber_juros_dinheiro, contasreceber_valorjuros, "
            "contasreceber_taxajuros, contasreceber_multa FROM c000001 ORDER BY codigo");
    q.exec();
    TaxasReceber t;
    if (!q.next())
        return t;
    t.CarenciaJuros = static_cast<int>(q.inteiro("contasreceber_carencia"));
    t.JurosDinheiro = q.inteiro("contasreceber_juros_dinheiro") == 1;
    // One field carries either meaning, so TaxaJuros must be read together with JurosDinheiro: 0.5
    // is half a unit of money a day or half a percent a day.
    t.TaxaJuros = t.JurosDinheiro ? q.real("contasreceber_valorjuros") : q.real("contasreceber_taxajuros");
    t.TaxaMulta = q.real("contasreceber_multa");
    return t;
}

// Needs the stored situation, dates and VALOR_ATUAL loaded first. It changes only the computed
// fields, so it can run again on the same title for another day. A SITUACAO other than 1 or 2
// leaves SITUACAO2 as it was.
void CalcularTitulo(TituloReceber &t, const TaxasReceber &taxas, const QDate &hoje) {
    // 1. The situation for the day.
    if (t.SITUACAO == 2)
        t.SITUACAO2 = Paga;
    else if (t.SITUACAO == 1)
        t.SITUACAO2 = t.DATA_VENCIMENTO == hoje ? VenceHoje : (hoje > t.DATA_VENCIMENTO ? Vencida : AVencer);
    // 2. Settled titles and credits owe nothing more.
    const long long A = t.VALOR_ATUAL;
    t.RESTANTE = 0;
    t.JUROS = 0;
    t.JurosVazio = false;
    // A credit keeps its negative amount in RESTANTE, so it lowers the list's total. An open title
    // with a balance of exactly zero also lands here and is shown as Credito, replacing the
    // situation chosen by date above.
    if (t.SITUACAO != 1 || A <= 0) {
        t.DIAS = 0;
        t.RESTANTE = A;
        if (t.SITUACAO == 1)
            t.SITUACAO2 = Credito;
        return;
    }
    // 3. Days late; a partly paid title counts from its last payment and carries no fine.
    const double reais = static_cast<double>(A) / 100.0;
    int dias = 0;
    double multa = 0;
    // An invalid payment date means nothing was paid yet. The days are negative before the due
    // date, which the tests below treat as not late. The fine is only prepared here; it counts if
    // the title turns out to be late beyond the grace.
    if (!t.DATA_PAGAMENTO.isValid()) {
        dias = static_cast<int>(t.DATA_VENCIMENTO.daysTo(hoje));
        if (taxas.TaxaMulta > 0)
            multa = reais * taxas.TaxaMulta / 100.0;
    } else {
        // The later date wins, so an early part payment does not add days: due on the 10th and
        // today the 15th, a payment on the 3rd gives 5 days and one on the 12th gives 3.
        dias = static_cast<int>(std::max(t.DATA_VENCIMENTO, t.DATA_PAGAMENTO).daysTo(hoje));
    }
    // 4. Interest: the grace only decides whether it is due; once due it runs over every day. A title
    // already partly paid has no grace.
    const bool devido = t.VALOR_PAGO != 0 ? dias >= 1 : dias - taxas.CarenciaJuros >= 1;
    double juros = 0;
    // Simple interest, not compounded. For 200.00 over 10 days, 0.1 percent a day gives 2.00; in
    // money mode 0.50 a day gives 5.00, whatever the balance.
    if (taxas.TaxaJuros != 0 && devido)
        juros = taxas.JurosDinheiro ? dias * taxas.TaxaJuros : reais * dias * taxas.TaxaJuros / 100.0;
    // 5. What is paid today, to the cent.
    t.DIAS = dias;
    if (devido) {
        // JUROS holds interest and fine together, rounded once as a sum so that two roundings
        // cannot drift by a cent. With 2.00 of interest and a 2 percent fine on 200.00 it becomes
        // 600 cents, and RESTANTE 20600.
        t.JUROS = Centavos(base::ArredondarABNT(juros + multa, 2));
        t.RESTANTE = taxas.TaxaJuros != 0 ? A + t.JUROS : A;
    } else {
        t.RESTANTE = A;
        t.JurosVazio = true;
    }
}

namespace {

// Each fragment starts with AND because it follows a condition already in the WHERE. The Vencidas
// one brings a parameter, :DATAX, that the query's owner must bind; its <= also lets in titles due
// on the day itself, which the calculation marks VenceHoje.
const char *clausula(FiltroSituacao f) {
    switch (f) {
    case FiltroSituacao::Abertas:
        return " AND SITUACAO = 1 ";
    case FiltroSituacao::Vencidas:
        return " AND SITUACAO = 1 AND DATA_VENCIMENTO <= :DATAX ";
    case FiltroSituacao::Recebidas:
        return " AND SITUACAO = 2 ";
    case FiltroSituacao::Todas:
        break;
    }
    return "";
}

// Ends in WHERE, so a condition must follow it.
const char *const kColunasTitulo =
    "SELECT codigo, codcliente, codvenda, documento, nossonumero, tipo, data_emissao, data_vencimento, "
    "data_pagamento, valor_original, valor_pago, valor_atual, valor_juros, valor_desconto, situacao, filtro "
    "FROM c000049 WHERE ";

// Pairs each selected column with its field; a new column has to be added both to the SELECT above
// and here. EmCentavos marks the money columns, whose fields hold cents. The stored valor_juros is
// kept apart from the computed JUROS.
const db::Campo<TituloReceber> kCamposTitulo[] = {
    {"codigo", &TituloReceber::CODIGO},
    {"codcliente", &TituloReceber::CODCLIENTE},
    {"codvenda", &TituloReceber::CODVENDA},
    {"documento", &TituloReceber::DOCUMENTO},
    {"nossonumero", &TituloReceber::NOSSONUMERO},
    {"tipo", &TituloReceber::TIPO},
    {"data_emissao", &TituloReceber::DATA_EMISSAO},
    {"data_vencimento", &TituloReceber::DATA_VENCIMENTO},
    {"data_pagamento", &TituloReceber::DATA_PAGAMENTO},
    {"valor_original", db::EmCentavos<TituloReceber>{&TituloReceber::VALOR_ORIGINAL}},
    {"valor_pago", db::EmCentavos<TituloReceber>{&TituloReceber::VALOR_PAGO}},
    {"valor_atual", db::EmCentavos<TituloReceber>{&TituloReceber::VALOR_ATUAL}},
    {"valor_juros", db::EmCentavos<TituloReceber>{&TituloReceber::VALOR_JUROS}},
    {"valor_desconto", db::EmCentavos<TituloReceber>{&TituloReceber::VALOR_DESCONTO}},
    {"situacao", &TituloReceber::SITUACAO},
    {"filtro", &TituloReceber::FILTRO},
};

// The shared search: `condicao` is fixed SQL text that must contain the placeholder named by
// `parametro`, while the searched value itself is bound. Code as the second sort key gives titles
// due on the same day a steady order.
std::vector<TituloReceber> titulos(platform::db::Conexao &servidor, const std::string &condicao,
                                   const char *parametro, const std::string &valor, FiltroSituacao filtro,
                                   const QDate &hoje, const TaxasReceber &taxas) {
    Query q(servidor,
            std::string(kColunasTitulo) + condicao + clausula(filtro) + " ORDER BY data_vencimento, codigo");
    q.bind(parametro, valor);
    // The other filters have no :DATAX in their text, so it is bound for this one only.
    if (filtro == FiltroSituacao::Vencidas)
        q.bind(":DATAX", QVariant(hoje));
    q.exec();
    std::vector<TituloReceber> r = db::LerLinhas(q, kCamposTitulo);
    // The computed fields have no column behind them; without this pass they would keep their
    // defaults.
    for (TituloReceber &t : r)
        CalcularTitulo(t, taxas, hoje);
    return r;
}

} // namespace

std::vector<TituloReceber> TitulosDoCliente(platform::db::Conexao &servidor, const std::string &cliente,
                                            FiltroSituacao filtro, const QDate &hoje,
                                            const TaxasReceber &taxas) {
    return titulos(servidor, "codcliente = :CLIENTE", ":CLIENTE", cliente, filtro, hoje, taxas);
}

std::vector<TituloReceber> TitulosPorBoleto(platform::db::Conexao &servidor, const std::string &texto,
                                            FiltroSituacao filtro, const QDate &hoje,
                                            const TaxasReceber &taxas) {
    // The typed text is matched as it stands: its own "%" and "_" are no wildcards.
    std::string padrao = "%";
    for (char c : texto) {
        // The escape character must be escaped too, or a typed "!" would act on the character
        // after it. The text "10%_1" becomes "%10!%!_1%".
        if (c == '!' || c == '%' || c == '_')
            padrao += '!';
        padrao += c;
    }
    padrao += '%';
    return titulos(servidor, "nossonumero LIKE :PADRAO ESCAPE '!'", ":PADRAO", padrao, filtro, hoje, taxas);
}

std::vector<TituloReceber> TitulosPorCodigo(platform::db::Conexao &servidor, const std::string &codigo,
                                            FiltroSituacao filtro, const QDate &hoje,
                                            const TaxasReceber &taxas) {
    // The filter still applies to an exact code: a settled title searched under Abertas gives an
    // empty list.
    return titulos(servidor, "codigo = :CODIGO", ":CODIGO", codigo, filtro, hoje, taxas);
}

// Either separator anywhere in the text is enough; both are accepted because it may run before or
// after CodigoTituloDigitado.
bool PareceCodigoTitulo(const std::string &texto) {
    return texto.find(';') != std::string::npos || texto.find('/') != std::string::npos;
}

// Works on its own copy. Later semicolons stay: "123;2;5" becomes "123/2;5".
std::string CodigoTituloDigitado(std::string texto) {
    if (const auto p = texto.find(';'); p != std::string::npos)
        texto[p] = '/';
    return texto;
}

// Sums the computed titles in one pass; an empty list gives zeros.
TotaisReceber Totalizar(const std::vector<TituloReceber> &titulos, bool porCliente) {
    TotaisReceber t;
    long long original = 0;
    for (const auto &x : titulos) {
        t.rjuro += x.JUROS;
        if (x.VALOR_ATUAL < 0)
            t.rcredito += x.VALOR_ATUAL;
        t.rtotal += x.RESTANTE;
        t.rpago += x.VALOR_PAGO;
        original += x.VALOR_ORIGINAL;
    }
    // In a search the original is worked back from the amounts due. An open title of 10000 with
    // 500 interest and a credit of -2000 give rtotal 8500, rjuro 500 and rcredito -2000, so 8500 -
    // 500 + 2000 = 10000.
    t.roriginal = porCliente ? original : t.rtotal - t.rjuro - t.rcredito;
    t.rvalor = t.roriginal - t.rpago;
    return t;
}

// Unmarking subtracts the title's present amounts, so they must be the ones added when it was
// marked. Recalculating for another day in between would leave a difference in the sums. A mark
// other than 0 or 1 is left alone.
void SelecaoReceber::Alternar(TituloReceber &t) {
    if (t.FILTRO != 0 && t.FILTRO != 1)
        return;
    // The sign comes from the old mark, so it must be taken before the mark flips.
    const int sinal = t.FILTRO == 0 ? 1 : -1;
    t.FILTRO = 1 - t.FILTRO;
    if (t.SITUACAO != 1)
        return;
    rselecao += sinal * t.RESTANTE;
    rconta += sinal;
    SelecaoValorAtual += sinal * t.VALOR_ATUAL;
    SelecaoJuros += sinal * t.JUROS;
    // Credits are negative in the title but add up as a positive figure here: -2000 adds 2000 when
    // marked.
    if (t.VALOR_ATUAL < 0)
        SelecaoCredito += sinal * -t.VALOR_ATUAL;
}

namespace {

const db::Campo<ClienteReceber> kCamposCliente[] = {
    {"codigo", &ClienteReceber::codigo},
    {"nome", &ClienteReceber::nome},
    {"endereco", &ClienteReceber::endereco},
    {"bairro", &ClienteReceber::bairro},
    {"cidade", &ClienteReceber::cidade},
    {"uf", &ClienteReceber::uf},
    {"cpf", &ClienteReceber::cpf},
    {"limite", db::EmCentavos<ClienteReceber>{&ClienteReceber::limite}},
    {"situacao", &ClienteReceber::situacao},
};

ClienteReceber cliente(const Query &q) {
    ClienteReceber c;
    db::LerCampos(q, kCamposCliente, c);
    return c;
}

// Must keep naming every column of kCamposCliente, since both customer searches read their rows
// through that table.
const char *const kColunasCliente =
    "SELECT codigo, nome, endereco, bairro, cidade, uf, cpf, limite, situacao FROM c000007 ";

} // namespace

std::optional<ClienteReceber> ClientePorCodigo(platform::db::Conexao &servidor, const std::string &codigo) {
    Query q(servidor, std::string(kColunasCliente) + "WHERE codigo = :CODIGO ORDER BY nome");
    q.bind(":CODIGO", codigo).exec();
    if (!q.next())
        return std::nullopt;
    return cliente(q);
}

// Only the column goes through UPPER, so the text has to arrive in upper case. There is no leading
// wildcard, which makes it a search by the start of the name; an empty text matches every stored
// name.
std::vector<ClienteReceber> ClientesPorNome(platform::db::Conexao &servidor, const std::string &inicio) {
    std::string padrao;
    for (char c : inicio) {
        if (c == '!' || c == '%' || c == '_')
            padrao += '!';
        padrao += c;
    }
    // Firebird takes the pattern's width from the name column: a longer text would be refused, not
    // compared, so the pattern gets a width of its own. No name is that long.
    constexpr int kLarguraPadrao = 1000;
    // Counts QString characters rather than UTF-8 bytes, escapes included. Using >= leaves one
    // place for the closing "%": 999 characters and the wildcard fill the 1000.
    if (QString::fromStdString(padrao).size() >= kLarguraPadrao)
        return {};
    const std::string parametro = servidor.dialeto() == platform::db::Dialeto::Firebird
                                      ? "CAST(:PADRAO AS VARCHAR(" + std::to_string(kLarguraPadrao) + "))"
                                      : std::string(":PADRAO");
    Query q(servidor, std::string(kColunasCliente) + "WHERE UPPER(nome) LIKE " + parametro +
                          " ESCAPE '!' ORDER BY nome");
    q.bind(":PADRAO", padrao + "%").exec();
    std::vector<ClienteReceber> r;
    while (q.next())
        r.push_back(cliente(q));
    return r;
}

// Check and change are a single statement, so no separate read can go stale before the update.
// Open titles with a zero or credit balance do not hold the customer back. False covers an unknown
// customer, one who is not blocked and one who still owes.
bool DesbloquearClienteQuitado(platform::db::Conexao &servidor, const std::string &cliente) {
    Query q(servidor,
            "UPDATE c000007 SET situacao = 1 WHERE codigo = :CLIENTE AND situacao = 3 AND NOT EXISTS "
            "(SELECT 1 FROM c000049 WHERE codcliente = :CLIENTE2 AND situacao = 1 AND valor_atual > 0)");
    q.bind(":CLIENTE", cliente).bind(":CLIENTE2", cliente).exec();
    return q.linhasAfetadas() > 0;
}

std::optional<QDate> CaixaAberto(platform::db::Conexao &servidor, int codCaixa) {
    char codigo[16];
    // The key is text padded to six digits: till 3 is looked up as "000003".
    std::snprintf(codigo, sizeof codigo, "%06d", codCaixa);
    Query q(servidor, "SELECT situacao, data FROM c000045 WHERE codigo = :CODIGO");
    q.bind(":CODIGO", std::string(codigo)).exec();
    // A till without a row counts as closed.
    if (!q.next() || q.inteiro("situacao") != 1)
        return std::nullopt;
    return q.value("data").toDate();
}

std::vector<RecebimentoTitulo> RecebimentosDoTitulo(platform::db::Conexao &servidor, const TituloReceber &t) {
    Query q(servidor, "SELECT data, valor_pago, dinheiro, chequeav, chequeap, cartao, boleto, caixa_banco "
                      "FROM c000050 WHERE codconta = :CONTA AND codcliente = :CLIENTE ORDER BY data");
    // A code such as "000123001/02" is looked up as "000123001", so titles sharing those nine
    // characters and the customer get the same receipts. A shorter code is used whole.
    q.bind(":CONTA", t.CODIGO.substr(0, 9)).bind(":CLIENTE", t.CODCLIENTE).exec();
    std::vector<RecebimentoTitulo> r;
    while (q.next()) {
        RecebimentoTitulo x;
        x.DATA = q.value("data").toDate();
        x.VALOR_PAGO = Centavos(q.real("valor_pago"));
        x.DINHEIRO = Centavos(q.real("dinheiro"));
        x.CHEQUEAV = Centavos(q.real("chequeav"));
        x.CHEQUEAP = Centavos(q.real("chequeap"));
        x.CARTAO = Centavos(q.real("cartao"));
        x.BOLETO = Centavos(q.real("boleto"));
        x.CAIXA_BANCO = static_cast<int>(q.inteiro("caixa_banco"));
        r.push_back(x);
    }
    return r;
}

namespace {

// The sale's key: a service order's code ("000123s...") is its first six characters.
std::string chaveVenda(const TituloReceber &t) {
    return t.CODVENDA.find('s') != std::string::npos ? t.CODVENDA.substr(0, 6) : t.CODVENDA;
}

} // namespace

std::vector<ProdutoTitulo> ProdutosDoTitulo(platform::db::Conexao &servidor, const TituloReceber &t) {
    // The join drops a movement line whose product is no longer in c000025. Lines come in the
    // order of the movement's own code.
    Query q(servidor,
            "SELECT mov.codproduto, pro.produto, mov.unidade, mov.qtde, mov.serial, mov.unitario, "
            "mov.total, mov.cst, mov.aliquota FROM c000032 mov, c000025 pro WHERE mov.codproduto = "
            "pro.codigo AND mov.codnota = :NOTA AND mov.movimento IN (0,2,7,9) AND mov.codcliente = "
            ":CLIENTE ORDER BY mov.codigo");
    q.bind(":NOTA", chaveVenda(t)).bind(":CLIENTE", t.CODCLIENTE).exec();
    static const db::Campo<ProdutoTitulo> campos[] = {
        {"codproduto", &ProdutoTitulo::CODPRODUTO},
        {"produto", &ProdutoTitulo::produto},
        {"unidade", &ProdutoTitulo::UNIDADE},
        {"qtde", &ProdutoTitulo::QTDE},
        {"serial", &ProdutoTitulo::SERIAL},
        {"unitario", db::EmCentavos<ProdutoTitulo>{&ProdutoTitulo::UNITARIO}},
        {"total", db::EmCentavos<ProdutoTitulo>{&ProdutoTitulo::TOTAL}},
        {"cst", &ProdutoTitulo::CST},
        {"aliquota", &ProdutoTitulo::ALIQUOTA},
    };
    return db::LerLinhas(q, campos);
}

std::vector<ServicoTitulo> ServicosDoTitulo(platform::db::Conexao &servidor, const TituloReceber &t) {
    Query q(servidor, "SELECT codservico, servico, valor, tecnico FROM c000053 WHERE codos = :OS AND "
                      "codcliente = :CLIENTE");
    q.bind(":OS", chaveVenda(t)).bind(":CLIENTE", t.CODCLIENTE).exec();
    std::vector<ServicoTitulo> r;
    // The values follow the field order of ServicoTitulo, where the technician comes before the
    // value, not the order of the SELECT. The query sets no order of its own.
    while (q.next())
        r.push_back(
            {q.texto("codservico"), q.texto("servico"), q.texto("tecnico"), Centavos(q.real("valor"))});
    return r;
}

void AlterarNossoNumero(platform::db::Conexao &servidor, const std::string &codigo,
                        const std::string &numero) {
    // A code that matches no title changes nothing, and the caller is not told.
    Query(servidor, "UPDATE c000049 SET nossonumero = :NUMERO WHERE codigo = :CODIGO")
        .bind(":NUMERO", numero)
        .bind(":CODIGO", codigo)
        .exec();
}

} // namespace zv::orders
