/*
 * Checks the way from a database table to printed text. Rows are inserted into a new database file
 * and selected again, DataSet::fromQuery turns the result into typed fields and rows, and a report
 * band bound to that dataset prints one line for each row.
 */
#include "platform/db/Conexao.h"
#include "platform/report/DataSet.h"
#include "platform/report/Report.h"

#include "TempDir.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace zv::platform::report;
using zv::test::TempDir;

// Lists such as the till's sales and fuel deliveries reach their reports as query results.
TEST(DataSet, ResultadoDeConsulta) {
    TempDir dir;
    zv::platform::db::ParametrosConexao p;
    p.banco = dir / "RELATORIO.FDB";
    p.usuario = "SYSDBA";
    p.senha = "x";
    // The temporary folder starts without the database, so the connection has to create it.
    p.criarSeFaltar = true;
    p.gravacaoSincrona = false;
    zv::platform::db::Conexao c(p);
    c.Abrir();
    c.Executar("CREATE TABLE VENDAS (ID INTEGER, NOME VARCHAR(40), VALOR NUMERIC(15,2), QUANDO TIMESTAMP)");
    QSqlQuery ins(c.db());
    ASSERT_TRUE(
        ins.prepare("INSERT INTO VENDAS (ID, NOME, VALOR, QUANDO) VALUES (:ID, :NOME, :VALOR, :QUANDO)"));
    const struct {
        int id;
        const char *nome;
        // A default QVariant binds as SQL NULL, which gives the row without a value.
        QVariant valor;
    } linhas[] = {{1, "Pão francês", 10.1}, {2, "Café", QVariant()}, {3, "Leite", 1234.57}};
    for (const auto &l : linhas) {
        ins.bindValue(":ID", l.id);
        ins.bindValue(":NOME", QString::fromUtf8(l.nome));
        ins.bindValue(":VALOR", l.valor);
        ins.bindValue(":QUANDO", QDateTime(QDate(2026, 3, 7), QTime(10, l.id, 0)));
        ASSERT_TRUE(ins.exec());
    }
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec("SELECT ID, NOME, VALOR, QUANDO FROM VENDAS ORDER BY ID"));
    q.next(); // a query the caller already walked is read from its first row
    const auto ds = DataSet::fromQuery("Vendas", q);
    ASSERT_EQ(ds->rowCount(), 3);
    ASSERT_EQ(ds->fieldCount(), 4);
    EXPECT_EQ(ds->field(0).type, FieldType::Integer);
    EXPECT_EQ(ds->field(1).type, FieldType::String);
    EXPECT_EQ(ds->field(2).type, FieldType::Float);
    EXPECT_EQ(ds->field(3).type, FieldType::DateTime);
    // Fields are found whatever the case of the name, as "nome" for NOME.
    EXPECT_EQ(ds->value(0, "nome").toString().toStdString(), "Pão francês");
    EXPECT_TRUE(ds->value(1, "VALOR").isNull());
    EXPECT_EQ(ds->value(2, "Valor").toDouble(), 1234.57);

    Report r;
    r.loadFromText(R"(<relatorio versao="1"><pagina largura="80" altura="auto"/>
        <banda nome="D" tipo="dados" dataset="Vendas" altura="4">
          <texto largura="80" altura="4" quebra="nao" formato=",0.00">[Vendas.ID] [Vendas.NOME] [Vendas.VALOR]</texto>
        </banda></relatorio>)");
    r.setDataSets({ds.get()});
    ASSERT_TRUE(r.prepare());
    // The mask applies to each number in the text, so ID 1 prints as 1,00, while the name is text
    // and ignores it. The null VALOR prints as nothing and leaves the space before it at the end
    // of the second line.
    EXPECT_EQ(r.prepared().text().toStdString(), "1,00 Pão francês 10,10\n2,00 Café \n3,00 Leite 1.234,57\n");
}
