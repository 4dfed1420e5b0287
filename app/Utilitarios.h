#pragma once

#include <QDateTime>

#include <string>
#include <string_view>

namespace zv::platform::db {
class Conexao;
}

namespace zv::app {

class TContexto;

// Free routines the till's screens share: padding, digit filters, accents for the receipt printer,
// the fiscal-printer tax codes, the keys of the finished-sale rows and the Brazilian number and date
// settings. Those that show a window (the CONFIG parameters among them) are in UtilitariosTela.h.

// The text without the white space at its ends, any Unicode space among it, as a typed or stored text is
// read.
std::string Aparado(std::string_view texto);
// Prefixes "0" until the text has at least `tamanho` characters; never cuts.
std::string CompletaZeros(std::string_view texto, int tamanho);
// The text in its receipt-printer form, padded with `preenchimento` (mode 0 right, 1 left, 2 both sides
// with an odd size lowered by one) and cut to the size keeping the left part; other modes leave it.
std::string CompletaTexto(std::string_view texto, int tamanho, std::string_view preenchimento, int modo);
std::string SomenteNumeros(std::string_view texto);
// Accented letters mapped so that the receipt printer (code page 437, fed Windows-1252 bytes) prints
// them: the result holds, for each mapped letter, the character whose Windows-1252 byte the printer
// needs (bytes the page leaves undefined, 81 8F 90, as the control characters U+0081, U+008F, U+0090).
std::string AcentosParaImpressora(std::string_view texto);
std::string RemoveAcentos(std::string_view texto);

// Fiscal-printer tax code of an item: "F", "I", "N" (doubled unless model 4) or the rate's digits.
std::string TributacaoECF(std::string_view cst, int modelo, double aliquota);
// Code of the tax-rate table row of that rate, "N1" when none.
std::string CodigoAliquota(TContexto &contexto, double aliquota);

// Keys of the finished-sale rows of this till's document of that number.
std::string CodigoCupom(const TContexto &contexto, const std::string &numero);
std::string CodigoCupomItem(const TContexto &contexto, const std::string &numero, int item);
std::string CodigoCupomForma(const TContexto &contexto, const std::string &numero, int forma);

// The DATA of a row (sale, cancellation, cash movement) whose HORA was read from the clock at `momento`:
// the day of that moment; the day's work (DataMovimento) when the moment has no day. A till left open past
// midnight dates its late rows by their own day, so date and hour together say when they happened.
QDateTime DataDoRegistro(const QDateTime &momento, const QDateTime &dataMovimento);

// The NAO_FISCAL row of a managerial report the fiscal printer printed (index and denomination "RG"),
// under `codigo`, dated as DataDoRegistro says (by the day's work when `dia` is null); the printer's
// counters as it gave them.
struct RelatorioGerencial {
    std::string codigo, ecf, coo, gnf, grg;
    QDate dia;
    QTime hora;
};
void GravarRelatorioGerencial(platform::db::Conexao &local, const RelatorioGerencial &r,
                              const QDateTime &dataMovimento);

// The program-wide Brazilian formats (dd/mm/yyyy, "," decimals, "." thousands, Portuguese names),
// whatever the system's locale. Returns the locale set as the application's default.
void AjustaFormatoRegional();

} // namespace zv::app
