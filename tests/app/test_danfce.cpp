#include "BancoTeste.h"

#include "app/DANFCe.h"
#include "platform/os/Paths.h"
#include "platform/report/ReportTemplate.h"
#include "printing/FscNFeDANFCEFR.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace zv;
using namespace zv::app;

TEST(DANFCe, ValoresFixosDoRelatorio) {
    test::BancoTeste b(std::vector<std::string>{"-firebird"}, false);
    const auto danfe = CriarFSCDANFENFCe();
    EXPECT_EQ(danfe->TipoDANFE(), base::tiNFCe);
    EXPECT_DOUBLE_EQ(danfe->MargemSuperior, 0.8);
    EXPECT_DOUBLE_EQ(danfe->MargemInferior, 0.8);
    EXPECT_DOUBLE_EQ(danfe->MargemEsquerda, 0.6);
    EXPECT_DOUBLE_EQ(danfe->MargemDireita, 0.51);
    EXPECT_EQ(danfe->CasasDecimais.qCom(), 2);
    EXPECT_EQ(danfe->CasasDecimais.vUnCom(), 2);
    EXPECT_EQ(danfe->CasasDecimais.MaskqCom, ",0.00");
    EXPECT_EQ(danfe->CasasDecimais.MaskvUnCom, ",0.00");
    EXPECT_EQ(danfe->ImprimeTributos, printing::trbSeparadamente);
    EXPECT_TRUE(danfe->ImprimeNomeFantasia);
    EXPECT_EQ(danfe->Sistema, "Zorvana PDV");
    // The Windows folders of the shop land under the data root.
    EXPECT_EQ(danfe->PathPDF(), platform::os::DataRoot() + "/PDV/PDF/");
    EXPECT_EQ(danfe->Logo, platform::os::DataRoot() + "/pdv/Img/logo-nfce.jpg");
}

// The margins the till gives every prepared page replace the templates' own: each template's widest
// object, moved by the left margin, still ends on the paper (the totals column was cut off otherwise).
TEST(DANFCe, ModelosCabemNoPapelComAsMargensDoCaixa) {
    test::BancoTeste b(std::vector<std::string>{"-firebird"}, false);
    const auto danfe = CriarFSCDANFENFCe();
    for (const char *nome :
         {"Report/DANFeNFCe.fr3", "Report/DANFeComprovante.fr3", "Schemas/DANFeNFCe.fr3"}) {
        SCOPED_TRACE(nome);
        QFile f(QString::fromUtf8(ZV_RESOURCES_DIR) + "/" + nome);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto modelo = platform::report::ReportTemplate::parse(f.readAll(), f.fileName());
        double direita = 0;
        for (const auto &banda : modelo->bands)
            for (const auto &o : banda->objects)
                direita = std::max(direita, o->x + o->width);
        EXPECT_LE(danfe->MargemEsquerda + direita + danfe->MargemDireita, modelo->page.width + 1e-9);
    }
}

TEST(DANFCe, LigadoNosDoisSentidosEOModeloVoltaACadaConfiguracao) {
    test::BancoTeste b;
    b.Sql(test::linhaParametros(1, ", NFCE_UF", ", 'SP'"));
    ASSERT_TRUE(b.CriarModulo());
    auto &m = b.modulo();
    auto danfe = CriarFSCDANFENFCe();
    LigarFSCDANFENFCe(m, danfe.get());
    EXPECT_EQ(m.FSCDANFENFCe(), danfe.get());
    EXPECT_EQ(danfe->FscNFe(), m.FSCNFCe.get());

    // The sale switches the template for the non-fiscal receipt; the next configuration restores it.
    danfe->FastFile("Report/Comprovante.fr3");
    m.ConfigurarNFCe();
    EXPECT_EQ(danfe->FastFile(), platform::os::PastaDoPrograma() + "Schemas/DANFeNFCe.fr3");

    // A report that goes unlinks itself; the configuration goes on without it.
    danfe.reset();
    EXPECT_EQ(m.FSCDANFENFCe(), nullptr);
    EXPECT_NO_THROW(m.ConfigurarNFCe());
}
