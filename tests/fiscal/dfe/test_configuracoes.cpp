/*
 * Checks the configuration objects of the DFe component: starting values, what the setters
 * normalise or refuse, and how folder paths are built. Tests that build a DFeNFeTeste go through
 * Cfg(), so the effect of a setter can also be read back from dfe.SSL(), the facade that receives
 * the SSL and network settings. Tests that build a TConfiguracoesNFe directly look at the settings
 * alone, with no owner behind them. MensagemDFe turns an expected exception into its text, and the
 * folder tests create real directories under a TempDir.
 */
#include "DFeTeste.h"
#include "TempDir.h"

#include "fiscal/base/datahora.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zv::dfe;
using zv::base::CodificarDataHora;
using zv::test::DFeNFeTeste;
using zv::test::MensagemDFe;
using zv::test::ScopedEnv;
using zv::test::TempDir;

namespace fs = std::filesystem;

TEST(Configuracoes, ValoresIniciais) {
    DFeNFeTeste dfe;
    auto &cfg = dfe.Cfg();
    EXPECT_EQ(cfg.Name, "Configuracoes");
    EXPECT_EQ(cfg.Geral().Name, "GeralConf");
    EXPECT_EQ(cfg.RespTec().Name, "RespTecConf");
    EXPECT_EQ(cfg.Geral().SSLLib(), libNone);
    EXPECT_EQ(cfg.Geral().FormaEmissaoCodigo(), 1);
    EXPECT_EQ(cfg.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(cfg.Geral().VersaoDF, zv::nfe::ve400);
    EXPECT_EQ(cfg.Geral().VersaoQRCode, zv::nfe::veqr200);
    EXPECT_EQ(cfg.WebServices().UF(), "SP");
    EXPECT_EQ(cfg.WebServices().UFCodigo(), 35);
    EXPECT_EQ(cfg.WebServices().Ambiente, zv::base::taHomologacao);
    EXPECT_EQ(cfg.WebServices().AmbienteCodigo(), 2);
    EXPECT_EQ(cfg.WebServices().Tentativas(), 5);
    EXPECT_EQ(cfg.WebServices().IntervaloTentativas(), 1000u);
    EXPECT_EQ(cfg.WebServices().TimeOut(), 5000);
    EXPECT_EQ(cfg.WebServices().QuebradeLinha, "|");
    EXPECT_EQ(cfg.WebServices().ResourceName, "FscNFeServicos");
    EXPECT_TRUE(cfg.Certificados().VerificarValidade);
    EXPECT_EQ(cfg.RespTec().IdCSRT, 0);

    // The base class without an owner keeps the generic resource name, so the FscNFeServicos
    // checked above has to come from the NFe configuration.
    TConfiguracoes simples;
    EXPECT_EQ(simples.WebServices().ResourceName, "FscServicos");
    EXPECT_EQ(simples.Owner(), nullptr);
}

// The owner's type is checked during construction, so a wrong owner throws before the object
// exists; a DFe component is accepted and handed back as the same pointer.
TEST(Configuracoes, DonoPrecisaSerComponenteDFe) {
    zv::base::TFscComponent outro;
    EXPECT_EQ(MensagemDFe([&] { TConfiguracoes c(&outro); }),
              "Owner de TConfiguracoes deve ser do tipo TFscDFe");
    DFeNFeTeste dfe;
    TConfiguracoesNFe c(&dfe);
    EXPECT_EQ(c.Owner(), &dfe);
}

TEST(Configuracoes, PresetsDasBibliotecas) {
    struct Case {
        TSSLLib lib;
        TSSLCryptLib crypt;
        TSSLHttpLib http;
        TSSLXmlSignLib xml;
    };
    // One row per preset, with the three back-ends it stands for. The two Capicom rows differ only
    // in the HTTP back-end, so that value alone tells them apart when a preset is worked out from
    // its parts.
    const Case cases[] = {
        {libNone, cryNone, httpNone, xsNone},
        {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
        {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
        {libCapicomDelphiSoap, cryCapicom, httpIndy, xsMsXmlCapicom},
        {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lib);
        TConfiguracoesNFe cfg; // without a component: nothing refuses the Windows-only back-ends
        cfg.Geral().SetSSLLib(c.lib);
        EXPECT_EQ(cfg.Geral().SSLLib(), c.lib);
        EXPECT_EQ(cfg.Geral().SSLCryptLib(), c.crypt);
        EXPECT_EQ(cfg.Geral().SSLHttpLib(), c.http);
        EXPECT_EQ(cfg.Geral().SSLXmlSignLib(), c.xml);
    }

    // Back-ends set one by one recompute the preset, and reach the component's facade.
    DFeNFeTeste dfe;
    auto &geral = dfe.Cfg().Geral();
    // The crypt back-end alone matches no row of the table, because HTTP and XML signing are still
    // at none, so the preset reads libCustom. It becomes libWinCrypt only when the third part
    // completes that row.
    geral.SetSSLCryptLib(cryWinCrypt);
    EXPECT_EQ(geral.SSLLib(), libCustom);
    geral.SetSSLHttpLib(httpWinHttp);
    geral.SetSSLXmlSignLib(xsLibXml2);
    EXPECT_EQ(geral.SSLLib(), libWinCrypt);
    EXPECT_EQ(dfe.SSL().SSLCryptLib(), cryWinCrypt);
    EXPECT_EQ(dfe.SSL().SSLHttpLib(), httpWinHttp);
    EXPECT_EQ(dfe.SSL().SSLXmlSignLib(), xsLibXml2);
    // WinCrypt with WinINet is no row of the table, so changing one part of a complete preset
    // falls back to libCustom.
    geral.SetSSLHttpLib(httpWinINet);
    EXPECT_EQ(geral.SSLLib(), libCustom);
    EXPECT_EQ(dfe.SSL().SSLHttpLib(), httpWinINet);
    // libCustom keeps the three as they are.
    geral.SetSSLLib(libCustom);
    EXPECT_EQ(geral.SSLCryptLib(), cryWinCrypt);
    EXPECT_EQ(geral.SSLHttpLib(), httpWinINet);
    // A preset the facade refuses leaves the settings as they were, the preset recomputed.
    EXPECT_NE(MensagemDFe([&] { geral.SetSSLLib(libCapicom); }), "<nada lançado>");
    EXPECT_EQ(geral.SSLCryptLib(), cryWinCrypt);
    EXPECT_EQ(geral.SSLLib(), libCustom);
}

TEST(Configuracoes, Setters) {
    DFeNFeTeste dfe;
    auto &cfg = dfe.Cfg();
    auto &ws = cfg.WebServices();
    auto &geral = cfg.Geral();

    struct Tent {
        int dado, lido;
    };
    // Zero and negative attempts are replaced by the default of 5, not clamped to 1; 2 is kept, so
    // the setter does not impose 5 as a minimum.
    for (const auto &c : {Tent{0, 5}, Tent{-3, 5}, Tent{2, 2}}) {
        ws.SetTentativas(c.dado);
        EXPECT_EQ(ws.Tentativas(), c.lido) << c.dado;
    }
    struct Intervalo {
        uint32_t dado, lido;
    };
    // Here 1000 is a floor: 200 and 0 are raised to it, while 1500 passes unchanged.
    for (const auto &c : {Intervalo{200, 1000}, Intervalo{0, 1000}, Intervalo{1500, 1500}}) {
        ws.SetIntervaloTentativas(c.dado);
        EXPECT_EQ(ws.IntervaloTentativas(), c.lido) << c.dado;
    }

    struct Csc {
        const char *dado, *lido;
    };
    // The id is read as a number and written with six digits, so text that is no number becomes
    // 000000. The limit applies to the value and not to the text length: "0000007" has seven
    // characters but is accepted as 000007.
    for (const auto &c : {Csc{"1", "000001"}, Csc{"abc", "000000"}, Csc{" 42 ", "000042"},
                          Csc{"123456", "123456"}, Csc{"0000007", "000007"}}) {
        geral.SetIdCSC(c.dado);
        EXPECT_EQ(geral.IdCSC(), c.lido) << c.dado;
    }
    // Never cut: the QR code would carry another id than the authority's.
    for (const char *longo : {"1234567", "99999999999999999999", "-1"}) {
        // A known id is stored before each refused one, so the last check proves that the failed
        // call left it untouched.
        geral.SetIdCSC("2");
        EXPECT_TRUE(MensagemDFe([&] { geral.SetIdCSC(longo); }).starts_with("Identificador do CSC inválido"))
            << longo;
        EXPECT_EQ(geral.IdCSC(), "000002");
    }
    geral.SetCSC("  ABCD-1234  ");
    EXPECT_EQ(geral.CSC(), "ABCD-1234");

    geral.SetModeloDF(zv::nfe::moNFCe);
    EXPECT_EQ(geral.ModeloDFCodigo(), 65);
    geral.SetModeloDF(zv::nfe::moNFe);
    EXPECT_EQ(geral.ModeloDFCodigo(), 55);

    struct Formato {
        const char *dado, *lido;
    };
    // A format needs at least one of the markers %MSG% or %ID%; with neither, the alert could not
    // say anything about its case, and the default format is used.
    for (const auto &c : {Formato{"", TGeralConf::kFormatoAlertaPadrao},
                          Formato{"sem marcador", TGeralConf::kFormatoAlertaPadrao},
                          Formato{"%MSG%", "%MSG%"}, Formato{"[%ID%]", "[%ID%]"}}) {
        geral.SetFormatoAlerta(c.dado);
        EXPECT_EQ(geral.FormatoAlerta(), c.lido) << c.dado;
    }

    auto &arq = cfg.Arquivos();
    // Splitting by day implies splitting by month: switching the day on brings the month with it,
    // and switching the month off drops the day. Switching the month on again does not bring the
    // day back.
    arq.SetSepararPorDia(true);
    EXPECT_TRUE(arq.SepararPorMes());
    arq.SetSepararPorMes(false);
    EXPECT_FALSE(arq.SepararPorDia());
    arq.SetSepararPorMes(true);
    EXPECT_FALSE(arq.SepararPorDia());

    // Settings of the facade are handed over as they are set.
    auto &cert = cfg.Certificados();
    // Blanks and tabs are removed inside the serial number as well as at its ends, and letters are
    // raised to upper case, before the facade sees it.
    cert.SetNumeroSerie(" 0a 1b\t2c ");
    EXPECT_EQ(cert.NumeroSerie(), "0A1B2C");
    EXPECT_EQ(dfe.SSL().NumeroSerie(), "0A1B2C");
    cert.SetSenha("1234");
    EXPECT_EQ(cert.Senha(), "1234");
    EXPECT_EQ(dfe.SSL().Senha(), "1234");
    ws.SetTimeOut(2000);
    ws.SetTimeOutPorThread(true);
    ws.SetSSLType(LT_TLSv1_2);
    ws.SetProxyHost("proxy");
    ws.SetProxyPort("3128");
    ws.SetProxyUser("u");
    ws.SetProxyPass("p");
    EXPECT_EQ(dfe.SSL().TimeOut, 2000);
    EXPECT_TRUE(dfe.SSL().TimeOutPorThread);
    EXPECT_EQ(dfe.SSL().SSLType, LT_TLSv1_2);
    EXPECT_EQ(dfe.SSL().ProxyHost + ":" + dfe.SSL().ProxyPort, "proxy:3128");
    EXPECT_EQ(dfe.SSL().ProxyUser + "/" + dfe.SSL().ProxyPass, "u/p");
}

TEST(Configuracoes, UF) {
    struct Case {
        const char *dado;
        const char *uf;
        int codigo;
    };
    // The state is trimmed and raised to upper case before the lookup, and its numeric code
    // follows from the same call: " ce " gives CE and 23.
    const Case aceitas[] = {{"MT", "MT", 51}, {"mt", "MT", 51}, {" ce ", "CE", 23}, {"DF", "DF", 53}};
    for (const auto &c : aceitas) {
        TConfiguracoesNFe cfg;
        cfg.WebServices().SetUF(c.dado);
        EXPECT_EQ(cfg.WebServices().UF(), c.uf) << c.dado;
        EXPECT_EQ(cfg.WebServices().UFCodigo(), c.codigo) << c.dado;
    }
    // A state outside the table must not leave the previous one silently in place.
    for (const char *ruim : {"XX", "", "EX", "S P", "SPX"}) {
        // Starting from MT shows that the exception leaves both the state and its code 51 in
        // place. "S P" is refused since only outer blanks are forgiven.
        TConfiguracoesNFe cfg;
        cfg.WebServices().SetUF("MT");
        EXPECT_EQ(MensagemDFe([&] { cfg.WebServices().SetUF(ruim); }),
                  std::string("UF inválida: \"") + ruim + "\". Informe a sigla de um dos 27 estados.");
        EXPECT_EQ(cfg.WebServices().UF(), "MT");
        EXPECT_EQ(cfg.WebServices().UFCodigo(), 51);
    }
}

TEST(Configuracoes, PastasPadrao) {
    TempDir raiz;
    // The variable has to be in place while the configuration is used, since the default folders
    // hang from it.
    ScopedEnv home("ZORVANA_HOME", raiz.path());
    TConfiguracoesNFe cfg;
    auto &arq = cfg.Arquivos();
    EXPECT_EQ(arq.PathSalvar(), raiz.path() + "/PDV/Docs/");
    EXPECT_EQ(arq.PathSchemas(), raiz.path() + "/PDV/Schemas/");
    EXPECT_EQ(arq.IniServicos(), raiz.path() + "/PDV/FscNFeServicos.ini");
    // A folder outside the home is kept, only trimmed and closed with a slash.
    arq.SetPathSalvar("  /var/notas  ");
    EXPECT_EQ(arq.PathSalvar(), "/var/notas/");
    // A Windows installation path is mapped onto ZORVANA_HOME, keeping the part from PDV on and
    // turning the backslashes.
    arq.SetPathSchemas("C:\\Zorvanatec\\PDV\\Schemas");
    EXPECT_EQ(arq.PathSchemas(), raiz.path() + "/PDV/Schemas/");
}

TEST(Configuracoes, PastaDasNotas) {
    TempDir raiz;
    const auto data = CodificarDataHora(2022, 10, 5, 14, 30);
    struct Case {
        const char *nome;
        bool ano, mes, dia, cnpj, modelo, literal;
        const char *sub;
    };
    // Without the year folder the month carries the year, as in 202210; with it the month shrinks
    // to 10 under 2022. No row asks for the day without the month, because SetSepararPorDia(true)
    // would switch the month on. The last row fixes the default order: CNPJ, model, date, literal.
    const Case cases[] = {
        {"so mes", false, true, false, false, false, false, "202210"},
        {"ano e mes", true, true, false, false, false, false, "2022/10"},
        {"mes e dia", false, true, true, false, false, false, "202210/05"},
        {"ano sem mes", true, false, false, false, false, false, "2022"},
        {"nada", false, false, false, false, false, false, ""},
        {"cnpj modelo mes literal", false, true, false, true, true, true, "12345678000195/NFCe/202210/NFCe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        DFeNFeTeste dfe;
        auto &arq = dfe.Cfg().Arquivos();
        arq.PathNFe = raiz / c.nome;
        arq.SepararPorAno = c.ano;
        arq.SetSepararPorMes(c.mes);
        arq.SetSepararPorDia(c.dia);
        arq.SepararPorCNPJ = c.cnpj;
        arq.SepararPorModelo = c.modelo;
        arq.AdicionarLiteral = c.literal;
        const std::string esperado = raiz / c.nome + (*c.sub ? std::string("/") + c.sub : "");
        // The CNPJ is passed formatted and appears in the path as digits only, and 65 picks NFCe.
        // The call also creates the folder, which the next check relies on.
        EXPECT_EQ(arq.GetPathNFe(data, "12.345.678/0001-95", "", 65), esperado);
        EXPECT_TRUE(fs::is_directory(esperado));
    }
}

TEST(Configuracoes, OrdemDasPastasFicaComoPrimeiroPedido) {
    TempDir raiz;
    DFeNFeTeste dfe;
    dfe.Cfg().Geral().SetModeloDF(zv::nfe::moNFCe);
    auto &arq = dfe.Cfg().Arquivos();
    arq.PathNFe = raiz.path();
    arq.SepararPorModelo = true;
    const auto data = CodificarDataHora(2022, 10, 5);
    // Model 0 takes the component's model.
    EXPECT_EQ(arq.GetPathNFe(data), raiz / "NFCe");
    // OrdenacaoPath was filled by the first request, when only the model was switched on.
    // Switching the month on later does not extend the list, so the date appears only after opData
    // is added by hand.
    arq.SetSepararPorMes(true);
    EXPECT_EQ(arq.GetPathNFe(data, "", "", 55), raiz / "NFe");
    ASSERT_EQ(arq.OrdenacaoPath.size(), 1u);
    arq.OrdenacaoPath.push_back({opData});
    EXPECT_EQ(arq.GetPathNFe(data, "", "", 55), raiz / "NFe/202210");
}

TEST(Configuracoes, PastaDosEventos) {
    TempDir raiz;
    DFeNFeTeste dfe;
    auto &arq = dfe.Cfg().Arquivos();
    arq.PathEvento = raiz.path();
    arq.SetSepararPorMes(true);
    const auto data = CodificarDataHora(2022, 10, 5);
    EXPECT_EQ(arq.GetPathEvento(zv::base::teCancelamento, "", "", data), raiz / "202210");
    arq.AdicionarLiteral = true;
    // The first call fixed the order with the date alone, so the list is emptied to let the
    // literal in. For events the literal adds two levels, Evento and the kind of event.
    arq.OrdenacaoPath.clear();
    const std::string esperado = raiz / "202210/Evento/Cancelamento";
    EXPECT_EQ(arq.GetPathEvento(zv::base::teCancelamento, "", "", data), esperado);
    EXPECT_TRUE(fs::is_directory(esperado));
}
