// A card sale through the dial-up TEF at the sale screen, by the cashier's keys, against a far side that
// plays the manager program under the data root: the voucher on the receipt printer's file port, the
// confirmation after the document, the undo when there is none.

#include "sale/FakesVenda.h"
#include "sale/ProdutosTeste.h"
#include "sale/screen/TelaVendaTeste.h"
#include "tef/GerenciadorDiscado.h"

#include "app/TefDiscadoJanelas.h"
#include "app/frmmodulo.h"
#include "printing/raw/Impressao.h"
#include "sale/screen/PainelFechamento.h"
#include "sale/screen/PortaTEFPrincipal.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zv::sale {
namespace {

namespace fs = std::filesystem;
using test::SessaoTeste;
using namespace test::discado;

// Receipt document that succeeds or fails on demand: the result's first flag is true with a file
// name built from the coupon number, or false with the text "falhou" once falhar is set. Tests
// switch it through CaixaDiscado::documento after the till is built and before the sale.
struct Documento : EmissorDocumento {
    bool falhar = false;
    TipoDocumento Tipo() const override { return TipoDocumento::Comprovante; }
    DocumentoEmitido Emitir(const Cupom &cupom, const AjustesEmissao &, PortaEmissao &) override {
        if (falhar)
            return {false, false, false, false, 0, "", "", "", "falhou"};
        return {true, false, true, false, 0, "/comprovantes/CP" + cupom.numero + ".xml", "", "", ""};
    }
    // Left empty so that nothing of the document reaches the printer's file; the vouchers counted
    // there come from the TEF side.
    void Imprimir(const DocumentoEmitido &, const ImpressaoDocumento &) override {}
};

// The till under test. t is declared first and so destroyed last: the manager and the screen both
// go before the context and database the screen was built on. p and documento are plain observers
// of objects held by the screen and its session, valid only while frm lives.
struct CaixaDiscado {
    SessaoTeste t;
    std::unique_ptr<Gerenciador> gerenciador;
    std::unique_ptr<TfrmVenda> frm;
    PainelFechamento *p = nullptr;
    Documento *documento = nullptr;
    std::string arquivoImpressora;

    CaixaDiscado() {
        test::SemearProdutos(*t.b.conexao);
        t.b.Sql("UPDATE PARAMETROS SET PERGUNTA_PLACA = 1, ATIVA_N_FISCAL = 1, PDV_ABERTO = 'NAO', "
                "LIMITE_PRECO = 1000");
        auto &m = t.b.v();
        m.HabTEF = true;
        m.FormasDinheiro = {"DINHEIRO"};
        m.FormasCartaoCredito = {"CARTAO CREDITO"};
        // The order matters to vendeNoCartao, whose single Down moves from DINHEIRO to the card in
        // second place.
        t.b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}, {"CARTAO CREDITO", 0, 0, 3, 1}};
        auto &p0 = t.b.contexto->principal;
        p0.InstanciaFiscal = 0;
        p0.CodOperador = 1;
        p0.DataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
        p0.TipoImpressora = app::TImpressora::NaoFiscal;
        arquivoImpressora = t.b.pasta() + "/impressora.txt";
        p0.PortaImpressora = arquivoImpressora;
        t.b.contexto->settings.Gravar("TEF", "Gerenciador", "discado");
        t.b.contexto->TefDiscado.TefSegundosMensagem = 0;
        gerenciador = std::make_unique<Gerenciador>(t.b.pasta() + "/TEF_DIAL/");

        auto portas = t.Portas();
        // Replaces only the TEF port of the test session's set; the other ports stay as Portas()
        // gives them.
        portas.tef = std::make_unique<PortaTEFPrincipal>([] { return nullptr; });
        frm = std::make_unique<TfrmVenda>(*t.b.contexto,
                                          std::make_unique<SaleSession>(*t.b.contexto, std::move(portas)));
        auto &s = frm->sessao();
        s.cartoes.TefDiscado().PausaStatus = std::chrono::milliseconds(50);
        s.cartoes.TefDiscado().PausaResposta = std::chrono::milliseconds(50);
        test::ImpressoraSemPausa(s);
        auto d = std::make_unique<Documento>();
        // The pointer has to be taken before the move, which leaves d empty.
        documento = d.get();
        s.emissores.Registrar(std::move(d));
        p = frm->findChild<PainelFechamento *>("pn_fechamento");
        test::MostrarTelaVenda(*frm);
    }
    // Two tests end with the coupon still open; its flags are cleared before the window closes,
    // while the session in frm still exists.
    ~CaixaDiscado() {
        frm->sessao().cupom.ZerarFlags();
        frm->close();
    }
    QWidget *foco() const { return QApplication::focusWidget(); }
    // The focus is looked up again for every key, since each one may move it to another widget.
    void tecla(Qt::Key k) { QTest::keyClick(foco(), k); }
    // Sells one item of 18,00 on the card: code, Enter, F3, Enter past the discount, Down to the
    // card, Enter to choose it, Enter to take the proposed amount, Enter on the confirm button. A
    // failed ASSERT here leaves only this function, so callers still check the outcome themselves.
    void vendeNoCartao() {
        QTest::keyClicks(foco(), "7000000000004");
        tecla(Qt::Key_Return);
        tecla(Qt::Key_F3);
        tecla(Qt::Key_Return);
        tecla(Qt::Key_Down);
        tecla(Qt::Key_Return);
        tecla(Qt::Key_Return);
        ASSERT_EQ(foco(), p->bt_confirmar_fechamento);
        tecla(Qt::Key_Return);
    }
};

TEST(VendaTefDiscado, CartaoComprovanteNaImpressoraEConfirmacao) {
    CaixaDiscado c;
    c.vendeNoCartao();
    ASSERT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
    EXPECT_EQ(c.gerenciador->headers(), (std::vector<std::string>{"ATV", "CRT", "ATV", "CNF"}));
    // Request 1 is the CRT, after the ATV at 0; its amount travels in cents without a separator,
    // 18,00 as "1800".
    EXPECT_EQ(campo(c.gerenciador->pedidos()[1], "003-000"), "1800");
    const std::string impresso = ler(c.arquivoImpressora);
    size_t vias = 0;
    for (auto i = impresso.find("COMPROVANTE REDECARD"); i != std::string::npos;
         i = impresso.find("COMPROVANTE REDECARD", i + 1))
        ++vias;
    EXPECT_EQ(vias, 2u);
    EXPECT_EQ(c.t.Inteiro("select count(*) from CUPOM"), 1);
    // A finished sale leaves neither of these exchange files behind.
    EXPECT_FALSE(fs::exists(platform::os::PastaDoPrograma() + "TEF_DIAL/TEF.Imp"));
    EXPECT_FALSE(fs::exists(platform::os::PastaDoPrograma() + "TEF_DIAL/IntPos.001"));
}

// The card goes through first and the document fails afterwards, so the last request has to be the
// NCN instead of a CNF, with no CUPOM row and the coupon still open.
TEST(VendaTefDiscado, SemDocumentoATransacaoEDesfeita) {
    CaixaDiscado c;
    c.documento->falhar = true;
    c.vendeNoCartao();
    EXPECT_TRUE(c.frm->sessao().cupom.Aberto());
    const auto h = c.gerenciador->headers();
    // Guards the h[1] and back() reads below; the count is a minimum, so requests between the CRT
    // and the NCN are allowed.
    ASSERT_GE(h.size(), 3u);
    EXPECT_EQ(h[1], "CRT");
    EXPECT_EQ(h.back(), "NCN");
    EXPECT_EQ(c.t.Inteiro("select count(*) from CUPOM"), 0);
    bool cancelada = false;
    for (const auto &v : c.t.dialogos->vistos)
        cancelada = cancelada || v.texto.starts_with("Cancelada a transação:");
    EXPECT_TRUE(cancelada);
}

// The manager switched off: the operator is asked once whether to wait for it; "Não" brings the sale back
// to the panel without asking again, since no request reached a manager and nothing is to be undone.
TEST(VendaTefDiscado, GerenciadorDesligadoUmaPerguntaUmaResposta) {
    CaixaDiscado c;
    c.gerenciador.reset();
    // More refusals than the two dialogs tolerated below, so a repeated question shows up in the
    // count.
    c.t.dialogos->respostas = std::deque<bool>(10, false);
    c.vendeNoCartao();
    EXPECT_TRUE(c.frm->sessao().cupom.Aberto());
    EXPECT_EQ(c.t.Inteiro("select count(*) from CUPOM"), 0);
    std::vector<std::string> vistos;
    for (const auto &v : c.t.dialogos->vistos)
        vistos.push_back(v.texto);
    ASSERT_FALSE(vistos.empty());
    EXPECT_EQ(vistos[0], "Gerenciador Padrão não está ativo!");
    EXPECT_EQ(std::count(vistos.begin(), vistos.end(), std::string("Gerenciador Padrão não está ativo!")), 1)
        << ::testing::PrintToString(vistos);
    EXPECT_LE(vistos.size(), 2u) << ::testing::PrintToString(vistos);
}

// A pipe put under the response's name is never opened (it would hold the till until someone wrote to it):
// it is thrown away and the manager's real response, written after it, pays the sale.
TEST(VendaTefDiscado, UmPipeNoLugarDaRespostaNaoPrendeOCaixa) {
    CaixaDiscado c;
    c.frm->sessao().cartoes.TefDiscado().LimiteResposta = std::chrono::seconds(20);
    Passo crt;
    crt.pipe = true;
    // Steps go by position: the plain one answers the first ATV, the one with the pipe the CRT.
    c.gerenciador->roteiro({Passo{}, crt});
    c.vendeNoCartao();
    ASSERT_FALSE(c.frm->sessao().cupom.Aberto()) << c.frm->lb_produto->text().toStdString();
    // The same four requests as in an ordinary sale: the pipe causes no second CRT.
    EXPECT_EQ(c.gerenciador->headers(), (std::vector<std::string>{"ATV", "CRT", "ATV", "CNF"}));
    EXPECT_EQ(c.t.Inteiro("select count(*) from CUPOM"), 1);
}

TEST(VendaTefDiscado, JanelaDeBandeiras) {
    struct Caso {
        bool cheque;
        const char *botao;
        int codigo;
        const char *pasta;
    };
    const Caso casos[] = {{false, "rb_hipercard", tef::Tef_Hipercard, "HiperTEF/HiperLINK/"},
                          {false, "rb_tecban", tef::Tef_TecBan, "TEF_DISC/"},
                          {true, "rb_redecard", tef::Tef_Redecard, "TEF_DIAL/"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.botao);
        app::TfrmTef_Bandeira janela(c.cheque);
        // Queued before exec(), which blocks until the window closes; the zero timer fires inside
        // its event loop, picks the button by object name and presses Enter on it.
        QTimer::singleShot(0, &janela, [&] {
            auto *b = janela.findChild<QRadioButton *>(c.botao);
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Return);
        });
        janela.exec();
        EXPECT_EQ(janela.BandeiraTEF, c.codigo);
        EXPECT_EQ(janela.Pasta, c.pasta);
        // For a cheque, visanet and amex are disabled while tecban stays available: the
        // rb_redecard case, with cheque true, expects false from both.
        EXPECT_EQ(janela.rb_visanet->isEnabled(), !c.cheque);
        EXPECT_EQ(janela.rb_amex->isEnabled(), !c.cheque);
        EXPECT_TRUE(janela.rb_tecban->isEnabled());
    }
}

} // namespace
} // namespace zv::sale
