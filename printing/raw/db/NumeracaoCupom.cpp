/*
 * Takes the next coupon number from the largest one in `cupom` and records it in SEQUENCIA,
 * inserting the row when the table is empty. Reading and writing share one transaction.
 */
#include "printing/raw/db/NumeracaoCupom.h"

#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "printing/raw/textoimpressao.h"

namespace zv::printing {

using platform::db::Query;

double ProximoNumeroCupom(platform::db::Conexao &conexao) {
    try {
        platform::db::Transaction t(conexao);
        Query maior(conexao, "Select Max(NUMERO) as Maior from cupom");
        maior.exec();
        // Stays empty when there is no coupon, since Max then gives NULL. TextoParaReal turns
        // empty text into 0, so the first number is 1; a largest "41" gives 42.
        std::string texto;
        if (maior.next() && !maior.value(0).isNull())
            texto = maior.value(0).toString().toStdString();
        const double numero = TextoParaReal(texto) + 1;
        const std::string novo = base::NumeroParaTexto(numero, ',');

        // The till's counters live in the table's one row; a till that lost it gets it back.
        Query atual(conexao, "SELECT NUMERO FROM SEQUENCIA");
        atual.exec();
        if (atual.next()) {
            const std::string antigo = atual.value(0).toString().toStdString();
            Query(conexao, "UPDATE SEQUENCIA SET NUMERO = :NOVO WHERE NUMERO = :ATUAL")
                .bind(":NOVO", novo)
                .bind(":ATUAL", antigo)
                .exec();
        } else {
            Query(conexao, "INSERT INTO SEQUENCIA (NUMERO) VALUES (:NOVO)").bind(":NOVO", novo).exec();
        }
        // The number is returned only after the commit, so a caller never receives one that was
        // not stored.
        t.commit();
        return numero;
    } catch (const std::exception &e) {
        throw ENumeracaoCupom(std::string("Não foi possível obter o próximo número do cupom: ") + e.what());
    }
}

} // namespace zv::printing
