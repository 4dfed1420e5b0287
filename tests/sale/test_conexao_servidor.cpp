// The back-office connection of the imports: the retry questions of a refused connection, the operator's
// No, a server that answers again while the question is shown, and the closed connection opened again.

#include "sale/FakesVenda.h"

#include "app/VariaveisModulo.h"
#include "app/frmmodulo.h"

#include <gtest/gtest.h>

#include <functional>

namespace zv::sale {
namespace {

using Pergunta = ControleServidor::PerguntaServidor;

// Answers the retry question with `responder`, which sees the connection and how many were asked.
struct DialogosServidor : Dialogs {
    std::vector<std::string> textos, titulos;
    // Answers No unless a test sets its own, so a refused connection is asked about once and the
    // retries end.
    std::function<bool(int vez)> responder = [](int) { return false; };
    bool ExibeDialogo(const std::string &, const std::string &, app::TfrmDialogTipo, bool, int) override {
        return false;
    }
    bool CaixaMensagem(const std::string &texto, const std::string &titulo, platform::ui::InfoDialogo::Tipo,
                       bool simNao) override {
        // Checked on each message, so a plain notice without Yes and No fails the test that caused
        // it.
        EXPECT_TRUE(simNao);
        textos.push_back(texto);
        titulos.push_back(titulo);
        // The text is stored before the answer is asked for, so `vez` counts from 1: the first
        // question sees 1, the second 2.
        return responder(static_cast<int>(textos.size()));
    }
};

// Members are built in this order: `s` comes from `t`, and `arquivo` lies in the folder of `t`'s
// database. Destruction runs in reverse, so the session goes before the `t` it was made from.
struct ConexaoServidor : ::testing::Test {
    test::SessaoTeste t;
    std::unique_ptr<SaleSession> s = t.NovaSessao();
    // Not owned: the session's ports hold the object, so this pointer is good only while they keep
    // these dialogs.
    DialogosServidor *d = nullptr;
    std::string arquivo = t.b.pasta() + "/retaguarda.fdb";

    ConexaoServidor() {
        auto dialogos = std::make_unique<DialogosServidor>();
        d = dialogos.get();
        s->portas().dialogos = std::move(dialogos);
        // Starts with `criarSeFaltar` false and no file on disk, so opening is refused until a
        // test configures it otherwise.
        t.b.modulo().Conexao_server = std::make_unique<platform::db::Conexao>(parametros(false));
    }
    // The back office as an embedded file; missing (refused) until it may be created.
    platform::db::ParametrosConexao parametros(bool existe) const {
        platform::db::ParametrosConexao p;
        p.banco = arquivo;
        p.usuario = "SYSDBA";
        p.criarSeFaltar = existe;
        p.gravacaoSincrona = false;
        return p;
    }
    platform::db::Conexao &servidor() { return *t.b.modulo().Conexao_server; }
};

TEST_F(ConexaoServidor, RecusadaPerguntaDeNovoEONaoDesiste) {
    struct Case {
        Pergunta pergunta;
        // Yes answers given before the first No. With 2, questions 1 and 2 get Yes and question 3
        // gets No, hence three texts: always one more than this number.
        int respostasSim;
    };
    for (const Case c :
         {Case{Pergunta::ComMensagem, 0}, Case{Pergunta::ComMensagem, 2}, Case{Pergunta::SemMensagem, 1}}) {
        SCOPED_TRACE(c.respostasSim);
        d->textos.clear();
        d->responder = [&](int vez) { return vez <= c.respostasSim; };
        EXPECT_FALSE(s->retaguarda.AbreBaseServidor(c.pergunta));
        ASSERT_EQ(d->textos.size(), static_cast<size_t>(c.respostasSim + 1));
        for (size_t i = 0; i < d->textos.size(); ++i) {
            EXPECT_EQ(d->titulos[i], "Erro");
            if (c.pergunta == Pergunta::SemMensagem) {
                EXPECT_EQ(d->textos[i],
                          "Não foi possível se conectar ao servidor!\rDeseja tentar outra vez?");
            } else {
                const std::string inicio = "Erro na conexão com o banco de dados do servidor!\rMensagem: ",
                                  fim = "\rDeseja tentar outra vez?";
                EXPECT_TRUE(d->textos[i].starts_with(inicio)) << d->textos[i];
                EXPECT_TRUE(d->textos[i].ends_with(fim));
                // Strictly longer than both fixed parts together, so an empty error message
                // between them would fail.
                EXPECT_GT(d->textos[i].size(), inicio.size() + fim.size()) << "the error's message";
            }
        }
        EXPECT_FALSE(s->modulo().ServidorConectado);
        EXPECT_FALSE(servidor().Aberta());
    }
}

TEST_F(ConexaoServidor, ServidorQueVoltaDuranteAPerguntaAbreEFicaMarcado) {
    d->responder = [&](int) {
        // Changes the same connection object while the question is open, so the retry that follows
        // the Yes creates the file and succeeds.
        servidor().Configurar(parametros(true));
        return true;
    };
    EXPECT_TRUE(s->retaguarda.AbreBaseServidor(Pergunta::ComMensagem));
    EXPECT_EQ(d->textos.size(), 1u);
    EXPECT_TRUE(s->modulo().ServidorConectado);
    EXPECT_TRUE(servidor().Aberta());

    // Closed after an import: still marked, and the next import or use opens it without asking.
    s->retaguarda.DesconectaBaseServidor();
    EXPECT_FALSE(servidor().Aberta());
    EXPECT_TRUE(s->modulo().ServidorConectado);
    EXPECT_TRUE(s->retaguarda.AbreBaseServidor(Pergunta::SemMensagem));
    EXPECT_TRUE(servidor().Aberta());
    s->retaguarda.DesconectaBaseServidor();
    // The connection was closed just above, so `BaseServidor` has to open it by itself before
    // returning it.
    EXPECT_TRUE(s->retaguarda.BaseServidor().Aberta());
    // Still the one question from the first opening; the dialogs count every call, so a question
    // at either reopening would make it 2.
    EXPECT_EQ(d->textos.size(), 1u);
}

TEST_F(ConexaoServidor, SemConexaoConfiguradaOErroEPerguntado) {
    // Leaves a null pointer, so `servidor()` must not be called in this test.
    t.b.modulo().Conexao_server.reset();
    EXPECT_FALSE(s->retaguarda.AbreBaseServidor(Pergunta::ComMensagem));
    // Stops the test here if nothing was asked, since `textos[0]` is read next.
    ASSERT_EQ(d->textos.size(), 1u);
    EXPECT_NE(d->textos[0].find("Banco de dados do servidor não configurado."), std::string::npos);
    // Unlike `AbreBaseServidor`, which asks and returns false, this call reports the absent
    // connection by throwing.
    EXPECT_THROW(s->retaguarda.BaseServidor(), platform::db::EBancoDados);
}

} // namespace
} // namespace zv::sale
