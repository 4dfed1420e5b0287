// The seller window and its query, and the e-mail address window, as the operator uses them.

#include "ConsultaTeste.h"

#include "backoffice/Vendedores.h"
#include "backoffice/frmVendedor.h"
#include "backoffice/frmVendedorConsulta.h"
#include "backoffice/frm_email.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace zv::backoffice {
namespace {

using test::Digita;
using test::Tecla;

// The two sellers named ANA are stored with codes in the opposite order to their names, PAULA as
// 000020 and MARIA as 000021, so a result sorted by name can be told from one sorted by code.
struct Vendedores : test::ConsultaTeste {
    Vendedores() {
        vendedor("000012", "CARLOS");
        vendedor("000020", "ANA PAULA");
        vendedor("000021", "ANA MARIA");
        vendedor("000030", "JOAO");
    }
};

TEST(Vendedor, LookupByNameThenSixDigitCode) {
    struct Caso {
        const char *texto;
        std::vector<std::string> codigos;
    };
    // Names match in either case, and digits are filled up to six, so 12 finds 000012. The last
    // three entries must find nothing: a quote does not break the query, % is not a wildcard that
    // would return all four sellers, and a sign does not make a code.
    const Caso casos[] = {
        {"car", {"000012"}},
        {"12", {"000012"}},
        {"000012", {"000012"}},
        {"ana", {"000021", "000020"}},
        {"99", {}},
        {"JO'", {}},
        {"%", {}},
        {"-12", {}},
    };
    Vendedores t;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        std::vector<std::string> r;
        for (const auto &v : LocalizarVendedores(*t.b.conexao, c.texto))
            r.push_back(v.codigo);
        // The vectors are compared in order, so "ana" must give MARIA before PAULA.
        EXPECT_EQ(r, c.codigos);
    }
}

TEST(Vendedor, CodeFindsTheSellerAndConfirmCloses) {
    Vendedores t;
    TfrmVendedor w(*t.b.contexto, t.ganchos());
    test::Mostrar(w);
    EXPECT_EQ(t.display.back(), "Informe o vendedor (Codigo/Nome)");
    Digita(QStringLiteral("12"));
    // The first Enter looks the code up, replaces it in the field with the name and moves the
    // focus to the confirm button. The second Enter, further down, presses that button and closes
    // the window.
    Tecla(Qt::Key_Return);
    EXPECT_EQ(w.ed_vendedor->text().toStdString(), "CARLOS");
    EXPECT_EQ(QApplication::focusWidget(), w.bt_confirmar);
    EXPECT_EQ(t.display.back(), "ENTER para confirmar o vendedor");
    Tecla(Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The confirmation is also left in the shared sale state, apart from the dialog's own result.
    EXPECT_TRUE(t.b.v().VendedorConfirmado);
    EXPECT_EQ(w.Escolhido.codigo, "000012");
    EXPECT_EQ(w.Escolhido.nome, "CARLOS");
}

TEST(Vendedor, EnterOnAnUnchangedFoundNameOnlyMovesToConfirm) {
    Vendedores t;
    TfrmVendedor w(*t.b.contexto, t.ganchos());
    test::Mostrar(w);
    Digita(QStringLiteral("JOAO"));
    Tecla(Qt::Key_Return);
    // The rest of the test is meaningless unless the first lookup succeeded, so it stops here
    // otherwise.
    ASSERT_EQ(QApplication::focusWidget(), w.bt_confirmar);
    // The seller leaves the table meanwhile: an unchanged name is not looked up again.
    t.b.Sql("DELETE FROM VENDEDORES WHERE CODIGO = '000030'");
    w.ed_vendedor->setFocus();
    Tecla(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.bt_confirmar);
    EXPECT_EQ(w.ed_vendedor->text().toStdString(), "JOAO");
    // A second lookup would have missed the deleted row and shown a message with a pause. No pause
    // means that none was made.
    EXPECT_TRUE(t.pausas.empty());
}

TEST(Vendedor, EmptyOrUnknownKeepsTheWindowWithAMessageOnTheDisplay) {
    Vendedores t;
    TfrmVendedor w(*t.b.contexto, t.ganchos());
    test::Mostrar(w);
    // Enter on the empty field gives the first message; the unknown ZE gives the second.
    Tecla(Qt::Key_Return);
    Digita(QStringLiteral("ZE"));
    Tecla(Qt::Key_Return);
    const std::vector<std::string> esperado = {"!Informe o Vendedor!", "<anterior>",
                                               "!Vendedor não encontrado!", "<anterior>"};
    // Guards the next line, where end() - 4 would be invalid on a shorter list. Only the last four
    // entries are compared, as the window writes its prompts to the display before them.
    ASSERT_GE(t.display.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(t.display.end() - 4, t.display.end()), esperado);
    // Each entry is the pause's length, a space and the text of the observed label. No label is
    // observed in this test, so nothing follows the space.
    EXPECT_EQ(t.pausas, (std::vector<std::string>{"1500 ", "1500 "}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.ed_vendedor->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w.ed_vendedor);
    EXPECT_TRUE(t.mensagens().empty());
    // "ESC Cancelar".
    w.bt_cancelar->setFocus();
    EXPECT_EQ(t.display.back(), "ENTER para cancelar o vendedor");
    // The cancel button has the focus, so Enter presses it and the window ends as rejected.
    Tecla(Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(t.b.v().VendedorConfirmado);
}

TEST(Vendedor, SeveralMatchesOpenTheQueryHoldingTheText) {
    Vendedores t;
    TfrmVendedor w(*t.b.contexto, t.ganchos());
    test::Mostrar(w);
    std::string texto;
    std::vector<std::string> linhas;
    // Armed before the search, because the query opens while Enter is still being handled in the
    // seller window.
    test::AoAbrirJanela<TfrmVendedorConsulta> consulta([&](TfrmVendedorConsulta &c) {
        texto = c.ed_consulta->text().toStdString();
        for (int i = 0; i < c.grid->rowCount(); ++i)
            linhas.push_back(c.grid->item(i, 1)->text().toStdString());
        // Moves from the first row, ANA MARIA, to the second, so the choice differs from what a
        // plain Enter would give.
        Tecla(Qt::Key_Down);
        Tecla(Qt::Key_Return);
    });
    Digita(QStringLiteral("ana"));
    Tecla(Qt::Key_Return);
    EXPECT_TRUE(consulta.feito);
    EXPECT_EQ(texto, "ANA");
    EXPECT_EQ(linhas, (std::vector<std::string>{"ANA MARIA", "ANA PAULA"}));
    EXPECT_EQ(w.ed_vendedor->text().toStdString(), "ANA PAULA");
    // Choosing in the query already sets the confirmation, before the confirm button of the seller
    // window is pressed.
    EXPECT_TRUE(t.b.v().VendedorConfirmado);
    test::Mostrar(w); // the keyboard back from the query
    EXPECT_EQ(QApplication::focusWidget(), w.bt_confirmar);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(w.Escolhido.codigo, "000020");
}

TEST(VendedorConsulta, SearchChooseAndFiscalMenu) {
    Vendedores t;
    TfrmVendedorConsulta w(*t.b.contexto, t.ganchos());
    // Set before the search so that the pause is recorded with the title's text at that moment.
    // The title shows the message during the pause and has its own text back afterwards, as the
    // checks below show.
    t.rotuloObservado = w.lb_titulo;
    test::Mostrar(w);
    Digita(QStringLiteral("XX"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(t.pausas, std::vector<std::string>{"1500 Nenhum vendedor encontrado!"});
    EXPECT_EQ(w.lb_titulo->text().toStdString(), "Consulta de Vendedor");
    EXPECT_TRUE(w.ed_consulta->text().isEmpty());
    Tecla(Qt::Key_F8);
    EXPECT_EQ(t.menuFiscal, 1);
    Digita(QStringLiteral("30"));
    Tecla(Qt::Key_Return);
    ASSERT_EQ(w.grid->rowCount(), 1);
    EXPECT_EQ(w.lb_prompt->text().toStdString(), "Escolha o vendedor e pressione [ENTER] para selecionar...");
    Tecla(Qt::Key_Escape); // back to the field
    EXPECT_EQ(QApplication::focusWidget(), w.ed_consulta);
    // The old text comes back selected, so typing would replace it.
    EXPECT_EQ(w.ed_consulta->selectedText().toStdString(), "30");
    // The first Enter repeats the search for 30, the second chooses the row found.
    Tecla(Qt::Key_Return);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.Escolhido.nome, "JOAO");
}

TEST(Email, SendKeepsTheAddressCancelKeepsNone) {
    test::ConsultaTeste t;
    {
        Tfrm_email w(*t.b.contexto);
        test::Mostrar(w);
        EXPECT_EQ(w.windowTitle().toStdString(), "E-MAIL PARA ENVIO");
        Digita(QStringLiteral("outro@exemplo.com.br"));
        w.bt_cancelar->click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
        // The typed address is dropped on cancel; Endereco stays empty.
        EXPECT_EQ(w.Endereco, "");
    }
    Tfrm_email w(*t.b.contexto);
    test::Mostrar(w);
    // The spaces around the address are typed on purpose: Endereco must come out without them.
    Digita(QStringLiteral(" novo@exemplo.com.br "));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.Endereco, "novo@exemplo.com.br");
}

} // namespace
} // namespace zv::backoffice
