/*
 * Checks how the till's NFC-e component gets its settings: some are fixed as soon as the module is
 * created, and the others are copied from this till's row of PARAMETROS on each call of
 * ConfigurarNFCe. The tests insert rows in a test database, create the module, and then read
 * FSCNFCe->Configuracoes(). CodCaixa chooses the row, so a test for another till sets it after
 * CriarModulo and before ConfigurarNFCe. Bad or absent rows must come out as exceptions, not as
 * half-applied defaults.
 */
#include "BancoTeste.h"

#include "fiscal/base/FscDFeException.h"
#include "platform/os/Paths.h"

#include <gtest/gtest.h>

using namespace zv;
using zv::test::BancoTeste;
using zv::test::linhaParametros;

namespace {

// Starts with a comma because linhaParametros puts it after its own columns. The nine names must
// stay in the same order as the nine values of valoresNFCe.
const std::string kColunasNFCe = ", NFCE_AMBIENTE, NFCE_FORMA_EMISSAO, NFCE_UF, NFCE_TOKEN, "
                                 "NFCE_NUMERO_SERIE_CERTIFICADO, NFCE_PATHSALVAR, NFCE_PASTA_TRANSMITIDAS, "
                                 "NFCE_PASTA_CANCELADAS, NFCE_PASTA_INUTILIZADAS";

// The token carries outer spaces, and the serial is lower case with inner spaces, so that the
// tests can see them cleaned to "CSC-DO-CAIXA" and "1A2B3C". The texts go into the SQL unescaped:
// uf and pasta must hold no single quote.
std::string valoresNFCe(int ambiente, int forma, const std::string &uf, const std::string &pasta) {
    return ", " + std::to_string(ambiente) + ", " + std::to_string(forma) + ", '" + uf +
           "', ' CSC-DO-CAIXA ', '1a 2b 3c', '" + pasta + "/salvar', '" + pasta + "/transmitidas', '" +
           pasta + "/canceladas', '" + pasta + "/inutilizadas'";
}

} // namespace

// ConfigurarNFCe is not called here, so these values have to come from creating the module alone.
TEST(ConfiguracaoNFCe, ValoresFixosDoComponente) {
    BancoTeste b;
    b.Sql(linhaParametros(1));
    ASSERT_TRUE(b.CriarModulo());
    const auto &cfg = b.modulo().FSCNFCe->Configuracoes();
    EXPECT_EQ(cfg.Geral().ModeloDF(), nfe::moNFCe);
    EXPECT_EQ(cfg.Geral().SSLCryptLib(), dfe::cryWinCrypt);
    EXPECT_EQ(cfg.Geral().SSLHttpLib(), dfe::httpWinINet);
    EXPECT_EQ(cfg.Geral().SSLXmlSignLib(), dfe::xsLibXml2);
    EXPECT_EQ(cfg.Geral().FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    EXPECT_TRUE(cfg.Arquivos().SepararPorMes());
    EXPECT_EQ(cfg.WebServices().AguardarConsultaRet, 0u);
    EXPECT_EQ(cfg.WebServices().Tentativas(), 2);
    EXPECT_TRUE(cfg.WebServices().AjustaAguardaConsultaRet);
    EXPECT_EQ(cfg.WebServices().TimeOut(), 2000);
    EXPECT_EQ(cfg.WebServices().QuebradeLinha, "|");
    EXPECT_FALSE(cfg.Certificados().VerificarValidade);
    EXPECT_EQ(cfg.RespTec().IdCSRT, 0);
}

// The row's environment code 0 means production and 1 means homologation. Emission codes 1, 4 and
// 9 map to their own types, while 0 falls back to teNormal instead of failing.
TEST(ConfiguracaoNFCe, AmbienteEFormaDeEmissaoDaLinhaDoCaixa) {
    struct Caso {
        int ambiente, forma;
        base::TpcnTipoAmbiente esperadoAmbiente;
        base::TpcnTipoEmissao esperadaForma;
    };
    const Caso casos[] = {
        {0, 1, base::taProducao, base::teNormal},
        {1, 9, base::taHomologacao, base::teOffLine},
        {1, 0, base::taHomologacao, base::teNormal}, // a code without a pair
        {0, 4, base::taProducao, base::teDPEC},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::to_string(c.ambiente) + "/" + std::to_string(c.forma));
        // Each case has its own database and module, so no value can be left over from the case
        // before.
        BancoTeste b;
        b.Sql(linhaParametros(1, kColunasNFCe, valoresNFCe(c.ambiente, c.forma, "SP", b.pasta())));
        ASSERT_TRUE(b.CriarModulo());
        b.modulo().ConfigurarNFCe();
        const auto &cfg = b.modulo().FSCNFCe->Configuracoes();
        EXPECT_EQ(cfg.WebServices().Ambiente, c.esperadoAmbiente);
        EXPECT_EQ(cfg.Geral().FormaEmissao, c.esperadaForma);
    }
}

TEST(ConfiguracaoNFCe, PastasEstadoSerieEModeloDoProprioCaixa) {
    BancoTeste b;
    // The first row belongs to another till; this till is number 2.
    b.Sql(linhaParametros(1, kColunasNFCe, valoresNFCe(0, 1, "RJ", b.pasta() + "/outro"), "000111"));
    // Differs from row 1 in state, environment, emission form, folders and CSC id, so a read of
    // the wrong row shows. The id has outer spaces and must arrive as "000222".
    b.Sql(linhaParametros(2, kColunasNFCe, valoresNFCe(1, 9, "MG", b.pasta() + "/meu"), " 000222 "));
    ASSERT_TRUE(b.CriarModulo());
    b.v().CodCaixa = 2;

    std::string modelo;
    auto &m = b.modulo();
    // Anything standing for the report: only the template hook matters here.
    struct Danfe : dfe::DanfeNFe {
        // Keeps what LigarDANFCe hands over, so that the end of the test can see it go back to
        // null.
        dfe::DanfeHost *host = nullptr;
        dfe::DanfeHost *FscNFe() const override { return host; }
        void FscNFe(dfe::DanfeHost *v) override { host = v; }
        base::TpcnTipoImpressao TipoDANFE() const override { return base::tiNFCe; }
        void ImprimirDANFE(const nfe::TNFe *) override {}
        void ImprimirDANFEResumido(const nfe::TNFe *) override {}
        void ImprimirDANFEPDF(const nfe::TNFe *) override {}
    } danfe;
    m.LigarDANFCe(&danfe, [&modelo](const std::string &arquivo) { modelo = arquivo; });
    EXPECT_EQ(m.FSCDANFENFCe(), &danfe);

    auto &arq = m.FSCNFCe->Configuracoes().Arquivos();
    // Set to a wrong value first: ConfigurarNFCe must write the folder again from the row,
    // whatever a sale left there.
    arq.PathNFe = "movida pela venda";
    m.ConfigurarNFCe();

    const auto &cfg = m.FSCNFCe->Configuracoes();
    const std::string pasta = b.pasta() + "/meu";
    EXPECT_EQ(cfg.WebServices().UF(), "MG");
    EXPECT_EQ(cfg.WebServices().Ambiente, base::taHomologacao);
    EXPECT_EQ(cfg.Geral().FormaEmissao, base::teOffLine);
    EXPECT_EQ(cfg.Certificados().NumeroSerie(), "1A2B3C");
    // PathSalvar comes back with a slash added at the end, while PathNFe, PathEvento and PathInu
    // keep the row's text as it is.
    EXPECT_EQ(arq.PathSalvar(), pasta + "/salvar/");
    EXPECT_EQ(arq.PathNFe, pasta + "/transmitidas");
    EXPECT_EQ(arq.PathEvento, pasta + "/canceladas");
    EXPECT_EQ(arq.PathInu, pasta + "/inutilizadas");
    EXPECT_EQ(arq.PathSchemas(), platform::os::PastaDoPrograma() + "Schemas/");
    EXPECT_TRUE(arq.SepararPorMes());
    EXPECT_TRUE(cfg.Geral().Salvar);
    EXPECT_TRUE(cfg.Geral().AtualizarXMLCancelado);
    EXPECT_TRUE(cfg.Geral().ExibirErroSchema);
    EXPECT_FALSE(cfg.WebServices().Visualizar);
    EXPECT_EQ(cfg.Geral().VersaoDF, nfe::ve400);
    EXPECT_EQ(cfg.Geral().IdCSC(), "000222");
    EXPECT_EQ(cfg.Geral().CSC(), "CSC-DO-CAIXA");
    EXPECT_EQ(modelo, platform::os::PastaDoPrograma() + "Schemas/DANFeNFCe.fr3");

    // While a sale reads the settings once, the same row of this till comes from that copy.
    {
        const app::Tfrmmodulo::LeituraUnicaParametros uma(m);
        // Spoiled again, so the checks below prove that the second call really writes the settings
        // from the copy.
        arq.PathNFe = "movida pela venda";
        m.ConfigurarNFCe();
        EXPECT_EQ(cfg.WebServices().UF(), "MG");
        EXPECT_EQ(cfg.Geral().FormaEmissao, base::teOffLine);
        EXPECT_EQ(cfg.Certificados().NumeroSerie(), "1A2B3C");
        EXPECT_EQ(arq.PathNFe, pasta + "/transmitidas");
        EXPECT_EQ(arq.PathInu, pasta + "/inutilizadas");
        EXPECT_EQ(cfg.Geral().IdCSC(), "000222");
    }

    // Unlinked, the template is left alone.
    m.LigarDANFCe(nullptr, nullptr);
    EXPECT_EQ(danfe.host, nullptr);
    // Still holds the path from the earlier calls; it is emptied so that a call to the old hook
    // would show.
    modelo.clear();
    m.ConfigurarNFCe();
    EXPECT_EQ(modelo, "");
}

// A blank CSC id makes the configuration keep both the id and the token it had, because the two
// are used as a pair.
TEST(ConfiguracaoNFCe, IdDoCSCEmBrancoMantemOCSCAnterior) {
    BancoTeste b;
    b.Sql(linhaParametros(1, kColunasNFCe, valoresNFCe(1, 1, "SP", b.pasta()), "000123"));
    ASSERT_TRUE(b.CriarModulo());
    auto &m = b.modulo();
    m.ConfigurarNFCe();
    EXPECT_EQ(m.FSCNFCe->Configuracoes().Geral().IdCSC(), "000123");

    // The token changes along with the id: had only the id been kept, CSC() would now give "OUTRO"
    // beside "000123".
    b.Sql("UPDATE PARAMETROS SET NFCE_ID_TOKEN = '   ', NFCE_TOKEN = 'OUTRO' WHERE COD_CAIXA = 1");
    m.ConfigurarNFCe();
    EXPECT_EQ(m.FSCNFCe->Configuracoes().Geral().IdCSC(), "000123");
    EXPECT_EQ(m.FSCNFCe->Configuracoes().Geral().CSC(), "CSC-DO-CAIXA");
}

TEST(ConfiguracaoNFCe, ErrosChegamAQuemChama) {
    BancoTeste b;
    // "XX" is no Brazilian state, so the configuration must throw the component's own exception
    // instead of going on with another state.
    b.Sql(linhaParametros(1, kColunasNFCe, valoresNFCe(1, 1, "XX", b.pasta())));
    ASSERT_TRUE(b.CriarModulo());
    EXPECT_THROW(b.modulo().ConfigurarNFCe(), base::EFscDFeException);

    // No row for this till, whether the settings are read once or not.
    b.v().CodCaixa = 5;
    EXPECT_THROW(b.modulo().ConfigurarNFCe(), platform::db::EBancoDados);
    // Lives to the end of the test, so the last call goes through the single reading and must fail
    // in the same way as the direct one.
    const app::Tfrmmodulo::LeituraUnicaParametros uma(b.modulo());
    EXPECT_THROW(b.modulo().ConfigurarNFCe(), platform::db::EBancoDados);
}
