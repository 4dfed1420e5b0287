#pragma once

// The back office's pre-sales and quotes (c000074 headers, c000075 items) as the till reads and writes
// them: the open pre-sales, a document's items, its state read again, the customer into the consumer
// variables, the merged pre-sale, and the DAV number of a quote listed without one. Every value is
// bound.

#include "app/ConsumidorDocumento.h"
#include "app/ContextoFwd.h"
#include "orders/CaixaFwd.h"
#include "sale/Importacao.h"

#include <QDate>

#include <string>
#include <vector>

namespace zv::app {
struct TVariaveisModulo;
}
namespace zv::platform::db {
class Query;
}

namespace zv::orders {

// One open pre-sale of the list.
struct PreVendaAberta {
    std::string codigo, cliente, vendedor, codCliente, codVendedor;
    QDate data;
    double total = 0, desconto = 0, acrescimo = 0;
};

// The open pre-sales (not quotes) with their customer's and seller's names, by code.
std::vector<PreVendaAberta> PreVendasAbertas(platform::db::Conexao &servidor);

// An item of a pre-sale or quote with its seller (as the merge window shows it).
struct ItemDocumento : sale::ItemImportado {
    std::string codProduto, codVendedor, codCliente;
};

// The item fields a document's row (c000032 joined to c000025) holds, read from the current row.
ItemDocumento LerItemDocumento(const platform::db::Query &linha);

// The items of a pre-sale (by numeronota; with a date, only the items of that date) or of a quote (by
// codnota).
enum class ChaveItens { PreVenda, Orcamento };
std::vector<ItemDocumento> ItensDocumento(platform::db::Conexao &servidor, ChaveItens chave,
                                          const std::string &codigo, const QDate &data = {});

// The state (situacao) of a c000074 row; -1 when there is none.
int SituacaoDocumento(platform::db::Conexao &servidor, const std::string &codigo);

// The customer's c000007 row into the sale's consumer; false when there is no such row.
bool ConsumidorRetaguarda(platform::db::Conexao &servidor, const std::string &codigo,
                          app::ConsumidorDocumento &consumidor);

// A product row chosen in the merge window.
struct ItemConciliado {
    std::string codProduto, unidade, codVendedor;
    double qtde = 0, unitario = 0, desconto = 0, total = 0;
};
// The codes of a merged pre-sale and of its items, drawn from the back office's sequences (each in a
// transaction of its own, so before the merge's): a merge not written then only leaves a gap. Throws when
// a sequence is missing.
struct CodigosConciliacao {
    std::string preVenda;
    std::vector<std::string> itens;
};
CodigosConciliacao CodigosPreVendaConciliada(app::TContexto &contexto, size_t itens);
// The source pre-sales of a merge claimed (open to cancelled) in the caller's transaction, their rows
// locked until it ends, so no other till hands one over meanwhile: "" when every one was open, else the
// code of the first that was not (the caller rolls back).
std::string ReservaPreVendasConciliadas(platform::db::Conexao &servidor,
                                        const std::vector<std::string> &codigos);
// Writes the merged pre-sale of the customer with its items (in the caller's transaction, or in one of its
// own) and returns its code. Throws when anything fails: then nothing of it was written.
std::string GravaPreVendaConciliada(platform::db::Conexao &servidor, const CodigosConciliacao &codigos,
                                    const std::string &codCliente, const std::vector<ItemConciliado> &itens,
                                    double total, const QDate &data);

// A quote of the list.
struct Orcamento {
    std::string codigo, dav, cliente, cpf, davAnterior, codCliente;
    QDate data;
    double total = 0, subtotal = 0, desconto = 0, acrescimo = 0;
};
// The quotes: by number whatever the date, or of the period (and of the customer, padded to 6).
std::vector<Orcamento> FiltraOrcamentos(platform::db::Conexao &servidor, const std::string &numero,
                                        const QDate &inicial, const QDate &final,
                                        const std::string &codCliente);

// The next DAV number: "9000" and the six digits of the back office's sequence "DAV" in c000000, taken
// under its row's lock, so tills sharing a back office never give the same number (a sequence not
// started yet starts after the numbers already given). The till's SEQUENCIA.OS moves along. Runs inside
// the callers' transactions when there are.
std::string ProximoNumeroDAV(platform::db::Conexao &local, platform::db::Conexao &servidor);
// A row of the local DAV table (ECF and date of this till), inside the caller's transaction.
void GravaDAV(app::TContexto &contexto, platform::db::Conexao &local, const std::string &codigo,
              const std::string &numero, const std::string &coo, const std::string &titulo, double valor);
// A new DAV number with its local DAV row ("ORÇAMENTO", "OS"...), in a transaction of its own.
std::string NovoDAV(app::TContexto &contexto, platform::db::Conexao &servidor, const std::string &titulo,
                    double valor);

// Gives a quote without DAV number the next one (ProximoNumeroDAV), written into the quote's dav column and
// recorded in the local DAV table.
std::string NumeraDAVOrcamento(app::TContexto &contexto, platform::db::Conexao &servidor, const Orcamento &o);
// A new DAV number (NovoDAV) written into the document's row by `gravar`, an UPDATE taking :dav and
// :codigo.
std::string NumeraDocumentoDAV(app::TContexto &contexto, platform::db::Conexao &servidor,
                               const std::string &titulo, double valor, const char *gravar,
                               const std::string &codigo);

} // namespace zv::orders
