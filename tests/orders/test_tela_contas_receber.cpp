// "Recebimento" (Ctrl+B) on the sale screen: the back-office connection opened for the receivables window
// and closed after it, and the retry question when the back office cannot be reached.

#include "ModuloTeste.h"
#include "ReceberTeste.h"

#include "orders/frmcontasreceber.h"
#include "sale/EmissorDocumento.h"
#include "sale/ModuloPedidos.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

namespace zv::orders {
namespace {

using test::BancosRetaguarda;

struct EmissorNulo : sale::EmissorDocumento {
    sale::TipoDocumento Tipo() const override { return sale::TipoDocumento::Comprovante; }
    sale::DocumentoEmitido Emitir(const sale::Cupom &, const sale::AjustesEmissao &,
                                  sale::PortaEmissao &) override {
        return {};
    }
    void Imprimir(const sale::DocumentoEmitido &, const sale::ImpressaoDocumento &) override {}
};

class TelaRecebimento : public zv::test::SuiteRetaguarda {
protected:
    void SetUp() override {
        SuiteRetaguarda::SetUp();
        if (HasFatalFailure())
            return;
        auto &b = caixa.b;
        b.modulo().Conexao_server = bancos_->NovaConexao(BancosRetaguarda::kRetaguarda);
        b.modulo().Conexao_server->Fechar();
        b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1");
        b.contexto->principal.InstanciaFiscal = 0;
        b.contexto->principal.CaixaAberto = true;
        b.v().CodCaixa = 1;
        test::InserirCliente(bancos_->retaguarda(), {.codigo = "000002", .nome = "JOAO DA SILVA"});
        test::InserirTitulo(bancos_->retaguarda(), {.codigo = "000001/01", .data_vencimento = "2026-12-13"});
        RegistrarJanelaContasReceber();
    }
    void TearDown() override {
        if (frm)
            frm->close();
        frm.reset();
        sale::JanelaContasReceberRegistrada() = {};
    }
    void Abrir() {
        test::FalsosVenda f;
        sale::SalePorts p = test::PortasFalsas(&f); // clock: 14/12/2026
        dialogos = f.dialogos;
        janelas = f.janelas;
        p.impressora = std::make_unique<test::ImpressoraFalsa>();
        auto s = std::make_unique<sale::SaleSession>(*caixa.b.contexto, std::move(p));
        s->emissores.Registrar(std::make_unique<EmissorNulo>());
        frm = std::make_unique<sale::TfrmVenda>(*caixa.b.contexto, std::move(s));
        test::Mostrar(*frm);
    }

    test::CaixaTeste caixa;
    std::shared_ptr<test::DialogosFalsos> dialogos;
    std::shared_ptr<test::JanelasFalsas> janelas;
    std::unique_ptr<sale::TfrmVenda> frm;
};

TEST_F(TelaRecebimento, CtrlBAbreAsContasComOServidorEFechaOServidorDepois) {
    Abrir();
    auto &servidor = *caixa.b.modulo().Conexao_server;
    ASSERT_FALSE(servidor.Aberta());
    bool aberta = false, servidorAberto = false;
    int linhas = -1;
    QDate hoje;
    test::NaJanela("frmcontasreceber", [&](QWidget *w) {
        auto *j = static_cast<Tfrmcontasreceber *>(w);
        aberta = j->windowTitle() == "CONTAS A RECEBER | Módulo de Consulta e Baixa";
        servidorAberto = servidor.Aberta();
        hoje = j->Hoje;
        j->edit1->setText("2");
        QTest::keyClick(j->edit1, Qt::Key_Return);
        linhas = j->wwDBGrid1->rowCount();
        QTest::keyClick(j->edit1, Qt::Key_Escape);
    });
    frm->ed_barra->setFocus();
    QTest::keyClick(frm->ed_barra, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(servidorAberto);
    EXPECT_EQ(hoje, QDate(2026, 12, 14)); // the session's clock
    EXPECT_EQ(linhas, 1);
    EXPECT_FALSE(servidor.Aberta());
}

TEST_F(TelaRecebimento, SemServidorPerguntaDeNovoAteONao) {
    auto p = bancos_->Parametros(BancosRetaguarda::kRetaguarda);
    p.porta = 1; // nobody listens
    p.tempoLimite = 1;
    caixa.b.modulo().Conexao_server = std::make_unique<platform::db::Conexao>(p);
    Abrir();
    dialogos->respostas = {true, false}; // once more, then no
    bool abriu = false;
    sale::JanelaContasReceberRegistrada() = [&](sale::SaleSession &) { abriu = true; };
    frm->ed_barra->setFocus();
    QTest::keyClick(frm->ed_barra, Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(abriu);
    int perguntas = 0;
    for (const auto &v : dialogos->vistos)
        perguntas += v.texto == "Não foi possível se conectar ao servidor!\rDeseja tentar outra vez?";
    EXPECT_EQ(perguntas, 2);
}

} // namespace
} // namespace zv::orders
