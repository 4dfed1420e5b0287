#include "DFeTeste.h"
#include "NFeTeste.h"

#include "fiscal/base/datahora.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotasFiscais.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zv::dfe;
using namespace zv::nfe;
using zv::test::ComponenteNFe;
using zv::test::Executar;
using zv::test::GravarArquivo;
using zv::test::LerArquivo;

namespace fs = std::filesystem;

namespace {

const std::string kChave = "35261211222333000181650010000001231405178934";
const std::string kDadosNFe = ZV_SOURCE_DIR "/tests/fiscal/nfe/data/";

template <class F> std::string mensagemNFe(F &&f) {
    try {
        f();
    } catch (const EFscNFeException &e) {
        return e.what();
    }
    return "<nada lançado>";
}

std::vector<std::string> arquivosEm(const std::string &pasta) {
    std::vector<std::string> r;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
        if (it->is_regular_file())
            r.push_back(it->path().string());
    return r;
}

std::string mesAtual() {
    const auto d = zv::base::DecodificarDataHora(zv::base::DataHoraAtual());
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d%02d", d.Ano, d.Mes);
    return buf;
}

} // namespace

TEST(NotaFiscal, PadroesDeUmaNotaNova) {
    ComponenteNFe c;
    const TNFe &n = c.nfe.NotasFiscais().Add().NFe();
    EXPECT_EQ(n.Ide.modelo, 65);
    EXPECT_DOUBLE_EQ(n.infNFe.Versao(), 4.0);
    EXPECT_EQ(n.Ide.tpNF, zv::base::tnSaida);
    EXPECT_EQ(n.Ide.indPag, zv::base::ipVista);
    EXPECT_EQ(n.Ide.verProc, "FscNFe");
    EXPECT_EQ(n.Ide.tpAmb, zv::base::taHomologacao);
    EXPECT_EQ(n.Ide.tpEmis, zv::base::teNormal);
    EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(n.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(n.Emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_EQ(n.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(n.Dest.EnderDest.xPais, "BRASIL");
}

// The saved note is checked by tools of their own: xmlsec1 for the signature, xmllint for the official
// schema (the qrCode patterns included).
TEST(NotaFiscal, AssinarNFCeGravaNotaQueConfereEValida) {
    ComponenteNFe c;
    NotaFiscal &nota = c.nfe.NotasFiscais().Add();
    zv::test::PreencherNFCe(nota.NFe());
    nota.Assinar();

    EXPECT_EQ(nota.NumID(), kChave);
    const TNFe &n = nota.NFe();
    EXPECT_TRUE(n.infNFeSupl.qrCode.starts_with(
        "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + kChave + "|2|2|1|"));
    EXPECT_EQ(zv::test::PadroesQRCode(n.infNFeSupl.qrCode), std::vector<int>{1});
    EXPECT_EQ(n.infNFeSupl.urlChave, "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
    EXPECT_EQ(n.signature.URI, "#NFe" + kChave);
    EXPECT_EQ(nota.XMLOriginal(), nota.XMLAssinado());
    EXPECT_TRUE(nota.NomeArq().empty());

    const std::string arquivo = c.PastaNotas() + "/" + mesAtual() + "/" + kChave + "-nfe.xml";
    EXPECT_EQ(arquivosEm(c.PastaNotas()), std::vector<std::string>{arquivo});
    const std::string salvo = LerArquivo(arquivo);
    EXPECT_EQ(salvo, nota.XMLAssinado());
    // The supplementary group sits between the signed infNFe and the signature.
    EXPECT_NE(salvo.find("</infNFe><infNFeSupl><qrCode>"), std::string::npos);
    EXPECT_NE(salvo.find("</infNFeSupl><Signature"), std::string::npos);

    int status = -1;
    std::string saida = Executar("xmlsec1 --verify --trusted-pem " + zv::test::Certificado("ac1.pem") +
                                     " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " + arquivo,
                                 &status);
    EXPECT_EQ(status, 0) << saida;
    saida = Executar("xmllint --noout --schema " + zv::test::kXsdNFe + " " + arquivo, &status);
    EXPECT_EQ(status, 0) << saida;
    EXPECT_NO_THROW(nota.Validar());

    // The same note inside a processed-note envelope is taken out of it to be validated.
    nota.SetXMLOriginal("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                        salvo.substr(salvo.find("<NFe ")) + "<protNFe/></nfeProc>");
    EXPECT_NO_THROW(nota.Validar());
}

TEST(NotaFiscal, CertificadoDeOutraEmpresaNaoAssinaNemGrava) {
    ComponenteNFe c("8A0B0C0D");
    NotaFiscal &nota = c.nfe.NotasFiscais().Add();
    zv::test::PreencherNFCe(nota.NFe());
    EXPECT_EQ(zv::test::MensagemDFe([&] { nota.Assinar(); }),
              "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
    EXPECT_TRUE(nota.NFe().infNFeSupl.qrCode.empty());
    EXPECT_TRUE(arquivosEm(c.PastaNotas()).empty());
}

TEST(NotaFiscal, NFeModelo55SemQRCode) {
    ComponenteNFe c;
    c.nfe.Configuracoes().Geral().SetModeloDF(moNFe);
    c.nfe.Configuracoes().Arquivos().Salvar = false;
    NotaFiscal &nota = c.nfe.NotasFiscais().Add();
    zv::test::PreencherNFCe(nota.NFe());
    nota.NFe().Ide.tpImp = zv::base::tiRetrato;
    // Reading the signed text of a note never signed signs it first.
    const std::string assinado = nota.XMLAssinado();
    EXPECT_NE(assinado.find("<Signature"), std::string::npos);
    EXPECT_EQ(nota.NFe().Ide.modelo, 55);
    EXPECT_TRUE(nota.NFe().infNFeSupl.qrCode.empty());
    EXPECT_EQ(assinado.find("infNFeSupl"), std::string::npos);
    EXPECT_TRUE(arquivosEm(c.PastaNotas()).empty());
}

// The recipient of a version-1 QR code: the foreign id before the CNPJ/CPF, nothing without a recipient.
TEST(NotaFiscal, DestinatarioNoQRCode) {
    ComponenteNFe c;
    c.nfe.Configuracoes().Geral().VersaoQRCode = veqr100;
    c.nfe.Configuracoes().Arquivos().Salvar = false;
    struct Case {
        const char *idEstrangeiro, *cnpjcpf, *trecho;
    };
    const Case cases[] = {
        {"AB123456", "52998224725", "&tpAmb=2&cDest=AB123456&dhEmi="},
        {"", " 52998224725 ", "&tpAmb=2&cDest=52998224725&dhEmi="},
        {"", "", "&tpAmb=2&dhEmi="},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.trecho);
        NotaFiscal &nota = c.nfe.NotasFiscais().Add();
        zv::test::PreencherNFCe(nota.NFe());
        nota.NFe().Dest.idEstrangeiro = k.idEstrangeiro;
        nota.NFe().Dest.CNPJCPF = k.cnpjcpf;
        nota.Assinar();
        EXPECT_NE(nota.NFe().infNFeSupl.qrCode.find(k.trecho), std::string::npos)
            << nota.NFe().infNFeSupl.qrCode;
    }
}

TEST(NotaFiscal, ValidarSemNFeOuForaDoSchema) {
    ComponenteNFe c;
    NotaFiscal &nota = c.nfe.NotasFiscais().Add();
    nota.SetXMLOriginal("<outro>nada</outro>");
    EXPECT_EQ(mensagemNFe([&] { nota.Validar(); }),
              "Falha na validação dos dados da nota: 0\r\n\r\nNFe não encontrada no XML");
    EXPECT_EQ(nota.ErroValidacao(), "Falha na validação dos dados da nota: 0\r\n");

    // A note missing its payment is refused by the schema, with the writer's alerts in the message.
    zv::test::PreencherNFCe(nota.NFe());
    nota.NFe().Ide.nNF = 77;
    nota.NFe().Emit.xNome.clear();
    nota.GerarXML();
    c.nfe.Configuracoes().Geral().ExibirErroSchema = false;
    const std::string msg = mensagemNFe([&] { nota.Validar(); });
    EXPECT_TRUE(msg.starts_with("Falha na validação dos dados da nota: 77\r\n")) << msg;
    EXPECT_NE(msg.find("xNome"), std::string::npos) << msg;
    EXPECT_EQ(msg, nota.ErroValidacao());
    EXPECT_TRUE(nota.ErroValidacaoCompleto().starts_with(msg + "\r\n"));
    EXPECT_GT(nota.ErroValidacaoCompleto().size(), msg.size() + 2);
}

// Assinar starts the schema check of the text it saves while the file is written; Validar takes that
// check only for the text and schema it validates, and gives what a check of its own would give.
TEST(NotaFiscal, ValidarAposAssinarConfereOTextoDeAgora) {
    ComponenteNFe c;
    NotaFiscal &nota = c.nfe.NotasFiscais().Add();
    zv::test::PreencherNFCe(nota.NFe());

    // A text changed after the signing is validated as it now stands.
    nota.Assinar();
    const std::string assinado = nota.XMLAssinado();
    nota.SetXMLOriginal("<outro>nada</outro>");
    EXPECT_EQ(mensagemNFe([&] { nota.Validar(); }),
              "Falha na validação dos dados da nota: 123\r\n\r\nNFe não encontrada no XML");
    nota.SetXMLOriginal(assinado);
    EXPECT_NO_THROW(nota.Validar());

    // A signed note the schema refuses: the same message as from a check made on the spot.
    nota.NFe().Emit.xNome.clear();
    nota.Assinar();
    const std::string adiantada = mensagemNFe([&] { nota.Validar(); });
    EXPECT_NE(adiantada.find("xNome"), std::string::npos) << adiantada;
    EXPECT_EQ(mensagemNFe([&] { nota.Validar(); }), adiantada);

    // A schema that cannot be read refuses the note alike.
    const std::string pasta = c.PastaNotas() + "/schemas-ilegiveis";
    fs::create_directories(pasta);
    GravarArquivo(pasta + "/nfe_v4.00.xsd", "<xs:schema");
    c.nfe.Configuracoes().Arquivos().SetPathSchemas(pasta);
    nota.Assinar();
    const std::string ilegivel = mensagemNFe([&] { nota.Validar(); });
    EXPECT_NE(ilegivel.find("Erro: Schema inválido"), std::string::npos) << ilegivel;
    EXPECT_EQ(mensagemNFe([&] { nota.Validar(); }), ilegivel);
}

TEST(NotasFiscais, CarregarVariasNotasDeUmTexto) {
    ComponenteNFe c;
    TNotasFiscais &lista = c.nfe.NotasFiscais();
    const std::string proc = LerArquivo(kDadosNFe + "nfer-nfeproc.xml");
    // Two authorised notes, the second right after the first.
    EXPECT_TRUE(lista.LoadFromString(proc + proc));
    ASSERT_EQ(lista.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lista[i].cStat(), 100);
        EXPECT_TRUE(lista[i].Autorizada());
        EXPECT_EQ(lista[i].Msg(), "Autorizado o uso da NF-e");
        EXPECT_EQ(lista[i].NumID(), "35261211222333000181650010000004561987654325");
        EXPECT_TRUE(lista[i].XMLOriginal().ends_with("</nfeProc>"));
    }

    lista.Clear();
    const std::string arquivo = c.amb.Raiz() + "/online.xml";
    GravarArquivo(arquivo, LerArquivo(kDadosNFe + "nfer-nfce-online.xml"));
    EXPECT_TRUE(lista.LoadFromFile(arquivo));
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista[0].cStat(), 0);
    EXPECT_FALSE(lista[0].Confirmada());
    EXPECT_EQ(lista[0].NomeArq(), arquivo);
    EXPECT_FALSE(lista[0].XMLAssinado().empty());

    lista.Clear();
    EXPECT_FALSE(lista.LoadFromString("<nfeProc><outro/></nfeProc>"));
    EXPECT_EQ(lista.Count(), 0);
    EXPECT_THROW(lista.Items(0), std::out_of_range);
}

// A contingency note is reloaded and signed again before it is sent: the reloaded model must write the
// very bytes that were signed. Entities are decoded once, and text stays UTF-8 (the field writer keeps
// its values to the schema's characters, but the obsCont field name is written as it stands).
TEST(NotasFiscais, NotaRecarregadaGeraOMesmoXML) {
    ComponenteNFe c;
    c.nfe.Configuracoes().Geral().RetirarAcentos = false;
    NotaFiscal &nota = c.nfe.NotasFiscais().Add();
    zv::test::PreencherNFCe(nota.NFe());
    nota.NFe().Det[1].Prod.xProd = "CAIXA &lt;10 UN&gt; AÇÚCAR";
    nota.NFe().InfAdic.infCpl = "A & B <C>";
    auto &obs = nota.NFe().InfAdic.obsCont.New();
    obs.xCampo = "ΩCAMPO";
    obs.xTexto = "SEGUE";
    nota.Assinar();
    const std::string original = nota.XMLAssinado();
    ASSERT_NE(original.find("CAIXA &amp;lt;10 UN&amp;gt; AÇÚCAR"), std::string::npos) << original;
    ASSERT_NE(original.find("xCampo=\"ΩCAMPO\""), std::string::npos) << original;

    TNotasFiscais &lista = c.nfe.NotasFiscais();
    lista.Clear();
    ASSERT_TRUE(lista.LoadFromString(original));
    NotaFiscal &recarregada = lista[0];
    EXPECT_EQ(recarregada.NFe().Det[1].Prod.xProd, "CAIXA &lt;10 UN&gt; AÇÚCAR");
    EXPECT_EQ(recarregada.NFe().InfAdic.infCpl, "A & B <C>");
    ASSERT_EQ(recarregada.NFe().InfAdic.obsCont.Count(), 1);
    EXPECT_EQ(recarregada.NFe().InfAdic.obsCont[0].xCampo, "ΩCAMPO");
    EXPECT_EQ(recarregada.NFe().Det.Count(), 2);
    EXPECT_EQ(recarregada.GerarXML(), original);
    EXPECT_EQ(recarregada.NFe().signature.DigestValue, zv::base::LerConteudoTag(original, "DigestValue"));
}

TEST(NotaFiscal, CalcularNomeArquivoCompleto) {
    ComponenteNFe c;
    NotaFiscal &nota = c.nfe.NotasFiscais().Add();
    EXPECT_EQ(mensagemNFe([&] { nota.CalcularNomeArquivoCompleto(); }), "ID Inválido. Impossível Salvar XML");
    zv::test::PreencherNFCe(nota.NFe());
    nota.GerarXML();
    const std::string mes = c.PastaNotas() + "/" + mesAtual() + "/";
    struct Case {
        std::string nome, pasta, esperado;
    };
    const Case cases[] = {
        {"/outra/pasta/nota.xml", "/qualquer", "/outra/pasta/nota.xml"},
        {"C:\\notas\\nota.xml", "", "C:/notas/nota.xml"},
        {"", "/tmp/pasta", "/tmp/pasta/" + kChave + "-nfe.xml"},
        {"", "/tmp/pasta/", "/tmp/pasta/" + kChave + "-nfe.xml"},
        {"nota.xml", "", mes + "nota.xml"},
        {"", "", mes + kChave + "-nfe.xml"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.nome + " | " + k.pasta);
        EXPECT_EQ(nota.CalcularNomeArquivoCompleto(k.nome, k.pasta), k.esperado);
    }

    // GravarXML remembers the file; a new key moves the remembered name along in its folder.
    const std::string pasta = c.amb.Raiz() + "/guardadas";
    ASSERT_TRUE(nota.GravarXML("", pasta));
    EXPECT_EQ(nota.NomeArq(), pasta + "/" + kChave + "-nfe.xml");
    EXPECT_EQ(LerArquivo(nota.NomeArq()), nota.XMLOriginal());
    nota.NFe().Ide.nNF = 124;
    nota.GerarXML();
    EXPECT_EQ(nota.NomeArq(), pasta + "/" + nota.NumID() + "-nfe.xml");
}

TEST(NotasFiscais, ImprimirSemDanfe) {
    ComponenteNFe c;
    TNotasFiscais &lista = c.nfe.NotasFiscais();
    NotaFiscal &nota = lista.Add();
    EXPECT_EQ(mensagemNFe([&] { nota.Imprimir(); }), "Componente DANFCe não associado.");
    c.nfe.Configuracoes().Geral().SetModeloDF(moNFe);
    EXPECT_EQ(mensagemNFe([&] { nota.Imprimir(); }), "Componente DANFe não associado.");
    EXPECT_EQ(mensagemNFe([&] { lista.Imprimir(); }), "Componente DANFE não associado.");
    EXPECT_EQ(mensagemNFe([&] { lista.ImprimirResumido(); }), "Componente DANFE não associado.");
    EXPECT_EQ(mensagemNFe([&] { lista.ImprimirPDF(); }), "Componente DANFE não associado.");
}
