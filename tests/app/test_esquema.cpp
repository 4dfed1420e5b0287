#include "app/AtualizadorEsquema.h"
#include "app/EsquemaLocal.h"
#include "app/LinhaComando.h"
#include "app/frmPrincipal.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"
#include "platform/os/CodePage.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace zv::app;
using namespace zv::platform::db;
using zv::test::ScopedEnv;
using zv::test::TempDir;

namespace {

std::string lerArquivo(const std::string &caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

std::unique_ptr<Conexao> bancoVazio(const TempDir &dir) {
    zv::platform::os::Settings settings(dir / "zorvana.ini");
    settings.Gravar("BancoLocal", "Arquivo", dir / "DATPDV.FDB");
    settings.Gravar("BancoLocal", "GravacaoSincrona", "0"); // a throw-away database: no disk syncs
    return FabricaConexoes(settings).AbrirLocal(true);
}

int rodarPrograma(const std::vector<std::string> &args, const std::string &home) {
    ScopedEnv env("ZORVANA_HOME", home);
    std::vector<std::string> a = {ZV_ZORVANA_BIN};
    a.insert(a.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, ZV_ZORVANA_BIN, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(EsquemaLocal, DeclaraAs37TabelasComSuasColunasChavesEReferencias) {
    const auto tabelas = TabelasLocais();
    ASSERT_EQ(tabelas.size(), 37u);
    EXPECT_STREQ(tabelas.front().nome, "ADM");
    EXPECT_STREQ(tabelas.back().nome, "VENDEDORES");

    size_t colunas = 0;
    std::set<std::string> geradas;
    for (const auto &t : tabelas) {
        SCOPED_TRACE(t.nome);
        std::set<std::string> nomes;
        for (const auto &c : t.colunas) {
            EXPECT_TRUE(nomes.insert(c.nome).second) << "coluna repetida " << c.nome;
            EXPECT_LE(std::string(c.nome).size(), 31u);
            if (c.gerada())
                geradas.insert(std::string(t.nome) + "." + c.nome);
        }
        colunas += t.colunas.size();
        // Every table but the settings table carries its primary key in the declaration.
        EXPECT_EQ(t.chave() == nullptr, std::string(t.nome) == "PARAMETROS");
    }
    // and ADM.SENHA_MD5, the peer's form of the password, the fuel panel's POSTO_ABASTECIMENTO,
    // SEQUENCIA.OS, the DAV numbers' counter, and the document and consumer kept with the open coupon
    // (CUPOM_TEMP.DOC_*, DEST_*), the receipt's identification and the vehicle kept with it
    // (CUPOM_TEMP.CONSUMIDOR_*, INFORMA_PLACA, PLACA, KM, MOTORISTA), the coupon's own discount and surcharge
    // kept with it, the back office's document it sells (IMPORTADO_*) and its note's registered
    // cancellation (CUPOM_TEMP.DOC_CANCELAMENTO), and the back office's document the till is claiming
    // (PARAMETROS.RESERVA_*, with the orders of a table sold), and the order program's order a coupon
    // sells (CUPOM.PEDIDO_MODULO, CUPOM_TEMP.PEDIDO_MODULO), and the rest of the open coupon and of its items
    // (CUPOM_TEMP.DADOS, CUPOM_ITEM_TEMP.NUMABAST and DADOS), and the sale that redeemed an exchange voucher
    // (TROCA.CUPOM_RESGATE), and the instance that opened the coupon (CUPOM_TEMP.INSTANCIA), and the
    // coupon that must not be sold (CUPOM_TEMP.SEM_RESERVA), and the receipt-only instance's claim
    // (PARAMETROS.RESERVA_NF_*), and the quantity of a sold line its exchanges took back
    // (CUPOM_ITEM.QTDE_TROCADA)
    EXPECT_EQ(colunas,
              658u + 1u + 15u + 1u + 7u + 12u + 7u + 2u + 7u + 1u + 5u + 2u + 3u + 1u + 1u + 1u + 5u + 1u);
    EXPECT_EQ(geradas, (std::set<std::string>{"ENCERRANTES.ID", "FECHAMENTOS.ID", "NAO_FISCAL.ID",
                                              "TABELA_PRECO.CODIGO"}));
    EXPECT_EQ(ReferenciasLocais().size(), 8u);
    for (const auto &r : ReferenciasLocais())
        EXPECT_LE(AtualizadorEsquema::NomeChaveEstrangeira(r).size(), 31u);

    // A few hand-picked columns.
    struct Caso {
        const char *tabela;
        const char *coluna;
        TipoColuna tipo;
        int tamanho, escala;
        bool obrigatoria;
    };
    const Caso casos[] = {
        {"ADM", "INFO2", TipoColuna::Texto, 150, 0, false},
        {"CUPOM", "OFFLINE", TipoColuna::Inteiro, 0, 0, false},
        {"CUPOM", "COD_CLIENTE", TipoColuna::Inteiro, 0, 0, false},
        {"CUPOM_CONSUMIDOR", "CODIGO", TipoColuna::Texto, 50, 0, true},
        {"CUPOM_ITEM", "QTDE", TipoColuna::Numerico, 15, 4, true},
        {"ESTOQUE", "PRECO_VENDA", TipoColuna::Numerico, 15, 3, false},
        {"ESTOQUE", "FOTO", TipoColuna::Blob, 0, 0, false},
        {"EMITENTE", "IPI", TipoColuna::Numerico, 5, 2, false},
        {"FECHAMENTOS", "F_DINHEIRO", TipoColuna::Real, 0, 0, false},
        {"CUPOM_TEMP", "HORA", TipoColuna::Hora, 0, 0, true},
        {"CONFIG", "NOME_TOTALIZADOR_NF_RECEBIMENTO", TipoColuna::Texto, 19, 0, false},
        {"PARAMETROS", "FORMAS_PGTO", TipoColuna::Texto, 30, 0, true},
        {"PARAMETROS", "SAT_AC", TipoColuna::Texto, 500, 0, false},
        {"encerrantes", "litros", TipoColuna::Numerico, 15, 3, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.tabela) + "." + c.coluna);
        const auto *t = TabelaLocal(c.tabela);
        ASSERT_NE(t, nullptr);
        const auto *col = t->coluna(c.coluna);
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->tipo, c.tipo);
        EXPECT_EQ(col->tamanho, c.tamanho);
        EXPECT_EQ(col->escala, c.escala);
        EXPECT_EQ(col->obrigatoria(), c.obrigatoria);
    }
    EXPECT_TRUE(ColunaLocalConhecida("parametros", "LOCKUM_APP"));
    EXPECT_FALSE(ColunaLocalConhecida("PARAMETROS", "LOCKUM_APP FROM ADM --"));
    EXPECT_FALSE(ColunaLocalConhecida("RDB$RELATIONS", "RDB$RELATION_NAME"));
}

TEST(EsquemaLocal, ScriptDoSqlServerConfereComOArquivoDeReferencia) {
    const std::string esperado = lerArquivo(ZV_TEST_DATA "/esquema-sqlserver.sql");
    const std::string gerado = AtualizadorEsquema::ScriptCompleto(Dialeto::SqlServer);
    if (gerado != esperado)
        std::ofstream(testing::TempDir() + "esquema-sqlserver.sql") << gerado;
    EXPECT_EQ(gerado, esperado) << "gerado em " << testing::TempDir() << "esquema-sqlserver.sql";
}

// The SQL Server start's column changes never make a column narrower than the schema declares (a
// NAO_FISCAL.CODIGO cut back to 20 characters could not hold the coupon keys written into it).
TEST(EsquemaLocal, AjustesDoSqlServerNaoEstreitamColunas) {
    const std::regex alter(R"(ALTER TABLE (\w+) ALTER COLUMN (\w+) VARCHAR\((\d+)\))", std::regex::icase);
    int alteradas = 0;
    for (const char *sql : AjustesProtegidosSqlServer()) {
        std::cmatch m;
        if (!std::regex_search(sql, m, alter))
            continue;
        SCOPED_TRACE(sql);
        const auto *tabela = TabelaLocal(m[1].str());
        ASSERT_NE(tabela, nullptr);
        const auto *coluna = tabela->coluna(m[2].str());
        ASSERT_NE(coluna, nullptr);
        EXPECT_EQ(std::stoi(m[3].str()), coluna->tamanho);
        ++alteradas;
    }
    EXPECT_GE(alteradas, 1);
}

TEST(EsquemaLocal, PlanoAcrescentaSoOQueFalta) {
    CatalogoBanco cat;
    for (const auto &t : TabelasLocais()) {
        for (const auto &c : t.colunas)
            cat.colunas[t.nome].insert(c.nome);
        if (t.chave())
            cat.comChavePrimaria.insert(t.nome);
    }
    for (const auto &r : ReferenciasLocais())
        cat.chavesEstrangeiras.insert({r.tabela, r.coluna});
    cat.colunas["ENCERRANTES"] = {"ID",        "DATA",  "HORA",   "BICO",        "HEXA",    "ENC_INICIAL",
                                  "ENC_FINAL", "REAIS", "LITROS", "COMBUSTIVEL", "OPERADOR"};
    EXPECT_TRUE(AtualizadorEsquema::Planejar(cat, Dialeto::SqlServer).empty());

    cat.colunas["CUPOM"].erase("NUMABAST");
    cat.colunas.erase("TROCA");
    cat.comChavePrimaria.erase("TROCA");
    cat.chavesEstrangeiras.erase({"CUPOM_ITEM", "COD_CUPOM"});
    const auto plano = AtualizadorEsquema::Planejar(cat, Dialeto::SqlServer);
    ASSERT_EQ(plano.size(), 3u);
    EXPECT_EQ(plano[0].rfind("CREATE TABLE TROCA (CODIGO INT NOT NULL, ", 0), 0u) << plano[0];
    // Added to a table with rows: accepts NULL whatever the declaration says.
    EXPECT_EQ(plano[1], "ALTER TABLE CUPOM ADD NUMABAST INT");
    EXPECT_EQ(plano[2],
              "ALTER TABLE CUPOM_ITEM ADD CONSTRAINT FK_CUPOM_ITEM_COD_CUPOM FOREIGN KEY (COD_CUPOM) "
              "REFERENCES CUPOM (CODIGO)");
}

TEST(AtualizadorEsquema, BancoVazioRecebeTodasAsTabelasColunasChavesEReferencias) {
    TempDir dir;
    auto c = bancoVazio(dir);
    AtualizadorEsquema atualizador(*c);
    EXPECT_EQ(atualizador.Atualizar().size(), 37u + 8u);

    const auto cat = atualizador.LerCatalogo();
    EXPECT_EQ(cat.colunas.size(), 37u);
    for (const auto &t : TabelasLocais()) {
        SCOPED_TRACE(t.nome);
        ASSERT_TRUE(cat.temTabela(t.nome));
        EXPECT_EQ(cat.colunas.at(t.nome).size(), t.colunas.size());
        EXPECT_EQ(cat.comChavePrimaria.count(t.nome) == 1, t.chave() != nullptr);
    }
    EXPECT_EQ(cat.chavesEstrangeiras.size(), 8u);
    EXPECT_TRUE(atualizador.Atualizar().empty()); // nothing left to do

    // Identity keys fill themselves; references hold.
    Query(*c, "INSERT INTO NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, DENOMINACAO, HORA) "
              "VALUES ('1', 'CX001', CURRENT_TIMESTAMP, '01', 'SANGRIA', 10.5, 'SA', CURRENT_TIME)")
        .exec();
    Query q(*c, "SELECT ID FROM NAO_FISCAL");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.inteiro("ID"), 1);
    EXPECT_THROW(Query(*c,
                       "INSERT INTO CUPOM_ITEM (CODIGO, ITEM, UNIDADE, QTDE, VALOR_UNITARIO, VALOR_SUBTOTAL, "
                       "VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, COD_TOTALIZADOR, "
                       "CANCELADO, COD_CUPOM) VALUES ('X', 1, 'UN', 1, 1, 1, 0, 0, 1, '000', 0, 'F1', 0, "
                       "'SEM-CUPOM')")
                     .exec(),
                 EBancoDados);

    // The settings table is keyed by the till's number once, at start-up.
    EXPECT_TRUE(AtualizadorEsquema::ChavearParametros(*c));
    EXPECT_FALSE(AtualizadorEsquema::ChavearParametros(*c));
    EXPECT_TRUE(atualizador.LerCatalogo().comChavePrimaria.count("PARAMETROS"));
}

TEST(AtualizadorEsquema, IndicesDeBuscaEContadorDeReferencias) {
    TempDir dir;
    auto c = bancoVazio(dir);
    AtualizadorEsquema atualizador(*c);
    atualizador.Atualizar();
    EXPECT_TRUE(atualizador.CriarApoiosDeBusca().empty()); // made with the schema, once
    for (const auto &i : IndicesLocais()) {
        SCOPED_TRACE(i.nome);
        zv::platform::db::Query q(*c,
                                  "SELECT S.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS S JOIN RDB$INDICES I ON "
                                  "I.RDB$INDEX_NAME = S.RDB$INDEX_NAME WHERE I.RDB$INDEX_NAME = :N AND "
                                  "I.RDB$RELATION_NAME = :T");
        q.bind(":N", i.nome).bind(":T", i.tabela).exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString().trimmed().toStdString(), i.coluna);
    }
    auto contador = [&] {
        zv::platform::db::Query q(*c, "SELECT GEN_ID(GEN_ESTOQUE_REFERENCIA, 0) FROM RDB$DATABASE");
        q.exec();
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    auto sql = [&](const char *texto) { zv::platform::db::Query(*c, texto).exec(); };
    // Each statement here commits on its own: a reference change moves the counter, and its commit once
    // more.
    const long long antes = contador();
    sql("INSERT INTO ESTOQUE (CODIGO, NOME, REFERENCIA, SITUACAO, IAT, IPPT, FCP_PERCENT, SEM_GTIN) "
        "VALUES ('1', 'A', 'R1', 0, 'A', 'T', 0, 0)");
    EXPECT_EQ(contador(), antes + 2);
    // Price and stock changes leave the references as they were: the counter stands still.
    sql("UPDATE ESTOQUE SET PRECO_VENDA = 2, ESTOQUE = 5 WHERE CODIGO = '1'");
    EXPECT_EQ(contador(), antes + 2);
    sql("UPDATE ESTOQUE SET SITUACAO = 1 WHERE CODIGO = '1'");
    sql("UPDATE ESTOQUE SET REFERENCIA = NULL WHERE CODIGO = '1'");
    sql("DELETE FROM ESTOQUE");
    EXPECT_EQ(contador(), antes + 8);

    // The references brought into sale, in upper case, gathered under the counter's value their commit
    // left (each reference ending its line); a rolled-back change leaves no row.
    auto novas = [&] {
        std::vector<std::pair<long long, std::string>> r;
        zv::platform::db::Query q(*c, "SELECT ID, REFERENCIAS FROM ESTOQUE_REFERENCIA_NOVA ORDER BY ID");
        q.exec();
        while (q.next())
            r.emplace_back(q.value(0).toLongLong(), q.value(1).toByteArray().toStdString());
        return r;
    };
    {
        zv::platform::db::Transaction t(*c);
        sql("INSERT INTO ESTOQUE (CODIGO, NOME, REFERENCIA, SITUACAO, IAT, IPPT, FCP_PERCENT, SEM_GTIN) "
            "VALUES ('2', 'B', 'fora', 0, 'A', 'T', 0, 0)");
    }
    sql("INSERT INTO ESTOQUE (CODIGO, NOME, REFERENCIA, SITUACAO, IAT, IPPT, FCP_PERCENT, SEM_GTIN) "
        "VALUES ('3', 'C', 'ref-3', 1, 'A', 'T', 0, 0)");
    sql("UPDATE ESTOQUE SET SITUACAO = 0 WHERE CODIGO = '3'");
    const auto linhas = novas();
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].second, "R1\n");
    EXPECT_EQ(linhas[1].second, "REF-3\n");
    EXPECT_GT(linhas[1].first, linhas[0].first);
    EXPECT_EQ(linhas[1].first, contador());
    // The references of one commit share its row.
    sql("EXECUTE BLOCK AS BEGIN INSERT INTO ESTOQUE (CODIGO, NOME, REFERENCIA, SITUACAO, IAT, IPPT, "
        "FCP_PERCENT, SEM_GTIN) VALUES ('5', 'E', 'r5', 0, 'A', 'T', 0, 0); UPDATE ESTOQUE SET REFERENCIA = "
        "'r6' WHERE CODIGO = '5'; END");
    const auto juntas = novas();
    ASSERT_EQ(juntas.size(), 3u);
    EXPECT_TRUE(juntas[2].second == "R5\nR6\n" || juntas[2].second == "R6\nR5\n") << juntas[2].second;
    EXPECT_GT(juntas[2].first, linhas[1].first);
    // A large commit's references fill rows of up to 4,000 characters, none lost where a row ends.
    sql("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1500) DO BEGIN I = I + 1; INSERT INTO "
        "ESTOQUE (CODIGO, NOME, REFERENCIA, SITUACAO, IAT, IPPT, FCP_PERCENT, SEM_GTIN) VALUES ('G' || :I, "
        "'G', 'grande-' || :I, 0, 'A', 'T', 0, 0); END END");
    std::set<std::string> grandes;
    size_t linhasGrandes = 0;
    for (const auto &[id, texto] : novas()) {
        if (id != contador())
            continue;
        ++linhasGrandes;
        EXPECT_LE(texto.size(), 4000u);
        for (const auto &ref : QString::fromStdString(texto).split('\n', Qt::SkipEmptyParts))
            grandes.insert(ref.toStdString());
    }
    EXPECT_GT(linhasGrandes, 1u);
    EXPECT_EQ(grandes.size(), 1500u);
    EXPECT_TRUE(grandes.count("GRANDE-1") && grandes.count("GRANDE-1500"));
    sql("DELETE FROM ESTOQUE");

    // A database whose counter predates the table of new references gets the table and both triggers;
    // one whose table predates the commit's gathering gets the column and the commit's trigger.
    c->ExecutarDefinicao("CREATE OR ALTER TRIGGER TG_ESTOQUE_REFERENCIA FOR ESTOQUE AFTER INSERT AS "
                         "DECLARE VARIABLE N BIGINT; BEGIN N = GEN_ID(GEN_ESTOQUE_REFERENCIA, 1); END");
    c->ExecutarDefinicao("CREATE OR ALTER TRIGGER TG_REFERENCIAS_COMMIT ON TRANSACTION COMMIT AS DECLARE "
                         "VARIABLE N BIGINT; BEGIN N = GEN_ID(GEN_ESTOQUE_REFERENCIA, 1); END");
    c->ExecutarDefinicao("DROP TABLE ESTOQUE_REFERENCIA_NOVA");
    EXPECT_EQ(atualizador.CriarApoiosDeBusca().size(), 3u);
    sql("INSERT INTO ESTOQUE (CODIGO, NOME, REFERENCIA, SITUACAO, IAT, IPPT, FCP_PERCENT, SEM_GTIN) "
        "VALUES ('4', 'D', 'r4', 0, 'A', 'T', 0, 0)");
    ASSERT_EQ(novas().size(), 1u);
    EXPECT_EQ(novas()[0].second, "R4\n");

    c->ExecutarDefinicao("CREATE OR ALTER TRIGGER TG_REFERENCIAS_COMMIT ON TRANSACTION COMMIT AS DECLARE "
                         "VARIABLE N BIGINT; BEGIN N = GEN_ID(GEN_ESTOQUE_REFERENCIA, 1); END");
    c->ExecutarDefinicao("ALTER TABLE ESTOQUE_REFERENCIA_NOVA DROP REFERENCIAS");
    EXPECT_EQ(atualizador.CriarApoiosDeBusca().size(), 2u);
    EXPECT_TRUE(atualizador.CriarApoiosDeBusca().empty());
    sql("INSERT INTO ESTOQUE (CODIGO, NOME, REFERENCIA, SITUACAO, IAT, IPPT, FCP_PERCENT, SEM_GTIN) "
        "VALUES ('6', 'F', 'r7', 0, 'A', 'T', 0, 0)");
    ASSERT_EQ(novas().size(), 2u);
    EXPECT_EQ(novas()[1].second, "R7\n");
}

// The start-up's check of a database already up to date reads in one transaction and writes nothing;
// changes of references older than a month go with the check that finds them, the others stay.
TEST(AtualizadorEsquema, BancoEmDiaCustaUmaTransacaoEReferenciasDeMaisDeUmMesSaem) {
    TempDir dir;
    auto c = bancoVazio(dir);
    AtualizadorEsquema(*c).Atualizar();
    auto transacao = [&] {
        Query q(*c, "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
        q.exec();
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    auto restantes = [&] {
        std::vector<std::string> r;
        Query q(*c, "SELECT REFERENCIA FROM ESTOQUE_REFERENCIA_NOVA ORDER BY REFERENCIA");
        q.exec();
        while (q.next())
            r.push_back(q.texto("REFERENCIA"));
        return r;
    };
    struct Caso {
        const char *nome;
        std::vector<int> idadesEmDias; // of the rows present before the check
        long long transacoes;          // started by the check
        std::vector<std::string> ficam;
    };
    const Caso casos[] = {
        {"nada a limpar", {}, 1, {}},
        {"só recentes", {0, 29}, 1, {"R0", "R29"}},
        {"com antigas", {0, 31, 400}, 2, {"R0"}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        c->Executar("DELETE FROM ESTOQUE_REFERENCIA_NOVA");
        for (int dias : caso.idadesEmDias)
            Query(*c,
                  "INSERT INTO ESTOQUE_REFERENCIA_NOVA (ID, ORDEM, REFERENCIA, MOMENTO) VALUES (:D, :D, :R, "
                  "DATEADD(:M DAY TO CURRENT_TIMESTAMP))")
                .bind(":D", dias)
                .bind(":M", -dias)
                .bind(":R", "R" + std::to_string(dias))
                .exec();
        const long long antes = transacao();
        EXPECT_TRUE(AtualizadorEsquema(*c).Atualizar().empty());
        // The reading of the number takes one of its own.
        EXPECT_EQ(transacao() - antes - 1, caso.transacoes);
        EXPECT_EQ(restantes(), caso.ficam);
    }
}

// A checked database keeps the schema's stamp: the next start does not read the catalogue, until a DDL
// statement (any program's) or another schema clears it.
TEST(AtualizadorEsquema, BancoVerificadoSoEhRelidoDepoisDeUmaAlteracaoDeEstrutura) {
    TempDir dir;
    auto c = bancoVazio(dir);
    AtualizadorEsquema(*c).Atualizar();
    auto marca = [&] {
        Query q(*c, "SELECT GEN_ID(GEN_ESQUEMA_VERIFICADO, 0) FROM RDB$DATABASE");
        q.exec();
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    auto definirMarca = [&](long long valor) {
        Query q(*c, "SELECT GEN_ID(GEN_ESQUEMA_VERIFICADO, " + std::to_string(valor) +
                        " - GEN_ID(GEN_ESQUEMA_VERIFICADO, 0)) FROM RDB$DATABASE");
        q.exec();
        q.next();
    };
    auto temColuna = [&] {
        return AtualizadorEsquema(*c).LerCatalogo().colunas.at("CUPOM").count("NUMABAST");
    };
    const long long carimbo = marca();
    ASSERT_GT(carimbo, 0);

    // A column dropped by another program: its DDL clears the stamp, and the next start puts it back.
    c->ExecutarDefinicao("ALTER TABLE CUPOM DROP NUMABAST");
    EXPECT_EQ(marca(), 0);
    EXPECT_EQ(AtualizadorEsquema(*c).Atualizar().size(), 1u);
    EXPECT_TRUE(temColuna());
    EXPECT_EQ(marca(), carimbo);

    // With the trigger off the drop goes unnoticed: proof that a stamped database is not read again.
    c->ExecutarDefinicao("ALTER TRIGGER TG_ESQUEMA_ALTERADO INACTIVE");
    c->ExecutarDefinicao("ALTER TABLE CUPOM DROP NUMABAST");
    definirMarca(carimbo);
    EXPECT_TRUE(AtualizadorEsquema(*c).Atualizar().empty());
    EXPECT_FALSE(temColuna());
    // A stamp of another schema (an older version of the program) is no stamp.
    definirMarca(carimbo + 1);
    EXPECT_EQ(AtualizadorEsquema(*c).Atualizar().size(), 1u);
    EXPECT_TRUE(temColuna());
    EXPECT_EQ(marca(), carimbo);
}

TEST(AtualizadorEsquema, BancoAntigoGanhaATabelaEAColunaQueFaltamEGuardaAsLinhas) {
    TempDir dir;
    auto c = bancoVazio(dir);
    // An older version: no TROCA table, CUPOM without NUMABAST, with a CHAVE_NFCE of 100 characters and a
    // CHAVE_NFCE_OFF of 240, CUPOM_TEMP with a DOC_ARQUIVO of 240, without the imported document's seven
    // columns, with only the consumer's code, name (80) and document (18) and without the receipt's
    // identification and the vehicle nor the rest of the coupon (DADOS), CUPOM_ITEM_TEMP without the
    // delivery and the rest of the item, CUPOM_ITEM without the quantity its exchanges took back, a sale
    // already recorded and a coupon left open.
    const auto trocar = [](std::string &sql, const std::string &de, const std::string &para) {
        sql.replace(sql.find(de), de.size(), para);
    };
    for (const auto &t : TabelasLocais()) {
        const std::string nome = t.nome;
        if (nome == "TROCA")
            continue;
        std::string sql = AtualizadorEsquema::CriarTabela(t, Dialeto::Firebird);
        if (nome == "CUPOM") {
            trocar(sql, ", NUMABAST INTEGER", "");
            trocar(sql, "CHAVE_NFCE VARCHAR(1024)", "CHAVE_NFCE VARCHAR(100)");
            trocar(sql, "CHAVE_NFCE_OFF VARCHAR(1024)", "CHAVE_NFCE_OFF VARCHAR(240)");
        }
        if (nome == "CUPOM_TEMP") {
            trocar(sql, "DOC_ARQUIVO VARCHAR(1024)", "DOC_ARQUIVO VARCHAR(240)");
            const std::string ultima = "IMPORTADO_COMPLETO INTEGER";
            const auto inicio = sql.find(", IMPORTADO_TIPO");
            sql.erase(inicio, sql.find(ultima) + ultima.size() - inicio);
            // The consumer's name, document and nothing of the address; no identification nor vehicle.
            trocar(sql, "DEST_NOME VARCHAR(100)", "DEST_NOME VARCHAR(80)");
            trocar(sql, "DEST_CPF VARCHAR(20)", "DEST_CPF VARCHAR(18)");
            const std::string motorista = "MOTORISTA VARCHAR(100)";
            const auto email = sql.find(", DEST_EMAIL");
            sql.erase(email, sql.find(motorista) + motorista.size() - email);
            trocar(sql, ", DADOS VARCHAR(2000)", "");
        }
        if (nome == "CUPOM_ITEM_TEMP")
            trocar(sql, ", NUMABAST INTEGER, DADOS VARCHAR(2000)", "");
        if (nome == "CUPOM_ITEM")
            trocar(sql, ", QTDE_TROCADA NUMERIC(15,4)", "");
        c->Executar(QString::fromStdString(sql));
    }
    Query(*c,
          "INSERT INTO CUPOM (CODIGO, CANCELADO, COD_CAIXA, VALOR_TOTAL) VALUES ('CX001-000001', 0, 1, 25.9)")
        .exec();
    Query(*c,
          "INSERT INTO CUPOM_TEMP (NUMERO, CCF, ECF, DATA, HORA, DEST_CODIGO, DEST_NOME, DEST_CPF) VALUES "
          "('000002', '000002', 'CX001', CURRENT_TIMESTAMP, CURRENT_TIME, '7', 'ANA SILVA', "
          "'529.982.247-25')")
        .exec();

    AtualizadorEsquema atualizador(*c);
    const auto feitos = atualizador.Atualizar();
    EXPECT_EQ(feitos.size(), 2u + 7u + 9u + 7u + 8u + 3u + 1u) << "tabela, colunas e as referências";
    const auto cat = atualizador.LerCatalogo();
    EXPECT_TRUE(cat.temTabela("TROCA"));
    EXPECT_TRUE(cat.colunas.at("CUPOM").count("NUMABAST"));
    for (const char *coluna :
         {"IMPORTADO_TIPO", "IMPORTADO_PEDIDOS", "IMPORTADO_COMPLETO", "DEST_ENDERECO", "DEST_COD_MUNICIPIO",
          "DEST_CEP", "CONSUMIDOR_ENDERECO", "INFORMA_PLACA", "MOTORISTA", "DADOS"})
        EXPECT_TRUE(cat.colunas.at("CUPOM_TEMP").count(coluna)) << coluna;
    for (const char *coluna : {"NUMABAST", "DADOS"})
        EXPECT_TRUE(cat.colunas.at("CUPOM_ITEM_TEMP").count(coluna)) << coluna;
    EXPECT_TRUE(cat.colunas.at("CUPOM_ITEM").count("QTDE_TROCADA"));
    {
        // The open coupon's consumer as the older version kept it, the address still to come; a customer's
        // whole name and document fit now.
        Query q(*c, "SELECT DEST_NOME, DEST_CPF, DEST_ENDERECO, CONSUMIDOR_CPF, PLACA FROM CUPOM_TEMP");
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.texto("DEST_NOME"), "ANA SILVA");
        EXPECT_EQ(q.texto("DEST_CPF"), "529.982.247-25");
        for (const char *coluna : {"DEST_ENDERECO", "CONSUMIDOR_CPF", "PLACA"})
            EXPECT_TRUE(q.isNull(coluna)) << coluna;
        Query(*c, "UPDATE CUPOM_TEMP SET DEST_NOME = :NOME, DEST_CPF = :CPF")
            .bind(":NOME", std::string(100, 'N'))
            .bind(":CPF", std::string(20, '9'))
            .exec();
        Query(*c, "DELETE FROM CUPOM_TEMP").exec();
    }

    Query q(*c, "SELECT CODIGO, VALOR_TOTAL, NUMABAST FROM CUPOM");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.texto("CODIGO"), "CX001-000001");
    EXPECT_DOUBLE_EQ(q.real("VALOR_TOTAL"), 25.9);
    EXPECT_TRUE(q.isNull("NUMABAST"));
    // A document's file under the longest data root the till accepts fits the widened columns.
    const std::string arquivo = std::string(kRaizDadosMaxima, 'r') +
                                "/PDV/NFCe/Contingencia/202612/"
                                "35261211222333000181650010000000019814322673-nfe.xml";
    Query(*c, "UPDATE CUPOM SET CHAVE_NFCE = :ARQUIVO, CHAVE_NFCE_OFF = :ARQUIVO")
        .bind(":ARQUIVO", arquivo)
        .exec();
    Query(*c,
          "INSERT INTO CUPOM_TEMP (NUMERO, CCF, ECF, DATA, HORA, DOC_ARQUIVO) VALUES ('000001', '000001', "
          "'CX001', CURRENT_TIMESTAMP, CURRENT_TIME, :ARQUIVO)")
        .bind(":ARQUIVO", arquivo)
        .exec();
    Query l(*c, "SELECT C.CHAVE_NFCE, C.CHAVE_NFCE_OFF, T.DOC_ARQUIVO FROM CUPOM C, CUPOM_TEMP T");
    l.exec();
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.texto("CHAVE_NFCE"), arquivo);
    EXPECT_EQ(l.texto("CHAVE_NFCE_OFF"), arquivo);
    EXPECT_EQ(l.texto("DOC_ARQUIVO"), arquivo);
}

TEST(AtualizadorEsquema, ErroDeUmaAlteracaoNaoImpedeAsOutrasEEhInformado) {
    TempDir dir;
    auto c = bancoVazio(dir);
    // Two CLIENTE rows with one code and no key: the key cannot be made, everything else still goes in.
    std::string sql = AtualizadorEsquema::CriarTabela(*TabelaLocal("CLIENTE"), Dialeto::Firebird);
    sql.erase(sql.find(", CONSTRAINT PK_CLIENTE"));
    c->Executar(QString::fromStdString(sql + ")"));
    c->Executar("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (1, 'A')");
    c->Executar("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (1, 'B')");
    AtualizadorEsquema atualizador(*c);
    try {
        atualizador.Atualizar();
        FAIL() << "a chave sobre códigos repetidos não deveria passar";
    } catch (const EAtualizacaoEsquema &e) {
        EXPECT_NE(std::string(e.what()).find("PK_CLIENTE"), std::string::npos) << e.what();
    }
    const auto cat = atualizador.LerCatalogo();
    EXPECT_EQ(cat.colunas.size(), 37u);
}

TEST(LinhaComando, SoOsDoisPrimeirosParametrosComAsRegrasDeCaixaDeCadaChave) {
    struct Caso {
        std::vector<std::string> args;
        bool nf, firebird, compara;
    };
    const Caso casos[] = {
        {{"-firebird", "-compara"}, false, true, true},
        {{"-compara", "-FireBird"}, false, true, true},
        {{"-firebird", "-COMPARA"}, false, true, false},
        {{"/NF", "-firebird"}, true, true, false},
        {{"-firebird", "/nf"}, false, true, false},
        {{"/nf", "x", "-firebird"}, true, false, false},
        {{}, false, false, false},
    };
    for (const auto &c : casos) {
        const auto l = LinhaComando::Ler(c.args);
        EXPECT_EQ(l.somenteComprovante, c.nf);
        EXPECT_EQ(l.firebird, c.firebird);
        EXPECT_EQ(l.compara, c.compara);
    }
}

void escreverIni(const TempDir &home, const std::string &texto) {
    std::filesystem::create_directories(home / "PDV/cfg");
    std::ofstream(home / "PDV/cfg/zorvana.ini") << texto;
}

TEST(Programa, ComparaNumaPastaVaziaCriaOBancoComOEsquemaEEncerra) {
    TempDir home;
    // No back office here: the settings row of a new database names host "1", give up on it quickly.
    escreverIni(home, "[BancoLocal]\nGravacaoSincrona=0\n[BancoServidor]\nTempoLimite=1\n");
    ASSERT_EQ(rodarPrograma({"-firebird", "-compara"}, home.path()), 0);
    const std::string banco = home / "PDV/BD/DATPDV.FDB";
    ASSERT_TRUE(std::filesystem::exists(banco));
    ParametrosConexao p;
    p.banco = banco;
    p.usuario = "SYSDBA";
    Conexao c(p);
    c.Abrir();
    const auto cat = AtualizadorEsquema(c).LerCatalogo();
    EXPECT_EQ(cat.colunas.size(), 37u);
    EXPECT_EQ(cat.comChavePrimaria.size(), 37u);
    EXPECT_EQ(cat.chavesEstrangeiras.size(), 8u);
    // The settings file now lists the database account.
    const std::string ini = lerArquivo(home / "PDV/cfg/zorvana.ini");
    EXPECT_NE(ini.find("[BancoLocal]"), std::string::npos);
}

TEST(Programa, BancoLocalQueNaoAbreTerminaComErroSemOsPassosSeguintes) {
    TempDir home;
    escreverIni(home, "[BancoLocal]\nArquivo=/proc/zorvana/DATPDV.FDB\n");
    // A console run: the data module still runs after the schema step, with no screen to answer.
    EXPECT_EQ(rodarPrograma({"-firebird", "-compara"}, home.path()), 1);
    const std::string log = zv::platform::os::AnsiParaUtf8(lerArquivo(home / "PDV/logPDV.txt"));
    EXPECT_NE(log.find("Não foi possível conectar ao banco de dados local!"), std::string::npos) << log;
    EXPECT_EQ(log.find("Não consegui conectar na base do servidor"), std::string::npos) << log;
}
