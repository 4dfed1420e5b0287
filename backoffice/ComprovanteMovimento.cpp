/*
 * Fills the voucher of a withdrawal or supply and sends it to a printer or, failing that, a PDF.
 * PrepararComprovante loads the layout, sets its variables and prepares the page; the function
 * made by ImpressoraPadrao then takes that prepared report.
 */
#include "backoffice/ComprovanteMovimento.h"

#include "app/Contexto.h"
#include "app/DANFCe.h"
#include "app/frmDialog.h"
#include "platform/report/ImpressaoOuPdf.h"
#include "platform/report/Report.h"

#include <string_view>

namespace zv::backoffice {

// The layouts, compiled into the library from Sangria.fr3 and impSuprimento.fr3.
std::string_view ModeloSangria();
std::string_view ModeloSuprimento();

void PrepararComprovante(platform::report::Report &r, TipoMovimento tipo, const DadosComprovante &d) {
    const bool sangria = tipo == TipoMovimento::Sangria;
    const std::string_view modelo = sangria ? ModeloSangria() : ModeloSuprimento();
    // A string_view need not end in a zero, so its size is passed along.
    r.loadFromText(QString::fromUtf8(modelo.data(), static_cast<qsizetype>(modelo.size())),
                   sangria ? QStringLiteral("Sangria") : QStringLiteral("impSuprimento"));
    const auto var = [&](const char *nome, const std::string &valor) {
        r.setVariable(QString::fromLatin1(nome), QString::fromStdString(valor));
    };
    var("Data", d.Data);
    var("Hora", d.Hora);
    var("Caixa", d.Caixa);
    var("Operador", d.Operador);
    var("Retirada", d.Retirada);
    var("Valor", d.Valor);
    // Comes last, so that the page is built with the variables already set.
    r.prepare();
}

DestinoComprovante ImpressoraPadrao(app::TContexto &contexto, const std::string &impressora) {
    // The printer name is copied but contexto is held by reference, so it must outlive the
    // returned function.
    return [&contexto, impressora](const platform::report::Report &r) {
        platform::report::PrintOptions opcoes;
        opcoes.printer = QString::fromStdString(impressora);
        opcoes.showDialog = false;
        const QString pdf = platform::report::printOrPdf(r, opcoes, QString::fromStdString(app::PastaPDF()),
                                                         QStringLiteral("Comprovante"));
        // No path back means no PDF to tell the operator about.
        if (pdf.isEmpty())
            return;
        contexto.logs.Log("Comprovante gravado em " + pdf.toStdString());
        app::ExibeDialogo(contexto, "Sem impressora: o comprovante foi gravado em PDF:\n" + pdf.toStdString(),
                          "Zorvana", app::tdtInfo);
    };
}

} // namespace zv::backoffice
