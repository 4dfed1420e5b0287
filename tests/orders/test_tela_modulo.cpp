// The sale screen in order-module mode, as the program registers the order module: shown with the till
// open it polls the command folder, starts the order program, and answers what the order program writes.

#include "ModuloTeste.h"

#include "platform/report/PdfTools.h"
#include "platform/report/Report.h"
#include "printing/raw/Impressao.h"
#include "sale/ModuloPedidos.h"
#include "sale/ProdutosTeste.h"
#include "sale/screen/PainelFechamento.h"
#include "sale/screen/frmVenda.h"

#include <QElapsedTimer>

namespace zv::orders {
namespace {

struct TelaModulo {
    test::CaixaTeste t;
    std::shared_ptr<test::ProcessosFalsos> processos;
    std::unique_ptr<sale::TfrmVenda> frm;

    TelaModulo() {
        RegistrarModuloPedidos();
        t.b.v().ModuloAtivo = true;
        t.b.contexto->principal.CaixaAberto = true;
    }
    void Criar() {
        test::FalsosVenda f;
        sale::SalePorts p = test::PortasFalsas(&f);
        processos = f.processos;
        auto &ctx = *t.b.contexto;
        frm = std::make_unique<sale::TfrmVenda>(ctx, std::make_unique<sale::SaleSession>(ctx, std::move(p)));
    }
    ~TelaModulo() {
        if (frm)
            frm->close();
        frm.reset();
        sale::FabricaModuloPedidosRegistrada() = {};
    }
    std::string pasta() { return platform::os::PastaDoPrograma() + "zorvana_module/Comandos"; }
    // The answer once it is there (the screen's own timer runs meanwhile).
    std::string Esperar(const std::string &id) {
        QElapsedTimer relogio;
        relogio.start();
        int saida = -1;
        std::string r;
        while (relogio.elapsed() < 10000) {
            r = test::ProgramaModulo({"ler", pasta(), id}, &saida);
            if (saida == 0)
                return r;
            QTest::qWait(100);
        }
        return "<sem resposta>";
    }
};

TEST(TelaModulo, TelaMostradaComOCaixaAbertoAtendeOProgramaDePedidos) {
    TelaModulo m;
    // Files left from an earlier run are not commands of this one.
    std::filesystem::create_directories(m.pasta());
    std::ofstream(m.pasta() + "/COMANDO0.xml") << "<ZORVANA><tipo>14</tipo><texto/></ZORVANA>";
    m.t.b.Sql("UPDATE PARAMETROS SET MODULO_NUMPED = 23");
    m.Criar();
    test::Mostrar(*m.frm);
    EXPECT_FALSE(std::filesystem::exists(m.pasta() + "/COMANDO0.xml"));
    EXPECT_TRUE(m.frm->tmrModulo.isActive());
    // Started, unless a program of that name was already running (other tests start it at the same time).
    EXPECT_TRUE(m.processos->rodando || sale::ProcessoAtivo("zorvana_module"));

    int saida = -1;
    test::ProgramaModulo({"escrever", m.pasta(), "A1", "2", ""}, &saida);
    ASSERT_EQ(saida, 0);
    EXPECT_EQ(m.Esperar("A1"), "2|OK|23");
    EXPECT_EQ(m.t.b.v().NumPedModulo, 23);
    EXPECT_TRUE(m.frm->tmrModulo.isActive());
}

TEST(TelaModulo, CaixaFechadoNaoAtende) {
    TelaModulo m;
    m.t.b.contexto->principal.CaixaAberto = false;
    m.Criar();
    test::Mostrar(*m.frm);
    EXPECT_FALSE(m.frm->tmrModulo.isActive());
    EXPECT_FALSE(m.processos->rodando);
}

// An order of the order program sold on the shown sale screen, its panel's controls keyed by the
// order module while the screen's own timer polls: the discount and both payments reach the sale.
TEST(TelaModulo, PedidoDeVendaNaTelaDeVenda) {
    TelaModulo m;
    auto &b = m.t.b;
    auto &v = b.v();
    b.Sql("UPDATE PARAMETROS SET MODULO_NUMPED = 8, ATIVA_N_FISCAL = 1, PERGUNTA_PLACA = 1, "
          "PASTA_XML_COMPROVANTES "
          "= '" +
          b.pasta() + "/PDV/Comprovantes'");
    v.DescAcres = "1111";
    v.FormasDinheiro = {"DINHEIRO"};
    b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}, {"PIX", 0, 0, 2, 0}};
    auto &principal = b.contexto->principal;
    principal.InstanciaFiscal = 0;
    principal.PortaImpressora = b.pasta() + "/impressora.txt";
    test::InserirProduto(*b.conexao, {"102", "CSB002X", "ACAI COPO X", "UN", 12});
    m.Criar();
    auto &s = m.frm->sessao();
    s.parametros.NfceSat = 0;
    auto &rotinas = dynamic_cast<sale::ReceiptPrinterRaw &>(s.impressora()).rotinas();
    rotinas.CriaImpressao();
    rotinas.Impressao->Pausa = nullptr;
    auto modulo = std::make_unique<TModuloComandos>(s);
    auto impressao = std::make_unique<test::ImpressaoFalsa>();
    auto *impressos = impressao.get();
    modulo->impressao = std::move(impressao);
    s.moduloPedidos = std::move(modulo);
    test::Mostrar(*m.frm);

    std::filesystem::create_directories(m.pasta());
    int saida = -1;
    // The order program first takes the till's order number.
    test::ProgramaModulo({"escrever", m.pasta(), "8", "2", ""}, &saida);
    ASSERT_EQ(saida, 0);
    EXPECT_EQ(m.Esperar("8"), "2|OK|8");
    // 12,00 - 2,00 = 10,00, paid 6,00 in cash and 4,00 by PIX.
    test::ProgramaModulo(
        {"arquivo", m.pasta(), "ENV9.xml",
         "<ZORVANA><c><a>False</a><b>False</b><c>False</c><d>2,00</d><e>0</e><f>-1</f><g>SEMCPF</g><h>0</h>"
         "<i>False</i></c><p><x><tipo>1</tipo><valor>6,00</valor></x><x><tipo>2</tipo><valor>4,00</valor></"
         "x></p>"
         "<d><batido><codigo>CSB002</codigo><tipo>COPO</tipo></batido><tamanho>X</tamanho></d></ZORVANA>"},
        &saida);
    ASSERT_EQ(saida, 0);
    test::ProgramaModulo({"escrever", m.pasta(), "9", "99", "REALIZAR"}, &saida);
    ASSERT_EQ(saida, 0);
    EXPECT_EQ(m.Esperar("9"), "99|REALIZADA|8") << b.Log();
    platform::db::Query q(*b.conexao,
                          "SELECT NUMPED, CAST(VALOR_DESCONTO * 100 AS INTEGER) AS D, CAST(VALOR_TOTAL "
                          "* 100 AS INTEGER) AS T FROM CUPOM WHERE CANCELADO = 0");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.inteiro("NUMPED"), 8);
    EXPECT_EQ(q.inteiro("D"), 200);
    EXPECT_EQ(q.inteiro("T"), 1000);
    EXPECT_FALSE(q.next());
    platform::db::Query f(*b.conexao,
                          "SELECT FORMA, CAST(VALOR * 100 AS INTEGER) AS V FROM CUPOM_FORMA WHERE "
                          "COD_CUPOM <> 'temp' ORDER BY PRESTACAO");
    f.exec();
    std::vector<std::string> formas;
    while (f.next())
        formas.push_back(f.texto("FORMA") + " " + std::to_string(f.inteiro("V")));
    EXPECT_EQ(formas, (std::vector<std::string>{"DINHEIRO 600", "PIX 400"}));
    EXPECT_FALSE(s.cupom.Aberto());
    EXPECT_FALSE(m.frm->findChild<sale::PainelFechamento *>("pn_fechamento")->isVisible());
    ASSERT_EQ(impressos->impressos.size(), 1u); // the order ticket; a size "X" drink has none
    EXPECT_EQ(impressos->impressos[0].variavel("numbatido"), "Pedido: 8");
}

// The drink ticket shipped with the program carries the ticket's variables.
TEST(TelaModulo, TicketDoBatidoMostraAsVariaveis) {
    test::TempDir dir;
    platform::report::Report r;
    r.loadFromFile(ZV_RESOURCES_DIR "/Report/impmirvenasBatido.fr3");
    r.setVariable("classebatido", "AÇAÍ NA TIGELA");
    r.setVariable("tamanhobatido", "G");
    r.setVariable("listafrutas", "BANANA, ");
    r.setVariable("listaextras", "GRANOLA, ");
    r.setVariable("numbatido", "15");
    r.setVariable("nomecli", "JOANA");
    ASSERT_TRUE(r.prepare());
    const std::string pdf = dir / "batido.pdf";
    r.exportPdf(QString::fromStdString(pdf), {});
    const std::string texto = test::PdfTexto(pdf);
    for (const char *esperado :
         {"Nº 15", "AÇAÍ NA TIGELA", "Tamanho: G", "Frutas: BANANA,", "Extras: GRANOLA,", "JOANA"})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
}

} // namespace
} // namespace zv::orders
