#pragma once

// The back office's service orders (c000051 headers, c000053 services, c000032 parts of c000025
// products) as the till reads and writes them: the open orders, an order's services and parts, its state
// read again, its DAV number, and its auxiliary sale document (DAV-OS) printed as the till's managerial
// report and recorded once the printer closed it. Every value is bound.

#include "backoffice/RelatorioGerencial.h"
#include "orders/PreVendas.h"
#include "sale/Importacao.h"

#include <QDate>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv::orders {

// An open service order with its customer's and attendant's names.
struct OrdemServico {
    std::string codigo, davAtual, cliente, cnpj, atendente, codCliente, codAtendente, dav, situacao;
    std::string marca, modelo, serial;
    QDate data;
    int davImpresso = 0;
    double total = 0, subtotal = 0, desconto = 0;
    double servicoSubtotal = 0, servicoDesconto = 0, servicoTotal = 0;
    double produtoSubtotal = 0, produtoDesconto = 0, produtoTotal = 0;
};

// The open orders (situacao beginning "ABERTA"), by code.
std::vector<OrdemServico> OrdensServicoAbertas(platform::db::Conexao &servidor);
// One order, read again, while it is still open; false when it is not (sold, cancelled, gone).
bool OrdemServicoAberta(platform::db::Conexao &servidor, const std::string &codigo, OrdemServico &ordem);

struct ServicoOS {
    std::string codservico, servico;
    double valor = 0;
};
std::vector<ServicoOS> ServicosOS(platform::db::Conexao &servidor, const std::string &codigo);
// The sum of the order's services.
double SomaServicosOS(platform::db::Conexao &servidor, const std::string &codigo);
// The order's parts with their products' names, barcodes and taxes.
std::vector<ItemDocumento> PecasOS(platform::db::Conexao &servidor, const std::string &codigo);

// The coupon's single line for the order's services: their sum at unit price 1.
sale::ItemImportado ItemServicoOS(double soma);
// What the coupon of an order registers: the services' line (when they sum above 0), then the parts.
std::vector<sale::ItemImportado> ItensCupomOS(double somaServicos, const std::vector<ItemDocumento> &pecas);

// Gives an order without DAV number the next one, written into its dav_atual and recorded in the local
// DAV table ("OS").
std::string NumeraDAVOS(app::TContexto &contexto, platform::db::Conexao &servidor, const OrdemServico &o);

// --- The DAV-OS print -------------------------------------------------------------------------------------

// The managerial report the DAV-OS prints as (the till's fiscal or receipt printer).
using backoffice::RelatorioGerencial;
using backoffice::RelatorioGerencialECF;

// What one DAV-OS print shows.
struct DadosDAVOS {
    OrdemServico ordem;
    std::string numero;     // the DAV number of this print
    std::string anteriores; // the previous documents; empty: no line
    std::vector<ServicoOS> servicos;
    std::vector<ItemDocumento> pecas;
};
// The DAV number of a print (a new one drawn by `novo` when the order was printed before) and its
// previous documents.
void NumeroDAVImpressao(DadosDAVOS &dados, const std::function<std::string()> &novo);

// One unit of the report that is printed, judged and offered again together.
struct BlocoDAVOS {
    enum class Tipo { Cabecalho, Servico, Peca, Subtotal } tipo;
    std::vector<std::string> linhas;
    bool ultimoDaLista = false;
};
// The report's units after its first line, in order.
std::vector<BlocoDAVOS> BlocosDAVOS(const DadosDAVOS &dados);
// The report's first line.
inline constexpr const char *kTituloDAVOS = "DOCUMENTO AUXILIAR DE VENDA - ORDEM DE SERVIÇO";

// The counters of a report the printer closed.
using ImpressaoDAVOS = backoffice::ContadoresRelatorio;
// Prints the report; `tentarDeNovo(texto)` asks the operator whether to try a failed unit again. True
// (with the counters) only when the printer closed the report with "OK".
bool ImprimeDAVOS(RelatorioGerencial &relatorio, const DadosDAVOS &dados,
                  const std::function<bool(const std::string &)> &tentarDeNovo, ImpressaoDAVOS &impressao);

// Records a closed print, all or nothing: the managerial report's NAO_FISCAL row, the DAV row of the
// number (its COO when there is one; a new row is keyed by the number, which no other print shares) and
// the order's dav_impresso, dav_atual and, for an order printed before, its list of earlier numbers.
void GravaImpressaoDAVOS(app::TContexto &contexto, platform::db::Conexao &servidor, const DadosDAVOS &dados,
                         const ImpressaoDAVOS &impressao);

} // namespace zv::orders
