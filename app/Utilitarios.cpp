/*
 * Helpers for the till's text, tax codes, coupon keys and record dates. Two character tables drive
 * mapear, which decodes UTF-8, swaps characters one for one and encodes again, so a conversion
 * never changes the length in characters. The coupon keys build on one another from zero-padded
 * parts, and the report writer dates its record through DataDoRegistro before passing it to
 * GravarNaoFiscal. The tables are built once and stay constant; AjustaFormatoRegional is the one
 * function here that changes process-wide state.
 */
#include "app/Utilitarios.h"

#include "app/Contexto.h"
#include "app/RegistroNaoFiscal.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"

#include <QLocale>

#include <cmath>
#include <fmt/format.h>
#include <map>

namespace zv::app {

namespace utf8 = base::utf8;

namespace {

// Windows-1252 bytes 80-9F as characters; the bytes the page leaves undefined keep their C1 control.
char32_t cp1252(unsigned char b) {
    static constexpr char32_t k80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return b >= 0x80 && b < 0xA0 ? k80[b - 0x80] : char32_t(b);
}

// Values written as cp1252(x) are the characters that turn into byte x once the text is encoded as
// Windows-1252: ç maps to U+2021, which encodes to 0x87. Other letters fall back to their plain
// form. No value is also a key, so converting a text twice gives the same result as once.
const std::map<char32_t, char32_t> &tabelaImpressora() {
    static const std::map<char32_t, char32_t> t = {
        {U'ª', cp1252(0xA6)}, {U'º', cp1252(0xA7)}, {U'À', U'A'},         {U'Á', U'A'},
        {U'Ã', U'A'},         {U'Ä', U'A'},         {U'Â', cp1252(0x8F)}, {U'Ç', cp1252(0x80)},
        {U'È', U'E'},         {U'Ê', U'E'},         {U'Ë', U'E'},         {U'É', cp1252(0x90)},
        {U'Ì', U'I'},         {U'Í', U'I'},         {U'Î', U'I'},         {U'Ï', U'I'},
        {U'Ñ', cp1252(0xA5)}, {U'Ò', U'O'},         {U'Ó', U'O'},         {U'Ô', U'O'},
        {U'Õ', U'O'},         {U'Ö', U'O'},         {U'Ù', U'U'},         {U'Ú', U'U'},
        {U'Û', U'U'},         {U'à', cp1252(0x85)}, {U'á', cp1252(0xA0)}, {U'â', cp1252(0x83)},
        {U'ã', cp1252(0x86)}, {U'ä', cp1252(0x84)}, {U'ç', cp1252(0x87)}, {U'è', U'e'},
        {U'é', cp1252(0x82)}, {U'ê', cp1252(0x88)}, {U'ë', cp1252(0x89)}, {U'ì', U'i'},
        {U'î', U'i'},         {U'ï', cp1252(0x8B)}, {U'í', cp1252(0xA1)}, {U'ñ', cp1252(0xA4)},
        {U'ò', cp1252(0x95)}, {U'ó', cp1252(0xA2)}, {U'ô', cp1252(0x93)}, {U'õ', U'o'},
        {U'ö', cp1252(0x94)}, {U'ù', U'u'},         {U'û', U'u'},         {U'ú', cp1252(0xA3)},
        {U'ü', cp1252(0x81)}, {U'Ü', cp1252(0x9A)},
    };
    return t;
}

const std::map<char32_t, char32_t> &tabelaSemAcento() {
    static const std::map<char32_t, char32_t> t = [] {
        std::map<char32_t, char32_t> m = {{U'ª', U'a'}, {U'º', U'o'}, {U'Ç', U'C'},
                                          {U'Ñ', U'N'}, {U'ç', U'c'}, {U'ñ', U'n'}};
        auto grupo = [&m](std::u32string_view letras, char32_t base) {
            for (char32_t c : letras)
                m[c] = base;
        };
        grupo(U"ÀÁÂÃÄ", U'A');
        grupo(U"ÈÉÊË", U'E');
        grupo(U"ÌÍÎÏ", U'I');
        grupo(U"ÒÓÔÕÖ", U'O');
        grupo(U"ÙÚÛÜ", U'U');
        grupo(U"àáâãä", U'a');
        grupo(U"èéêë", U'e');
        grupo(U"ìíîï", U'i');
        grupo(U"òóôõö", U'o');
        grupo(U"ùúûü", U'u');
        return m;
    }();
    return t;
}

// Characters absent from the table pass through unchanged.
std::string mapear(std::string_view texto, const std::map<char32_t, char32_t> &tabela) {
    std::u32string s = utf8::Decodificar(texto);
    for (char32_t &c : s)
        if (auto it = tabela.find(c); it != tabela.end())
            c = it->second;
    return utf8::Codificar(s);
}

QLocale localeBrasil() {
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

} // namespace

std::string Aparado(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())).trimmed().toStdString();
}

// Length is counted in characters, not bytes. "123" to 5 gives "00123"; a text already longer than
// the size is returned whole, not cut.
std::string CompletaZeros(std::string_view texto, int tamanho) {
    std::string r(texto);
    while (static_cast<int>(utf8::Comprimento(r)) < tamanho)
        r.insert(r.begin(), '0');
    return r;
}

// Mode 0 fills on the right, 1 on the left and 2 on both sides; another mode returns the converted
// text without filling or cutting. The text goes through the printer table first, but the fill
// does not.
std::string CompletaTexto(std::string_view texto, int tamanho, std::string_view preenchimento, int modo) {
    std::u32string s = utf8::Decodificar(AcentosParaImpressora(texto));
    const std::u32string fill = utf8::Decodificar(preenchimento);
    const auto n = [&s] { return static_cast<int>(s.size()); };
    switch (modo) {
    case 0:
        // An empty fill would never lengthen the text, so it is tested first to keep the loop from
        // running forever.
        while (!fill.empty() && n() < tamanho)
            s += fill;
        break;
    case 1:
        while (!fill.empty() && n() < tamanho)
            s = fill + s;
        break;
    case 2:
        // An odd size drops to the even one below it: "abc" filled with "*" to 7 aims at 6, grows
        // to "**abc**" and is cut to "**abc*".
        if (tamanho % 2)
            --tamanho;
        while (!fill.empty() && n() < tamanho)
            s = fill + s + fill;
        break;
    default:
        return utf8::Codificar(s);
    }
    // A fill of several characters can overshoot, and the excess is cut from the right end. A
    // negative size skips the cut, as resize would take it for a huge length.
    if (tamanho >= 0 && n() > tamanho)
        s.resize(tamanho);
    return utf8::Codificar(s);
}

std::string SomenteNumeros(std::string_view texto) {
    return base::ExtrairDigitos(texto);
}

std::string AcentosParaImpressora(std::string_view texto) {
    return mapear(texto, tabelaImpressora());
}

std::string RemoveAcentos(std::string_view texto) {
    return mapear(texto, tabelaSemAcento());
}

// Model 4 takes a single letter and the others take it doubled, as in "F" against "FF". A cst
// outside the three lists yields the rate's digits instead.
std::string TributacaoECF(std::string_view cst, int modelo, double aliquota) {
    auto letra = [modelo](const char *l) { return modelo == 4 ? std::string(l) : std::string(l) + l; };
    if (cst == "060" || cst == "010" || cst == "070")
        return letra("F");
    if (cst == "040" || cst == "030")
        return letra("I");
    if (cst == "041" || cst == "050" || cst == "051" || cst == "090")
        return letra("N");
    // Width 5 with two decimals keeps the leading zero, so 7 becomes "07.00" and then "0700", and
    // 18 becomes "1800".
    return base::ExtrairDigitos(fmt::format("{:05.2f}", aliquota));
}

std::string CodigoAliquota(TContexto &ctx, double aliquota) {
    if (ctx.frmmodulo)
        for (const auto &a : ctx.frmmodulo->tbAliquota)
            if (std::fabs(a.Aliquota - aliquota) < 1e-9)
                return a.Codigo;
    return "N1";
}

// The key has 35 characters (20 + 3 + 12) as long as no part exceeds its width, since
// CompletaZeros does not shorten.
std::string CodigoCupom(const TContexto &ctx, const std::string &numero) {
    return CompletaZeros(ctx.modulo.IdECF, 20) + CompletaZeros("01", 3) + CompletaZeros(numero, 12);
}
std::string CodigoCupomItem(const TContexto &ctx, const std::string &numero, int item) {
    return CodigoCupom(ctx, numero) + CompletaZeros(std::to_string(item), 3);
}
// Has the same shape as the item key, so item 1 and payment form 1 of one coupon give equal
// strings; the key alone does not tell them apart.
std::string CodigoCupomForma(const TContexto &ctx, const std::string &numero, int forma) {
    return CodigoCupom(ctx, numero) + CompletaZeros(std::to_string(forma), 3);
}

// Affects QLocale objects default-constructed afterwards; fmt::format without the L option still
// writes a decimal point.
void AjustaFormatoRegional() {
    QLocale::setDefault(localeBrasil());
}

// The result is at midnight, with the time of day dropped. An invalid day also falls back to the
// day of dataMovimento.
QDateTime DataDoRegistro(const QDateTime &momento, const QDateTime &dataMovimento) {
    // A time read without its day (day zero, 30/12/1899) is dated by the day's work, as before.
    const QDate dia = momento.date();
    return QDateTime(dia.isValid() && dia != QDate(1899, 12, 30) ? dia : dataMovimento.date(), QTime(0, 0));
}

void GravarRelatorioGerencial(platform::db::Conexao &local, const RelatorioGerencial &r,
                              const QDateTime &dataMovimento) {
    RegistroNaoFiscal n;
    n.CODIGO = r.codigo;
    n.ECF = r.ecf;
    // DATA carries only the day, so the hour is kept separately in HORA.
    n.DATA = DataDoRegistro(QDateTime(r.dia, r.hora), dataMovimento);
    n.HORA = r.hora;
    n.INDICE = "RG";
    n.DESCRICAO = "RELATÓRIO GERENCIAL";
    n.COO = r.coo;
    n.GNF = r.gnf;
    n.GRG = r.grg;
    n.DENOMINACAO = "RG";
    GravarNaoFiscal(local, n);
}

} // namespace zv::app
