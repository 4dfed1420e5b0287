#include "printing/raw/RotinasECF.h"

#include "Apoio.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace zv::printing;
using zv::test::LerArquivo;
using zv::test::ScopedEnv;
using zv::test::TempDir;

namespace {

// A till whose fiscal-printer libraries are the stand-ins, answering from a scenario file each test
// writes; the data root (where Retorno.txt lands) is a fresh folder.
class ECF : public ::testing::Test {
protected:
    // First member on purpose: the two environment variables below are built from its path, and
    // members are initialised in the order they are declared.
    TempDir raiz;
    ScopedEnv home{"ZORVANA_HOME", raiz.path()};
    ScopedEnv cenarioEnv{"ZV_ECF_CENARIO", raiz / "cenario.txt"};
    // The lambda given to ecf reads this field on every call, so a test can switch the printer
    // type after ecf is built.
    TImpressora tipo = Fiscal;
    TRotinasECF ecf{[this] { return tipo; }};

    void SetUp() override {
        // Has to be an absolute folder, because a relative one is not searched (see
        // BibliotecaAusente).
        ecf.PastaBibliotecas = ZV_ECF_STANDINS;
        cenario("");
    }
    // The scenario's lines; every call is journalled in diario.txt.
    void cenario(const std::string &linhas) {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before a library reads it. The journal path goes first, ahead of the test's
        // lines.
        std::ofstream(raiz / "cenario.txt", std::ios::trunc) << "diario=" << (raiz / "diario.txt") << "\n"
                                                             << linhas;
        // Drops the old journal, so diario() shows just the calls made since the last scenario.
        std::filesystem::remove(raiz / "diario.txt");
    }
    // Empty when no library function was called, because the file does not exist then.
    std::string diario() { return LerArquivo(raiz / "diario.txt"); }
};

using Chamada = std::function<void(TRotinasECF &, std::string &)>;

// Binds a routine to a brand so that tables can hold it as a Chamada. The lambda copies both
// arguments, since it is run after this function has returned.
Chamada ler(void (TRotinasECF::*rotina)(int, std::string &), int marca) {
    return [=](TRotinasECF &e, std::string &t) { (e.*rotina)(marca, t); };
}

// The 84 characters of Epson's counters: COO at 1, GNF at 19, GRG at 37, CCF at 43.
const std::string kContadoresEpson = "000123" + std::string(12, ' ') + "000019" + std::string(12, ' ') +
                                     "000037" + "000043" + std::string(36, ' ');

// Epson's status answer: parameter (2), unused (2), port (4), printer word (4), fiscal word (4), result.
std::string estadoEpson(const std::string &porta, const std::string &impressora, const std::string &fiscal,
                        const std::string &resultado, const std::string &parametro = "00") {
    // With the default parameter and 0000, 0000, 0080, 0304 this gives 00000000000000800304, 20
    // characters. The fields have fixed places, so a piece of the wrong length would shift all
    // those after it.
    return parametro + "00" + porta + impressora + fiscal + resultado;
}

TEST_F(ECF, MarcaDesconhecidaNaoTocaBiblioteca) {
    // No library in reach: a brand outside 1 to 4 must not try one.
    ecf.PastaBibliotecas = raiz / "vazia";
    // Routines with the plain brand-and-text signature fit this table; the two that also take a
    // line to print are called separately below.
    struct Caso {
        const char *nome;
        void (TRotinasECF::*rotina)(int, std::string &);
        const char *esperado;
    };
    // The refusal has two forms: four of the routines empty the text, the others answer ERRO. A
    // routine that did try a library would instead report it as not found.
    const Caso casos[] = {
        {"NumeroSerieECF", &TRotinasECF::NumeroSerieECF, "ERRO"},
        {"NumeroCupomECF", &TRotinasECF::NumeroCupomECF, "ERRO"},
        {"ContadorCupomFiscalECF", &TRotinasECF::ContadorCupomFiscalECF, "ERRO"},
        {"ContadorRelatoriosGerenciaisECF", &TRotinasECF::ContadorRelatoriosGerenciaisECF, "ERRO"},
        {"NumeroOperacoesNaoFiscaisECF", &TRotinasECF::NumeroOperacoesNaoFiscaisECF, "ERRO"},
        {"DataHoraECF", &TRotinasECF::DataHoraECF, "ERRO"},
        {"CupomFiscalAbertoECF", &TRotinasECF::CupomFiscalAbertoECF, ""},
        {"GrandeTotalECF", &TRotinasECF::GrandeTotalECF, ""},
        {"VendaBrutaECF", &TRotinasECF::VendaBrutaECF, ""},
        {"DadosUltimaReducaoECF", &TRotinasECF::DadosUltimaReducaoECF, ""},
        {"FechaRelatorioGerencialECF", &TRotinasECF::FechaRelatorioGerencialECF, "ERRO"},
        {"FechaPortaECF", &TRotinasECF::FechaPortaECF, "ERRO"},
    };
    // The values just below and just above the valid range, and a negative one.
    for (int marca : {0, 5, -1}) {
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(c.nome) + " marca " + std::to_string(marca));
            // Starts with some text so that a routine which leaves the string untouched fails the
            // empty cases too.
            std::string texto = "antes";
            (ecf.*c.rotina)(marca, texto);
            EXPECT_EQ(texto, c.esperado);
        }
        std::string r = "antes";
        ecf.AbreRelatorioGerencialECF(marca, "linha", r);
        EXPECT_EQ(r, "ERRO");
        r = "antes";
        ecf.LinhaRelatorioGerencialECF(marca, "linha", r);
        EXPECT_EQ(r, "ERRO");
    }
}

TEST_F(ECF, DataHoraDoComputadorQuandoAImpressoraNaoEFiscal) {
    // Replaces the clock, so the expected text is fixed.
    ecf.Agora = [] { return zv::base::CodificarDataHora(2024, 3, 5, 14, 7, 33); };
    // The printer would answer with another date, 01/01/99, so a result taken from it could not
    // pass for the computer's.
    cenario("buffer.Bematech_FI_DataHoraImpressora=010199\nbuffer2.Bematech_FI_DataHoraImpressora=000000\n");
    for (TImpressora t : {NaoFiscal, SemImpressora})
        for (int marca : {0, 1, 4}) {
            // Brand 0 is included: with no fiscal printer the brand does not matter, and even an
            // unknown one gets the computer's time.
            tipo = t;
            std::string texto;
            ecf.DataHoraECF(marca, texto);
            EXPECT_EQ(texto, "05/03/2024 14:07:33");
        }
    // The right text is not enough: the libraries must not have been called at all.
    EXPECT_EQ(diario(), "");
}

TEST_F(ECF, CasosDasQuatroMarcas) {
    // Tests the translation of a return code alone: it plants the code as if a call had just
    // returned it, then asks for the text, with no printer function called first.
    auto interpreta = [](int marca, int codigo) {
        return [=](TRotinasECF &e, std::string &t) {
            e.UltimoRetornoECF = codigo;
            e.InterpretaRetornoECF(marca, t);
        };
    };
    const std::string retorno = raiz / "Retorno.txt";
    // The label has 19 characters, so with 14 blanks the amount starts at column 34. The last two
    // digits are cents: 123456 reads as 1234,56.
    const std::string vendaBruta1 = "Venda Bruta Diaria:" + std::string(14, ' ') + "000000000123456 ";
    // Brand 3 has its amount further right, at column 45 (19 + 25 blanks before it), so the two
    // brands cannot share one offset.
    const std::string vendaBruta3 = "Venda Bruta Diaria:" + std::string(25, ' ') + "0000000000987654";
    struct Caso {
        const char *nome;
        // Lines of name=value. A function name after the dot limits the value to that function; a
        // bare retorno, ack, st1 or st2 carries no function name.
        std::string cenario;
        Chamada chamada;
        std::string esperado;
    };
    // Amounts come in cents and lose their trailing zeros: 9990 gives 99,9 and 500 gives 5.
    // Daruma's gross sale is the difference of two 18-digit amounts after eight other characters:
    // 1500,00 - 25,00 = 1475. Status bytes are sums of bits with one message per bit, each led by
    // a blank: ST1 130 is 128 + 2, end of paper and open coupon. ACK 21 is NAK and hides ST1.
    // Daruma's extended error is read with its blanks trimmed, and code 21 is let through as no
    // error.
    const Caso casos[] = {
        {"COO Epson", "buffer.EPSON_Obter_Contadores=" + kContadoresEpson,
         ler(&TRotinasECF::NumeroCupomECF, 4), "000123"},
        {"COO Epson com retorno de erro",
         "retorno.EPSON_Obter_Contadores=7\nbuffer.EPSON_Obter_Estado_Impressora=" +
             estadoEpson("0000", "0000", "0080", "0304"),
         ler(&TRotinasECF::NumeroCupomECF, 4), "Falta de papel."},
        {"CCF Epson", "buffer.EPSON_Obter_Contadores=" + kContadoresEpson,
         ler(&TRotinasECF::ContadorCupomFiscalECF, 4), "000043"},
        {"GRG Epson", "buffer.EPSON_Obter_Contadores=" + kContadoresEpson,
         ler(&TRotinasECF::ContadorRelatoriosGerenciaisECF, 4), "000037"},
        {"GNF Epson", "buffer.EPSON_Obter_Contadores=" + kContadoresEpson,
         ler(&TRotinasECF::NumeroOperacoesNaoFiscaisECF, 4), "000019"},
        {"Bematech -9 sem texto", "", interpreta(1, -9), "OK"},
        {"Bematech -4", "", interpreta(1, -4), "Arquivo BemaFI32.INI não encontrado. Verifique!"},
        {"CONVECF -22", "", interpreta(3, -22), "Não foi possível terminal a Impressão!"},
        {"Daruma 0", "", interpreta(2, 0), "Erro de Comunicação!"},
        {"Daruma 1", "", interpreta(2, 1), "OK"},
        {"marca 5 negativo", "", interpreta(5, -3), "Erro de Comunicação!"},
        {"marca 5 positivo", "", interpreta(5, 3), "OK"},
        {"outra marca mantém o texto", "", interpreta(7, -3), "anterior"},
        {"Bematech ACK 6 ST1 130", "buffer.Bematech_FI_NumeroCupom=000321\nack=6\nst1=130\nst2=0",
         ler(&TRotinasECF::NumeroCupomECF, 1), " Fim do Papel! Cupom Aberto"},
        {"Bematech ST2", "ack=6\nst2=65", ler(&TRotinasECF::NumeroCupomECF, 1),
         " Memória Fiscal Lotada. Comando não Executado."},
        {"Bematech retorno -6", "retorno=-6", ler(&TRotinasECF::NumeroCupomECF, 1),
         "Impressora Desligada ou Desconectada!"},
        {"Bematech sem erro", "buffer.Bematech_FI_NumeroCupom=000321", ler(&TRotinasECF::NumeroCupomECF, 1),
         "000321"},
        {"CONVECF NAK", "ack=21\nst1=130", ler(&TRotinasECF::NumeroCupomECF, 3),
         "A Impressora retornou NAK. O programa será abortado!"},
        {"CONVECF CCF sem consulta de status", "ack=21\nbuffer.ECF_ContadorCupomFiscalMFD=000777",
         ler(&TRotinasECF::ContadorCupomFiscalECF, 3), "000777"},
        {"Daruma COO", "buffer.Daruma_FI_NumeroCupom=000555", ler(&TRotinasECF::NumeroCupomECF, 2), "000555"},
        {"Daruma CCF pelo índice 30", "buffer.Daruma_FIMFD_RetornaInformacao.30=000030",
         ler(&TRotinasECF::ContadorCupomFiscalECF, 2), "000030"},
        {"Daruma erro estendido 50", "buffer.Daruma_FI_RetornaErroExtendido=50  ",
         ler(&TRotinasECF::NumeroCupomECF, 2), "Fim da bobina de papel."},
        {"Daruma erro estendido 999", "buffer.Daruma_FI_RetornaErroExtendido=999",
         ler(&TRotinasECF::NumeroCupomECF, 2),
         "Impressora Fiscal não responde. Verifique se está ligada ou o cabo está conectado corretamente."},
        {"Daruma erro estendido 56", "buffer.Daruma_FI_RetornaErroExtendido= 56",
         ler(&TRotinasECF::NumeroCupomECF, 2), "Documento já aberto."},
        {"Daruma erro estendido fora da lista",
         "buffer.Daruma_FI_RetornaErroExtendido=21\nbuffer.Daruma_FI_NumeroCupom=000555",
         ler(&TRotinasECF::NumeroCupomECF, 2), "000555"},
        {"Daruma erro estendido 12", "buffer.Daruma_FI_RetornaErroExtendido=12",
         ler(&TRotinasECF::NumeroCupomECF, 2), "Impressora Fiscal retornou o erro 12. Verifique!"},
        {"venda bruta Bematech", "retorno_txt=Leitura X\\r\\n" + vendaBruta1 + "\\r\\nOutra linha\\r\\n",
         ler(&TRotinasECF::VendaBrutaECF, 1), "1234,56"},
        {"venda bruta Bematech sem a linha", "retorno_txt=Leitura X\\nVenda Liquida 0000000000000100\\n",
         ler(&TRotinasECF::VendaBrutaECF, 1), "0"},
        {"venda bruta Bematech sem Retorno.txt", "", ler(&TRotinasECF::VendaBrutaECF, 1),
         "Arquivo " + retorno + " não encontrado!"},
        {"venda bruta CONVECF", "retorno_txt=" + vendaBruta3 + "\\n", ler(&TRotinasECF::VendaBrutaECF, 3),
         "9876,54"},
        {"venda bruta CONVECF sem Retorno.txt", "", ler(&TRotinasECF::VendaBrutaECF, 3),
         "Arquivo " + raiz.path() + " Retorno.txt não encontrado!"},
        {"venda bruta Daruma",
         "buffer.Daruma_FIMFD_RetornaInformacao.140=XXXXXXXX000000000000150000000000000000002500",
         ler(&TRotinasECF::VendaBrutaECF, 2), "1475"},
        {"venda bruta Epson", "buffer.EPSON_Obter_Venda_Bruta=000000000009990",
         ler(&TRotinasECF::VendaBrutaECF, 4), "99,9"},
        {"data e hora Bematech",
         "buffer.Bematech_FI_DataHoraImpressora=050324\nbuffer2.Bematech_FI_DataHoraImpressora=140733",
         ler(&TRotinasECF::DataHoraECF, 1), "05/03/2024 14:07:33"},
        {"data e hora Epson", "buffer.EPSON_Obter_Hora_Relogio=05032024140733",
         ler(&TRotinasECF::DataHoraECF, 4), "05/03/2024 14:07:33"},
        {"grande total Bematech", "buffer.Bematech_FI_GrandeTotal=000000000000012345",
         ler(&TRotinasECF::GrandeTotalECF, 1), "123,45"},
        {"grande total CONVECF em branco à direita", "buffer.ECF_GrandeTotal=12340",
         ler(&TRotinasECF::GrandeTotalECF, 3), "123,4"},
        {"grande total zero", "buffer.Daruma_FI_GrandeTotal=000000000000000000",
         ler(&TRotinasECF::GrandeTotalECF, 2), "0"},
        {"grande total Epson", "buffer.EPSON_Obter_GT=000000000000012305",
         ler(&TRotinasECF::GrandeTotalECF, 4), "123,05"},
        {"grande total Epson com erro", "retorno.EPSON_Obter_GT=3", ler(&TRotinasECF::GrandeTotalECF, 4),
         "ERRO"},
        {"última redução Bematech",
         "buffer.Bematech_FI_DadosUltimaReducaoMFD=" + std::string(300, '1') + ",000000000000123456",
         ler(&TRotinasECF::DadosUltimaReducaoECF, 1), "1234,56"},
        {"última redução Daruma", "buffer.Daruma_FIMFD_RetornaInformacao.140=XXXXXXXX000000000000000500",
         ler(&TRotinasECF::DadosUltimaReducaoECF, 2), "5"},
        {"última redução Epson",
         "buffer.EPSON_Obter_Dados_Ultima_RZ=" + std::string(86, ' ') + "000000000000000000",
         ler(&TRotinasECF::DadosUltimaReducaoECF, 4), "0"},
        {"série Daruma", "buffer.Daruma_FIMFD_RetornaInformacao.78=DR0312BR000000012345",
         ler(&TRotinasECF::NumeroSerieECF, 2), "DR0312BR000000012345"},
        {"série Epson", "buffer.EPSON_Obter_Dados_Impressora=EP011000000000054321resto",
         ler(&TRotinasECF::NumeroSerieECF, 4), "EP011000000000054321"},
        {"cupom aberto Daruma", "buffer.Daruma_FI_StatusCupomFiscal=1",
         ler(&TRotinasECF::CupomFiscalAbertoECF, 2), "SIM"},
        {"cupom fechado CONVECF", "buffer.ECF_StatusCupomFiscal=0",
         ler(&TRotinasECF::CupomFiscalAbertoECF, 3), "NAO"},
        {"cupom aberto Epson", "buffer.EPSON_Obter_Estado_Cupom=01",
         ler(&TRotinasECF::CupomFiscalAbertoECF, 4), "SIM"},
        {"cupom Epson sem resposta", "retorno.EPSON_Obter_Estado_Cupom=1\nbuffer.EPSON_Obter_Estado_Cupom=01",
         ler(&TRotinasECF::CupomFiscalAbertoECF, 4), "NAO"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // An earlier case may have left this file behind, and the cases without Retorno.txt need
        // it to be missing.
        std::filesystem::remove(retorno);
        // The scenarios in the table have no final line break, so it is added here.
        cenario(c.cenario + "\n");
        // One case, brand 7, expects this very text back, because an unknown brand leaves the
        // string as it was.
        std::string texto = "anterior";
        c.chamada(ecf, texto);
        EXPECT_EQ(texto, c.esperado);
    }
}

// Checks how Epson's status answer becomes text. The messages are joined in the order parameter,
// port, printer word, fiscal word, result, and the result always adds one, even when there is no
// error.
TEST_F(ECF, EstadoEpson) {
    struct Caso {
        const char *nome;
        std::string resposta;
        std::string esperado;
    };
    // All words are hexadecimal, so port 0010 is 16. Printer word F08A has seven bits set and
    // gives seven messages, two of them alike. In the fiscal word 0080 means nothing to report,
    // while 0000 means the sales period is closed. The digit after the first is a two-bit state
    // for the fiscal memory: 0C80 is a read or write error, C880 full, 0480 running out. A field
    // that is not hexadecimal, or an answer that is too short, turns the whole text into ERRO.
    const Caso casos[] = {
        {"sem erro", estadoEpson("0000", "0000", "0080", "0000"), "Resultado sem erro."},
        {"bits da impressora", estadoEpson("0000", "F08A", "0080", "0000"),
         "Impressora Desligada.Erro de impressão.Tampa superior aberta.Gaveta Aberta."
         "Aguardando inserção do papel.Impressora sem papel.Impressora sem papel.Resultado sem erro."},
        {"memória fiscal A e B", estadoEpson("0000", "0000", "0C80", "0000"),
         "Erro de leitura/escrita da Memória Fiscal.Resultado sem erro."},
        {"memória fiscal cheia", estadoEpson("0000", "0000", "C880", "0000"),
         "Memória Fiscal cheia.Resultado sem erro."},
        {"memória fiscal em esgotamento", estadoEpson("0000", "0000", "0480", "0000"),
         "Memória Fiscal em esgotamento.Resultado sem erro."},
        {"período de vendas fechado", estadoEpson("0000", "0000", "0000", "0000"),
         "Período de vendas fechado.Resultado sem erro."},
        {"código desconhecido", estadoEpson("0000", "0000", "0080", "0A10"), "Erro desconhecido."},
        {"código em minúsculas", estadoEpson("0000", "0000", "0080", "0a05"),
         "Erro no cupom fiscal ou em seus itens (código 0A05)."},
        {"jornada fechada", estadoEpson("0000", "0000", "0080", "0801"),
         "Comando inválido com jornada fiscal fechada."},
        {"parâmetro e porta", estadoEpson("0002", "0000", "0080", "0001", "03"),
         "String com hora inválida.Porta usada por outra aplicação.Erro interno."},
        {"porta de valor desconhecido", estadoEpson("0003", "0000", "0080", "0000"),
         "Erro interno da biblioteca.Resultado sem erro."},
        {"porta 16", estadoEpson("0010", "0000", "0080", "0000"),
         "String não está vazia ou contém hora inválida.Resultado sem erro."},
        {"campo que não é número", estadoEpson("0000", "00G0", "0080", "0000"), "ERRO"},
        {"resposta curta", "00000000", "ERRO"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        cenario("buffer.EPSON_Obter_Estado_Impressora=" + c.resposta + "\n");
        std::string texto;
        ecf.VerificaRetornoECF(4, texto);
        EXPECT_EQ(texto, c.esperado);
        // A failed call reads the same status.
        ecf.UltimoRetornoECF = 9;
        ecf.InterpretaRetornoECF(4, texto);
        EXPECT_EQ(texto, c.esperado);
    }
    // Here the status query itself fails, so there is no answer to take apart.
    cenario("retorno.EPSON_Obter_Estado_Impressora=1\n");
    std::string texto;
    ecf.VerificaRetornoECF(4, texto);
    EXPECT_EQ(texto, "ERRO");
}

TEST_F(ECF, RespostaQueNaoENumeroDaErro) {
    struct Caso {
        const char *nome;
        std::string cenario;
        Chamada chamada;
    };
    // Covers letters among the digits, a thousands point, an answer that ends before the field's
    // offset, and a failed call whose follow-up status cannot be read either.
    const Caso casos[] = {
        {"grande total", "buffer.Bematech_FI_GrandeTotal=12A45", ler(&TRotinasECF::GrandeTotalECF, 1)},
        {"grande total Epson", "buffer.EPSON_Obter_GT=1.234,56", ler(&TRotinasECF::GrandeTotalECF, 4)},
        {"venda bruta Epson", "buffer.EPSON_Obter_Venda_Bruta=abc", ler(&TRotinasECF::VendaBrutaECF, 4)},
        {"venda bruta Daruma", "buffer.Daruma_FIMFD_RetornaInformacao.140=XXXXXXXX00000000000000ZZ",
         ler(&TRotinasECF::VendaBrutaECF, 2)},
        {"última redução curta", "buffer.ECF_DadosUltimaReducaoMFD=0001",
         ler(&TRotinasECF::DadosUltimaReducaoECF, 3)},
        {"COO Epson com estado ilegível",
         "retorno.EPSON_Obter_Contadores=1\nbuffer.EPSON_Obter_Estado_Impressora=lixo",
         ler(&TRotinasECF::NumeroCupomECF, 4)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        cenario(c.cenario + "\n");
        std::string texto;
        // A number that cannot be converted must end as text: the caller gets ERRO in the string
        // and no exception.
        EXPECT_NO_THROW(c.chamada(ecf, texto));
        EXPECT_EQ(texto, "ERRO");
    }
}

// The flags are a sum of bits and just the lowest one tells that a coupon is open: 6 is 4 + 2 and
// gives NAO, 7 is 4 + 2 + 1 and gives SIM. Comparing the whole value with 1 would miss 3, 5, 7 and
// 9.
TEST_F(ECF, CupomAbertoBematechLeSoOBit0) {
    const struct {
        int flags;
        const char *esperado;
    } casos[] = {{0, "NAO"}, {1, "SIM"}, {3, "SIM"}, {5, "SIM"},
                 {7, "SIM"}, {9, "SIM"}, {2, "NAO"}, {6, "NAO"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.flags);
        cenario("flags=" + std::to_string(c.flags) + "\n");
        std::string texto;
        ecf.CupomFiscalAbertoECF(1, texto);
        EXPECT_EQ(texto, c.esperado);
    }
}

TEST_F(ECF, BibliotecaAusente) {
    ecf.PastaBibliotecas = raiz / "sem-bibliotecas";
    // In brand order, so brand 1 is at index 0; keep the order if a name changes.
    const char *nomes[] = {"BEMAFI32.so", "Daruma32.so", "CONVECF.so", "InterfaceEpson.so"};
    for (int marca = 1; marca <= 4; ++marca) {
        SCOPED_TRACE(marca);
        const std::string esperado = std::string("Biblioteca ") + nomes[marca - 1] + " não encontrada";
        std::string texto;
        ecf.NumeroSerieECF(marca, texto);
        // The message names the library file, and it is the same whichever routine is called
        // first.
        EXPECT_EQ(texto, esperado);
        ecf.GrandeTotalECF(marca, texto);
        EXPECT_EQ(texto, esperado);
        ecf.AbreRelatorioGerencialECF(marca, "linha", texto);
        EXPECT_EQ(texto, esperado);
    }
    // This query has no text to carry a message, so a missing library reads as no state at all.
    EXPECT_FALSE(ecf.EstadoCupomEpson());
    // A relative folder is not searched: the libraries load by absolute path only.
    ecf.PastaBibliotecas = "standins/ecf";
    std::string texto;
    ecf.NumeroCupomECF(1, texto);
    EXPECT_EQ(texto, "Biblioteca BEMAFI32.so não encontrada");
}

TEST_F(ECF, RespostaQueEncheOBufferLeSoOTamanho) {
    // The stand-in writes at most the buffer's size, with no terminator when the answer fills it.
    cenario("buffer.Bematech_FI_NumeroSerieMFD=BE091310100011250123XYZ\n"
            "buffer.Bematech_FI_NumeroCupom=1234567890\n"
            "buffer.EPSON_Obter_Hora_Relogio=0503202414073399999\n");
    std::string texto;
    // The buffer holds 20 characters, so XYZ is lost. With no terminator in a full buffer, a read
    // that looked for one would run past its end.
    ecf.NumeroSerieECF(1, texto);
    EXPECT_EQ(texto, "BE091310100011250123");
    // Six of the ten digits fit.
    ecf.NumeroCupomECF(1, texto);
    EXPECT_EQ(texto, "123456");
    // Fourteen characters are the whole date and time; the five nines after them must not leak
    // into the result.
    ecf.DataHoraECF(4, texto);
    EXPECT_EQ(texto, "05/03/2024 14:07:33");
    // A serial number ends at its first NUL.
    cenario("buffer.Bematech_FI_NumeroSerieMFD=BE0913\\0XXXX\n");
    // The doubled backslash puts a backslash and a zero into the scenario, which stands for a NUL
    // there; the XXXX behind it must not appear.
    ecf.NumeroSerieECF(1, texto);
    EXPECT_EQ(texto, "BE0913");
}

// Opens a management report, prints to it and closes it, checking both the text and the exact
// sequence of library calls for the different brands.
TEST_F(ECF, RelatorioGerencial) {
    std::string r;
    ecf.AbreRelatorioGerencialECF(4, "ABERTURA DE CAIXA", r);
    EXPECT_EQ(r, "OK");
    ecf.LinhaRelatorioGerencialECF(4, "Troco: 50,00", r);
    EXPECT_EQ(r, "OK");
    ecf.FechaRelatorioGerencialECF(4, r);
    EXPECT_EQ(r, "OK");
    // For Epson, opening takes two calls, the report and then its first line. While all goes well
    // the printer status is not asked for.
    EXPECT_EQ(diario(), "EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(1)\n"
                        "EPSON_NaoFiscal_Imprimir_LinhaEX(ABERTURA DE CAIXA)\n"
                        "EPSON_NaoFiscal_Imprimir_LinhaEX(Troco: 50,00)\n"
                        "EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(1)\n");

    // A report that does not open prints no line.
    cenario("retorno.EPSON_NaoFiscal_Abrir_Relatorio_Gerencial=5\n"
            "buffer.EPSON_Obter_Estado_Impressora=" +
            estadoEpson("0000", "0000", "0080", "0E05") + "\n");
    ecf.AbreRelatorioGerencialECF(4, "ABERTURA DE CAIXA", r);
    EXPECT_EQ(r, "Erro em documento não fiscal ou relatório gerencial (código 0E05).");
    // After the failed opening comes the status query that explains it, and no call to print the
    // line.
    EXPECT_EQ(diario(), "EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(1)\nEPSON_Obter_Estado_Impressora()\n");

    // Brands 1 to 3 open and feed with one function; Bematech's lines end in LF; a line ends at its NUL.
    cenario("");
    // The length is passed because the text contains a NUL: 7 + 1 + 6 = 14 characters. Without it
    // the string would stop at SANGRIA and the case would test nothing.
    ecf.AbreRelatorioGerencialECF(1, std::string("SANGRIA\0oculto", 14), r);
    EXPECT_EQ(r, "OK");
    ecf.FechaRelatorioGerencialECF(1, r);
    EXPECT_EQ(r, "OK");
    ecf.LinhaRelatorioGerencialECF(3, "linha", r);
    EXPECT_EQ(r, "OK");
    // Each printing or closing call is followed by a read of the printer's status, and the line
    // for brand 3 gets no LF.
    EXPECT_EQ(diario(), "Bematech_FI_RelatorioGerencial(SANGRIA\n)\nBematech_FI_RetornoImpressora()\n"
                        "Bematech_FI_FechaRelatorioGerencial()\nBematech_FI_RetornoImpressora()\n"
                        "ECF_RelatorioGerencial(linha)\nECF_RetornoImpressora()\n");

    cenario("retorno.Daruma_FI_RelatorioGerencial=-1\n");
    // Daruma reports failure through the return value itself.
    ecf.LinhaRelatorioGerencialECF(2, "linha", r);
    EXPECT_EQ(r, "Erro de Comunicação!");
    cenario("ack=6\nst1=2\n");
    // The closing call succeeds here, so the text comes from the status: ST1 2 is the open-coupon
    // bit.
    ecf.FechaRelatorioGerencialECF(3, r);
    EXPECT_EQ(r, " Cupom Aberto");
}

TEST_F(ECF, FechaPorta) {
    std::string r;
    // For these two brands closing the port answers OK without calling any library.
    for (int marca : {1, 2}) {
        ecf.FechaPortaECF(marca, r);
        EXPECT_EQ(r, "OK");
    }
    EXPECT_EQ(diario(), "");
    ecf.FechaPortaECF(3, r);
    EXPECT_EQ(r, "OK");
    ecf.FechaPortaECF(4, r);
    EXPECT_EQ(r, "OK");
    // Brand 3 reads the status after closing and Epson does not. The journal was not reset since
    // the start of the test, so it would also show a call made for brands 1 and 2.
    EXPECT_EQ(diario(), "ECF_FechaPortaSerial()\nECF_RetornoImpressora()\nEPSON_Serial_Fechar_Porta()\n");
    cenario("retorno.ECF_FechaPortaSerial=-5\n");
    ecf.FechaPortaECF(3, r);
    EXPECT_EQ(r, "Erro ao Abrir a Porta de Comunicação!");
}

TEST_F(ECF, VariaveisGuardamAUltimaChamada) {
    cenario("retorno=-2\nack=6\nst1=8\nst2=4\n");
    std::string texto;
    ecf.NumeroCupomECF(1, texto);
    // The failed return decides the text: the status bytes in the scenario are set too, yet their
    // messages are not in it.
    EXPECT_EQ(ecf.UltimoRetornoECF, -2);
    EXPECT_EQ(ecf.BufferECF, "Parâmetro Inválido!");
    cenario("ack=6\nst1=8\nst2=4\n");
    ecf.NumeroCupomECF(1, texto);
    // With no failing return the status bytes are translated, ST1 before ST2: bit 8 of the first,
    // then bit 4 of the second.
    EXPECT_EQ(texto, " CMD não iniciado com ESC! Cancelamento não Permitido.");
    EXPECT_EQ(ecf.ACK, 6);
    EXPECT_EQ(ecf.ST1, 8);
    EXPECT_EQ(ecf.ST2, 4);
    // BufferECF keeps the same text the caller received, so code that reads it later sees the last
    // message.
    EXPECT_EQ(ecf.BufferECF, texto);
}

} // namespace
