// The sale screen's panels as the keyboard meets them: each at its size, in sight, readable and
// closed by its key; the item lines under their heads; every key saying what it did.

#include "CaixaCancelamento.h"

#include "platform/ui/Cores.h"
#include "sale/screen/SaleGridModel.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>

#include <map>

#include <gtest/gtest.h>

namespace zv::sale {
namespace {

using test::CaixaCancelamento;
namespace cores = platform::ui::cores;
constexpr Qt::KeyboardModifiers kCS = Qt::ControlModifier | Qt::ShiftModifier;

// A panel seen whole: inside the screen, no smaller than it asks, each caption as wide as its text.
void emVistaInteiro(const QWidget *painel) {
    const QWidget *tela = painel->parentWidget();
    EXPECT_TRUE(tela->rect().contains(painel->geometry()));
    EXPECT_GE(painel->width(), painel->minimumSizeHint().width());
    EXPECT_GE(painel->height(), painel->minimumSizeHint().height());
    for (const QLabel *l : painel->findChildren<QLabel *>())
        if (l->isVisible()) {
            SCOPED_TRACE(l->text().toStdString());
            EXPECT_GE(l->width(), l->minimumSizeHint().width());
        }
}

TEST(PaineisTela, ExchangeVoucherShowsCentredReadableAndEscGivesItUp) {
    CaixaCancelamento c;
    c.registrar({"555"});
    c.tecla(Qt::Key_Y, kCS);
    QCoreApplication::processEvents();
    QWidget *painel = c.frm->pn_voucher_troca;
    ASSERT_TRUE(painel->isVisible());
    emVistaInteiro(painel);
    EXPECT_GT(painel->x(), 0);
    EXPECT_GT(painel->y(), 0);
    EXPECT_EQ(c.foco()->objectName(), "rz_voucher_troca");
    const QPalette p = painel->findChild<QLabel *>()->palette();
    EXPECT_GE(
        platform::ui::Contraste(p.color(QPalette::WindowText), painel->palette().color(QPalette::Window)),
        4.5);

    c.digita("123");
    c.tecla(Qt::Key_Escape);
    EXPECT_FALSE(painel->isVisible());
    EXPECT_EQ(c.foco(), c.frm->ed_barra);
    EXPECT_EQ(c.display(), "INFORME O PRODUTO...");
    EXPECT_TRUE(c.s().cupom.Aberto());
    EXPECT_TRUE(c.s().cupomAberto.voucherTroca.empty());
}

TEST(PaineisTela, TheSupervisorPanelLeavesTheItemPanelsButtonsInSight) {
    CaixaCancelamento c;
    c.t.b.v().AutorizaCancItem = true;
    c.registrar({"7891000100103", "555"});
    c.pedirCancelamento("2");
    QCoreApplication::processEvents();
    ASSERT_TRUE(c.frm->pn_cancelar_item->isVisible());
    emVistaInteiro(c.frm->pn_cancelar_item);
    EXPECT_EQ(c.foco(), c.pc->bt_cancelar_item_sim);
    c.tecla(Qt::Key_Return); // SIM
    QCoreApplication::processEvents();
    ASSERT_TRUE(c.frm->pn_senha_cancelar->isVisible());
    emVistaInteiro(c.frm->pn_senha_cancelar);
    const QRect senha = c.frm->pn_senha_cancelar->geometry();
    for (const QWidget *b : {static_cast<QWidget *>(c.pc->bt_cancelar_item_sim),
                             static_cast<QWidget *>(c.pc->bt_cancelar_item_nao),
                             static_cast<QWidget *>(c.pc->lb_cancelar_item)}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_FALSE(senha.intersects(QRect(b->mapTo(c.frm.get(), QPoint(0, 0)), b->size())));
    }
    c.tecla(Qt::Key_Escape);
}

TEST(PaineisTela, ClosingPanelAtItsNaturalHeightWithOneButtonAKey) {
    CaixaCancelamento c;
    c.registrar({"555"});
    c.tecla(Qt::Key_F3);
    QCoreApplication::processEvents();
    ASSERT_TRUE(c.pf->isVisible());
    // The rows packed under the title at the head, whatever room the item area leaves below them.
    EXPECT_EQ(c.pf->lb_titulo->y(), c.pf->contentsRect().top() + c.pf->layout()->contentsMargins().top());
    EXPECT_LE(c.pf->bt_confirmar_fechamento->geometry().bottom(), c.pf->sizeHint().height());
    // Part paid in cash: the second payment row shows and the panel grows with it, its title whole.
    c.tecla(Qt::Key_Return); // no discount
    c.tecla(Qt::Key_Return); // form 1: DINHEIRO
    c.digita("1,00");
    c.tecla(Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_TRUE(c.pf->cb_forma[1]->isVisible());
    emVistaInteiro(c.pf);
    EXPECT_GE(c.pf->lb_titulo->height(), c.pf->lb_titulo->sizeHint().height());
    EXPECT_LE(c.pf->bt_confirmar_fechamento->geometry().bottom(), c.pf->contentsRect().bottom());
    c.tecla(Qt::Key_Escape);
    QCoreApplication::processEvents();
    if (c.pf->isVisible())
        c.tecla(Qt::Key_Escape);

    // The bar's buttons: one a key, so no key shows two captions.
    std::map<QString, int> teclas;
    for (const QPushButton *b : c.frm->findChildren<QPushButton *>())
        if (b->text().contains('\n'))
            ++teclas[b->text().section('\n', 0, 0)];
    EXPECT_EQ(teclas[QStringLiteral("F3")], 1);
    EXPECT_EQ(teclas[QStringLiteral("F4")], 1);
}

TEST(PaineisTela, ItemLinesKeepTheirBlanksInTheHeadsFontAndReadWhenSelected) {
    for (const char *linha :
         {"0001 000001 ARROZ AGULHINHA  UN    1,000   27,90   27,90",
          "<FONT color=\"#FF0000\">Cancelamento do Item 0001    -1,000    27,90   -27,90</FONT>",
          "<i><FONT color=\"#0000FF\">            Acréscimo em R$               1,00</i></FONT>"}) {
        SCOPED_TRACE(linha);
        QTextDocument d;
        d.setHtml(HtmlLinhaLegivel(QString::fromUtf8(linha)));
        QTextDocument semMarcas;
        semMarcas.setPlainText(
            QString::fromUtf8(linha).remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
        EXPECT_EQ(d.toPlainText(), semMarcas.toPlainText());
        // Every colour the line paints reads on the white and on the selection.
        for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QColor cor = it.fragment().charFormat().foreground().color();
                for (QRgb fundo : {cores::kBranco, cores::kSelecao})
                    EXPECT_GE(platform::ui::Contraste(cor, QColor::fromRgb(fundo)), 4.5)
                        << cor.name().toStdString();
            }
    }

    CaixaCancelamento c;
    const QFont itens = c.frm->grid->font();
    EXPECT_EQ(itens, c.frm->grid_topo->font());
    const QPalette p = c.frm->grid->palette();
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Highlight), QColor::fromRgb(cores::kSelecao));
    EXPECT_GE(platform::ui::Contraste(p.color(QPalette::Active, QPalette::HighlightedText),
                                      p.color(QPalette::Active, QPalette::Highlight)),
              4.5);
}

// The coupon's head and item lines align their columns with blanks: in the font the screen gives them,
// plain, bold (the head) and italic (a surcharge line), every glyph they print advances as far as a blank.
// The test also runs (sale_screen_fonte_colunas) on a machine whose "monospace" is a proportional face.
TEST(PaineisTela, EveryGlyphOfTheLinesAdvancesAsFarAsABlank) {
    CaixaCancelamento c;
    QString glifos;
    for (char16_t ch = 0x20; ch < 0x7F; ++ch)
        glifos += QChar(ch);
    glifos += QString::fromUtf8("ÁÉÍÓÚÀÂÊÔÃÕÇÜáéíóúàâêôãõçüºª°");
    for (int variante = 0; variante < 3; ++variante) {
        QFont f = c.frm->grid_topo->font();
        f.setBold(variante == 1);
        f.setItalic(variante == 2);
        SCOPED_TRACE(QFontInfo(f).family().toStdString() + (variante == 1   ? " bold"
                                                            : variante == 2 ? " italic"
                                                                            : ""));
        const QFontMetricsF m(f);
        const qreal branco = m.horizontalAdvance(QChar(' '));
        QString diferentes;
        for (QChar ch : glifos)
            if (m.horizontalAdvance(ch) != branco)
                diferentes += ch;
        EXPECT_EQ(diferentes.toStdString(), "");
    }
    EXPECT_EQ(c.frm->grid->font(), c.frm->grid_topo->font());
}

// What the cashier reads on the item side: a description longer than the receipt's column whole under its
// line; the coupon's own date and time in its head after midnight; a long consumer line wrapped in the
// right column, never narrowing the item list.
TEST(PaineisTela, DescricaoInteiraDataDoCupomEConsumidorSemEstreitarALista) {
    CaixaCancelamento c;
    c.t.b.contexto->principal.DataMovimento = QDateTime(QDate(2026, 12, 16), QTime(0, 0));
    c.t.relogio->agora = QDateTime(QDate(2026, 12, 17), QTime(0, 1, 49));
    c.frm->resize(1024, 768);
    QCoreApplication::processEvents();
    const int largura = c.frm->grid->width();

    c.registrar({"7891000100103", "555"});
    QCoreApplication::processEvents();
    ASSERT_GT(c.frm->grid_topo->count(), 0);
    EXPECT_TRUE(c.frm->grid_topo->item(0)->text().startsWith("17/12/2026  00:01:49"))
        << c.frm->grid_topo->item(0)->text().toStdString();

    const QAbstractItemModel *m = c.frm->grid->model();
    QTextDocument linha;
    linha.setHtml(HtmlLinhaLegivel(m->data(m->index(0, 0)).toString()));
    const QStringList textos = linha.toPlainText().split(QChar::LineSeparator).join('\n').split('\n');
    EXPECT_TRUE(textos[0].startsWith("0001 000001 ARROZ TIPO 1 5K ")) << textos[0].toStdString();
    EXPECT_EQ(textos.value(1), "            ARROZ TIPO 1 5KG") << linha.toPlainText().toStdString();
    EXPECT_GE(c.frm->grid->rowHeight(0), 2 * QFontMetrics(c.frm->grid->font()).height());
    // A short description keeps its single line.
    EXPECT_FALSE(m->data(m->index(1, 0)).toString().contains('\n'));

    c.t.janelas->escolheCliente = [](app::ConsumidorDocumento &consumidor) {
        consumidor.nome = "MARIA APARECIDA DOS SANTOS OLIVEIRA DE ALBUQUERQUE E SILVA";
        consumidor.cpf = "529.982.247-25";
    };
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_I, Qt::ControlModifier); // the locator (answered by the test) names the consumer
    QCoreApplication::processEvents();
    const QLabel *consumidor = c.frm->lblconsumidor;
    EXPECT_TRUE(consumidor->text().endsWith("CPF/CNPJ: 529.982.247-25"));
    EXPECT_EQ(c.frm->grid->width(), largura);
    EXPECT_GE(consumidor->height(), consumidor->heightForWidth(consumidor->width()));
    EXPECT_TRUE(
        c.frm->rect().contains(QRect(consumidor->mapTo(c.frm.get(), QPoint(0, 0)), consumidor->size())));
}

TEST(PaineisTela, KeysWithNothingToDoSayWhy) {
    CaixaCancelamento c;
    struct Caso {
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        bool cupomAberto;
        const char *display;
    };
    const Caso casos[] = {
        {Qt::Key_F3, Qt::ControlModifier, false, "FABRICAÇÃO INDISPONÍVEL NESTE CAIXA"},
        {Qt::Key_R, Qt::ControlModifier, true, "CUPOM ABERTO! FINALIZE-O ANTES DA SANGRIA"},
        {Qt::Key_S, Qt::ControlModifier, true, "CUPOM ABERTO! FINALIZE-O ANTES DO SUPRIMENTO"},
        {Qt::Key_F, Qt::ControlModifier, true, "CUPOM ABERTO! FINALIZE-O ANTES DO FECHAMENTO"},
        {Qt::Key_F8, Qt::ControlModifier, true, "TIPO DE IMPRESSÃO: "},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.display);
        if (caso.cupomAberto && !c.s().cupom.Aberto())
            c.registrar({"555"});
        c.frm->ed_barra->setFocus();
        c.tecla(caso.tecla, caso.mods);
        EXPECT_TRUE(c.display().starts_with(caso.display)) << c.display();
    }
    EXPECT_TRUE(c.t.janelas->abertas.empty());
}

// What a till without a filling station cannot do says so, and how to turn it on.
TEST(PaineisTela, KeysForWhatTheTillDoesNotUseSayHowToTurnItOn) {
    CaixaCancelamento c;
    c.t.b.v().HabPosto = false;
    c.t.b.v().HabTEF = false;
    struct Caso {
        Qt::Key tecla;
        const char *chave, *oQue;
    };
    for (const Caso &caso : {Caso{Qt::Key_A, "HAB_POSTO (0)", "posto de combustível"}}) {
        SCOPED_TRACE(caso.chave);
        c.t.dialogos->vistos.clear();
        c.frm->ed_barra->setFocus();
        c.tecla(caso.tecla, Qt::ControlModifier);
        ASSERT_EQ(c.t.dialogos->vistos.size(), 1u);
        const std::string &texto = c.t.dialogos->vistos[0].texto;
        EXPECT_NE(texto.find(caso.oQue), std::string::npos) << texto;
        EXPECT_NE(texto.find(std::string("ative ") + caso.chave + " nos parâmetros deste caixa"),
                  std::string::npos)
            << texto;
        EXPECT_EQ(c.foco(), c.frm->ed_barra);
    }
}

} // namespace
} // namespace zv::sale
