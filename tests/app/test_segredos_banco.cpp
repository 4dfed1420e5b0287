// The till's database keeps its secrets to itself: the file is its owner's alone, and the order
// program's MD5 form of a password exists only for the supervisors that program reads.

#include "BancoTeste.h"

#include "app/Senha.h"
#include "platform/os/Paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using zv::test::BancoTeste;

TEST(SegredosDoBanco, ArquivoDoBancoCriadoSoParaODono) {
    BancoTeste b;
    const std::string arquivo = zv::platform::os::NormalizarCaminho(b.conexao->parametros().banco);
    struct stat st {};
    ASSERT_EQ(stat(arquivo.c_str(), &st), 0) << arquivo;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SegredosDoBanco, Md5DaSenhaSoParaSupervisores) {
    BancoTeste b;
    // Clear passwords of an older version, and an operator that still carries an MD5 form.
    b.Sql(
        "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, INFO4, SITUACAO) VALUES (1, 'OPERADOR', '1111', '1', "
        "'OP', 1)");
    b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, INFO4, SITUACAO) VALUES (2, 'GERENTE', '4444', '4', "
          "'GE', 1)");
    b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, INFO4, SITUACAO, SENHA_MD5) VALUES (3, 'CAIXA', '" +
          zv::app::GerarHashSenha("3333") + "', '1', 'CX', 1, '" + zv::app::Md5Hex("3333") + "')");
    ASSERT_TRUE(b.CriarModulo());
    auto md5 = [&](int codigo) {
        zv::platform::db::Query q(*b.conexao, "SELECT SENHA_MD5 FROM ADM WHERE CODIGO = :C");
        q.bind(":C", codigo).exec();
        return q.next() && !q.value(0).isNull() ? q.value(0).toString().toStdString() : std::string("<nulo>");
    };
    EXPECT_EQ(md5(1), "<nulo>");
    EXPECT_EQ(md5(2), zv::app::Md5Hex("4444"));
    EXPECT_EQ(md5(3), "<nulo>");
}
