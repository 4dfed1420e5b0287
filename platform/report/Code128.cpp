/*
 * Turns a text into Code 128 symbol values, then into a row of black and white pixels. The values
 * go into one vector: start code, data, check value, stop. Each value then indexes the width
 * table, whose digits expand into modules between the two quiet zones. The order matters, because
 * the check value is computed over the start code and data before it and the stop code are
 * appended.
 */
#include "platform/report/Code128.h"

#include "platform/report/ReportError.h"

#include <vector>

namespace zv::platform::report {

namespace {

// Bar and space widths of the symbols 0 to 106 (106 is the stop, with its final bar).
constexpr const char *kSimbolos[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213",  "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122",  "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221",  "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313",  "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321",  "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121",  "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421",  "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114",  "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212",  "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311",  "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};
constexpr int kInicioB = 104;
constexpr int kInicioC = 105;
constexpr int kParada = 106;
constexpr int kZonaQuieta = 10;

// Compares with '0' and '9' directly, so digits of other scripts are refused. Empty text gives
// false.
bool soDigitosPares(const QString &t) {
    if (t.isEmpty() || t.size() % 2 != 0)
        return false;
    for (QChar c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

QImage Code128Image(const QString &texto) {
    if (texto.isEmpty())
        return {};
    std::vector<int> valores;
    if (soDigitosPares(texto)) {
        valores.push_back(kInicioC);
        // Code set C packs two digits into one symbol, so "0712" becomes the values 7 and 12.
        for (int i = 0; i < texto.size(); i += 2)
            valores.push_back(texto.mid(i, 2).toInt());
    } else {
        valores.push_back(kInicioB);
        for (QChar c : texto) {
            if (c.unicode() < 32 || c.unicode() > 126)
                throw ReportError(QStringLiteral("Caractere inválido para código de barras em \"%1\".")
                                      .arg(texto)
                                      .toStdString());
            valores.push_back(c.unicode() - 32);
        }
    }
    // The start code counts once and each later value is weighted by its position. For "12" the
    // sum is 105 + 1 * 12 = 117, and 117 % 103 gives the check value 14.
    int soma = valores[0];
    for (size_t i = 1; i < valores.size(); ++i)
        soma += static_cast<int>(i) * valores[i];
    valores.push_back(soma % 103);
    valores.push_back(kParada);

    std::vector<bool> modulos(kZonaQuieta, false);
    for (int v : valores) {
        // Every symbol starts with a bar. The six-width symbols end on a space, so the next bar
        // stays separate; the stop has a seventh width and ends on a bar.
        bool barra = true;
        for (const char *w = kSimbolos[v]; *w; ++w) {
            modulos.insert(modulos.end(), static_cast<size_t>(*w - '0'), barra);
            barra = !barra;
        }
    }
    modulos.insert(modulos.end(), kZonaQuieta, false);
    QImage img(static_cast<int>(modulos.size()), 1, QImage::Format_RGB32);
    for (size_t x = 0; x < modulos.size(); ++x)
        img.setPixel(static_cast<int>(x), 0, modulos[x] ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return img;
}

} // namespace zv::platform::report
