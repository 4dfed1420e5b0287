// The sale screen: what it shows, its keys and its close check.

#include "sale/FakesVenda.h"
#include "sale/ProdutosTeste.h"
#include "sale/screen/TelaVendaTeste.h"

#include "app/TelaVenda.h"
#include "sale/screen/frmVenda.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace zv::sale;
using zv::test::SessaoTeste;

TEST(TelaVenda, MostraCaixaLivreEOsRotulosDoPrincipal) {
    SessaoTeste t;
    TfrmVenda frm(*t.b.contexto, t.NovaSessao());
    // As the main window does before showing it.
    frm.findChild<QLabel *>("lb_numero_serie")->setText("CX001");
    frm.findChild<QLabel *>("lb_ecf_caixa")->setText("01");
    frm.findChild<QLabel *>("lb_operador")->setText("MARIA DA S");
    frm.show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(frm.lb_produto->text().contains("C A I X A    L I V R E"));
    EXPECT_EQ(frm.lb_numero_serie->text(), "CX001");
    EXPECT_EQ(frm.lb_ecf_caixa->text(), "01");
    EXPECT_EQ(frm.lb_operador->text(), "MARIA DA S");
    EXPECT_EQ(frm.lb_total->text(), "R$ 0,00");
    EXPECT_EQ(frm.lblHoraAtual->text(), "Data: 14/12/2026 ---- 10:30:05 hrs");
    EXPECT_EQ(frm.grid->model()->columnCount(), 22);
    frm.sessao().cupom.ZerarFlags();
    frm.close();
}

namespace {

// A form over a session whose key-table operations are recorded instead of run.
struct TelaGravada {
    SessaoTeste t;
    std::unique_ptr<TfrmVenda> frm;
    std::vector<std::string> operacoes;

    explicit TelaGravada(const std::string &sqlAntes = "") {
        if (!sqlAntes.empty())
            t.b.Sql(sqlAntes);
        frm = std::make_unique<TfrmVenda>(*t.b.contexto, t.NovaSessao());
        frm->sessao().Interceptar = [this](std::string_view op) {
            operacoes.emplace_back(op);
            return true;
        };
        frm->show();
        QCoreApplication::processEvents();
    }
    ~TelaGravada() { frm->sessao().cupom.ZerarFlags(); }

    // The operation a key asked for ("" when none).
    std::string Tecla(Qt::Key tecla, Qt::KeyboardModifiers mods, const std::string &menu) {
        operacoes.clear();
        frm->MenuAtivo(menu);
        QTest::keyClick(frm->ed_barra, tecla, mods);
        return operacoes.empty() ? "" : operacoes.back() + (operacoes.size() > 1 ? "+more" : "");
    }
};

} // namespace

TEST(TelaVenda, TeclasChegamAsOperacoesDoMenuAtivo) {
    TelaGravada g;
    struct Caso {
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        const char *menu;
        const char *operacao;
    };
    const auto N = Qt::NoModifier;
    const auto C = Qt::ControlModifier;
    const auto CS = Qt::ControlModifier | Qt::ShiftModifier;
    const Caso casos[] = {
        {Qt::Key_F1, N, "pop_principal", "Opes1Click"},
        {Qt::Key_F2, N, "pop_principal", "PesquisadeProdutos1Click"},
        {Qt::Key_F3, N, "pop_principal", "FecharCupom1Click"},
        {Qt::Key_F4, N, "pop_principal", "CancelarCupom1Click"},
        {Qt::Key_F5, N, "pop_principal", "CancelarItem1Click"},
        {Qt::Key_F5, C, "pop_principal", "DescAcresItemClick"},
        {Qt::Key_F6, N, "pop_principal", "ConsultadePreos1Click"},
        {Qt::Key_F7, N, "pop_principal", "ConsultadeClientes1Click"},
        {Qt::Key_F8, N, "pop_principal", "MenuFiscal2Click"},
        {Qt::Key_F9, N, "pop_principal", ""}, // pre-sales off at this till: the item is hidden
        {Qt::Key_F10, N, "pop_principal", "AcionaBalana1Click"},
        {Qt::Key_N, C, "pop_principal", "N4Click"},
        {Qt::Key_I, C, "pop_principal", "CaixaIndisponvel1Click"},
        {Qt::Key_I, CS, "pop_principal", "ImprimirdadosclienteClick"},
        {Qt::Key_G, C, "pop_principal", "AcionaGaveta1Click"},
        {Qt::Key_P, CS, "pop_principal", "ReimprimirCupom1Click"},
        {Qt::Key_P, C, "pop_principal", "Cupons1Click"},
        {Qt::Key_A, C, "pop_principal", "abastClick"}, // not the pump panel
        {Qt::Key_Q, C, "pop_principal", "alterar_num_cupomClick"},
        {Qt::Key_B, C, "pop_principal", "Recebimento1Click"},
        {Qt::Key_M, C, "pop_principal", "Oramento1Click"},
        {Qt::Key_T, CS, "pop_principal", "troca_produtoClick"},
        {Qt::Key_Y, CS, "pop_principal", "I1Click"},
        {Qt::Key_E, C, "pop_principal", "menu_mesaClick"},
        {Qt::Key_C, C, "pop_principal", "Comandas1Click"}, // not the TEF cancellation
        {Qt::Key_F3, C, "pop_principal", "Fabricao1Click"},
        {Qt::Key_F, C, "pop_principal", "FecharCaixa1Click"},
        {Qt::Key_F, CS, "pop_principal", "FecharUsuario1Click"},
        {Qt::Key_S, C, "pop_principal", "Suprimento1Click"},
        {Qt::Key_R, C, "pop_principal", "Sangria1Click"},
        {Qt::Key_O, C, "pop_principal", "rocarOperador1Click"},
        {Qt::Key_T, C, "pop_principal", "EFModoAdministrativo1Click"},
        {Qt::Key_Escape, N, "pop_principal", "Retornar1Click"},
        {Qt::Key_F11, N, "pop_principal", "Sair1Click"},
        {Qt::Key_F8, C, "pop_principal", "trocaImpressaoClick"},
        // The closing panel's menu.
        {Qt::Key_F11, N, "pop_fechamento", "Voltar1Click"},
        {Qt::Key_F1, N, "pop_fechamento", "F1Click"},
        {Qt::Key_F2, N, "pop_fechamento", "FinalizarForma14Click"},
        {Qt::Key_F3, N, "pop_fechamento", "FinalizarForma13Click"},
        {Qt::Key_F4, N, "pop_fechamento", "FinalizarForma12Click"},
        {Qt::Key_F5, N, "pop_fechamento", "FinalizarForma11Click"},
        {Qt::Key_F6, N, "pop_fechamento", "DescontoouAcrscimo1Click"},
        {Qt::Key_Escape, N, "pop_fechamento", "Cancelar1Click"},
        {Qt::Key_F2, N, "pop_fechamento", "FinalizarForma14Click"},
        {Qt::Key_A, C, "pop_fechamento", ""},
        // No pop-up menu: only the action list's key acts.
        {Qt::Key_F3, N, "", ""},
        {Qt::Key_F11, N, "", ""},
        {Qt::Key_Escape, N, "", ""},
        {Qt::Key_F8, C, "", "trocaImpressaoClick"},
        // Plain typing is the barcode field's.
        {Qt::Key_7, N, "pop_principal", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.menu) + " " +
                     QKeySequence(QKeyCombination(c.mods, c.tecla)).toString().toStdString());
        EXPECT_EQ(g.Tecla(c.tecla, c.mods, c.menu), c.operacao);
    }
    // The form stays open whatever was pressed (Esc never closes it by itself).
    EXPECT_TRUE(g.frm->isVisible());
}

TEST(TelaVenda, PreVendaAtivaMostraOItemEF9Chega) {
    TelaGravada g("UPDATE PARAMETROS SET ATIVA_PRE_VENDA = 0");
    EXPECT_TRUE(g.frm->findChild<QAction *>("menu_Prevenda")->isVisible());
    EXPECT_FALSE(g.frm->findChild<QAction *>("Menu_os")->isVisible());
    EXPECT_EQ(g.Tecla(Qt::Key_F9, Qt::NoModifier, "pop_principal"), "menu_PrevendaClick");
}

TEST(TelaVenda, BotoesRepetemAsTeclas) {
    TelaGravada g;
    const std::pair<const char *, const char *> casos[] = {{"lbAjuda", "Opes1Click"},
                                                           {"lbFechaCupom", "FecharCupom1Click"},
                                                           {"SpeedButton3", "CancelarItem1Click"},
                                                           {"SpeedButton4", "N4Click"},
                                                           {"lbSair", "Sair1Click"}};
    for (const auto &[botao, operacao] : casos) {
        g.operacoes.clear();
        QTest::mouseClick(g.frm->findChild<QPushButton *>(botao), Qt::LeftButton);
        ASSERT_EQ(g.operacoes.size(), 1u) << botao;
        EXPECT_EQ(g.operacoes[0], operacao);
    }
}

TEST(TelaVenda, CampoDeBarrasEGradeInstalamOMenuPrincipal) {
    TelaGravada g;
    g.frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(g.frm.get()));
    g.frm->pn_numero_cupom->show();
    auto *campo = new QLineEdit(g.frm->pn_numero_cupom);
    campo->show();
    g.frm->ed_barra->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(g.frm->MenuAtivo(), "pop_principal");
    // Leaving the barcode field for a field of a panel removes it.
    campo->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(g.frm->MenuAtivo(), "");
    g.frm->grid->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(g.frm->MenuAtivo(), "pop_principal");
}

TEST(TelaVenda, FabricaRegistradaCriaATelaDoPrograma) {
    SessaoTeste t;
    RegistrarTelaVendaPrograma();
    auto &fabrica = zv::app::FabricaTelaVendaRegistrada();
    ASSERT_TRUE(fabrica);
    std::unique_ptr<QWidget> tela(fabrica(*t.b.contexto, nullptr));
    auto *frm = qobject_cast<TfrmVenda *>(tela.get());
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(t.b.contexto->frmVenda.data(), tela.get());
    EXPECT_NE(frm->findChild<QLabel *>("lb_numero_serie"), nullptr);
    EXPECT_TRUE(frm->lb_produto->text().contains("C A I X A    L I V R E"));
    zv::app::RegistrarTelaVenda({});
}

namespace {

// Relative luminance and contrast ratio of two colours, as accessibility guidelines define them.
double luminancia(QRgb c) {
    auto canal = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(qRed(c)) + 0.7152 * canal(qGreen(c)) + 0.0722 * canal(qBlue(c));
}
double contraste(QRgb a, QRgb b) {
    const double la = luminancia(a), lb = luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a caption as painted: its background is the colour most of its rectangle has, its
// text the painted colour farthest from it.
double contrasteDoRotulo(const QImage &tela, const QRect &r) {
    std::map<QRgb, int> cores;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++cores[tela.pixel(x, y) | 0xff000000u];
    const QRgb fundo = std::max_element(cores.begin(), cores.end(), [](auto &a, auto &b) {
                           return a.second < b.second;
                       })->first;
    double maior = 1;
    for (const auto &[cor, n] : cores)
        maior = std::max(maior, contraste(cor, fundo));
    return maior;
}

} // namespace

// The sale screen as painted, with an item sold and the closing panel open: every caption reads against
// its background, and the coupon's header shows the receipt's text, not the printer's markup.
TEST(TelaVenda, CaptionsReadableAndTheHeaderShowsText) {
    SessaoTeste t;
    zv::test::SemearProdutos(*t.b.conexao);
    t.b.Sql("UPDATE PARAMETROS SET PERGUNTA_PLACA = 1, ATIVA_N_FISCAL = 1, PDV_ABERTO = 'NAO', "
            "LIMITE_PRECO = 1000");
    auto &p = t.b.contexto->principal;
    p.InstanciaFiscal = 0;
    p.CodOperador = 1;
    p.DataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
    p.TipoImpressora = zv::app::TImpressora::NaoFiscal;
    p.PortaImpressora = t.b.pasta() + "/impressora.txt";
    t.b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}};
    // Its owner in the program, the main window, has a style sheet of its own.
    QWidget principal;
    principal.setObjectName("frmPrincipal");
    principal.setStyleSheet("#frmPrincipal { background-color: #1d3557; }"
                            "QPushButton[barra=\"true\"] { background-color: #f1faee; color: #1d3557; }"
                            "#Panel1 { color: #f1faee; font-size: 30px; font-weight: bold; }");
    principal.show();
    QCoreApplication::processEvents();
    TfrmVenda frm(*t.b.contexto, t.NovaSessao(), &principal);
    frm.resize(1024, 768);
    frm.show();
    QApplication::setActiveWindow(&frm);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    frm.ed_barra->setFocus();
    QTest::keyClicks(frm.ed_barra, "555");
    QTest::keyClick(frm.ed_barra, Qt::Key_Return);
    ASSERT_TRUE(frm.sessao().cupom.Aberto());

    auto *topo = frm.findChild<QListWidget *>("grid_topo");
    ASSERT_NE(topo, nullptr);
    ASSERT_GT(topo->count(), 2);
    for (int i = 0; i < topo->count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(topo->item(i)->text().contains('<'));
    }
    EXPECT_EQ(topo->item(2)->text().trimmed(), "CUPOM FISCAL");

    // Item entry, then the closing panel over it.
    for (const bool painel : {false, true}) {
        SCOPED_TRACE(painel);
        if (painel)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCoreApplication::processEvents();
        const QImage tela = frm.grab().toImage();
        int vistos = 0;
        for (QLabel *l : frm.findChildren<QLabel *>()) {
            if (!l->isVisible() || l->text().trimmed().isEmpty() || l->width() < 4 || l->height() < 4)
                continue;
            SCOPED_TRACE(l->text().toStdString());
            const QRect r(l->mapTo(&frm, QPoint(0, 0)), l->size());
            EXPECT_GE(contrasteDoRotulo(tela, r & tela.rect()), 4.5);
            ++vistos;
        }
        EXPECT_GE(vistos, 8);
    }
    frm.sessao().cupom.ZerarFlags();
    frm.close();
}

// A modal window over the screen closes while another window holds the keyboard (nobody hands it back
// without a window manager): the screen takes it again, so its fields answer the keys.
TEST(TelaVenda, JanelaModalFechadaDevolveOTecladoATela) {
    TelaGravada g;
    zv::test::MostrarTelaVenda(*g.frm);
    QWidget outra;
    outra.show();
    {
        QDialog janela(g.frm.get());
        QTimer::singleShot(0, &janela, [&] {
            QApplication::setActiveWindow(&outra);
            janela.accept();
        });
        janela.exec();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), g.frm.get());
}

// The screen's panels talk to the session: every one of them is gone before the session goes, so none
// writes into a freed session on its way out (the fuel panel used to unregister itself afterwards).
TEST(TelaVenda, PaineisSaemAntesDaSessao) {
    zv::test::SessaoTeste t;
    struct SessaoObservada : SaleSession {
        using SaleSession::SaleSession;
        bool *semPaineis = nullptr;
        ~SessaoObservada() override {
            *semPaineis = !posto.telaPosto && !fechamento.telaPainel && !entrada.telaDescontoItem &&
                          !cancelamento.telaCancelamento && !entrada.telaEntrada;
        }
    };
    bool semPaineis = false;
    auto sessao = std::make_unique<SessaoObservada>(*t.b.contexto, t.Portas());
    sessao->semPaineis = &semPaineis;
    { TfrmVenda frm(*t.b.contexto, std::move(sessao)); }
    EXPECT_TRUE(semPaineis);
}
