/*
 * Checks how the DFeNFeTeste component finds service addresses in an INI table, picks schema files
 * by name and version, and writes XML documents to disk. One table fixture points ZORVANA_HOME at
 * an empty folder, while the other writes a table there before it builds the component. Lookups
 * take the version by reference, so the same variable carries the version asked for and the
 * version answered. Expected failures are compared as text through MensagemDFe, and the writing
 * tests also look at what is left in the folder.
 */
#include "CertificadosTeste.h"
#include "DFeTeste.h"
#include "TempDir.h"

#include "fiscal/base/IniMemoria.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/dfe/RecursosTexto.h"

#include <gtest/gtest.h>
#include <libxml/xmlschemas.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

using namespace zv::dfe;
using zv::base::taHomologacao;
using zv::base::taProducao;
using zv::test::DFeNFeTeste;
using zv::test::GravarArquivo;
using zv::test::LerArquivo;
using zv::test::MensagemDFe;
using zv::test::ScopedEnv;
using zv::test::TempDir;

namespace fs = std::filesystem;

namespace {

// The two pieces are joined as string literals, so the build must define ZV_RESOURCES_DIR as a
// quoted string.
const std::string kSchemas = ZV_RESOURCES_DIR "/Schemas";

// A component whose program folder is an empty data root, so the built-in table is the one read.
struct ComTabelaEmbutida : ::testing::Test {
    // Declaration order matters: the folder must exist before its path goes into the environment,
    // and the environment must be set before dfe is built. Destruction runs the other way round.
    TempDir raiz;
    ScopedEnv home{"ZORVANA_HOME", raiz.path()};
    DFeNFeTeste dfe;
    // Address lookups need the schema folder too, because the version they answer depends on the
    // schemas found there.
    ComTabelaEmbutida() { dfe.Cfg().Arquivos().SetPathSchemas(kSchemas); }
};

// A component reading the replacement table written in its program folder.
struct ComTabelaDoArquivo : ::testing::Test {
    TempDir raiz;
    ScopedEnv home{"ZORVANA_HOME", raiz.path()};
    std::string arquivo = raiz.path() + "/PDV/FscNFeServicos.ini";
    // Null until Preparar runs, so a test must call that before its first lookup.
    std::unique_ptr<DFeNFeTeste> dfe;

    // Writes the table before building the component, so the new component can find it. A further
    // call replaces the component, which is how one test can go through several schema folders
    // without keeping anything already read.
    void Preparar(const std::string &tabela, const std::string &pastaSchemas) {
        fs::create_directories(raiz.path() + "/PDV");
        GravarArquivo(arquivo, tabela);
        dfe = std::make_unique<DFeNFeTeste>();
        dfe->Cfg().Arquivos().SetPathSchemas(pastaSchemas);
    }
    // Each file name gets its own folder, so "nfe_v4.00.xsd" ends up alone in
    // raiz/xsd-nfe_v4.00.xsd. The content is a stub, since these tests depend on the name of the
    // schema and not on what it declares.
    std::string PastaSchemasCom(const std::string &nome) {
        const std::string pasta = raiz.path() + "/xsd-" + nome;
        fs::create_directories(pasta);
        GravarArquivo(pasta + "/" + nome, "<xs:schema/>");
        return pasta;
    }
};

// Each section sets up one situation: AA and BB redirect to each other, SVAN exists but is empty,
// XY has only a 3.10 address and an unversioned QR key, HT uses plain http, QQ reaches HT by
// redirection, and WS names the sections for its namespace and action. The keys say NfeAutorizacao
// while the tests ask for NFeAutorizacao, so the lookup has to ignore case.
const char *kTabelaTeste = R"(; test table
[NFCe_AA_H]
Usar=NFCe_BB_H
[NFCe_BB_H]
Usar=NFCe_AA_H
[NFCe_SVAN_H]
[NFCe_XY_H]
NfeAutorizacao_3.10=https://127.0.0.1:8443/aut310
URL-QRCode=http://127.0.0.1/qr
[NFCe_HT_H]
NfeStatusServico_4.00=http://127.0.0.1/status
[NFCe_QQ_H]
Usar=NFCe_HT_H
[NFCe_WS_H]
NfeStatusServico_4.00=https://127.0.0.1:8443/ws
WSDL=WSDL_T
SoapAction=SOAP_T
[WSDL_T]
NfeStatusServico_4.00=http://ns/NFeStatusServico4
[SOAP_T]
NfeStatusServico=*
)";

// Returns true when libxml2 can build a schema from the file. The schema and its parser context
// are separate allocations, so each is freed if it was obtained, and the result is taken before
// that.
bool SchemaCompila(const std::string &caminho) {
    xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(caminho.c_str());
    xmlSchemaPtr schema = ctx ? xmlSchemaParse(ctx) : nullptr;
    const bool ok = schema != nullptr;
    if (schema)
        xmlSchemaFree(schema);
    if (ctx)
        xmlSchemaFreeParserCtxt(ctx);
    return ok;
}

} // namespace

// Compares states answered by the shared SVRS hosts (AC, CE) with states that have hosts of their
// own (MT, SP), in both environments.
TEST_F(ComTabelaEmbutida, AcreEmHomologacaoUsaSVRS) {
    double versao = 4.00;
    std::string url;
    dfe.LerServicoDeParams("NFCe", "AC", taHomologacao, "NFeAutorizacao", versao, url);
    EXPECT_EQ(url, "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx");
    EXPECT_DOUBLE_EQ(versao, 4.00);
    // Ceará moved to the shared authority.
    EXPECT_EQ(dfe.LerURLDeParams("NFCe", "CE", taProducao, "NfeStatusServico", 4.00),
              "https://nfce.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx");
    EXPECT_EQ(dfe.LerURLDeParams("NFCe", "MT", taHomologacao, "NFeAutorizacao", 4.00),
              "https://homologacao.sefaz.mt.gov.br/nfcews/services/NfeAutorizacao4");
    // The version asked for is that of the event layout, 1.00, although the address found ends in
    // 4. The two numbers are independent.
    EXPECT_EQ(dfe.LerURLDeParams("NFCe", "SP", taProducao, "RecepcaoEvento", 1.00),
              "https://nfce.fazenda.sp.gov.br/ws/NFeRecepcaoEvento4.asmx");
    // The state's own QR and consultation addresses, found before the redirection.
    EXPECT_EQ(dfe.LerURLDeParams("NFCe", "AC", taHomologacao, "URL-QRCode", 2),
              "http://www.hml.sefaznet.ac.gov.br/nfce/qrcode");
    EXPECT_EQ(dfe.LerURLDeParams("NFCe", "SP", taProducao, "URL-ConsultaNFCe", 2),
              "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
}

// Goes through each state in both environments, so a section lost or misspelt in the built-in
// table shows up here even if no other test names that state.
TEST_F(ComTabelaEmbutida, TodosOsEstadosTemOsServicosDaVenda) {
    struct Servico {
        const char *nome;
        double versao;
    };
    const Servico servicos[] = {{"NFeAutorizacao", 4.00},
                                {"NFeRetAutorizacao", 4.00},
                                {"NfeStatusServico", 4.00},
                                {"NfeConsultaProtocolo", 4.00},
                                {"RecepcaoEvento", 1.00}};
    for (const auto &uf : zv::base::TabelaCodigosUF)
        for (auto amb : {taProducao, taHomologacao})
            for (const auto &s : servicos) {
                // Gives a failure inside the three loops a label such as "AC P NFeAutorizacao".
                SCOPED_TRACE(std::string(uf.Sigla) + (amb == taProducao ? " P " : " H ") + s.nome);
                // A fresh copy on each turn, because the lookup may write another version into it.
                double versao = s.versao;
                std::string url;
                dfe.LerServicoDeParams("NFCe", std::string(uf.Sigla), amb, s.nome, versao, url);
                EXPECT_TRUE(url.starts_with("https://")) << url;
                EXPECT_DOUBLE_EQ(versao, s.versao);
                EXPECT_FALSE(dfe.LerURLDeParams("NFCe", std::string(uf.Sigla), amb, "URL-QRCode", 2).empty());
                EXPECT_FALSE(
                    dfe.LerURLDeParams("NFCe", std::string(uf.Sigla), amb, "URL-ConsultaNFCe", 2).empty());
            }
}

TEST_F(ComTabelaEmbutida, VersaoDoQRCode) {
    // Version 2 takes the "_2.00" key; version 1 falls back to the plain key (found version 0).
    double versao = 2;
    std::string url;
    // This call takes the finished section name, here model NFCe, state PR and P for production,
    // where LerServicoDeParams takes the parts.
    dfe.LerServicoChaveDeParams("NFCe_PR_P", "URL-QRCode", versao, url);
    // Both keys hold the same address, so only the version answered tells which one was read: 2
    // for the versioned key, 0 for the plain one.
    EXPECT_DOUBLE_EQ(versao, 2);
    EXPECT_EQ(url, "http://www.fazenda.pr.gov.br/nfce/qrcode");
    versao = 1;
    dfe.LerServicoChaveDeParams("NFCe_PR_P", "URL-QRCode", versao, url);
    EXPECT_DOUBLE_EQ(versao, 0);
    EXPECT_EQ(url, "http://www.fazenda.pr.gov.br/nfce/qrcode");
    // Through the full lookup the asked version comes back unchanged.
    versao = 1;
    dfe.LerServicoDeParams("NFCe", "PR", taProducao, "URL-QRCode", versao, url);
    EXPECT_DOUBLE_EQ(versao, 1);
}

// Reads the built-in text directly through TIniMemoria, without the redirection and version rules
// of the lookup, to pin the content of the table itself.
TEST_F(ComTabelaEmbutida, FormaDaTabela) {
    const auto texto = RecursoTexto("FscNFeServicos");
    ASSERT_TRUE(texto);
    EXPECT_FALSE(RecursoTexto("FscServicos"));
    const zv::base::TIniMemoria ini(*texto);
    // Adding or removing a section in the table means changing this count.
    EXPECT_EQ(ini.Secoes().size(), 127u);
    EXPECT_EQ(ini.LerString("NFe_MA_H", "Usar"), "NFe_SVAN_H");
    EXPECT_EQ(ini.LerString("NFe_BA_P", "SoapAction"), "SOAP_V4_BA");
    EXPECT_TRUE(ini.Chaves("NFe_SP_P").empty());
    EXPECT_TRUE(ini.Chaves("NFCe_SVAN_P").empty());
    EXPECT_EQ(ini.LerString("WSDL_V4", "NfeStatusServico_4.00"),
              "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4");
    EXPECT_EQ(ini.LerString("SOAP_V4_SP", "RecepcaoEvento_1.00"),
              "http://www.portalfiscal.inf.br/nfe/wsdl/RecepcaoEvento4/nfeRecepcaoEventoNF");

    // The till issues model 65 only: the model-55 sections hold no addresses.
    double versao = 4;
    std::string url, servico, soap;
    // The section exists and has a SoapAction, so the error is about the missing address and not
    // about a missing section.
    EXPECT_EQ(MensagemDFe([&] {
                  dfe.LerServicoDeParams("NFe", "BA", taProducao, "NfeStatusServico", versao, url, servico,
                                         soap);
              }),
              "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_BA_P\" no arquivo "
              "\"FscNFeServicos\"");
}

// Covers the ways a lookup can fail, each with its own message. AA leads to BB and back to AA, and
// the message names AA, where the circle closes; SVAN is found but holds nothing; AC is not in
// this table at all.
TEST_F(ComTabelaDoArquivo, MensagensDaTabela) {
    Preparar(kTabelaTeste, PastaSchemasCom("nfe_v4.00.xsd"));
    const std::string svan =
        "URL para o serviço \"NFeAutorizacao\" não encontrada na sessão \"NFCe_SVAN_H\" no "
        "arquivo \"FscNFeServicos\"";
    struct Case {
        const char *uf;
        std::string msg;
    };
    const Case cases[] = {
        {"AA", "Redirecionamento circular detectado: Sessão \"NFCe_AA_H\" no arquivo \"FscNFeServicos\""},
        {"SVAN", svan},
        // The file replaces the built-in table whole.
        {"AC", "Sessão \"NFCe_AC_H\", não encontrada no arquivo \"FscNFeServicos\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MensagemDFe([&] { dfe->LerURLDeParams("NFCe", c.uf, taHomologacao, "NFeAutorizacao", 4); }),
                  c.msg);
    // An empty model or state gets its own message, instead of a complaint about a section with a
    // malformed name such as "NFCe__H".
    EXPECT_EQ(MensagemDFe([&] { dfe->LerURLDeParams("", "SP", taHomologacao, "NFeAutorizacao", 4); }),
              "ModeloDFe não pode ser vazio");
    EXPECT_EQ(MensagemDFe([&] { dfe->LerURLDeParams("NFCe", "", taHomologacao, "NFeAutorizacao", 4); }),
              "UF não pode ser vazia");
}

TEST_F(ComTabelaDoArquivo, EnderecoSemHttpsRecusado) {
    Preparar(kTabelaTeste, PastaSchemasCom("nfe_v4.00.xsd"));
    // This message gives the full path of the file, unlike the others, which give only the table
    // name.
    const std::string msg =
        "O endereço do serviço \"NfeStatusServico\" na sessão \"NFCe_HT_H\" do arquivo \"" + arquivo +
        "\" não usa https: http://127.0.0.1/status";
    EXPECT_EQ(MensagemDFe([&] { dfe->LerURLDeParams("NFCe", "HT", taHomologacao, "NfeStatusServico", 4); }),
              msg);
    // QQ redirects to HT, and the message names HT, the section that holds the address.
    EXPECT_EQ(MensagemDFe([&] { dfe->LerURLDeParams("NFCe", "QQ", taHomologacao, "NfeStatusServico", 4); }),
              msg);
    // QR addresses are printed, not contacted: kept as published.
    EXPECT_EQ(dfe->LerURLDeParams("NFCe", "XY", taHomologacao, "URL-QRCode", 2), "http://127.0.0.1/qr");
}

// XY has only a 3.10 address and is asked for 4.00, so both cases get the same URL. The version
// differs: with nfe_v4.00.xsd installed it stays 4.00, and with only the status schema present it
// drops to 3.10, the version of the key that was found.
TEST_F(ComTabelaDoArquivo, VersaoSegueOSchemaInstalado) {
    struct Case {
        const char *schema;
        double versao;
    };
    for (const auto &c : {Case{"nfe_v4.00.xsd", 4.00}, Case{"consStatServ_v4.00.xsd", 3.10}}) {
        SCOPED_TRACE(c.schema);
        // Builds a new component for each case; after the loop, dfe is the one from the last case.
        Preparar(kTabelaTeste, PastaSchemasCom(c.schema));
        double versao = 4.00;
        std::string url;
        dfe->LerServicoDeParams("NFCe", "XY", taHomologacao, "NFeAutorizacao", versao, url);
        EXPECT_EQ(url, "https://127.0.0.1:8443/aut310");
        EXPECT_DOUBLE_EQ(versao, c.versao);
    }
    // Only the plain key: its value, and the asked version unchanged.
    double versao = 2;
    std::string url;
    dfe->LerServicoDeParams("NFCe", "XY", taHomologacao, "URL-QRCode", versao, url);
    EXPECT_EQ(url, "http://127.0.0.1/qr");
    EXPECT_DOUBLE_EQ(versao, 2);
}

// The WS section points to WSDL_T and SOAP_T, where the service name is looked up again. WSDL_T
// has the versioned key, while SOAP_T has only the plain one, which is accepted for version 4 and
// gives "*".
TEST_F(ComTabelaDoArquivo, NamespaceEAcaoSOAP) {
    Preparar(kTabelaTeste, PastaSchemasCom("nfe_v4.00.xsd"));
    double versao = 4;
    std::string url, servico, soap;
    dfe->LerServicoDeParams("NFCe", "WS", taHomologacao, "NfeStatusServico", versao, url, servico, soap);
    EXPECT_EQ(url, "https://127.0.0.1:8443/ws");
    EXPECT_EQ(servico, "http://ns/NFeStatusServico4");
    EXPECT_EQ(soap, "*");
    EXPECT_DOUBLE_EQ(versao, 4);
}

TEST_F(ComTabelaDoArquivo, TabelaLidaUmaVez) {
    Preparar(kTabelaTeste, PastaSchemasCom("nfe_v4.00.xsd"));
    EXPECT_EQ(dfe->LerURLDeParams("NFCe", "XY", taHomologacao, "NFeAutorizacao", 4),
              "https://127.0.0.1:8443/aut310");
    // Rewritten after a lookup has already succeeded, so the old answer below can only come from
    // the table kept in memory.
    GravarArquivo(arquivo, "[NFCe_XY_H]\nNfeAutorizacao_4.00=https://127.0.0.1:8443/nova\n");
    EXPECT_EQ(dfe->LerURLDeParams("NFCe", "XY", taHomologacao, "NFeAutorizacao", 4),
              "https://127.0.0.1:8443/aut310");
    // ZORVANA_HOME is still set, so a second component finds the same file and reads its new
    // content.
    DFeNFeTeste outro;
    outro.Cfg().Arquivos().SetPathSchemas(raiz.path() + "/xsd-nfe_v4.00.xsd");
    EXPECT_EQ(outro.LerURLDeParams("NFCe", "XY", taHomologacao, "NFeAutorizacao", 4),
              "https://127.0.0.1:8443/nova");
}

// Searches from the top schema folder and expects files in its subfolders, with events in packages
// of their own. Installing another schema package means updating these paths.
TEST(Schemas, LocalizaCadaSchemaDosServicos) {
    DFeNFeTeste dfe;
    dfe.Cfg().Arquivos().SetPathSchemas(kSchemas);
    struct Case {
        const char *radical;
        double versao;
        const char *arquivo;
    };
    const Case cases[] = {
        {"Nfe", 4.00, "PL_010b_NT2025_002_v1.30/nfe_v4.00.xsd"},
        {"enviNFe", 4.00, "PL_010b_NT2025_002_v1.30/enviNFe_v4.00.xsd"},
        {"consStatServ", 4.00, "PL_010b_NT2025_002_v1.30/consStatServ_v4.00.xsd"},
        {"consReciNFe", 4.00, "PL_010b_NT2025_002_v1.30/consReciNFe_v4.00.xsd"},
        {"consSitNFe", 4.00, "PL_010b_NT2025_002_v1.30/consSitNFe_v4.00.xsd"},
        {"procNFe", 4.00, "PL_010b_NT2025_002_v1.30/procNFe_v4.00.xsd"},
        {"envEvento", 1.00, "Evento_Generico_PL_v1.01/envEvento_v1.00.xsd"},
        {"e110111", 1.00, "Evento_Canc_PL_v1.01/e110111_v1.00.xsd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.radical);
        double versao = c.versao;
        // "Nfe" at 4.00 must lead to nfe_v4.00.xsd, with the version unchanged.
        const std::string caminho = dfe.LocalizarArquivoSchema(c.radical, versao);
        EXPECT_EQ(caminho, kSchemas + "/" + c.arquivo);
        EXPECT_DOUBLE_EQ(versao, c.versao);
        EXPECT_TRUE(SchemaCompila(caminho));
    }
}

TEST(Schemas, VersaoMaisProximaEPastaVazia) {
    TempDir pasta;
    DFeNFeTeste dfe;
    dfe.Cfg().Arquivos().SetPathSchemas(kSchemas);
    struct Case {
        const char *radical;
        double pedida;
        double achada;
        bool acha;
    };
    // With no exact match, the nearest version is sought downwards only: consStatServ at 4.10 gets
    // 4.00, but envEvento at 0.50 gets nothing, although 1.00 exists.
    const Case cases[] = {
        {"consStatServ", 4.10, 4.00, true}, {"CONSSTATSERV", 4.00, 4.00, true}, // exact name ignores case
        {"CONSSTATSERV", 4.10, 0, false},                                       // the nearest one does not
        {"envEvento", 0.50, 0, false},      {"inexistente", 4.00, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.radical) + " " + std::to_string(c.pedida));
        double versao = c.pedida;
        // A schema that is not found gives an empty path and sets the version to 0, without an
        // exception. A folder with no schemas at all is an error, as checked further down.
        EXPECT_EQ(!dfe.LocalizarArquivoSchema(c.radical, versao).empty(), c.acha);
        EXPECT_DOUBLE_EQ(versao, c.achada);
    }

    // Another folder is listed again.
    dfe.Cfg().Arquivos().SetPathSchemas(pasta.path());
    double versao = 4;
    EXPECT_EQ(MensagemDFe([&] { dfe.LocalizarArquivoSchema("Nfe", versao); }),
              "Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta.path() + "/");
}

// Versions go to text with two decimals, as in the table keys and file names, so 3.1 becomes
// "3.10". Zero means no version and becomes an empty string; text that is not a number, or that
// uses a decimal comma, reads as 0.
TEST(Schemas, VersoesComoTexto) {
    DFeNFeTeste dfe;
    EXPECT_EQ(dfe.ExtrairVersaoArquivoSchema("nfe_v4.00.xsd"), "4.00");
    EXPECT_EQ(dfe.ExtrairVersaoArquivoSchema("retEnvEvento_v1.00"), "1.00");
    EXPECT_EQ(dfe.ExtrairVersaoArquivoSchema("tiposBasico.xsd"), "");
    EXPECT_EQ(dfe.VersaoDblToStr(0), "");
    EXPECT_EQ(dfe.VersaoDblToStr(3.1), "3.10");
    EXPECT_DOUBLE_EQ(dfe.VersaoStrToDbl("4.00"), 4.0);
    EXPECT_DOUBLE_EQ(dfe.VersaoStrToDbl("abc"), 0);
    EXPECT_DOUBLE_EQ(dfe.VersaoStrToDbl("4,00"), 0);
}

// ---- writing files ----

struct Gravacao : ::testing::Test {
    TempDir raiz;
    DFeNFeTeste dfe;
    std::vector<std::string> log;
    Gravacao() {
        // The docs folder is not created here, so the first Gravar of a test has to create it.
        dfe.Cfg().Arquivos().SetPathSalvar(raiz / "docs");
        // The hook leaves its bool argument alone, so errors are recorded and still reach the test
        // as exceptions.
        dfe.OnGerarLog = [this](const std::string &msg, bool &) { log.push_back(msg); };
    }
    // Sorted because a directory iterator promises no order. Subfolders are listed as well as
    // files.
    std::vector<std::string> Arquivos(const std::string &pasta) {
        std::vector<std::string> nomes;
        for (const auto &e : fs::directory_iterator(pasta))
            nomes.push_back(e.path().filename().string());
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }
};

TEST_F(Gravacao, DeclaracaoEPasta) {
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Two changes are expected in the saved text: the declaration is put in front and the "<->"
    // marks are dropped.
    ASSERT_TRUE(dfe.Gravar("nota.xml", "<NFe>ação<-><-></NFe>"));
    EXPECT_EQ(LerArquivo(raiz / "docs/nota.xml"), decl + "<NFe>ação</NFe>");
    // Text that already starts with the declaration must not get a second one.
    ASSERT_TRUE(dfe.Gravar("declarada.xml", decl + "<a/>"));
    EXPECT_EQ(LerArquivo(raiz / "docs/declarada.xml"), decl + "<a/>");
    ASSERT_TRUE(dfe.Gravar("outra.xml", "<b/>", raiz / "outra/sub"));
    EXPECT_EQ(LerArquivo(raiz / "outra/sub/outra.xml"), decl + "<b/>");
    // A folder inside the file name wins over the folder argument, which is then not even created.
    ASSERT_TRUE(dfe.Gravar(raiz / "propria/c.xml", "<c/>", raiz / "ignorada"));
    EXPECT_EQ(LerArquivo(raiz / "propria/c.xml"), decl + "<c/>");
    EXPECT_FALSE(fs::exists(raiz / "ignorada"));

    // Replacing a file leaves nothing else in the folder.
    ASSERT_TRUE(dfe.Gravar("nota.xml", "<NFe>2</NFe>"));
    EXPECT_EQ(LerArquivo(raiz / "docs/nota.xml"), decl + "<NFe>2</NFe>");
    EXPECT_EQ(Arquivos(raiz / "docs"), (std::vector<std::string>{"declarada.xml", "nota.xml"}));
    EXPECT_TRUE(log.empty());
}

TEST_F(Gravacao, Erros) {
    const std::string semNome = "Erro ao salvar.\r\nNome de arquivo não informado";
    EXPECT_EQ(MensagemDFe([&] { dfe.Gravar("", "<a/>"); }), semNome);
    // A path ending in a slash has a folder but no file name, so it fails like an empty name.
    EXPECT_EQ(MensagemDFe([&] { dfe.Gravar(raiz / "pasta/", "<a/>"); }), semNome);
    EXPECT_EQ(log.back(), "ERRO: " + semNome);

    // A file where the folder should be: the folder cannot be made (root ignores permissions).
    GravarArquivo(raiz / "arquivo", "x");
    EXPECT_TRUE(MensagemDFe([&] {
                    dfe.Gravar("a.xml", "<a/>", raiz / "arquivo/sub");
                }).starts_with("Erro ao salvar.\r\n"));
    // A folder under the note's name: nothing is left behind.
    fs::create_directories(raiz / "docs/nota.xml");
    // Here the folder is usable but the final name is taken by a directory, so the listing below
    // would reveal a temporary file left by the failed write.
    EXPECT_TRUE(MensagemDFe([&] { dfe.Gravar("nota.xml", "<a/>"); }).starts_with("Erro ao salvar.\r\n"));
    EXPECT_EQ(Arquivos(raiz / "docs"), std::vector<std::string>{"nota.xml"});

    // A log hook that handles the error turns it into false.
    dfe.OnGerarLog = [](const std::string &, bool &tratado) { tratado = true; };
    EXPECT_FALSE(dfe.Gravar("", "<a/>"));
}

TEST_F(Gravacao, FalhaNoMeioNuncaDeixaArquivoCortado) {
    // The disk fills up (a file-size limit stands for it) while a note is rewritten: the old note stays
    // whole and no temporary file is left behind.
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    ASSERT_TRUE(dfe.Gravar("nota.xml", "<NFe>antiga</NFe>"));
    // The limit and the signal handler belong to the whole process, so both are saved to be put
    // back afterwards.
    rlimit antes{};
    getrlimit(RLIMIT_FSIZE, &antes);
    // By default this signal ends the process when the limit is passed. Once ignored, the write
    // fails with an ordinary error that Gravar can report.
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = antes;
    // Sets 1 MiB against a note of a little over 4 MiB, so the write breaks off partway. Only the
    // soft limit is lowered, because an unprivileged process could not raise the hard one again.
    limite.rlim_cur = 1 << 20;
    setrlimit(RLIMIT_FSIZE, &limite);
    const std::string msg =
        MensagemDFe([&] { dfe.Gravar("nota.xml", "<NFe>" + std::string(4 << 20, 'x') + "</NFe>"); });
    // Restored before the checks, so that nothing written later in the run meets the small limit.
    setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, sinal);
    EXPECT_TRUE(msg.starts_with("Erro ao salvar.\r\n")) << msg;
    const std::string lido = LerArquivo(raiz / "docs/nota.xml");
    // Compares inside EXPECT_TRUE so that a failure prints the size and not a text that may run to
    // megabytes.
    EXPECT_TRUE(lido == decl + "<NFe>antiga</NFe>") << "tamanho " << lido.size();
    EXPECT_EQ(Arquivos(raiz / "docs"), std::vector<std::string>{"nota.xml"});
}

TEST(FscDFe, GerarExceptionEGanchos) {
    DFeNFeTeste dfe;
    std::vector<std::string> log;
    dfe.OnGerarLog = [&](const std::string &msg, bool &) { log.push_back(msg); };
    const std::runtime_error causa("disco cheio");
    // The cause's text is added on a new line after the message, and the log receives the same
    // joined text with "ERRO: " in front.
    EXPECT_EQ(MensagemDFe([&] { dfe.GerarException("Falhou", &causa); }), "Falhou\r\ndisco cheio");
    EXPECT_EQ(MensagemDFe([&] { dfe.GerarException("Só isto"); }), "Só isto");
    EXPECT_EQ(log, (std::vector<std::string>{"ERRO: Falhou\r\ndisco cheio", "ERRO: Só isto"}));

    // Starts as true to show that FazerLog resets it, even for an empty message.
    bool tratado = true;
    dfe.FazerLog("", tratado);
    EXPECT_FALSE(tratado);

    bool chamado = false;
    dfe.SetOnAntesDeAssinar([&](std::string &, const std::string &, const std::string &, const std::string &,
                                const std::string &, const std::string &) { chamado = true; });
    // A hook set on the component must also reach the SSL object. ASSERT stops the test here if it
    // did not.
    ASSERT_TRUE(dfe.SSL().AntesDeAssinar);
    std::string xml;
    // Calls the hook through the component's getter; chamado is captured by reference and shows
    // that the same function came back.
    dfe.OnAntesDeAssinar()(xml, "", "", "", "", "");
    EXPECT_TRUE(chamado);
}
