#include "BancoTeste.h"
#include "MariaDbServer.h"

#include "DriverTeste.h"

#include "app/EsquemaLocal.h"
#include "app/Inicializacao.h"
#include "app/Senha.h"
#include "app/Sequencias.h"
#include "platform/db/FirebirdEmbarcado.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zv::app;
using zv::platform::db::EBancoDados;
using zv::platform::db::Query;
using zv::test::BancoTeste;

using zv::test::linhaParametros;

TEST(Modulo, ParametrosVaziosRecebemUmaLinhaDeUnsEOCaixaUm) {
    BancoTeste b;
    ASSERT_TRUE(b.CriarModulo()) << (b.erros.empty() ? "" : b.erros.front());
    Query q(*b.conexao,
            "SELECT COUNT(*) AS N, MIN(COD_CAIXA) AS C, MIN(HAB_TEF) AS T, MIN(NFCE_PASTA_PDF) AS P, "
            "MIN(HABILITA_MESA) AS M, MIN(TEXTO_RODAPE) AS R FROM PARAMETROS");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.inteiro("N"), 1);
    EXPECT_EQ(q.inteiro("C"), 1);
    EXPECT_EQ(q.inteiro("T"), 1);
    // Texts that are no flags are no "1": a folder stays unset, a required text empty.
    EXPECT_TRUE(q.isNull("P"));
    EXPECT_EQ(q.texto("R"), "");
    EXPECT_EQ(q.inteiro("M"), 1);

    const auto &v = b.v();
    EXPECT_EQ(v.CodCaixa, 1);
    EXPECT_EQ(v.IdECF, "CX001");
    EXPECT_TRUE(v.BancoFirebird);
    // Every flag reads "no"; the numeric columns hold 1.
    EXPECT_FALSE(v.HabTEF);
    EXPECT_FALSE(v.BloqueiaEstoqueNegativo);
    EXPECT_FALSE(v.FechamentoAgruparVendedor);
    EXPECT_FALSE(v.WebAtivo);
    EXPECT_FALSE(v.AutorizaCancCupom);
    EXPECT_EQ(v.CaixaAutoLogin, 1);
    EXPECT_EQ(v.CasasDecimais, 3);
    EXPECT_EQ(v.SufixoDanfe, " TM-T20");
    EXPECT_EQ(v.DescAcres, "1");
    EXPECT_TRUE(v.EmailFechamento);
    EXPECT_EQ(b.contexto->principal.TipoImpressora, TImpressora::NaoFiscal);
    EXPECT_EQ(b.contexto->principal.GavetaImpressora, TGavetaImpressora::GavImpNaoFiscal);
    EXPECT_FALSE(b.contexto->principal.hab_touch);
    // The key on the till's number was made at this first start.
    EXPECT_TRUE(AtualizadorEsquema(*b.conexao).LerCatalogo().comChavePrimaria.count("PARAMETROS"));
}

TEST(Modulo, NulosDaPrimeiraLinhaViramUmEOsValoresVaoParaAsVariaveis) {
    BancoTeste b;
    b.Sql(linhaParametros(7, ", WEB, HAB_POSTO, CONFERE_CASA_DECIMAL, NFCE_PASTA_PDF",
                          ", 0, 0, 0, '/srv/pdf'"));
    b.Sql("UPDATE PARAMETROS SET HAB_TEF = 0, BLOCK_ESTQ_NEG = 0, TIPODANFENFCE = 7, CAIXA_ALOGIN = 0, "
          "IMPRESSORA_TIPO = 0, GAVETA_TIPO = 2, EMAIL_OP = '0'");
    b.Sql(linhaParametros(8));
    ASSERT_TRUE(b.CriarModulo());
    const auto &v = b.v();
    EXPECT_EQ(v.CodCaixa, 7);
    EXPECT_EQ(v.IdECF, "CX007");
    EXPECT_TRUE(v.HabTEF);
    EXPECT_TRUE(v.BloqueiaEstoqueNegativo);
    EXPECT_TRUE(v.WebAtivo);
    EXPECT_TRUE(v.HabPosto);
    EXPECT_EQ(v.CasasDecimais, 2);
    EXPECT_EQ(v.SufixoDanfe, ""); // 7 is no template
    EXPECT_EQ(v.CaixaAutoLogin, 0);
    EXPECT_FALSE(v.EmailFechamento);
    EXPECT_EQ(b.contexto->principal.TipoImpressora, TImpressora::SemImpressora);
    // 2 is no drawer kind: the initial one stays.
    EXPECT_EQ(b.contexto->principal.GavetaImpressora, TGavetaImpressora::SemGaveta);

    // Only the first row is repaired, and only its flags; set values stay. A host, a token or a folder
    // never set stays unset: "1" would be taken for a host to reach.
    Query q(*b.conexao, "SELECT COD_CAIXA, NFCE_TOKEN, NFCE_PASTA_PDF, QT_MESA, HOST_POSTO, BANCO_HOST, "
                        "HAB_TEF FROM PARAMETROS ORDER BY COD_CAIXA");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull("NFCE_TOKEN"));
    EXPECT_TRUE(q.isNull("HOST_POSTO"));
    EXPECT_TRUE(q.isNull("BANCO_HOST"));
    EXPECT_EQ(q.inteiro("HAB_TEF"), 0);
    EXPECT_EQ(q.texto("NFCE_PASTA_PDF"), "/srv/pdf");
    EXPECT_EQ(q.inteiro("QT_MESA"), 1);
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull("NFCE_TOKEN"));
    EXPECT_TRUE(q.isNull("QT_MESA"));
}

TEST(Modulo, FormasDePagamentoPorTipoEHabilitadasPeloCaixa) {
    struct Caso {
        const char *nome;
        std::vector<std::pair<const char *, int>> formas; // name, FORMAS.TIPO, in code order
        const char *formasPgto;
        std::vector<std::pair<std::string, int>> esperado; // name, forma_tipo, in id order
    };
    const Caso casos[] = {
        {"exemplo",
         {{"DINHEIRO", 0}, {"CHEQUE", 1}, {"VISA CREDITO", 2}},
         "101",
         {{"DINHEIRO", 0}, {"VISA CREDITO", 2}}},
        {"sem dinheiro",
         {{"DINHEIRO", 0}, {"CHEQUE", 1}, {"CREDITO", 2}, {"DEBITO", 3}},
         "0111",
         {{"CHEQUE", 1}, {"CREDITO", 2}, {"DEBITO", 3}}},
        {"convenio antes do crediario",
         {{"CREDIARIO", 4},
          {"CONVENIO", 9},
          {"VALE GAS", 8},
          {"PRESENTE", 7},
          {"OUTROS", 10},
          {"TIPO 11", 11}},
         "11111",
         {{"CONVENIO", 5}, {"CREDIARIO", 4}, {"VALE GAS", 8}, {"PRESENTE", 9}, {"OUTROS", 10}}},
        {"texto curto deixa as novas habilitadas",
         {{"DINHEIRO", 0}, {"PIX", 10}},
         "1",
         {{"DINHEIRO", 0}, {"PIX", 10}}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        BancoTeste b;
        b.Sql(linhaParametros(1));
        b.Sql(std::string("UPDATE PARAMETROS SET FORMAS_PGTO = '") + c.formasPgto + "'");
        int codigo = 0;
        for (const auto &[nome, tipo] : c.formas)
            b.Sql("INSERT INTO FORMAS (CODIGO, FORMA_PGTO, TIPO) VALUES ('" + std::to_string(++codigo) +
                  "', '" + nome + "', " + std::to_string(tipo) + ")");
        ASSERT_TRUE(b.CriarModulo());
        const auto &tb = b.modulo().tbForma_Pgto;
        ASSERT_EQ(tb.size(), c.esperado.size());
        for (size_t i = 0; i < tb.size(); ++i) {
            EXPECT_EQ(tb[i].id, static_cast<int>(i) + 1);
            EXPECT_EQ(tb[i].Nome, c.esperado[i].first);
            EXPECT_EQ(tb[i].forma_tipo, c.esperado[i].second);
        }
    }
}

TEST(Modulo, NomeDeFormaLongoContinuaAchadoPeloTipo) {
    BancoTeste b;
    b.Sql(linhaParametros(1));
    b.Sql(
        "INSERT INTO FORMAS (CODIGO, FORMA_PGTO, TIPO) VALUES ('1', 'CARTAO DE CREDITO PARCELADO LOJA', 2)");
    ASSERT_TRUE(b.CriarModulo());
    EXPECT_EQ(b.v().FormasCartaoCredito, std::vector<std::string>{"CARTAO DE CREDITO PARCELADO LOJA"});
    EXPECT_EQ(b.modulo().tbeFormaparaIntTipo("CARTAO DE CREDITO PARCELADO LOJA"), 2);
    EXPECT_EQ(b.modulo().tbeFormaparaIntTipo("DINHEIRO"), -1);
}

TEST(Modulo, ConsultasDeUmaColunaSoAceitamNomesDoEsquema) {
    BancoTeste b;
    b.Sql(linhaParametros(3));
    b.Sql("UPDATE PARAMETROS SET LOCKUM_APP = 1, NFCE_UF = 'SP'");
    ASSERT_TRUE(b.CriarModulo());
    auto &m = b.modulo();
    EXPECT_EQ(m.RetornaIntegerTabela("LOCKUM_APP", "PARAMETROS", "COD_CAIXA", 3), 1);
    EXPECT_EQ(m.RetornaIntegerTabela("lockum_app", "parametros", "cod_caixa", 3), 1);
    EXPECT_EQ(m.RetornaStringTabela("NFCE_UF", "PARAMETROS", "COD_CAIXA", 3), "SP");
    EXPECT_EQ(m.RetornaIntegerTabela("LOCKUM_APP", "PARAMETROS", "COD_CAIXA", 99), 0); // no such till
    EXPECT_EQ(m.RetornaStringTabela("NFCE_UF", "PARAMETROS", "COD_CAIXA", 99), "");
    EXPECT_EQ(m.RetornaIntegerTabela("QT_MESA", "PARAMETROS", "COD_CAIXA", 3), 1);
    EXPECT_EQ(m.RetornaCampoTabela("COD_CAIXA", "PARAMETROS").toInt(), 3);

    const char *ruins[][3] = {
        {"LOCKUM_APP FROM PARAMETROS; DELETE FROM ADM --", "PARAMETROS", "COD_CAIXA"},
        {"LOCKUM_APP", "PARAMETROS P", "COD_CAIXA"},
        {"LOCKUM_APP", "PARAMETROS", "COD_CAIXA = COD_CAIXA OR 1"},
        {"RDB$RELATION_NAME", "RDB$RELATIONS", "RDB$SYSTEM_FLAG"},
        {"NAO_EXISTE", "PARAMETROS", "COD_CAIXA"},
    };
    for (const auto &r : ruins) {
        SCOPED_TRACE(r[0]);
        EXPECT_THROW(m.RetornaIntegerTabela(r[0], r[1], r[2], 3), EBancoDados);
        EXPECT_THROW(m.RetornaStringTabela(r[0], r[1], r[2], 3), EBancoDados);
    }
    EXPECT_THROW(m.RetornaCampoTabela("INFO2 FROM ADM --", "PARAMETROS"), EBancoDados);
}

TEST(Modulo, ConfiguracaoDaLojaELinhasDeParametroConvivem) {
    BancoTeste b;
    b.Sql(linhaParametros(1));
    b.Sql("UPDATE PARAMETROS SET HAB_TEF = 0");
    // A typed parameter row written before the store's row: the store's settings still come from the
    // row without a parameter name.
    b.Sql("INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) VALUES (1000000, 'COLUNA_CONSULTA_PRODUTOS', "
          "'2', 'I')");
    b.Sql(
        "INSERT INTO CONFIG (CODIGO, SENHA_DESCONTO, DESCONTO_MAXIMO, TOTALIZADOR_SANGRIA, MUDA_QTDE, "
        "MUDA_TOTAL, "
        "USA_TEF_TECBAN, NOME_TOTALIZADOR_NF_RECEBIMENTO) VALUES (1, 1, 12.5, '03', 1, 0, 1, 'RECEBIMENTO')");
    ASSERT_TRUE(b.CriarModulo());
    const auto &v = b.v();
    EXPECT_EQ(v.SenhaDesconto, 1);
    EXPECT_DOUBLE_EQ(v.DescontoMaximo, 12.5);
    EXPECT_EQ(v.TotalizadorSangria, "03");
    EXPECT_EQ(v.NomeTotalizadorRecebimento, "RECEBIMENTO");
    EXPECT_TRUE(v.MudaQtde);
    EXPECT_FALSE(v.MudaTotal);
    EXPECT_TRUE(v.HabTEF);
    EXPECT_TRUE(v.UsaTefTecban);
}

TEST(Modulo, SupervisorPorSenhaVerificadaSoEntreAtivosDoNivel) {
    BancoTeste b;
    b.Sql(linhaParametros(1));
    // Older databases hold passwords in clear: the first start replaces them by hashes.
    b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, SITUACAO) VALUES (5, 'ANA', 'x''1', '4', 1)");
    b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, SITUACAO) VALUES (6, 'BIA', 'inativa', '4', 0)");
    b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (7, 'CAIO', '123', '1')");
    ASSERT_TRUE(b.CriarModulo());
    Query q(*b.conexao, "SELECT CODIGO, INFO2, INFO4, SITUACAO FROM ADM ORDER BY CODIGO");
    q.exec();
    while (q.next()) {
        EXPECT_TRUE(SenhaEmHash(q.texto("INFO2"))) << q.texto("INFO2");
        EXPECT_FALSE(q.isNull("INFO4"));
        EXPECT_FALSE(q.isNull("SITUACAO"));
    }
    auto &m = b.modulo();
    EXPECT_TRUE(m.GerenteLiberou("x'1", "4"));
    EXPECT_EQ(b.v().CodSupervisor, 5);
    b.v().CodSupervisor = 0;
    EXPECT_FALSE(m.GerenteLiberou("inativa", "4")); // inactive
    EXPECT_FALSE(m.GerenteLiberou("123", "4"));     // not a supervisor
    EXPECT_FALSE(m.GerenteLiberou("' OR '1'='1", "4"));
    EXPECT_EQ(b.v().CodSupervisor, 0);
}

// The start-up attaches the local database once: the schema update's connection, its work done, is the
// data module's.
TEST(Modulo, InicioAbreOBancoLocalUmaVezEAtualizaOEsquemaNela) {
    BancoTeste b({"-firebird"}, false);
    b.CopiarBancoModelo();
    b.Sql("ALTER TABLE CONFIG DROP USA_TEF_TECBAN");
    b.conexao->Fechar();
    ASSERT_EQ(IniciarModulos(*b.contexto), -1);
    EXPECT_TRUE(b.erros.empty()) << b.erros.front();
    auto &local = b.contexto->frmmodulo->Local();
    Query anexos(local, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0");
    anexos.exec();
    ASSERT_TRUE(anexos.next());
    EXPECT_EQ(anexos.value(0).toInt(), 1);
    EXPECT_EQ(b.contexto->FireDacFirebirdConnection->EntregarConexao(), nullptr);
    Query coluna(local, "SELECT USA_TEF_TECBAN FROM CONFIG");
    EXPECT_NO_THROW(coluna.exec());
}

// Each transaction of the embedded database costs synchronous page writes at start-up: on a database
// already up to date the schema check reads in one and the data module does all its work in another.
TEST(Modulo, InicioDeBancoEmDiaEmDuasTransacoes) {
    BancoTeste b({"-firebird"}, false);
    b.CopiarBancoModelo();
    auto transacao = [](zv::platform::db::Conexao &c) {
        Query q(c, "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
        q.exec();
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    const long long antes = transacao(*b.conexao);
    b.conexao->Fechar();
    ASSERT_EQ(IniciarModulos(*b.contexto), -1);
    EXPECT_TRUE(b.erros.empty()) << b.erros.front();
    // The reading of the number takes one of its own.
    EXPECT_EQ(transacao(b.contexto->frmmodulo->Local()) - antes - 1, 2);
    EXPECT_EQ(b.v().CodCaixa, 1);
}

TEST(Modulo, BancoLocalQueNaoAbreMostraAMensagemENadaMaisRoda) {
    BancoTeste b;
    b.contexto->settings.Gravar("BancoLocal", "Arquivo", "/proc/zorvana/DATPDV.FDB");
    EXPECT_FALSE(b.CriarModulo());
    ASSERT_EQ(b.erros.size(), 1u);
    EXPECT_EQ(b.erros[0].rfind("Zorvana: Não foi possível conectar ao banco de dados local!\n", 0), 0u)
        << b.erros[0];
    EXPECT_NE(b.erros[0].find("\n O sistema será finalizado!"), std::string::npos);
    EXPECT_EQ(b.modulo().Conexao_server, nullptr);
    EXPECT_EQ(b.Log().find("Não consegui conectar"), std::string::npos);
}

// A sale keeps its document files' paths under the data root: a root too long for them stops the start
// with the reason, before any database is opened.
TEST(Modulo, PastaDeDadosLongaDemaisEncerraOInicioComOMotivo) {
    BancoTeste b({"-firebird"}, false);
    b.CopiarBancoModelo();
    b.conexao->Fechar();
    // Counted in characters, as the columns count them: "ç" is one, though two bytes.
    std::string longa = "/tmp/";
    for (int i = 0; i < zv::app::kRaizDadosMaxima; ++i)
        longa += "ç";
    zv::test::ScopedEnv home("ZORVANA_HOME", longa);
    EXPECT_EQ(IniciarModulos(*b.contexto), 1);
    ASSERT_EQ(b.erros.size(), 1u);
    EXPECT_NE(b.erros[0].find("O caminho da pasta de dados tem 901 caracteres; o máximo é 896."),
              std::string::npos)
        << b.erros[0];
    EXPECT_EQ(b.contexto->frmmodulo, nullptr);
}

// The engine's lock folder on a disk without the room the till asks for (a full disk: its mapped lock files
// would kill the program at their next write): the start stops with the reason, before the database opens.
TEST(Modulo, PastaDeBloqueioSemEspacoEncerraOInicioComOMotivo) {
    BancoTeste b({"-firebird"}, false);
    b.CopiarBancoModelo();
    b.conexao->Fechar();
    const std::string bloqueio = zv::platform::db::PrepararFirebirdEmbarcado().pastaBloqueio;
    const auto livreMB = std::filesystem::space(bloqueio).available / (1024 * 1024);
    ASSERT_LT(livreMB, 1000000000u);
    b.contexto->settings.Gravar("BancoLocal", "EspacoMinimoMB", std::to_string(livreMB + 64));
    EXPECT_EQ(IniciarModulos(*b.contexto), 1);
    ASSERT_EQ(b.erros.size(), 1u);
    EXPECT_NE(b.erros[0].find("Disco cheio! A pasta de bloqueio do banco de dados (" + bloqueio + ") tem "),
              std::string::npos)
        << b.erros[0];
    EXPECT_NE(b.erros[0].find("o mínimo é " + std::to_string(livreMB + 64) + " MB"), std::string::npos);
    EXPECT_EQ(b.contexto->frmmodulo, nullptr);
    EXPECT_TRUE(b.contexto->Terminar);
    EXPECT_NE(b.Log().find("Disco cheio! A pasta de bloqueio"), std::string::npos);

    // With the room there, the same start goes on.
    b.erros.clear();
    b.contexto->Terminar = false;
    b.contexto->settings.Gravar("BancoLocal", "EspacoMinimoMB", "16");
    EXPECT_EQ(IniciarModulos(*b.contexto), -1);
    EXPECT_TRUE(b.erros.empty()) << b.erros[0];
    EXPECT_NE(b.contexto->frmmodulo, nullptr);
}

TEST(Modulo, RetaguardaInacessivelSoEscreveNoLog) {
    BancoTeste b;
    b.Sql(linhaParametros(1, ", BANCO_HOST, BANCO_CAMINHO_BASE, HOST_POSTO",
                          ", '127.0.0.1:1', 'retaguarda', 'posto'"));
    ASSERT_TRUE(b.CriarModulo());
    EXPECT_TRUE(b.erros.empty());
    EXPECT_NE(b.Log().find("] : Não consegui conectar na base do servidor. "), std::string::npos) << b.Log();
    EXPECT_FALSE(b.modulo().Conexao_server->Aberta());
    ASSERT_NE(b.modulo().conexao_posto, nullptr); // configured, opened on first use
    EXPECT_FALSE(b.modulo().conexao_posto->Aberta());
    EXPECT_EQ(b.modulo().conexao_posto->parametros().banco, "f_auto");
}

// A till with no back office named tries none: no connection, no driver, no error in the log.
TEST(Modulo, SemRetaguardaConfiguradaNaoTentaConectar) {
    for (const char *valores : {", '', ''", ", NULL, NULL", ", '  ', ''"}) {
        BancoTeste b;
        b.Sql(linhaParametros(1, ", BANCO_HOST, BANCO_CAMINHO_BASE", valores));
        ASSERT_TRUE(b.CriarModulo()) << valores;
        EXPECT_EQ(b.modulo().Conexao_server, nullptr) << valores;
        EXPECT_EQ(b.Log().find("Não consegui conectar na base do servidor"), std::string::npos) << b.Log();
        EXPECT_NE(b.Log().find("Base do servidor não configurada."), std::string::npos) << b.Log();
    }
}

TEST(Modulo, RetaguardaFirebirdPeloCaminhoComLetraDeUnidade) {
    BancoTeste b;
    // "c:\..." in any case is a Firebird file; under the data root here, opened embedded.
    {
        zv::platform::db::ParametrosConexao p;
        p.banco = b.pasta() + "/Server/RETAGUARDA.FDB";
        p.usuario = "SYSDBA";
        p.criarSeFaltar = true;
        p.gravacaoSincrona = false;
        zv::platform::db::Conexao c(p);
        c.Abrir();
    }
    b.Sql(linhaParametros(1, ", BANCO_HOST, BANCO_CAMINHO_BASE",
                          ", '', 'c:\\Zorvanatec\\Server\\RETAGUARDA.FDB'"));
    ASSERT_TRUE(b.CriarModulo());
    ASSERT_TRUE(b.modulo().Conexao_server->Aberta()) << b.Log();
    EXPECT_EQ(b.modulo().Conexao_server->dialeto(), zv::platform::db::Dialeto::Firebird);
}

// The settings row kept from one sale's reading to the next answers what the table holds: after a change
// by another program, after the till's own counter writes (committed or rolled back), and after a change
// that lands between a reading and the till's own write.
TEST(ParametrosLidos, CopiaGuardadaSegueOQueATabelaTem) {
    BancoTeste b;
    b.Sql(linhaParametros(1, ", NFCE_UF, NFCE_NUMERO", ", 'MG', 10"));
    ASSERT_TRUE(b.CriarModulo());
    auto &m = b.modulo();
    const auto leitura = [&m](const char *coluna) {
        const Tfrmmodulo::LeituraUnicaParametros uma(m);
        return m.RetornaStringTabela(coluna, "PARAMETROS", "COD_CAIXA", 1);
    };
    const auto outroPrograma = [&b](const std::string &uf) {
        b.Sql("UPDATE PARAMETROS SET NFCE_UF = '" + uf + "' WHERE COD_CAIXA = 1");
    };
    const auto contador = [&m](int numero, bool confirmar) {
        zv::platform::db::Transaction t(m.Local());
        const long long linhas = m.EscreveContadoresParametros(
            m.Local(), 1, "NFCE_NUMERO = :PROXIMO", "NFCE_NUMERO <= :NUMERO",
            [numero](Query &q) { q.bind(":PROXIMO", numero + 1).bind(":NUMERO", numero); });
        if (confirmar)
            t.commit();
        return linhas;
    };

    EXPECT_EQ(leitura("NFCE_UF"), "MG");
    outroPrograma("SP");
    EXPECT_EQ(leitura("NFCE_UF"), "SP");

    EXPECT_EQ(contador(10, true), 1);
    EXPECT_EQ(leitura("NFCE_UF"), "SP");
    EXPECT_EQ(leitura("NFCE_NUMERO"), "11"); // the counter itself is always read from the table
    outroPrograma("RJ");
    EXPECT_EQ(leitura("NFCE_UF"), "RJ");

    outroPrograma("PR"); // between the reading and the till's write
    EXPECT_EQ(contador(11, true), 1);
    EXPECT_EQ(leitura("NFCE_UF"), "PR");
    EXPECT_EQ(leitura("NFCE_NUMERO"), "12");

    EXPECT_EQ(contador(12, false), 1); // rolled back
    EXPECT_EQ(leitura("NFCE_NUMERO"), "12");
    outroPrograma("BA");
    EXPECT_EQ(leitura("NFCE_UF"), "BA");

    EXPECT_EQ(contador(5, true), 0); // the condition holds no more: nothing written
    EXPECT_EQ(leitura("NFCE_NUMERO"), "12");
    outroPrograma("GO");
    EXPECT_EQ(leitura("NFCE_UF"), "GO");
}

// The NFC-e numbering moves past a number a note took, from an empty setting too, and never backwards;
// the same through the data module (whose copy then answers the other columns) as without it.
TEST(ParametrosLidos, NumeroDaNFCeSoAvanca) {
    struct Caso {
        const char *inicial;
        const char *depois;
    };
    const Caso casos[] = {{"NULL", "6"}, {"3", "6"}, {"5", "6"}, {"9", "9"}};
    for (const bool peloModulo : {false, true})
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(c.inicial) + (peloModulo ? " pelo modulo" : ""));
            BancoTeste b;
            b.Sql(linhaParametros(1, ", NFCE_UF, NFCE_NUMERO", std::string(", 'MG', ") + c.inicial));
            ASSERT_TRUE(b.CriarModulo());
            auto &m = b.modulo();
            const auto leitura = [&m](const char *coluna) {
                const Tfrmmodulo::LeituraUnicaParametros uma(m);
                return m.RetornaStringTabela(coluna, "PARAMETROS", "COD_CAIXA", 1);
            };
            EXPECT_EQ(leitura("NFCE_UF"), "MG");
            zv::platform::db::Transaction t(m.Local());
            AvancaNumeroNFCe(m.Local(), 1, 5, peloModulo ? &m : nullptr);
            t.commit();
            EXPECT_EQ(leitura("NFCE_NUMERO"), c.depois);
            b.Sql("UPDATE PARAMETROS SET NFCE_UF = 'SP' WHERE COD_CAIXA = 1");
            EXPECT_EQ(leitura("NFCE_UF"), "SP");
        }
}

class ModuloMariaDb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        servidor_ = new zv::test::MariaDbServer;
        if (servidor_->Iniciar(erro_))
            servidor_->Sql(
                "CREATE DATABASE retaguarda; CREATE USER 'zorvana_web'@'%' IDENTIFIED BY 'Gral@50317264'; "
                "GRANT ALL ON retaguarda.* TO 'zorvana_web'@'%';");
    }
    static void TearDownTestSuite() {
        delete servidor_;
        servidor_ = nullptr;
    }
    static inline zv::test::MariaDbServer *servidor_ = nullptr;
    static inline std::string erro_;
};

TEST_F(ModuloMariaDb, RetaguardaMySqlAbreComAContaPadrao) {
    ASSERT_TRUE(erro_.empty()) << erro_;
    BancoTeste b;
    b.Sql(linhaParametros(1, ", BANCO_HOST, BANCO_CAMINHO_BASE",
                          ", '127.0.0.1:" + std::to_string(servidor_->porta()) + "', 'retaguarda'"));
    ASSERT_TRUE(b.CriarModulo());
    ASSERT_TRUE(b.modulo().Conexao_server->Aberta()) << b.Log();
    EXPECT_EQ(b.modulo().Conexao_server->dialeto(), zv::platform::db::Dialeto::MySql);
    EXPECT_EQ(b.Log().find("Não consegui conectar na base do servidor"), std::string::npos);
}

TEST_F(ModuloMariaDb, CodificaDaOProximoCodigoDaRetaguardaEGuardaOSeguinte) {
    ASSERT_TRUE(erro_.empty()) << erro_;
    BancoTeste b;
    b.Sql(linhaParametros(1, ", BANCO_HOST, BANCO_CAMINHO_BASE",
                          ", '127.0.0.1:" + std::to_string(servidor_->porta()) + "', 'retaguarda'"));
    ASSERT_TRUE(b.CriarModulo());
    auto &servidor = *b.modulo().Conexao_server;
    ASSERT_TRUE(servidor.Aberta());
    servidor.Executar("DROP TABLE IF EXISTS c000000");
    servidor.Executar("CREATE TABLE c000000 (codigo VARCHAR(6) PRIMARY KEY, sequencia INT)");
    servidor.Executar("INSERT INTO c000000 VALUES ('000044', 7), ('000042', 0)");
    zv::test::DriverTeste driver;
    driver.respostas = {true};

    EXPECT_EQ(codifica(*b.contexto, "000044", 8), "00000007");
    EXPECT_EQ(codifica(*b.contexto, "000044", 8), "00000008");
    EXPECT_EQ(codifica(*b.contexto, "000042", 6), "000001");
    EXPECT_EQ(codifica(*b.contexto, "000099", 6), "");
    ASSERT_EQ(driver.vistos.size(), 1u);
    EXPECT_NE(driver.vistos[0].texto.find("Código de sequência não encontrado"), std::string::npos);

    Query q(servidor, "SELECT codigo, sequencia FROM c000000 ORDER BY codigo");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.inteiro("sequencia"), 2);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.inteiro("sequencia"), 9);
}

// The issuer comes from EMITENTE; without a row the variables keep what they held.
TEST(Modulo, DadosDoEmitenteDaPrimeiraLinhaOuNadaMuda) {
    BancoTeste b;
    ASSERT_TRUE(b.CriarModulo()) << (b.erros.empty() ? "" : b.erros.front());
    auto &v = b.v();
    v.EmitenteCNPJ = "anterior";
    v.EmitenteNome = "ANTERIOR";
    EXPECT_FALSE(b.modulo().CarregaDadosEmitente());
    EXPECT_EQ(v.EmitenteCNPJ, "anterior");
    EXPECT_EQ(v.EmitenteNome, "ANTERIOR");

    b.Sql(
        "INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, CEP, TELEFONE, CNPJ, IE, CNAE, IM) VALUES "
        "('000001', 1, 'MERCADO TESTE LTDA', 'MERCADO TESTE', '01310-100', '(11) 3333-4444', "
        "'11222333000181', '110042490114', '4711302', '123456')");
    ASSERT_TRUE(b.modulo().CarregaDadosEmitente());
    EXPECT_EQ(v.EmitenteNome, "MERCADO TESTE LTDA");
    EXPECT_EQ(v.EmitenteFantasia, "MERCADO TESTE");
    EXPECT_EQ(v.EmitenteCEP, "01310-100");
    EXPECT_EQ(v.EmitenteTelefone, "(11) 3333-4444");
    EXPECT_EQ(v.EmitenteCNPJ, "11222333000181");
    EXPECT_EQ(v.EmitenteIE, "110042490114");
    EXPECT_EQ(v.EmitenteCNAE, "4711302");
    EXPECT_EQ(v.EmitenteIM, "123456");
}

// The note's issuer columns are read once and kept until the issuer is loaded again: a change of the row
// reaches the next note only through CarregaDadosEmitente.
TEST(Modulo, EmitenteDaNotaLidoUmaVezAteOEmitenteSerCarregadoDeNovo) {
    BancoTeste b;
    ASSERT_TRUE(b.CriarModulo()) << (b.erros.empty() ? "" : b.erros.front());
    b.Sql("INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, CNPJ, UF, COD_MUNICIPIO_IBGE, ENDERECO, "
          "ENDERECO_NUMERO, COMPLEMENTO, BAIRRO, CIDADE, CRT, PIS, COFINS, CSTPIS, CSTCOFINS) VALUES "
          "('000001', "
          "1, 'MERCADO TESTE LTDA', '11222333000181', 'SP', '3550308', 'AVENIDA PAULISTA', '1000', 'LOJA 2', "
          "'BELA VISTA', 'SAO PAULO', '1', 1.65, 7.6, 1, 1)");
    const auto &lido = b.modulo().DadosEmitenteNota();
    EXPECT_EQ(lido.UF, "SP");
    EXPECT_EQ(lido.CodMunicipioIBGE, "3550308");
    EXPECT_EQ(lido.Endereco, "AVENIDA PAULISTA");
    EXPECT_EQ(lido.EnderecoNumero, "1000");
    EXPECT_EQ(lido.Complemento, "LOJA 2");
    EXPECT_EQ(lido.Bairro, "BELA VISTA");
    EXPECT_EQ(lido.Cidade, "SAO PAULO");
    EXPECT_EQ(lido.CRT, "1");
    EXPECT_DOUBLE_EQ(lido.PIS, 1.65);
    EXPECT_DOUBLE_EQ(lido.COFINS, 7.6);
    EXPECT_EQ(lido.CSTPIS, 1);
    EXPECT_EQ(lido.CSTCOFINS, 1);

    b.Sql("UPDATE EMITENTE SET ENDERECO = 'RUA AUGUSTA', PIS = 0.65");
    EXPECT_EQ(b.modulo().DadosEmitenteNota().Endereco, "AVENIDA PAULISTA");
    ASSERT_TRUE(b.modulo().CarregaDadosEmitente());
    EXPECT_EQ(b.modulo().DadosEmitenteNota().Endereco, "RUA AUGUSTA");
    EXPECT_DOUBLE_EQ(b.modulo().DadosEmitenteNota().PIS, 0.65);
}
