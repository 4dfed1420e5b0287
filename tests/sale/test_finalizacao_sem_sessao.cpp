// The confirmation on its own: a sale finished over an open coupon, the ports' fakes, the controllers it
// settles and the receipt document, with no sale session around it.

#include "sale/ServicosFalsos.h"

#include "app/Contexto.h"
#include "platform/db/Query.h"
#include "sale/ControleCartoes.h"
#include "sale/ControleFechamento.h"
#include "sale/ControleImportacao.h"
#include "sale/ControlePosto.h"
#include "sale/ControleServidor.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/EmissorComprovante.h"
#include "sale/EntradaItem.h"
#include "sale/EnvioEmailNota.h"
#include "sale/FinalizacaoVenda.h"
#include "sale/NotaPendente.h"
#include "sale/RecoveryStore.h"
#include "sale/SaleGrid.h"
#include "sale/TillSettings.h"

#include "sale/Dinheiro.h"
#include "sale/ProdutosTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zv::sale {
namespace {

using base::Currency;

Currency centavos(long long c) {
    return Currency::FromRaw(c * 100);
}

// Thousandths of a unit times a price in cents, in whole cents the ABNT way (above half up, half to even).
long long centavosDoItem(long long milesimos, long long precoCentavos) {
    const long long x = milesimos * precoCentavos;
    const long long inteiros = x / 1000, resto = x % 1000;
    return inteiros + (resto > 500 || (resto == 500 && inteiros % 2 != 0) ? 1 : 0);
}

struct VendaDoTeste : test::ServicosFalsos, test::PassosFalsos {
    using ServicosFalsos::ServicosFalsos;
};

// A receipt-only till with open coupon 000007 and what its confirmation drives, each part on its own.
struct FinalizacaoSemSessao {
    test::SessaoTeste t;
    app::TContexto &ctx = *t.b.contexto;
    VendaDoTeste venda{ctx};
    Cupom aberto;
    SaleGrid grid{aberto};
    CouponState cupom;
    ItemEntrada item;
    EmissionState emissao;
    TillSettings parametros;
    RecoveryStore temp{*t.b.conexao, ctx.modulo.CodCaixa};
    NotaPendente notaPendente{venda, temp};
    ControleCartoes cartoes{venda, aberto};
    ControleServidor retaguarda{venda};
    ControleImportacao importacao{
        VendaImportacao{venda, retaguarda, cupom, aberto, item, {}, {}, {}, {}, {}, {}}};
    ControlePosto posto{VendaPosto{venda, aberto, item, cupom, {}, {}, {}}};
    ControleFechamento fechamento{VendaFechamento{venda, venda, aberto, cupom, temp, notaPendente, cartoes}};
    EnvioEmailNota envioEmail{venda};
    EmissoresDocumento emissores;
    FinalizacaoVenda finalizacao{VendaFinalizacao{venda, venda, aberto, cupom, grid, emissao, parametros,
                                                  temp, notaPendente, emissores, fechamento, cartoes, posto,
                                                  importacao, envioEmail}};
    std::string pasta = t.b.pasta() + "/PDV/Comprovantes";

    FinalizacaoSemSessao() {
        t.b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, PDV_ABERTO = 'SIM', PASTA_XML_COMPROVANTES = '" +
                pasta + "'");
        t.b.Sql("UPDATE EMITENTE SET COD_MUNICIPIO_IBGE = '3550308', ENDERECO = 'AVENIDA PAULISTA', "
                "ENDERECO_NUMERO = '1000', BAIRRO = 'BELA VISTA', CIDADE = 'SAO PAULO', CRT = '3'");
        parametros = TillSettings::Ler(*ctx.frmmodulo, ctx.modulo.CodCaixa);
        ctx.principal.InstanciaFiscal = 0;
        ctx.principal.CodOperador = 2;
        ctx.principal.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
        auto &m = ctx.modulo;
        m.FormasDinheiro = {"DINHEIRO"};
        ctx.frmmodulo->tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}};
        m.EmitenteCNPJ = "11222333000181";
        m.EmitenteIE = "110042490114";
        emissores.Registrar(std::make_unique<EmissorComprovante>(ctx));
        t.b.Sql("INSERT INTO CUPOM_TEMP (NUMERO, CCF, ECF, DATA, HORA, TOTALIZADO, PAGO1, PAGO2, PAGO3, "
                "FINALIZADO) VALUES ('000007', '000007', 'CX001', '2026-12-14', '10:00:00', 0, 0, 0, 0, 0)");
        aberto.numero = "000007";
        aberto.abertura = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
        cupom.FlagsAbertura();
    }
    ~FinalizacaoSemSessao() { cupom.ZerarFlags(); }

    // A product of the stock sold as item n of the coupon, its line's amount worked out by the test.
    void lanca(int n, const char *codigo, const char *unidade, long long milesimos, long long precoCentavos) {
        test::InserirProduto(*t.b.conexao, {codigo, codigo, codigo, unidade, precoCentavos / 100.0});
        ItemCupom i;
        i.numero = n;
        i.codigo = codigo;
        i.descricao = codigo;
        i.unidade = unidade;
        i.cst = "060";
        i.aliquota = 18;
        i.quantidade = static_cast<double>(milesimos) / 1000.0;
        i.unitario = centavos(precoCentavos);
        i.total = centavos(centavosDoItem(milesimos, precoCentavos));
        aberto.total += i.total;
        ++aberto.quantidadeItens;
        aberto.proximoItem = n + 1;
        aberto.itens.push_back(i);
        grid.AdicionarItem(n, PapelLinha::Item, codigo);
    }
    static ValoresFechamento emDinheiro(long long totalCentavos, long long pagoCentavos) {
        ValoresFechamento v;
        v.pagamentos[0] = {"DINHEIRO", centavos(pagoCentavos), 1};
        v.totalPagar = centavos(totalCentavos);
        v.totalizador = centavos(pagoCentavos);
        v.troco = pagoCentavos > totalCentavos ? centavos(pagoCentavos - totalCentavos) : Currency();
        return v;
    }
    long long inteiro(const std::string &sql) { return t.Inteiro(sql); }
};

// Two items whose amounts binary fractions cannot hold, paid in cash with change and finished on the receipt
// document: the records carry the cents worked out here; a payment short of the total first records nothing
// and leaves the coupon open as it was.
TEST(FinalizacaoSemSessao, ACashSaleWithChangeRecordsTheCentsOfItsItems) {
    FinalizacaoSemSessao f;
    const long long arroz = centavosDoItem(333, 299); // 0,333 kg x 2,99 = 0,99567
    const long long bala = centavosDoItem(3000, 10);  // 3 x 0,10
    ASSERT_EQ(arroz, 100);
    ASSERT_EQ(bala, 30);
    f.lanca(1, "9001", "KG", 333, 299);
    f.lanca(2, "9002", "UN", 3000, 10);
    const long long total = arroz + bala;
    ASSERT_EQ(f.aberto.total, centavos(total));

    EXPECT_FALSE(f.finalizacao.Confirmar(FinalizacaoSemSessao::emDinheiro(total, 100), 0));
    EXPECT_EQ(f.venda.ultimo, "Valor lançado é inferior ao total do cupom!");
    EXPECT_EQ(f.inteiro("select count(*) from CUPOM"), 0);
    EXPECT_EQ(f.inteiro("select count(*) from CUPOM_ITEM"), 0);
    EXPECT_EQ(f.inteiro("select count(*) from CUPOM_TEMP"), 1);
    EXPECT_TRUE(f.cupom.Aberto());
    EXPECT_FALSE(f.aberto.documento);
    EXPECT_FALSE(std::filesystem::exists(f.pasta + "/CP000007.xml"));
    EXPECT_TRUE(f.venda.passos.empty());

    const long long pago = 200;
    ASSERT_TRUE(f.finalizacao.Confirmar(FinalizacaoSemSessao::emDinheiro(total, pago), 0)) << f.t.b.Log();
    EXPECT_EQ(f.inteiro("select count(*) from CUPOM where NUMERO = '000007'"), 1);
    EXPECT_EQ(f.inteiro("select cast(VALOR_PRODUTO * 100 as bigint) from CUPOM"), total);
    EXPECT_EQ(f.inteiro("select cast(VALOR_TOTAL * 100 as bigint) from CUPOM"), total);
    EXPECT_EQ(f.inteiro("select cast(VALOR_PAGO * 100 as bigint) from CUPOM"), pago);
    EXPECT_EQ(f.inteiro("select cast(VALOR_TROCO * 100 as bigint) from CUPOM"), pago - total);
    EXPECT_EQ(f.inteiro("select cast(VALOR_TOTAL * 100 as bigint) from CUPOM_ITEM where ITEM = 1"), arroz);
    EXPECT_EQ(f.inteiro("select cast(VALOR_TOTAL * 100 as bigint) from CUPOM_ITEM where ITEM = 2"), bala);
    EXPECT_EQ(f.inteiro("select cast(VALOR_UNITARIO * 100 as bigint) from CUPOM_ITEM where ITEM = 1"), 299);
    EXPECT_EQ(f.inteiro("select cast(QTDE * 1000 as bigint) from CUPOM_ITEM where ITEM = 1"), 333);
    EXPECT_EQ(f.inteiro("select cast(sum(VALOR) * 100 as bigint) from CUPOM_FORMA where COD_CUPOM <> 'temp'"),
              pago);
    EXPECT_EQ(f.inteiro("select count(*) from CUPOM_TEMP"), 0);
    // The receipt document the sale was recorded with, and the till free with the change on the display.
    EXPECT_TRUE(std::filesystem::exists(f.pasta + "/CP000007.xml"));
    EXPECT_FALSE(f.cupom.Aberto());
    EXPECT_FALSE(f.aberto.documento);
    EXPECT_EQ(f.venda.ultimo, "Pago: R$ 2,00            Troco: R$ 0,70");
    EXPECT_EQ(f.venda.passos,
              (std::vector<std::string>{"GuardaDocumentoCupom", "Limpa_controles", "MostraLogo"}));
}

} // namespace
} // namespace zv::sale
