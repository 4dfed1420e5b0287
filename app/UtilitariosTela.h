#pragma once

// The shared routines that show a window to the operator: the fiscal printer's serial check, the typed
// CONFIG parameters (a stored value that does not convert is reported in a message box) and the masked
// input box.

#include <QVariant>

#include <string>
#include <string_view>

class QFont;
class QWidget;

namespace zv::app {

class TContexto;

// The brand of this till's fiscal printer (cfg/zorvana.ini, [ECF] Marca): 1 Bematech, 2 Daruma, 3 the
// generic ECF library, 4 Epson; 0 when the till has none.
int MarcaECF(TContexto &contexto);

// True when the fiscal printer's serial number (read from the till's brand) matches the till's
// identification (asks again on a reading error while the operator says so).
bool ConfereSerieECF(TContexto &contexto);

// Typed CONFIG parameters. Types: "C" text, "N" number, "D" date, "I" integer, "B" yes/no.
std::string ValorParametro(std::string_view tipo, const QVariant &valor);
// Reads the parameter into `valor`, creating it with the default when missing. False when the stored
// text does not convert (the message box was shown and the caller abandons its operation).
bool LerParametro(TContexto &contexto, const std::string &nome, const std::string &tipo,
                  const QVariant &padrao, QVariant &valor);
void GravaParametro(TContexto &contexto, const std::string &nome, const std::string &tipo,
                    const QVariant &valor);
// Parameter rows get codes from here up, clear of the store's own settings row.
constexpr int kPrimeiroCodigoParametro = 1000000;

// Average width of the letters A-Z and a-z in the font, and the text's height.
void LarguraMediaCaractere(const QFont &fonte, int &largura, int &altura);
// Modal input box with one masked edit; true (with the text in `valor`) when confirmed.
bool CaixaEntradaMascara(const std::string &titulo, const std::string &rotulo, const std::string &mascara,
                         bool senha, std::string &valor, QWidget *pai = nullptr);

} // namespace zv::app
