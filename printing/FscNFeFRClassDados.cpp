// The datasets of the DANFC-e: their fields and how each is filled from a note and the report's settings.

#include "printing/FscNFeFRClass.h"

#include "fiscal/base/conversores.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/dfeutil.h"
#include "fiscal/base/mascaras.h"
#include "fiscal/base/texto.h"
#include "fiscal/nfe/NFe.h"
#include "platform/os/Paths.h"
#include "printing/FscNFeDANFCEClass.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zv::printing {

namespace rpt = platform::report;

namespace {

// Fields of each dataset, in the report's order: "Name Tn" where T is S (string of n characters),
// F (float), I (integer), B (boolean), D (date-time), L (blob) or G (graphic).
struct DefDataSet {
    // Key used by DataSet(), which compares it without regard to case.
    const char *nome;
    // Entries are parted by ";" and hold a name, one blank and a type. An empty string gives a
    // dataset with no fields, as for Eventos.
    const char *campos;
};
// The order here becomes the order of FDataSets, and so the order in which the report receives
// them. The names are repeated as literals in the Carrega methods and in the totals tables below,
// so a field renamed here must be renamed there too.
constexpr DefDataSet kDataSets[] = {
    {"Identificacao",
     "Id S44;Versao F;Chave S60;cUF S2;cNF S9;NatOp S60;IndPag S1;Mod_ S2;Serie S3;NNF S11;DEmi S19;"
     "DSaiEnt S10;TpNF S1;CMunFG S7;TpImp S1;TpEmis S1;CDV S1;TpAmb S1;FinNFe S1;ProcEmi S1;VerProc S6;"
     "HoraSaida S10;MensagemFiscal S200;URL S1000"},
    {"Emitente",
     "CNPJ S18;XNome S60;XFant S60;XLgr S60;Nro S60;XCpl S60;XBairro S60;CMun S7;XMun S60;UF S2;CEP S9;"
     "CPais S4;XPais S60;Fone S17;IE S15;IM S15;IEST S15;CRT S1;DESCR_CST S30;DADOS_ENDERECO S1000"},
    {"Destinatario",
     "CNPJCPF S20;XNome S60;XLgr S60;Nro S60;XCpl S60;XBairro S60;CMun S7;XMun S60;UF S2;CEP S9;CPais S4;"
     "XPais S60;Fone S17;IE S18;Consumidor S400"},
    {"DadosProdutos",
     "CProd S60;cEAN S60;XProd S120;infAdProd S1000;NCM S9;EXTIPI S8;genero S8;CFOP S4;UCom S6;QCom F;"
     "VUnCom F;VProd S18;cEANTrib S60;UTrib S6;QTrib F;vUnTrib F;vFrete S18;vOutro S18;vSeg S18;vDesc S18;"
     "ORIGEM S1;CST S3;vBC S18;pICMS S18;vICMS S18;vIPI S18;vIPIDevol S18;pIPI S18;VTotTrib S18;"
     "ChaveNFe S50;vISSQN S18;vBcISSQN S18;vBcST S18;pMVAST S18;pICMSST S18;vICMSST S18;"
     "DescricaoProduto S2000;Unidade S14;Quantidade S50;ValorUnitario S50;ValorLiquido S18;"
     "ValorAcrescimos S18;ValorDescontos S18"},
    {"CalculoImposto",
     "VBC F;VICMS F;VBCST F;VST F;VProd F;VFrete F;VSeg F;VDesc F;vICMSDeson F;VII F;VIPI F;VPIS F;"
     "VCOFINS F;VOutro F;VNF F;VTotTrib F;VTribPerc F;VTribFonte S100;vTotPago F;vTroco F;ValorApagar F;"
     "VFCP F;VFCPST F;VFCPSTRet F;VIPIDevol F"},
    {"Transportador", "ModFrete S20;CNPJCPF S18;XNome S60;IE S15;XEnder S60;XMun S60;UF S2"},
    {"Veiculo", "PLACA S8;UF S2;RNTC S20"},
    {"Volumes", "QVol F;Esp S60;Marca S60;NVol S60;PesoL F;PesoB F"},
    {"Eventos", ""},
    {"ISSQN", "vSERV F;vBC F;vISS F;vDescIncond F;vISSRet F"},
    {"Fatura", "iForma I;Pagamento S20;nFat S60;vOrig F;vDesc F;vLiq F"},
    {"LocalRetirada",
     "CNPJ S18;XLgr S60;Nro S60;XCpl S60;XBairro S60;CMun S7;XMun S60;UF S2;XNome S60;CEP S9;CPais S4;"
     "XPais S60;Fone S17;IE S15"},
    {"LocalEntrega",
     "CNPJ S18;XLgr S60;Nro S60;XCpl S60;XBairro S60;CMun S7;XMun S60;UF S2;XNome S60;CEP S9;CPais S4;"
     "XPais S60;Fone S17;IE S15"},
    {"InformacoesAdicionais", "OBS S6900;LinhasOBS I;MensagemSEFAZ S200"},
    {"Pagamento", "tPag S50;vPag F;vTroco F;CNPJ S50;tBand S50;cAut S20"},
    {"Parametros",
     "poscanhoto S1;ResumoCanhoto S200;Mensagem0 S60;Imagem S256;Sistema S300;Usuario S60;Fax S60;"
     "Site S60;Email S60;Desconto S60;TotalLiquido S60;ChaveAcesso_Descricao S90;Contingencia_ID S36;"
     "Contingencia_Descricao S60;Contingencia_Valor S60;LinhasPorPagina I;LogoExpandido S1;DESCR_CST S30;"
     "ConsultaAutenticidade S300;sDisplayFormat S25;iFormato I;Casas_qCom I;Casas_vUnCom I;"
     "Mask_qCom S30;Mask_vUnCom S30;LogoCarregado L;QrCodeCarregado G1000;QrCodeLateral S1;"
     "ImprimeEm1Linha S1;ImprimeEmDuasLinhas S1;DescricaoViaEstabelec S30;QtdeItens I;"
     "ExpandirDadosAdicionaisAuto S1;ImprimeDescAcrescItem I;nProt S30;dhRecbto D;poscanhotolayout S1;"
     "ExibeICMSDesoneradoComoDesconto B"},
    {"Duplicatas", "NDup S60;DVenc S10;VDup F;ChaveNFe S50"},
    {"Inutilizacao", ""},
};

// Fallback for the Sistema parameter when the report's own setting is empty.
constexpr const char *kSistemaCredito = "Zorvana PDV - Zorvanatec";
constexpr const char *kPortalNacional = "https://www.nfe.fazenda.gov.br/portal";

// A dataset emptied, with one new row to fill.
rpt::DataSet &umaLinha(rpt::DataSet *ds) {
    // Clearing first means a second load replaces the row instead of adding another. The pointer
    // is not checked, so CriarDataSets must have created the dataset before.
    ds->clear();
    ds->append();
    return *ds;
}

// The program's strings are taken as UTF-8, which keeps accents intact on their way into the
// datasets.
QString Q(const std::string &s) {
    return QString::fromStdString(s);
}

void S(rpt::DataSet &ds, const char *campo, const std::string &valor) {
    ds.setValue(QLatin1String(campo), Q(valor));
}
void F(rpt::DataSet &ds, const char *campo, double valor) {
    ds.setValue(QLatin1String(campo), valor);
}
// Money columns of type F hold a double, so the Currency is converted here and callers can pass
// either kind.
void F(rpt::DataSet &ds, const char *campo, base::Currency valor) {
    ds.setValue(QLatin1String(campo), valor.ToDouble());
}
void I(rpt::DataSet &ds, const char *campo, int valor) {
    ds.setValue(QLatin1String(campo), valor);
}

std::string Num(long long v) {
    return std::to_string(v);
}

// Money as text with two places, for the columns declared S, such as the item's vBC. The totals'
// columns are declared F and get the number instead.
std::string Valor(base::Currency v) {
    return base::FormatarValorBr(v.ToDouble(), ",0.00");
}

// A zero date stands for "none" and becomes a null QDateTime rather than a real day. Parts below a
// second are dropped.
QDateTime DataHora(base::TDateTime d) {
    if (d == 0)
        return {};
    const auto p = base::DecodificarDataHora(d);
    return QDateTime(QDate(p.Ano, p.Mes, p.Dia), QTime(p.Hora, p.Minuto, p.Segundo));
}

bool Cancelamento(int cStat) {
    return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155;
}
// In CarregaParametros this is tested after cancellation, so a cancelled note is not reported as
// denied.
bool Denegacao(int cStat) {
    return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303;
}

// "DD/MM/YYYY hh:nn:ss" of the receipt, empty when there is none.
std::string HoraRecebimento(const nfe::TNFe &n) {
    return n.procNFe.dhRecbto == 0 ? std::string() : base::FormatarDataHoraBr(n.procNFe.dhRecbto);
}

} // namespace

// Town names in plain capitals: accented letters lose their accent, other non-ASCII characters become
// blanks, and only blanks, apostrophes, hyphens, digits and letters are kept.
std::string NomeMunicipioDANFCe(const std::string &nome) {
    // An inclusive range of UTF-16 units that share one plain capital.
    struct Faixa {
        char16_t de, ate;
        char letra;
    };
    // The ranges do not overlap, so at most one matches a character. They stop short of the
    // neighbours that are not accented vowels: Æ, Ø, × and ÷ match none and end up as blanks.
    static constexpr Faixa kFaixas[] = {
        {u'Ý', u'Ý', 'Y'}, {u'ý', u'ý', 'Y'}, {u'ÿ', u'ÿ', 'Y'}, {u'À', u'Å', 'A'}, {u'à', u'å', 'A'},
        {u'Ç', u'Ç', 'C'}, {u'ç', u'ç', 'C'}, {u'È', u'Ë', 'E'}, {u'è', u'ë', 'E'}, {u'Ì', u'Ï', 'I'},
        {u'ì', u'ï', 'I'}, {u'Ñ', u'Ñ', 'N'}, {u'ñ', u'ñ', 'N'}, {u'Ò', u'Ö', 'O'}, {u'ò', u'ö', 'O'},
        {u'Ù', u'Ü', 'U'}, {u'ù', u'ü', 'U'},
    };
    std::string r;
    // The walk is by UTF-16 unit, so a character stored as a surrogate pair gives two blanks. "São
    // João d'Oeste" becomes "SAO JOAO D'OESTE".
    for (const QChar c : Q(nome)) {
        const char16_t u = c.unicode();
        if (u > 127) {
            // The blank stays when no range matches, which keeps words apart where an unknown
            // character stood between them.
            char letra = ' ';
            for (const auto &f : kFaixas)
                if (u >= f.de && u <= f.ate)
                    letra = f.letra;
            r += letra;
        } else if (u == ' ' || u == '\'' || u == '-' || (u >= '0' && u <= '9')) {
            // ASCII characters that meet neither this test nor the next are dropped without
            // leaving a blank: "Sta. Rita" becomes "STA RITA".
            r += static_cast<char>(u);
        } else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
            // In ASCII a small letter lies 32 above its capital, so "a" (97) becomes "A" (65).
            r += static_cast<char>(u >= 'a' ? u - 32 : u);
        }
    }
    return r;
}

// The address fields the issuer's, the recipient's and the places' datasets share; the places leave the
// country code empty.
static void CarregaEndereco(rpt::DataSet &ds, const nfe::TEndereco &end, bool comPais = true) {
    S(ds, "XLgr", end.xLgr);
    S(ds, "Nro", end.nro);
    S(ds, "XCpl", end.xCpl);
    S(ds, "XBairro", end.xBairro);
    S(ds, "CMun", Num(end.cMun));
    // The town is the one address field that is reduced to plain capitals; street and district
    // keep their accents.
    S(ds, "XMun", NomeMunicipioDANFCe(end.xMun));
    S(ds, "UF", end.UF);
    S(ds, "CEP", base::FormatarCEPNumero(end.CEP));
    if (comPais)
        S(ds, "CPais", Num(end.cPais));
    // Filled even when comPais is false, so a place can show the country's name without its code.
    S(ds, "XPais", end.xPais);
    S(ds, "Fone", base::FormatarTelefone(end.fone));
}

// The letter of a field in the table above: its type, and whether the number after it is its size.
struct TipoCampo {
    char letra;
    rpt::FieldType tipo;
    bool comTamanho;
};
// Types whose last value is false are added without a size, so a number written after their letter
// in kDataSets would be ignored.
constexpr TipoCampo kTiposCampo[] = {
    {'S', rpt::FieldType::String, true},    {'F', rpt::FieldType::Float, false},
    {'I', rpt::FieldType::Integer, false},  {'B', rpt::FieldType::Boolean, false},
    {'D', rpt::FieldType::DateTime, false}, {'L', rpt::FieldType::Blob, false},
};
// Kept apart from the table because it is also the fallback: tipoCampo returns it for "G" and for
// a letter the table lacks, so a mistyped letter in kDataSets yields a graphic field instead of an
// error.
constexpr TipoCampo kCampoImagem{'G', rpt::FieldType::Graphic, true};

static const TipoCampo &tipoCampo(char letra) {
    for (const TipoCampo &t : kTiposCampo)
        if (t.letra == letra)
            return t;
    return kCampoImagem;
}

// Must run before the Carrega methods, which use the result of DataSet() without a null check.
// Running it again is harmless: datasets that exist are skipped and keep their rows.
void TFscNFeFRClass::CriarDataSets() {
    for (const auto &def : kDataSets) {
        if (DataSet(def.nome))
            continue;
        auto ds = std::make_unique<rpt::DataSet>(QLatin1String(def.nome));
        // For "Chave S60" the two sections are "Chave" and "S60", giving the letter S and the size
        // 60.
        for (const QString &campo : QString::fromLatin1(def.campos).split(';', Qt::SkipEmptyParts)) {
            const QString nome = campo.section(' ', 0, 0);
            const QString tipo = campo.section(' ', 1, 1);
            // For a type without digits, such as "F", the rest is empty and toInt gives 0, which
            // is then not used.
            const int tamanho = tipo.mid(1).toInt();
            // Reading the first character needs a non-empty type, so an entry in kDataSets must
            // not be a bare name.
            const TipoCampo &t = tipoCampo(tipo.at(0).toLatin1());
            if (t.comTamanho)
                ds->addField(nome, t.tipo, tamanho);
            else
                ds->addField(nome, t.tipo);
        }
        // FDataSets takes ownership. The dataset itself stays at the same heap address when the
        // list grows, so pointers obtained from DataSet() or given to the report remain valid.
        FDataSets.push_back(std::move(ds));
    }
}

// Linear search that ignores case. Returns null for an unknown name, and the pointer still belongs
// to FDataSets.
rpt::DataSet *TFscNFeFRClass::DataSet(const std::string &nome) const {
    const QString n = Q(nome);
    for (const auto &ds : FDataSets)
        if (ds->name().compare(n, Qt::CaseInsensitive) == 0)
            return ds.get();
    return nullptr;
}

// The list is cleared first so that repeated calls do not register a dataset twice. The report
// gets bare pointers while FDataSets keeps ownership, so the datasets must outlive the report's
// use of them.
void TFscNFeFRClass::SetDataSetsToFrxReport() {
    FfrxReport->clearDataSets();
    for (const auto &ds : FDataSets)
        FfrxReport->addDataSet(ds.get());
}

// NFe must be set: CarregaParametros copes with a missing note, but the methods after it
// dereference NFe directly. CarregaIdentificacao has to come before CarregaDestinatario, which
// reads the document model back from the Identificacao dataset.
void TFscNFeFRClass::CarregaDadosNFe() {
    CarregaParametros();
    CarregaIdentificacao();
    CarregaEmitente();
    CarregaDestinatario();
    CarregaDadosProdutos();
    CarregaCalculoImposto();
    CarregaTransportador();
    CarregaVeiculo();
    CarregaVolumes();
    CarregaDuplicatas();
    CarregaISSQN();
    CarregaLocalRetirada();
    CarregaLocalEntrega();
    CarregaFatura();
    CarregaPagamento();
    CarregaInformacoesAdicionais();
}

// Fills one row from two sources. The part that depends on the note (status message, protocol or
// contingency data, item count) is skipped when there is no note or its ID is empty; the part
// taken from the report's settings is filled in either case.
void TFscNFeFRClass::CarregaParametros() {
    const TFscNFeDANFCEClass &dono = DANFEClassOwner();
    rpt::DataSet &ds = umaLinha(DataSet("Parametros"));
    std::string mensagem0;
    // Default text; the contingency cases of the switch below blank it again.
    S(ds, "ConsultaAutenticidade",
      std::string("Consulta de autenticidade no portal nacional da NF-e\r") + kPortalNacional +
          " ou no site da Sefaz autorizadora");
    ds.setValue("ExibeICMSDesoneradoComoDesconto", dono.ExibeICMSDesoneradoComoDesconto);
    S(ds, "DescricaoViaEstabelec", dono.ViaConsumidor ? "Via Consumidor" : "Via Estabelecimento");

    if (NFe && !NFe->infNFe.ID.empty()) {
        const nfe::TNFe &n = *NFe;
        const auto tpEmis = n.Ide.tpEmis;
        const int cStat = n.procNFe.cStat;
        const std::string &nProt = n.procNFe.nProt;
        // In homologation the warning that the note has no fiscal value takes the place of the
        // production messages, so a denied or unauthorised test note shows just this warning. The
        // range test relies on the order of the emission type enumeration.
        if (n.Ide.tpAmb == base::taHomologacao) {
            if (tpEmis == base::teNormal || tpEmis == base::teOffLine)
                mensagem0 = "NFe sem Valor Fiscal - HOMOLOGAÇÃO";
            else if (tpEmis >= base::teContingencia && tpEmis <= base::teSVCSP)
                mensagem0 = Cancelamento(cStat)
                                ? "NFe sem Valor Fiscal - HOMOLOGAÇÃO \n\rNFe em Contingência - CANCELADA"
                                : "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rNFe em Contingência";
        } else if (tpEmis == base::teNormal || tpEmis == base::teSCAN || tpEmis == base::teDPEC ||
                   tpEmis == base::teOffLine) {
            // The first match wins, so the order matters: cancelled, denied, without protocol,
            // then the plain text of the simplified layout. A status code counts as a cancellation
            // only together with a protocol number, while dono.Cancelada is enough by itself. In
            // production the emission types not listed above leave the message empty.
            if (dono.Cancelada || (!nProt.empty() && Cancelamento(cStat)))
                mensagem0 = "NFe Cancelada";
            else if (Denegacao(cStat))
                mensagem0 = "NFe denegada pelo Fisco";
            else if (dono.Protocolo.empty() && nProt.empty())
                mensagem0 = "NFe sem Autorização de Uso da SEFAZ";
            else if (dono.TipoDANFE() == base::tiSimplificado)
                mensagem0 = "EMISSÃO NORMAL";
        }

        const std::string hora = HoraRecebimento(n);
        // Each branch decides which label and value go into the Contingencia fields, depending on
        // how the note was issued.
        switch (tpEmis) {
        case base::teContingencia:
        case base::teFSDA: {
            // The contingency key comes from the services object. Without one the key stays empty
            // and the fields are still written, with no failure.
            ServicosNFe *servicos = ServicosAtuais();
            const std::string chave = servicos ? servicos->GerarChaveContingencia(n) : std::string();
            S(ds, "ChaveAcesso_Descricao", "CHAVE DE ACESSO");
            S(ds, "Contingencia_ID", chave);
            S(ds, "Contingencia_Descricao", "DADOS DA NF-E");
            S(ds, "Contingencia_Valor", base::FormatarChaveAcesso(chave));
            S(ds, "ConsultaAutenticidade", "");
            break;
        }
        // The note's own protocol wins over the one in the settings, which is used here as the
        // DPEC registration number. With neither, the label is printed without a value.
        case base::teDPEC:
            if (!nProt.empty()) {
                S(ds, "Contingencia_Descricao", "PROTOCOLO DE AUTORIZAÇÃO DE USO");
                S(ds, "Contingencia_Valor", nProt + " " + hora);
            } else {
                S(ds, "Contingencia_Descricao", "NÚMERO DE REGISTRO DPEC");
                if (!dono.Protocolo.empty())
                    S(ds, "Contingencia_Valor", dono.Protocolo);
            }
            break;
        // Here the protocol comes from the note alone; dono.Protocolo is not consulted, and
        // neither description field is written.
        case base::teOffLine:
            S(ds, "Contingencia_Valor", nProt + " " + hora);
            S(ds, "nProt", nProt);
            ds.setValue("dhRecbto", DataHora(n.procNFe.dhRecbto));
            break;
        // A protocol given in the settings replaces the one in the note, but the label above it
        // still follows the note's status code.
        default:
            S(ds, "ChaveAcesso_Descricao", "CHAVE DE ACESSO");
            S(ds, "Contingencia_ID", "");
            if (dono.Cancelada || cStat == 101 || cStat == 151 || cStat == 155)
                S(ds, "Contingencia_Descricao", "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO");
            else if (Denegacao(cStat))
                S(ds, "Contingencia_Descricao", "PROTOCOLO DE DENEGAÇÃO DE USO");
            else
                S(ds, "Contingencia_Descricao", "PROTOCOLO DE AUTORIZAÇÃO DE USO");
            // nProt and dhRecbto are written only once there is a protocol; without one a message
            // takes the value's place.
            if (dono.Protocolo.empty()) {
                if (nProt.empty()) {
                    S(ds, "Contingencia_Valor", "NFe sem Autorização de Uso da SEFAZ");
                } else {
                    S(ds, "Contingencia_Valor", nProt + " " + hora);
                    S(ds, "nProt", nProt);
                    ds.setValue("dhRecbto", DataHora(n.procNFe.dhRecbto));
                }
            } else {
                S(ds, "Contingencia_Valor", dono.Protocolo);
                // The setting is expected as "number - DD/MM/YYYY hh:nn:ss" and is cut at the
                // first hyphen. The date uses slashes, so the hyphen can only be the separator:
                // "123 - DD/MM/YYYY hh:nn:ss" gives nProt "123" and the rest as the receipt time.
                const auto hifen = dono.Protocolo.find('-');
                if (hifen != std::string::npos) {
                    S(ds, "nProt", base::Aparar(dono.Protocolo.substr(0, hifen)));
                    const base::TDateTime dh = base::TextoParaDataHoraPadrao(
                        base::Aparar(dono.Protocolo.substr(hifen + 1)), 0, "dd/mm/yyyy hh:nn:ss");
                    // DataHora turns a zero result into an empty date.
                    ds.setValue("dhRecbto", DataHora(dh));
                } else {
                    // Without a hyphen the whole setting is the number, and dhRecbto is left
                    // alone.
                    S(ds, "nProt", base::Aparar(dono.Protocolo));
                }
            }
            break;
        }
        I(ds, "QtdeItens", static_cast<int>(n.Det.Count()));
    }
    // The trailing break keeps what follows in the same text on a new line. An empty message gets
    // none, so it takes up no blank line.
    if (!mensagem0.empty())
        mensagem0 += "\n\r";
    S(ds, "Mensagem0", mensagem0);

    S(ds, "LogoExpandido", dono.ExpandeLogoMarca ? "1" : "0");
    S(ds, "Sistema", dono.Sistema.empty() ? kSistemaCredito : dono.Sistema);
    // The separator is part of the value, here and for Fax, so an empty setting leaves no stray "
    // - " in the printed line.
    S(ds, "Usuario", dono.Usuario.empty() ? "" : " - " + dono.Usuario);
    S(ds, "Fax", dono.Fax.empty() ? "" : " - FAX " + dono.Fax);
    S(ds, "Site", dono.Site);
    S(ds, "Email", dono.Email);
    S(ds, "Desconto", "VALOR");
    S(ds, "TotalLiquido", dono.ImprimeTotalLiquido ? "LÍQUIDO" : "TOTAL");
    I(ds, "LinhasPorPagina", 0);
    S(ds, "ExpandirDadosAdicionaisAuto", "N");

    // The precision is left open: read as a printf pattern with 3 places and the value 0 it gives
    // ",0.000".
    S(ds, "sDisplayFormat", ",0.%.*d");
    // Format, masks and place counts are all passed on. Formato tells which applies: for the unit
    // price, CasasMostradasUnitario below reads the mask under tdetMascara and the count
    // otherwise.
    I(ds, "iFormato", static_cast<int>(dono.CasasDecimais.Formato));
    S(ds, "Mask_qCom", dono.CasasDecimais.MaskqCom);
    S(ds, "Mask_vUnCom", dono.CasasDecimais.MaskvUnCom);
    I(ds, "Casas_qCom", dono.CasasDecimais.qCom());
    I(ds, "Casas_vUnCom", dono.CasasDecimais.vUnCom());

    S(ds, "ImprimeEm1Linha", dono.ImprimeEmUmaLinha() ? "S" : "N");
    S(ds, "ImprimeEmDuasLinhas", dono.ImprimeEmDuasLinhas() ? "S" : "N");
    S(ds, "QrCodeLateral", dono.ImprimeQRCodeLateral ? "S" : "N");
    // This column is declared I, so the flag goes in as 1 or 0 and not as the "S" or "N" of its
    // neighbours.
    I(ds, "ImprimeDescAcrescItem", dono.ImprimeDescAcrescItem ? 1 : 0);

    if (!dono.Logo.empty()) {
        S(ds, "Imagem", dono.Logo);
        // A logo is a file name or the picture's own data.
        const QString arquivo = Q(platform::os::NormalizarCaminho(dono.Logo));
        // The setting counts as a file only if it names an existing regular file that can be
        // opened. In the other cases, an unreadable file included, its text is stored as picture
        // data, one Latin-1 byte for each character.
        QFile f(arquivo);
        if (QFileInfo(arquivo).isFile() && f.open(QIODevice::ReadOnly))
            ds.setValue("LogoCarregado", f.readAll());
        else
            ds.setValue("LogoCarregado", Q(dono.Logo).toLatin1());
    }
}

void TFscNFeFRClass::CarregaIdentificacao() {
    rpt::DataSet &ds = umaLinha(DataSet("Identificacao"));
    const nfe::TNFe &n = *NFe;
    const nfe::TIde &ide = n.Ide;
    // Only the digits of the ID are kept, so letters in front of the key reach neither Id nor the
    // formatted Chave.
    const std::string id = base::ExtrairDigitos(n.infNFe.ID);
    S(ds, "Id", id);
    F(ds, "Versao", n.infNFe.Versao());
    S(ds, "Chave", base::FormatarChaveAcesso(id));
    S(ds, "cUF", Num(ide.cUF));
    S(ds, "cNF", Num(ide.cNF));
    S(ds, "NatOp", ide.natOp);
    S(ds, "IndPag", base::IndicadorPagamentoParaTexto(ide.indPag));
    S(ds, "Mod_", Num(ide.modelo));
    S(ds, "Serie", Num(ide.serie));
    S(ds, "NNF", base::FormatarNumeroDocumento(Num(ide.nNF)));
    // Date alone; for model 65 it is overwritten below with date and time, which fill the 19
    // characters of the column.
    S(ds, "DEmi", base::FormatarDataBr(ide.dEmi));
    // Zero means the note has no exit date. The column is then blank instead of showing day zero.
    S(ds, "DSaiEnt", ide.dSaiEnt == 0 ? "" : base::FormatarDataBr(ide.dSaiEnt));
    S(ds, "TpNF", base::TipoNFeParaTexto(ide.tpNF));
    S(ds, "CMunFG", Num(ide.cMunFG));
    S(ds, "TpImp", base::TipoImpressaoParaTexto(ide.tpImp));
    S(ds, "TpEmis", base::TipoEmissaoParaTexto(ide.tpEmis));
    S(ds, "CDV", Num(ide.cDV));
    S(ds, "TpAmb", base::TipoAmbienteParaTexto(ide.tpAmb));
    S(ds, "FinNFe", nfe::FinNFeToStr(ide.finNFe));
    S(ds, "ProcEmi", base::ProcessoEmissaoParaTexto(ide.procEmi));
    S(ds, "VerProc", ide.verProc);
    // Layout 2.00 kept the exit time in a field of its own.
    const base::TDateTime saida = n.infNFe.Versao() < 3 ? ide.hSaiEnt : ide.dSaiEnt;
    // Taking the date part away leaves the time of day. An exit at exactly midnight gives zero and
    // is printed like a missing time.
    const base::TDateTime horaSaida = saida - base::ApenasData(saida);
    S(ds, "HoraSaida", horaSaida == 0 ? "" : base::FormatarDataHoraBr(saida, "hh:nn:ss"));

    // Model 65 is the NFC-e. The fiscal message and the consultation address exist for it alone;
    // other models get both blank.
    if (ide.modelo == 65) {
        S(ds, "DEmi", base::FormatarDataHoraBr(ide.dEmi));
        std::string msg;
        // Outside normal emission a note without protocol is still pending. The homologation
        // notice is added after this text, so a note can show both, and the default text appears
        // only when neither applies.
        if (ide.tpEmis != base::teNormal && n.procNFe.nProt.empty())
            msg = "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização";
        if (ide.tpAmb == base::taHomologacao)
            msg += "\r\n\r\nEMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
        if (msg.empty())
            msg = "ÁREA DE MENSAGEM FISCAL";
        // With the homologation notice alone, msg starts with the line breaks meant to part it
        // from the contingency text, hence the Aparar.
        S(ds, "MensagemFiscal", base::Aparar(msg));
        std::string url = n.infNFeSupl.urlChave;
        // The address stored in the note has priority. The services object is asked only when that
        // is empty, and without such an object the URL stays empty.
        if (ServicosNFe *servicos = url.empty() ? ServicosAtuais() : nullptr)
            url = servicos->GetURLConsultaNFCe(ide.cUF, ide.tpAmb, n.infNFe.Versao());
        S(ds, "URL", url);
    } else {
        S(ds, "MensagemFiscal", "");
        S(ds, "URL", "");
    }
}

void TFscNFeFRClass::CarregaEmitente() {
    const TFscNFeDANFCEClass &dono = DANFEClassOwner();
    rpt::DataSet &ds = umaLinha(DataSet("Emitente"));
    const nfe::TEmit &e = NFe->Emit;
    const nfe::TEndereco &end = e.EnderEmit;
    S(ds, "CNPJ", base::FormatarDocumentoCPFouCNPJ(e.CNPJCPF));
    S(ds, "XNome", dono.ManterNomeImpresso(e.xNome, e.xFant));
    S(ds, "XFant", e.xFant);
    CarregaEndereco(ds, end);
    S(ds, "IE", e.IE);
    S(ds, "IM", e.IM);
    S(ds, "IEST", e.IEST);
    // The text code of the CRT also picks the heading of the tax situation column: "1" gives
    // CSOSN, other values give CST.
    const std::string crt = base::CRTParaTexto(e.CRT);
    S(ds, "CRT", crt);
    S(ds, "DESCR_CST", crt == "1" ? "CSOSN" : "CST");

    // Reads back the row just written, so the address block uses the values as formatted by
    // CarregaEndereco (town, CEP, phone). It must therefore stay after that call.
    auto campo = [&ds](const char *nome) { return base::Aparar(ds.value(0, nome).toString().toStdString()); };
    // Builds for example "RUA A, 10, SALA 2 - CENTRO - SAO PAULO - SP - CEP: ...", then the phone
    // on a new line. Complement, fax, site and e-mail are left out with their separators when
    // blank; the other parts keep theirs.
    std::string endereco = campo("XLgr") + ", " + campo("Nro");
    if (!campo("XCpl").empty())
        endereco += ", " + campo("XCpl");
    endereco += " - " + campo("XBairro") + " - " + campo("XMun") + " - " + campo("UF") +
                " - CEP: " + campo("CEP") + "\r Fone: " + campo("Fone");
    if (!base::Aparar(dono.Fax).empty())
        endereco += " - FAX: " + base::FormatarTelefone(base::Aparar(dono.Fax));
    if (!base::Aparar(dono.Site).empty())
        endereco += "\r" + base::Aparar(dono.Site);
    if (!base::Aparar(dono.Email).empty())
        endereco += "\r" + base::Aparar(dono.Email);
    S(ds, "DADOS_ENDERECO", endereco);
}

void TFscNFeFRClass::CarregaDestinatario() {
    rpt::DataSet &ds = umaLinha(DataSet("Destinatario"));
    const nfe::TDest &d = NFe->Dest;
    const nfe::TEndereco &end = d.EnderDest;
    // A foreign identification is shown as it stands, since the CPF and CNPJ layouts do not fit
    // it.
    S(ds, "CNPJCPF", d.idEstrangeiro.empty() ? base::FormatarDocumentoCPFouCNPJ(d.CNPJCPF) : d.idEstrangeiro);
    S(ds, "IE", d.IE);
    S(ds, "XNome", d.xNome);
    CarregaEndereco(ds, end);
    S(ds, "Consumidor", "");

    // Depends on CarregaIdentificacao having run for the same note. For other models Consumidor
    // keeps the blank written above.
    if (DataSet("Identificacao")->value(0, "Mod_").toString() != "65")
        return;
    auto campo = [&ds](const char *nome) { return base::Aparar(ds.value(0, nome).toString().toStdString()); };
    std::string consumidor;
    // A foreign identification is tested first because it also fills the CNPJCPF column. The CPF
    // or CNPJ label follows the length of the note's raw value: 11 characters mean a CPF, so a
    // value with punctuation would be labelled as a CNPJ.
    if (!d.idEstrangeiro.empty())
        consumidor = "ESTRANGEIRO: " + campo("CNPJCPF") + " " + campo("XNome");
    else if (campo("CNPJCPF").empty())
        consumidor = "CONSUMIDOR NÃO IDENTIFICADO";
    else
        consumidor = (d.CNPJCPF.size() == 11 ? "CONSUMIDOR CPF: " : "CONSUMIDOR CNPJ: ") + campo("CNPJCPF") +
                     " " + campo("XNome");
    // Street, complement and town each add a line only when filled. The district has no test of
    // its own and is printed with the town.
    if (!campo("XLgr").empty())
        consumidor += "\r" + campo("XLgr") + ", " + campo("Nro");
    if (!campo("XCpl").empty())
        consumidor += "\r" + campo("XCpl");
    if (!campo("XMun").empty())
        consumidor += "\r" + campo("XBairro") + " - " + campo("XMun") + "/" + campo("UF");
    S(ds, "Consumidor", consumidor);
}

namespace {

// A quantity with the places it has (a weight's three), never fewer than the report's own.
std::string QuantidadeDoItem(const TFscNFeDANFCEClass &dono, base::Currency qCom) {
    // Scaling by 10000 turns four decimal places into an integer, and trailing zeros are then
    // removed one by one. 0.755 becomes 7550, then 755, so casas is 3; 2 becomes 20000 and ends at
    // 0. The casas > 0 test also stops the loop for a zero quantity.
    long long v = std::llabs(std::llround(qCom.ToDouble() * 10000));
    int casas = 4;
    while (casas > 0 && v % 10 == 0) {
        v /= 10;
        --casas;
    }
    // The report's format is used when it can show the digits. With 2 places configured, 1.25 goes
    // through it, while 0.755 gets a mask of its own with 3 places.
    if (casas <= dono.CasasDecimais.qCom())
        return dono.FormatarQuantidade(qCom.ToDouble(), true);
    return base::FormatarValorBr(qCom.ToDouble(), base::MascaraDecimais(casas, true));
}

// The decimal places the report's unit-price setting shows ("###,##0.000": 3).
int CasasMostradasUnitario(const TFscNFeDANFCEClass &dono) {
    // Outside mask format the configured count is the answer and the mask is ignored.
    if (dono.CasasDecimais.Formato != base::tdetMascara)
        return dono.CasasDecimais.vUnCom();
    const std::string &mascara = dono.CasasDecimais.MaskvUnCom;
    // The last point is the decimal one, and a mask without a point shows no decimals.
    const auto ponto = mascara.rfind('.');
    if (ponto == std::string::npos)
        return 0;
    // Counts the run of "0" and "#" after the point and stops at other text: "0.000 kg" gives 5 -
    // 1 - 1 = 3. Optional "#" places count as shown.
    const auto fim = mascara.find_first_not_of("0#", ponto + 1);
    return static_cast<int>((fim == std::string::npos ? mascara.size() : fim) - ponto - 1);
}

// The unit price as the note carries it, never with fewer places than it has (the layout takes ten):
// rounded to the report's places the customer would read a price the item was not sold at (4,995 as 5,00)
// and the difference as part of the discount.
std::string ValorUnitarioDoItem(const TFscNFeDANFCEClass &dono, double vUnCom) {
    // Looks for the smallest number of places at which the scaled price is a whole number. 4.995
    // gives 4.995, 49.95 and 499.5, then 4995 at casas 3. The tolerance is needed because such
    // decimals have no exact binary form, and it grows with the scaled value. When no count below
    // 10 fits, casas ends at 10.
    int casas = 0;
    for (; casas < 10; ++casas) {
        const double escalado = vUnCom * std::pow(10.0, casas);
        if (std::fabs(escalado - std::round(escalado)) < 1e-6 * std::max(1.0, std::fabs(escalado)))
            break;
    }
    // With 2 places configured, 4.995 needs 3 and skips the report's format; 4.5 needs 1 and keeps
    // it.
    if (casas <= CasasMostradasUnitario(dono))
        return dono.FormatarValorUnitario(vUnCom);
    return base::FormatarValorBr(vUnCom, base::MascaraDecimais(casas, true));
}

} // namespace

void TFscNFeFRClass::CarregaDadosProdutos() {
    const TFscNFeDANFCEClass &dono = DANFEClassOwner();
    rpt::DataSet &ds = *DataSet("DadosProdutos");
    // Cleared before the setting is checked, so with item printing turned off the dataset is empty
    // and holds no rows of an earlier note.
    ds.clear();
    if (!dono.ImprimeItens)
        return;
    const nfe::TNFe &n = *NFe;
    for (int i = 0; i < static_cast<int>(n.Det.Count()); ++i) {
        const nfe::TDetCollectionItem &det = n.Det[i];
        const nfe::TProd &p = det.Prod;
        const nfe::TICMS &icms = det.Imposto.ICMS;
        // What the note carries: an NFC-e in homologation names its first item with the environment.
        const bool homologacao = p.nItem == 1 && n.Ide.tpAmb == base::taHomologacao && n.Ide.modelo == 65;
        const std::string xProd = homologacao ? std::string(nfe::kXProdHomologacaoNFCe) : p.xProd;
        const base::Currency acrescimos = p.vOutro + p.vFrete + p.vSeg;
        // Exempted ICMS joins the discount only when the setting asks for it. The sum feeds the
        // discount line, ValorDescontos and ValorLiquido, whereas the vDesc column keeps the plain
        // discount.
        base::Currency descontos = p.vDesc;
        if (dono.ExibeICMSDesoneradoComoDesconto)
            descontos += icms.vICMSDeson;
        ds.append();
        // The ID goes in whole here, while the Id column of Identificacao keeps just its digits.
        S(ds, "ChaveNFe", n.infNFe.ID);
        S(ds, "CProd", dono.ManterCodigo(p.cEAN, p.cProd));
        S(ds, "cEAN", p.cEAN);
        // A semicolon in the product name marks a line break in print.
        S(ds, "XProd", base::SubstituirTextoRapido(xProd, ";", "\r"));
        S(ds, "NCM", p.NCM);
        S(ds, "EXTIPI", p.EXTIPI);
        S(ds, "genero", "");
        S(ds, "CFOP", p.CFOP);
        S(ds, "UCom", p.uCom);
        F(ds, "QCom", p.qCom);
        F(ds, "VUnCom", p.vUnCom);
        S(ds, "cEANTrib", p.cEANTrib);
        S(ds, "UTrib", p.uTrib);
        F(ds, "QTrib", p.qTrib);
        F(ds, "vUnTrib", p.vUnTrib);
        // With the item's discount line under it, the item shows its gross value, not the net value
        // that the line would take the discount from once more.
        const bool linhaDesconto = dono.ImprimeDescAcrescItem && descontos != base::Currency();
        S(ds, "VProd",
          linhaDesconto ? Valor(p.vProd) : dono.ManterVprod(p.vProd.ToDouble(), p.vDesc.ToDouble()));
        S(ds, "VTotTrib", dono.ManterdvTotTrib(det.Imposto.vTotTrib.ToDouble()));
        S(ds, "infAdProd", dono.ManterinfAdProd(n, i));
        // ManterXProd works from the note and not from the local xProd, so the homologation name
        // is joined here with the additional information by hand.
        S(ds, "DescricaoProduto", homologacao ? xProd + dono.ManterinfAdProd(n, i) : dono.ManterXProd(n, i));
        S(ds, "Unidade", p.uCom);
        // QCom and VUnCom carry the raw numbers; these two text columns carry the number of places
        // chosen for the item.
        S(ds, "Quantidade", QuantidadeDoItem(dono, p.qCom));
        S(ds, "ValorUnitario", ValorUnitarioDoItem(dono, p.vUnCom));
        S(ds, "vFrete", Valor(p.vFrete));
        S(ds, "vSeg", Valor(p.vSeg));
        S(ds, "vOutro", Valor(p.vOutro));
        S(ds, "vDesc", Valor(p.vDesc));
        S(ds, "vBC", Valor(icms.vBC));
        // Rates pass through Valor as well and so show two places, without a percent sign.
        S(ds, "pICMS", Valor(icms.pICMS));
        S(ds, "vICMS", Valor(icms.vICMS));
        S(ds, "vBcST", Valor(icms.vBCST));
        S(ds, "pMVAST", Valor(icms.pMVAST));
        S(ds, "pICMSST", Valor(icms.pICMSST));
        S(ds, "vICMSST", Valor(icms.vICMSST));
        S(ds, "vIPI", Valor(det.Imposto.IPI.vIPI));
        S(ds, "pIPI", Valor(det.Imposto.IPI.pIPI));
        S(ds, "vIPIDevol", Valor(det.vIPIDevol));
        S(ds, "vISSQN", Valor(det.Imposto.ISSQN.vISSQN));
        S(ds, "vBcISSQN", Valor(det.Imposto.ISSQN.vBC));
        S(ds, "ORIGEM", base::OrigemMercadoriaParaTexto(icms.orig));
        S(ds, "CST", dono.ManterCst(n.Emit.CRT, icms.CSOSN, icms.CST));

        S(ds, "ValorDescontos", Valor(descontos));
        // For a product value of 100 with discount 10 and freight 5 this is 100 - 10 + 5 = 95.
        // With 3 of exempted ICMS counted as discount it is 92.
        S(ds, "ValorLiquido", Valor(p.vProd - descontos + acrescimos));
        S(ds, "ValorAcrescimos", Valor(acrescimos));
    }
}

// A dataset column filled from a total of the note.
template <class T> struct CampoTotal {
    // Must name a column that kDataSets declares for the dataset being filled.
    const char *campo;
    // A pointer to member, so one table serves whichever note's totals object is passed to Totais.
    base::Currency T::*total;
};
// Totals copied unchanged into CalculoImposto. Columns that need a rule, such as vTroco and
// vTotPago, are set in CarregaCalculoImposto.
constexpr CampoTotal<nfe::TICMSTot> kTotaisICMS[] = {{"VBC", &nfe::TICMSTot::vBC},
                                                     {"VICMS", &nfe::TICMSTot::vICMS},
                                                     {"VBCST", &nfe::TICMSTot::vBCST},
                                                     {"VST", &nfe::TICMSTot::vST},
                                                     {"VProd", &nfe::TICMSTot::vProd},
                                                     {"VFrete", &nfe::TICMSTot::vFrete},
                                                     {"VSeg", &nfe::TICMSTot::vSeg},
                                                     {"VDesc", &nfe::TICMSTot::vDesc},
                                                     {"vICMSDeson", &nfe::TICMSTot::vICMSDeson},
                                                     {"VII", &nfe::TICMSTot::vII},
                                                     {"VIPI", &nfe::TICMSTot::vIPI},
                                                     {"VPIS", &nfe::TICMSTot::vPIS},
                                                     {"VCOFINS", &nfe::TICMSTot::vCOFINS},
                                                     {"VOutro", &nfe::TICMSTot::vOutro},
                                                     {"VNF", &nfe::TICMSTot::vNF},
                                                     {"VTotTrib", &nfe::TICMSTot::vTotTrib},
                                                     {"VFCP", &nfe::TICMSTot::vFCP},
                                                     {"VFCPST", &nfe::TICMSTot::vFCPST},
                                                     {"VFCPSTRet", &nfe::TICMSTot::vFCPSTRet},
                                                     {"VIPIDevol", &nfe::TICMSTot::vIPIDevol}};
constexpr CampoTotal<nfe::TISSQNtot> kTotaisISSQN[] = {{"vSERV", &nfe::TISSQNtot::vServ},
                                                       {"vBC", &nfe::TISSQNtot::vBC},
                                                       {"vISS", &nfe::TISSQNtot::vISS},
                                                       {"vDescIncond", &nfe::TISSQNtot::vDescIncond},
                                                       {"vISSRet", &nfe::TISSQNtot::vISSRet}};

// The table's length is deduced, so a new total needs just a row in its table and a column in
// kDataSets.
template <class T, size_t N>
void Totais(rpt::DataSet &ds, const T &totais, const CampoTotal<T> (&campos)[N]) {
    for (const CampoTotal<T> &c : campos)
        F(ds, c.campo, totais.*c.total);
}

void TFscNFeFRClass::CarregaCalculoImposto() {
    const TFscNFeDANFCEClass &dono = DANFEClassOwner();
    rpt::DataSet &ds = umaLinha(DataSet("CalculoImposto"));
    const nfe::TICMSTot &t = NFe->Total.ICMSTot;
    Totais(ds, t, kTotaisICMS);
    F(ds, "ValorApagar", t.vNF);
    if (!dono.FonteTributos.empty())
        S(ds, "VTribFonte", "(Fonte: " + dono.FonteTributos + ")");
    // The change recorded in the note wins; the report's setting fills in when the note has zero.
    // CarregaPagamento applies the same rule, and the two must agree for the printed figures to
    // match.
    const base::Currency troco = NFe->pag.vTroco.IsZero() ? dono.vTroco : NFe->pag.vTroco;
    F(ds, "vTroco", troco);
    // Worked back from the total and the change, not summed from the payments: a note of 87.50
    // with 12.50 change shows 100.00 paid.
    F(ds, "vTotPago", t.vNF + troco);
}

void TFscNFeFRClass::CarregaTransportador() {
    rpt::DataSet &ds = umaLinha(DataSet("Transportador"));
    const nfe::TTransp &t = NFe->Transp;
    bool ok = false;
    // The freight text depends on the layout version. The ok flag is there because the conversion
    // requires it; its result is not used.
    S(ds, "ModFrete", nfe::modFreteToDesStr(t.modFrete, nfe::DblToVersaoDF(ok, NFe->infNFe.Versao())));
    S(ds, "CNPJCPF", base::FormatarDocumentoCPFouCNPJ(t.Transporta.CNPJCPF));
    S(ds, "XNome", t.Transporta.xNome);
    S(ds, "IE", t.Transporta.IE);
    S(ds, "XEnder", t.Transporta.xEnder);
    S(ds, "XMun", NomeMunicipioDANFCe(t.Transporta.xMun));
    S(ds, "UF", t.Transporta.UF);
}

void TFscNFeFRClass::CarregaVeiculo() {
    rpt::DataSet &ds = umaLinha(DataSet("Veiculo"));
    const nfe::TveicTransp &v = NFe->Transp.veicTransp;
    S(ds, "PLACA", v.placa);
    S(ds, "UF", v.UF);
    S(ds, "RNTC", v.RNTC);
}

void TFscNFeFRClass::CarregaVolumes() {
    // One row for each volume, so a note without volumes leaves the dataset empty instead of with
    // one blank row.
    rpt::DataSet &ds = *DataSet("Volumes");
    ds.clear();
    const auto &vols = NFe->Transp.Vol;
    for (size_t i = 0; i < vols.Count(); ++i) {
        ds.append();
        // The cast picks the double overload of F explicitly.
        F(ds, "QVol", static_cast<double>(vols[i].qVol));
        S(ds, "Esp", vols[i].esp);
        S(ds, "Marca", vols[i].marca);
        S(ds, "NVol", vols[i].nVol);
        F(ds, "PesoL", vols[i].pesoL);
        F(ds, "PesoB", vols[i].pesoB);
    }
}

// The DANFC-e prints no instalments nor invoice.
void TFscNFeFRClass::CarregaDuplicatas() {
    // The dataset is emptied but stays registered, so a template that refers to it still finds it,
    // with no rows.
    DataSet("Duplicatas")->clear();
}
void TFscNFeFRClass::CarregaFatura() {
    DataSet("Fatura")->clear();
}

void TFscNFeFRClass::CarregaISSQN() {
    // The row exists even for a note without services, which then shows the totals as the note
    // holds them.
    rpt::DataSet &ds = umaLinha(DataSet("ISSQN"));
    const nfe::TISSQNtot &t = NFe->Total.ISSQNtot;
    Totais(ds, t, kTotaisISSQN);
}

namespace {

void CarregaLocal(rpt::DataSet &ds, const nfe::TLocal &l) {
    ds.clear();
    // The street decides whether the note has this place at all. Without one the dataset has no
    // rows, even if other fields are filled.
    if (l.xLgr.empty())
        return;
    ds.append();
    S(ds, "CNPJ", base::FormatarDocumentoCPFouCNPJ(l.CNPJCPF));
    CarregaEndereco(ds, l, false);
    S(ds, "XNome", l.xNome);
    S(ds, "IE", l.IE);
}

} // namespace

void TFscNFeFRClass::CarregaLocalRetirada() {
    CarregaLocal(*DataSet("LocalRetirada"), NFe->Retirada);
}
void TFscNFeFRClass::CarregaLocalEntrega() {
    CarregaLocal(*DataSet("LocalEntrega"), NFe->Entrega);
}

void TFscNFeFRClass::CarregaPagamento() {
    const TFscNFeDANFCEClass &dono = DANFEClassOwner();
    rpt::DataSet &ds = *DataSet("Pagamento");
    ds.clear();
    const auto &pag = NFe->pag;
    // One row for each payment in the note's order; the change, if there is some, follows as the
    // last row.
    for (size_t i = 0; i < pag.Count(); ++i) {
        ds.append();
        S(ds, "tPag", dono.ManterDescricaoPagamentos(pag[i]));
        F(ds, "vPag", pag[i].vPag);
        S(ds, "CNPJ", base::FormatarDocumentoCNPJ(pag[i].CNPJ));
        S(ds, "tBand", base::BandeiraCartaoParaDescricao(pag[i].tBand));
        S(ds, "cAut", pag[i].cAut);
    }
    const base::Currency troco = pag.vTroco.IsZero() ? dono.vTroco : pag.vTroco;
    // Change is printed as one more payment line. That row gets a description and a value only;
    // the card columns are not written.
    if (troco > base::Currency()) {
        ds.append();
        S(ds, "tPag", "Troco R$");
        F(ds, "vPag", troco);
    }
}

void TFscNFeFRClass::CarregaInformacoesAdicionais() {
    const TFscNFeDANFCEClass &dono = DANFEClassOwner();
    rpt::DataSet &ds = umaLinha(DataSet("InformacoesAdicionais"));
    const nfe::TNFe &n = *NFe;
    // The five texts are joined in this order with nothing added between them, so a line break
    // between two of them depends on a ";" in the texts themselves.
    const std::string texto = dono.ManterInfAdFisco(n) + dono.ManterObsFisco(n) +
                              dono.ManterProcreferenciado(n) + dono.ManterInfContr(n) +
                              dono.ManterInfCompl(n);
    std::string obs;
    if (!base::Aparar(texto).empty()) {
        // A semicolon ends a printed line, and the last piece gets a break as well: "A;B" becomes
        // "A\r\nB\r\n".
        for (const std::string &linha : base::DividirTexto(';', texto))
            obs += linha + "\r\n";
        S(ds, "OBS", obs);
        // Works as a flag and not as a count: 1 when there is text, however many lines it has, and
        // 0 when there is none.
        I(ds, "LinhasOBS", 1);
    } else {
        S(ds, "OBS", "");
        I(ds, "LinhasOBS", 0);
    }
    S(ds, "MensagemSEFAZ", n.procNFe.xMsg);
}

} // namespace zv::printing
