#pragma once

// The managerial report the till prints its own documents as (the DAV-OS of a service order, the
// payment-means report): on the fiscal printer of the brand set in the settings, or, on a till without
// one, on its non-fiscal receipt printer with the very same lines. Each call answers "OK" or the
// printer's refusal, which the caller offers the operator to try again.

#include <memory>
#include <string>

namespace zv::app {
class TContexto;
}
namespace zv::platform::db {
class Conexao;
}
namespace zv::printing {
class TRotinasECF;
}
namespace zv::sale {
class ReceiptPrinter;
}

namespace zv::backoffice {

class RelatorioGerencial {
public:
    virtual ~RelatorioGerencial() = default;
    virtual std::string Abre(const std::string &linha) = 0;
    virtual std::string Linha(const std::string &linha) = 0;
    virtual std::string Fecha() = 0;
    // The counters the report is recorded under and the clock ("dd/mm/yyyy hh:mm:ss").
    virtual std::string COO() = 0;
    virtual std::string GNF() = 0;
    virtual std::string GRG() = 0;
    virtual std::string DataHora() = 0;
};

// The fiscal printer's routines of the brand.
std::unique_ptr<RelatorioGerencial> RelatorioGerencialECF(printing::TRotinasECF &ecf, int marca);

// The receipt printer on `porta`: the first line centred, the others as they are, the closing feeds the
// paper. The counters are the next coupon number of the till's database, as the table conference takes
// them (COO at the opening, GNF once it printed, GRG its copy); the clock is the computer's.
std::unique_ptr<RelatorioGerencial> RelatorioGerencialRecibo(sale::ReceiptPrinter &impressora,
                                                             const std::string &porta,
                                                             platform::db::Conexao &local,
                                                             printing::TRotinasECF &ecf);

// The answer of every call on a till with neither printer.
inline constexpr const char *kSemImpressoraRelatorio =
    "Nenhuma impressora configurada para o relatório gerencial.";

// The till's managerial report: the fiscal printer when a brand is set ("ECF/Marca" 1 to 4), otherwise the
// receipt printer when the till has one (IMPRESSORA_TIPO 1), otherwise none (every call answers
// kSemImpressoraRelatorio). `impressora` must outlive the report.
std::unique_ptr<RelatorioGerencial> RelatorioGerencialDoCaixa(app::TContexto &contexto,
                                                              sale::ReceiptPrinter &impressora);

// The next coupon number of the till's database as text (past the receivables receipts' too), "1" when it
// cannot be had: the number the receipt printer's managerial prints are counted by.
std::string ProximoNumeroRecibo(platform::db::Conexao &local);

// What a report the printer closed is recorded under.
struct ContadoresRelatorio {
    std::string coo, gnf, grg, dataHora;
};
// The report's NAO_FISCAL "RG" row, keyed by the coupon key of its COO, at the hour of its clock (the
// computer's when the clock cannot be read); the program's GNF and GRG take its counters. Runs in the
// caller's transaction, if any.
void GravaRelatorioGerencial(app::TContexto &contexto, const ContadoresRelatorio &contadores);

} // namespace zv::backoffice
