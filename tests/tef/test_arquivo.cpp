/*
 * Checks the field files exchanged with a TEF manager, from the split of one line into key and
 * value up to whole files on disk. Written files are compared with literal bytes, and files to be
 * read are made from literal bytes too, so an error shared by the writer and the reader still
 * shows. The request object, which fills the same kind of fields through setters, and the list of
 * parameters by code are tested on their own. Tests that write to disk work in a temporary folder.
 */
#include "tef/FscTEFArquivo.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "tef/FscTEFDReq.h"
#include "tef/FscTEFParametros.h"

using namespace zv::tef;

namespace {

// Binary mode keeps CRLF and single-byte letters as they are on disk. A file that cannot be opened
// reads as an empty string.
std::string lerBytes(const std::string &nome) {
    std::ifstream in(nome, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes by the string's length, not up to a NUL, which the UTF-16 case needs; existing content is
// replaced.
void gravarBytes(const std::string &nome, const std::string &bytes) {
    std::ofstream out(nome, std::ios::binary);
    out << bytes;
}

} // namespace

// The value begins after the equals sign and at most one blank; further blanks belong to the
// value, at its end too. A line with no separator gives the key 000-000 and no value, while a key
// that is not numeric keeps its text but counts as 0 in both numbers.
TEST(TEFArquivo, ChaveDaLinha) {
    struct Case {
        const char *linha;
        int id;
        int seq;
        const char *valor;
        const char *chave;
    };
    // For "003-000 =  dois brancos " the first blank after the sign goes away and the second
    // stays, giving " dois brancos ".
    const Case cases[] = {
        {"029-012 = \"LINHA\"", 29, 12, "\"LINHA\"", "029-012"},
        {"7969-000 = 8", 7969, 0, "8", "7969-000"},
        {"0120000 = x", 12, 0, "x", "0120000"},
        {"003-000 =", 3, 0, "", "003-000"},
        {"003-000 =  dois brancos ", 3, 0, " dois brancos ", "003-000"},
        {"sem separador", 0, 0, "", "000-000"},
        {"abc-def = 1", 0, 0, "1", "abc-def"},
        {"", 0, 0, "", "000-000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.linha);
        TFscTEFLinha l;
        l.SetLinha(c.linha);
        EXPECT_EQ(l.Identificacao(), c.id);
        EXPECT_EQ(l.Sequencia(), c.seq);
        EXPECT_EQ(l.Informacao().AsString(), c.valor);
        EXPECT_EQ(l.Chave(), c.chave);
    }
    // Numbers are padded to three digits. A longer identification is kept whole, as in 7969, but a
    // longer sequence is cut to its first three digits: 12345 gives 123.
    EXPECT_EQ(MontarChaveTEF(7969, 0), "7969-000");
    EXPECT_EQ(MontarChaveTEF(1, 12345), "001-123");
}

// Fields are put in out of order on purpose: the file has to come out sorted by key, whatever the
// order of the calls.
TEST(TEFArquivo, GravaOrdenadoEmAnsiComCRLF) {
    zv::test::TempDir dir;
    TFscTEFArquivo arq;
    arq.GravaInformacao(999, 999, "0");
    arq.GravaInformacao(30, 0, "Operação aprovada");
    arq.GravaInformacao(1, 0, "41001");
    arq.GravaInformacao(0, 0, "CRT");
    arq.GravaInformacao(3, 0, "500");
    arq.GravaInformacao(3, 0, "1000"); // written twice: one line, the last value
    arq.GravaInformacao(2, 0, "");     // empty: no line
    const std::string nome = dir / "req.tmp";
    arq.GravarArquivo(nome, true);
    // Accented letters take one byte each here (E7, E3), where the source text holds two in UTF-8.
    // The 999-999 line was added first and still has to be last.
    EXPECT_EQ(lerBytes(nome), "000-000 = CRT\r\n001-000 = 41001\r\n003-000 = 1000\r\n"
                              "030-000 = Opera\xE7\xE3o aprovada\r\n999-999 = 0\r\n");

    TFscTEFArquivo lido;
    lido.LeArquivo(nome);
    // Seven writes leave five lines: the second value of field 3 replaced the first, and the empty
    // field 2 made none.
    EXPECT_EQ(lido.Count(), 5);
    EXPECT_EQ(lido.LeInformacao(30, 0).AsString(), "Operação aprovada");
    EXPECT_EQ(lido.LeInformacao(3, 0).AsFloat(), 10.0);
    // A missing field reads as one blank, 0 as a number.
    EXPECT_EQ(lido.LeInformacao(11, 0).AsString(), " ");
    EXPECT_EQ(lido.LeInformacao(11, 0).AsInteger(), 0);
}

// The same three lines come in Windows-1252, in UTF-8 with its mark and in UTF-16 little-endian
// with its mark. All must end up sorted and in UTF-8, with CRLF or LF as line end, and with none
// after the last line.
TEST(TEFArquivo, LeituraForaDeOrdemEComMarcaDeOrdem) {
    zv::test::TempDir dir;
    struct Case {
        const char *nome;
        std::string bytes;
    };
    // The UTF-16 text needs an explicit length, because its zero bytes would end a plain literal:
    // 2 bytes of mark plus 2 for each of the 13, 17 and 13 characters, 88 in all. Its zeros are
    // written as three octal digits so that a digit after them is not taken into the escape; the
    // UTF-8 mark is a separate literal for the same reason, as hex escapes have no length limit.
    const Case cases[] = {
        {"ansi", "999-999 = 0\r\n010-000 = REDE\xC7\r\n000-000 = ADM\r\n"},
        {"utf8", "\xEF\xBB\xBF"
                 "999-999 = 0\n010-000 = REDEÇ\n000-000 = ADM\n"},
        {"utf16",
         std::string(
             "\xFF\xFE"
             "9\0009\0009\000-\0009\0009\0009\000 \000=\000 \0000\000\r\000\n\000"
             "0\0001\0000\000-\0000\0000\0000\000 \000=\000 \000R\000E\000D\000E\000\xC7\000\r\000\n\000"
             "0\0000\0000\000-\0000\0000\0000\000 \000=\000 \000A\000D\000M\000",
             2 + 2 * (13 + 17 + 13))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        gravarBytes(dir / c.nome, c.bytes);
        TFscTEFArquivo arq;
        arq.LeArquivo(dir / c.nome);
        ASSERT_EQ(arq.Count(), 3);
        EXPECT_EQ(arq.Linha(0).Linha(), "000-000 = ADM");
        EXPECT_EQ(arq.Linha(1).Linha(), "010-000 = REDEÇ");
        EXPECT_EQ(arq.Linha(2).Linha(), "999-999 = 0");
    }
}

// Reading keeps the first of two lines with the same key, unlike GravaInformacao, where the last
// value wins. Here "rede" stays and the later "REDE" is dropped.
TEST(TEFArquivo, DeLinhasIguaisFicaAPrimeiraLida) {
    zv::test::TempDir dir;
    gravarBytes(dir / "dup", "010-000 = rede\r\n000-000 = ADM\r\n010-000 = REDE\r\n000-000 = ADM\r\n");
    TFscTEFArquivo arq;
    arq.LeArquivo(dir / "dup");
    ASSERT_EQ(arq.Count(), 2);
    EXPECT_EQ(arq.Linha(0).Linha(), "000-000 = ADM");
    EXPECT_EQ(arq.Linha(1).Linha(), "010-000 = rede");
}

TEST(TEFArquivo, ArquivoInexistente) {
    TFscTEFArquivo arq;
    arq.GravaInformacao(1, 0, "x");
    try {
        arq.LeArquivo("/nao/existe/IntPos.001");
        FAIL();
    } catch (const EFscTEFArquivo &e) {
        EXPECT_STREQ(e.what(), "Arquivo: /nao/existe/IntPos.001 não encontrado");
    }
    // The field set before the failed read is gone as well, so old fields cannot pass for the
    // content of the missing file.
    EXPECT_EQ(arq.Count(), 0);
}

// Money in the fields is whole cents padded to 3 digits; zero writes nothing; both separators are read.
TEST(TEFArquivo, ValoresEmDinheiro) {
    struct Case {
        double valor;
        const char *texto;
    };
    TFscTEFArquivo arq;
    zv::base::TFscInformacao info;
    for (const auto &c :
         {Case{10.0, "1000"}, Case{0.07, "007"}, Case{0.05, "005"}, Case{1234.56, "123456"}}) {
        SCOPED_TRACE(c.texto);
        info.SetAsFloat(c.valor);
        arq.GravaInformacao(3, 0, info);
        // The same object serves all values, so comparing the whole content also shows that a new
        // amount replaces the line of the previous one.
        EXPECT_EQ(arq.Conteudo(), std::vector<std::string>{std::string("003-000 = ") + c.texto});
    }
    // The line of 123456 left by the loop has to disappear, not stay behind with the old amount.
    info.SetAsFloat(0);
    arq.GravaInformacao(3, 0, info);
    EXPECT_EQ(arq.Count(), 0);
    // Without a separator the last two digits are cents, so 123456 is 1234.56; with one, the point
    // groups thousands and the comma starts the cents. Blanks around the number do not count.
    for (const char *t : {"1.234,56", "123456", " 123456 "}) {
        arq.GravaInformacao(3, 0, t);
        EXPECT_DOUBLE_EQ(arq.LeInformacao(3, 0).AsFloat(), 1234.56) << t;
    }
}

// Zero is not treated alike in all fields: an ID, a cheque date or an amount of 0 has no line, but
// currency 0 is sent as 004-000. The linked document keeps just its digits (COO: 12-34 gives
// 1234), and one date and time fills two fields, 02012025 and 030405.
TEST(TEFDReq, CamposDoPedido) {
    TFscTEFDReq req;
    req.SetValorTotal(10.0);
    req.SetID(0);
    req.SetHeader("CHQ");
    req.SetDocumentoVinculado("COO: 12-34");
    req.SetDataCheque(0);
    req.SetMoeda(0);
    req.SetNSU("  123 ");
    req.SetDataHoraTransacaoComprovante(zv::base::CodificarDataHora(2025, 1, 2, 3, 4, 5));
    // The default person kind can be read but is not written: there is no field 006-000 until
    // SetTipoPessoa is called.
    EXPECT_EQ(req.TipoPessoa(), 'F');
    EXPECT_EQ(req.Conteudo().Texto(), "000-000 = CHQ\n002-000 = 1234\n003-000 = 1000\n004-000 = 0\n"
                                      "012-000 = 123\n022-000 = 02012025\n023-000 = 030405");
    req.SetValorTotal(0);
    req.SetID(41001);
    req.SetTipoPessoa('J');
    EXPECT_EQ(req.Conteudo().LeInformacao(3, 0).AsString(), " ");
    EXPECT_EQ(req.Conteudo().LeInformacao(1, 0).AsString(), "41001");
    EXPECT_EQ(req.Conteudo().LeInformacao(6, 0).AsString(), "J");
    // Clearing also brings the person kind back from J to its default F.
    req.Clear();
    EXPECT_EQ(req.Conteudo().Count(), 0);
    EXPECT_EQ(req.TipoPessoa(), 'F');
    EXPECT_EQ(req.Header(), "");
}

TEST(TEFParametros, ValoresPorCodigo) {
    TFscTEFParametros p;
    p.SetValueInfo(41, "01");
    p.SetValueInfo(7969, "8");
    p.SetValueInfo(41, "02");
    EXPECT_EQ(p.ValueInfo(41), "02");
    EXPECT_EQ(p.ValueInfo(7969), "8");
    EXPECT_EQ(p.ValueInfo(1), "");
    EXPECT_EQ(p.Count(), 2);
    // Storing an empty value removes the code, so the count falls from 2 to 1.
    p.SetValueInfo(41, "");
    EXPECT_EQ(p.Count(), 1);
}

// The managers' folders are shared with their group: the fields never go through what stands under the
// name. A link, a pipe or a folder there is refused at once, without being opened; a regular file (even a
// hard link to another file) is replaced by a new one, the other file left as it was.
TEST(TEFArquivo, GravacaoNuncaPassaPeloQueEstaNoNome) {
    namespace fs = std::filesystem;
    struct Case {
        const char *nome;
        std::function<void(const std::string &arquivo, const std::string &alvo)> plantar;
        const char *erro; // empty: written
    };
    const Case cases[] = {
        {"link", [](const std::string &a, const std::string &alvo) { fs::create_symlink(alvo, a); },
         "não é um arquivo comum (um link)"},
        {"pipe", [](const std::string &a, const std::string &) { ASSERT_EQ(::mkfifo(a.c_str(), 0660), 0); },
         "não é um arquivo comum (um pipe)"},
        {"pasta", [](const std::string &a, const std::string &) { fs::create_directory(a); },
         "não é um arquivo comum (uma pasta)"},
        {"link físico", [](const std::string &a, const std::string &alvo) { fs::create_hard_link(alvo, a); },
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        zv::test::TempDir dir;
        const std::string arquivo = dir.path() + "/IntPos.tmp", alvo = dir.path() + "/venda.ini";
        gravarBytes(alvo, "conteudo do caixa");
        // The object is planted under the target name before the write; alvo is the other file,
        // which must keep its content.
        c.plantar(arquivo, alvo);
        TFscTEFArquivo arq;
        arq.GravaInformacao(0, 0, "CRT");
        const auto inicio = std::chrono::steady_clock::now();
        // An empty error text marks the case that must succeed.
        if (*c.erro) {
            try {
                arq.GravarArquivo(arquivo, true);
                // Does not leave the test, so the checks on time, on the other file and on
                // leftovers still run.
                ADD_FAILURE() << "gravado";
            } catch (const EFscTEFArquivo &e) {
                EXPECT_EQ(std::string(e.what()), "Arquivo: " + arquivo + " " + c.erro);
            }
        } else {
            arq.GravarArquivo(arquivo, true);
            EXPECT_EQ(lerBytes(arquivo), "000-000 = CRT\r\n");
        }
        // Opening a pipe for writing waits for a reader, and there is none here; the time limit
        // shows that the write did not get that far.
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(1));
        EXPECT_EQ(lerBytes(alvo), "conteudo do caixa");
        // Nothing of ours is left beside it.
        size_t entradas = 0;
        for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir.path()))
            ++entradas;
        // The planted or new entry plus venda.ini make two; a temporary file left behind would be
        // a third.
        EXPECT_EQ(entradas, 2u);
    }
}
