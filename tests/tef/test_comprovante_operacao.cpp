// The operation summary of a card sale: its 48 columns in Windows-1252 against a golden file, and the
// lines that come and go (change, cancelled payments).

#include "tef/ComprovanteOperacao.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace zv::tef;
using zv::base::Currency;

namespace {

// Read as raw bytes, so a change of encoding or of line ends counts as a difference.
std::string ler(const std::string &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Returns the payment inside the sale, not a copy, so a caller can go on to set fields such as
// Cancelada or Saque.
TPagamento &pagamento(TVenda &v, const char *tipo, double valor, const char *rede) {
    auto &p = v.Pagamentos.New();
    p.TipoPagamento = tipo;
    p.ValorPago = Currency::FromDouble(valor);
    p.Rede = rede;
    return p;
}

} // namespace

TEST(ComprovanteOperacao, ArquivoIgualAoModelo) {
    zv::test::TempDir dir;
    TVenda v(dir / "venda.ini");
    v.NumOperacao = 7;
    v.DHInicio = zv::base::CodificarDataHora(2026, 12, 14, 10, 30, 5);
    v.ValorInicial = Currency(75);
    v.TotalDesconto = Currency(2);
    v.TotalAcrescimo = Currency::FromDouble(1.5);
    pagamento(v, "03", 50, "CIELO");
    pagamento(v, "04", 18, "REDE");
    pagamento(v, "01", 5, "");
    pagamento(v, "04", 9, "REDE").Cancelada = true; // an undone card has no line

    const std::string arquivo = dir / "tempComprovanteTEF.txt";
    // The whole file is compared with the model byte by byte; a change of one column or line in
    // the summary also needs a new model file.
    GravarComprovanteOperacao(v, arquivo);
    EXPECT_EQ(ler(arquivo), ler(ZV_TEST_DATA "/tempComprovanteTEF.txt"));
}

TEST(ComprovanteOperacao, TrocoSoQuandoPositivo) {
    zv::test::TempDir dir;
    TVenda v(dir / "venda.ini");
    v.ValorInicial = Currency(50);
    auto &saque = pagamento(v, "04", 70, "REDE"); // 20,00 of cash-back
    saque.Saque = 20;
    // Paid 70 on a sale of 50, so 20,00 is left over and its line comes last.
    auto linhas = LinhasComprovanteOperacao(v);
    EXPECT_EQ(linhas.back(), "Troco...........: <b>20,00</b>");

    // Now 50 is paid on 50. Saque is still 20, yet there is no change line: it depends on the
    // amount paid beyond the sale.
    v.Pagamentos.itens.front().ValorPago = Currency(50);
    linhas = LinhasComprovanteOperacao(v);
    EXPECT_EQ(linhas.back(), "Total Pago......: <b>50,00</b>");
    for (const auto &l : linhas)
        EXPECT_EQ(l.find("Troco"), std::string::npos);
}
