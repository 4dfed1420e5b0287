// Sale orders on an NFC-e till talking to the local SOAP responder: the order's fiscal flag chooses the
// note or the receipt for its own sale only.

#include "ModuloTeste.h"
#include "sale/screen/CaixaNFCe.h"

namespace zv::orders {
namespace {

using PedidoNFCe = test::CaixaNFCe;

std::string pedido(const char *fiscal) {
    return std::string("<ZORVANA><c><a>False</a><b>False</b><c>") + fiscal +
           "</c><d>0</d><e>0</e><f>-1</f><g>SEMCPF</g><h>0</h><i>False</i></c><p><x><tipo>1</tipo><valor>"
           "10,00</valor></x></p><d><batido><codigo>55</codigo><tipo>SUCO</tipo></batido><tamanho>5</tamanho>"
           "</d></ZORVANA>";
}

// This instance issues receipts (ATIVA_N_FISCAL 1, instance 0): an order marked fiscal gets its NFC-e
// authorised, and the next order, not marked, its receipt again.
TEST_F(PedidoNFCe, PedidoFiscalEmiteANFCeSoParaSuaVenda) {
    R->Roteiro({{test::kCaminhoStatus, test::Status(107)},
                {test::kCaminhoAutorizacao, test::Autorizacao(100, "Autorizado o uso da NF-e")}});
    auto &b = t->b;
    b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, MODULO_NUMPED = 5, PASTA_XML_COMPROVANTES = '" +
          b.pasta() + "/PDV/Comprovantes'");
    AbrirTela();
    auto &s = frm->sessao();
    b.v().ModuloAtivo = true;
    auto modulo = std::make_unique<TModuloComandos>(s);
    modulo->impressao = std::make_unique<test::ImpressaoFalsa>();
    s.moduloPedidos = std::move(modulo);
    const std::string pasta = s.PastaComandosModulo();
    std::filesystem::create_directories(pasta);
    const auto enviar = [&](const std::string &id, const char *fiscal) {
        int saida = -1;
        test::ProgramaModulo({"arquivo", pasta, "ENV" + id + ".xml", pedido(fiscal)}, &saida);
        EXPECT_EQ(saida, 0);
        test::ProgramaModulo({"escrever", pasta, id, "99", "REALIZAR"}, &saida);
        EXPECT_EQ(saida, 0);
        s.tmrModuloTimer();
        return test::ProgramaModulo({"ler", pasta, id}, &saida);
    };

    EXPECT_EQ(enviar("1", "True"), "99|REALIZADA|5") << b.Log();
    ASSERT_EQ(n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 0);
    EXPECT_EQ(n("select NFCE_NUM from CUPOM"), 7);
    EXPECT_EQ(texto("select NFCE_PROTOCOLO from CUPOM"), "135260000000777");
    EXPECT_EQ(pedidos(test::kCaminhoAutorizacao), 1u);
    EXPECT_EQ(b.contexto->principal.InstanciaFiscal, 0);

    EXPECT_EQ(enviar("2", "False"), "99|REALIZADA|6") << b.Log();
    EXPECT_EQ(n("select count(*) from CUPOM where OFFLINE = 2"), 1);
    EXPECT_EQ(pedidos(test::kCaminhoAutorizacao), 1u);
}

} // namespace
} // namespace zv::orders
