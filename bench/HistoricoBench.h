#pragma once

// Months of older sales on a benchmark's database, outside the period the benchmark reads: coupons with
// two payments and two items each, written by the engine itself (a million rows sent one by one would
// take minutes). Products are referred to by codes 1..produtos.

#include "platform/db/Conexao.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QString>

#include <cstdlib>

namespace zv::bench {

// The number of older coupons: the benchmark's own, or ZV_BENCH_HISTORICO's (a smaller history seeds
// faster on a busy machine; with the period indexes the figures do not depend on it).
inline int CuponsHistorico(int padrao) {
    const char *n = std::getenv("ZV_BENCH_HISTORICO");
    return n && *n ? std::atoi(n) : padrao;
}

// `cupons` coupons ending the day before `antesDe`, `porDia` a day, coded "HIS<n>".
inline void SemearHistorico(platform::db::Conexao &c, int cupons, int porDia, const QDate &antesDe,
                            int produtos) {
    const QString sql =
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE C VARCHAR(50); DECLARE D TIMESTAMP; BEGIN "
            "WHILE (I < %1) DO BEGIN C = 'HIS' || I; D = DATEADD(-(1 + I / %2) DAY TO TIMESTAMP '%3'); "
            "INSERT INTO CUPOM (CODIGO, NUMERO, DATA, HORA, CANCELADO, COD_VENDEDOR, COD_OPERADOR, "
            "COD_CAIXA, VALOR_TROCO, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_PRODUTO, VALOR_TOTAL, OFFLINE, "
            "NFCE_SERIE, NFCE_NUM, NFCE_PROTOCOLO, CHAVE_NFCE) VALUES (:C, MOD(:I, 1000000), :D, "
            "DATEADD(MOD(:I, 50000) SECOND TO TIME '08:00:00'), IIF(MOD(:I, 20) = 0, 1, 0), 500 + MOD(:I, "
            "7), "
            "1, 1, 1.25, 0.5, 0, 30, 30, 0, 1, :I, '135260000' || :I, "
            "'35261212345678000195650010000000011000000011'); "
            "INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO) VALUES "
            "(:C || 'A', :C, 'DINHEIRO', 20 + MOD(:I, 13), 1, 'VENDA', 0); "
            "INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO) VALUES "
            "(:C || 'B', :C, 'CARTAO DEBITO', 10.5 + MOD(:I, 5), 1, 'VENDA', 3); "
            "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, "
            "VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, COD_TOTALIZADOR, "
            "CANCELADO) VALUES (:C || '1', :C, 1, 1 + MOD(:I, %4), 'UN', 1, 7.5, 7.5, 0, 0, 7.5, '060', 18, "
            "'F1', 0); "
            "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, "
            "VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, COD_TOTALIZADOR, "
            "CANCELADO) VALUES (:C || '2', :C, 2, 1 + MOD(:I * 7, %4), 'UN', 2, 11.25, 22.5, 0, 0, 22.5, "
            "'060', 18, 'F1', 0); "
            "I = I + 1; END END")
            .arg(cupons)
            .arg(porDia)
            .arg(antesDe.toString(QStringLiteral("yyyy-MM-dd")))
            .arg(produtos);
    platform::db::Transaction t(c);
    platform::db::Query(c, sql).exec();
    t.commit();
}

} // namespace zv::bench
