/*
 * Tests NF-e events from the model to the disk: writing a batch as XML, reading the replies,
 * sending through EnviarEvento and taking events out of a consult. The free functions build events
 * and canned replies as text, and the fixtures Eventos and ConsultaEventos add signed notes and
 * folder helpers to ServicosNFe. In the service tests data goes from a loaded note into the
 * component's batch, on to the responder R, and back into each event's RetInfEvento and a
 * procEventoNFe file. The responder's script has to be set with Roteiro before the call that uses
 * it. Schemas and signatures are judged by xmllint and xmlsec1, which must be installed.
 */
#include "ServicosTeste.h"

#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/dfeutil.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/EventoNFe.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NFeConsulta.h"
#include "fiscal/dfe/NFeEnvEvento.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/dfe/RetEventoNFe.h"
#include "fiscal/dfe/WebServices.h"
#include "fiscal/nfe/NFe.h"

#include <filesystem>
#include <functional>
#include <regex>

using namespace zv::dfe;
using zv::base::CodificarDataHora;
using zv::base::DataHoraAtual;
using zv::test::DataHoraXML;
using zv::test::EnvelopeResposta;
using zv::test::LerArquivo;
using zv::test::MensagemDFe;
using zv::test::RespostaSoap;
using zv::test::ServicosNFe;
namespace fs = std::filesystem;

namespace {

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
// The key itself carries the state (35), the month (2612), the issuer's CNPJ (11222333000181) and
// the model (65), and ends in a check digit. That is why tests that leave cOrgao and CNPJ blank
// still expect 35 and that CNPJ in the XML.
const std::string kChave = "35261211222333000181650010000001231405178934";
const std::string kEve = "/ws/NFeRecepcaoEvento4.asmx";
const std::string kSit = "/ws/NFeConsultaProtocolo4.asmx";
// Protocol of the note's authorisation. It differs from the 135260000000456 that RetEvento gives
// the event by default, so a test can tell which of the two ended up in a field.
const std::string kProtNota = "135260000000123";

// Runs the call and returns the text of either exception class, because a refusal may come as one
// or the other. Any other exception passes through and fails the test; the marker text at the end
// means that nothing was thrown.
template <class F> std::string MensagemNFe(F &&f) {
    try {
        f();
    } catch (const EFscNFeException &e) {
        return e.what();
    } catch (const EFscDFeException &e) {
        return e.what();
    }
    return "<nada lançado>";
}

// A file or text checked by xmllint against one of the official event schemas.
bool ValidoNoSchemaEvento(const std::string &xml, const std::string &pacoteXsd,
                          std::string *saida = nullptr) {
    // The text goes through a fixed file under ZORVANA_HOME, which must be set, and each call
    // overwrites the one before.
    const std::string arquivo = std::string(std::getenv("ZORVANA_HOME")) + "/validar-evento.xml";
    zv::test::GravarArquivo(arquivo, xml);
    int status = 0;
    // The error output is merged into the standard output, so that saida can show why a document
    // was refused. With --nonet the verdict cannot depend on a download.
    const std::string s = zv::test::Executar("xmllint --noout --nonet --schema " + zv::test::kSchemasNFe +
                                                 "/" + pacoteXsd + " " + arquivo + " 2>&1",
                                             &status);
    if (saida)
        *saida = s;
    return status == 0;
}

// xmlsec1's verdict on every signed infEvento of a file.
bool AssinaturaConfere(const std::string &arquivo, std::string *saida = nullptr) {
    // Starts as a failure, so a status that is not filled in cannot pass for a good signature.
    int status = -1;
    // xmlsec1 does not know that Id is an identifier on infEvento unless told so with --id-attr;
    // without it the signature's reference "#ID..." would find no element. The certificate chain
    // has to end in ac1.pem.
    const std::string s =
        zv::test::Executar("xmlsec1 --verify --trusted-pem " + zv::test::Certificado("ac1.pem") +
                               " --id-attr:Id " + kNs + ":infEvento " + arquivo + " 2>&1",
                           &status);
    if (saida)
        *saida = s;
    return status == 0;
}

// The defaults describe a cancellation registered with success, so that a test names just the
// fields in which its reply differs. An empty nProt stands for an event that the authority
// refused.
struct ItemRet {
    std::string chave;
    int cStat = 135;
    std::string xMotivo = "Evento registrado e vinculado a NF-e";
    int nSeq = 1;
    std::string nProt = "135260000000456";
    std::string tpEvento = "110111";
};

// Builds one reply item as text. An item without a protocol gets fifteen nines in its Id and has
// no nProt element at all, rather than an empty one. The fields are pasted in as they come, so a
// text with & or < would have to be escaped by the caller. No namespace is declared here, since
// the enclosing reply brings it.
std::string RetEvento(const ItemRet &i) {
    std::string s =
        "<retEvento versao=\"1.00\"><infEvento Id=\"ID" + (i.nProt.empty() ? "999999999999999" : i.nProt) +
        "\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>" +
        std::to_string(i.cStat) + "</cStat><xMotivo>" + i.xMotivo + "</xMotivo><chNFe>" + i.chave +
        "</chNFe><tpEvento>" + i.tpEvento +
        "</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>" + std::to_string(i.nSeq) +
        "</nSeqEvento><dhRegEvento>" + DataHoraXML(DataHoraAtual()) + "</dhRegEvento>";
    if (!i.nProt.empty())
        s += "<nProt>" + i.nProt + "</nProt>";
    return s + "</infEvento></retEvento>";
}

// Wraps the items in a batch reply with the batch's own status, which is separate from the status
// of each item. An empty itens gives the reply of a batch refused as a whole. The namespace
// declared on the root covers the items too.
std::string RetEnvEvento(int cStat, const std::string &xMotivo, const std::string &itens) {
    return "<retEnvEvento versao=\"1.00\" xmlns=\"" + kNs +
           "\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao>"
           "<cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo>" + itens + "</retEnvEvento>";
}

RespostaSoap SoapEve(const std::string &mensagem) {
    return {.corpo = EnvelopeResposta("NFeRecepcaoEvento4", mensagem)};
}

// Adds a cancellation straight to the batch and returns a reference to it, so callers change the
// event in place. Sequence, CNPJ, protocol and id are left blank on purpose: the writer tests set
// what they need, and the service tests check that sending fills them in.
TInfEvento &NovoCancelamento(TEventoNFe &lote, const std::string &chave, const std::string &xJust) {
    TInfEvento &ev = lote.Evento.Add().InfEvento;
    ev.chNFe = chave;
    ev.dhEvento = DataHoraAtual();
    ev.tpEvento = zv::base::teCancelamento;
    ev.detEvento.xJust = xJust;
    return ev;
}

} // namespace

// ---- model, writer and reader ----

TEST(EventoNFe, LoteDeCancelamento) {
    // With this mode the offset follows the event's state and not the zone of the machine, so the
    // expected -03:00 holds wherever the test runs. The setting is shared by the whole process and
    // not part of the batch.
    zv::base::ConfiguracaoFusoHorario().SetModoDeteccao(zv::base::tzPCN);
    TEventoNFe lote;
    lote.idLote = 1;
    lote.Versao = "1.00";
    // The & and the angle brackets are there to prove that the writer escapes the justification.
    TInfEvento &ev = NovoCancelamento(lote, kChave, "Cliente desistiu & <trocou> de produto");
    ev.dhEvento = CodificarDataHora(2026, 12, 14, 11, 0, 0);
    ev.nSeqEvento = 1;
    ev.detEvento.nProt = kProtNota;
    ASSERT_TRUE(lote.GerarXML()) << lote.Gerador.ListaDeAlertas.front();
    EXPECT_EQ(
        lote.Gerador.ArquivoFormatoXML,
        "<envEvento xmlns=\"" + kNs + "\" versao=\"1.00\"><idLote>1</idLote><evento xmlns=\"" + kNs +
            "\" versao=\"1.00\"><infEvento Id=\"ID110111" + kChave +
            "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
            "</chNFe><dhEvento>2026-12-14T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
            "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
            "<descEvento>Cancelamento</descEvento><nProt>135260000000123</nProt><xJust>Cliente desistiu "
            "&amp; &lt;trocou&gt; de produto</xJust></detEvento></infEvento></evento></envEvento>");
    // GerarXML also stores the id in the model. It is ID, the event type 110111, the 44 digits of
    // the key and the sequence in two digits, 54 characters in all.
    EXPECT_EQ(ev.id, "ID110111" + kChave + "01");
    // Two different texts: DescEvento gives the wording that goes into descEvento of the XML,
    // while DescricaoTipoEvento gives a label, with a text of its own for an unmapped type.
    EXPECT_EQ(ev.DescEvento(), "Cancelamento");
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(zv::base::teCancelamento), "CANCELAMENTO DE NF-e");
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(zv::base::teNaoMapeado), "Não Definido");
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(zv::base::teCCe), "CARTA DE CORREÇÃO ELETRÔNICA");
}

TEST(EventoNFe, IdAutorOrgaoEFuso) {
    zv::base::ConfiguracaoFusoHorario().SetModoDeteccao(zv::base::tzPCN);
    const auto dezembro = CodificarDataHora(2026, 12, 14, 10, 0, 0);
    // Keys made for another state and for a CPF issuer, because the writer takes the agency, the
    // author's document and the time offset from the key when they are not given.
    const std::string chaveMT =
        zv::base::GerarChaveAcesso(51, dezembro, "11222333000181", 1, 7, 1, 12345678, 65);
    // Series 920 marks a note issued by a person, so the issuer's field of the key has to be read
    // as a CPF and written in a CPF element.
    const std::string chaveCPF =
        zv::base::GerarChaveAcesso(35, dezembro, "52998224725", 920, 7, 1, 12345678, 65);
    struct Caso {
        const char *nome;
        std::string chave;
        int nSeq;
        int cOrgao;
        std::string cnpj;
        std::vector<std::string> contem;
        std::vector<std::string> naoContem;
    };
    // The sequence is padded to two digits in the id but not in nSeqEvento. The Mato Grosso row
    // writes the same clock time with -04:00, so the offset is chosen by state and the time itself
    // is not converted. Agency 91 is no state of the key, and the offset written with it is
    // -03:00.
    const Caso casos[] = {
        {"sequência 1", kChave, 1, 0, "", {"Id=\"ID110111" + kChave + "01\"", "<cOrgao>35</cOrgao>"}, {}},
        {"sequência 10",
         kChave,
         10,
         0,
         "",
         {"Id=\"ID110111" + kChave + "10\"", "<nSeqEvento>10</nSeqEvento>"},
         {}},
        {"série 920: CPF do emitente", chaveCPF, 1, 0, "", {"<CPF>52998224725</CPF>"}, {"<CNPJ>"}},
        {"órgão de MT pela chave",
         chaveMT,
         1,
         0,
         "",
         {"<cOrgao>51</cOrgao>", "T10:00:00-04:00</dhEvento>"},
         {}},
        {"órgão informado", kChave, 1, 91, "", {"<cOrgao>91</cOrgao>", "T10:00:00-03:00</dhEvento>"}, {}},
        {"CNPJ informado formatado", kChave, 1, 0, "11.222.333/0001-81", {"<CNPJ>11222333000181</CNPJ>"}, {}},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        TEventoNFe lote;
        lote.idLote = 3;
        lote.Versao = "1.00";
        TInfEvento &ev = NovoCancelamento(lote, k.chave, "Cliente desistiu da compra");
        ev.dhEvento = dezembro;
        ev.nSeqEvento = k.nSeq;
        // Zero means that no agency was given, and the first two digits of the key are used
        // instead: 51 for chaveMT and 35 for kChave.
        ev.SetcOrgao(k.cOrgao);
        ev.CNPJ = k.cnpj;
        ev.detEvento.nProt = kProtNota;
        // The list may be empty even when the writer fails, so its first entry is read only after
        // checking.
        EXPECT_TRUE(lote.GerarXML()) << (lote.Gerador.ListaDeAlertas.empty()
                                             ? ""
                                             : lote.Gerador.ListaDeAlertas[0]);
        for (const auto &t : k.contem)
            EXPECT_NE(lote.Gerador.ArquivoFormatoXML.find(t), std::string::npos) << t;
        for (const auto &t : k.naoContem)
            EXPECT_EQ(lote.Gerador.ArquivoFormatoXML.find(t), std::string::npos) << t;
    }
}

TEST(EventoNFe, AlertasDoEscritor) {
    struct Caso {
        const char *nome;
        std::string chave;
        std::string cnpj;
        zv::base::TpcnTpEvento tipo;
        std::string chaveRef;
        std::string alerta;
    };
    std::string chaveRuim = kChave;
    // Position 43 is the last of the 44 digits, the check digit; turning its 4 into 5 spoils the
    // key without changing its length or any other field.
    chaveRuim[43] = '5';
    // The short key is given a CNPJ of its own because none can be taken from four digits. Its id
    // comes to 2 + 6 + 4 + 2 = 14 characters instead of 54, which is what the alert is about. In
    // the third row only the last check digit of the CNPJ is wrong.
    const Caso casos[] = {
        {"chave com dígito errado", chaveRuim, "", zv::base::teCancelamento, "", "Chave de NFe inválida"},
        {"chave curta: id curto", "3526", "11222333000181", zv::base::teCancelamento, "",
         "ID de Evento inválido"},
        {"CNPJ inválido", kChave, "11222333000180", zv::base::teCancelamento, "", "Conteúdo inválido"},
        {"chave referenciada", kChave, "", zv::base::teCancSubst, chaveRuim,
         "Chave de NFe Refenciada inválida"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        TEventoNFe lote;
        lote.idLote = 1;
        lote.Versao = "1.00";
        TInfEvento &ev = NovoCancelamento(lote, k.chave, "Cliente desistiu da compra");
        ev.tpEvento = k.tipo;
        ev.CNPJ = k.cnpj;
        ev.nSeqEvento = 1;
        ev.detEvento.nProt = kProtNota;
        // The referenced key matters to the substitution row; the fields are set for every row so
        // that the loop needs no special case.
        ev.detEvento.chNFeRef = k.chaveRef;
        ev.detEvento.verAplic = "PDV-1.0";
        ev.detEvento.cOrgaoAutor = 35;
        EXPECT_FALSE(lote.GerarXML());
        bool achou = false;
        // One defect may raise several alerts, so the expected text may be in any of them.
        for (const auto &a : lote.Gerador.ListaDeAlertas)
            achou = achou || a.find(k.alerta) != std::string::npos;
        EXPECT_TRUE(achou) << k.alerta;
    }
}

TEST(EventoNFe, AtorInteressadoComTresAutorizados) {
    TEventoNFe lote;
    lote.idLote = 1;
    lote.Versao = "1.00";
    TInfEvento &ev = lote.Evento.Add().InfEvento;
    ev.chNFe = kChave;
    ev.nSeqEvento = 1;
    ev.tpEvento = zv::base::teAtorInteressadoNFe;
    ev.detEvento.cOrgaoAutor = 35;
    ev.detEvento.verAplic = "PDV-1.0";
    // The element is chosen by the length of the document: 14 digits go out as CNPJ and 11 as CPF.
    // The middle entry is a CPF to show that the choice is made per entry and that the order is
    // kept.
    ev.detEvento.autXML = {{"11222333000181"}, {"52998224725"}, {"11444777000161"}};
    ev.detEvento.tpAutorizacao = zv::nfe::taPermite;
    // The result is not checked, since this test judges the text alone and leaves fields such as
    // the event's time unset.
    lote.GerarXML();
    const std::string &x = lote.Gerador.ArquivoFormatoXML;
    EXPECT_NE(
        x.find("<autXML><CNPJ>11222333000181</CNPJ></autXML><autXML><CPF>52998224725</CPF></autXML>"
               "<autXML><CNPJ>11444777000161</CNPJ></autXML><tpAutorizacao>1</tpAutorizacao><xCondUso>"),
        std::string::npos)
        << x;
    TDetEvento d;
    // Setting the conditions of use to blank does not blank them: the standard text is put in
    // their place.
    d.SetxCondUso("");
    EXPECT_TRUE(d.xCondUso().starts_with("A Carta de Correcao e disciplinada"));
}

TEST(EventoNFe, LeituraDasRespostas) {
    // A batch reply with two items, in order.
    {
        TRetEventoNFe r;
        // The same reader handles three kinds of root, told apart by the XML itself, and this is
        // the batch form. The second item is a refusal without protocol, to show that a missing
        // nProt does not stop the reading or shift the items.
        r.Leitor.Arquivo = RetEnvEvento(128, "Lote de Evento Processado",
                                        RetEvento({.chave = kChave}) +
                                            RetEvento({.chave = kChave,
                                                       .cStat = 573,
                                                       .xMotivo = "Rejeicao: Duplicidade de Evento",
                                                       .nSeq = 2,
                                                       .nProt = ""}));
        ASSERT_TRUE(r.LerXml());
        EXPECT_EQ(r.cStat, 128);
        EXPECT_EQ(r.idLote, 1);
        EXPECT_EQ(r.cOrgao, 35);
        ASSERT_EQ(r.retEvento.Count(), 2);
        const auto &a = r.retEvento.Items(0).RetInfEvento;
        const auto &b = r.retEvento.Items(1).RetInfEvento;
        EXPECT_EQ(a.cStat, 135);
        EXPECT_EQ(a.nProt, "135260000000456");
        EXPECT_EQ(a.tpEvento, zv::base::teCancelamento);
        EXPECT_EQ(a.Id, "ID135260000000456");
        // Each item keeps its own piece of XML, from infEvento on, with a declaration put before
        // it so that it can stand as a document.
        EXPECT_TRUE(a.XML.starts_with(std::string(zv::base::kDeclaracaoXMLUTF8) + "<infEvento"));
        EXPECT_EQ(b.cStat, 573);
        EXPECT_EQ(b.nSeqEvento, 2);
        EXPECT_EQ(b.xMotivo, "Rejeicao: Duplicidade de Evento");
    }
    // A lone retEvento.
    {
        TRetEventoNFe r;
        // Without the batch around it the item still lands in the retEvento list, so callers read
        // both forms in the same way.
        r.Leitor.Arquivo = RetEvento({.chave = kChave, .cStat = 155});
        ASSERT_TRUE(r.LerXml());
        ASSERT_EQ(r.retEvento.Count(), 1);
        EXPECT_EQ(r.retEvento.Items(0).RetInfEvento.cStat, 155);
        EXPECT_EQ(r.retEvento.Items(0).RetInfEvento.chNFe, kChave);
    }
    // A procEventoNFe fills the event and its reply.
    {
        TRetEventoNFe r;
        r.Leitor.Arquivo =
            "<procEventoNFe versao=\"1.00\" xmlns=\"" + kNs +
            "\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" + kChave +
            "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
            "</chNFe><dhEvento>2026-12-14T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
            "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
            "<descEvento>Cancelamento</descEvento><nProt>135260000000123</nProt><xJust>Troca &amp; "
            "devolucao</xJust></detEvento></infEvento><Signature xmlns=\"http://www.w3.org/2000/09/"
            "xmldsig#\"><SignedInfo><Reference URI=\"#ID110111" +
            kChave +
            "01\"><DigestValue>abc=</DigestValue></Reference></SignedInfo><SignatureValue>def="
            "</SignatureValue><KeyInfo><X509Data><X509Certificate>MIIB</X509Certificate></X509Data>"
            "</KeyInfo></Signature></evento>" +
            RetEvento({.chave = kChave}) + "</procEventoNFe>";
        // The digest and signature values are made up, so a true result here means that reading
        // does not verify the signature; it only copies its parts.
        ASSERT_TRUE(r.LerXml());
        EXPECT_EQ(r.InfEvento.id, "ID110111" + kChave + "01");
        EXPECT_EQ(r.InfEvento.CNPJ, "11222333000181");
        EXPECT_EQ(r.InfEvento.tpEvento, zv::base::teCancelamento);
        EXPECT_EQ(r.InfEvento.nSeqEvento, 1);
        // The entity in the text comes back as a plain &, the reverse of what the writer does.
        EXPECT_EQ(r.InfEvento.detEvento.xJust, "Troca & devolucao");
        EXPECT_EQ(r.InfEvento.detEvento.nProt, kProtNota);
        EXPECT_EQ(r.signature.URI, "#ID110111" + kChave + "01");
        EXPECT_EQ(r.signature.DigestValue, "abc=");
        EXPECT_EQ(r.signature.X509Certificate, "MIIB");
        ASSERT_EQ(r.retEvento.Count(), 1);
        EXPECT_EQ(r.retEvento.Items(0).RetInfEvento.nProt, "135260000000456");
    }
    TRetEventoNFe vazio;
    // A root that the reader does not know is reported by a false result and not by an exception.
    vazio.Leitor.Arquivo = "<outra/>";
    EXPECT_FALSE(vazio.LerXml());
}

// ---- the event service against the responder ----

class Eventos : public ServicosNFe {
protected:
    // A signed NFC-e of the till, loaded as authorised (with or without its protocol number).
    NotaFiscal &NotaAutorizada(bool comProtocolo = true) {
        // The note is owned by the component's list, and the reference returned points into it.
        NotaFiscal &nota = c->nfe.NotasFiscais().Add();
        zv::test::PreencherNFCe(nota.NFe());
        // Signed before the protocol is filled in, as in real life: the protocol comes from the
        // authority afterwards and is not part of what the issuer signs.
        nota.Assinar();
        if (comProtocolo) {
            nota.NFe().procNFe.nProt = kProtNota;
            nota.NFe().procNFe.cStat = 100;
        }
        return nota;
    }
    // The batch belongs to the component and outlives a single send, which is why the tests clear
    // it before adding events.
    TEventoNFe &Lote() { return c->nfe.EventoNFe(); }
    TNFeEnvEvento &Servico() { return c->nfe.WebServices().EnvEvento(); }
    // GetPathEvento returns the folder without a closing slash and creates it if needed, so the
    // slash is added here to let callers append a file name.
    std::string PastaEventos() const {
        return zv::base::CaminhoComBarra(Cfg().Arquivos().GetPathEvento(zv::base::teCancelamento));
    }
};

TEST_F(Eventos, CancelamentoRegistradoGuardaOProcEvento) {
    NotaFiscal &nota = NotaAutorizada();
    const std::string chave = nota.NumID();
    Lote().Evento.Clear();
    // No key and no protocol: both come from the loaded note.
    NovoCancelamento(Lote(), "", "Cliente desistiu & <trocou> de produto");
    const std::string ret = RetEnvEvento(128, "Lote de Evento Processado", RetEvento({.chave = chave}));
    std::string erro;
    // The canned reply is checked against the official schema first, so that the test does not
    // pass on a reply the authority could never send.
    ASSERT_TRUE(ValidoNoSchemaEvento(ret, "Evento_Generico_PL_v1.01/retEnvEvento_v1.00.xsd", &erro)) << erro;
    R->Roteiro({{kEve, SoapEve(ret)}});

    // The argument is the batch number. It becomes idLote and also the prefix of the files saved,
    // 1-ped-eve.xml and 1-eve.xml.
    ASSERT_TRUE(c->nfe.EnviarEvento(1));
    const TInfEvento &ev = Lote().Evento.Items(0).InfEvento;
    EXPECT_EQ(ev.chNFe, chave);
    EXPECT_EQ(ev.detEvento.nProt, kProtNota);
    EXPECT_EQ(ev.CNPJ, "11222333000181");
    EXPECT_EQ(ev.nSeqEvento, 1);
    EXPECT_EQ(ev.id, "ID110111" + chave + "01");
    EXPECT_EQ(Servico().cStat(), 128);

    // The request: one signed event, batch and details valid for the authority.
    const auto pedidos = R->Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    // The responder checks the request against the schema on its side and records the verdict with
    // the request.
    EXPECT_EQ(pedidos[0].schema, "valido");
    EXPECT_EQ(pedidos[0].Cabecalho("SOAPAction"),
              "\"" + zv::test::kWsdl + "NFeRecepcaoEvento4/nfeRecepcaoEvento\"");
    const std::string &corpo = pedidos[0].corpo;
    const auto conta = [](const std::string &t, const std::string &s) {
        size_t n = 0;
        for (size_t p = t.find(s); p != std::string::npos; p = t.find(s, p + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(conta(corpo, "<evento "), 1u);
    EXPECT_EQ(conta(corpo, "<Signature xmlns"), 1u);
    // Events are built and signed as documents of their own and then put into the batch. A
    // declaration left on one of them would sit in the middle of the envelope and make it
    // malformed, so one at the very start is the most allowed.
    EXPECT_LE(conta(corpo, "<?xml"), 1u);
    const std::string pedido = PastaSalvar() + "1-ped-eve.xml";
    ASSERT_TRUE(fs::exists(pedido));
    // The saved request is what xmlsec1 reads, so the signature must hold in the batch file as it
    // was written.
    EXPECT_TRUE(AssinaturaConfere(pedido, &erro)) << erro;
    EXPECT_TRUE(fs::exists(PastaSalvar() + "1-eve.xml"));

    // The reply and the saved event: escaped, valid, and its signature still checks.
    const auto &ret135 = Lote().Evento.Items(0).RetInfEvento;
    EXPECT_EQ(ret135.cStat, 135);
    EXPECT_EQ(ret135.nProt, "135260000000456");
    EXPECT_EQ(ret135.xMotivo, "Evento registrado e vinculado a NF-e");
    // The file is named after the event's id without its leading ID.
    EXPECT_EQ(ret135.NomeArquivo, PastaEventos() + "110111" + chave + "01-procEventoNFe.xml");
    const std::string salvo = LerArquivo(ret135.NomeArquivo);
    // The copy in memory and the file must be the same text, since either may be used later as
    // proof of the cancellation.
    EXPECT_EQ(salvo, ret135.XML);
    EXPECT_NE(salvo.find("Cliente desistiu &amp; &lt;trocou&gt; de produto"), std::string::npos);
    EXPECT_TRUE(ValidoNoSchemaEvento(salvo, "Evento_Canc_PL_v1.01/procEventoCancNFe_v1.00.xsd", &erro))
        << erro;
    // Here the signed event has been moved out of the batch into a procEventoNFe. The signature
    // covers infEvento with the namespace it inherits, so any change in text or namespace on the
    // way would break it.
    EXPECT_TRUE(AssinaturaConfere(ret135.NomeArquivo, &erro)) << erro;
    // The component has to return to idle, or it would go on showing a send in progress.
    EXPECT_EQ(c->nfe.Status(), zv::nfe::stIdle);
}

TEST_F(Eventos, DesfechosDoLote) {
    struct Caso {
        const char *nome;
        int cStatLote;
        std::string motivoLote;
        int cStatItem;
        std::string motivoItem;
        bool salvo;
    };
    // There are two levels of outcome. With batch status 128 the items decide: 155, a cancellation
    // accepted after the deadline, is saved like 135, and 573 is not. Any other batch status here
    // means that no item was judged.
    const Caso casos[] = {
        {"cancelamento fora do prazo 155", 128, "Lote de Evento Processado", 155,
         "Cancelamento homologado fora de prazo", true},
        {"evento recusado 573", 128, "Lote de Evento Processado", 573, "Rejeicao: Duplicidade de Evento",
         false},
        {"lote recusado", 489, "Rejeicao: CNPJ informado invalido", 0, "", false},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        // A new component for each row, so that notes, batch and files of one outcome do not count
        // in the next.
        NovoComponente();
        NotaFiscal &nota = NotaAutorizada();
        Lote().Evento.Clear();
        NovoCancelamento(Lote(), nota.NumID(), "Cliente desistiu da compra");
        const std::string itens = k.cStatItem == 0 ? ""
                                                   : RetEvento({.chave = nota.NumID(),
                                                                .cStat = k.cStatItem,
                                                                .xMotivo = k.motivoItem,
                                                                .nProt = k.salvo ? "135260000000456" : ""});
        R->Roteiro({{kEve, SoapEve(RetEnvEvento(k.cStatLote, k.motivoLote, itens))}});
        // Taken before sending and read afterwards, which works because EnviarEvento fills the
        // answer into the same event and does not rebuild the batch.
        const auto &ret = Lote().Evento.Items(0).RetInfEvento;
        if (k.cStatLote != 128) {
            // A refused batch is reported by an exception carrying the authority's reason, and the
            // event's own status stays 0.
            EXPECT_EQ(MensagemDFe([&] { c->nfe.EnviarEvento(1); }), k.motivoLote);
            EXPECT_EQ(ret.cStat, 0);
        } else {
            // A refused event does not make the call fail: with 573 the result is still true, so
            // callers must read the cStat of each item.
            EXPECT_TRUE(c->nfe.EnviarEvento(1));
            EXPECT_EQ(ret.cStat, k.cStatItem);
            EXPECT_EQ(ret.xMotivo, k.motivoItem);
        }
        // XML, file name and file go together: a registered event has all three and a refused one
        // has none, so a leftover name cannot be taken for proof.
        EXPECT_EQ(!ret.XML.empty(), k.salvo);
        EXPECT_EQ(!ret.NomeArquivo.empty(), k.salvo);
        EXPECT_EQ(fs::exists(PastaEventos() + "110111" + nota.NumID() + "01-procEventoNFe.xml"), k.salvo);
        if (k.salvo) {
            std::string erro;
            EXPECT_TRUE(
                ValidoNoSchemaEvento(ret.XML, "Evento_Canc_PL_v1.01/procEventoCancNFe_v1.00.xsd", &erro))
                << erro;
        }
    }
}

// Two events of one note: each takes the reply item of its own sequence, and its own signature.
TEST_F(Eventos, ItensCasadosPorChaveTipoESequencia) {
    NotaFiscal &nota = NotaAutorizada();
    const std::string chave = nota.NumID();
    Lote().Evento.Clear();
    NovoCancelamento(Lote(), chave, "Primeiro pedido de cancelamento");
    // The first event keeps no sequence and is sent as 1; the second has to say 2, or both would
    // have the same id.
    NovoCancelamento(Lote(), chave, "Segundo pedido de cancelamento").nSeqEvento = 2;
    // The answers come in reverse order, 2 before 1. Pairing them by position would give each
    // event the protocol of the other.
    R->Roteiro({{kEve, SoapEve(RetEnvEvento(
                           128, "Lote de Evento Processado",
                           RetEvento({.chave = chave, .nSeq = 2, .nProt = "135260000000002"}) +
                               RetEvento({.chave = chave, .nSeq = 1, .nProt = "135260000000001"})))}});
    ASSERT_TRUE(c->nfe.EnviarEvento(7));
    EXPECT_EQ(R->Pedidos().at(0).schema, "valido");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto &item = Lote().Evento.Items(i);
        // The protocols end in the sequence number, so event 0 must hold ...001 and event 1 must
        // hold ...002.
        EXPECT_EQ(item.RetInfEvento.nProt, "13526000000000" + std::to_string(i + 1));
        // The event holds its own answer whole: key and sequence as the authority returned them.
        EXPECT_EQ(item.RetInfEvento.chNFe, chave);
        EXPECT_EQ(item.RetInfEvento.nSeqEvento, i + 1);
        std::string erro;
        ASSERT_TRUE(fs::exists(item.RetInfEvento.NomeArquivo));
        EXPECT_TRUE(AssinaturaConfere(item.RetInfEvento.NomeArquivo, &erro)) << erro;
        // The two justifications differ, so this also catches a saved file that joins one event
        // with the other's answer.
        EXPECT_NE(item.RetInfEvento.XML.find(item.InfEvento.detEvento.xJust), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(PastaSalvar() + "7-ped-eve.xml"));
}

// A note loaded without its protocol number: the authority is asked first.
TEST_F(Eventos, ProtocoloBuscadoPelaConsulta) {
    NotaFiscal &nota = NotaAutorizada(false);
    const std::string chave = nota.NumID();
    // A consult reply for an authorised note. The digest is the one of the loaded note, so that
    // the reply speaks of that very document, and the protocol ending in 777 is found nowhere else
    // in these tests.
    const std::string sit =
        "<retConsSitNFe versao=\"4.00\" xmlns=\"" + kNs +
        "\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>100</cStat><xMotivo>Autorizado o "
        "uso "
        "da NF-e</xMotivo><cUF>35</cUF><dhRecbto>" +
        DataHoraXML(DataHoraAtual()) + "</dhRecbto><chNFe>" + chave +
        "</chNFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>" + chave +
        "</chNFe><dhRecbto>" + DataHoraXML(DataHoraAtual()) +
        "</dhRecbto><nProt>135260000000777</nProt><digVal>" + nota.NFe().signature.DigestValue +
        "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da "
        "NF-e</xMotivo></infProt></protNFe></retConsSitNFe>";
    // Two steps are scripted because one EnviarEvento makes two requests here; the order of the
    // requests is checked below.
    R->Roteiro(
        {{kSit, {.corpo = EnvelopeResposta("NFeConsultaProtocolo4", sit)}},
         {kEve, SoapEve(RetEnvEvento(128, "Lote de Evento Processado", RetEvento({.chave = chave})))}});
    Lote().Evento.Clear();
    NovoCancelamento(Lote(), chave, "Cliente desistiu da compra");
    ASSERT_TRUE(c->nfe.EnviarEvento(1));
    const auto pedidos = R->Pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].caminho, kSit);
    EXPECT_EQ(pedidos[1].caminho, kEve);
    // The protocol has to reach the request itself, inside the signed event, and not just the
    // model afterwards.
    EXPECT_NE(pedidos[1].corpo.find("<nProt>135260000000777</nProt>"), std::string::npos);
    EXPECT_EQ(Lote().Evento.Items(0).InfEvento.detEvento.nProt, "135260000000777");
}

TEST_F(Eventos, RecusadosAntesDeQualquerPedido) {
    NotaFiscal &nota = NotaAutorizada();
    const std::string chave = nota.NumID();
    struct Caso {
        const char *nome;
        int quantidade;
        std::string chave;
        std::string xJust;
        std::string mensagem; // the whole text, or its beginning when it ends with ": "
        // Runs after the common fields are set, so a row can spoil one field of an otherwise good
        // event.
        std::function<void(TInfEvento &)> ajuste = nullptr;
    };
    // A key of the same issuer and month but with another note number, so it is well formed and
    // fails only because no such note is loaded.
    std::string outra = "35261211222333000181650010000009991405178930";
    // The rows sit at the edges of the rules: 0 and 21 events around the limit of 1 to 20, and 8
    // and 256 characters around 15 to 255. The last two rows pass these checks and are stopped by
    // the schemas, the first by the one for the event's details and the second by the one for the
    // batch.
    const Caso casos[] = {
        {"nenhum evento", 0, chave, "Cliente desistiu da compra", "ERRO: Nenhum Evento adicionado ao Lote"},
        {"21 eventos", 21, chave, "Cliente desistiu da compra",
         "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21"},
        {"chave não carregada", 1, outra, "Cliente desistiu da compra",
         "Não existe NFe com a chave [" + outra + "] carregada"},
        {"justificativa curta", 1, chave, "Desistiu",
         "A justificativa do evento deve ter de 15 a 255 caracteres (informados: 8)."},
        {"justificativa longa", 1, chave, std::string(256, 'x'),
         "A justificativa do evento deve ter de 15 a 255 caracteres (informados: 256)."},
        {"protocolo curto: detalhes fora do schema", 1, chave, "Cliente desistiu da compra",
         "Falha na validação dos dados do Evento: ", [](TInfEvento &ev) { ev.detEvento.nProt = "12345"; }},
        {"órgão inexistente: lote fora do schema", 1, chave, "Cliente desistiu da compra",
         "Falha na validação da Mensagem do Evento: ", [](TInfEvento &ev) { ev.SetcOrgao(99); }},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        R->Roteiro({});
        Lote().Evento.Clear();
        for (int i = 0; i < k.quantidade; ++i) {
            TInfEvento &ev = NovoCancelamento(Lote(), k.chave, k.xJust);
            // Every event gets its own sequence, so that the row with 21 events is refused for
            // their number and not for repeated ids.
            ev.nSeqEvento = i + 1;
            if (k.ajuste)
                k.ajuste(ev);
        }
        const std::string msg = MensagemNFe([&] { c->nfe.EnviarEvento(1); });
        // The schema messages end in text from the validator, which may vary, so only the
        // beginning is fixed; the size check makes sure that some detail does follow.
        if (k.mensagem.ends_with(": "))
            EXPECT_TRUE(msg.starts_with(k.mensagem) && msg.size() > k.mensagem.size()) << msg;
        else
            EXPECT_EQ(msg, k.mensagem);
        // The refusal must come before anything leaves the machine and before the request is
        // saved, so that no file suggests a send that never took place.
        EXPECT_TRUE(R->Pedidos().empty());
        EXPECT_FALSE(fs::exists(PastaSalvar() + "1-ped-eve.xml"));
    }
}

// Events other than the issuer's own (cancellation, correction, extension requests) go to the national
// environment, which the till's table does not list: nothing is sent to the state's address.
TEST_F(Eventos, ManifestacaoVaiAoAmbienteNacional) {
    NotaFiscal &nota = NotaAutorizada();
    Lote().Evento.Clear();
    TInfEvento &ev = Lote().Evento.Add().InfEvento;
    ev.chNFe = nota.NumID();
    ev.dhEvento = DataHoraAtual();
    ev.tpEvento = zv::base::teManifDestCiencia;
    // The empty script gives the responder nothing to answer; any request made would still show up
    // in Pedidos.
    R->Roteiro({});
    const std::string msg = MensagemNFe([&] { c->nfe.EnviarEvento(1); });
    // The section looked up has AN where the state would be. Sending stops at this lookup, and the
    // missing section is reported instead of falling back to the state's address.
    EXPECT_TRUE(msg.starts_with("Sessão \"NFCe_AN_H\", não encontrada")) << msg;
    EXPECT_TRUE(R->Pedidos().empty());
}

// ---- the consult's events ----

class ConsultaEventos : public Eventos {
protected:
    // Builds a stored event as a consult returns it. The id and the CNPJ are separate from the
    // key, so that a test can make them disagree with it. The event carries no signature, and the
    // root says version 1.00, which the extraction test compares with the saved file.
    std::string ProcEvento(const std::string &chave, const std::string &id, const std::string &cnpj) {
        return "<procEventoNFe versao=\"1.00\" xmlns=\"" + kNs +
               "\"><evento versao=\"1.00\"><infEvento Id=\"" + id +
               "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + cnpj + "</CNPJ><chNFe>" + chave +
               "</chNFe><dhEvento>2026-12-14T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
               "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>"
               "Cancelamento</descEvento><nProt>135260000000123</nProt><xJust>Cliente desistiu da "
               "compra</xJust>"
               "</detEvento></infEvento></evento>" +
               RetEvento({.chave = chave, .nProt = "135260000000456"}) + "</procEventoNFe>";
    }
    // The reply of a cancelled note. The outer status is 101, but protNFe still holds the original
    // authorisation, with 100 and kProtNota, so a test can see whether the consult took its result
    // from the event or from the old protocol.
    std::string Cancelada(NotaFiscal &nota, const std::string &eventos) {
        const std::string chave = nota.NumID();
        return "<retConsSitNFe versao=\"4.00\" xmlns=\"" + kNs +
               "\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>101</cStat><xMotivo>"
               "Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF><dhRecbto>" +
               DataHoraXML(DataHoraAtual()) + "</dhRecbto><chNFe>" + chave +
               "</chNFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>" +
               chave + "</chNFe><dhRecbto>2026-12-14T10:31:00-03:00</dhRecbto><nProt>" + kProtNota +
               "</nProt><digVal>" + nota.NFe().signature.DigestValue +
               "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>" +
               eventos + "</retConsSitNFe>";
    }
};

TEST_F(ConsultaEventos, CanceladaPeloEventoEExtraida) {
    NotaFiscal &nota = NotaAutorizada();
    const std::string chave = nota.NumID();
    const std::string ret = Cancelada(nota, ProcEvento(chave, "ID110111" + chave + "01", "11222333000181"));
    R->Roteiro({{kSit, {.corpo = EnvelopeResposta("NFeConsultaProtocolo4", ret)}}});

    auto &consulta = c->nfe.WebServices().Consulta();
    // The key and the wish to extract events have to be set before Executar, which does the
    // request, the reading and the saving in one go.
    consulta.SetNFeChave(chave);
    consulta.ExtrairEventos = true;
    ASSERT_TRUE(consulta.Executar());
    EXPECT_EQ(consulta.cStat(), 101);
    // The protocol must be the event's 456 and not the authorisation's 123, which is also present
    // in the reply.
    EXPECT_EQ(consulta.Protocolo(), "135260000000456");
    EXPECT_NE(consulta.DhRecbto(), 0);
    // The date must be the time the event was registered, not the authorisation's, which the reply
    // also carries.
    EXPECT_NE(consulta.DhRecbto(), consulta.protNFe().dhRecbto);
    ASSERT_EQ(consulta.procEventoNFe().size(), 1u);
    EXPECT_EQ(consulta.procEventoNFe()[0]->RetEventoNFe.InfEvento.tpEvento, zv::base::teCancelamento);
    // The consult writes its finding into the loaded note as well, both in the model and in its
    // XML, so that the note is no longer taken for authorised.
    EXPECT_EQ(nota.NFe().procNFe.cStat, 101);
    EXPECT_EQ(nota.NFe().procNFe.nProt, "135260000000456");
    EXPECT_NE(nota.XMLOriginal().find("135260000000456"), std::string::npos);

    const std::string arquivo = PastaEventos() + "110111" + chave + "01-procEventoNFe.xml";
    ASSERT_TRUE(fs::exists(arquivo));
    const std::string salvo = LerArquivo(arquivo);
    // The saved file gets a new root with version 4.00 around the event, although the reply had
    // 1.00.
    EXPECT_NE(salvo.find("<procEventoNFe versao=\"4.00\" xmlns=\"" + kNs + "\"><evento"), std::string::npos);
    // The note is saved again beside the event, so that the file on disk shows the cancellation
    // too.
    EXPECT_TRUE(fs::exists(nota.CalcularNomeArquivoCompleto(chave + "-NFeDFe.xml")));
}

// Names and folders taken from the reply never lead outside the events folder.
TEST_F(ConsultaEventos, IdHostilNomeadoPelaHora) {
    NotaFiscal &nota = NotaAutorizada();
    const std::string chave = nota.NumID();
    // The folder is split by the author's CNPJ, which the reply also names.
    Cfg().Arquivos().SepararPorCNPJ = true;
    // Emptied so that the order is worked out again, this time with the CNPJ folder just switched
    // on.
    Cfg().Arquivos().OrdenacaoPath.clear();
    // An id that climbs six folders and ends in /tmp; used as it stands, it would put the file
    // outside the events folder. The CNPJ in the reply below tries the same with the folder.
    const std::string hostil = "ID../../../../../../tmp/zv-evento-hostil-" + std::string(20, '1');
    R->Roteiro({{kSit,
                 {.corpo = EnvelopeResposta(
                      "NFeConsultaProtocolo4",
                      Cancelada(nota, ProcEvento(chave, hostil, "../../../../11222333000181")))}}});
    auto &consulta = c->nfe.WebServices().Consulta();
    consulta.SetNFeChave(chave);
    consulta.ExtrairEventos = true;
    // The odd id does not make the consult fail: the event is still saved, under a name that does
    // not come from the reply.
    ASSERT_TRUE(consulta.Executar());
    EXPECT_FALSE(fs::exists("/tmp/zv-evento-hostil-" + std::string(20, '1') + "-procEventoNFe.xml"));
    // The whole temporary tree is searched and not just the expected folder, so a second copy or a
    // file in the wrong place would be found.
    std::vector<std::string> nomes;
    for (const auto &e : fs::recursive_directory_iterator(c->amb.Raiz()))
        if (e.path().filename().string().ends_with("-procEventoNFe.xml"))
            nomes.push_back(e.path().string());
    ASSERT_EQ(nomes.size(), 1u);
    EXPECT_TRUE(nomes[0].starts_with(PastaEventos()));
    // The name is 14 digits, made from the time, in place of the refused id.
    EXPECT_TRUE(
        std::regex_match(fs::path(nomes[0]).filename().string(), std::regex("[0-9]{14}-procEventoNFe\\.xml")))
        << nomes[0];
}
