// The catalogue the order program reads (commands 100 and 101), byte for byte.

#include "ModuloTeste.h"

#include "app/Senha.h"
#include "platform/os/CodePage.h"

#include <sys/stat.h>

namespace zv::orders {
namespace {

using test::ModuloTeste;

// Binary mode keeps CR LF as it is on disk. A file that cannot be opened reads as an empty string,
// so a missing export shows up as a mismatch rather than an error.
std::string ler(const std::string &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The expected file: UTF-8 lines in the test, Windows-1252 with CR LF on disk.
std::string ansi(std::initializer_list<const char *> linhas) {
    std::string s;
    for (const char *l : linhas)
        s += std::string(l) + "\r\n";
    // Converted once, after the joining: "Ç" takes two bytes in UTF-8 and one in Windows-1252,
    // while CR LF passes unchanged.
    return platform::os::Utf8ParaAnsi(s);
}

// The defaults make an active product of group 2; a situacao of 1 marks the inactive one.
void Produto(ModuloTeste &t, const char *codigo, const char *barra, const char *nome, double preco,
             const char *grupo = "2", int situacao = 0) {
    platform::db::Query(
        *t.caixa.b.conexao,
        "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, SITUACAO, GRUPO, IAT, "
        "IPPT, FCP_PERCENT, SEM_GTIN) VALUES (:C, :B, :N, 'UN', :P, :S, :G, 'A', 'T', 0, 0)")
        .bind(":C", codigo)
        .bind(":B", barra)
        .bind(":N", nome)
        .bind(":P", preco)
        .bind(":S", situacao)
        .bind(":G", grupo)
        .exec();
}

// Seeds one till's database before any command runs. Each row is chosen for the line it must
// produce, or for being left out, so changing one means changing the expected files below.
struct Catalogo : ModuloTeste {
    Catalogo() {
        auto &b = caixa.b;
        // No address complement is given, hence the empty field between "7" and "CENTRO" in
        // Clientes.txt.
        b.Sql("INSERT INTO CLIENTE (CODIGO, NOME, CPF, ENDERECO, END_NUM, BAIRRO, CIDADE, CEP, TELEFONE1) "
              "VALUES "
              "(3, 'JOSÉ', '52998224725', 'RUA B', '7', 'CENTRO', 'SÃO PAULO', '01001000', '1199')");
        b.Sql("INSERT INTO GRUPO (CODIGO, GRUPO) VALUES ('000002', 'AÇAÍ')");
        // Exported to Grupos.txt as 997 with parent group 2, and left out of Classes.txt.
        b.Sql("INSERT INTO SUBGRUPO (CODIGO, CODGRUPO, SUBGRUPO) VALUES ('000007', '000002', 'TIGELAS')");
        // Drinks: "M" with its "G" companion, "M" without one, "P", the TRIO, an inactive one.
        Produto(*this, "1", "CSB001M", "AC AÇAÍ 300ML", 12.5);
        Produto(*this, "2", "CSB001G", "AC AÇAÍ 500ML", 18);
        // The zero-padded group must come out as 2, just like the short form. With no "G"
        // companion, the second price is 0.
        Produto(*this, "3", "CSC002M", "CP CUPUAÇU", 10, "000002");
        // A "P" drink repeats its single price in both columns: 9,9 and 9,9.
        Produto(*this, "4", "CSB003P", "BT BATIDA", 9.9);
        Produto(*this, "5", "CSB004X", "TRIO", 30);
        // The name stays whole, whereas "AC AÇAÍ 300ML" loses its leading "AC ".
        Produto(*this, "6", "CSB005M", "SALADA DE FRUTAS SIMPLES", 8);
        Produto(*this, "7", "CSB006M", "XX INATIVO", 1, "2", 1);
        Produto(*this, "8", "CSE010", "GRANOLA", 2.25);
        Produto(*this, "9", "CSW020TR", "WAFFLE", 15);
        // Shares the CSW020 line with the product above: 15 from "TR", then 16,5 from "M1".
        Produto(*this, "10", "CSW020M1", "WAFFLE M1", 16.5);
        // An ordinary barcode, expected in none of Batidos.txt, Extras.txt and Waffles.txt.
        Produto(*this, "11", "7891000100103", "ARROZ", 5);
        b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, SENHA_MD5) VALUES (1, 'SUP', '" +
              app::GerarHashSenha("1234") + "', '4', '" + app::Md5Hex("1234") + "')");
        b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (2, 'ANTIGO', '999', '4')");
        // Must not reach SenhaSup.txt: it carries INFO3 '1', where the two exported rows carry
        // '4'.
        b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, SENHA_MD5) VALUES (3, 'CAIXA', 'x', '1', 'y')");
    }
    std::string arquivo(const char *nome) const { return ler(pastaModulo() + "/" + nome); }
};

TEST(ExportaCatalogo, Comando100EscreveOsOitoArquivos) {
    Catalogo t;
    t.caixa.b.Sql("DELETE FROM FORMAS");
    // Code 2 is inserted before code 1, yet DINHEIRO must come first in Formas.txt, so insertion
    // order would not pass.
    t.caixa.b.Sql("INSERT INTO FORMAS (CODIGO, FORMA_PGTO, TIPO) VALUES ('2', 'CARTÃO', 3)");
    t.caixa.b.Sql("INSERT INTO FORMAS (CODIGO, FORMA_PGTO, TIPO) VALUES ('1', 'DINHEIRO', 1)");
    EXPECT_EQ(t.Comando("1", "100"), "100|OK|") << t.Log();
    EXPECT_EQ(t.arquivo("Clientes.txt"),
              ansi({"3;JOSÉ;52998224725;RUA B;7;;CENTRO;SÃO PAULO;01001000;1199;;;"}));
    EXPECT_EQ(t.arquivo("Grupos.txt"), ansi({"2;AÇAÍ;;", "997;TIGELAS;2;"}));
    EXPECT_EQ(t.arquivo("Classes.txt"), ansi({"2;AÇAÍ;"}));
    // CSB001M and CSB001G merge into one line, 12,5 and then 18, under the name of the "M"
    // product. The inactive CSB006M is absent.
    EXPECT_EQ(t.arquivo("Batidos.txt"),
              ansi({"CSB001;2;12,5;18;AÇAÍ 300ML;", "CSC002;2;10;0;CUPUAÇU;", "CSB003;2;9,9;9,9;BATIDA;",
                    "CSB004;2;30;0;TRIO;", "CSB005;2;8;0;SALADA DE FRUTAS SIMPLES;"}));
    EXPECT_EQ(t.arquivo("Extras.txt"), ansi({"CSE010;0;Extra GRANOLA;2,25;"}));
    EXPECT_EQ(t.arquivo("Waffles.txt"), ansi({"CSW020;2;15;16,5;;"}));
    EXPECT_EQ(t.arquivo("Formas.txt"), ansi({"DINHEIRO;1;", "CARTÃO;3;"}));
    // The digests the order program checks: the kept one, and an older database's password in clear.
    EXPECT_EQ(t.arquivo("SenhaSup.txt"),
              ansi({"81dc9bdb52d04dc20036dbd8313ed055", "b706835de79a2b4e80506f582af3676a"}));
    struct stat st {};
    ASSERT_EQ(::stat((t.pastaModulo() + "/SenhaSup.txt").c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ExportaCatalogo, FormasVaziaMantemOArquivoAnteriorE101SoClientes) {
    Catalogo t;
    t.caixa.b.Sql("DELETE FROM FORMAS");
    // With no payment forms in the table, command 100 must leave this earlier content untouched
    // instead of emptying the file.
    t.Arquivo(t.pastaModulo(), "Formas.txt", "ANTIGO;1;\r\n");
    EXPECT_EQ(t.Comando("1", "100"), "100|OK|");
    EXPECT_EQ(t.arquivo("Formas.txt"), "ANTIGO;1;\r\n");

    // A fresh fixture, because the command 100 above writes Grupos.txt, whose absence is checked
    // here.
    Catalogo u;
    EXPECT_EQ(u.Comando("2", "101"), "101|OK|");
    EXPECT_FALSE(u.Existe(u.pastaModulo() + "/Grupos.txt"));
    // "JOS" stops before the accented letter, so the search does not depend on the encoding.
    EXPECT_NE(u.arquivo("Clientes.txt").find("JOS"), std::string::npos);
}

// Links planted under the exports' names, the answer's name and the set-aside folder are replaced by the
// till's own files and folder; what they point at is never written.
TEST(ExportaCatalogo, LinksNoLugarDosArquivosNuncaSaoSeguidos) {
    Catalogo t;
    // The command folder must exist before a link can be planted in it, as no command has run yet.
    std::filesystem::create_directories(t.pasta());
    const std::string fora = t.caixa.b.pasta() + "/fora";
    std::filesystem::create_directories(fora);
    const auto plantar = [&](const std::string &nome, const std::string &caminho) {
        // The temporary stream closes at the end of this statement, so the marker is on disk
        // before the link is made.
        std::ofstream(fora + "/" + nome) << "INTOCADO";
        std::filesystem::create_symlink(fora + "/" + nome, caminho);
    };
    for (const char *nome : {"SenhaSup.txt", "Clientes.txt"})
        plantar(nome, t.pastaModulo() + "/" + nome);
    plantar("RESPOSTA1.xml", t.pasta() + "/RESPOSTA1.xml");
    std::filesystem::create_directory_symlink(fora, t.pastaModulo() + "/errors");

    EXPECT_EQ(t.Comando("1", "100"), "100|OK|") << t.Log();
    for (const char *nome : {"SenhaSup.txt", "Clientes.txt", "RESPOSTA1.xml"}) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(ler(fora + "/" + nome), "INTOCADO");
    }
    for (const std::string &caminho : {t.pastaModulo() + "/SenhaSup.txt", t.pastaModulo() + "/Clientes.txt",
                                       t.pasta() + "/RESPOSTA1.xml"}) {
        SCOPED_TRACE(caminho);
        // symlink_status does not follow links, so a planted link still in place would fail here
        // even though it points at a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(caminho)));
    }
    EXPECT_NE(t.arquivo("Clientes.txt").find("JOS"), std::string::npos);
    struct stat st {};
    // lstat for the same reason: the mode must belong to the till's own file, not to a link's
    // target.
    ASSERT_EQ(::lstat((t.pastaModulo() + "/SenhaSup.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file set aside goes into a folder of the till's own, not where the link pointed.
    std::filesystem::create_symlink(fora + "/SenhaSup.txt", t.pasta() + "/COMANDO2.xml");
    t.Tick();
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(t.pastaModulo() + "/errors")));
    // The link itself was moved, not a copy of what it points at.
    EXPECT_TRUE(std::filesystem::is_symlink(t.pastaModulo() + "/errors/COMANDO2.xml"));
    // Checking through symlink_status would also catch a dangling link, which a plain exists on
    // the path reports as absent.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(fora + "/COMANDO2.xml")));
}

// A group code that is no number stops the export where it is; what was written stays.
TEST(ExportaCatalogo, FalhaParaOndeEstaEResponde) {
    Catalogo t;
    t.caixa.b.Sql("INSERT INTO GRUPO (CODIGO, GRUPO) VALUES ('AB', 'RUIM')");
    EXPECT_EQ(t.Comando("1", "100"), "100|ERRO|'AB' não é um valor inteiro válido");
    // Clientes.txt is written before the groups are read, so it survives the failure, while
    // Grupos.txt is never created.
    EXPECT_TRUE(t.Existe(t.pastaModulo() + "/Clientes.txt"));
    EXPECT_FALSE(t.Existe(t.pastaModulo() + "/Grupos.txt"));
}

} // namespace
} // namespace zv::orders
