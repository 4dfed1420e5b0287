// The sale screen in order-module mode, as the program registers the order module: shown with the till
// open it polls the command folder, starts the order program, and answers what the order program writes.

#include "ModuloTeste.h"

#include "platform/report/PdfTools.h"
#include "platform/report/Report.h"
#include "sale/screen/frmVenda.h"

#include <QElapsedTimer>

namespace zv::orders {
namespace {

struct TelaModulo {
    test::CaixaTeste t;
    test::ProcessosFalsos *processos = nullptr;
    std::unique_ptr<sale::TfrmVenda> frm;

    TelaModulo() {
        RegistrarModuloPedidos();
        t.b.v().ModuloAtivo = true;
        t.b.contexto->principal.CaixaAberto = true;
    }
    void Criar() {
        sale::SalePorts p;
        p.pausa = std::make_unique<test::PausaFalsa>();
        p.relogio = std::make_unique<test::RelogioFixo>();
        p.dialogos = std::make_unique<test::DialogosFalsos>();
        p.janelas = std::make_unique<test::JanelasFalsas>();
        auto pr = std::make_unique<test::ProcessosFalsos>();
        processos = pr.get();
        p.processos = std::move(pr);
        p.bloqueio = std::make_unique<test::BloqueioFalso>();
        p.fiscal = std::make_unique<test::FiscalFalso>();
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
    EXPECT_TRUE(m.processos->rodando);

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
