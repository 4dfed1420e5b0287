/*
 * Books a customer's payment of selected titles: it updates the titles in c000049, adds receipt
 * rows to c000050 and writes the movements to c000044. GravarRecebimento reads the titles again,
 * refuses the payment if they changed in a way that matters, and hands over to umTitulo or
 * variosTitulos, which both finish in Movimentos::gravar. Amounts are whole cents throughout and
 * become decimals only when bound. The caller must hold the transaction around it all, since
 * GravarRecebimento opens none and a failure midway would otherwise leave part of the rows
 * written.
 */
#include "orders/RecebimentoParcelas.h"

#include "orders/ContaCorrente.h"
#include "platform/db/Conexao.h"
#include "platform/db/Query.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdlib>
#include <map>

namespace zv::orders {

using platform::db::EBancoDados;
using platform::db::Query;

// Cuts by QString characters and not by bytes, so an accented letter, two bytes in UTF-8, is not
// split in half.
std::string Nome20(const std::string &nome) {
    return QString::fromStdString(nome).left(20).toStdString();
}

namespace {

double reais(long long centavos) {
    return static_cast<double>(centavos) / 100.0;
}

std::string zeros(int valor, int digitos) {
    std::string s = std::to_string(valor);
    return s.size() < static_cast<size_t>(digitos)
               ? std::string(static_cast<size_t>(digitos) - s.size(), '0') + s
               : s;
}

// `total` in parts proportional to the weights, each rounded to the cent and the remainder on the last,
// so the parts add up to the total; with no weight at all the last takes everything.
std::vector<long long> repartir(long long total, const std::vector<long long> &pesos) {
    std::vector<long long> partes(pesos.size(), 0);
    if (pesos.empty())
        return partes;
    long long soma = 0;
    for (long long p : pesos)
        soma += p;
    long long usado = 0;
    // The last part is left out of the loop because it takes whatever rounding leaves: 100 over
    // the weights 1, 1, 1 gives 33, 33 and 34. A zero weight sum skips the loop, which also avoids
    // dividing by zero.
    for (size_t i = 0; i + 1 < pesos.size() && soma != 0; ++i) {
        partes[i] = std::llround(static_cast<double>(total) * static_cast<double>(pesos[i]) /
                                 static_cast<double>(soma));
        usado += partes[i];
    }
    partes.back() = total - usado;
    return partes;
}

// Holds references to the connection and the receipt, so it must not outlive either. The plan
// account read by GravarRecebimento goes on every row as codconta.
struct Movimentos {
    platform::db::Conexao &s;
    const Recebimento &r;
    std::string plano;

    // Only cash rows carry entrada or saida; the other movements pass 0 for both and record just
    // their value. The date is bound as dd/MM/yyyy text, not as a date.
    void inserir(int movimento, long long valor, long long entrada, long long saida,
                 const std::string &historico) {
        Query(s,
              "INSERT INTO c000044 (codigo, codcaixa, codoperador, data, valor, entrada, saida, codconta, "
              "movimento, situacao, historico) VALUES (:CODIGO, :CAIXA, :OPERADOR, :DATA, :VALOR, :ENTRADA, "
              ":SAIDA, :CONTA, :MOVIMENTO, 1, :HISTORICO)")
            .bind(":CODIGO", ProximoCodigo(s, "000044", 8))
            .bind(":CAIXA", zeros(r.CodCaixa, 6))
            .bind(":OPERADOR", zeros(r.CodOperador, 6))
            .bind(":DATA", r.dataCaixa.toString("dd/MM/yyyy").toStdString())
            .bind(":VALOR", reais(valor))
            .bind(":ENTRADA", reais(entrada))
            .bind(":SAIDA", reais(saida))
            .bind(":CONTA", plano)
            .bind(":MOVIMENTO", movimento)
            .bind(":HISTORICO", historico)
            .exec();
    }

    // The means of payment (or the bank), then the discount and the interest. Change rows follow the
    // first means other than cash while change is still owed.
    void gravar(const std::string &h, long long dinheiro, long long troco, bool linhasTroco) {
        // A bank receipt is one movement of the whole total; its means of payment are not looked
        // at.
        if (r.banco) {
            inserir(15, r.rtotal, 0, 0, "Recebto. " + h);
        } else {
            // Cash must stay first, because it absorbs the change: 100.00 in cash with 20.00 of
            // change gives one row of 80.00. Without cash, a cheque of 120.00 gives its own full
            // row and then a cash row of -20.00 with 20.00 as saida.
            const std::pair<int, long long> meios[] = {
                {9, dinheiro}, {10, r.chequeav}, {11, r.chequeap}, {12, r.cartao}, {15, r.boleto}};
            for (const auto &[movimento, valor] : meios) {
                if (valor == 0)
                    continue;
                if (movimento == 9) {
                    inserir(9, valor - troco, valor - troco, 0, "Recebto. " + h);
                    troco = 0;
                    continue;
                }
                inserir(movimento, valor, 0, 0, "Recebto. " + h);
                if (linhasTroco && troco != 0) {
                    inserir(9, -troco, 0, troco, "Troco no Recebto. " + h);
                    troco = 0;
                }
            }
        }
        if (r.rdesconto2 > 0)
            inserir(14, r.rdesconto2, 0, 0, "Desc.Recebto. " + h);
        if (r.rjuros > 0)
            inserir(13, r.rjuros, 0, 0, "Juros Recebido " + h);
    }
};

// An invalid payment date means the title was not paid this time: its earlier payment date is
// written back, or null when it had none.
void atualizarTitulo(platform::db::Conexao &s, const TituloReceber &t, const QDate &pagamento) {
    Query q(s, "UPDATE c000049 SET valor_pago = :PAGO, valor_atual = :ATUAL, situacao = :SITUACAO, filtro = "
               ":FILTRO, data_pagamento = :DATA WHERE codigo = :CODIGO");
    q.bind(":PAGO", reais(t.VALOR_PAGO))
        .bind(":ATUAL", reais(t.VALOR_ATUAL))
        .bind(":SITUACAO", t.SITUACAO)
        .bind(":FILTRO", t.FILTRO)
        .bind(":CODIGO", t.CODIGO);
    if (pagamento.isValid())
        q.bind(":DATA", QVariant(pagamento));
    else if (t.DATA_PAGAMENTO.isValid())
        q.bind(":DATA", QVariant(t.DATA_PAGAMENTO));
    else
        q.bindNull(":DATA", QMetaType::QDate);
    q.exec();
}

// Both callers fill this by position, so reordering the fields would silently move amounts to
// other columns.
struct LinhaRecebimento {
    std::string codconta;
    long long parcela = 0, juros = 0, desconto = 0, pago = 0, dinheiro = 0, chequeav = 0, chequeap = 0,
              cartao = 0, boleto = 0, troco = 0, credito = 0;
};

void inserirRecebimento(platform::db::Conexao &s, const Recebimento &r, const LinhaRecebimento &l) {
    const auto texto = [](const std::string &v) { return QVariant(QString::fromStdString(v)); };
    platform::db::InserirLinha(s, "c000050",
                               {{"codconta", texto(l.codconta)},
                                {"data", QVariant(r.edata)},
                                {"valor_parcela", reais(l.parcela)},
                                {"valor_juros", reais(l.juros)},
                                {"valor_desconto", reais(l.desconto)},
                                {"valor_pago", reais(l.pago)},
                                {"dinheiro", reais(l.dinheiro)},
                                {"chequeav", reais(l.chequeav)},
                                {"chequeap", reais(l.chequeap)},
                                {"cartao", reais(l.cartao)},
                                {"boleto", reais(l.boleto)},
                                {"troco", reais(l.troco)},
                                {"credito", reais(l.credito)},
                                {"codcliente", texto(r.cliente)},
                                {"caixa_banco", r.banco ? 2 : 1}});
}

ResultadoRecebimento umTitulo(platform::db::Conexao &s, const Recebimento &r, TituloReceber t,
                              Movimentos &m) {
    ResultadoRecebimento res;
    const long long soma = r.Soma(), dif = r.Diferenca();
    if (dif < 0 && r.comoCredito) {
        t.VALOR_PAGO += soma;
        t.VALOR_ATUAL = t.VALOR_ATUAL + r.rjuros - r.rdesconto2 - soma;
        res.credito = -dif;
    } else if (dif < 0) {
        t.VALOR_PAGO += soma + dif;
        t.VALOR_ATUAL = t.VALOR_ATUAL + r.rjuros - (r.rdesconto2 + soma + dif);
        res.troco = -dif;
    } else {
        t.VALOR_PAGO += soma;
        t.VALOR_ATUAL = t.VALOR_ATUAL + r.rjuros - r.rdesconto2 - soma;
    }
    // A residue of a cent or two settles the title.
    if (std::llabs(t.VALOR_ATUAL) < 2) {
        // In whole cents the test lets through -1, 0 and 1; a balance of 2 cents keeps the title
        // open.
        t.VALOR_ATUAL = 0;
        t.SITUACAO = 2;
        t.FILTRO = 0;
    }
    atualizarTitulo(s, t, r.edata);
    inserirRecebimento(s, r,
                       {t.CODIGO.substr(0, 9), r.rliquido, r.rjuros, r.rdesconto2, soma,
                        r.banco ? 0 : r.dinheiro, r.banco ? 0 : r.chequeav, r.banco ? 0 : r.chequeap,
                        r.banco ? 0 : r.cartao, r.banco ? 0 : r.boleto, res.troco, res.credito});
    // The cash goes in gross with the change beside it, and gravar nets the two or writes the
    // change row.
    m.gravar(Nome20(r.nome) + " - Docto: " + t.DOCUMENTO, r.dinheiro, res.troco, true);
    return res;
}

// The difference picks the outcome. Change is taken out of the cash and the titles are settled. A
// credit or a requested remainder also settles them all and moves the difference to a new title.
// Otherwise the money goes to the titles in the order given, by due date, until it runs out.
ResultadoRecebimento variosTitulos(platform::db::Conexao &s, const Recebimento &r,
                                   std::vector<TituloReceber> titulos, Movimentos &m) {
    ResultadoRecebimento res;
    long long dif = r.Diferenca();
    long long dinheiro = r.dinheiro;
    if (dif < 0 && r.comoCredito) {
        res.credito = -dif;
    } else if (dif < 0) {
        // The change leaves the drawer: the cash is recorded net of it.
        dinheiro += dif;
        res.troco = -dif;
        dif = 0;
    }
    // An overpayment kept as credit becomes a credit title, never lost.
    const bool gerar = r.gerarRestante || res.credito > 0;
    const long long soma = r.banco ? r.rtotal : dinheiro + r.chequeav + r.chequeap + r.cartao + r.boleto;

    const size_t n = titulos.size();
    std::vector<long long> atuais, jurosTitulo(n, 0), descontos(n, 0);
    for (const auto &t : titulos)
        atuais.push_back(t.VALOR_ATUAL);
    // Each title's interest is its own (as the list worked it out) plus its part of what the operator
    // added, so the receipt rows add up to the interest booked.
    if (r.rjuros != 0) {
        // With 3.00 and 2.00 of listed interest, 7.00 charged and equal balances, the extra 2.00
        // splits evenly and the titles get 4.00 and 3.00. The extra is negative when less than the
        // listed interest was charged.
        const auto extra = repartir(r.rjuros - r.SelecaoJuros, atuais);
        for (size_t i = 0; i < n; ++i)
            jurosTitulo[i] = titulos[i].JUROS + extra[i];
    }
    if (r.rdesconto2 != 0)
        descontos = repartir(r.rdesconto2, atuais);
    std::vector<long long> pesos;
    for (size_t i = 0; i < n; ++i)
        pesos.push_back(atuais[i] + jurosTitulo[i] - descontos[i]);
    const auto pDinheiro = repartir(r.banco ? 0 : dinheiro, pesos),
               pChequeav = repartir(r.banco ? 0 : r.chequeav, pesos),
               pChequeap = repartir(r.banco ? 0 : r.chequeap, pesos),
               pCartao = repartir(r.banco ? 0 : r.cartao, pesos),
               pBoleto = repartir(r.banco ? 0 : r.boleto, pesos), pTroco = repartir(dif, pesos),
               pCredito = repartir(res.credito, pesos);

    // The discount counts as money available to settle titles. Two pools start equal but are used
    // up separately: the receipt rows draw on balances, while the titles may draw on RESTANTE when
    // there is interest.
    long long poolRecibo = soma + r.SelecaoCredito + r.rdesconto2;
    long long poolTitulo = poolRecibo;
    for (size_t i = 0; i < n; ++i) {
        auto &t = titulos[i];
        LinhaRecebimento l{t.CODIGO,     t.VALOR_ATUAL, jurosTitulo[i], descontos[i], 0,         pDinheiro[i],
                           pChequeav[i], pChequeap[i],  pCartao[i],     pBoleto[i],   pTroco[i], pCredito[i]};
        // Must run before the title is changed below, as it needs the old balance. A pool of
        // 120.00 over balances of 100.00 and 50.00 gives 100.00 and 20.00.
        if (gerar) {
            l.pago = t.VALOR_ATUAL;
        } else if (poolRecibo > 0) {
            l.pago = std::min(t.VALOR_ATUAL, poolRecibo);
            poolRecibo -= l.pago;
        }
        inserirRecebimento(s, r, l);

        bool pago = true;
        if (gerar || dif == 0) {
            t.VALOR_PAGO += t.VALOR_ATUAL;
            t.VALOR_ATUAL = 0;
            t.SITUACAO = 2;
        } else if (poolTitulo <= 0) {
            pago = false;
        } else if (r.rjuros > 0) {
            // With interest the title is measured by RESTANTE, not by its balance. JurosDiferenca
            // only eases the comparison and is not added to the pool, so the pool may drop below
            // zero, which the next title takes as exhausted. With RESTANTE 52.00, a pool of 30.00
            // and no JurosDiferenca, 22.00 stays owed.
            if (poolTitulo + r.JurosDiferenca >= t.RESTANTE) {
                t.VALOR_PAGO += t.VALOR_ATUAL;
                t.VALOR_ATUAL = 0;
                t.SITUACAO = 2;
                poolTitulo -= t.RESTANTE;
            } else {
                t.VALOR_PAGO += poolTitulo;
                t.VALOR_ATUAL = t.RESTANTE > poolTitulo ? t.RESTANTE - poolTitulo : 0;
                if (t.VALOR_ATUAL == 0)
                    t.SITUACAO = 2;
                poolTitulo = 0;
            }
        } else if (t.VALOR_ATUAL <= poolTitulo) {
            poolTitulo -= t.VALOR_ATUAL;
            t.VALOR_PAGO += t.VALOR_ATUAL;
            t.VALOR_ATUAL = 0;
            t.SITUACAO = 2;
        } else {
            // The title where the money runs out is part paid, and the emptied pool leaves the
            // following ones unreached.
            t.VALOR_PAGO += poolTitulo;
            t.VALOR_ATUAL -= poolTitulo;
            poolTitulo = 0;
        }
        if (t.VALOR_ATUAL <= 0) {
            t.VALOR_ATUAL = 0;
            t.SITUACAO = 2;
        }
        t.FILTRO = 0;
        // A title the payment did not reach keeps its dates: its fine still counts.
        atualizarTitulo(s, t, pago ? r.edata : QDate());
    }

    // A positive difference becomes a new title for what is still owed, and a negative one a title
    // with a negative value, the customer's credit. An exact payment creates none.
    if (gerar && dif != 0) {
        res.restante = ProximoCodigo(s, "000049", 6) + "/RE";
        Query(s, "INSERT INTO c000049 (codigo, codvenda, codcliente, codvendedor, codcaixa, data_emissao, "
                 "data_vencimento, valor_original, valor_atual, documento, tipo, situacao, filtro) VALUES "
                 "(:CODIGO, "
                 "'RESTAN', :CLIENTE, :VENDEDOR, :CAIXA, :DATA, :DATA2, :VALOR, :VALOR2, 'RESTANTE DEBITO', "
                 "'CARTEIRA', 1, 0)")
            .bind(":CODIGO", res.restante)
            .bind(":CLIENTE", r.cliente)
            .bind(":VENDEDOR", zeros(r.CodOperador, 6))
            .bind(":CAIXA", std::to_string(r.CodCaixa))
            .bind(":DATA", QVariant(r.dataCaixa))
            .bind(":DATA2", QVariant(r.dataCaixa))
            .bind(":VALOR", reais(dif))
            .bind(":VALOR2", reais(dif))
            .exec();
    }
    // The cash is already net of the change here, so no change is passed on and no change row is
    // written.
    m.gravar(Nome20(r.nome), dinheiro, 0, false);
    return res;
}

} // namespace

// Gives only titles that are still open, so the result can be shorter than the selection;
// GravarRecebimento relies on that to notice one settled elsewhere. The due date order decides
// which titles variosTitulos pays first.
std::vector<TituloReceber> TitulosSelecionados(platform::db::Conexao &servidor, const Recebimento &r,
                                               bool bloquear) {
    std::string lista;
    for (size_t i = 0; i < r.selecionados.size(); ++i)
        lista += (i ? ", :T" : ":T") + std::to_string(i);
    if (lista.empty())
        return {};
    // Locked until the receipt's transaction ends: another till receiving the same title waits, then
    // reads what this one wrote, so neither payment is written over.
    const std::string sql = "SELECT codigo, documento, valor_pago, valor_atual, valor_juros, data_pagamento "
                            "FROM c000049 WHERE codcliente = :CLIENTE AND situacao = 1 AND codigo IN (" +
                            lista + ") ORDER BY data_vencimento, codigo";
    Query q(servidor, bloquear ? platform::db::ComBloqueio(servidor, sql) : sql);
    q.bind(":CLIENTE", r.cliente);
    for (size_t i = 0; i < r.selecionados.size(); ++i)
        q.bind((":T" + std::to_string(i)).c_str(), r.selecionados[i].CODIGO);
    q.exec();
    std::map<std::string, const TituloReceber *> doBrowser;
    for (const auto &t : r.selecionados)
        doBrowser[t.CODIGO] = &t;
    std::vector<TituloReceber> titulos;
    while (q.next()) {
        // The interest the list worked out; the amounts as they stand in the database now.
        TituloReceber t = *doBrowser.at(q.texto("codigo"));
        t.DOCUMENTO = q.texto("documento");
        t.VALOR_PAGO = Centavos(q.real("valor_pago"));
        t.VALOR_ATUAL = Centavos(q.real("valor_atual"));
        t.VALOR_JUROS = Centavos(q.real("valor_juros"));
        t.DATA_PAGAMENTO = q.value("data_pagamento").toDate();
        titulos.push_back(std::move(t));
    }
    return titulos;
}

ResultadoRecebimento GravarRecebimento(platform::db::Conexao &servidor, const Recebimento &r) {
    auto titulos = TitulosSelecionados(servidor, r);
    if (titulos.empty())
        throw EBancoDados("Não tem nenhuma conta selecionada!");
    // The change, credit and remainder were worked out from the amounts the list read: a title another
    // till received since then would be settled with them past what it owes now. Only a part payment of
    // one title that still owes more is counted on what it owes now.
    bool alterado = titulos.size() != r.selecionados.size();
    // The paid amount and the balance are both compared with what the list read; a difference in
    // either counts as a change.
    for (const auto &t : titulos)
        for (const auto &lido : r.selecionados)
            if (lido.CODIGO == t.CODIGO &&
                (lido.VALOR_PAGO != t.VALOR_PAGO || lido.VALOR_ATUAL != t.VALOR_ATUAL))
                alterado = true;
    // If the list read 100.00 and another till has since received 30.00, a part payment of 40.00
    // still fits in the 70.00 left and goes on. With only 30.00 left it is refused.
    if (alterado && !(titulos.size() == 1 && r.Diferenca() > 0 && !r.gerarRestante &&
                      r.Soma() < titulos.front().VALOR_ATUAL))
        throw ETituloAlterado("Um dos títulos selecionados foi recebido em outro caixa!\rNada foi gravado: "
                              "consulte os títulos do cliente novamente.");
    // The account comes from the first c000001 row by code; with no row it is empty and the
    // receipt is booked all the same.
    Query plano(servidor, "SELECT plano_recebto_crediario FROM c000001 ORDER BY codigo");
    plano.exec();
    Movimentos m{servidor, r, plano.next() ? plano.texto("plano_recebto_crediario") : std::string()};
    return titulos.size() == 1 ? umTitulo(servidor, r, titulos.front(), m)
                               : variosTitulos(servidor, r, titulos, m);
}

} // namespace zv::orders
