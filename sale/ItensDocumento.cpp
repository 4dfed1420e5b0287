/*
 * Does the arithmetic and text work behind a sale's fiscal documents: reading whole numbers,
 * rounding money, sharing the coupon's discount and surcharge over its live lines and joining the
 * complementary text. RateioDoCupom sets an equal share, DescontoEAcrescimo applies it line by
 * line while adding to the sums in the same Rateio, and Restos places what rounding left over.
 * Restos reads those sums, so it must run after the last line.
 */
#include "sale/ItensDocumento.h"

#include <QString>

#include <charconv>

namespace zv::sale::documento {

namespace {

std::string Maiuscula(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())).toUpper().toStdString();
}

constexpr Codigo<base::TpcnCSOSNIcms> kCSOSN[] = {
    {"101", base::csosn101}, {"102", base::csosn102}, {"103", base::csosn103}, {"201", base::csosn201},
    {"202", base::csosn202}, {"203", base::csosn203}, {"300", base::csosn300}, {"400", base::csosn400},
    {"500", base::csosn500}, {"900", base::csosn900},
};

constexpr const char *kCRLF = "\r\n";

} // namespace

double R(double valor, int casas) {
    return base::ArredondarABNT(valor, casas);
}

Currency C(double valor) {
    return Currency::FromDouble(valor);
}

Currency Centavos(double valor) {
    return C(R(valor, 2));
}

Currency Centavos(Currency valor) {
    return base::ArredondarABNT(valor, 2);
}

// Raw 100 is one cent, so the integer division drops the fraction: raw 12399 becomes 12300, which
// is 1.23.
Currency CentavosAbaixo(Currency valor) {
    return Currency::FromRaw(valor.Raw() / 100 * 100);
}

bool LerInteiro(std::string_view texto, long long &valor) {
    const std::string t = base::Aparar(texto);
    if (t.empty())
        return false;
    const char *fim = t.data() + t.size();
    // from_chars takes no leading '+', so it is skipped; the pointer test refuses trailing text
    // such as "12a", and overflow comes back as an error.
    const auto r = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), fim, valor);
    return r.ec == std::errc() && r.ptr == fim;
}

int InteiroObrigatorio(std::string_view texto, const char *campo) {
    long long v = 0;
    if (!LerInteiro(texto, v))
        throw ENFCeMontagem("'" + std::string(texto) + "' não é um valor inteiro válido (" + campo + ")");
    return static_cast<int>(v);
}

int InteiroDosDigitos(std::string_view texto) {
    const std::string d = base::ExtrairDigitos(texto);
    // Nine digits are at most 999999999, which fits an int.
    return d.empty() ? 0 : InteiroObrigatorio(d.substr(0, 9), "número");
}

base::TpcnCSOSNIcms CSOSNDoTexto(std::string_view texto) {
    return Procurar(kCSOSN, texto).value_or(base::csosn102);
}

bool NomeNaLista(const std::vector<std::string> &lista, std::string_view forma) {
    const std::string nome = Maiuscula(forma);
    return std::ranges::any_of(lista, [&](const std::string &n) { return Maiuscula(n) == nome; });
}

Rateio RateioDoCupom(const NFCeEntrada &e) {
    Rateio r;
    r.Vivas = static_cast<int>(std::ranges::count_if(e.Linhas, [](const NFCeLinha &l) { return l.Viva(); }));
    // A discount of 1.00 over three live lines gives 0.33 each, and the missing 0.01 is left to
    // Restos. Without live lines the share stays zero, which avoids dividing by zero.
    r.ShareDesc = r.Vivas > 0 ? Centavos(e.DescontoCupom.ToDouble() / r.Vivas) : Currency();
    r.ShareAcre = r.Vivas > 0 ? Centavos(e.AcrescimoCupom.ToDouble() / r.Vivas) : Currency();
    return r;
}

Currency ValorDoItem(const NFCeLinha &linha, int casas) {
    // The price is rounded before multiplying, as ValoresDoItem does for vUnCom, so the value
    // follows the unit price written on the document.
    return Currency::QtdeVezesPreco(base::Milesimos(linha.Qtde), base::ArredondarABNT(linha.Preco, casas),
                                    casas);
}

namespace {

// An item's values as the shares and their remainders need them.
struct ValoresItem {
    // Carries just the field names that DescontoEAcrescimo and Restos use on a document's item.
    struct Valores {
        Currency vProd, vDesc, vOutro;
    } Prod;
};
struct ItensRateados {
    std::vector<ValoresItem> itens;
    size_t Count() const { return itens.size(); }
    ValoresItem &operator[](size_t i) { return itens[i]; }
};

} // namespace

// Runs the documents' own sharing templates on light items. Three lines of 10.00 with a coupon
// discount of 1.00 give 9.66, 9.67 and 9.67, since the first takes the leftover cent.
std::vector<Currency> ValoresPagosDasLinhas(const NFCeEntrada &e, int casas) {
    Rateio rateio = RateioDoCupom(e);
    ItensRateados det;
    int marcador = 0;
    PercorreItens(e, marcador, [&](const NFCeLinha &linha, int) {
        ValoresItem item;
        item.Prod.vProd = ValorDoItem(linha, casas);
        DescontoEAcrescimo(item.Prod, linha, rateio);
        det.itens.push_back(item);
    });
    Restos<ValoresItem::Valores>(det, e, rateio, marcador);
    std::vector<Currency> pagos;
    for (const ValoresItem &i : det.itens)
        pagos.push_back(i.Prod.vProd - i.Prod.vDesc + i.Prod.vOutro);
    return pagos;
}

NFCeProduto ProdutoDaLinha(const NFCeEntrada &e, const NFCeLinha &linha) {
    // An unset lookup counts as a product not found.
    std::optional<NFCeProduto> p = e.Produto ? e.Produto(linha.Codigo) : std::nullopt;
    if (!p)
        throw ENFCeMontagem("Produto " + linha.Codigo + " não encontrado no estoque");
    return std::move(*p);
}

std::string InformacoesComplementares(const NFCeEntrada &e, double federais, double estaduais,
                                      double municipais, const char *textoRJ) {
    std::string infCpl;
    if (textoRJ)
        infCpl = std::string("Tributos Aproximados") + kCRLF +
                 "Federal R$: " + base::FormatarValorBr(federais, "#,##0.00") +
                 " - Estadual R$: " + base::FormatarValorBr(estaduais, "#,##0.00") +
                 " - Municipal R$: " + base::FormatarValorBr(municipais, "#,##0.00") + kCRLF + kCRLF +
                 textoRJ;
    if (e.InformaPlaca)
        infCpl += "Placa do Veiculo: " + e.Placa + kCRLF + "Km Atual: " + e.Km + kCRLF +
                  "Motorista Atual: " + e.Motorista + kCRLF + kCRLF;
    infCpl += e.TextoRodape + kCRLF;
    if (e.ModuloAtivo)
        infCpl += "Número do Pedido: " + e.ModuloNumPed;
    // Added even when the optional blocks before it are left out.
    infCpl += kCRLF + e.RespTec.EnderecoWeb;
    return infCpl;
}

} // namespace zv::sale::documento
