/*
 * Lists the back office's pre-sales and quotes, merges pre-sales and numbers DAV documents. The
 * lists are queries turned into structs through the column tables below. A merge takes three calls
 * in order: CodigosPreVendaConciliada draws the codes, ReservaPreVendasConciliadas claims the
 * sources and GravaPreVendaConciliada writes the new document; the last two belong in one server
 * transaction, so that a failure undoes both. DAV numbering goes from NumeraDAVOrcamento down to
 * ProximoNumeroDAV and writes to two databases, the till's and the back office's.
 */
#include "orders/PreVendas.h"

#include "app/Contexto.h"
#include "app/Sequencias.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "platform/db/CamposLinha.h"
#include "platform/db/Query.h"

#include <QString>

#include <algorithm>

#include <stdexcept>

namespace zv::orders {

using platform::db::Query;
using platform::db::Transaction;

namespace {

// Cliente and Vendedor are the aliases PreVendasAbertas gives the joined names, so an alias
// changed in that query must change here too.
const platform::db::Campo<PreVendaAberta> kCamposPreVenda[] = {
    {"codigo", &PreVendaAberta::codigo},         {"data", &PreVendaAberta::data},
    {"Cliente", &PreVendaAberta::cliente},       {"Vendedor", &PreVendaAberta::vendedor},
    {"codcliente", &PreVendaAberta::codCliente}, {"codvendedor", &PreVendaAberta::codVendedor},
    {"total", &PreVendaAberta::total},           {"desconto", &PreVendaAberta::desconto},
    {"acrescimo", &PreVendaAberta::acrescimo},
};

// The money columns, the rate and the numeric product code are not in this table because they need
// a conversion, which LerItemDocumento does itself.
const platform::db::Campo<ItemDocumento> kCamposItem[] = {
    {"codproduto", &ItemDocumento::codProduto}, {"produto", &ItemDocumento::produto},
    {"unidade", &ItemDocumento::unidade},       {"cst", &ItemDocumento::cst},
    {"codbarra", &ItemDocumento::codbarra},     {"qtde", &ItemDocumento::qtde},
};

// The back office's customer into the sale's consumer.
const platform::db::Campo<app::ConsumidorDocumento> kCamposConsumidor[] = {
    {"NOME", &app::ConsumidorDocumento::nome},
    {"endereco", &app::ConsumidorDocumento::endereco},
    {"CPF", &app::ConsumidorDocumento::cpf},
    {"CIDADE", &app::ConsumidorDocumento::cidade},
    {"UF", &app::ConsumidorDocumento::uf},
    {"bairro", &app::ConsumidorDocumento::bairro},
    {"CODIGO", &app::ConsumidorDocumento::codigo},
    {"NUMERO", &app::ConsumidorDocumento::numero},
    {"COMPLEMENTO", &app::ConsumidorDocumento::complemento},
    {"COD_MUNICIPIO_IBGE", &app::ConsumidorDocumento::codMunicipio},
    {"EMAIL", &app::ConsumidorDocumento::email},
};

const platform::db::Campo<Orcamento> kCamposOrcamento[] = {
    {"codigo", &Orcamento::codigo},
    {"dav", &Orcamento::dav},
    {"data", &Orcamento::data},
    {"nome", &Orcamento::cliente},
    {"cpf", &Orcamento::cpf},
    {"total", &Orcamento::total},
    {"subtotal", &Orcamento::subtotal},
    {"desconto", &Orcamento::desconto},
    {"acrescimo", &Orcamento::acrescimo},
    {"dav_anterior", &Orcamento::davAnterior},
    {"codcliente", &Orcamento::codCliente},
};

// Text that is not a whole number gives 0 instead of an error; "000123" gives 123.
int inteiro(const std::string &texto) {
    bool ok = false;
    const int n = QString::fromStdString(texto).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Takes either decimal sign: "17,5" gives 17.5. Unreadable text gives 0, and so does a value with
// a thousands separator, since "1.234,50" turns into "1.234.50".
double real(const std::string &texto) {
    return QString::fromStdString(texto).trimmed().replace(',', '.').toDouble();
}

std::string zeros(const std::string &texto, int n) {
    return app::CompletaZeros(app::Aparado(texto), n);
}

} // namespace

// The joins are inner ones, so a pre-sale whose customer or seller has no row is not listed. State
// 1 is open; a pre-sale claimed by ReservaPreVendasConciliadas moves to state 3 and leaves this
// list.
std::vector<PreVendaAberta> PreVendasAbertas(platform::db::Conexao &servidor) {
    Query q(servidor, "select\n"
                      "  c000074.*,\n"
                      "  c000007.Nome Cliente,\n"
                      "  c000008.Nome Vendedor\n"
                      "from\n"
                      "  c000074, c000007, c000008\n"
                      "where\n"
                      "  c000074.codcliente = c000007.codigo and\n"
                      "  c000074.codvendedor = c000008.codigo and\n"
                      "  c000074.tipo <> 9 and\n"
                      "  c000074.situacao = 1\n"
                      "ORDER BY c000074.CODIGO");
    q.exec();
    return platform::db::LerLinhas(q, kCamposPreVenda);
}

// Reads the row the query stands on, so next() must have returned true first. The seller and
// customer codes are not set here; ItensDocumento adds them from the same row.
ItemDocumento LerItemDocumento(const Query &q) {
    ItemDocumento it;
    platform::db::LerCampos(q, kCamposItem, it);
    it.codigo = inteiro(it.codProduto);
    it.unitario = base::Currency::FromDouble(q.real("unitario"));
    it.total = base::Currency::FromDouble(q.real("total"));
    it.desconto = base::Currency::FromDouble(q.real("desconto"));
    it.acrescimo = base::Currency::FromDouble(q.real("acrescimo"));
    // The rate is a text column, written with a comma or a point.
    it.aliquota = real(q.texto("aliquota"));
    return it;
}

// The key and the date decide the statement's text, so it is completed before the Query is built.
// Items whose product is missing from c000025 fall out through the join.
std::vector<ItemDocumento> ItensDocumento(platform::db::Conexao &servidor, ChaveItens chave,
                                          const std::string &codigo, const QDate &data) {
    std::string sql = "select orc.*, prod.produto, prod.codbarra, prod.cst, prod.comissao, prod.aliquota\n"
                      "from c000075 orc,\n"
                      "c000025 prod where orc.codproduto = prod.codigo and ";
    sql += chave == ChaveItens::PreVenda ? "orc.numeronota = :codigo" : "orc.codnota = :codigo";
    // An invalid date, the default, means no date filter. The bind below repeats this test because
    // :vdat exists in the statement only when it was added here.
    if (data.isValid())
        sql += "\nand orc.data = :vdat";
    Query q(servidor, sql);
    q.bind(":codigo", codigo);
    if (data.isValid())
        q.bind(":vdat", data);
    q.exec();
    std::vector<ItemDocumento> itens;
    while (q.next()) {
        ItemDocumento it = LerItemDocumento(q);
        it.codVendedor = q.texto("codvendedor");
        it.codCliente = q.texto("codcliente");
        itens.push_back(std::move(it));
    }
    return itens;
}

int SituacaoDocumento(platform::db::Conexao &servidor, const std::string &codigo) {
    Query q(servidor, "select situacao from c000074 where codigo = :codigo");
    q.bind(":codigo", codigo).exec();
    return q.next() ? static_cast<int>(q.inteiro("situacao")) : -1;
}

// With no row, v keeps what it held before, so a caller reusing it must look at the result.
bool ConsumidorRetaguarda(platform::db::Conexao &servidor, const std::string &codigo,
                          app::ConsumidorDocumento &v) {
    Query q(servidor, "Select * from c000007 where codigo=:cod");
    q.bind(":cod", codigo).exec();
    if (!q.next())
        return false;
    platform::db::LerCampos(q, kCamposConsumidor, v);
    return true;
}

// The count must be that of the items later given to GravaPreVendaConciliada, which refuses any
// other number of codes. Three items draw four codes, the header's first; zero items throws before
// a sequence moves.
CodigosConciliacao CodigosPreVendaConciliada(app::TContexto &contexto, size_t itens) {
    if (itens == 0)
        throw std::runtime_error("Nenhum produto selecionado.");
    const auto codigo = [&](const char *tabela) {
        std::string c = app::codifica(contexto, tabela, 6);
        if (c.empty())
            throw std::runtime_error("Código de sequência não encontrado na tabela de códigos.");
        return c;
    };
    CodigosConciliacao codigos;
    codigos.preVenda = codigo("000048");
    for (size_t i = 0; i < itens; ++i)
        codigos.itens.push_back(codigo("000032"));
    return codigos;
}

// Test and claim are one UPDATE, and its affected count tells whether the row was still open;
// reading the state first would let another till in between. With 000010 open and 000011 already
// taken, the first is set to 3 and "000011" is returned, so only the caller's rollback frees the
// first again. A code listed twice fails on its second turn.
std::string ReservaPreVendasConciliadas(platform::db::Conexao &servidor,
                                        const std::vector<std::string> &codigos) {
    for (const std::string &codigo : codigos) {
        Query q(servidor,
                "update c000074 set situacao = 3 where codigo = :codigo and situacao = 1 and tipo <> 9");
        q.bind(":codigo", codigo).exec();
        if (q.linhasAfetadas() != 1)
            return codigo;
    }
    return {};
}

// Codes and items are paired by index and the header uses itens.front(), so an empty list or
// unequal lengths must throw before anything is written.
std::string GravaPreVendaConciliada(platform::db::Conexao &servidor, const CodigosConciliacao &codigos,
                                    const std::string &codCliente, const std::vector<ItemConciliado> &itens,
                                    double total, const QDate &data) {
    if (itens.empty() || codigos.itens.size() != itens.size())
        throw std::runtime_error("Nenhum produto selecionado.");
    const std::string &codigoPreVenda = codigos.preVenda;
    const std::vector<std::string> &codigosItens = codigos.itens;
    const std::string cliente = zeros(codCliente, 6);

    platform::db::TransacaoUnidade t(servidor);
    // The header takes the first item's seller; each item row keeps its own. The header discount
    // is 0 because the discounts are on the item rows. Type 0 with state 1 makes PreVendasAbertas
    // list the result as an open pre-sale.
    Query(servidor, "insert into c000074 \n"
                    "(codigo , data , codcliente ,\n"
                    "codvendedor , codcaixa ,\n"
                    "total , subtotal ,\n"
                    "meio_crediario , desconto ,\n"
                    "acrescimo , retirado , obs ,\n"
                    "cupom_fiscal ,\n"
                    "tipo , situacao )\n"
                    "values\n"
                    "(:codigo , :data , :codcliente ,\n"
                    ":codvendedor , :codcaixa ,\n"
                    ":total , :subtotal ,\n"
                    ":meio_crediario , :desconto ,\n"
                    ":acrescimo , :retirado , :obs ,\n"
                    ":cupom_fiscal ,\n"
                    ":tipo , :situacao )")
        .bind(":codigo", codigoPreVenda)
        .bind(":data", data)
        .bind(":codcliente", cliente)
        .bind(":codvendedor", itens.front().codVendedor)
        .bind(":codcaixa", "000099")
        .bind(":total", total)
        .bind(":subtotal", total)
        .bind(":meio_crediario", total)
        .bind(":desconto", 0.0)
        .bind(":acrescimo", 0.0)
        .bind(":retirado", 0)
        .bind(":obs", "")
        .bind(":cupom_fiscal", "0")
        .bind(":tipo", 0)
        .bind(":situacao", 1)
        .exec();
    for (size_t i = 0; i < itens.size(); ++i) {
        const ItemConciliado &it = itens[i];
        // Both codnota and numeronota get the header's code, so ItensDocumento finds these rows by
        // either key, and the shared date lets its date filter match them.
        Query(servidor, "insert into c000075\n"
                        "(codigo, codnota, numeronota, codproduto, qtde, unitario, total,\n"
                        "desconto, acrescimo, unidade, codcliente, codvendedor,\n"
                        "movimento, data)\n"
                        "values\n"
                        "(:codigo, :codnota, :numeronota, :codproduto, :qtde, :unitario, :total,\n"
                        ":desconto, :acrescimo, :unidade, :codcliente, :codvendedor,\n"
                        ":movimento, :data)")
            .bind(":codigo", codigosItens[i])
            .bind(":codnota", codigoPreVenda)
            .bind(":numeronota", codigoPreVenda)
            .bind(":codproduto", zeros(it.codProduto, 6))
            .bind(":qtde", it.qtde)
            .bind(":unitario", it.unitario)
            .bind(":total", it.total)
            .bind(":desconto", it.desconto)
            .bind(":acrescimo", 0.0)
            .bind(":unidade", it.unidade)
            .bind(":codcliente", cliente)
            .bind(":codvendedor", zeros(it.codVendedor, 6))
            .bind(":movimento", 2)
            .bind(":data", data)
            .exec();
    }
    t.commit();
    return codigoPreVenda;
}

// A number overrides both the period and the customer. The period includes both its ends, and a
// quote whose customer has no row is dropped by the join.
std::vector<Orcamento> FiltraOrcamentos(platform::db::Conexao &servidor, const std::string &numero,
                                        const QDate &inicial, const QDate &final,
                                        const std::string &codCliente) {
    const std::string n = app::Aparado(numero);
    const std::string cliente = app::Aparado(codCliente);
    std::string sql = "select c000074.*, c000007.nome, c000007.cpf from c000074, c000007\n"
                      "where c000074.codcliente = c000007.codigo and c000074.tipo = 9\n";
    if (!n.empty())
        sql += "and c000074.codigo = :numero\n";
    else {
        sql += "and c000074.data between :datai and :dataf";
        if (!cliente.empty())
            sql += " and c000074.codcliente = :codcliente";
        sql += "\n";
    }
    sql += "order by c000074.data, c000074.codigo";
    Query q(servidor, sql);
    // These branches mirror the ones that built the statement, so that only placeholders present
    // in it are bound; a new filter needs both places changed.
    if (!n.empty())
        q.bind(":numero", n);
    else {
        q.bind(":datai", inicial).bind(":dataf", final);
        if (!cliente.empty())
            q.bind(":codcliente", zeros(cliente, 6));
    }
    q.exec();
    return platform::db::LerLinhas(q, kCamposOrcamento);
}

namespace {

// The back office's sequence key of the DAV numbers.
constexpr const char *kSequenciaDAV = "DAV";

// The highest six-digit part of the "9000" numbers already in that column of the back office.
long long maiorDAV(platform::db::Conexao &servidor, const char *select) {
    Query q(servidor, select);
    q.exec();
    const std::string dav = q.next() ? q.texto("N") : std::string();
    // Cuts the prefix off: "9000000123" gives 123. No number yet, or one that is not ten
    // characters long, counts as 0, so the caller's + 1 then gives 1.
    return dav.size() == 10 ? QString::fromStdString(dav.substr(4)).toLongLong() : 0;
}

} // namespace

// The till's counter is raised and read first, then the back office's sequence is taken. Once that
// sequence exists it alone decides the number. The caller must hold a local transaction if a
// failure is to undo the till's counter, as NovoDAV does.
std::string ProximoNumeroDAV(platform::db::Conexao &local, platform::db::Conexao &servidor) {
    // The till's own counter moves too: its value is a floor for a sequence started now.
    Query(local, "UPDATE SEQUENCIA SET OS = COALESCE(OS, 0) + 1").exec();
    Query l(local, "SELECT OS FROM SEQUENCIA");
    l.exec();
    if (!l.next())
        throw std::runtime_error("Tabela SEQUENCIA sem registro.");
    const long long osLocal = l.inteiro("OS");

    platform::db::TransacaoUnidade t(servidor);
    // A second till asking meanwhile waits for the lock and then reads the raised value; without
    // it both could read 58 and give the same number.
    Query q(servidor,
            platform::db::ComBloqueio(servidor, "SELECT sequencia FROM c000000 WHERE codigo = :CODIGO"));
    q.bind(":CODIGO", kSequenciaDAV).exec();
    long long numero = 0;
    if (q.next()) {
        // The row holds the next number to give: 58 is given now and 59 stored. A stored 0 or
        // negative value starts at 1.
        numero = std::max(q.inteiro("sequencia"), 1LL);
        Query(servidor, "UPDATE c000000 SET sequencia = :PROXIMA WHERE codigo = :CODIGO")
            .bind(":PROXIMA", numero + 1)
            .bind(":CODIGO", kSequenciaDAV)
            .exec();
    } else {
        // The first number the back office gives follows every number the tills gave on their own; a
        // till starting the sequence at the same moment fails on the key and the operator tries again.
        numero = std::max({osLocal,
                           maiorDAV(servidor, "SELECT MAX(dav) AS N FROM c000074 WHERE dav LIKE '9000%'") + 1,
                           maiorDAV(servidor, "SELECT MAX(dav_atual) AS N FROM c000051 WHERE dav_atual LIKE "
                                              "'9000%'") +
                               1});
        // With 42 on the till, "9000000057" the highest in c000074 and none in c000051, the
        // candidates are 42, 58 and 1: 58 is given and 59 stored.
        Query(servidor, "INSERT INTO c000000 (codigo, sequencia) VALUES (:CODIGO, :PROXIMA)")
            .bind(":CODIGO", kSequenciaDAV)
            .bind(":PROXIMA", numero + 1)
            .exec();
    }
    t.commit();
    return "9000" + app::CompletaZeros(std::to_string(numero), 6);
}

void GravaDAV(app::TContexto &contexto, platform::db::Conexao &local, const std::string &codigo,
              const std::string &numero, const std::string &coo, const std::string &titulo, double valor) {
    Query(local, "INSERT INTO DAV (CODIGO, NUMERO, ECF, COO, DATA, TITULO, VALOR) VALUES (:CODIGO, "
                 ":NUMERO, :ECF, :COO, :DATA, :TITULO, :VALOR)")
        .bind(":CODIGO", codigo)
        .bind(":NUMERO", numero)
        .bind(":ECF", contexto.modulo.IdECF)
        .bind(":COO", coo)
        .bind(":DATA", contexto.principal.DataMovimento)
        .bind(":TITULO", titulo)
        .bind(":VALOR", valor)
        .exec();
}

// The local transaction keeps the till's counter and the DAV row together. The back office's
// sequence is on another connection, so a failure in GravaDAV may leave a gap there, but not a
// repeated number.
std::string NovoDAV(app::TContexto &contexto, platform::db::Conexao &servidor, const std::string &titulo,
                    double valor) {
    auto &local = contexto.frmmodulo->Local();
    Transaction t(local);
    const std::string numero = ProximoNumeroDAV(local, servidor);
    GravaDAV(contexto, local, numero, numero, "", titulo, valor);
    t.commit();
    return numero;
}

// The quote's present dav is not checked: a quote that already has a number would get a second one
// over it. The caller's struct is not updated either.
std::string NumeraDAVOrcamento(app::TContexto &contexto, platform::db::Conexao &servidor,
                               const Orcamento &o) {
    return NumeraDocumentoDAV(contexto, servidor, "ORÇAMENTO", o.total,
                              "update c000074 set dav = :dav where codigo = :codigo", o.codigo);
}

// The number is drawn and recorded locally before the document is updated. If that update throws,
// the number is spent and another attempt draws a new one.
std::string NumeraDocumentoDAV(app::TContexto &contexto, platform::db::Conexao &servidor,
                               const std::string &titulo, double valor, const char *gravar,
                               const std::string &codigo) {
    const std::string numero = NovoDAV(contexto, servidor, titulo, valor);
    Query(servidor, gravar).bind(":dav", numero).bind(":codigo", codigo).exec();
    return numero;
}

} // namespace zv::orders
