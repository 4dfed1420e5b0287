/*
 * Round-trip test for a sale record: it fills a TVenda, writes it with Gravar, checks the raw INI
 * text, then loads the same path into a second object with Ler and checks totals and payment
 * matching there.
 */
#include "tef/Venda.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zv::tef;
using zv::base::Currency;

TEST(Venda, GravaELeDeVoltaComTotais) {
    zv::test::TempDir dir;
    const std::string arquivo = dir / "venda.ini";
    TVenda v(arquivo);
    v.NumOperacao = 41;
    v.DHInicio = zv::base::CodificarDataHora(2026, 3, 5, 14, 7, 9);
    v.Status = TStatusVenda::stsAguardandoTEF;
    v.ValorInicial = Currency::FromDouble(100.5);
    v.TotalAcrescimo = Currency(2);
    v.TotalDesconto = Currency(5);
    auto &credito = v.Pagamentos.New();
    credito.TipoPagamento = "03";
    credito.ValorPago = Currency::FromDouble(50.25);
    credito.NSU = "123";
    credito.Rede = "REDE";
    auto &cancelado = v.Pagamentos.New();
    cancelado.ValorPago = Currency(30);
    cancelado.Cancelada = true;
    v.Gravar();

    std::ifstream f(arquivo);
    const std::string texto((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(texto.find("[Pagto000]"), std::string::npos);
    // Pins the on-disk text: day-first dates and, below, a decimal comma, so a change of format
    // fails here even if reading still agrees with writing.
    EXPECT_NE(texto.find("DHInicio=05/03/2026 14:07:09"), std::string::npos);
    EXPECT_NE(texto.find("ValorInicial=100,5"), std::string::npos);

    TVenda lida(arquivo);
    lida.Ler();
    EXPECT_EQ(lida.NumOperacao, 41);
    EXPECT_EQ(lida.Status, TStatusVenda::stsAguardandoTEF);
    // 100.5 + 2 surcharge - 5 discount = 97.5.
    EXPECT_EQ(lida.TotalVenda(), Currency::FromDouble(97.5));
    // The cancelled payment is stored and read back too; only the totals skip it.
    ASSERT_EQ(lida.Pagamentos.itens.size(), 2u);
    EXPECT_EQ(lida.TotalPago(), Currency::FromDouble(50.25)); // the cancelled one does not count
    // Paid minus due, 50.25 - 97.5, so a negative result is the amount still owed.
    EXPECT_EQ(lida.Troco(), Currency::FromDouble(-47.25));
    EXPECT_TRUE(lida.Pagamentos.ConfirmarPagamento("REDE", "123", Currency::FromDouble(50.25)));
    // One cent off is enough to refuse the match.
    EXPECT_FALSE(lida.Pagamentos.ConfirmarPagamento("REDE", "123", Currency::FromDouble(50.26)));
    EXPECT_EQ(DescricaoTipoPagamento("04"), "Cartão de Débito");
    // An unlisted code gives an empty description.
    EXPECT_EQ(DescricaoTipoPagamento("07"), "");

    // A missing file reads as an empty record.
    TVenda vazia(dir / "outra.ini");
    vazia.Ler();
    EXPECT_EQ(vazia.NumOperacao, 0);
    EXPECT_TRUE(vazia.Pagamentos.itens.empty());
}
