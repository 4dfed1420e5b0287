// The till opening by the operator's keys: the period's first coupon number, CONFIG, the opening float
// offered as a supply, the cancel question, and a failed numbering that leaves the till closed.

#include "CaixaTeste.h"

#include "backoffice/EditValor.h"
#include "backoffice/frmCaixa_Abertura.h"
#include "backoffice/frmSuprimento.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QTimer>

namespace zv::backoffice {
namespace {

using test::CaixaTeste;
using test::Digita;
using test::Tecla;

constexpr char kPergunta[] = "Deseja lançar algum suprimento?";
constexpr char kCancelar[] = "Isso irá cancelar a abertura, deseja continuar?";

struct Abertura {
    CaixaTeste t;
    std::unique_ptr<TfrmCaixa_Abertura> frm;
    int encerrado = 0;

    void abrir() {
        frm = std::make_unique<TfrmCaixa_Abertura>(*t.b.contexto);
        frm->Destino = t.Pdf();
        frm->EncerrarPrograma = [this] { ++encerrado; };
        test::Mostrar(*frm);
    }
    void cupons(std::initializer_list<const char *> numeros) {
        int i = 0;
        for (const char *n : numeros)
            t.b.Sql(std::string("INSERT INTO CUPOM (CODIGO, NUMERO, CANCELADO, COD_CAIXA) VALUES ('C") +
                    std::to_string(++i) + "', '" + n + "', 0, 1)");
    }
};

TEST(Abertura, EnterOpensTheTillWithThePeriodsFirstCouponNumber) {
    struct Caso {
        std::initializer_list<const char *> cupons;
        const char *coo;
        const char *numero;
    };
    const Caso casos[] = {
        {{"000005", "000006"}, "00007", "7"}, {{}, "00001", "1"}, {{"123455"}, "123456", "123456"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.coo);
        Abertura a;
        a.cupons(c.cupons);
        a.t.b.contexto->principal.NomeOperador = "MARIA";
        a.t.b.contexto->principal.CaixaAberto = false;
        a.t.driver.respostas = {false}; // no supply
        a.abrir();
        EXPECT_EQ(a.frm->ed_operador->text(), "MARIA");
        EXPECT_EQ(a.frm->ed_operador->cursorPosition(), 0); // a long name reads from its start
        EXPECT_TRUE(a.frm->ed_operador->isReadOnly());
        EXPECT_EQ(a.frm->ed_ecf->text(), "1");
        EXPECT_EQ(a.frm->ed_data->date(), QDate::currentDate());
        Tecla(Qt::Key_Return);

        EXPECT_FALSE(a.frm->isVisible());
        EXPECT_TRUE(a.t.b.contexto->principal.CaixaAberto);
        EXPECT_EQ(a.t.texto("SELECT NUMERO FROM SEQUENCIA"), c.numero);
        // Every CONFIG row takes the period's state.
        EXPECT_EQ(
            a.t.n("SELECT COUNT(*) FROM CONFIG WHERE CAIXA_SITUACAO = 'ABERTO' AND CAIXA_COO_INICIAL = '" +
                  std::string(c.coo) + "' AND CAST(CAIXA_DATA_MOVTO AS DATE) = CURRENT_DATE"),
            2);
        EXPECT_EQ(a.t.mensagens(), std::vector<std::string>{kPergunta});
        EXPECT_EQ(a.t.n("SELECT COUNT(*) FROM NAO_FISCAL"), 0);
        EXPECT_TRUE(a.t.vias.empty());
    }
}

TEST(Abertura, YesToTheQuestionRecordsTheOpeningFloatAsASupply) {
    Abertura a;
    a.t.driver.respostas = {true, true}; // the question, then the success message
    a.abrir();
    bool digitado = false;
    // The supply window runs modally inside the confirmation: the operator types there.
    QTimer espera;
    QObject::connect(&espera, &QTimer::timeout, [&] {
        auto *sup = qobject_cast<TfrmSuprimento *>(QApplication::activeModalWidget());
        if (!sup || digitado || !sup->isActiveWindow())
            return;
        digitado = true;
        EXPECT_EQ(test::Foco(), sup->ed_valor);
        Digita("150,00");
        Tecla(Qt::Key_Return);
        Tecla(Qt::Key_Return);
    });
    espera.start(10);
    Tecla(Qt::Key_Return);
    espera.stop();

    ASSERT_TRUE(digitado);
    EXPECT_FALSE(a.frm->isVisible());
    EXPECT_TRUE(a.t.b.contexto->principal.CaixaAberto);
    EXPECT_EQ(a.t.texto("SELECT MOTIVO FROM NAO_FISCAL WHERE CODIGO = 'CX001SUP3'"), "Fundo de Caixa");
    EXPECT_EQ(a.t.texto("SELECT CAST(VALOR * 100 AS INTEGER) FROM NAO_FISCAL"), "15000");
    EXPECT_EQ(a.t.texto("SELECT FORMA FROM CUPOM_FORMA WHERE COD_CUPOM = 'CX001SUP3'"), "DINEHIRO");
    EXPECT_EQ(a.t.vias.size(), 1u);
    EXPECT_EQ(a.t.mensagens(), (std::vector<std::string>{kPergunta, "Procedimento concluído com sucesso!"}));
}

TEST(Abertura, EscAsksTheCancelQuestionAndF8SaysTheFiscalMenuIsNotHere) {
    Abertura a;
    a.abrir();
    a.t.driver.respostas = {true};
    Tecla(Qt::Key_F8);
    EXPECT_TRUE(a.frm->isVisible());
    EXPECT_EQ(a.t.mensagens(), std::vector<std::string>{"Menu Fiscal indisponível neste caixa."});
    a.t.driver.vistos.clear();

    a.t.driver.respostas = {false};
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(a.t.mensagens(), std::vector<std::string>{kCancelar});
    EXPECT_EQ(a.t.driver.vistos[0].titulo, "Zorvanatec");
    EXPECT_TRUE(a.frm->isVisible());
    EXPECT_EQ(a.encerrado, 0);

    a.t.driver.respostas = {true};
    Tecla(Qt::Key_Escape);
    EXPECT_FALSE(a.frm->isVisible());
    EXPECT_EQ(a.encerrado, 1);
    // Nothing of the opening was written.
    EXPECT_EQ(a.t.n("SELECT COUNT(*) FROM CONFIG WHERE CAIXA_SITUACAO = 'FECHADO'"), 2);
    EXPECT_EQ(a.t.texto("SELECT NUMERO FROM SEQUENCIA"), "1");
    EXPECT_FALSE(a.t.b.contexto->principal.CaixaAberto);
}

// The room a line edit gives its text, measured as the field paints it: the style's contents rectangle,
// less the text margins and the field's pixel on each side.
int EspacoDoTexto(const QLineEdit &e) {
    QStyleOptionFrame o;
    o.initFrom(&e);
    o.rect = e.contentsRect();
    o.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, &e) : 0;
    o.state |= QStyle::State_Sunken;
    const QRect r = e.style()->subElementRect(QStyle::SE_LineEditContents, &o, &e);
    return r.width() - e.textMargins().left() - e.textMargins().right() - 2;
}

// A long operator's name shows whole in its field, the window grown to it and still on the screen.
TEST(Abertura, ALongOperatorsNameShowsWhole) {
    for (const char *nome :
         {"MARIA", "CAIXA DEMONSTRACAO", "MARIA APARECIDA DOS SANTOS FERREIRA DE OLIVEIRA"}) {
        SCOPED_TRACE(nome);
        Abertura a;
        a.t.b.contexto->principal.NomeOperador = nome;
        a.abrir();
        QLineEdit &campo = *a.frm->ed_operador;
        EXPECT_EQ(campo.text(), nome);
        EXPECT_LE(campo.fontMetrics().horizontalAdvance(campo.text()), EspacoDoTexto(campo));
        EXPECT_TRUE(a.frm->screen()->availableGeometry().contains(a.frm->frameGeometry()));
    }
}

// The window opens with the keyboard framed on "Confirmar" (its fields are read-only), so the operator
// sees where Enter goes.
TEST(Abertura, OpensWithConfirmarFocused) {
    Abertura a;
    a.abrir();
    EXPECT_EQ(QApplication::focusWidget(), a.frm->bt_ok);
    EXPECT_TRUE(a.frm->bt_ok->hasFocus());
}

// Enter on "Fechar" closes, as the button says, and never opens the till.
TEST(Abertura, EnterOnFecharAsksTheCancelQuestion) {
    Abertura a;
    a.abrir();
    a.frm->bt_cancelar->setFocus();
    a.t.driver.respostas = {true};
    Tecla(Qt::Key_Return);
    EXPECT_EQ(a.t.mensagens(), std::vector<std::string>{kCancelar});
    EXPECT_FALSE(a.frm->isVisible());
    EXPECT_EQ(a.encerrado, 1);
    EXPECT_FALSE(a.t.b.contexto->principal.CaixaAberto);
    EXPECT_EQ(a.t.texto("SELECT NUMERO FROM SEQUENCIA"), "1");
}

// A coupon number that cannot be taken shows the error and leaves the till closed, never "00000".
TEST(Abertura, FailedNumberingLeavesTheTillClosed) {
    Abertura a;
    a.t.b.conexao->ExecutarDefinicao("CREATE EXCEPTION FALHA_TESTE 'sem acesso'");
    a.t.b.conexao->ExecutarDefinicao(
        "CREATE TRIGGER FALHA_TESTE FOR SEQUENCIA BEFORE UPDATE AS BEGIN EXCEPTION FALHA_TESTE; END");
    a.abrir();
    Tecla(Qt::Key_Return);
    EXPECT_TRUE(a.frm->isVisible());
    ASSERT_EQ(a.t.driver.vistos.size(), 1u);
    EXPECT_NE(a.t.driver.vistos[0].texto.find("Não foi possível abrir o caixa"), std::string::npos);
    EXPECT_NE(a.t.driver.vistos[0].texto.find("sem acesso"), std::string::npos);
    EXPECT_EQ(a.t.n("SELECT COUNT(*) FROM CONFIG WHERE CAIXA_SITUACAO = 'FECHADO'"), 2);
    EXPECT_EQ(a.t.n("SELECT COUNT(*) FROM CONFIG WHERE CAIXA_COO_INICIAL = '00000'"), 0);
    EXPECT_FALSE(a.t.b.contexto->principal.CaixaAberto);
}

} // namespace
} // namespace zv::backoffice
