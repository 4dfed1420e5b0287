/*
 * Exercises the platform layer against the real system: code page conversion, file and folder
 * helpers, program launching, shared libraries and two small hooks. Tests that write files do so
 * inside a TempDir. Those that depend on the program folder first set an environment variable
 * through ScopedEnv, which makes that folder resolve to PDV under the temporary root. The tests
 * also rely on /bin/sh, /proc and a prepared library whose path comes from the ZV_BIB_TESTE macro.
 */
#include "fiscal/base/datahora.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/utf8.h"

#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

using namespace zv::base;
using zv::test::ScopedEnv;
using zv::test::TempDir;

namespace {

// Binary mode keeps CR LF pairs as they are on disk. A file that cannot be opened reads as an
// empty string, so an empty result does not prove that the file exists.
std::string lerArquivo(const std::string &nome) {
    std::ifstream f(nome, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void criarComHora(const std::string &nome, int64_t mtime) {
    // The stream is a temporary, closed at the end of this statement. Were it still open at the
    // utime call, its later flush would replace the chosen time with the current one.
    std::ofstream(nome) << "x";
    utimbuf t{static_cast<time_t>(mtime), static_cast<time_t>(mtime)};
    utime(nome.c_str(), &t);
}

} // namespace

TEST(PaginasDeCodigo, Conversoes) {
    const std::string texto = "Ação € ñ";
    EXPECT_EQ(LimitarPaginaAnsi(texto), texto);
    // Each character outside the ANSI page becomes a single question mark, although both take
    // three bytes in UTF-8.
    EXPECT_EQ(LimitarPaginaAnsi("preço ≤ 5 ✓"), "preço ? 5 ?");
    // The target page comes before the source page: this call goes from UTF-8 (65001) to
    // Windows-1252, and the next conversion swaps the two to come back.
    const std::string ansi = ConverterPaginaCodigo(texto, 1252, 65001);
    EXPECT_EQ(ansi, "A\xE7\xE3o \x80 \xF1");
    EXPECT_EQ(ConverterPaginaCodigo(ansi, 65001, 1252), texto);
    EXPECT_EQ(ConverterPaginaCodigo("\x80", 65001, 437), "Ç");
    EXPECT_EQ(UTF8ParaTexto("ok ção"), "ok ção");
    EXPECT_EQ(UTF8ParaTexto("A\xE7\xE3o"), "Ação"); // not UTF-8: read as ANSI
    EXPECT_EQ(DecodificarTexto("A\xE7\xE3o", false), "Ação");
    EXPECT_TRUE(Utf8Valido("日本"));
    EXPECT_FALSE(Utf8Valido("\xC3"));
    EXPECT_EQ(TextoNativo("x"), "x");
}

// The validity check and the decoder read sequences alike: a text is valid exactly when every byte
// belongs to a decoded character, and an invalid byte decodes to itself.
TEST(PaginasDeCodigo, ValidadeEDecodificacaoConcordam) {
    struct Case {
        const char *bytes;
        bool valido;
        std::u32string pontos;
    };
    // After a bad lead byte decoding resumes at the very next byte, so a truncated sequence does
    // not swallow the letter after it. The last row splits its literal because the compiler would
    // otherwise take the letter a as another hex digit of the escape.
    const Case cases[] = {
        {"a\xC3\xA7", true, U"a\u00E7"},
        {"\xE2\x82\xAC", true, U"\u20AC"},
        {"\xF0\x9F\x98\x80", true, U"\U0001F600"},
        {"\xC3", false, U"\u00C3"},
        {"\xC0\xAF", false, U"\u00C0\u00AF"},                     // overlong
        {"\xED\xA0\x80", false, U"\u00ED\u00A0\u0080"},           // encoded surrogate
        {"\xE0\x80\x80", false, U"\u00E0\u0080\u0080"},           // overlong, three bytes
        {"\xF4\x90\x80\x80", false, U"\u00F4\u0090\u0080\u0080"}, // beyond U+10FFFF
        {"\xE7"
         "a",
         false, U"\u00E7a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Utf8Valido(c.bytes), c.valido);
        EXPECT_EQ(utf8::Decodificar(c.bytes), c.pontos);
    }
}

TEST(Arquivos, CaminhosComESemBarra) {
    EXPECT_EQ(CaminhoComBarra(" /dados "), "/dados/");
    EXPECT_EQ(CaminhoComBarra("dados\\sub"), "dados/sub/");
    EXPECT_EQ(CaminhoComBarra(""), "");
    EXPECT_EQ(CaminhoSemBarra("dados\\/"), "dados");
    TempDir raiz;
    ScopedEnv env("ZORVANA_HOME", raiz.path());
    // The Windows prefix is replaced by the temporary root, so only PDV remains of the original
    // path, with the slashes turned.
    EXPECT_EQ(CaminhoComBarra(" C:\\Zorvanatec\\PDV "), raiz.path() + "/PDV/");
    EXPECT_EQ(PastaDoPrograma(), raiz.path() + "/PDV/");
}

TEST(Arquivos, ListarArquivosEmCadaOrdem) {
    TempDir d;
    // By time the order is c, A, b, which differs from the order by name, so a sort on the wrong
    // key shows up. The folder below also matches the mask.
    criarComHora(d / "b.xml", 1'700'000'300);
    criarComHora(d / "A.xml", 1'700'000'200);
    criarComHora(d / "c.xml", 1'700'000'100);
    criarComHora(d / "c.txt", 1'700'000'000);
    std::filesystem::create_directory(d / "pasta.xml");
    // The leftover entry proves that listing replaces the contents of the vector instead of adding
    // to them.
    std::vector<std::string> l{"lixo"};

    ListarArquivos(d / "*.xml", l, false, olNome);
    EXPECT_EQ(l, (std::vector<std::string>{"A.xml", "b.xml", "c.xml", "pasta.xml"}));
    ListarArquivos(d / "*.xml", l, false, olNome, slDecrescente);
    EXPECT_EQ(l, (std::vector<std::string>{"pasta.xml", "c.xml", "b.xml", "A.xml"}));
    std::filesystem::remove(d / "pasta.xml");
    // The third argument asks for full paths; with false the list holds bare names.
    ListarArquivos(d / "*.xml", l, true, olDataHora);
    EXPECT_EQ(l, (std::vector<std::string>{d / "c.xml", d / "A.xml", d / "b.xml"}));
    ListarArquivos(d / "*.xml", l, false, olDataHora, slDecrescente);
    EXPECT_EQ(l, (std::vector<std::string>{"b.xml", "A.xml", "c.xml"}));
    // Masks respect case, so the lower-case extensions do not match.
    ListarArquivos(d / "*.XML", l, false, olNome);
    EXPECT_TRUE(l.empty());
    EXPECT_TRUE(ExistemArquivos(d / "*.txt"));

    TempDir vazia;
    ListarArquivos(vazia / "*", l);
    EXPECT_TRUE(l.empty());
    EXPECT_FALSE(ExistemArquivos(vazia / "*"));
}

TEST(Arquivos, GravarTexto) {
    TempDir d;
    const std::string a = d / "sub/x.txt";
    // The three flags are append, create the missing folder, and end with a line break. Here the
    // folder sub does not exist and may not be created, so the call throws.
    EXPECT_THROW(GravarTextoEmArquivo(a, "abc", false, false, false), std::runtime_error);
    GravarTextoEmArquivo(a, "abc", false, true, true);
    EXPECT_EQ(lerArquivo(a), "abc\r\n");
    GravarTextoEmArquivo(a, "def", true, false);
    EXPECT_EQ(lerArquivo(a), "abc\r\ndef");
    GravarTextoEmArquivo(a, "", false, false); // empty content keeps the file as it is
    EXPECT_EQ(lerArquivo(a), "abc\r\ndef");
    // Unlike the previous function, this one replaces the whole file and also acts on empty text,
    // creating a file of zero bytes.
    GravarArquivoTexto(a, "novo");
    EXPECT_EQ(lerArquivo(a), "novo");
    GravarArquivoTexto(d / "vazio.txt", "");
    EXPECT_TRUE(std::filesystem::exists(d / "vazio.txt"));
    EXPECT_EQ(std::filesystem::file_size(d / "vazio.txt"), 0u);

    // With the third argument set, the control byte is written as a readable tag. Each call
    // appends its line and a CR LF.
    GravarLinhaLog(d / "log.txt", "linha\x1b", true);
    GravarLinhaLog(d / "log.txt", "outra");
    EXPECT_EQ(lerArquivo(d / "log.txt"), "linha[ESC]\r\noutra\r\n");
    // Logging swallows its own failures: neither an empty name nor a missing folder may raise an
    // exception in the caller.
    EXPECT_NO_THROW(GravarLinhaLog("", "x"));
    EXPECT_NO_THROW(GravarLinhaLog(d / "nao/existe/log.txt", "x"));
    EXPECT_TRUE(ForcarGravacaoEmDisco(a));
    EXPECT_FALSE(ForcarGravacaoEmDisco(d / "nao-existe"));
}

TEST(Sistema, VersaoDoArquivo) {
    // This link leads to the running test binary, so both ways of reading the version must agree.
    // Three dots mean four parts.
    const std::string v = VersaoDoArquivo("/proc/self/exe");
    EXPECT_EQ(v, VersaoDoPrograma());
    EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 3);
    TempDir d;
    std::ofstream(d / "texto.txt") << "sem versao";
    EXPECT_EQ(VersaoDoArquivo(d / "texto.txt"), "");
    EXPECT_EQ(VersaoDoArquivo(d / "nao-existe"), "");
}

TEST(Sistema, ExecutarProgramaPassaArgumentosIntactos) {
    TempDir d;
    const std::string saida = d / "args.txt";
    // With sh -c, the argument after the script becomes $0, here the output file, and the rest
    // become "$@". A launcher that passed them through a shell would expand $HOME and split at the
    // semicolon.
    const std::vector<std::string> args = {"-c",         "printf '%s|' \"$@\" > \"$0\"", saida,
                                           "com espaço", "aspas \"duplas\" e 'simples'", "$HOME;`x`"};
    EXPECT_EQ(ExecutarPrograma("/bin/sh", args, true), 0);
    EXPECT_EQ(lerArquivo(saida), "com espaço|aspas \"duplas\" e 'simples'|$HOME;`x`|");

    EXPECT_EQ(ExecutarPrograma("/bin/sh", std::vector<std::string>{"-c", "exit 3"}, true), 3);
    // Quotes group words, an empty pair yields an empty argument, and quotes inside a word vanish
    // without splitting it.
    EXPECT_EQ(DividirParametros("a \"b c\" \"\" d\"\"e"), (std::vector<std::string>{"a", "b c", "", "de"}));
    EXPECT_EQ(ExecutarPrograma("/bin/sh", "-c \"exit 4\"", true), 4);
    EXPECT_NE(ExecutarPrograma("/nao/existe/programa", std::vector<std::string>{}, true), 0);
}

TEST(Sistema, ExecutarProgramaDaPastaDoPrograma) {
    TempDir raiz;
    ScopedEnv env("ZORVANA_HOME", raiz.path());
    std::filesystem::create_directories(raiz / "PDV");
    const std::string script = raiz / "PDV/companheiro";
    // The temporary stream closes the script before it is run; Linux refuses to execute a file
    // still open for writing.
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/saida.txt\"\n";
    chmod(script.c_str(), 0755);
    EXPECT_EQ(ExecutarPrograma("companheiro", std::vector<std::string>{"oi"}, true), 0);
    EXPECT_EQ(lerArquivo(raiz / "PDV/saida.txt"), "oi\n");
}

TEST(Sistema, FuncaoDeBiblioteca) {
    // Starting from a non-null pointer shows that a failed load clears it rather than leaving a
    // stale address.
    void *f = reinterpret_cast<void *>(1);
    EXPECT_FALSE(CarregarFuncaoDLL("/nao/existe.so", "zv_somar", f));
    EXPECT_EQ(f, nullptr);
    ASSERT_TRUE(CarregarFuncaoDLL(ZV_BIB_TESTE, "zv_somar", f));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)(int, int)>(f)(2, 3), 5);
    EXPECT_FALSE(CarregarFuncaoDLL(ZV_BIB_TESTE, "nao_existe", f));
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(DescarregarDLL(ZV_BIB_TESTE));
    EXPECT_TRUE(DescarregarDLL(""));
    // A bare name is taken from the program folder only.
    TempDir raiz;
    ScopedEnv env("ZORVANA_HOME", raiz.path());
    // The system loader would find this library by name, so the failure shows that its search path
    // is not used.
    EXPECT_FALSE(CarregarFuncaoDLL("libc.so.6", "printf", f));
    std::filesystem::create_directories(raiz / "PDV");
    std::filesystem::copy_file(ZV_BIB_TESTE, raiz / "PDV/bib_teste.so");
    EXPECT_TRUE(CarregarFuncaoDLL("bib_teste.so", "zv_somar", f));
}

TEST(Sistema, BloqueioDeEntradaECodigos) {
    VincularBloqueioEntrada();
    EXPECT_EQ(BlockInputVinculado(), nullptr); // no lock given: the entry point stays empty
    // Being static, the flag can be reached by the lambda without a capture.
    static bool ultimo = false;
    DefinirBlockInput([](bool b) {
        ultimo = b;
        return true;
    });
    VincularBloqueioEntrada();
    ASSERT_NE(BlockInputVinculado(), nullptr);
    BlockInputVinculado()(true);
    EXPECT_TRUE(ultimo);
    // The hook outlives this test, so it is taken out again.
    DefinirBlockInput(nullptr);
    // Codes are padded to eight hex digits, and negative ones appear as 32-bit two's complement.
    EXPECT_EQ(CodigoErroEmHexa(255), "000000FF");
    EXPECT_EQ(CodigoErroEmHexa(-1), "FFFFFFFF");
}

TEST(Sistema, PropriedadePorNome) {
    struct Relatorio : IPropriedadesPorNome {
        std::string titulo;
        bool DefinirPropriedade(std::string_view nome, std::string_view valor) override {
            if (nome != "Titulo")
                return false;
            titulo = valor;
            return true;
        }
    } r;
    DefinirPropriedadePorNome(&r, "Titulo", "Venda");
    // An unknown name is ignored, as is a null object in the next call, and the title keeps its
    // first value.
    DefinirPropriedadePorNome(&r, "Outra", "x");
    DefinirPropriedadePorNome(nullptr, "Titulo", "x");
    EXPECT_EQ(r.titulo, "Venda");
}
