// The standard 30-item NFC-e written, signed and validated with a certificate that never changes
// (data/fixo/loja-fixa.pfx): every byte of the written and the signed note is compared with the files
// kept beside it, so that no change to the writer, the signer or the validator can alter what the till
// sends to the tax authority.
#include "CertificadosTeste.h"
#include "bench/Nota30.h"

#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/FscNFeException.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "platform/os/Settings.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using zv::test::LerArquivo;

// On a difference the text made is left in the test's temporary folder, to be compared by hand.
void conferir(const std::string &feito, const std::string &arquivo) {
    const std::string esperado = LerArquivo(std::string(ZV_TEST_DATA "/fixo/") + arquivo);
    if (feito != esperado)
        std::ofstream(testing::TempDir() + arquivo, std::ios::binary) << feito;
    EXPECT_EQ(feito, esperado) << "feito em " << testing::TempDir() << arquivo;
}

class NotaPadrao : public ::testing::Test {
protected:
    NotaPadrao() : env_("ZORVANA_HOME", raiz_.path()) {
        std::filesystem::create_directories(raiz_.path() + "/store");
        std::filesystem::copy_file(ZV_TEST_DATA "/fixo/loja-fixa.pfx", raiz_.path() + "/store/loja-fixa.pfx");
        zv::platform::os::Settings cfg;
        cfg.Gravar("Certificado", "Pasta", raiz_.path() + "/store");
        cfg.Gravar("Certificado", "Senha", "1234");

        auto &c = fsc_.Configuracoes();
        const auto [id, csc] = zv::bench::CSC30();
        c.Geral().SetModeloDF(zv::nfe::moNFCe);
        c.Geral().SetSSLCryptLib(zv::dfe::cryWinCrypt);
        c.Geral().SetSSLXmlSignLib(zv::dfe::xsLibXml2);
        c.Geral().SetIdCSC(id);
        c.Geral().SetCSC(csc);
        c.Certificados().SetNumeroSerie("F1F0");
        c.Arquivos().SetPathSchemas(ZV_RESOURCES_DIR "/Schemas");
        c.Arquivos().Salvar = false;
        c.WebServices().SetUF("SP");
        c.WebServices().TimeZoneConf().SetModoDeteccao(zv::base::tzPCN);
    }

    zv::test::TempDir raiz_;
    zv::test::ScopedEnv env_;
    zv::dfe::TFscNFe fsc_;
};

} // namespace

TEST_F(NotaPadrao, EscritaAssinaturaEValidacaoGuardamCadaByte) {
    auto &nota = fsc_.NotasFiscais().Add();
    zv::bench::Preencher(nota.NFe());
    conferir(nota.GerarXML(), "nfce-30-gerada.xml");

    // Signed, written again with the QR code, and validated; each step twice, as a till does note
    // after note with the same component.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        nota.Assinar();
        conferir(nota.XMLAssinado(), "nfce-30-assinada.xml");
        EXPECT_NO_THROW(nota.Validar());
    }

    // A value the schema refuses is still caught after the schema has been used.
    nota.NFe().Emit.xNome = "";
    nota.Assinar();
    EXPECT_THROW(nota.Validar(), zv::dfe::EFscNFeException);
    EXPECT_NE(nota.ErroValidacaoCompleto().find("xNome"), std::string::npos) << nota.ErroValidacaoCompleto();
}
