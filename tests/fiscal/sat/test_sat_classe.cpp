/*
 * Checks the SAT classes that can work without a device: the split of an answer into fields, the
 * folders where documents are archived, the settings, the base driver, the status texts and the
 * network settings as XML. A DonoSAT serves as the owner that the settings and driver classes
 * require; it holds the configuration and the security object, and its handler and counter let a
 * test see what was asked of it. Answers, status texts and network settings need no owner. The
 * tables of cases run their rows against one shared object, so a value left over from an earlier
 * row shows up as a failure.
 */
#include "DonoSATTeste.h"
#include "TempDir.h"
#include "fiscal/base/datahora.h"
#include "fiscal/sat/FscSATClass.h"
#include "fiscal/sat/Rede.h"

#include <gtest/gtest.h>

using namespace zv::sat;
using satteste::DonoSAT;

TEST(SATResposta, CamposDaResposta) {
    struct Caso {
        const char *resposta;
        size_t campos;
        int sessao, codigo, erro;
        const char *mensagem;
        int codSefaz;
        const char *msgSefaz;
    };
    // Second row traced: field 0 "77" is the session, field 1 "06010" is read as the number 6010,
    // and field 2 "1999" is four digits, hence the error code. Message, SEFAZ code and SEFAZ
    // message then come from fields 3, 4 and 5, with the blanks around the texts trimmed. A number
    // that cannot be read, as in "abc|xyz", counts as 0 and raises nothing.
    const Caso casos[] = {
        // Four zeros in field 2: the message fields start at 3; an empty SEFAZ message stays empty.
        {"123|06000|0000|Emitido com sucesso + conteúdo notas.|0||UEQ5|20240507|CFe1", 9, 123, 6000, 0,
         "Emitido com sucesso + conteúdo notas.", 0, ""},
        {"77|06010|1999| Erro de validação |1221| Rejeição: CNPJ ", 6, 77, 6010, 1999, "Erro de validação",
         1221, "Rejeição: CNPJ"},
        // A text in field 2: message, SEFAZ code and SEFAZ message from fields 2, 3 and 4.
        {"55|10000|Resposta com Sucesso.|12|Aviso da SEFAZ", 5, 55, 10000, 0, "Resposta com Sucesso.", 12,
         "Aviso da SEFAZ"},
        // Too few fields after the start: the whole answer is the message.
        {"55|10000|Resposta com Sucesso.|12", 4, 55, 10000, 0, "55|10000|Resposta com Sucesso.|12", 0, ""},
        {"4711|11003", 2, 4711, 11003, 0, "4711|11003", 0, ""},
        {"Erro interno do equipamento SAT", 1, 0, 0, 0, "Erro interno do equipamento SAT", 0, ""},
        {"abc|xyz|0000|m|s|t", 6, 0, 0, 0, "m", 0, "t"},
        {"", 1, 0, 0, 0, "", 0, ""},
    };
    // One object takes the rows in turn: "Erro interno do equipamento SAT" comes right after
    // "4711|11003" and must bring session and code back to 0, so parsing has to reset what the
    // previous answer set.
    TFscSATResposta r;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.resposta);
        r.RetornoStr(c.resposta);
        // The raw text is kept as received, outer blanks included; trimming touches the values
        // read from it, not the text itself.
        EXPECT_EQ(r.RetornoStr(), c.resposta);
        // Splitting an empty answer still gives one empty field, which is why the last row expects
        // 1 and not 0.
        EXPECT_EQ(r.RetornoLst().size(), c.campos);
        EXPECT_EQ(r.numeroSessao(), c.sessao);
        EXPECT_EQ(r.codigoDeRetorno(), c.codigo);
        EXPECT_EQ(r.codigoDeErro(), c.erro);
        EXPECT_EQ(r.mensagemRetorno(), c.mensagem);
        EXPECT_EQ(r.codigoSEFAZ(), c.codSefaz);
        EXPECT_EQ(r.mensagemSEFAZ(), c.msgSefaz);
    }
}

// The field list is a plain split at the bar. Quotes do not protect a bar inside them, a blank
// field keeps its blank, and a bar at the end opens one more, empty field: four bars, five fields.
TEST(SATResposta, CamposSeparadosAoPeDaLetra) {
    TFscSATResposta r;
    r.RetornoStr("1|\"a|b\"| |");
    const std::vector<std::string> esperado{"1", "\"a", "b\"", " ", ""};
    EXPECT_EQ(r.RetornoLst(), esperado);
    // A cleared answer has no fields at all, unlike a parsed empty text, which has one.
    r.Clear();
    EXPECT_TRUE(r.RetornoLst().empty());
    EXPECT_EQ(r.RetornoStr(), "");
    EXPECT_EQ(r.numeroSessao(), 0);
}

// Members are built in the order written, and that order matters: the environment variable needs
// the path of raiz, and it has to be set before the owner and the folder settings that are built
// after it. The default folders are expected below this temporary root, so the tests stay out of a
// real installation.
class SATPastas : public ::testing::Test {
protected:
    zv::test::TempDir raiz;
    zv::test::ScopedEnv home{"ZORVANA_HOME", raiz.path()};
    DonoSAT dono;
    TFscSATConfigArquivos arquivos{&dono};
    // Month and day have one digit each, so a missing leading zero in a folder name would show.
    const double maio7 = zv::base::CodificarDataHora(2024, 5, 7, 15, 30);
    // The default sales folder, which CalcPath also falls back to when it is given an empty
    // folder.
    std::string vendas() const { return raiz.path() + "/PDV/Vendas"; }
};

TEST_F(SATPastas, PadroesEPastasSemBarra) {
    EXPECT_EQ(arquivos.PrefixoArqCFe, "AD");
    EXPECT_EQ(arquivos.PrefixoArqCFeCanc, "ADC");
    EXPECT_EQ(arquivos.PastaCFeVenda(), vendas());
    EXPECT_EQ(arquivos.PastaCFeCancelamento(), raiz.path() + "/PDV/Cancelamentos");
    EXPECT_EQ(arquivos.PastaEnvio(), raiz.path() + "/PDV/Enviado");
    // A Windows path is brought under the home folder: blanks are trimmed, the leading
    // "C:\Zorvanatec" gives way to ZORVANA_HOME, backslashes become slashes and the one at the end
    // is dropped.
    arquivos.PastaCFeVenda("  C:\\Zorvanatec\\PDV\\SAT\\Transmitidas\\  ");
    EXPECT_EQ(arquivos.PastaCFeVenda(), raiz.path() + "/PDV/SAT/Transmitidas");
    // An absolute path is left where it is; both slashes at its end go, not just one.
    arquivos.PastaEnvio("/var/sat/Enviadas//");
    EXPECT_EQ(arquivos.PastaEnvio(), "/var/sat/Enviadas");
}

// The levels are added in a fixed order: CNPJ, model, year, month, day. The month is written "05"
// below a year level but "202405" without one, so that months of different years do not share a
// folder.
TEST_F(SATPastas, CalcPath) {
    struct Caso {
        bool cnpj, modelo, ano, mes, dia;
        const char *pasta;
        const char *cnpjArg;
        const char *sufixo;
    };
    // The flags stand in the order cnpj, modelo, ano, mes, dia. No row asks for a day without a
    // month, because the two settings are linked and such a row could not be set up.
    const Caso casos[] = {
        {false, false, false, true, false, "", "", "/202405/"},
        {false, false, true, true, false, "", "", "/2024/05/"},
        {false, false, true, true, true, "", "", "/2024/05/07/"},
        {false, false, false, true, true, "", "", "/202405/07/"},
        {false, false, true, false, false, "", "", "/2024/"},
        {false, false, false, false, false, "", "", "/"},
        // The fourteen digits of the configuration's punctuated CNPJ when none is given.
        {true, false, false, false, false, "", "", "/11222333000181/"},
        {true, true, true, true, false, "", "61.099.008/0001-41", "/61099008000141/CFe/2024/05/"},
    };
    dono.config.emit_CNPJ = "11.222.333/0001-81";
    for (const auto &c : casos) {
        SCOPED_TRACE(c.sufixo);
        arquivos.SepararPorCNPJ = c.cnpj;
        arquivos.SepararPorModelo = c.modelo;
        arquivos.SepararPorAno = c.ano;
        arquivos.SepararPorMes(c.mes);
        arquivos.SepararPorDia(c.dia);
        EXPECT_EQ(arquivos.CalcPath(c.pasta, c.cnpjArg, maio7), vendas() + c.sufixo);
    }
    // The flags still hold the values of the last row, so they are set again before the checks
    // outside the table.
    arquivos.SepararPorCNPJ = false;
    arquivos.SepararPorModelo = false;
    arquivos.SepararPorAno = true;
    arquivos.SepararPorMes(false);
    // A slash already at the end of the given folder is not doubled.
    EXPECT_EQ(arquivos.CalcPath("/dados/SAT/Enviadas/", "", maio7), "/dados/SAT/Enviadas/2024/");
    // No date: today's.
    const auto hoje = zv::base::DecodificarDataHora(zv::base::DataHoraAtual());
    EXPECT_EQ(arquivos.CalcPath("/d", "", 0), "/d/" + std::to_string(hoje.Ano) + "/");
}

// The handler runs after the levels have been added and before the final slash. It receives the
// folder by reference, and what it leaves there is trimmed, closed with a slash and returned,
// replacing the computed path entirely.
TEST_F(SATPastas, OnCalcPathTemAUltimaPalavra) {
    arquivos.SepararPorCNPJ = true;
    arquivos.SepararPorAno = true;
    std::string pastaVista, cnpjVisto;
    double dataVista = -1;
    dono.onCalcPath = [&](std::string &pasta, const std::string &cnpj, double data) {
        pastaVista = pasta;
        cnpjVisto = cnpj;
        dataVista = data;
        pasta = "  /outra/pasta  ";
    };
    EXPECT_EQ(arquivos.CalcPath("/base", "11.222.333/0001-81", maio7), "/outra/pasta/");
    // The handler sees the path without its final slash; month, day and model are off by default
    // and add nothing.
    EXPECT_EQ(pastaVista, "/base/11222333000181/2024");
    EXPECT_EQ(cnpjVisto, "11222333000181");
    EXPECT_DOUBLE_EQ(dataVista, maio7);
    // Without the CNPJ level the argument goes through unchanged.
    arquivos.SepararPorCNPJ = false;
    arquivos.CalcPath("/base", "11.222.333/0001-81", maio7);
    EXPECT_EQ(cnpjVisto, "11.222.333/0001-81");
}

// Turning the day on turns the month on too, and turning the month off takes the day with it.
// Turning the month on again does not bring the day back.
TEST_F(SATPastas, DiaEMesAndamJuntos) {
    arquivos.SepararPorDia(true);
    EXPECT_TRUE(arquivos.SepararPorMes());
    arquivos.SepararPorMes(false);
    EXPECT_FALSE(arquivos.SepararPorMes());
    EXPECT_FALSE(arquivos.SepararPorDia());
    arquivos.SepararPorMes(true);
    EXPECT_FALSE(arquivos.SepararPorDia());
}

TEST(SATConfig, PadroesPaginaDeCodigoEBibliotecaDeAssinatura) {
    DonoSAT dono;
    TFscSATConfig &c = dono.config;
    EXPECT_DOUBLE_EQ(c.infCFe_versaoDadosEnt, 0.07);
    EXPECT_EQ(c.ide_tpAmb, zv::base::taHomologacao);
    EXPECT_EQ(c.emit_cRegTrib, zv::base::RTSimplesNacional);
    EXPECT_EQ(c.emit_cRegTribISSQN, zv::base::RTISSMicroempresaMunicipal);
    EXPECT_EQ(c.emit_indRatISSQN, zv::base::irSim);
    EXPECT_FALSE(c.EhUTF8());
    EXPECT_EQ(c.PaginaDeCodigo, 0);

    // EhUTF8(false) undoes only the UTF-8 page 65001. With 1252 set it changes nothing; after
    // EhUTF8(true) has written 65001 over it, switching off gives 0, since the earlier 1252 is not
    // remembered.
    c.PaginaDeCodigo = 1252;
    c.EhUTF8(false);
    EXPECT_EQ(c.PaginaDeCodigo, 1252);
    c.EhUTF8(true);
    EXPECT_EQ(c.PaginaDeCodigo, 65001);
    EXPECT_TRUE(c.EhUTF8());
    c.EhUTF8(false);
    EXPECT_EQ(c.PaginaDeCodigo, 0);

    // The setter passes the choice on to the owner's security object, so both must report the same
    // back-end afterwards.
    c.XmlSignLib(zv::dfe::xsLibXml2);
    EXPECT_EQ(c.XmlSignLib(), zv::dfe::xsLibXml2);
    EXPECT_EQ(dono.ssl.SSLXmlSignLib(), zv::dfe::xsLibXml2);
    // A back-end the security object refuses is not kept.
    EXPECT_THROW(c.XmlSignLib(zv::dfe::xsXmlSec), zv::base::EFscDFeException);
    EXPECT_EQ(c.XmlSignLib(), zv::dfe::xsLibXml2);
}

TEST(SATClasse, SemDonoNaoHaObjeto) {
    // Runs a constructor and returns the text of its error, or "sem erro" when nothing is raised,
    // so a missing error appears as a plain text mismatch. An exception of another type is not
    // caught and fails the test.
    auto mensagem = [](auto &&criar) {
        try {
            criar();
        } catch (const EFscSATErro &e) {
            return std::string(e.what());
        }
        return std::string("sem erro");
    };
    EXPECT_EQ(mensagem([] { TFscSATConfig c(nullptr); }), "Dono de TFscSATConfig deve ser TFscSAT");
    // The folder settings raise the same text as the main settings, so the message does not tell
    // the two classes apart.
    EXPECT_EQ(mensagem([] { TFscSATConfigArquivos c(nullptr); }), "Dono de TFscSATConfig deve ser TFscSAT");
    EXPECT_EQ(mensagem([] { TFscSATClass c(nullptr); }), "Essa Classe deve ser instanciada por TFscSAT");
}

TEST(SATClasse, ComandosDoDriverBaseNaoImplementados) {
    DonoSAT dono;
    TFscSATClass sat(&dono);
    EXPECT_EQ(sat.ModeloStr(), "Não Definido");
    // Pairs the name expected in the message with the call. They differ for Inicializar, which
    // fails inside LoadDLLFunctions, and the message names the step that failed. The lambdas hold
    // sat by reference and run while it is alive.
    const std::vector<std::pair<std::string, std::function<void()>>> comandos = {
        {"LoadDLLFunctions", [&] { sat.Inicializar(); }},
        {"AssociarAssinatura", [&] { sat.AssociarAssinatura("", ""); }},
        {"AtivarSAT", [&] { sat.AtivarSAT(1, "", 35); }},
        {"AtualizarSoftwareSAT", [&] { sat.AtualizarSoftwareSAT(); }},
        {"BloquearSAT", [&] { sat.BloquearSAT(); }},
        {"CancelarUltimaVenda", [&] { sat.CancelarUltimaVenda("", ""); }},
        {"ComunicarCertificadoICPBRASIL", [&] { sat.ComunicarCertificadoICPBRASIL(""); }},
        {"ConfigurarInterfaceDeRede", [&] { sat.ConfigurarInterfaceDeRede(""); }},
        {"ConsultarNumeroSessao", [&] { sat.ConsultarNumeroSessao(1); }},
        {"ConsultarSAT", [&] { sat.ConsultarSAT(); }},
        {"ConsultarStatusOperacional", [&] { sat.ConsultarStatusOperacional(); }},
        {"DesbloquearSAT", [&] { sat.DesbloquearSAT(); }},
        {"EnviarDadosVenda", [&] { sat.EnviarDadosVenda("<CFe/>"); }},
        {"ExtrairLogs", [&] { sat.ExtrairLogs(); }},
        {"TesteFimAFim", [&] { sat.TesteFimAFim(""); }},
        {"TrocarCodigoDeAtivacao", [&] { sat.TrocarCodigoDeAtivacao("", 1, ""); }},
    };
    for (const auto &[nome, chamar] : comandos) {
        SCOPED_TRACE(nome);
        try {
            chamar();
            // A non-fatal failure, so the remaining commands are still tried.
            ADD_FAILURE() << "sem erro";
        } catch (const EFscSATErro &e) {
            const std::string m = e.what();
            EXPECT_TRUE(m.starts_with("Procedure: " + nome +
                                      " \r\n não implementada para o SAT: Não Definido\r\n\r\n"))
                << m;
        }
    }
    // The commands fail before the owner is asked for the activation code.
    EXPECT_EQ(dono.leiturasCodigo, 0);
    sat.DesInicializar(); // nothing loaded: nothing to free
}

TEST(SATStatus, TextosDasEnumeracoes) {
    EXPECT_EQ(StatusLanToStr(lanNAO_CONECTADO), "NAO_CONECTADO");
    EXPECT_EQ(NivelBateriaToStr(batMEDIO), "MEDIO");
    EXPECT_EQ(EstadoOperacaoToStr(opBLOQUEIO_AUTONOMO), "BLOQUEIO_AUTONOMO");
    // A value outside the enumeration gives an empty text instead of an error.
    EXPECT_EQ(EstadoOperacaoToStr(static_cast<TFscSATEstadoOperacao>(9)), "");
    EXPECT_EQ(StrToStatusLan("conectado"), lanCONECTADO);
    // This text is not one of the known ones; without a success flag, an unknown text simply reads
    // as not connected.
    EXPECT_EQ(StrToStatusLan("DESCONECTADO"), lanNAO_CONECTADO);
    // Starts as false so that the true checked below can only come from the call.
    bool ok = false;
    EXPECT_EQ(StrToNivelBateria(ok, "baixo"), batBAIXO);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToNivelBateria(ok, "CHEIO"), batALTO);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToEstadoOperacao(ok, "Bloqueio_Sefaz"), opBLOQUEIO_SEFAZ);
    EXPECT_TRUE(ok);
    // The reader takes the names, not their numbers: "2" is refused and gives the default state
    // with ok set to false. Letter case does not matter.
    EXPECT_EQ(StrToEstadoOperacao(ok, "2"), opDESBLOQUEADO);
    EXPECT_FALSE(ok);

    TFscSATStatus s;
    // The fields get values other than their defaults first, otherwise Clear could do nothing and
    // still pass.
    s.NSERIE = "900004019";
    s.DH_ATUAL = 45000;
    s.ESTADO_OPERACAO = opBLOQUEIO_SEFAZ;
    s.NIVEL_BATERIA = batBAIXO;
    s.Clear();
    EXPECT_EQ(s.NSERIE, "");
    EXPECT_EQ(s.DH_ATUAL, 0);
    EXPECT_EQ(s.ESTADO_OPERACAO, opDESBLOQUEADO);
    EXPECT_EQ(s.NIVEL_BATERIA, batALTO);
}

TEST(SATRede, XmlDeIdaEVolta) {
    TRede r;
    r.tipoInter = infWIFI;
    // The ampersand here and the angle brackets in the proxy password must be escaped on writing
    // and restored on reading, or the XML would not load again.
    r.SSID = "Loja & Cia";
    r.seg = segWPA_PERSONAL;
    r.tipoLan = lanIPFIX;
    r.lanIP = "127.0.0.20";
    r.proxy = 1;
    r.proxy_porta = 3128;
    r.proxy_senha = "s<e>nha";
    TRede lida;
    ASSERT_TRUE(lida.SetXMLString(r.AsXMLString()));
    // Comparing the two XML texts also covers the fields that are not checked one by one below.
    EXPECT_EQ(lida.AsXMLString(), r.AsXMLString());
    EXPECT_EQ(lida.SSID, "Loja & Cia");
    EXPECT_EQ(lida.seg, segWPA_PERSONAL);
    EXPECT_EQ(lida.proxy_porta, 3128);
    // Only the settings that hold a value.
    const std::string curto = r.GerarXML(true);
    // lanMask was never set, so the short form leaves out its tag, while lanIP keeps its own.
    EXPECT_EQ(curto.find("<lanMask>"), std::string::npos);
    EXPECT_NE(curto.find("<lanIP>127.0.0.20</lanIP>"), std::string::npos);
    lida.Clear();
    EXPECT_EQ(lida.SSID, "");
    EXPECT_EQ(lida.tipoInter, infETHE);
    EXPECT_EQ(lida.proxy_porta, 0);
    // Text that breaks off inside a tag is reported by the return value, not by an exception.
    EXPECT_FALSE(lida.SetXMLString("<config><SSID>x"));
}
