#include "CertificadosTeste.h"
#include "DFeTeste.h"

#include "fiscal/dfe/DFeSSL.h"
#include "fiscal/dfe/DFeWinCrypt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

using namespace zv::dfe;
using zv::test::AmbienteCertificado;
using zv::test::Certificado;
using zv::test::Executar;

namespace {

std::string semQuebras(std::string s) {
    std::erase(s, '\n');
    std::erase(s, '\r');
    return s;
}

// A field of `openssl x509 -noout -<opcao>` without its "name=" prefix.
std::string campoOpenSSL(const std::string &pem, const std::string &opcao) {
    const std::string saida = semQuebras(Executar("openssl x509 -in " + pem + " -noout " + opcao));
    return saida.substr(saida.find('=') + 1);
}

std::chrono::system_clock::time_point vencimentoOpenSSL(const std::string &pem) {
    // "2027-12-14 06:40:00Z"
    const std::string t = campoOpenSSL(pem, "-enddate -dateopt iso_8601");
    std::tm tm{};
    strptime(t.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

template <class F> std::string mensagemDe(F &&f) {
    try {
        f();
    } catch (const EFscDFeException &e) {
        return e.what();
    }
    return "<nada lançado>";
}

} // namespace

TEST(Certificado, EncontradoPeloNumeroDeSerieComOsDadosDoOpenSSL) {
    struct Caso {
        const char *serie;
        const char *pem;
        const char *cnpj;
        const char *razao;
        const char *certificadora;
        bool vencido;
    };
    const Caso casos[] = {
        // Blanks, case and a leading zero byte are ignored on both sides.
        {" ab 00 01", "loja.pem", "11222333000181", "LOJA TESTE LTDA", "AC TESTE", false},
        // RC2-encrypted file; CNPJ only in the alternative names, after another otherName.
        {"00 8a 0b 0c 0d", "legado.pem", "11444777000161", "MERCADO LEGADO LTDA", "AC OUTRA TESTE", false},
        // e-CPF: the CPF of the alternative names goes to CNPJ.
        {"c0ffee", "vencido.pem", "52998224725", "FULANO DE TAL", "AC TESTE", true},
    };
    AmbienteCertificado amb;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.serie);
        auto ssl = AmbienteCertificado::NovoDFeSSL(c.serie);
        const std::string pem = Certificado(c.pem);
        EXPECT_EQ(ssl->CertNumeroSerie(), campoOpenSSL(pem, "-serial"));
        EXPECT_TRUE(ssl->CertificadoLido());
        EXPECT_EQ(ssl->CertCNPJ(), c.cnpj);
        EXPECT_EQ(ssl->CertRazaoSocial(), c.razao);
        EXPECT_EQ(ssl->CertCertificadora(), c.certificadora);
        EXPECT_EQ(ssl->CertTipo(), tpcA1);
        EXPECT_EQ(ssl->CertDataVenc(), vencimentoOpenSSL(pem));
        EXPECT_EQ(ssl->CertDataVenc() < std::chrono::system_clock::now(), c.vencido);
        EXPECT_EQ(ssl->DadosCertificado().ThumbPrint, [&] {
            std::string f = campoOpenSSL(pem, "-fingerprint -sha1");
            std::erase(f, ':');
            return f;
        }());
        const std::string issuerCN = campoOpenSSL(pem, "-issuer -nameopt sep_comma_plus_space,dn_rev,sname");
        EXPECT_EQ(ssl->CertIssuerName(), issuerCN) << "issuer";
        EXPECT_EQ(ssl->CertSubjectName(),
                  campoOpenSSL(pem, "-subject -nameopt sep_comma_plus_space,dn_rev,sname,utf8"));
        EXPECT_EQ(ssl->DadosCertificado().DERBase64,
                  semQuebras(Executar("openssl x509 -in " + pem + " -outform DER | openssl base64 -A")));
        const TCertContexto *ctx = ssl->CertContextWinApi();
        ASSERT_NE(ctx, nullptr);
        EXPECT_NE(ctx->ChavePrivada, nullptr);
    }
}

TEST(Certificado, FalhasDeCargaComOsTextosDoSistema) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("FF FF");
    EXPECT_EQ(mensagemDe([&] { ssl->CarregarCertificado(); }),
              "Certificado Série: \"FFFF\", não encontrado!");
    EXPECT_FALSE(ssl->CertificadoLido());

    auto semFonte = std::make_unique<TDFeSSL>();
    semFonte->SetSSLCryptLib(cryWinCrypt);
    EXPECT_EQ(mensagemDe([&] { semFonte->CarregarCertificado(); }),
              "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");

    ssl->PastaCertificados = amb.Raiz() + "/nao-existe";
    EXPECT_EQ(mensagemDe([&] { ssl->CarregarCertificado(); }),
              "TDFeWinCrypt. Erro ao abrir StoreName: My Location: 2");

    ssl->SetDadosPFX("isto não é um PFX");
    EXPECT_EQ(mensagemDe([&] { ssl->CarregarCertificado(); }),
              "PFXDataToCertContextWinApi: DadosPFX informado não são válidos");

    ssl->SetArquivoPFX(amb.Raiz() + "/falta.pfx");
    EXPECT_EQ(mensagemDe([&] { ssl->CarregarCertificado(); }),
              "Arquivo: " + amb.Raiz() + "/falta.pfx não encontrado");
}

TEST(Certificado, SenhaErradaNaoApareceEmMensagemNemSaiDoArquivoProtegido) {
    AmbienteCertificado amb("s3gr3d0-errado");
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");
    const std::string msg = mensagemDe([&] { ssl->CarregarCertificado(); });
    EXPECT_EQ(msg, "PFXDataToCertContextWinApi: Senha informada está errada");
    EXPECT_FALSE(ssl->CertificadoLido());

    struct stat st {};
    ASSERT_EQ(stat((amb.Raiz() + "/PDV/cfg/zorvana.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);

    // The facade's own password wins over the settings file.
    ssl->SetSenha("1234");
    EXPECT_EQ(ssl->Senha(), "1234");
    EXPECT_NO_THROW(ssl->CarregarCertificado());
    // The same password keeps the certificate; another one unloads it.
    ssl->SetSenha("1234");
    EXPECT_TRUE(ssl->CertificadoLido());
    ssl->SetSenha("outra");
    EXPECT_FALSE(ssl->CertificadoLido());

    ssl->SetArquivoPFX(Certificado("legado.pfx"));
    EXPECT_EQ(mensagemDe([&] { ssl->CarregarCertificado(); }),
              "PFXDataToCertContextWinApi: Senha informada está errada");
}

TEST(Certificado, FontesSeExcluemEDescarregam) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL(" ab 00 01 ");
    EXPECT_EQ(ssl->NumeroSerie(), "AB0001");
    ssl->CarregarCertificado();
    ASSERT_TRUE(ssl->CertificadoLido());
    // The same serial set again, however it is written, keeps the certificate: opening the store again
    // would cost the next signature the key derivations of every file in it. The configuration the till
    // sets at every note passes the serial on the same way.
    for (const char *mesma : {" ab 00 01 ", "AB0001", "ab0001"}) {
        ssl->SetNumeroSerie(mesma);
        EXPECT_TRUE(ssl->CertificadoLido()) << mesma;
    }
    {
        zv::test::DFeNFeTeste componente;
        componente.Cfg().Geral().SetSSLCryptLib(cryWinCrypt);
        auto &cert = componente.Cfg().Certificados();
        cert.SetNumeroSerie(" ab 00 01 ");
        componente.SSL().CarregarCertificado();
        cert.SetNumeroSerie(" ab 00 01 ");
        EXPECT_TRUE(componente.SSL().CertificadoLido());
        cert.SetNumeroSerie("C0FFEE");
        EXPECT_FALSE(componente.SSL().CertificadoLido());
    }

    ssl->SetArquivoPFX(Certificado("legado.pfx"));
    EXPECT_FALSE(ssl->CertificadoLido());
    EXPECT_EQ(ssl->NumeroSerie(), "");
    EXPECT_EQ(ssl->CertNumeroSerie(), "8A0B0C0D");
    // The file was read into DadosPFX, which took the place of the file name.
    EXPECT_EQ(ssl->ArquivoPFX(), "");
    EXPECT_FALSE(ssl->DadosPFX().empty());

    ssl->SetNumeroSerie("c0ffee");
    EXPECT_TRUE(ssl->DadosPFX().empty());
    EXPECT_EQ(ssl->CertNumeroSerie(), "C0FFEE");

    ssl->SetSSLCryptLib(cryNone);
    EXPECT_FALSE(ssl->CertificadoLido());
    EXPECT_EQ(mensagemDe([&] { ssl->CarregarCertificado(); }),
              "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeSSLCryptClass");
    EXPECT_EQ(mensagemDe([&] { ssl->SetSSLCryptLib(cryCapicom); }),
              "Suporte a Capicom não faz parte desta versão");
    EXPECT_EQ(ssl->SSLCryptLib(), cryNone);
    EXPECT_EQ(mensagemDe([&] { ssl->SetSSLXmlSignLib(xsXmlSec); }),
              "Suporte a XmlSec não faz parte desta versão");
}

TEST(Certificado, CNPJDoDocumentoContraOCertificado) {
    struct Caso {
        const char *serie;
        const char *documento;
        const char *erro;
    };
    const Caso casos[] = {
        {"AB0001", "11.222.333/0001-81", ""},
        {"AB0001", "11222333000262", ""}, // a branch signs with the head office's certificate
        {"AB0001", "11444777000161", "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
        {"AB0001", "11222333000182", "Erro CNPJ Documento: CNPJ inválido."},
        {"AB0001", "529.982.247-25", ""}, // a CPF on the document skips the check
        {"C0FFEE", "11444777000161", ""}, // and so does an e-CPF certificate
    };
    AmbienteCertificado amb;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.documento);
        auto ssl = AmbienteCertificado::NovoDFeSSL(c.serie);
        const std::string msg = mensagemDe([&] { ssl->ValidarCNPJCertificado(c.documento); });
        EXPECT_EQ(msg, *c.erro ? c.erro : "<nada lançado>");
    }
}

TEST(Certificado, DadosTiradosDosNomes) {
    struct Caso {
        const char *subject;
        const char *razao;
        const char *cnpj;
    };
    const Caso casos[] = {
        {"CN=EMPRESA X LTDA:11222333000181, OU=AR, O=ICP-Brasil, C=BR", "EMPRESA X LTDA", "11222333000181"},
        {"CN=FULANO DE TAL:52998224725, O=ICP-Brasil", "FULANO DE TAL", "52998224725"},
        {"CN=EMPRESA Y:12345678000100, O=ICP-Brasil", "EMPRESA Y", ""},
        {"CN=SEM DOCUMENTO, O=ICP-Brasil", "SEM DOCUMENTO", ""},
        {"O=ICP-Brasil, C=BR", "", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.subject);
        TDadosCertificado d;
        d.SetSubjectName(c.subject);
        EXPECT_EQ(d.RazaoSocial, c.razao);
        EXPECT_EQ(d.CNPJ, c.cnpj);
    }
    TDadosCertificado d;
    d.SetIssuerName("CN=AC CERTISIGN RFB G5, OU=Secretaria da Receita Federal do Brasil - RFB, O=ICP-Brasil");
    EXPECT_EQ(d.Certificadora, "AC CERTISIGN");
    d.SetIssuerName("CN=AC SOLUTI Multipla v5, O=ICP-Brasil");
    EXPECT_EQ(d.Certificadora, "AC SOLUTI Multipla v5");
}

TEST(Certificado, ResumosEAssinaturasConferemComOOpenSSL) {
    AmbienteCertificado amb;
    auto ssl = AmbienteCertificado::NovoDFeSSL("AB0001");
    const std::string dados = "<infNFe>conteúdo de teste</infNFe>";
    const std::string arquivo = amb.Raiz() + "/dados.bin";
    zv::test::GravarArquivo(arquivo, dados);

    struct Caso {
        TSSLDgst digest;
        const char *nome;
    };
    const Caso casos[] = {{dgstMD5, "md5"},
                          {dgstSHA, "sha1"},
                          {dgstSHA1, "sha1"},
                          {dgstSHA256, "sha256"},
                          {dgstSHA512, "sha512"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        std::string esperado = Executar(std::string("openssl dgst -") + c.nome + " -r " + arquivo);
        esperado = esperado.substr(0, esperado.find(' '));
        for (auto &ch : esperado)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(ssl->CalcHash(dados, c.digest, outHexa), esperado);

        // The Base64 signature verifies with the certificate's public key.
        const std::string b64 = ssl->CalcHash(dados, c.digest, outBase64, true);
        EXPECT_EQ(b64.find('\n'), std::string::npos);
        EXPECT_EQ(ssl->CalcHash(dados, c.digest, outBinary, true).size(), 256u);
        zv::test::GravarArquivo(amb.Raiz() + "/sig.b64", b64);
        Executar("openssl base64 -d -A -in " + amb.Raiz() + "/sig.b64 -out " + amb.Raiz() + "/sig.bin");
        Executar("openssl x509 -in " + Certificado("loja.pem") + " -pubkey -noout > " + amb.Raiz() +
                 "/pub.pem");
        EXPECT_EQ(semQuebras(Executar(std::string("openssl dgst -") + c.nome + " -verify " + amb.Raiz() +
                                      "/pub.pem -signature " + amb.Raiz() + "/sig.bin " + arquivo)),
                  "Verified OK");
    }

    EXPECT_EQ(mensagemDe([&] { ssl->CalcHash(dados, dgstRMD160); }),
              "Digest dgstRMD160 não suportado em TDFeWinCrypt");
    EXPECT_EQ(mensagemDe([&] { ssl->CalcHash(std::string(), dgstSHA1); }), "Stream vazio");
    EXPECT_EQ(mensagemDe([&] { ssl->CalcHash(static_cast<std::istream *>(nullptr), dgstSHA1); }),
              "Stream inválido");
    // A stream longer than one read block.
    const std::string grande(100000, 'x');
    std::istringstream in(grande);
    EXPECT_EQ(ssl->CalcHash(&in, dgstSHA256, outHexa), ssl->CalcHash(grande, dgstSHA256, outHexa));

    TDFeSSL semBackend;
    EXPECT_EQ(mensagemDe([&] { semBackend.CalcHash(dados, dgstSHA1); }),
              "\"CalcHash\" não suportado em: TDFeSSLCryptClass");
}
