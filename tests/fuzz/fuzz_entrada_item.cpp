// What the cashier types or scans at the item entry, read as the sale reads it: the quantity prefix
// ("3X789..."), a price-embedded scale label, the product lookup over a real product file (every text
// bound), the price rules; then a scale's weight and the item edits' quantity, unit price and total. The
// input's lines are the entry, the weight and the three edits.
#include "AlvoFuzz.h"

#include "app/BancoTeste.h"
#include "app/Utilitarios.h"
#include "sale/Balanca.h"
#include "sale/BuscaProduto.h"
#include "sale/EntradaItem.h"
#include "sale/ProdutosTeste.h"

#include <QCoreApplication>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

struct Produtos {
    zv::test::BancoTeste banco;
    std::unique_ptr<zv::sale::ProductRepository> repositorio;

    Produtos() {
        zv::test::SemearProdutos(*banco.conexao);
        // A product sold by weight whose scale labels carry its 5-digit code.
        zv::test::InserirProduto(*banco.conexao, {"30", "12345", "QUEIJO MINAS", "KG", 39.9});
        repositorio = std::make_unique<zv::sale::ProductRepository>(*banco.conexao);
    }
    static Produtos &instancia() {
        static int argc = 1;
        static char nome[] = "fuzz_entrada_item";
        static char *argv[] = {nome, nullptr};
        // Never destroyed: at the process's exit Qt's own globals (the SQL connections') may already be
        // gone when an application object's destructor reaches them.
        static QCoreApplication *app = new QCoreApplication(argc, argv);
        (void)app;
        static Produtos p;
        return p;
    }
};

void conferir(bool ok, const char *o_que, double valor) {
    if (ok)
        return;
    std::fprintf(stderr, "%s: %.17g\n", o_que, valor);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    Produtos &p = Produtos::instancia();
    const std::string texto = zv::fuzz::Texto(dados, tamanho);
    std::array<std::string, 5> linhas;
    size_t inicio = 0;
    for (auto &l : linhas) {
        const size_t fim = std::min(texto.find('\n', inicio), texto.size());
        l = texto.substr(std::min(inicio, texto.size()), fim - std::min(inicio, texto.size()));
        inicio = std::min(fim + 1, texto.size());
    }
    // The entry field takes only some keys; the rest never reach the lookup.
    std::string entrada;
    for (const unsigned char c : linhas[0])
        if (c < 0x80 && zv::sale::CaractereAceitoBarra(c))
            entrada += static_cast<char>(c);
    entrada = zv::app::Aparado(entrada);
    if (entrada.empty() || zv::sale::LerQuantidade(entrada).invalida)
        return 0;

    auto &v = p.banco.v();
    zv::sale::ParametrosBusca par;
    par.dataMovimento = par.agora = QDateTime::currentDateTime();
    par.balancaDigitos = 5;
    par.casasDecimais = 2;
    zv::sale::ResultadoLocalizar r;
    try {
        r = zv::sale::LocalizarProduto(*p.repositorio, entrada, par, nullptr);
    } catch (const std::exception &) {
        return 0;
    }
    if (r.resultado != zv::sale::ResultadoBusca::Vendavel)
        return 0;
    zv::sale::CopiarParaItemAtual(r.item, v);

    // The weight the scale gave, as the data module takes it.
    const auto peso = zv::sale::TextoParaQuantidade(linhas[1]);
    const bool pesado = peso && zv::sale::EntradaPesavel(entrada, true, r.item.unidade);
    if (pesado) {
        zv::sale::BalancaLePeso(v, *peso, *peso);
        (void)zv::sale::TextoPeso(*peso);
    }
    const auto final = zv::sale::CalculaQtdeTotal(v.ItemQtde, zv::base::Currency::FromDouble(v.ItemUnitario),
                                                  pesado, v.PesoBalanca, 2);
    (void)zv::sale::VerificaFracionado(final.Qtde, v.ItemUnidade);
    (void)zv::sale::VerificaLimites({1000, true}, final.Total.ToDouble(), final.Qtde, v.ItemEstoque);

    // The item edits.
    const double qtde = zv::sale::NumeroCampoItem(linhas[2]);
    const double unitario = zv::sale::NumeroCampoItem(linhas[3]);
    const double total = zv::sale::NumeroCampoItem(linhas[4]);
    if (zv::sale::VerificaValores(qtde, unitario, total))
        return 0;
    for (const char *mascara : {zv::sale::kMascaraNumero2, zv::sale::kMascaraNumero3}) {
        const auto qt = zv::sale::QtdePorTotalDigitado(total, unitario, 2, mascara);
        // The smallest quantity at least, or none (quantity and total 0) for a total no quantity gives.
        conferir(qt.Qtde == 0 ? qt.Total.IsZero() : qt.Qtde >= 0.001, "quantidade pelo total", qt.Qtde);
        (void)zv::sale::VerificaLimites({1000, true}, qt.Total.ToDouble(), qt.Qtde, v.ItemEstoque);
    }
    const auto d = zv::sale::DiferencaUnitario(unitario, v.ItemUnitario);
    conferir(d.Desconto >= 0 && d.Acrescimo >= 0, "diferença de preço", d.Desconto - d.Acrescimo);
    (void)zv::sale::DescontoPedeSupervisor(d.Desconto, v.ItemUnitario, 1, v.ItemDescontoMaximo);
    return 0;
}
