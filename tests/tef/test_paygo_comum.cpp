/*
 * Checks how PayGo codes become names, how currencies and "key=value" texts are converted, how the
 * table of card networks is loaded and searched, and how raw PayGo Web items become the properties
 * of a TEF response. Most response tests go through one helper, which stores numbered items in a
 * fresh response, runs the conversion with the built-in network table and returns the result for
 * checking. The table tests replace that text with a file and check what is kept when a new file
 * is refused. The last test reads the items from a field file on disk, so the escapes and line
 * format are covered as well.
 */
#include "tef/FscTEFPayGoComum.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"
#include "tef/FscTEFErro.h"
#include "tef/FscTEFPayGoRedes.h"
#include "tef/FscTEFResp.h"

using namespace zv::tef;
using zv::base::CodificarDataHora;

namespace {

// Binary mode keeps each "\r\n" as written on every platform. The stream closes on return, so the
// file is complete before the code under test opens it.
void gravar(const std::string &nome, const std::string &conteudo) {
    std::ofstream out(nome, std::ios::binary);
    out << conteudo;
}

// A response holding the given PayGo Web items, each value stored as the field file keeps it ("\x" escapes
// for control and non-ASCII bytes), converted as the PayGo Web manager does.
std::unique_ptr<TFscTEFResp> converter(const std::map<int, std::string> &itens, bool viaReduzida = false) {
    // This path does not exist, so the table comes from the built-in text and the results do not
    // depend on a file installed on the machine.
    TFscTEFPayGoTabelaRedes redes("/nao/existe/RedesPayGo.txt");
    auto r = std::make_unique<TFscTEFResp>();
    // Must be set before the conversion below, which reads it to choose between the customer's
    // full and reduced copies.
    r->ViaClienteReduzida = viaReduzida;
    for (const auto &[codigo, valor] : itens)
        r->Conteudo.GravaInformacao(codigo, 0, zv::base::BytesParaTextoVisivel(valor));
    ConteudoToPropertyPayGoWeb(*r, redes);
    return r;
}

using Linhas = std::vector<std::string>;

} // namespace

TEST(PayGoNomes, CodigosEscolhidosEDesconhecidos) {
    // A code without a name comes back as the prefix plus the number, so 5 gives "PWINFO_5". A
    // negative code keeps its sign, as in "PWRET_-1".
    EXPECT_EQ(NomePWINFO(5), "PWINFO_5");
    EXPECT_EQ(NomePWINFO(65500), "PWINFO_CONFTRANSIDENT");
    EXPECT_EQ(NomePWINFO(193), "PWINFO_CARDFULLPAN");
    EXPECT_EQ(NomePWRET(-2448), "PWOFF_OFFMAXTABERR");
    EXPECT_EQ(NomePWRET(0), "PWRET_OK");
    EXPECT_EQ(NomePWRET(-2599), "PWRET_FROMHOSTPENDTRN");
    EXPECT_EQ(NomePWRET(-400), "PWRET_PPS_TIMEOUT2");
    EXPECT_EQ(NomePWRET(-1), "PWRET_-1");
    EXPECT_EQ(NomePWOPER(252), "PWOPER_VERSION");
    EXPECT_EQ(NomePWOPER(3), "PWOPER_3");
    EXPECT_EQ(NomePWCNF(274737), "PWCNF_REV_ABORT");
    EXPECT_EQ(NomePWCNF(1), "PWCNF_1");
    EXPECT_EQ(NomePWDAT(20), "PWDAT_DSPQRCODE");
    EXPECT_EQ(NomePWDAT(4), "PWDAT_4");
    EXPECT_EQ(NomePWVAL(6), "PWVAL_DuplaDigitacao");
    EXPECT_EQ(NomePWTYP(7), "PWTYP_AlfaNumEsp");
    EXPECT_EQ(NomePWTYP(4), "PWTYP_4");
    EXPECT_EQ(NomePWDPIN(11), "PWDPIN_DIGITE_OS_4_ULTIMOS_DIGITOS");
    EXPECT_EQ(NomePWDPIN(15), "PWDPIN_15");
    // Tells a code that has a name from one that only gets the numbered fallback: 5 is unknown
    // here and gave "PWINFO_5" above.
    EXPECT_TRUE(PWINFOConhecido(49040));
    EXPECT_FALSE(PWINFOConhecido(5));
}

TEST(PayGoConversoes, MoedaEChaveValor) {
    const std::pair<int, int> moedas[] = {{0, 986}, {1, 840}, {2, 978}};
    for (auto [moeda, iso] : moedas) {
        EXPECT_EQ(MoedaParaCodigoISO(moeda), iso);
        EXPECT_EQ(CodigoISOParaMoeda(iso), moeda);
    }
    // A currency outside the three pairs passes through unchanged instead of raising an error.
    EXPECT_EQ(MoedaParaCodigoISO(7), 7);
    // An unknown ISO code keeps only its low byte: 0x103 is 259, and 259 - 256 = 3.
    EXPECT_EQ(CodigoISOParaMoeda(0x103), 3);

    std::string nome = "x", valor = "y";
    // Only the first "=" separates, so the value may hold others: "41=01=02" gives "41" and
    // "01=02".
    EXPECT_TRUE(SepararChaveValor("41=01=02", nome, valor));
    EXPECT_EQ(nome, "41");
    EXPECT_EQ(valor, "01=02");
    // An empty value is accepted, while an empty key is refused below.
    EXPECT_TRUE(SepararChaveValor("40=", nome, valor));
    EXPECT_EQ(valor, "");
    EXPECT_FALSE(SepararChaveValor("=5", nome, valor));
    // The key still held "40" from the split before, so an empty result shows that a refused split
    // clears its outputs.
    EXPECT_EQ(nome + valor, "");
    EXPECT_FALSE(SepararChaveValor("sem igual", nome, valor));
}

TEST(PayGoRedes, TabelaEmbutida) {
    TFscTEFPayGoTabelaRedes redes("/nao/existe/RedesPayGo.txt");
    // The search by PayGo Web name ignores surrounding blanks and letter case.
    const TFscTEFPayGoRede *cielo = redes.FindPGWeb(" cielo ");
    ASSERT_NE(cielo, nullptr);
    EXPECT_EQ(cielo->Codigo, 44);
    EXPECT_EQ(cielo->NomeTrad, "VISANET");
    EXPECT_EQ(cielo->CodSATCFe, 12);
    EXPECT_EQ(cielo->CNPJ, "01.027.058/0001-91");
    EXPECT_EQ(redes.Count(), 86);

    // Networks without a PayGo Web name are never found by it, whatever is asked.
    ASSERT_NE(redes.Find(0), nullptr);
    EXPECT_EQ(redes.Find(0)->NomePGWeb, "");
    EXPECT_EQ(redes.FindPGWeb(""), nullptr);
    // "VISANET" is the NomeTrad of the network found above. This search looks at the Web name
    // alone, so it finds nothing.
    EXPECT_EQ(redes.FindPGWeb("VISANET"), nullptr);

    ASSERT_NE(redes.Find(4), nullptr);
    // 999 stands in where a network has no fiscal code of its own.
    EXPECT_EQ(redes.Find(4)->CodSATCFe, 999);
    // The text is kept exactly as the table holds it, including the blank before the slash, so
    // comparisons with it must not assume a normalised CNPJ.
    EXPECT_EQ(redes.Find(18)->CNPJ, "12.815.827 /0001-32");
    EXPECT_EQ(redes.Find(108)->NomePGWeb, "C6PIX");
    EXPECT_EQ(redes.Find(7), nullptr);
}

TEST(PayGoRedes, ArquivoSubstituiATabela) {
    zv::test::TempDir dir;
    const std::string nome = dir / "RedesPayGo.txt";
    gravar(nome, "#Cod_PayGo|NomePayGo_IP|NomePayGo_Web|Cod_SATCFe|CNPJ\r\n"
                 "#200|COMENTARIO|COMENTARIO|1|1\r\n"
                 "201|CURTA|CURTA\r\n"
                 "abc|SEMCODIGO|SEMCODIGO|1|1\r\n"
                 "202| nova | Nova Rede |x|11.111.111/0001-11\r\n"
                 "203|QUATRO|QUATRO|7\r\n");
    TFscTEFPayGoTabelaRedes redes(nome);
    // A loaded file replaces the built-in networks; the two are not merged.
    EXPECT_EQ(redes.FindPGWeb("cielo"), nullptr);
    ASSERT_NE(redes.FindPGWeb("NOVA REDE"), nullptr);
    EXPECT_EQ(redes.Count(), 2);
    const TFscTEFPayGoRede *nova = redes.Find(202);
    EXPECT_EQ(nova->NomeTrad, "nova");
    EXPECT_EQ(nova->CodSATCFe, 999);
    EXPECT_EQ(nova->CNPJ, "11.111.111/0001-11");
    ASSERT_NE(redes.Find(203), nullptr);
    EXPECT_EQ(redes.Find(203)->CNPJ, "");
    EXPECT_EQ(redes.Find(203)->CodSATCFe, 7);

    // Switching back to a missing default is refused with the file's name; the table stays.
    try {
        redes.SetFileName(dir / "outra.txt");
        FAIL() << "a missing file was accepted";
    } catch (const EFscTEFErro &e) {
        EXPECT_EQ(std::string(e.what()), "Arquivo: " + (dir / "outra.txt") + " não encontrado");
    }
    // The refused name is not kept either, so the name and the loaded table still belong together.
    EXPECT_EQ(redes.FileName(), nome);
    EXPECT_EQ(redes.Count(), 2);

    // An empty name falls back to the built-in text.
    redes.SetFileName("");
    EXPECT_NE(redes.FindPGWeb("CIELO"), nullptr);

    // With no file name the text comes from the named resource, and a resource that does not exist
    // is an error, not an empty table.
    EXPECT_THROW(TFscTEFPayGoTabelaRedes("", "OutroRecurso").Load(), EFscTEFErro);
}

TEST(PayGoRedes, NomePadraoNaPastaDoPrograma) {
    zv::test::TempDir raiz;
    const char *antes = std::getenv("ZORVANA_HOME");
    // Copied into a string because the pointer from getenv may stop being valid once setenv
    // changes the variable.
    const std::string guardado = antes ? antes : "";
    setenv("ZORVANA_HOME", raiz.path().c_str(), 1);
    std::filesystem::create_directories(raiz / "PDV");
    gravar(raiz / "PDV/RedesPayGo.txt", "300|LOCAL|LOCALWEB|1|2\n");
    // Built only after the variable and the file are in place, since the default name is worked
    // out from ZORVANA_HOME.
    TFscTEFPayGoTabelaRedes redes;
    EXPECT_EQ(redes.FileName(), raiz / "PDV/RedesPayGo.txt");
    EXPECT_EQ(redes.ResourceName(), "RedesPayGo");
    EXPECT_NE(redes.FindPGWeb("localweb"), nullptr);
    // Puts the environment back for the tests that run later in the same process. A variable that
    // was not set is removed, not left empty. The checks above are EXPECTs, which do not leave the
    // test on failure, so this step is still reached.
    if (antes)
        setenv("ZORVANA_HOME", guardado.c_str(), 1);
    else
        unsetenv("ZORVANA_HOME");
}

TEST(PayGoResposta, ViasDoComprovante) {
    // The line break at the end adds no empty third line: the last case below expects two lines.
    const std::string completo = "COMPLETO 1\r\nCOMPLETO 2\r\n";
    struct Case {
        const char *nome;
        std::map<int, std::string> itens;
        bool reduzida;
        Linhas via1, via2;
        int qtdLinhas;
    };
    // Items 83, 84 and 85 hold the store's, the customer's and the reduced copy, 82 the full
    // receipt, and 244 limits which copies are kept. The customer's copy goes to via1 and the
    // store's to via2. The line count is not a sum: three customer lines and one store line give
    // 3, and a store copy alone gives its own count.
    const Case cases[] = {
        {"sem RCPTPRN: as duas",
         {{82, completo}, {83, "LOJA"}, {84, "CLIENTE 1\r\nCLIENTE 2\r\nCLIENTE 3"}, {85, "RED"}},
         false,
         {"CLIENTE 1", "CLIENTE 2", "CLIENTE 3"},
         {"LOJA"},
         3},
        {"1: só a do cliente", {{244, "1"}, {83, "LOJA"}, {84, "CLIENTE"}}, false, {"CLIENTE"}, {}, 1},
        {"2: só a da loja", {{244, " 2 "}, {83, "LOJA"}, {84, "CLIENTE"}}, false, {}, {"LOJA"}, 1},
        {"reduzida pedida e presente", {{84, "CLIENTE"}, {85, "RED"}}, true, {"RED"}, {}, 1},
        {"reduzida pedida e em branco: a completa do cliente",
         {{84, "CLIENTE"}, {85, "  "}},
         true,
         {"CLIENTE"},
         {},
         1},
        {"cliente em branco: a reduzida", {{84, " "}, {85, "RED"}}, false, {"RED"}, {}, 1},
        {"nenhuma do cliente nem da loja: o comprovante completo",
         {{82, completo}},
         false,
         {"COMPLETO 1", "COMPLETO 2"},
         {"COMPLETO 1", "COMPLETO 2"},
         2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        const auto r = converter(c.itens, c.reduzida);
        EXPECT_EQ(r->ImagemComprovante1aVia, c.via1);
        EXPECT_EQ(r->ImagemComprovante2aVia, c.via2);
        EXPECT_EQ(r->QtdLinhasComprovante, c.qtdLinhas);
    }
}

TEST(PayGoResposta, Parcelas) {
    // Three of 100.00 with nothing from the host: the ABNT share, the rest on the last, 30-day steps
    // from the transaction's date.
    auto r = converter({{37, "10000"}, {49, "20261214103000"}, {60, "3"}, {69, "NSU77"}});
    ASSERT_EQ(r->Parcelas.size(), 3u);
    const double valores[] = {33.33, 33.33, 33.34};
    // 30 days after 14 December 2026. The time of day in item 49 does not reach the due date.
    const auto primeira = CodificarDataHora(2027, 1, 13);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Compared in whole cents, because values such as 33.33 have no exact binary form.
        EXPECT_EQ(std::llround(r->Parcelas[i].Valor * 100), std::llround(valores[i] * 100));
        // Dates are numbers that count days, so adding 30 * i moves the due date by whole days.
        EXPECT_DOUBLE_EQ(r->Parcelas[i].Vencimento, primeira + 30 * i);
        EXPECT_EQ(r->Parcelas[i].NSUParcela, "NSU77");
    }

    // The host's first and common amounts and first due date.
    r = converter({{37, "10000"}, {60, "3"}, {61, "010227"}, {79, "5000"}, {80, "2500"}});
    ASSERT_EQ(r->Parcelas.size(), 3u);
    EXPECT_DOUBLE_EQ(r->Parcelas[0].Valor, 50.0);
    EXPECT_DOUBLE_EQ(r->Parcelas[1].Valor, 25.0);
    EXPECT_DOUBLE_EQ(r->Parcelas[2].Valor, 25.0);
    EXPECT_DOUBLE_EQ(r->Parcelas[1].Vencimento, CodificarDataHora(2027, 2, 1) + 30);
    // 61 is no pre-dated date unless the financing says so.
    EXPECT_EQ(r->DataPreDatado, 0);

    // Without a number of instalments in item 60 the list stays empty; a single payment is not
    // turned into one instalment.
    EXPECT_TRUE(converter({{37, "10000"}})->Parcelas.empty());

    // Amounts or counts no card transaction holds give no instalments (their sums in ten-thousandths
    // passed the integer's range).
    EXPECT_TRUE(converter({{37, "99999999999999999999"}, {60, "2"}})->Parcelas.empty());
    EXPECT_TRUE(converter({{37, "10000"}, {60, "100"}})->Parcelas.empty());
}

TEST(PayGoResposta, TipoDeFinanciamento) {
    struct Case {
        const char *fintype;
        TFscTEFRespParceladoPor parceladoPor;
        TFscTEFRespTipoOperacao tipo;
        bool preDatado;
    };
    const Case cases[] = {
        {"2", parcADM, opParcelado, false},   {"4", parcLoja, opParcelado, false},
        {"8", parcNenhum, opPreDatado, true}, {"16", parcNenhum, opOutras, false},
        {"1", parcNenhum, opAvista, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fintype);
        // Each case carries the same date, "150127" for 15 January 2027, so only the financing
        // type decides whether it becomes DataPreDatado. Otherwise that field stays 0.
        const auto r = converter({{59, c.fintype}, {61, "150127"}});
        EXPECT_EQ(r->ParceladoPor, c.parceladoPor);
        EXPECT_EQ(r->TipoOperacao, c.tipo);
        EXPECT_EQ(r->DataPreDatado, c.preDatado ? CodificarDataHora(2027, 1, 15) : 0);
    }
}

TEST(PayGoResposta, DadosDoCartaoEDaCredenciadora) {
    auto r = converter({{0, "0"},
                        {37, "15050"},
                        {38, "986"},
                        {41, "2"},
                        {53, "CIELO"},
                        {69, "123456"},
                        {73, "150"},
                        {74, "2000"},
                        {77, "100"},
                        {78, "250"},
                        {192, "256"},
                        {193, "4111111111111111"},
                        {194, "1228"},
                        {200, "************9999"},
                        {7992, "FULANO DE TAL"}});
    EXPECT_EQ(r->Rede, "CIELO");
    EXPECT_EQ(r->NFCeSAT.CNPJCredenciadora, "01.027.058/0001-91");
    // The numeric code 12 from the table is padded to three digits.
    EXPECT_EQ(r->NFCeSAT.CodCredenciadora, "012");
    // No item names the card's brand here, so the network's name takes its place.
    EXPECT_EQ(r->NFCeSAT.Bandeira, "CIELO");
    // Item 69 is the only reference given, and it fills the authorisation, the NSU and the PSP
    // code alike.
    EXPECT_EQ(r->NFCeSAT.Autorizacao, "123456");
    EXPECT_EQ(r->NSU, "123456");
    EXPECT_EQ(r->CodigoPSP, "123456");
    // Only the first six digits of the number stay in the response.
    EXPECT_EQ(r->BIN, "411111");
    // Item 193 wins over the masked number in item 200, which would have given "9999".
    EXPECT_EQ(r->NFCeSAT.UltimosQuatroDigitos, "1111");
    EXPECT_EQ(r->NFCeSAT.DataExpiracao, "1228");
    EXPECT_EQ(r->NFCeSAT.DonoCartao, "FULANO DE TAL");
    EXPECT_TRUE(r->Debito);
    EXPECT_FALSE(r->Credito);
    EXPECT_TRUE(r->Digitado);
    EXPECT_EQ(r->Moeda, 0);
    EXPECT_EQ(std::llround(r->ValorTotal * 100), 15050);
    EXPECT_EQ(std::llround(r->Desconto * 100), 150);
    EXPECT_EQ(std::llround(r->Saque * 100), 2000);
    // Two items are added up here: 1.00 from item 77 and 2.50 from item 78 make 3.50.
    EXPECT_EQ(std::llround(r->TaxaServico * 100), 350);

    // A number kept masked gives the same BIN and last digits; one masked from the start no BIN.
    r = converter({{193, "411111******1111"}});
    EXPECT_EQ(r->BIN, "411111");
    EXPECT_EQ(r->NFCeSAT.UltimosQuatroDigitos, "1111");
    r = converter({{8002, "************4321"}});
    EXPECT_EQ(r->BIN, "");
    EXPECT_EQ(r->NFCeSAT.UltimosQuatroDigitos, "4321");

    // A network with no fiscal code gives 999; the card's standard name is the brand.
    r = converter({{53, "stone"}, {196, "VISA"}});
    EXPECT_EQ(r->NFCeSAT.CodCredenciadora, "999");
    EXPECT_EQ(r->NFCeSAT.CNPJCredenciadora, "16.501.555/0001-57");
    EXPECT_EQ(r->NFCeSAT.Bandeira, "VISA");
    EXPECT_EQ(r->NomeAdministradora, "VISA");
}

TEST(PayGoResposta, SucessoETextoDoOperador) {
    struct Case {
        const char *nome;
        std::map<int, std::string> itens;
        bool sucesso;
        const char *texto;
    };
    // Success depends on item 0 being zero as a number, so "000" counts, but a missing item is a
    // failure even when the text says "APROVADA". An approval shows item 66 and a failure item
    // 116, with a fixed text when the chosen one is blank or absent. The leading "\r" is dropped,
    // and the single bytes C7 and C3 come out as "Ç" and "Ã".
    const Case cases[] = {
        {"aprovada", {{0, "0"}, {66, "TRANSA\xC7\xC3O APROVADA"}, {116, "X"}}, true, "TRANSAÇÃO APROVADA"},
        {"aprovada sem texto", {{0, "000"}, {66, "  "}}, true, "TRANSACAO FINALIZADA"},
        {"cancelada", {{0, "-2491"}, {66, "X"}, {116, "\rOPERACAO CANCELADA"}}, false, "OPERACAO CANCELADA"},
        {"negada sem texto", {{0, "-2574"}}, false, "TRANSACAO FINALIZADA"},
        {"sem código final", {{66, "APROVADA"}}, false, "TRANSACAO FINALIZADA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        const auto r = converter(c.itens);
        EXPECT_EQ(r->Sucesso, c.sucesso);
        EXPECT_EQ(r->TextoEspecialOperador, c.texto);
    }
}

TEST(PayGoResposta, LidaDoArquivoDeCampos) {
    // As the PayGo Web manager stores it: one line per item, control and accented bytes as "\x" escapes.
    zv::test::TempDir dir;
    const std::string nome = dir / "Fsc_PayGoWeb_001.tef";
    // The doubled backslashes put the escapes in the file as plain text, a backslash followed by
    // "x0D", so the break inside item 084 does not end its line.
    gravar(nome, "000-000 = 0\r\n"
                 "037-000 = 2990\r\n"
                 "053-000 = REDE\r\n"
                 "066-000 = TRANSA\\xC7\\xC3O APROVADA\r\n"
                 "084-000 = CLIENTE\\x0D\\x0ASEGUNDA LINHA\r\n"
                 "193-000 = 5162920000001234\r\n"
                 "244-000 = 1\r\n"
                 "899-100 = PGW\r\n");
    TFscTEFResp r;
    r.LeArquivo(nome);
    TFscTEFPayGoTabelaRedes redes("/nao/existe/RedesPayGo.txt");
    ConteudoToPropertyPayGoWeb(r, redes);
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.TextoEspecialOperador, "TRANSAÇÃO APROVADA");
    EXPECT_EQ(std::llround(r.ValorTotal * 100), 2990);
    EXPECT_EQ(r.NFCeSAT.CodCredenciadora, "025");
    // The escaped line break is decoded before the copy is cut into lines. Item 244 holds "1", so
    // the store's copy stays empty.
    EXPECT_EQ(r.ImagemComprovante1aVia, (Linhas{"CLIENTE", "SEGUNDA LINHA"}));
    EXPECT_TRUE(r.ImagemComprovante2aVia.empty());
    EXPECT_EQ(r.BIN, "516292");
    EXPECT_EQ(r.NFCeSAT.UltimosQuatroDigitos, "1234");
    // Lines of the till's own group still reach the response.
    EXPECT_EQ(r.Header, "PGW");
}
