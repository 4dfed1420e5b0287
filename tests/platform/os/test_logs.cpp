/*
 * Exercises the text logs from outside: a test prepares a folder or file, writes through
 * ProgramLogs and judges the result by the bytes left on disk. escreverLinhas builds a file with a
 * known number of lines, and linhas splits a log back into lines while checking that it ends on a
 * whole one. Several tests also change the file between two calls on the same ProgramLogs, because
 * the state it carries from one line to the next must still agree with the disk. Streams that
 * prepare or alter a log are closed before the next call, so their bytes are already there.
 */
#include "platform/os/Logs.h"

#include "platform/os/CodePage.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv::platform::os;
using zv::test::TempDir;

namespace {

// Binary mode keeps CR LF and the single-byte accents as stored. A file that cannot be opened
// gives an empty string, so linhas then returns no lines.
std::string lerBytes(const std::string &arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only text closed by CR LF is returned. A remainder without a break fails the check below but
// does not stop the test, and is missing from the result.
std::vector<std::string> linhas(const std::string &arquivo) {
    std::vector<std::string> r;
    std::string conteudo = lerBytes(arquivo);
    size_t ini = 0;
    for (size_t p; (p = conteudo.find("\r\n", ini)) != std::string::npos; ini = p + 2)
        r.push_back(conteudo.substr(ini, p - ini));
    EXPECT_EQ(ini, conteudo.size()) << "every line ends with CR LF";
    return r;
}

void escreverLinhas(const std::string &arquivo, int n) {
    std::ofstream f(arquivo, std::ios::binary);
    for (int i = 0; i < n; ++i)
        f << "[01/01/2026 00:00:00] : linha " << i << "\r\n";
}

std::chrono::system_clock::time_point momentoFixo() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    // Months count from 0, so 11 is the 12 in the expected "13/12/2026".
    t.tm_mon = 11;
    t.tm_mday = 13;
    t.tm_hour = 7;
    t.tm_min = 22;
    t.tm_sec = 29;
    // A negative value lets mktime work out daylight saving for that date, so the local hour stays
    // 07 in whatever time zone the test runs.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

} // namespace

TEST(Logs, MissingFileIsCreatedWithOneLineInWindows1252) {
    TempDir dir;
    ProgramLogs logs(dir.path());
    logs.ArquivoLog().DefinirRelogio(momentoFixo);
    logs.Log("Não consegui conectar na base do posto.");
    const std::string bytes = lerBytes(dir / "logPDV.txt");
    EXPECT_EQ(bytes, "[13/12/2026 07:22:29] : N\xE3o consegui conectar na base do posto.\r\n");
}

TEST(Logs, ThresholdOfTheProgramLog) {
    struct Case {
        int antes;
        size_t depois;
        bool limpou;
    };
    // The limit is tested on the lines present before the write: 2999 plus the new one stays at
    // 3000, while 3000 already there are replaced by the notice and the new line, hence 2.
    const Case cases[] = {{2998, 2999, false}, {2999, 3000, false}, {3000, 2, true}, {4500, 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.antes);
        TempDir dir;
        escreverLinhas(dir / "logPDV.txt", c.antes);
        ProgramLogs logs(dir.path());
        logs.Log("nova");
        auto l = linhas(dir / "logPDV.txt");
        ASSERT_EQ(l.size(), c.depois);
        EXPECT_TRUE(l.back().ends_with("] : nova"));
        EXPECT_EQ(l.front().ends_with("] : Limite de Linhas Atingido! Limpando log..."), c.limpou);
    }
}

// The lines counted once are followed as the log writes, and counted again when another writer (a
// second instance of the till, a missing line break) changed the file in between.
TEST(Logs, ThresholdReachedByLaterWritesAndByAnotherWriter) {
    {
        TempDir dir;
        escreverLinhas(dir / "logPDV.txt", 2990);
        ProgramLogs logs(dir.path());
        // Ten writes take 2990 to exactly 3000 with nothing cleared; the eleventh finds the file
        // full.
        for (int i = 0; i < 10; ++i)
            logs.Log("nova");
        EXPECT_EQ(linhas(dir / "logPDV.txt").size(), 3000u);
        logs.Log("limite");
        EXPECT_EQ(linhas(dir / "logPDV.txt").size(), 2u);
    }
    {
        TempDir dir;
        escreverLinhas(dir / "logPDV.txt", 2990);
        ProgramLogs logs(dir.path());
        logs.Log("nova");
        {
            // 2990 + 1 + 9 makes 3000 on disk. A count of this object's own writes alone would
            // stand at 2991 and let the file grow to 3001.
            std::ofstream f(dir / "logPDV.txt", std::ios::binary | std::ios::app);
            for (int i = 0; i < 9; ++i)
                f << "[01/01/2026 00:00:00] : de outra instancia\r\n";
        }
        logs.Log("limite");
        auto l = linhas(dir / "logPDV.txt");
        ASSERT_EQ(l.size(), 2u);
        EXPECT_TRUE(l.back().ends_with("] : limite"));
    }
}

TEST(Logs, OneEventIsOneLineWhateverItsText) {
    struct Case {
        std::string texto;
        std::string linha; // what follows "] : "
    };
    // The cut counts characters, not bytes: 299 x's and "ão" are 301 characters in 302 bytes, and
    // the ã, as the 300th, is kept whole. The literal before "fim" is split because f would
    // otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"valor\n[01/01/2030 00:00:00] : Login do operador GERENTE autorizado",
         "valor\\n[01/01/2030 00:00:00] : Login do operador GERENTE autorizado"},
        {"a\r\nb\tc\x1b[31m", "a\\r\\nb\\tc\\x1B[31m"},
        {"nome \u202Eoculto\u2066", "nome \\u202Eoculto\\u2066"},
        // A lead byte cut short must not carry the line break after it into the file.
        {"a\xC3\n[01/01/2030 00:00:00] : forjada", "a\\xC3\\n[01/01/2030 00:00:00] : forjada"},
        {"b\xE2\x80\r\n\x80", "b\\xE2\\x80\\r\\n\\x80"},
        {"nel\xC2\x85sep\xE2\x80\xA8"
         "fim",
         "nel\\u0085sep\\u2028fim"},
        {std::string(299, 'x') + "ão", std::string(299, 'x') + "ã... (301 caracteres)"},
        {std::string(10000, 'v'), std::string(300, 'v') + "... (10000 caracteres)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.linha.substr(0, 40));
        TempDir dir;
        ProgramLogs logs(dir.path());
        logs.Log(c.texto);
        auto l = linhas(dir / "logPDV.txt");
        ASSERT_EQ(l.size(), 1u);
        // The first "] : " closes the time stamp, even when the text holds another. Its position
        // in the raw line also fits the converted one, since what precedes it is ASCII.
        EXPECT_EQ(zv::platform::os::AnsiParaUtf8(l[0]).substr(l[0].find("] : ") + 4), c.linha);
    }
}

TEST(Logs, ManyLineBreaksInOneTextDoNotEmptyTheLog) {
    TempDir dir;
    escreverLinhas(dir / "logPDV.txt", 10);
    ProgramLogs logs(dir.path());
    // Written raw, these breaks alone would pass the 3000 limit and make the next call clear the
    // file. Escaped, the three calls add three lines to the ten.
    logs.Log(std::string(3100, '\n'));
    std::string quebrasAposByteSolto;
    for (int i = 0; i < 3100; ++i)
        quebrasAposByteSolto += "\xC3\r\n";
    logs.Log(quebrasAposByteSolto);
    logs.Log("depois");
    EXPECT_EQ(linhas(dir / "logPDV.txt").size(), 13u);
}

TEST(Logs, LastLineWithoutBreakIsKeptApart) {
    TempDir dir;
    // The temporary stream closes at the end of this statement, before the log first looks at the
    // file.
    std::ofstream(dir / "logPDV.txt", std::ios::binary) << "antiga sem quebra";
    ProgramLogs logs(dir.path());
    logs.Log("nova");
    auto l = linhas(dir / "logPDV.txt");
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "antiga sem quebra");

    // Another writer leaves a line open after ours: the next line still starts apart.
    std::ofstream(dir / "logPDV.txt", std::ios::binary | std::ios::app) << "outro";
    logs.Log("depois");
    l = linhas(dir / "logPDV.txt");
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[2], "outro");
    EXPECT_NE(l[3].find("depois"), std::string::npos);
}

TEST(Logs, DisplayLogAppendsFarBeyondTheProgramLimit) {
    TempDir dir;
    escreverLinhas(dir / "logDisplay.txt", 3500);
    ProgramLogs logs(dir.path());
    logs.LogDisplay("TOTAL: 10,00");
    EXPECT_EQ(linhas(dir / "logDisplay.txt").size(), 3501u);
}

TEST(Logs, UnwritableFolderNeitherThrowsNorStopsTheCaller) {
    // Opening a folder for writing fails even for root, and the display log beside it must still
    // get its line.
    if (geteuid() == 0) {
        // Root writes through folder rights: make the log's path a folder instead.
        TempDir dir;
        std::filesystem::create_directory(dir / "logPDV.txt");
        ProgramLogs logs(dir.path());
        EXPECT_NO_THROW(logs.Log("perdida"));
        EXPECT_NO_THROW(logs.LogDisplay("ok"));
        EXPECT_EQ(linhas(dir / "logDisplay.txt").size(), 1u);
        return;
    }
    TempDir dir;
    // Read and search rights without write: neither log file can be created here.
    chmod(dir.path().c_str(), 0500);
    ProgramLogs logs(dir.path());
    EXPECT_NO_THROW(logs.Log("perdida"));
    EXPECT_NO_THROW(logs.LogDisplay("perdida"));
}

TEST(Logs, MissingFolderIsCreated) {
    TempDir dir;
    ProgramLogs logs(dir / "PDV");
    logs.Log("primeira");
    EXPECT_EQ(linhas(dir / "PDV/logPDV.txt").size(), 1u);
}

// The log stays open between lines: a file put in its place (another instance emptying it) or its removal
// sends the next line to the file the name now gives, never to the one that went.
TEST(Logs, FileReplacedOrRemovedGetsTheNextLineUnderItsName) {
    TempDir dir;
    ProgramLogs logs(dir.path());
    logs.Log("primeira");
    std::ofstream(dir / "novo.txt", std::ios::binary) << "[01/01/2026 00:00:00] : de outra instancia\r\n";
    // The rename leaves any handle already open on the old file, which no longer has a name.
    // "primeira" goes with it, so the two lines are the other writer's and "segunda".
    std::filesystem::rename(dir / "novo.txt", dir / "logPDV.txt");
    logs.Log("segunda");
    auto l = linhas(dir / "logPDV.txt");
    ASSERT_EQ(l.size(), 2u);
    EXPECT_TRUE(l[1].ends_with("] : segunda"));

    // A removed file still accepts writes through an open handle, so without a check of the name
    // "terceira" would vanish silently.
    std::filesystem::remove(dir / "logPDV.txt");
    logs.Log("terceira");
    l = linhas(dir / "logPDV.txt");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(l[0].ends_with("] : terceira"));
}
