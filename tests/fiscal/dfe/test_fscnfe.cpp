/*
 * Exercises the fiscal note component, from the QR code address and the contingency key to schema
 * names, status codes, the link with a report object and the sending of a batch. The tests that
 * need a signing setup or service addresses build a ComponenteNFe; the rest make a bare TFscNFe
 * inside a test environment. Expected values are written out by hand or assembled from constants,
 * so an error in the component cannot repeat itself in the expectation. Refusals are read as
 * message text through MensagemDFe. The report used for linking and printing is a recorder whose
 * link to its host is kept consistent from both ends.
 */
#include "DFeTeste.h"
#include "NFeTeste.h"

#include "fiscal/base/datahora.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/dfe/WebServices.h"
#include "platform/os/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zv::dfe;
using namespace zv::nfe;
using zv::base::CodificarDataHora;
using zv::base::Currency;
using zv::base::taHomologacao;
using zv::base::taProducao;
using zv::test::ComponenteNFe;
using zv::test::MensagemDFe;
using zv::test::PadroesQRCode;
using zv::test::Sha1Hexa;

namespace fs = std::filesystem;

namespace {

// The digest enters the QR code as the hexadecimal form of its base64 characters, not of the bytes
// they encode: W is 57, V is 56, 7 is 37. The 28 characters therefore give the 56 digits of the
// constant below.
const std::string kDigest = "WV7Z0dJ0hWc0UhzjKbdBmm+7JOk=";
const std::string kDigestHexa = "5756375A30644A306857633055687A6A4B6264426D6D2B374A4F6B3D";
// Hexadecimal of the characters of 2026-12-14T10:30:00 plus the offset. Both constants come from
// the same kEmissao, which carries no offset, so the state code passed in the call has to supply
// it.
const std::string kDhEmiSP = "323032362D31322D31345431303A33303A30302D30333A3030"; // ...-03:00
const std::string kDhEmiMT = "323032362D31322D31345431303A33303A30302D30343A3030"; // ...-04:00
const zv::base::TDateTime kEmissao = CodificarDataHora(2026, 12, 14, 10, 30, 0);

// The cast to unsigned char matters because tolower is undefined for negative values other than
// EOF, which bytes above 127 become where char is signed.
std::string minusculas(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A report that records what it was asked to print.
struct DanfeTeste : DanfeNFe {
    // Not owned; null while the report is linked to nothing.
    DanfeHost *host = nullptr;
    zv::base::TpcnTipoImpressao tipo = zv::base::tiNFCe;
    std::vector<std::string> impressos;

    // A host that outlives the report must not keep a pointer to it. The second condition leaves
    // alone a host that has since been given another report.
    ~DanfeTeste() {
        if (host && host->DANFE() == this)
            host->SetDANFE(nullptr);
    }
    DanfeHost *FscNFe() const override { return host; }
    // Both sides of the link call each other, so the setter has to stop by itself: a call
    // repeating the current host returns at once, and host is changed before either SetDANFE so
    // that a call coming back sees the new value. Each side is notified only if it does not
    // already agree.
    void FscNFe(DanfeHost *valor) override {
        if (valor == host)
            return;
        DanfeHost *antigo = host;
        host = valor;
        if (antigo && antigo->DANFE() == this)
            antigo->SetDANFE(nullptr);
        if (valor && valor->DANFE() != this)
            valor->SetDANFE(this);
    }
    zv::base::TpcnTipoImpressao TipoDANFE() const override { return tipo; }
    // A null note stands for the whole list, which is how the tests tell a single print from a
    // print of everything.
    void ImprimirDANFE(const TNFe *n) override {
        impressos.push_back(n ? "DANFE " + n->infNFe.ID : "DANFE todas");
    }
    void ImprimirDANFEResumido(const TNFe *n) override {
        impressos.push_back(n ? "resumido 1" : "resumido todas");
    }
    void ImprimirDANFEPDF(const TNFe *n) override { impressos.push_back(n ? "PDF 1" : "PDF todas"); }
};

} // namespace

// Independent vectors: the hash is computed by openssl over the parameter text written out by hand.
TEST(FscNFe, QRCodeVersoes) {
    ComponenteNFe c;
    // A reference, so that each change of VersaoQRCode below reaches the component that builds the
    // address.
    auto &geral = c.nfe.Configuracoes().Geral();
    struct Case {
        const char *nome;
        int cUF;
        TpcnVersaoQrCode versao;
        std::string chave;
        std::string destinatario;
        std::string endereco;   // from the built-in table
        std::string parametros; // without token id and hash
        std::string token;
        int padrao; // the schema pattern it must match
    };
    // The keys differ in the state code at the front, in the emission digit and in the closing
    // check digit. In k51off the emission digit, just before 40517893, is 9 instead of 1; the call
    // passes no emission type, so the offline layout has to be recognised from what it does
    // receive.
    const std::string k51 = "51261211222333000181650010000001231405178938";
    const std::string k51off = "51261211222333000181650010000001239405178933";
    const std::string k35 = "35261211222333000181650010000001231405178934";
    const std::string k41 = "41261211222333000181650010000001231405178931";
    const std::string k50 = "50261211222333000181650010000001231405178930";
    // The offline text carries the day (14), the total and the digest, while the online one stops
    // after the environment. Version 1 names its fields, leaves out cDest when there is no
    // recipient, and writes the hexadecimal in lower case for 35 but in upper case for 51.
    const Case cases[] = {
        {"v2 online MT", 51, veqr200, k51, "",
         "http://homologacao.sefaz.mt.gov.br/nfce/consultanfce?p=", k51 + "|2|2|", "1", 1},
        {"v2 offline MT", 51, veqr200, k51off, "52998224725",
         "http://homologacao.sefaz.mt.gov.br/nfce/consultanfce?p=",
         k51off + "|2|2|14|36.40|" + kDigestHexa + "|", "1", 2},
        {"v1 SP", 35, veqr100, k35, "52998224725", "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?",
         "chNFe=" + k35 + "&nVersao=100&tpAmb=2&cDest=52998224725&dhEmi=" + minusculas(kDhEmiSP) +
             "&vNF=36.40&vICMS=1.25&digVal=" + minusculas(kDigestHexa) + "&cIdToken=",
         "000001", 0},
        {"v1 MT", 51, veqr100, k51, "", "http://homologacao.sefaz.mt.gov.br/nfce/consultanfce?",
         "chNFe=" + k51 + "&nVersao=100&tpAmb=2&dhEmi=" + kDhEmiMT +
             "&vNF=36.40&vICMS=1.25&digVal=" + kDigestHexa + "&cIdToken=",
         "000001", 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.nome);
        geral.VersaoQRCode = k.versao;
        // Raw currency values count ten-thousandths: 364000 is 36.40 and 12500 is 1.25.
        const std::string qr =
            c.nfe.GetURLQRCode(k.cUF, taHomologacao, k.chave, k.destinatario, kEmissao,
                               Currency::FromRaw(364000), Currency::FromRaw(12500), kDigest, 4.0);
        // The CSC takes part in the hash but never appears in the address. The token id is in
        // both, so it is joined to the parameters before hashing.
        const std::string hash = Sha1Hexa(k.parametros + k.token + zv::test::kCSCTeste);
        const std::string esperado =
            k.endereco + k.parametros + k.token + (k.versao == veqr200 ? "|" : "&cHashQRCode=") + hash;
        EXPECT_EQ(qr, esperado);
        // Comparing the whole list demands that the address match this schema pattern and no
        // other.
        EXPECT_EQ(PadroesQRCode(qr), std::vector<int>{k.padrao});
    }

    // 41 and 50 also write their hexadecimal texts in lower case.
    geral.VersaoQRCode = veqr100;
    for (const auto &[uf, chave] : {std::pair{41, k41}, std::pair{50, k50}}) {
        SCOPED_TRACE(uf);
        const std::string qr = c.nfe.GetURLQRCode(uf, taHomologacao, chave, "", kEmissao, Currency(10),
                                                  Currency(0), kDigest, 4.0);
        // The closing & makes the search cover the complete value. The digest text contains
        // hexadecimal letters, so the upper-case search that follows can really tell the two forms
        // apart.
        EXPECT_NE(qr.find("&digVal=" + minusculas(kDigestHexa) + "&"), std::string::npos) << qr;
        EXPECT_EQ(qr.find(kDigestHexa), std::string::npos);
        EXPECT_EQ(PadroesQRCode(qr), std::vector<int>{0});
    }

    // Layouts before 4.00 use version 0; the schema knows only 4.00 and is not asked.
    EXPECT_EQ(TFscNFe::AjustarVersaoQRCode(veqr200, ve310), veqr000);
    // For layout 4.00 version 0 is raised to 1, while version 2 is kept.
    EXPECT_EQ(TFscNFe::AjustarVersaoQRCode(veqr000, ve400), veqr100);
    EXPECT_EQ(TFscNFe::AjustarVersaoQRCode(veqr200, ve400), veqr200);
}

// The configured address already has a question mark, so the parameters must be joined with &; a
// second question mark would break the query.
TEST(FscNFe, QRCodeComEnderecoQueJaTemInterrogacao) {
    ComponenteNFe c;
    auto &cfg = c.nfe.Configuracoes();
    // Text in ini form given here takes the place of the built-in addresses. The section joins the
    // model, the state and H for homologation.
    cfg.WebServices().Params = "[NFCe_SP_H]\nURL-QRCode=http://127.0.0.1/qrcode?versao=1\n"
                               "URL-ConsultaNFCe=http://127.0.0.1/consulta\n";
    cfg.Geral().VersaoQRCode = veqr100;
    const std::string k35 = "35261211222333000181650010000001231405178934";
    const std::string qr =
        c.nfe.GetURLQRCode(35, taHomologacao, k35, "", kEmissao, Currency(1), Currency(0), kDigest, 4.0);
    EXPECT_TRUE(
        qr.starts_with("http://127.0.0.1/qrcode?versao=1&chNFe=" + k35 + "&nVersao=100&tpAmb=2&dhEmi="))
        << qr;
    EXPECT_EQ(c.nfe.GetURLConsultaNFCe(35, taHomologacao, 4.0), "http://127.0.0.1/consulta");
}

// Without a CSC the QR code could never be checked by the authority: production refuses, homologation
// uses a substitute whose fixed piece comes from zorvana.ini.
TEST(FscNFe, QRCodeSemCSC) {
    ComponenteNFe c;
    auto &geral = c.nfe.Configuracoes().Geral();
    geral.SetCSC("");
    const std::string k35 = "35261211222333000181650010000001231405178934";
    const std::string msg = MensagemDFe([&] {
        c.nfe.GetURLQRCode(35, taProducao, k35, "", kEmissao, Currency(1), Currency(0), kDigest, 4.0);
    });
    EXPECT_NE(msg.find("CSC não informado"), std::string::npos) << msg;

    zv::platform::os::Settings().Gravar("NFCe", "ParteFixaCSCHomologacao", "42");
    const std::string qr =
        c.nfe.GetURLQRCode(35, taHomologacao, k35, "", kEmissao, Currency(1), Currency(0), kDigest, 4.0);
    // The hashed text is the visible part up to the token id 1, followed by the substitute CSC. In
    // that substitute, 40517893 are the eight digits before the key's check digit and 42 is the
    // piece just written to the settings.
    EXPECT_EQ(qr, "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + k35 + "|2|2|1|" +
                      Sha1Hexa(k35 + "|2|2|" + "1" + "40517893" + "42" + "000001"));
}

// The data key of a contingency DANFE, each worked out apart from the code (modulo 11 with the weights
// 4, 3, 2, 9 ... 2 repeated).
TEST(FscNFe, ChaveContingencia) {
    using namespace zv::base;
    struct Case {
        const char *nome;
        const char *uf;
        int cMunDest;
        const char *docDest;
        TpcnTipoNFe tpNF;
        TpcnTipoEmissao tpEmis;
        int64_t vNFRaw;
        int vICMS, vST, dia;
        // Reads as state (2), emission (1), document (14), total in cents (14), ICMS flag, ST
        // flag, day (2) and check digit. The flags are 1 when the value is present and 2 when it
        // is zero. The last case splits as 41, 2, 11222333000181, 00000000003640, 2, 2, 14, 1.
        const char *chave;
    };
    // Half cents go to the even neighbour: 1234.5650 gives 123456 and 0.1250 gives 12. Check digit
    // of the second case: 3, 6, 4, 0, 2, 2, 0, 5 under weights 9 down to 2 sum to 131, the
    // remainder by 11 is 10, and 11 - 10 = 1.
    const Case cases[] = {
        {"exterior", "EX", 9999999, "X123", tnSaida, teFSDA, 12345650, 10, 0, 14,
         "995000000000000000000000012345612148"},
        {"consumidor sem identificação", "", 0, "", tnSaida, teOffLine, 364000, 0, 0, 5,
         "000000000000000000000000000364022051"},
        {"CPF, meio centavo ao par", "SP", 3550308, "529.982.247-25", tnSaida, teNormal, 1250, 0, 1, 14,
         "350000529982247250000000000001221146"},
        {"entrada: cidade do emitente", "SP", 3550308, "11222333000181", tnEntrada, teContingencia, 364000, 0,
         0, 14, "412112223330001810000000000364022141"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.nome);
        TNFe n;
        n.Dest.EnderDest.UF = k.uf;
        n.Dest.EnderDest.cMun = k.cMunDest;
        n.Dest.CNPJCPF = k.docDest;
        // Set in every case, yet only the incoming note takes its state from here: 4106902 gives
        // 41, although the recipient is in SP.
        n.Emit.EnderEmit.cMun = 4106902;
        n.Ide.tpNF = k.tpNF;
        n.Ide.tpEmis = k.tpEmis;
        n.Ide.dEmi = CodificarDataHora(2026, 12, k.dia, 9, 0, 0);
        n.Total.ICMSTot.vNF = Currency::FromRaw(k.vNFRaw);
        n.Total.ICMSTot.vICMS = Currency(k.vICMS);
        n.Total.ICMSTot.vST = Currency(k.vST);
        const std::string chave = TFscNFe::GerarChaveContingencia(n);
        EXPECT_EQ(chave, k.chave);
        EXPECT_EQ(chave.size(), 36u);
    }
}

TEST(FscNFe, CodigosDeStatusEAutorizacao) {
    struct Case {
        int cStat;
        bool confirmada, cancelada, autorizada;
    };
    const Case cases[] = {
        {100, true, false, true},  {150, true, false, true},   {110, true, false, false},
        {301, true, false, false}, {302, true, false, false},  {303, true, false, false},
        {101, false, true, false}, {135, false, true, false},  {151, false, true, false},
        {155, false, true, false}, {204, false, false, false}, {0, false, false, false},
    };
    zv::test::AmbienteCertificado amb;
    TFscNFe fsc;
    NotaFiscal &nota = fsc.NotasFiscais().Add();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.cStat);
        EXPECT_EQ(TFscNFe::CstatConfirmada(k.cStat), k.confirmada);
        EXPECT_EQ(TFscNFe::CstatProcessado(k.cStat), k.confirmada);
        EXPECT_EQ(TFscNFe::CstatCancelada(k.cStat), k.cancelada);
        // The same note is reused, so its answers must follow the current cStat and not one
        // remembered from an earlier round.
        nota.NFe().procNFe.cStat = k.cStat;
        EXPECT_EQ(nota.Confirmada(), k.confirmada);
        EXPECT_EQ(nota.Processada(), k.confirmada);
        EXPECT_EQ(nota.Autorizada(), k.autorizada); // a denial never passes as an issued note
    }

    EXPECT_FALSE(TFscNFe::EhAutorizacao(ve200, moNFe, 35));
    EXPECT_FALSE(TFscNFe::EhAutorizacao(ve300, moNFCe, 35));
    EXPECT_TRUE(TFscNFe::EhAutorizacao(ve310, moNFe, 13));
    // At layout 3.10 the answer depends on model and state together: state 13 is refused for NFC-e
    // but accepted for NF-e, and state 35 is accepted for NFC-e. Layout 4.00 lifts the exception.
    EXPECT_FALSE(TFscNFe::EhAutorizacao(ve310, moNFCe, 13));
    EXPECT_TRUE(TFscNFe::EhAutorizacao(ve310, moNFCe, 35));
    EXPECT_TRUE(TFscNFe::EhAutorizacao(ve400, moNFCe, 13));
}

TEST(FscNFe, NomesDeSchemaEServicos) {
    ComponenteNFe c;
    TFscNFe &fsc = c.nfe;
    EXPECT_EQ(fsc.GetNomeModeloDFe(), "NFCe");
    EXPECT_EQ(fsc.GetNameSpaceURI(), "http://www.portalfiscal.inf.br/nfe");
    EXPECT_EQ(fsc.NomeServicoToNomeSchema("NFeAutorizacao"), "Nfe");
    EXPECT_EQ(fsc.NomeServicoToNomeSchema("URL-QRCode"), "");

    // Both layouts of a note lead to the official nfe_v4.00.xsd, found without regard to case.
    EXPECT_EQ(fsc.GerarNomeArqSchema(LayNfeAutorizacao, 4.0), zv::test::kXsdNFe);
    EXPECT_EQ(fsc.GerarNomeArqSchema(LayNfeRecepcao, 4.0), zv::test::kXsdNFe);
    EXPECT_TRUE(fsc.GerarNomeArqSchema(LayNfeStatusServico, 4.0).ends_with("/consStatServ_v4.00.xsd"));
    // Without a version there is no file name to build, so the result is empty.
    EXPECT_EQ(fsc.GerarNomeArqSchemaEvento(schcancNFe, 0), "");
    EXPECT_EQ(fsc.GerarNomeArqSchemaEvento(schcancNFe, 1.0),
              zv::test::kSchemasNFe + "/Evento_Canc_PL_v1.01/e110111_v1.00.xsd");
    // A schema the folder does not hold is named where it was expected.
    EXPECT_EQ(fsc.GerarNomeArqSchemaEvento(schEnvEPEC, 1.0),
              zv::test::kSchemasNFe + "/e110140NFCe_v1.00.xsd");

    double versao = 0;
    std::string url, servico, soap;
    // The four last arguments are outputs; versao goes in as 0 and comes back as the layout in
    // use.
    fsc.LerServicoDeParams(LayNfeAutorizacao, versao, url, servico, soap);
    EXPECT_EQ(url, "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx");
    EXPECT_DOUBLE_EQ(versao, 4.0);
    EXPECT_EQ(fsc.LerVersaoDeParams(LayNfeStatusServico), "4.00");
    // Contingency in the virtual authority reads its own section.
    fsc.Configuracoes().Geral().FormaEmissao = zv::base::teSVCAN;
    const std::string msg =
        MensagemDFe([&] { fsc.LerServicoDeParams(LayNfeAutorizacao, versao, url, servico, soap); });
    // The section is not available in this setup, so the error names it, which shows that SVC-AN
    // replaced the state in the name.
    EXPECT_NE(msg.find("NFCe_SVC-AN_H"), std::string::npos) << msg;
}

TEST(FscNFe, StatusAvisaSoQuandoMuda) {
    zv::test::AmbienteCertificado amb;
    TFscNFe fsc;
    int avisos = 0;
    fsc.OnStatusChange = [&] { ++avisos; };
    EXPECT_EQ(fsc.Status(), stIdle);
    fsc.SetStatus(stNFeRecepcao);
    fsc.SetStatus(stNFeRecepcao);
    EXPECT_EQ(fsc.Status(), stNFeRecepcao);
    fsc.SetStatus(stIdle);
    // Three calls but two notices: idle to sending, and back to idle. Repeating the current status
    // is silent.
    EXPECT_EQ(avisos, 2);
}

TEST(FscNFe, ListaDeNotasSoDoComponenteNFe) {
    zv::test::AmbienteCertificado amb;
    zv::test::DFeNFeTeste outro;
    try {
        // The owner's type is checked at run time. FAIL returns from the test instead of throwing,
        // so the handler below cannot swallow it.
        TNotasFiscais lista(&outro);
        FAIL() << "aceitou outro componente";
    } catch (const EFscNFeException &e) {
        EXPECT_STREQ(e.what(), "AOwner deve ser do tipo TFscNFe");
    }
}

TEST(FscNFe, VinculoComODanfeNosDoisSentidos) {
    zv::test::AmbienteCertificado amb;
    // Held by pointer so that the component can be destroyed in the middle of the test.
    auto a = std::make_unique<TFscNFe>();
    TFscNFe b;
    DanfeTeste d1, d2;
    a->SetDANFE(&d1);
    EXPECT_EQ(d1.FscNFe(), a.get());
    // A new note takes the print type of the linked DANFE.
    EXPECT_EQ(a->NotasFiscais().Add().NFe().Ide.tpImp, zv::base::tiNFCe);

    a->SetDANFE(&d2);
    EXPECT_EQ(d1.FscNFe(), nullptr);
    EXPECT_EQ(d2.FscNFe(), a.get());
    d2.FscNFe(&b); // the report moves to another component
    EXPECT_EQ(a->DANFE(), nullptr);
    EXPECT_EQ(b.DANFE(), &d2);
    b.SetDANFE(nullptr);
    EXPECT_EQ(d2.FscNFe(), nullptr);

    a->SetDANFE(&d1);
    // The component has to clear the report's pointer as it goes; otherwise the destructor of d1
    // would later call into a destroyed object.
    a.reset(); // the component goes away first
    EXPECT_EQ(d1.FscNFe(), nullptr);
    {
        DanfeTeste d3;
        b.SetDANFE(&d3);
    } // the report goes away first
    EXPECT_EQ(b.DANFE(), nullptr);
}

TEST(FscNFe, ImprimirPeloDanfe) {
    ComponenteNFe c;
    // Declared after the component and so destroyed before it, which lets its destructor undo the
    // link while the host still exists.
    DanfeTeste danfe;
    c.nfe.SetDANFE(&danfe);
    NotaFiscal &nota = c.nfe.NotasFiscais().Add();
    zv::test::PreencherNFCe(nota.NFe());
    // Writing the XML settles the note's ID, which the recorder puts in its text. The ID is NumID
    // with NFe in front.
    nota.GerarXML();
    nota.Imprimir();
    c.nfe.NotasFiscais().Imprimir();
    c.nfe.NotasFiscais().ImprimirResumido();
    c.nfe.NotasFiscais().ImprimirPDF();
    EXPECT_EQ(danfe.impressos, (std::vector<std::string>{"DANFE NFe" + nota.NumID(), "DANFE todas",
                                                         "resumido todas", "PDF todas"}));
}

// The batch is checked before anything is signed: no certificate is even configured here.
TEST(FscNFe, EnviarRecusaLoteVazioOuGrande) {
    zv::test::AmbienteCertificado amb;
    TFscNFe fsc;
    EXPECT_EQ(MensagemDFe([&] { fsc.Enviar("1", false, true, false); }),
              "ERRO: Nenhuma NF-e adicionada ao Lote");
    // One more than the limit of 50, the smallest batch that must be refused.
    for (int i = 0; i < 51; ++i)
        zv::test::PreencherNFCe(fsc.NotasFiscais().Add().NFe());
    EXPECT_EQ(MensagemDFe([&] { fsc.Enviar("1", false, true, false); }),
              "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51");
    // No text was written even for the first note, so the refusal came before any note was
    // processed.
    EXPECT_TRUE(fsc.NotasFiscais().Items(0).XMLOriginal().empty());
}

// A note is signed and valid before it is handed to the authorisation service; when that service cannot
// be reached the sending fails with the transport's cause and nothing is printed.
TEST(FscNFe, EnviarAssinaValidaEEntregaAoServicoDeAutorizacao) {
    ComponenteNFe c;
    std::filesystem::create_directories(c.amb.Raiz() + "/PDV");
    // The services file sends authorisation to port 1 of the local machine, where no listener is
    // expected, so the failure needs no outside network. The QR code addresses must still be
    // present because signing an NFC-e builds them.
    zv::test::GravarArquivo(
        c.amb.Raiz() + "/PDV/FscNFeServicos.ini",
        "[NFCe_SP_H]\nNFeAutorizacao_4.00=https://127.0.0.1:1/ws/NFeAutorizacao4.asmx\n"
        "URL-QRCode_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\n"
        "URL-ConsultaNFCe_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\n");
    c.nfe.Configuracoes().Geral().SetSSLHttpLib(httpWinINet);
    DanfeTeste danfe;
    c.nfe.SetDANFE(&danfe);
    NotaFiscal &nota = c.nfe.NotasFiscais().Add();
    zv::test::PreencherNFCe(nota.NFe());
    const std::string msg = MensagemDFe([&] { c.nfe.Enviar("1", true, true, false); });
    // 12029 is the WinINet code for a connection that could not be made, hence the choice of that
    // transport above.
    EXPECT_TRUE(msg.starts_with("\r\nErro Interno: 12029")) << msg;
    // Signature and QR code remain in the note after the failure, while it stays unconfirmed:
    // preparing a note and having it authorised are separate states.
    EXPECT_FALSE(nota.XMLAssinado().empty());
    EXPECT_FALSE(nota.NFe().infNFeSupl.qrCode.empty());
    EXPECT_FALSE(nota.Confirmada());
    EXPECT_TRUE(danfe.impressos.empty());
}
