// Every window of the till as the operator sees it at 1024 x 768: each label and field, read-only and
// disabled ones included, drawn with its text at a contrast of at least 4.5:1 to its ground, measured on
// the window's own pixels.

#include "TelaFechamentoTeste.h"

#include "ContrasteTela.h"
#include "app/FrmUpdater.h"
#include "app/TefDiscadoJanelas.h"
#include "app/frExibeMensagem.h"
#include "app/frMenuTEF.h"
#include "app/frObtemCampo.h"
#include "app/frmDialog.h"
#include "app/frmMsg_Operador.h"
#include "app/frmsenha.h"
#include "backoffice/frmCaixa_Abertura.h"
#include "backoffice/frmCliente_consulta.h"
#include "backoffice/frmConsulta_Estoque.h"
#include "backoffice/frmCupom_Menu.h"
#include "backoffice/frmIdentifica.h"
#include "backoffice/frmMeios_Pagamento.h"
#include "backoffice/frmNotasComprovantes.h"
#include "backoffice/frmNotasconsumidor.h"
#include "backoffice/frmPreco_consulta.h"
#include "backoffice/frmProduto_consulta.h"
#include "backoffice/frmSangria.h"
#include "backoffice/frmSuprimento.h"
#include "backoffice/frmVendedor.h"
#include "backoffice/frmVendedorConsulta.h"
#include "backoffice/frm_cliente.h"
#include "backoffice/frm_email.h"
#include "backoffice/frmxloc_cliente.h"

namespace zv::backoffice {
namespace {

using namespace teste;
using test::TextosIlegiveis;

struct Janela {
    const char *nome;
    std::function<std::unique_ptr<QWidget>(app::TContexto &, QWidget *tela)> criar;
};

app::GanchosVenda Ganchos() {
    app::GanchosVenda g;
    g.VendaAberta = [] { return false; };
    g.LocalizarProduto = [](const std::string &) { return false; };
    g.MenuFiscal = [] {};
    g.Display = [](const std::string &, bool) {};
    g.DisplayAnterior = [] {};
    g.Pausar = [](int) {};
    return g;
}

template <typename W> Janela ComContexto(const char *nome) {
    return {nome, [](app::TContexto &ctx, QWidget *tela) { return std::make_unique<W>(ctx, tela); }};
}
template <typename W> Janela ComGanchos(const char *nome) {
    return {nome,
            [](app::TContexto &ctx, QWidget *tela) { return std::make_unique<W>(ctx, Ganchos(), tela); }};
}
template <typename W> Janela Sozinha(const char *nome) {
    return {nome, [](app::TContexto &, QWidget *tela) { return std::make_unique<W>(tela); }};
}

TEST(ContrasteJanelas, EveryLabelAndFieldOfEveryWindowReadsAtLeast4_5To1) {
    TelaFechamento c;
    c.cupom("CUP1", "DINHEIRO", 0, 30);
    c.abrir();
    auto &ctx = *c.t.b.contexto;
    const Janela janelas[] = {
        ComContexto<app::Tfrmsenha>("login"),
        ComContexto<app::TfrmSenha_Supervisor>("senha do supervisor"),
        Sozinha<app::TfrmDialog>("diálogo"),
        Sozinha<app::TFormObtemCampo>("campo pedido"),
        Sozinha<app::TFormExibeMensagem>("mensagem"),
        Sozinha<app::TFormMenuTEF>("menu TEF"),
        Sozinha<app::TfrmMsg_Operador>("mensagem ao operador"),
        Sozinha<app::TfrmMensagem>("TEF discado: mensagem"),
        {"TEF discado: bandeira",
         [](app::TContexto &, QWidget *tela) {
             return std::make_unique<app::TfrmTef_Bandeira>(false, tela);
         }},
        ComContexto<app::TFrmUpdater>("atualização"),
        ComContexto<TfrmCaixa_Abertura>("abertura do caixa"),
        ComContexto<TfrmCaixa_Fechamento>("fechamento do caixa"),
        {"fechamento do operador",
         [](app::TContexto &ctx, QWidget *tela) {
             auto w = std::make_unique<TfrmCaixa_Fechamento>(ctx, tela);
             w->bFecharCaixa = false;
             return w;
         }},
        {"conferência do fechamento",
         [](app::TContexto &ctx, QWidget *tela) {
             static const ResultadoFechamento calculado;
             return std::make_unique<Tfrm_conf>(ctx, calculado, tela);
         }},
        ComContexto<TfrmSangria>("sangria"),
        ComContexto<TfrmSuprimento>("suprimento"),
        ComContexto<TfrmNotasconsumidor>("NFC-e Vendas"),
        ComContexto<TfrmNotasComprovantes>("comprovantes"),
        ComContexto<TfrmCupom_Menu>("relatórios"),
        ComContexto<TfrmConsulta_Estoque>("estoque"),
        ComContexto<Tfrm_email>("e-mail"),
        ComContexto<Tfrm_cliente>("cadastro rápido do cliente"),
        ComContexto<Tfrmxloc_cliente>("localizador de clientes"),
        ComContexto<TfrmMeios_Pagamento>("meios de pagamento"),
        {"identificação do consumidor",
         [](app::TContexto &, QWidget *tela) {
             static app::IdentificacaoConsumidor identificacao;
             return std::make_unique<TfrmIdentifica>(identificacao, tela);
         }},
        ComGanchos<TfrmProduto_consulta>("pesquisa de produtos"),
        ComGanchos<TfrmCliente_consulta>("consulta de clientes"),
        ComGanchos<TfrmVendedor>("vendedor"),
        ComGanchos<TfrmPreco_consulta>("consulta de preço"),
        ComGanchos<TfrmVendedorConsulta>("consulta de vendedores"),
    };
    // A question a window asks as it opens is closed, so every window is reached.
    QTimer fecharOutras;
    QWidget *emTeste = nullptr;
    QObject::connect(&fecharOutras, &QTimer::timeout, [&emTeste] {
        if (auto *outra = QApplication::activeModalWidget(); outra && outra != emTeste)
            outra->close();
    });
    fecharOutras.start(50);

    c.frm->resize(1024, 768);
    QTest::qWait(20);
    {
        SCOPED_TRACE("tela de venda");
        EXPECT_EQ(TextosIlegiveis(*c.frm), std::vector<std::string>{});
    }
    for (const auto &j : janelas) {
        SCOPED_TRACE(j.nome);
        auto w = j.criar(ctx, c.frm.get());
        emTeste = w.get();
        // Full-screen windows as on the till's screen; the others at their own size.
        if (w->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized)) {
            w->setWindowState(Qt::WindowNoState);
            w->resize(1024, 768);
        }
        w->show();
        QTest::qWait(20);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(TextosIlegiveis(*w), std::vector<std::string>{});
        w->hide();
        emTeste = nullptr;
    }
}

} // namespace
} // namespace zv::backoffice
