#include "printing/raw/RotinasImpressao.h"

#include "devices/FscDevice.h"
#include "devices/SocatPty.h"

#include "Apoio.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zv::printing;
using zv::test::AplicacaoTeste;
using zv::test::LerArquivo;
using zv::test::Linha;
using zv::test::ScopedEnv;
using zv::test::TempDir;
using zv::test::VendaTeste;

namespace {

// Turns cents into Currency, whose raw unit is a ten-thousandth: R(6529) is raw 652900, or 65,29.
// Bare numbers passed as amounts elsewhere are whole units, so 50 means 50,00 and not 50 cents.
zv::base::Currency R(int64_t centavos) {
    return zv::base::Currency::FromRaw(centavos * 100);
}

// Member order matters: home takes its value from dir, and rotinas is built from app and venda, so
// those must be declared first. The tests change app and venda between calls to steer what the
// routines read.
class Rotinas : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv home{"ZORVANA_HOME", dir.path()};
    AplicacaoTeste app;
    VendaTeste venda;
    TRotinasImpressao rotinas{app, &venda};
    std::string porta = dir / "cupom.txt";
    int pausas = 0;

    void SetUp() override {
        app.tabela = {
            {"EMITENTE.FANTASIA", "MERCADO SÃO JOÃO"}, {"EMITENTE.ENDERECO", "Av. Brasil, 1500 - Centro"},
            {"EMITENTE.CIDADE", "Ribeirão Preto"},     {"EMITENTE.CEP", "14000-000"},
            {"EMITENTE.TELEFONE", "(16) 3333-4444"},   {"PARAMETROS.IMPRESSORA_MODELO", "EPSON"},
        };
        rotinas.ConfigurarDispositivo = [this](zv::devices::TFscDevice &d) {
            d.SetPastaArquivos(dir.path());
        };
        // Impressao exists only after this call, so the pause hook can be set only afterwards. The
        // hook counts waits instead of sleeping.
        rotinas.CriaImpressao();
        rotinas.Impressao->Pausa = [this](int) { ++pausas; };
    }
    std::string saida() { return LerArquivo(porta); }
    // The printed lines, CR LF and closing codes taken off.
    std::vector<std::string> linhas() {
        std::vector<std::string> r;
        const std::string s = saida();
        // A line is whatever precedes this closing sequence. Opening codes stay at the front of
        // the returned text, an empty line comes back as "", and bytes after the last sequence are
        // dropped.
        const std::string fim = "\x1B\x48\x14\x1B\x35\r\n";
        for (size_t p = 0, q; (q = s.find(fim, p)) != std::string::npos; p = q + fim.size())
            r.push_back(s.substr(p, q - p));
        return r;
    }
};

} // namespace

// A whole sale: header, two items, a discount, subtotal, two payments and the footer.
TEST_F(Rotinas, CupomInteiroIgualAoArquivoDeReferencia) {
    // The figures agree with each other: 51,80 + 13,49 = 65,29, less 10% is 58,76, which the
    // payments of 50,00 and 8,76 cover exactly, so the change is zero.
    venda.totalCupom = R(6529);
    venda.totalPagar = R(5876);
    std::string r = "antes";
    rotinas.ImprimeCabecalhoCupom(porta, app.coo, "", "", "", false, r);
    EXPECT_EQ(r, "OK");
    rotinas.ImprimeItemCupom(porta, "123", "ARROZ TIPO 1 5KG", "UN", "FF", 2, R(2590), 0, 0, "", R(5180), r);
    // The item total is handed in already rounded: 1,5 x 8,99 = 13,485, passed as 13,49.
    rotinas.ImprimeItemCupom(porta, "004567", "FEIJÃO CARIOCA", "KG", "T1", 1.5, R(899), 0, 0, "", R(1349),
                             r);
    rotinas.ImprimeSubtotalCupom(porta, "D", "%", 10, r);
    rotinas.ImprimeFormaPagamento(porta, "DINHEIRO", 50, r);
    rotinas.ImprimeFormaPagamento(porta, "CARTÃO DE DÉBITO", R(876), r);
    rotinas.ImprimeRodapeCupom(porta, "Obrigado pela preferência!\r\nVolte sempre.", R(5876), 0, r);
    EXPECT_EQ(r, "OK");
    // The whole file is compared byte for byte, so any change to a code, a space or the number of
    // feed lines needs a new reference file. The checks on single lines below make a mismatch
    // easier to place.
    EXPECT_EQ(saida(), LerArquivo(ZV_TEST_DATA "/cupom-venda.bin"));

    const auto l = linhas();
    ASSERT_EQ(l.size(), 30u);
    EXPECT_EQ(l[5], "No. 000012  Emis: 05/03/2024 14:07 Caixa: 000003");
    EXPECT_EQ(l[7], "P R O D U T O  QTDE   X   UNITARIO  =  VLR.TOTAL");
    // The detail line is filled from the left to 48 columns: this one has 34 characters and gets
    // 14 spaces, while a price one digit longer gets 13.
    EXPECT_EQ(l[12], std::string(14, ' ') + "1,500 KG  X     8,99    =    13,49");
    EXPECT_EQ(l[16], "DESCONTO(%)" + std::string(24, '.') + ": 10,00" + std::string(6, ' '));
    // A file port is not paced: the receipt waits for nothing.
    EXPECT_EQ(pausas, 0);
    // The issuer is read from the till's first company row.
    EXPECT_EQ(app.consultas.front(), "EMITENTE.FANTASIA COD_EMP=1");
}

TEST_F(Rotinas, CabecalhoMostraOCaixaDesteTerminal) {
    struct Caso {
        std::string coo;
        int caixa;
        const char *linha;
    };
    // Both numbers are zero-filled to six digits, which makes the line exactly 48 columns. A
    // seven-digit receipt number is not shortened; it pushes the rest right and the cut at 48
    // takes the last digit of the till, so till 4 reads 00000.
    const Caso casos[] = {
        {"12", 1, "No. 000012  Emis: 05/03/2024 14:07 Caixa: 000001"},
        {"123456", 27, "No. 123456  Emis: 05/03/2024 14:07 Caixa: 000027"},
        {"1234567", 4, "No. 1234567  Emis: 05/03/2024 14:07 Caixa: 00000"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.coo);
        std::filesystem::remove(porta);
        app.coo = c.coo;
        app.caixa = c.caixa;
        std::string r;
        rotinas.ImprimeCabecalhoCupom(porta, app.coo, "", "", "", false, r);
        EXPECT_EQ(linhas().at(5), c.linha);
    }
}

TEST_F(Rotinas, LinhasDeItemSubtotalEPagamento) {
    std::string r;
    rotinas.ImprimeItemCupom(porta, "000001", "BISCOITO RECHEADO CHOCOLATE COM MORANGO 140G", "UN", "", 1, 10,
                             0, 0, "", 10, r);
    rotinas.ImprimeItemCancelado(porta, "005", r);
    rotinas.ImprimeSubtotalCupom(porta, "A", "$", 1.5, r);
    rotinas.ImprimeFormaPagamento(porta, "CONVÊNIO FUNCIONÁRIOS DA PREFEITURA MUNICIPAL", R(123450), r);
    const auto l = linhas();
    ASSERT_EQ(l.size(), 9u);
    // Code and description are joined before the cut at 48 columns, so only the "1" of "140G"
    // survives.
    EXPECT_EQ(l[0], "000001 BISCOITO RECHEADO CHOCOLATE COM MORANGO 1");
    EXPECT_EQ(l[1], std::string(13, ' ') + "1,000 UN  X     10,00    =    10,00");
    EXPECT_EQ(l[2], "Item 005 cancelado." + std::string(29, ' '));
    EXPECT_EQ(l[3], std::string(48, '-'));
    EXPECT_EQ(l[4], std::string(12, ' ') + "** Meios de  Pagamento **" + std::string(11, ' '));
    // Labels are filled with dots to 35 columns and the value is padded to 48: 8 + 27 dots, then 6
    // characters of ": 0,00" and 7 spaces.
    EXPECT_EQ(l[5], "SUBTOTAL" + std::string(27, '.') + ": 0,00" + std::string(7, ' ')); // no sale: zeros
    EXPECT_EQ(l[6], "ACRESCIMO($)" + std::string(23, '.') + ": 1,50" + std::string(7, ' '));
    // Forms longer than 35 characters are cut before ": ".
    EXPECT_EQ(l[8], "CONVENIO FUNCIONARIOS DA PREFEITURA: 1.234,50   ");
}

TEST_F(Rotinas, RodapeComEAssinaturaDoCrediarioEAvancoDePapel) {
    std::string r;
    // Until the first footer the feed is one line.
    rotinas.AvancaPapel(porta, r);
    EXPECT_EQ(linhas(), std::vector<std::string>{" "});

    std::filesystem::remove(porta);
    // Zero here leaves out the signature block. With 15 further down, the same footer gains four
    // lines, two blank, a rule and the caption, going from 7 to 11.
    venda.crediario = 0;
    app.linhasFinais = 2;
    rotinas.ImprimeRodapeCupom(porta, "", 20, R(350), r);
    auto l = linhas();
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], "                     VL. PAGO:    20,00         ");
    EXPECT_EQ(l[1], "                        TROCO:    3,50          ");
    EXPECT_EQ(l[2], "");
    // The condensed code is an opening code, so it remains in the text; the 48 columns are counted
    // without it.
    EXPECT_EQ(l[3], "\x0F" + std::string(41, ' ') + "Zorvana");
    EXPECT_EQ(l[6], "");

    std::filesystem::remove(porta);
    venda.crediario = 15;
    rotinas.ImprimeRodapeCupom(porta, "", 20, 0, r);
    l = linhas();
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[3], std::string(48, ' '));
    EXPECT_EQ(l[4], std::string(48, ' '));
    EXPECT_EQ(l[5], std::string(13, ' ') + std::string(23, '-') + std::string(12, ' '));
    EXPECT_EQ(l[6], std::string(19, ' ') + "assinatura" + std::string(19, ' '));

    // After a footer the feed follows the feed count.
    std::filesystem::remove(porta);
    rotinas.AvancaPapel(porta, r);
    // The count of 2 set on app before the footers yields three lines here, against one before any
    // footer ran.
    EXPECT_EQ(linhas().size(), 3u);
}

TEST_F(Rotinas, VendaCanceladaELinhasLivres) {
    std::string r;
    rotinas.ImprimeVendaCancelada(porta, r);
    rotinas.ImprimeLinha(porta, "  Comprovante de depósito  ", r);
    rotinas.ImprimeLinhaCentralizada(porta, "SANGRIA", r);
    const auto l = linhas();
    ASSERT_EQ(l.size(), 10u);
    // An empty text printed with an alignment is padded to 48 spaces, while the six lines after
    // the message have none and stay empty.
    EXPECT_EQ(l[0], std::string(48, ' '));
    // The 27 characters leave 21 columns over; when the remainder is odd the extra space goes on
    // the left, giving 11 and 10.
    EXPECT_EQ(l[1], std::string(11, ' ') + "***** VENDA CANCELADA *****" + std::string(10, ' '));
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(l[static_cast<size_t>(i)], "");
    // Free lines keep their own leading and trailing spaces and are not padded to the paper width.
    EXPECT_EQ(l[8], "  Comprovante de dep\xA2sito  ");
    EXPECT_EQ(l[9], std::string(21, ' ') + "SANGRIA" + std::string(20, ' '));
}

TEST_F(Rotinas, OutrosTiposDeImpressoraNaoImprimemERespondemOK) {
    for (const TImpressora tipo : {Fiscal, SemImpressora}) {
        app.tipo = tipo;
        std::string r = "antes";
        rotinas.ImprimeCabecalhoCupom(porta, app.coo, "", "", "", false, r);
        EXPECT_EQ(r, "OK");
        // Cleared so that the "OK" checked below has to come from the calls after the header.
        r.clear();
        rotinas.ImprimeItemCupom(porta, "1", "X", "UN", "", 1, 1, 0, 0, "", 1, r);
        rotinas.ImprimeRodapeCupom(porta, "m", 1, 0, r);
        rotinas.AvancaPapel(porta, r);
        EXPECT_EQ(r, "OK");
    }
    std::string r;
    // Runs with the type the loop left behind, SemImpressora. The checks after it show that
    // neither the port file nor the database was touched in the whole test.
    rotinas.FechaCupom(porta, "DINHEIRO", "", zv::base::Currency(10), r);
    EXPECT_EQ(r, "OK");
    EXPECT_FALSE(std::filesystem::exists(porta));
    EXPECT_TRUE(app.consultas.empty());
}

TEST_F(Rotinas, PortaQueNaoAbreLancaErroEMantemOResultado) {
    std::string r = "anterior";
    // The result string is written only on success, so a caller that catches the exception still
    // holds the previous text.
    EXPECT_THROW(rotinas.ImprimeLinha("/dev/pts/99999", "x", r), EInOutError);
    EXPECT_EQ(r, "anterior");
    // A database failure while reading the issuer prints nothing of the header.
    app.bancoFora = true;
    EXPECT_THROW(rotinas.ImprimeCabecalhoCupom(porta, app.coo, "", "", "", false, r), std::runtime_error);
    EXPECT_EQ(r, "anterior");
    // The missing file shows that the issuer is read before the port is opened; reversing that
    // order would leave an empty or partial receipt.
    EXPECT_FALSE(std::filesystem::exists(porta));
}

TEST_F(Rotinas, GavetaBytesPorModeloNumaPortaSerial) {
    zv::test::SocatPty pty(dir.path());
    ASSERT_TRUE(pty.Pronto());
    zv::test::ExtremoPty gaveta(pty.PortaTeste());
    ASSERT_TRUE(gaveta.Aberto());
    struct Caso {
        const char *modelo;
        std::string bytes;
    };
    // The explicit lengths matter for EPSON: its command holds a zero byte, and a string built
    // from the bare literal would stop after two bytes. Model names match by exact case, so
    // "Epson" sends nothing, as does an empty model, and both still answer "OK".
    const Caso casos[] = {
        {"BEMATECH", std::string("\x1B\x76", 2)},
        {"DARUMA", std::string("\x1B\x70", 2)},
        {"EPSON", std::string("\x1B\x70\x00\x0A\x64", 5)},
        {"Epson", ""},
        {"", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.modelo);
        app.tabela["PARAMETROS.IMPRESSORA_MODELO"] = c.modelo;
        // Emptied for each case so the comparison below proves exactly one lookup per opening,
        // keyed by this till's number. The model is read afresh each time, so a changed setting
        // applies at the next opening.
        app.consultas.clear();
        std::string r;
        rotinas.AbreGaveta(pty.PortaPrograma(), r);
        EXPECT_EQ(r, "OK");
        EXPECT_EQ(gaveta.Ler(c.bytes.empty() ? 150 : 2000), c.bytes);
        EXPECT_EQ(app.consultas, std::vector<std::string>{"PARAMETROS.IMPRESSORA_MODELO COD_CAIXA=3"});
    }
    // The drawer opens whatever the printer type.
    app.tipo = SemImpressora;
    app.tabela["PARAMETROS.IMPRESSORA_MODELO"] = "DARUMA";
    std::string r;
    rotinas.AbreGaveta(pty.PortaPrograma(), r);
    EXPECT_EQ(gaveta.Ler(2000), std::string("\x1B\x70", 2));
}

TEST_F(Rotinas, GavetaQueFalhaInformaOMotivoSemLancar) {
    std::string r;
    rotinas.AbreGaveta("/dev/pts/99999", r);
    EXPECT_TRUE(r.starts_with("Não foi possível abrir a gaveta na porta \"/dev/pts/99999\": ")) << r;
    // The same text goes to the caller and, once, to the log.
    EXPECT_EQ(app.logs, std::vector<std::string>{r});

    // Unlike the header, the drawer turns a database failure into a message in r. The model is
    // looked up before the port is opened, so no file appears.
    app.bancoFora = true;
    rotinas.AbreGaveta(dir / "gaveta.txt", r);
    EXPECT_NE(r.find("conexão com o banco perdida"), std::string::npos) << r;
    EXPECT_FALSE(std::filesystem::exists(dir / "gaveta.txt"));

    // A file port receives the kick as it stands.
    app.bancoFora = false;
    rotinas.AbreGaveta(dir / "gaveta.txt", r);
    EXPECT_EQ(r, "OK");
    // SetUp's EPSON model gives these five bytes, with none of the closing codes or CR LF that a
    // printed line carries.
    EXPECT_EQ(LerArquivo(dir / "gaveta.txt"), std::string("\x1B\x70\x00\x0A\x64", 5));
}
