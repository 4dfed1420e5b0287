// Every window of the till as the operator sees it at 1024 x 768: each label, field (an empty one's hint),
// button and list line, read-only and disabled ones included, drawn with its text at a contrast of at least
// 4.5:1 to its ground, measured on the window's own pixels, and each table head as wide as its caption.
// And each window's buttons by the keyboard: Enter presses the focused one; focused, a button shows it; the
// key its caption shows presses it.

#include "TelaFechamentoTeste.h"

#include "BotoesEnter.h"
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

#include <QKeySequence>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include <set>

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

std::vector<Janela> Janelas() {
    return {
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
}

// A question a window asks as it opens is closed, so every window is reached.
struct FecharOutras {
    QTimer timer;
    QWidget *emTeste = nullptr;
    FecharOutras() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *outra = QApplication::activeModalWidget(); outra && outra != emTeste)
                outra->close();
        });
        timer.start(50);
    }
};

TEST(ContrasteJanelas, EveryLabelAndFieldOfEveryWindowReadsAtLeast4_5To1) {
    TelaFechamento c;
    c.cupom("CUP1", "DINHEIRO", 0, 30);
    c.abrir();
    auto &ctx = *c.t.b.contexto;
    const std::vector<Janela> janelas = Janelas();
    FecharOutras fechar;

    c.frm->resize(1024, 768);
    QTest::qWait(20);
    {
        SCOPED_TRACE("tela de venda");
        EXPECT_EQ(TextosIlegiveis(*c.frm), std::vector<std::string>{});
        EXPECT_EQ(test::CabecalhosCortados(*c.frm), std::vector<std::string>{});
    }
    for (const auto &j : janelas) {
        SCOPED_TRACE(j.nome);
        auto w = j.criar(ctx, c.frm.get());
        fechar.emTeste = w.get();
        // Full-screen windows as on the till's screen; the others at their own size.
        if (w->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized)) {
            w->setWindowState(Qt::WindowNoState);
            w->resize(1024, 768);
        }
        w->show();
        QTest::qWait(20);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(TextosIlegiveis(*w), std::vector<std::string>{});
        EXPECT_EQ(test::CabecalhosCortados(*w), std::vector<std::string>{});
        w->hide();
        fechar.emTeste = nullptr;
    }
}

// The key a caption shows: its underlined letter (Alt), or the key it begins with ("F2 | Gravar",
// "ESC Cancelar"); none when it shows none.
QKeySequence TeclaDaLegenda(const QString &legenda) {
    if (const QKeySequence m = QKeySequence::mnemonic(legenda); !m.isEmpty())
        return m;
    static const QRegularExpression inicio(QStringLiteral("^(F[0-9]{1,2}|ESC)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const auto achado = inicio.match(legenda); achado.hasMatch())
        return QKeySequence(achado.captured(1).toUpper() == "ESC" ? QStringLiteral("Esc")
                                                                  : achado.captured(1));
    return {};
}

// A button's pixels focused and not: the focus drawn where the keyboard put it (as a window opening puts
// it on its first control), at 3:1 against what was there.
bool MostraFoco(QPushButton &b) {
    b.clearFocus();
    const QImage sem = b.grab().toImage();
    b.setFocus(Qt::OtherFocusReason);
    const QImage com = b.grab().toImage();
    if (sem.size() != com.size())
        return true;
    double maior = 1;
    for (int y = 0; y < sem.height(); ++y)
        for (int x = 0; x < sem.width(); ++x)
            maior = std::max(maior, platform::ui::Contraste(QColor::fromRgb(sem.pixel(x, y)),
                                                            QColor::fromRgb(com.pixel(x, y))));
    return maior >= 3;
}

// Enter on a focused button presses it in every window the operator opens, as Space does.
TEST(BotoesJanelas, EnterPressesTheFocusedButtonOfEveryWindow) {
    TelaFechamento c;
    c.cupom("CUP1", "DINHEIRO", 0, 30);
    c.abrir();
    auto &ctx = *c.t.b.contexto;
    FecharOutras fechar;
    for (const auto &j : Janelas()) {
        SCOPED_TRACE(j.nome);
        auto w = j.criar(ctx, c.frm.get());
        fechar.emTeste = w.get();
        w->show();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        EXPECT_EQ(test::BotoesSemEnter(*w), std::vector<std::string>{});
        w->hide();
        fechar.emTeste = nullptr;
    }
}

TEST(BotoesJanelas, EveryButtonShowsItsFocusAndTheKeyItsCaptionShows) {
    TelaFechamento c;
    c.cupom("CUP1", "DINHEIRO", 0, 30);
    c.abrir();
    auto &ctx = *c.t.b.contexto;
    FecharOutras fechar;
    // The windows whose buttons are the lookups' (Botao): the others keep their dialogs' own buttons.
    const std::set<std::string> comBotoes = {"NFC-e Vendas",
                                             "comprovantes",
                                             "relatórios",
                                             "estoque",
                                             "e-mail",
                                             "cadastro rápido do cliente",
                                             "localizador de clientes",
                                             "meios de pagamento",
                                             "identificação do consumidor",
                                             "consulta de preço",
                                             "vendedor"};
    for (const auto &j : Janelas()) {
        if (!comBotoes.contains(j.nome))
            continue;
        SCOPED_TRACE(j.nome);
        auto w = j.criar(ctx, c.frm.get());
        fechar.emTeste = w.get();
        w->show();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            if (!b->isVisible() || !b->isEnabled())
                continue;
            SCOPED_TRACE(b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"");
            // Only whether the key reaches the button; what the button does has tests of its own.
            QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
            QSignalSpy cliques(b, &QPushButton::clicked);
            if (b->focusPolicy() != Qt::NoFocus) {
                EXPECT_TRUE(MostraFoco(*b));
            }
            const QKeySequence tecla = TeclaDaLegenda(b->text());
            if (b->text() != QStringLiteral("✕") && !b->text().isEmpty()) {
                EXPECT_FALSE(tecla.isEmpty()) << "a legenda não mostra tecla";
            }
            // An underlined letter is the button's own; a key the caption begins with is the window's.
            if (!QKeySequence::mnemonic(b->text()).isEmpty()) {
                const int antes = cliques.count();
                QTest::keySequence(w.get(), tecla);
                // A shortcut presses the button as a click does, down for a moment first.
                EXPECT_TRUE(QTest::qWaitFor([&] { return cliques.count() == antes + 1; }, 1000))
                    << tecla.toString().toStdString();
            }
        }
        w->hide();
        fechar.emTeste = nullptr;
    }
}

} // namespace
} // namespace zv::backoffice
