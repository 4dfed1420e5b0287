// Sale orders on an NFC-e till talking to the local SOAP responder: the order's fiscal flag chooses the
// note or the receipt for its own sale only.

#include "ModuloTeste.h"
#include "sale/screen/CaixaNFCe.h"

#include "backoffice/ResumoFechamento.h"

#include <fstream>
#include <iterator>

namespace zv::orders {
namespace {

using PedidoNFCe = test::CaixaNFCe;

// Builds the ENV file of one order. The header is read by position, so the element names carry no
// meaning: the third child is the fiscal flag and the fourth the discount, written with a decimal
// comma. The payment stays at 10,00 whatever the discount, so a discounted order is paid with
// change. The drink's code 55 and size 5 join into product 555.
std::string pedido(const char *fiscal, const char *desconto = "0") {
    return std::string("<ZORVANA><c><a>False</a><b>False</b><c>") + fiscal + "</c><d>" + desconto +
           "</d><e>0</e><f>-1</f><g>SEMCPF</g><h>0</h><i>False</i></c><p><x><tipo>1</tipo><valor>"
           "10,00</valor></x></p><d><batido><codigo>55</codigo><tipo>SUCO</tipo></batido><tamanho>5</tamanho>"
           "</d></ZORVANA>";
}

// This instance issues receipts (ATIVA_N_FISCAL 1, instance 0): an order marked fiscal gets its NFC-e
// authorised, and the next order, not marked, its receipt again.
TEST_F(PedidoNFCe, PedidoFiscalEmiteANFCeSoParaSuaVenda) {
    R->Roteiro({{test::kCaminhoStatus, test::Status(107)},
                {test::kCaminhoAutorizacao, test::Autorizacao(100, "Autorizado o uso da NF-e")}});
    auto &b = t->b;
    // With MODULO_NUMPED at 5, the first order is answered with number 5 and the second with 6.
    b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, MODULO_NUMPED = 5, PASTA_XML_COMPROVANTES = '" +
          b.pasta() + "/PDV/Comprovantes'");
    AbrirTela();
    auto &s = frm->sessao();
    b.v().ModuloAtivo = true;
    auto modulo = std::make_unique<TModuloComandos>(s);
    // The fake printer has to be in place before the module moves into the session, because the
    // local pointer is empty afterwards.
    modulo->impressao = std::make_unique<test::ImpressaoFalsa>();
    s.moduloPedidos = std::move(modulo);
    const std::string pasta = s.PastaComandosModulo();
    std::filesystem::create_directories(pasta);
    // Plays the order program for one order: the ENV file goes in before the command that refers
    // to it, then one tick handles both and the answer is read back.
    const auto enviar = [&](const std::string &id, const char *fiscal) {
        int saida = -1;
        test::ProgramaModulo({"arquivo", pasta, "ENV" + id + ".xml", pedido(fiscal)}, &saida);
        EXPECT_EQ(saida, 0);
        test::ProgramaModulo({"escrever", pasta, id, "99", "REALIZAR"}, &saida);
        EXPECT_EQ(saida, 0);
        // Calling the timer handler directly runs the order at once, with no waiting on a real
        // timer.
        s.tmrModuloTimer();
        return test::ProgramaModulo({"ler", pasta, id}, &saida);
    };

    EXPECT_EQ(enviar("1", "True"), "99|REALIZADA|5") << b.Log();
    // The queries below have no WHERE, so they need exactly one sale in the table.
    ASSERT_EQ(n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 0);
    EXPECT_EQ(n("select NFCE_NUM from CUPOM"), 7);
    EXPECT_EQ(texto("select NFCE_PROTOCOLO from CUPOM"), "135260000000777");
    EXPECT_EQ(pedidos(test::kCaminhoAutorizacao), 1u);
    // The fiscal order must leave the till's own instance as it was, or the next order would not
    // get a receipt.
    EXPECT_EQ(b.contexto->principal.InstanciaFiscal, 0);

    EXPECT_EQ(enviar("2", "False"), "99|REALIZADA|6") << b.Log();
    EXPECT_EQ(n("select count(*) from CUPOM where OFFLINE = 2"), 1);
    // Still one request in total: the unmarked order sent nothing for authorisation.
    EXPECT_EQ(pedidos(test::kCaminhoAutorizacao), 1u);
}

// An order of a promoted drink (10% off its 10,00): the discount the payment panel applied is the sale's
// in its CUPOM row, its note and the closing alike (the row once said 0,00 under a note of 1,00). An order
// with its own discount sells with that one.
TEST_F(PedidoNFCe, PromocaoDoPedidoNoRegistroNaNotaENoFechamento) {
    struct Caso {
        const char *desconto;
        // The note uses a decimal point, while the closing shows the discount as a negative amount
        // with a decimal comma.
        const char *vDesc, *vNF, *linha, *fechamento;
    };
    // The promotion gives 10% of 10,00 = 1,00, leaving 9,00. The order's own 2,50 replaces it and
    // leaves 7,50; both together would leave 6,50.
    const Caso casos[] = {{"0", "1.00", "9.00", "9.00|1.00|10.00", "-1"},
                          {"2,5", "2.50", "7.50", "7.50|2.50|10.00", "-2,5"}};
    auto &b = t->b;
    b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, MODULO_NUMPED = 5, PASTA_XML_COMPROVANTES = '" +
          b.pasta() + "/PDV/Comprovantes'");
    b.Sql("UPDATE ESTOQUE SET PRECO_VENDA = 10 WHERE COD_BARRA = '555'");
    // ENTRADA takes the product's internal CODIGO, hence the SELECT by barcode. The wide dates
    // keep the promotion valid on any test clock.
    b.Sql(
        "INSERT INTO PROMOCAO (CODIGO, ATIVO, DESCRICAO, TIPO_ENTRADA, ENTRADA, QT_ENTRADA, TIPO_DESC, "
        "DESCONTO, DATA_INICIO, DATA_FIM, C_MAIORQUE, C_CLI_IDENT) SELECT 'P1', 1, 'SUCO 10%', 0, CODIGO, 1, "
        "1, 10, '2000-01-01 00:00:00', '2100-01-01 00:00:00', 0, 0 FROM ESTOQUE WHERE COD_BARRA = '555'");
    AbrirTela();
    auto &s = frm->sessao();
    b.v().ModuloAtivo = true;
    b.v().DescAcres = "1111"; // every discount mode the order may key
    auto modulo = std::make_unique<TModuloComandos>(s);
    modulo->impressao = std::make_unique<test::ImpressaoFalsa>();
    s.moduloPedidos = std::move(modulo);
    const std::string comandos = s.PastaComandosModulo();
    std::filesystem::create_directories(comandos);
    int id = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.desconto);
        R->Roteiro({{test::kCaminhoStatus, test::Status(107)},
                    {test::kCaminhoAutorizacao, test::Autorizacao(100, "Autorizado o uso da NF-e")}});
        // Both cases share one database, and the closing spans every sale in its period. Without
        // this cleanup the second case would find two CUPOM rows.
        b.Sql("DELETE FROM CUPOM_CONSUMIDOR");
        b.Sql("DELETE FROM CUPOM_FORMA");
        b.Sql("DELETE FROM CUPOM_ITEM");
        b.Sql("DELETE FROM CUPOM");
        const std::string nome = std::to_string(++id);
        int saida = -1;
        test::ProgramaModulo({"arquivo", comandos, "ENV" + nome + ".xml", pedido("True", c.desconto)},
                             &saida);
        test::ProgramaModulo({"escrever", comandos, nome, "99", "REALIZAR"}, &saida);
        s.tmrModuloTimer();
        // Only the first 13 characters, "99|REALIZADA|", are compared, since the order number
        // after them changes with each case.
        ASSERT_EQ(test::ProgramaModulo({"ler", comandos, nome}, &saida).substr(0, 13), "99|REALIZADA|")
            << b.Log();
        ASSERT_EQ(n("select count(*) from CUPOM"), 1);
        EXPECT_EQ(texto("select VALOR_TOTAL || '|' || VALOR_DESCONTO || '|' || VALOR_PRODUTO from CUPOM"),
                  c.linha);
        std::ifstream arquivo(pasta("transmitidas") + "/202612/" + texto("select CHAVE_NFCE from CUPOM") +
                              "-nfe.xml");
        // A file that is not found gives an empty string, so both searches below fail rather than
        // pass unnoticed.
        const std::string xml{std::istreambuf_iterator<char>(arquivo), {}};
        EXPECT_NE(xml.find(std::string("<vDesc>") + c.vDesc + "</vDesc>"), std::string::npos) << xml;
        EXPECT_NE(xml.find(std::string("<vNF>") + c.vNF + "</vNF>"), std::string::npos) << xml;

        backoffice::ParametrosFechamento f;
        f.InicioPeriodo = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        f.FimPeriodo = QDateTime(QDate(2100, 1, 1), QTime(0, 0));
        f.TIPO_Z = 1;
        // This marker tells a closing with no "Descontos" row apart from one whose value is wrong.
        std::string descontos = "<sem linha>";
        for (const auto &l : backoffice::MontarFechamento(*b.conexao, f).GridFechamento)
            if (l.Forma == "Descontos")
                descontos = l.Valor;
        EXPECT_EQ(descontos, c.fechamento);
    }
}

} // namespace
} // namespace zv::orders
