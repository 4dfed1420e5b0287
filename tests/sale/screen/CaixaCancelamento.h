/*
 * Runs the sale screen over a seeded database and drives it as a cashier would, by key presses
 * sent to whichever widget has the focus. The constructor writes products, users and settings
 * before it opens the screen; a test can then drop the screen and open another over the same rows
 * to play a restart. Results are read back from the database, the display and the file the printer
 * writes to.
 */
#pragma once

// A receipt-only till at the sale screen for the cancellation tests: the test products, a receipt
// printer writing to a file, cash as the first payment form, and two ADM users with hashed passwords
// (a level-4 supervisor and a level-1 cashier).

#include "sale/FakesVenda.h"
#include "sale/ProdutosTeste.h"

#include "app/Senha.h"
#include "app/frmmodulo.h"
#include "sale/EmissorComprovante.h"
#include "sale/screen/PaineisCancelamento.h"
#include "sale/screen/PainelFechamento.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <string>

namespace zv::test {

// The users' passwords as typed at the screen; the ADM rows get their hashes.
inline constexpr const char *kSenhaGerente = "4321";
inline constexpr const char *kSenhaCaixa = "1111";
inline constexpr int kCodigoGerente = 20;

// The receipt document: a file name, issued once per call.
struct ComprovanteCancelamento : sale::EmissorDocumento {
    // Starts again at zero with each abrir, which registers a new instance.
    int emitidos = 0;
    sale::TipoDocumento Tipo() const override { return sale::TipoDocumento::Comprovante; }
    sale::DocumentoEmitido Emitir(const sale::Cupom &cupom, const sale::AjustesEmissao &,
                                  sale::PortaEmissao &) override {
        ++emitidos;
        // Only the name is made up, no file is written: coupon 000005 gives
        // /comprovantes/CP000005.xml.
        return {true, false, true, false, 0, "/comprovantes/CP" + cupom.numero + ".xml", "", "", ""};
    }
    void Imprimir(const sale::DocumentoEmitido &, const sale::ImpressaoDocumento &) override {}
};

// The screen is declared after the session fixture and so destroyed before it. pc and pf belong to
// the screen: they dangle after queda until abrir finds them again.
struct CaixaCancelamento {
    SessaoTeste t;
    std::unique_ptr<sale::TfrmVenda> frm;
    sale::PaineisCancelamento *pc = nullptr;
    sale::PainelFechamento *pf = nullptr;
    std::string arquivoImpressora;

    CaixaCancelamento() {
        SemearProdutos(*t.b.conexao);
        t.b.Sql("UPDATE PARAMETROS SET PERGUNTA_PLACA = 1, ATIVA_N_FISCAL = 1, PDV_ABERTO = 'NAO', "
                "LIMITE_PRECO = 1000");
        for (const auto &[codigo, nome, senha, nivel] :
             {std::tuple{kCodigoGerente, "GERENTE", kSenhaGerente, "4"},
              std::tuple{21, "CAIXA", kSenhaCaixa, "1"}}) {
            // :N stands twice in the statement, so its one bind fills both INFO1 and INFO4.
            platform::db::Query q(*t.b.conexao,
                                  "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, INFO4, SITUACAO) "
                                  "VALUES (:C, :N, :S, :L, :N, 1)");
            q.bind(":C", codigo)
                .bind(":N", nome)
                .bind(":S", app::GerarHashSenha(senha))
                .bind(":L", nivel)
                .exec();
        }
        auto &m = t.b.v();
        m.FormasDinheiro = {"DINHEIRO"};
        t.b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}, {"CHEQUE", 0, 0, 2, 1}};
        auto &p0 = t.b.contexto->principal;
        p0.InstanciaFiscal = 0;
        p0.CodOperador = 1;
        p0.DataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
        p0.TipoImpressora = app::TImpressora::NaoFiscal;
        arquivoImpressora = t.b.pasta() + "/impressora.txt";
        p0.PortaImpressora = arquivoImpressora;

        abrir({});
    }
    // The screen over a new session on the same database; `respostas` answer the start's questions.
    void abrir(std::deque<bool> respostas) {
        auto sessao = t.NovaSessao();
        // The answers must be in place before the screen is built, as its start may already ask.
        // Call queda before opening again, or the new screen is built while the old one still
        // exists.
        t.dialogos->respostas = std::move(respostas);
        frm = std::make_unique<sale::TfrmVenda>(*t.b.contexto, std::move(sessao));
        auto &s = frm->sessao();
        auto &rotinas = dynamic_cast<sale::ReceiptPrinterRaw &>(s.impressora()).rotinas();
        rotinas.CriaImpressao();
        rotinas.Impressao->Pausa = nullptr;
        s.emissores.Registrar(std::make_unique<ComprovanteCancelamento>());
        pc = frm->findChild<sale::PaineisCancelamento *>("PaineisCancelamento");
        pf = frm->findChild<sale::PainelFechamento *>("pn_fechamento");
        frm->show();
        QApplication::setActiveWindow(frm.get());
        // The helpers type into the application's focused widget, so the window has to be active
        // first.
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        frm->ed_barra->setFocus();
        QCoreApplication::processEvents();
    }
    // The program stops where it stands: the screen goes without closing anything, the rows stay.
    void queda() {
        frm->sessao().cupom.ZerarFlags();
        frm.reset();
    }
    ~CaixaCancelamento() {
        // After queda without a new abrir there is no screen to close.
        if (!frm)
            return;
        frm->sessao().cupom.ZerarFlags();
        frm->close();
    }
    sale::SaleSession &s() { return frm->sessao(); }
    QWidget *foco() const { return QApplication::focusWidget(); }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(foco(), k, m); }
    void digita(const QString &texto) {
        // Selecting first makes the text replace what the field held: 12 typed over 7 gives 12,
        // not 712.
        if (auto *ed = qobject_cast<QLineEdit *>(foco()))
            ed->selectAll();
        QTest::keyClicks(foco(), texto);
    }
    // Items typed in the barcode field, each with Enter.
    void registrar(std::initializer_list<const char *> entradas) {
        for (const char *e : entradas) {
            // Enter may have moved the focus, so it is put back before each entry.
            frm->ed_barra->setFocus();
            digita(QString::fromLatin1(e));
            tecla(Qt::Key_Return);
        }
    }
    // F5, the number, Enter (the confirmation follows when the item is found).
    void pedirCancelamento(const QString &numero) {
        frm->ed_barra->setFocus();
        tecla(Qt::Key_F5);
        // The focus is looked up again here, so the number goes wherever F5 has moved it.
        digita(numero);
        tecla(Qt::Key_Return);
    }
    void senha(const char *texto) {
        digita(QString::fromLatin1(texto));
        tecla(Qt::Key_Return);
    }
    std::string display() const { return frm->lb_produto->text().toStdString(); }
    // Searches the whole log, so a text shown earlier and since replaced still counts.
    bool exibiu(const std::string &texto) const { return t.DisplayLog().find(texto) != std::string::npos; }
    long long n(const std::string &sql) { return t.Inteiro(sql); }
    double real(const std::string &sql) {
        platform::db::Query q(*t.b.conexao, sql);
        q.exec();
        // No row gives -1; a NULL column gives 0.
        return q.next() ? q.value(0).toDouble() : -1;
    }
    std::string texto(const std::string &sql) {
        platform::db::Query q(*t.b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toString().toStdString() : std::string();
    }
    // Opened in binary so the printer's control bytes come through unchanged; a file not yet
    // written gives an empty string.
    std::string impresso() const {
        std::ifstream f(arquivoImpressora, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }
};

} // namespace zv::test
