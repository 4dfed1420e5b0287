#include "app/Sequencias.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "platform/db/Query.h"

namespace zv::app {

using platform::db::Dialeto;
using platform::db::Query;
using platform::db::Transaction;

std::string codifica(TContexto &ctx, const std::string &Tabela, int qtde_digitos) {
    auto *servidor = ctx.frmmodulo ? ctx.frmmodulo->Conexao_server.get() : nullptr;
    try {
        if (!servidor)
            throw platform::db::EBancoDados("Base do servidor não configurada.");
        servidor->Abrir();
        Transaction t(*servidor);
        // Firebird locks the row with WITH LOCK alone; its FOR UPDATE makes the statement one that the
        // SQL driver runs without a result, and the row was never found.
        const char *sql = servidor->dialeto() == Dialeto::Firebird
                              ? "SELECT SEQUENCIA FROM c000000 WHERE CODIGO = :CODIGO WITH LOCK"
                              : "SELECT SEQUENCIA FROM c000000 WHERE CODIGO = :CODIGO FOR UPDATE";
        Query q(*servidor, sql);
        q.bind(":CODIGO", Tabela).exec();
        if (!q.next()) {
            t.commit();
            ExibeDialogo(
                ctx,
                "Não foi possível concluir com a operação!\rErro: Código de sequência não encontrado na "
                "tabela de códigos.",
                "Zorvana", tdtErro);
            return {};
        }
        long long sequencia = q.inteiro("SEQUENCIA");
        // A sequence never started gives the first code, in the width asked like every other code.
        if (sequencia <= 0)
            sequencia = 1;
        Query(*servidor, "UPDATE c000000 SET SEQUENCIA = :PROXIMA WHERE CODIGO = :CODIGO")
            .bind(":PROXIMA", sequencia + 1)
            .bind(":CODIGO", Tabela)
            .exec();
        t.commit();
        return CompletaZeros(std::to_string(sequencia), qtde_digitos);
    } catch (const std::exception &e) {
        ExibeDialogo(ctx, std::string("Não foi possível concluir com a operação!\rErro: ") + e.what(),
                     "Zorvana", tdtErro);
        return {};
    }
}

} // namespace zv::app
