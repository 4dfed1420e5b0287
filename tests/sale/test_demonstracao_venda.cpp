// The demonstration till as a cashier meets it: every product sells by its own code, and the label of
// the weighed product's scale sells that product with the weight the label carries.

#include "app/BancoTeste.h"

#include "app/DadosDemonstracao.h"
#include "platform/db/Query.h"
#include "sale/BuscaProduto.h"
#include "sale/ProductRepository.h"

#include <gtest/gtest.h>

using namespace zv::sale;

TEST(DemonstracaoVenda, CadaProdutoPeloSeuCodigoEOPesadoPelaEtiqueta) {
    zv::test::BancoTeste b;
    ASSERT_TRUE(zv::app::DadosDemonstracao::Semear(*b.conexao));
    ASSERT_TRUE(b.CriarModulo()); // the till's settings, the scale's code digits among them
    auto &v = b.v();
    ProductRepository repo(*b.conexao);
    ParametrosBusca par;
    par.dataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
    par.agora = QDateTime::currentDateTime();
    par.balancaDigitos = v.BalancaDigitos;
    par.produtoEscolhido = v.ProdutoEscolhido;
    par.casasDecimais = v.CasasDecimais;

    zv::platform::db::Query q(*b.conexao, "SELECT CODIGO, COD_BARRA, UNIDADE FROM ESTOQUE");
    q.exec();
    int produtos = 0;
    while (q.next()) {
        ++produtos;
        SCOPED_TRACE(q.texto("COD_BARRA"));
        const auto r = LocalizarProduto(repo, q.texto("COD_BARRA"), par, nullptr);
        EXPECT_EQ(r.resultado, ResultadoBusca::Vendavel);
        EXPECT_EQ(r.item.codigo, q.inteiro("CODIGO"));
    }
    EXPECT_GT(produtos, 20);

    // 0,500 kg of the product at 6,98 a kilo: the label's total, and the weight it stands for.
    const auto r = LocalizarProduto(repo, zv::app::DadosDemonstracao::kEtiquetaPesado, par, nullptr);
    ASSERT_EQ(r.resultado, ResultadoBusca::Vendavel);
    EXPECT_EQ(r.item.codBarras, zv::app::DadosDemonstracao::kCodBarraPesado);
    EXPECT_EQ(r.item.unidade, "KG");
    EXPECT_EQ(r.item.total, zv::base::Currency::FromDouble(3.49));
    EXPECT_NEAR(r.item.quantidade, 0.5, 1e-3);
}
