/*
 * Checks where the program finds its files when its paths are written the Windows way, how text
 * moves between UTF-8 and the Windows and DOS code pages, and how settings are kept. The path
 * tests set the environment first and then compare plain strings. The settings tests use an ini
 * file in a temporary folder and read it back through a second Settings object, since the first
 * one could answer from its own copy.
 */
#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace zv::platform::os;
using zv::test::ScopedEnv;
using zv::test::TempDir;

TEST(Paths, DataRootAndProgramFolder) {
    ScopedEnv home("ZORVANA_HOME", "/srv/loja/");
    EXPECT_EQ(DataRoot(), "/srv/loja");
    EXPECT_EQ(PastaDoPrograma(), "/srv/loja/PDV/");
    // An empty variable counts as unset: the root then falls back to a folder under HOME.
    ScopedEnv vazio("ZORVANA_HOME", "");
    ScopedEnv user("HOME", "/home/caixa");
    EXPECT_EQ(DataRoot(), "/home/caixa/Zorvanatec");
}

TEST(Paths, WindowsPathsResolveUnderTheDataRoot) {
    ScopedEnv home("ZORVANA_HOME", "/srv/loja");
    struct Case {
        const char *entrada;
        const char *saida;
    };
    // The program's own folder on C: becomes the root whatever its case, but only as a whole name:
    // C:\ZorvanatecOutro is another folder. Other drive paths go under a folder named after the
    // letter, so D:\NFCe lands in /srv/loja/D/NFCe. A relative path only gets its slashes turned.
    const Case cases[] = {
        {"C:\\Zorvanatec\\PDV\\NFCe\\Validadas\\", "/srv/loja/PDV/NFCe/Validadas/"},
        {"c:\\ZORVANATEC\\PDV\\logPDV.txt", "/srv/loja/PDV/logPDV.txt"},
        {"C:\\Zorvanatec", "/srv/loja/"},
        {"D:\\NFCe\\Enviadas", "/srv/loja/D/NFCe/Enviadas"},
        {"C:\\ZorvanatecOutro\\x", "/srv/loja/C/ZorvanatecOutro/x"},
        {"NFCe\\Contingencia\\a.xml", "NFCe/Contingencia/a.xml"},
        {"/var/lib/x", "/var/lib/x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(NormalizarCaminho(c.entrada), c.saida);
    }
    EXPECT_EQ(JuntarCaminho("/a/b/", "/c.txt"), "/a/b/c.txt");
}

TEST(CodePage, Windows1252AndPage437) {
    EXPECT_EQ(Utf8ParaAnsi("Não"), "N\xE3o");
    // The literal is split because a hex escape takes every hex digit after it: unsplit, \xFA
    // would swallow the c and a of "car".
    EXPECT_EQ(AnsiParaUtf8("A\xE7\xFA"
                           "car \x80"),
              "Açúcar €");
    // One ? per character, not per byte: the two ideographs are six bytes in UTF-8.
    EXPECT_EQ(Utf8ParaAnsi("日本 ok"), "?? ok");
    EXPECT_EQ(Utf8ParaAnsi(std::string("a\xFF"
                                       "b")),
              "a?b");
    EXPECT_EQ(Utf8ParaCp437("Ç é"), "\x80 \x82");
    EXPECT_EQ(Cp437ParaUtf8("\x80\x87"), "Çç");
}

TEST(Settings, CreatedOwnerOnlyWithDefaultsAndKeepsValues) {
    TempDir dir;
    const std::string arquivo = dir / "cfg/zorvana.ini";
    {
        // Reading a missing key stores its default in the file; the later read with another
        // default relies on that.
        Settings s(arquivo);
        EXPECT_EQ(s.Ler("Firebird", "Usuario", "SYSDBA"), "SYSDBA");
        EXPECT_EQ(s.LerInteiro("Email", "Porta", 587), 587);
    }
    struct stat st {};
    ASSERT_EQ(stat(arquivo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        // Lines added by hand: the value starts after the first =, so a later one stays part of
        // it.
        std::ofstream f(arquivo, std::ios::app);
        f << "[Outro]\nChave = valor com = sinal\n";
    }
    Settings s(arquivo);
    EXPECT_EQ(s.Ler("Firebird", "Usuario", "outro"), "SYSDBA");
    EXPECT_EQ(s.Ler("Outro", "Chave", ""), "valor com = sinal");
    s.Gravar("Firebird", "Usuario", "CAIXA");
    EXPECT_EQ(Settings(arquivo).Ler("Firebird", "Usuario", ""), "CAIXA");
}

// A section read into a struct by a table of keys: a missing key keeps the member's value and is stored
// with it; a present one replaces it, whatever the member's type.
TEST(Settings, ChavesLidasPorTabela) {
    struct Conta {
        std::string servidor = "padrao.exemplo";
        int porta = 465;
        long long limite = 512;
        bool passivo = true;
        std::string vazio;
    };
    // Members of four types share one table, so LerChaves has to convert each from and to the
    // file's text by itself.
    const ChaveConfiguracao<Conta> chaves[] = {
        {"Servidor", &Conta::servidor}, {"Porta", &Conta::porta}, {"Limite", &Conta::limite},
        {"Passivo", &Conta::passivo},   {"Vazio", &Conta::vazio},
    };
    TempDir dir;
    const std::string arquivo = dir / "cfg/zorvana.ini";
    {
        Settings s(arquivo);
        Conta padrao;
        LerChaves(s, "Conta", chaves, padrao);
        EXPECT_EQ(padrao.servidor, "padrao.exemplo");
        EXPECT_EQ(padrao.porta, 465);
        EXPECT_EQ(padrao.limite, 512);
        EXPECT_TRUE(padrao.passivo);
        s.Gravar("Conta", "Servidor", "smtp.loja");
        s.Gravar("Conta", "Porta", "587");
        s.Gravar("Conta", "Limite", "64");
        s.Gravar("Conta", "Passivo", "0");
    }
    Settings s(arquivo);
    // The ? would come back if the first LerChaves had not stored the empty value.
    EXPECT_EQ(s.Ler("Conta", "Vazio", "?"), "");
    Conta lida;
    LerChaves(s, "Conta", chaves, lida);
    EXPECT_EQ(lida.servidor, "smtp.loja");
    EXPECT_EQ(lida.porta, 587);
    EXPECT_EQ(lida.limite, 64);
    EXPECT_FALSE(lida.passivo);
}

// Two holders of the file: what one wrote survives the other saving a default or a value of its own
// from the copy it read earlier.
TEST(Settings, SavingKeepsWhatAnotherHolderWrote) {
    TempDir dir;
    const std::string arquivo = dir / "cfg/zorvana.ini";
    Settings antigo(arquivo);
    EXPECT_EQ(antigo.Ler("Firebird", "Usuario", "SYSDBA"), "SYSDBA");
    // The temporary writes after antigo has read the file, so antigo now holds an older copy.
    Settings(arquivo).Gravar("Certificado", "Senha", "segredo");
    EXPECT_EQ(antigo.Ler("Email", "Porta", "587"), "587");
    antigo.Gravar("Firebird", "Usuario", "CAIXA");
    Settings lido(arquivo);
    EXPECT_EQ(lido.Ler("Certificado", "Senha", ""), "segredo");
    EXPECT_EQ(lido.Ler("Email", "Porta", ""), "587");
    EXPECT_EQ(lido.Ler("Firebird", "Usuario", ""), "CAIXA");
    // The other's value is seen by the earlier copy too.
    EXPECT_EQ(antigo.Ler("Certificado", "Senha", ""), "segredo");
}
