// The windows of a till without a window manager: sized and placed on the screen, raised with the
// keyboard on them, the keyboard back to the window underneath when one closes.

#include "platform/ui/GuardaJanelas.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using zv::platform::ui::GuardaJanelas;

// The keeper for one test: the other tests of the program run without it.
struct ComGuarda {
    ComGuarda() { GuardaJanelas::Instalar(); }
    ~ComGuarda() { delete &GuardaJanelas::Instalar(); }
};

// A window with a field, as the till's windows are.
struct Janela {
    std::unique_ptr<QDialog> w;
    QLineEdit *campo;
    explicit Janela(QWidget *pai, const char *texto) : w(std::make_unique<QDialog>(pai)) {
        auto *l = new QVBoxLayout(w.get());
        l->addWidget(new QLabel(QString::fromUtf8(texto), w.get()));
        campo = new QLineEdit(w.get());
        l->addWidget(campo);
        campo->setFocus();
    }
};

QRect tela() {
    return QGuiApplication::primaryScreen()->geometry();
}

bool espera(const std::function<bool()> &condicao) {
    for (int i = 0; i < 100 && !condicao(); ++i)
        QTest::qWait(10);
    return condicao();
}

TEST(GuardaJanelas, EveryWindowShowsOnTheScreenAtItsSizeWithTheKeyboard) {
    ComGuarda guarda;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Caso {
        const char *nome;
        Qt::WindowStates estado;
        QRect pedida; // an empty one: none asked
        bool cobreTela;
    };
    const Caso casos[] = {
        {"tela cheia, sem tamanho (o fechamento)", Qt::WindowFullScreen, {}, true},
        {"maximizada", Qt::WindowMaximized, {}, true},
        {"sem tamanho", Qt::WindowNoState, {}, false},
        {"menor que o conteúdo", Qt::WindowNoState, QRect(0, 0, 20, 10), false},
        {"fora da tela", Qt::WindowNoState, QRect(area.right() - 50, area.bottom() - 20, 300, 200), false},
        {"maior que a tela", Qt::WindowNoState, QRect(0, 0, area.width() * 2, area.height() * 2), false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Janela j(nullptr, "Caixa - Fechamento: um texto que pede largura");
        if (c.pedida.isValid())
            j.w->setGeometry(c.pedida);
        j.w->setWindowFlags(j.w->windowFlags() | Qt::FramelessWindowHint);
        j.w->setWindowState(c.estado);
        j.w->show();
        ASSERT_TRUE(espera([&] { return j.w->isActiveWindow(); }));
        const QRect g = j.w->geometry();
        if (c.cobreTela) {
            EXPECT_EQ(g, c.estado == Qt::WindowFullScreen ? tela() : area);
        } else {
            EXPECT_TRUE(area.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
            EXPECT_GE(g.width(), std::min(j.w->sizeHint().width(), area.width()));
            EXPECT_GE(g.height(), std::min(j.w->sizeHint().height(), area.height()));
        }
        EXPECT_EQ(QApplication::focusWidget(), j.campo);
    }
}

TEST(GuardaJanelas, TheKeyboardGoesBackToTheWindowUnderneath) {
    ComGuarda guarda;
    Janela venda(nullptr, "Vendas");
    venda.w->setWindowState(Qt::WindowMaximized);
    venda.w->show();
    ASSERT_TRUE(espera([&] { return venda.w->isActiveWindow(); }));

    // A lookup over the sale screen, its stock panel over the lookup; Esc closes each in turn.
    Janela preco(venda.w.get(), "Consulta de Preço");
    preco.w->open();
    ASSERT_TRUE(espera([&] { return preco.w->isActiveWindow(); }));
    Janela estoque(preco.w.get(), "Estoque");
    estoque.w->open();
    ASSERT_TRUE(espera([&] { return estoque.w->isActiveWindow(); }));
    EXPECT_TRUE(GuardaJanelas::Instalar().JanelaDaVez() == estoque.w.get());

    QTest::keyClick(estoque.campo, Qt::Key_Escape);
    ASSERT_FALSE(estoque.w->isVisible());
    EXPECT_TRUE(espera([&] { return preco.w->isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), preco.campo);

    QTest::keyClick(preco.campo, Qt::Key_Escape);
    EXPECT_TRUE(espera([&] { return venda.w->isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), venda.campo);

    // A status window shown meanwhile says something but leaves the keys where they are.
    QWidget status(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    status.resize(200, 80);
    status.show();
    QTest::qWait(50);
    EXPECT_TRUE(venda.w->isActiveWindow());
    status.hide();
    QTest::qWait(50);
    EXPECT_TRUE(venda.w->isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), venda.campo);
}

} // namespace
