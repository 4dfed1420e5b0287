#include "BancoTeste.h"

#include "app/DadosDemonstracao.h"
#include "app/frmmodulo.h"
#include "app/frmsenha.h"
#include "fiscal/base/FscValidador.h"
#include "fiscal/dfe/FscNFe.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zv::app;
using zv::platform::db::Query;
using zv::test::BancoTeste;

TEST(Demonstracao, CaixaSemeadoAbreEntraEVendeComDocumentosValidos) {
    BancoTeste b;
    DadosDemonstracao::CriarPastas();
    EXPECT_TRUE(std::filesystem::is_directory(zv::platform::os::PastaDoPrograma() + "NFCe/Contingencia"));
    ASSERT_TRUE(DadosDemonstracao::Semear(*b.conexao));
    EXPECT_FALSE(DadosDemonstracao::Semear(*b.conexao)); // an existing till is left alone

    ASSERT_TRUE(b.CriarModulo());
    auto &ctx = *b.contexto;
    EXPECT_EQ(ctx.modulo.CodCaixa, 1);
    EXPECT_EQ(ctx.modulo.IdECF, "CX001");
    EXPECT_EQ(ctx.modulo.CaixaAutoLogin, 0);
    // F2 of the closing writes its report: printed, or without a printer kept as a PDF.
    EXPECT_TRUE(ctx.modulo.ImpFechamento);
    EXPECT_EQ(b.modulo().tbForma_Pgto.size(), 8u);
    EXPECT_EQ(ctx.modulo.FormasDinheiro, std::vector<std::string>{"DINHEIRO"});
    // The demo's own exchange vouchers can be redeemed: a TROCA form, not counted as cash; a receivables
    // receipt is a named movement of the closing.
    EXPECT_EQ(b.modulo().tbeFormaparaIntTipo("TROCA"), 10);
    EXPECT_EQ(ctx.modulo.TotalizadorRecebimento, "03");
    EXPECT_EQ(ctx.modulo.NomeTotalizadorRecebimento, "RECEBIMENTO");
    EXPECT_EQ(b.modulo().RetornaIntegerTabela("NFCE_AMBIENTE", "PARAMETROS", "COD_CAIXA", 1), 1);
    EXPECT_EQ(zv::platform::os::NormalizarCaminho(
                  b.modulo().RetornaStringTabela("NFCE_PASTA_VALIDADAS", "PARAMETROS", "COD_CAIXA", 1)),
              zv::platform::os::DataRoot() + "/PDV/NFCe/Validadas");

    // The users log in with the passwords the README gives.
    EXPECT_TRUE(ValidaSenhaUsuario(ctx, "CAIXA", "1234", "001"));
    EXPECT_EQ(ctx.principal.CodOperador, 1);
    EXPECT_EQ(SupervisorDaSenha(ctx, "9999"), 2);
    EXPECT_EQ(SupervisorDaSenha(ctx, "1234"), -1);

    // The till's certificate opens from the store by the serial its settings name, with the password
    // of the settings file, and belongs to the issuer; the file is the till user's alone.
    b.modulo().ConfigurarNFCe();
    auto &ssl = b.modulo().FSCNFCe->SSL();
    ASSERT_NO_THROW(ssl.CarregarCertificado());
    EXPECT_EQ(ssl.CertCNPJ(), DadosDemonstracao::kCnpj);
    const auto pfx =
        std::filesystem::path(zv::platform::os::PastaDoPrograma()) / "Certificados/demonstracao.pfx";
    EXPECT_EQ(std::filesystem::status(pfx).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    Query e(*b.conexao, "SELECT CNPJ, IE, UF FROM EMITENTE");
    e.exec();
    ASSERT_TRUE(e.next());
    EXPECT_EQ(e.texto("CNPJ"), "11222333000181");
    EXPECT_EQ(zv::base::ValidarDocumentoCNPJ(e.texto("CNPJ")), "");
    EXPECT_EQ(zv::base::ValidarDocumentoIE(e.texto("IE"), e.texto("UF")), "");

    // The walk-in customer a sale starts with is on file, so the coupon keeps its customer code.
    Query cf(*b.conexao, "SELECT NOME FROM CLIENTE WHERE CODIGO = 1");
    cf.exec();
    ASSERT_TRUE(cf.next());
    EXPECT_EQ(cf.texto("NOME"), "CONSUMIDOR FINAL");
    // The customer locator joins each customer's city to its municipality: none may fall out.
    Query loc(*b.conexao, "SELECT COUNT(*) AS N, MIN(M.CODIGO_MUNICIPIO) AS IBGE FROM CLIENTE C INNER JOIN "
                          "MUNICIPIOS M ON (C.CIDADE = M.DESCRICAO)");
    loc.exec();
    ASSERT_TRUE(loc.next());
    Query todos(*b.conexao, "SELECT COUNT(*) AS N FROM CLIENTE");
    todos.exec();
    ASSERT_TRUE(todos.next());
    EXPECT_GE(todos.inteiro("N"), 3);
    EXPECT_EQ(loc.inteiro("N"), todos.inteiro("N"));
    EXPECT_EQ(loc.inteiro("IBGE"), 3304557);
    // A scanned item goes into the coupon at once: the demo does not ask each item's quantity.
    Query cfg(*b.conexao, "SELECT MUDA_QTDE FROM CONFIG");
    cfg.exec();
    ASSERT_TRUE(cfg.next());
    EXPECT_EQ(cfg.inteiro("MUDA_QTDE"), 0);

    Query p(*b.conexao, "SELECT COD_BARRA, UNIDADE FROM ESTOQUE");
    p.exec();
    int produtos = 0, porPeso = 0;
    while (p.next()) {
        ++produtos;
        SCOPED_TRACE(p.texto("COD_BARRA"));
        if (p.texto("UNIDADE") == "KG") {
            ++porPeso;
            EXPECT_EQ(p.texto("COD_BARRA"), DadosDemonstracao::kCodBarraPesado);
            continue;
        }
        EXPECT_EQ(p.texto("COD_BARRA").size(), 13u);
        EXPECT_EQ(zv::base::ValidarDocumentoGTIN(p.texto("COD_BARRA")), "");
    }
    EXPECT_GE(produtos, 24);
    EXPECT_EQ(porPeso, 1);
    Query s(*b.conexao, "SELECT PRODUTO FROM SEQUENCIA");
    s.exec();
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.inteiro("PRODUTO"), produtos + 1);
}

TEST(Demonstracao, DigitoDoGtin) {
    EXPECT_EQ(Gtin13("789100000001"), "7891000000014");
    EXPECT_EQ(Gtin13("400638133393"), "4006381333931");
}
