/*
 * Gives the till's managerial report one interface over a fiscal printer, a receipt printer or no
 * printer at all. RelatorioGerencialDoCaixa picks which, and the caller then opens, writes lines
 * and closes without knowing the choice. The counters and clock read from the report travel in
 * ContadoresRelatorio to GravaRelatorioGerencial, which records them. The reports hold the
 * printers and the connection by reference, so these must outlive them.
 */
#include "backoffice/RelatorioGerencial.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/UtilitariosTela.h"
#include "app/frmmodulo.h"
#include "printing/raw/RotinasECF.h"
#include "sale/CouponNumbering.h"
#include "sale/ReceiptPrinter.h"

#include <QString>
#include <QTime>

namespace zv::backoffice {

namespace {

// Passes the brand to each routine and returns the text the routine writes into its last argument.
// That text starts empty, so nothing carries over from one call to the next.
class RelatorioECF : public RelatorioGerencial {
public:
    RelatorioECF(printing::TRotinasECF &ecf, int marca) : ecf_(ecf), marca_(marca) {}
    std::string Abre(const std::string &linha) override {
        std::string r;
        ecf_.AbreRelatorioGerencialECF(marca_, linha, r);
        return r;
    }
    std::string Linha(const std::string &linha) override {
        std::string r;
        ecf_.LinhaRelatorioGerencialECF(marca_, linha, r);
        return r;
    }
    std::string Fecha() override {
        std::string r;
        ecf_.FechaRelatorioGerencialECF(marca_, r);
        return r;
    }
    std::string COO() override { return ler(&printing::TRotinasECF::NumeroCupomECF); }
    std::string GNF() override { return ler(&printing::TRotinasECF::NumeroOperacoesNaoFiscaisECF); }
    std::string GRG() override { return ler(&printing::TRotinasECF::ContadorRelatoriosGerenciaisECF); }
    std::string DataHora() override { return ler(&printing::TRotinasECF::DataHoraECF); }

private:
    // The four readings share one signature, (int, std::string &), so a pointer to the routine is
    // enough to tell them apart. A routine with other parameters needs its own method.
    std::string ler(void (printing::TRotinasECF::*rotina)(int, std::string &)) {
        std::string r;
        (ecf_.*rotina)(marca_, r);
        return r;
    }
    printing::TRotinasECF &ecf_;
    int marca_;
};

// Keeps the last GNF read in gnf_ so that GRG repeats it instead of reading the count again. If
// COO reads 120 and the count has moved on by the time GNF is asked, GNF gives 121 and so does
// GRG.
class RelatorioRecibo : public RelatorioGerencial {
public:
    RelatorioRecibo(sale::ReceiptPrinter &impressora, std::string porta, platform::db::Conexao &local,
                    printing::TRotinasECF &ecf)
        : impressora_(impressora), porta_(std::move(porta)), local_(local), ecf_(ecf) {}
    std::string Abre(const std::string &linha) override {
        // Forgets the previous report's number, which GRG would otherwise return when this object
        // prints a second report.
        gnf_.clear();
        return impressora_.ImprimeLinhaCentralizada(porta_, linha);
    }
    std::string Linha(const std::string &linha) override { return impressora_.ImprimeLinha(porta_, linha); }
    std::string Fecha() override { return impressora_.AvancaPapel(porta_); }
    std::string COO() override { return ProximoNumeroRecibo(local_); }
    // Each call reads the count anew and replaces the number kept, so GRG follows the latest
    // reading.
    std::string GNF() override { return gnf_ = ProximoNumeroRecibo(local_); }
    // Asked before GNF, it takes the reading itself and keeps it.
    std::string GRG() override { return gnf_.empty() ? GNF() : gnf_; }
    // Without a fiscal printer the routine reads the computer's clock.
    std::string DataHora() override {
        std::string r;
        ecf_.DataHoraECF(0, r);
        return r;
    }

private:
    sale::ReceiptPrinter &impressora_;
    std::string porta_;
    platform::db::Conexao &local_;
    printing::TRotinasECF &ecf_;
    std::string gnf_;
};

// Stands in for a printer so that callers need not test for null: the printing calls answer with a
// refusal, and the counters and the clock are empty.
class RelatorioSemImpressora : public RelatorioGerencial {
public:
    std::string Abre(const std::string &) override { return kSemImpressoraRelatorio; }
    std::string Linha(const std::string &) override { return kSemImpressoraRelatorio; }
    std::string Fecha() override { return kSemImpressoraRelatorio; }
    std::string COO() override { return {}; }
    std::string GNF() override { return {}; }
    std::string GRG() override { return {}; }
    std::string DataHora() override { return {}; }
};

} // namespace

std::unique_ptr<RelatorioGerencial> RelatorioGerencialECF(printing::TRotinasECF &ecf, int marca) {
    return std::make_unique<RelatorioECF>(ecf, marca);
}

std::unique_ptr<RelatorioGerencial> RelatorioGerencialRecibo(sale::ReceiptPrinter &impressora,
                                                             const std::string &porta,
                                                             platform::db::Conexao &local,
                                                             printing::TRotinasECF &ecf) {
    return std::make_unique<RelatorioRecibo>(impressora, porta, local, ecf);
}

std::unique_ptr<RelatorioGerencial> RelatorioGerencialDoCaixa(app::TContexto &ctx,
                                                              sale::ReceiptPrinter &impressora) {
    // A brand other than 0 wins whatever TipoImpressora says, so the receipt printer is considered
    // only when no brand is set.
    if (const int marca = app::MarcaECF(ctx); marca != 0)
        return RelatorioGerencialECF(ctx.ECF, marca);
    // The port is copied into the report, so a later change of the setting does not reach a report
    // already created.
    if (ctx.principal.TipoImpressora == app::TImpressora::NaoFiscal)
        return RelatorioGerencialRecibo(impressora, ctx.principal.PortaImpressora, ctx.frmmodulo->Local(),
                                        ctx.ECF);
    return std::make_unique<RelatorioSemImpressora>();
}

// Going through a number drops leading zeros: "000123" becomes "123". Text that does not start
// with a number makes stoll throw, and it ends in the same "1" as a database failure.
std::string ProximoNumeroRecibo(platform::db::Conexao &local) {
    try {
        // The receivables receipts print on this printer and hold numbers of the same count.
        return std::to_string(std::stoll(sale::CouponNumbering(local).ProximoCOO()));
    } catch (const std::exception &) {
        return "1";
    }
}

void GravaRelatorioGerencial(app::TContexto &ctx, const ContadoresRelatorio &c) {
    auto &m = ctx.modulo;
    m.GNF = c.gnf;
    m.GRG = c.grg;
    // In "dd/mm/yyyy hh:mm:ss" the time starts at index 11 and takes 8 characters, so the text
    // needs at least 19. A shorter one gives an empty string, which parses to an invalid time and
    // leads to the computer's clock below.
    const QTime hora = QTime::fromString(
        QString::fromStdString(c.dataHora.size() >= 19 ? c.dataHora.substr(11, 8) : ""), "hh:mm:ss");
    // The record is filled by position, and coo, gnf and grg are all strings: swapping two of them
    // would still compile and store each under the other's field.
    app::GravarRelatorioGerencial(ctx.frmmodulo->Local(),
                                  {app::CodigoCupom(ctx, c.coo), m.IdECF, c.coo, c.gnf, c.grg, QDate(),
                                   hora.isValid() ? hora : QTime::currentTime()},
                                  ctx.principal.DataMovimento);
}

} // namespace zv::backoffice
