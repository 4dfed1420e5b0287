/*
 * Looks sellers up in two steps, the second query running only when the name search finds nothing,
 * and trims both columns of the rows it returns.
 */
#include "backoffice/Vendedores.h"

#include "app/Utilitarios.h"
#include "backoffice/ConsultaSql.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"

namespace zv::backoffice {

namespace {

using platform::db::Query;

std::vector<Vendedor> todos(Query &q) {
    std::vector<Vendedor> r;
    q.exec();
    while (q.next())
        r.push_back({base::Aparar(q.texto("CODIGO")), base::Aparar(q.texto("NOME"))});
    return r;
}

} // namespace

std::vector<Vendedor> LocalizarVendedores(platform::db::Conexao &conexao, const std::string &T) {
    Query nome(conexao, "select CODIGO, NOME from VENDEDORES where " +
                            CondicaoLike("upper(nome)", ":PADRAO") + " order by nome");
    nome.bind(":PADRAO", PadraoInicio(Maiusculas(T)));
    auto r = todos(nome);
    if (!r.empty())
        return r;
    // Text that is no whole number, a negative one or one above 999999 gives back the empty name
    // result; 42 goes on and is searched as 000042.
    const auto n = NumeroInteiro(T);
    if (!n || *n < 0 || *n > 999999)
        return r;
    Query codigo(conexao, "select CODIGO, NOME from VENDEDORES where codigo = :CODIGO order by nome");
    codigo.bind(":CODIGO", app::CompletaZeros(std::to_string(*n), 6));
    return todos(codigo);
}

} // namespace zv::backoffice
