/*
 * Converts the NF-e enumerations to and from text by scanning small constant tables, and builds
 * the descriptions of vehicles, weapons and freight for printing. Nearly every ToStr and StrTo
 * pair shares one table, so a new code needs a single row to work in both directions. Layouts lead
 * to a service name through one table and to a schema through another, and the schema's file stem
 * comes from its enumerator's name. The event-code converter is also handed to the shared registry
 * during static initialisation, once for the whole program.
 */
#include "fiscal/nfe/ConversaoNFe.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <span>

namespace zv::nfe {

namespace {

using base::TpcnTpEvento;

template <class E> using Par = base::ParCodigo<E>;

// The table is taken by array reference so that the compiler deduces both the enumeration and the
// row count; a table of another enumeration does not compile.
template <class E, size_t N> std::string ParaTexto(E valor, const Par<E> (&tabela)[N]) {
    return base::EnumeradoParaTexto(valor, tabela);
}
template <class E, size_t N> E DeTexto(bool &Ok, std::string_view texto, const Par<E> (&tabela)[N]) {
    return base::TextoParaEnumerado(Ok, texto, tabela);
}

// Codes start at 1 and enumerator values at 0, so a value must go through the table and cannot be
// printed directly: fnDevolucao is 3 but its code is "4".
constexpr Par<TpcnFinalidadeNFe> kFinNFe[] = {
    {"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}};
// toOutros has code "0" yet stands last. Row order matters, because the first row is what an
// unknown text is read as.
constexpr Par<TpcnTipoOperacao> kTpOP[] = {
    {"1", toVendaConcessionaria}, {"2", toFaturamentoDireto}, {"3", toVendaDireta}, {"0", toOutros}};
constexpr Par<TpcnCondicaoVeiculo> kCondVeic[] = {{"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}};
constexpr Par<TpcnTipoArma> kTpArma[] = {{"0", taUsoPermitido}, {"1", taUsoRestrito}};
constexpr Par<TpcnIndEscala> kIndEscala[] = {{"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}};
// The codes jump from 4 to 9, so mfSemFrete, whose value is 5, is written as "9".
constexpr Par<TpcnModalidadeFrete> kModFrete[] = {{"0", mfContaEmitente},       {"1", mfContaDestinatario},
                                                  {"2", mfContaTerceiros},      {"3", mfProprioRemetente},
                                                  {"4", mfProprioDestinatario}, {"9", mfSemFrete}};
constexpr Par<TAutorizacao> kAutorizacao[] = {{"0", taNaoPermite}, {"1", taPermite}};
constexpr Par<TindIntermed> kIndIntermed[] = {
    {"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador}, {"1", iiOperacaoComIntermediador}};
constexpr Par<TpcnModeloDF> kModeloDF[] = {{"55", moNFe}, {"65", moNFCe}};
constexpr Par<TpcnVersaoDF> kVersaoDF[] = {
    {"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}};
constexpr Par<TpcnVersaoQrCode> kVersaoQrCode[] = {{"0", veqr000}, {"1", veqr100}, {"2", veqr200}};

// Three layouts share the name RecepcaoEvento. Going from layout to service is exact, but the name
// alone cannot tell those three apart on the way back.
constexpr Par<TLayOut> kServicos[] = {
    {"NfeRecepcao", LayNfeRecepcao},
    {"NfeRetRecepcao", LayNfeRetRecepcao},
    {"NfeCancelamento", LayNfeCancelamento},
    {"NfeInutilizacao", LayNfeInutilizacao},
    {"NfeConsultaProtocolo", LayNfeConsulta},
    {"NfeStatusServico", LayNfeStatusServico},
    {"NfeConsultaCadastro", LayNfeCadastro},
    {"RecepcaoEvento", LayNFeCCe},
    {"RecepcaoEvento", LayNFeEvento},
    {"RecepcaoEvento", LayNFeEventoAN},
    {"NfeConsultaDest", LayNFeConsNFeDest},
    {"NfeDownloadNF", LayNFeDownloadNFe},
    {"NfeAutorizacao", LayNfeAutorizacao},
    {"NfeRetAutorizacao", LayNfeRetAutorizacao},
    {"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
    {"NFeDistribuicaoDFe", LayDistDFeInt},
    {"EventoEPEC", LayNFCeEPEC},
};

// Pairs a layout with the schema of its message; unlike the code tables it links two enumerations,
// so it has its own lookup in LayOutToSchema.
struct LayOutSchema {
    TLayOut layOut;
    TSchemaNFe schema;
};
// Several layouts may share a schema: both sending layouts use schNfe and the three event layouts
// use schenvEvento. A layout added to TLayOut without a row here resolves to schErro.
constexpr LayOutSchema kSchemas[] = {
    {LayNfeRecepcao, schNfe},
    {LayNfeAutorizacao, schNfe},
    {LayNfeRetRecepcao, schconsReciNFe},
    {LayNfeCancelamento, schcancNFe},
    {LayNfeInutilizacao, schInutNFe},
    {LayNfeConsulta, schconsSitNFe},
    {LayNfeStatusServico, schconsStatServ},
    {LayNfeCadastro, schconsCad},
    {LayNFeCCe, schenvEvento},
    {LayNFeEvento, schenvEvento},
    {LayNFeEventoAN, schenvEvento},
    {LayNFeConsNFeDest, schconsNFeDest},
    {LayNFeDownloadNFe, schdownloadNFe},
    {LayNfeRetAutorizacao, schretEnviNFe},
    {LayAdministrarCSCNFCe, schadmCscNFCe},
    {LayDistDFeInt, schdistDFeInt},
    {LayNFCeEPEC, scheventoEPEC},
};

// Event schemas by event code with an "e" in front. The digits match those of kTpEvento, so a new
// event that has its own schema needs a row in both tables.
constexpr Par<TSchemaNFe> kSchemaEvento[] = {
    {"e110110", schEnvCCe},
    {"e110111", schcancNFe},
    {"e110112", schCancSubst},
    {"e110140", schEnvEPEC},
    {"e111500", schPedProrrog1},
    {"e111501", schPedProrrog2},
    {"e111502", schCanPedProrrog1},
    {"e111503", schCanPedProrrog2},
    {"e210200", schManifDestConfirmacao},
    {"e210210", schManifDestCiencia},
    {"e210220", schManifDestDesconhecimento},
    {"e210240", schManifDestOperNaoRealizada},
    {"e110130", schCompEntrega},
    {"e110131", schCancCompEntrega},
    {"e110150", schAtorInteressadoNFe},
};

// teNaoMapeado must stay in the first row: a code that is not listed is read as the first member,
// which keeps an unknown event from passing for a real one.
constexpr Par<TpcnTpEvento> kTpEvento[] = {
    {"-99999", TpcnTpEvento::teNaoMapeado},
    {"110110", TpcnTpEvento::teCCe},
    {"110111", TpcnTpEvento::teCancelamento},
    {"110112", TpcnTpEvento::teCancSubst},
    {"110140", TpcnTpEvento::teEPECNFe},
    {"111500", TpcnTpEvento::tePedProrrog1},
    {"111501", TpcnTpEvento::tePedProrrog2},
    {"111502", TpcnTpEvento::teCanPedProrrog1},
    {"111503", TpcnTpEvento::teCanPedProrrog2},
    {"210200", TpcnTpEvento::teManifDestConfirmacao},
    {"210210", TpcnTpEvento::teManifDestCiencia},
    {"210220", TpcnTpEvento::teManifDestDesconhecimento},
    {"210240", TpcnTpEvento::teManifDestOperNaoRealizada},
    {"610600", TpcnTpEvento::teRegistroCTe},
    {"610614", TpcnTpEvento::teMDFeAutorizadoComCTe},
    {"790700", TpcnTpEvento::teAverbacaoExportacao},
    {"990900", TpcnTpEvento::teVistoriaSuframa},
    {"990910", TpcnTpEvento::teConfInternalizacao},
    {"110180", TpcnTpEvento::teComprEntrega},
    {"610554", TpcnTpEvento::teRegPasAutMDFeComCte},
    {"610510", TpcnTpEvento::teRegPasNfeProMDFe},
    {"610615", TpcnTpEvento::teCancelamentoMDFeAutComCTe},
    {"610610", TpcnTpEvento::teMDFeAutorizado},
    {"110130", TpcnTpEvento::teComprEntregaNFe},
    {"110131", TpcnTpEvento::teCancComprEntregaNFe},
    {"110150", TpcnTpEvento::teAtorInteressadoNFe},
    {"610130", TpcnTpEvento::teComprEntregaCTe},
    {"610131", TpcnTpEvento::teCancComprEntregaCTe},
    {"610601", TpcnTpEvento::teCTeCancelado},
};

// An integer read from a text the way the printed descriptions need it: 0 when not a number.
int32_t InteiroOuZero(std::string_view s) {
    // Copied because strtol needs a terminating null character, which a string_view does not
    // promise.
    std::string t(s);
    char *fim = nullptr;
    // strtol sets errno on overflow but never resets it, so a value left by an earlier call would
    // be mistaken for a failure.
    errno = 0;
    const long v = std::strtol(t.c_str(), &fim, 10);
    // The whole text must be the number. strtol itself would skip leading blanks and stop quietly
    // at the first odd character, so both cases are refused here: "07" gives 7, while " 7" and
    // "7A" give 0.
    if (t.empty() || fim == t.c_str() || *fim != '\0' || errno != 0 ||
        std::isspace(static_cast<unsigned char>(t[0])))
        return 0;
    return static_cast<int32_t>(v);
}

// Case table by code: the text of the code, or "" when the code is not listed.
struct CodigoTexto {
    // The number compared in the lookup, kept apart from the text so that "1" and "01" find the
    // same row once parsed.
    int32_t codigo;
    // The complete printed text, code included; it points to a string literal, so it can be
    // returned without copying.
    const char *texto;
};
// Gives a null pointer for a code that is not in the table, which is how the callers know to build
// their own "not defined" text.
const char *TextoDoCodigo(int32_t codigo, std::span<const CodigoTexto> tabela) {
    for (const auto &c : tabela)
        if (c.codigo == codigo)
            return c.texto;
    return nullptr;
}

// Codes run from 0 to 4 and then jump to 9, so rows are found by codigo and not by position. Zero
// is a real entry here.
constexpr CodigoTexto kRestricao[] = {{0, "0-NÃO HÁ"},
                                      {1, "1-ALIENAÇÃO FIDUCIÁRIA"},
                                      {2, "2-RESERVA DE DOMICÍLIO"},
                                      {3, "3-RESERVA DE DOMÍNIO"},
                                      {4, "4-PENHOR DE VEÍCULOS"},
                                      {9, "9-OUTRAS"}};
// There is no row 0, so a colour text that InteiroOuZero cannot parse matches nothing and takes
// the fallback of VeiculosCorStr.
constexpr CodigoTexto kCor[] = {
    {1, "01-AMARELO"}, {2, "02-AZUL"},    {3, "03-BEGE"},      {4, "04-BRANCA"},
    {5, "05-CINZA"},   {6, "06-DOURADA"}, {7, "07-GRENÁ"},     {8, "08-LARANJA"},
    {9, "09-MARROM"},  {10, "10-PRATA"},  {11, "11-PRETA"},    {12, "12-ROSA"},
    {13, "13-ROXA"},   {14, "14-VERDE"},  {15, "15-VERMELHA"}, {16, "16-FANTASIA"}};
constexpr CodigoTexto kEspecie[] = {{1, "01-PASSAGEIRO"}, {2, "02-CARGA"},  {3, "03-MISTO"},
                                    {4, "04-CORRIDA"},    {5, "05-TRAÇÃO"}, {6, "06-ESPECIAL"},
                                    {7, "07-COLEÇÃO"}};
constexpr CodigoTexto kTipoVeiculo[] = {{1, "01-BICICLETA"},
                                        {2, "02-CICLOMOTOR"},
                                        {3, "03-MOTONETA"},
                                        {4, "04-MOTOCICLETA"},
                                        {5, "05-TRICICLO"},
                                        {6, "06-AUTOMÓVEL"},
                                        {7, "07-MICROONIBUS"},
                                        {8, "08-ONIBUS"},
                                        {9, "09-BONDE"},
                                        {10, "10-REBOQUE"},
                                        {11, "11-SEMI-REBOQUE"},
                                        {12, "12-CHARRETE"},
                                        {13, "13-CAMIONETA"},
                                        {14, "14-CAMINHÃO"},
                                        {15, "15-CARROÇA"},
                                        {16, "16-CARRO DE MÃO"},
                                        {17, "17-CAMINHÃO TRATOR"},
                                        {18, "18-TRATOR DE RODAS"},
                                        {19, "19-TRATOR DE ESTEIRAS"},
                                        {20, "20-TRATOR MISTO"},
                                        {21, "21-QUADRICICLO"},
                                        {22, "22-CHASSI/PLATAFORMA"},
                                        {23, "23-CAMINHONETE"},
                                        {24, "24-SIDE-CAR"},
                                        {25, "25-UTILITÁRIO"},
                                        {26, "26-MOTOR-CASA"}};
// As with the colours, 0 is left out, so an unparsable fuel text cannot be confused with a listed
// fuel.
constexpr CodigoTexto kCombustivel[] = {{1, "01-ÁLCOOL"},
                                        {2, "02-GASOLINA"},
                                        {3, "03-DIESEL"},
                                        {4, "04-GASOGÊNIO"},
                                        {5, "05-GÁS METANO"},
                                        {6, "06-ELETRICO/F INTERNA"},
                                        {7, "07-ELETRICO/F EXTERNA"},
                                        {8, "08-GASOLINA/GNC"},
                                        {9, "09-ÁLCOOL/GNC"},
                                        {10, "10-DIESEL / GNC"},
                                        {11, "11-VIDE CAMPO OBSERVAÇÃO"},
                                        {12, "12-ÁLCOOL/GNV"},
                                        {13, "13-GASOLINA/GNV"},
                                        {14, "14-DIESEL/GNV"},
                                        {15, "15-GÁS NATURAL VEICULAR"},
                                        {16, "16-ÁLCOOL/GASOLINA"},
                                        {17, "17-GASOLINA/ÁLCOOL/GNV"},
                                        {18, "18-GASOLINA/ELÉTRICO"}};

} // namespace

// From here on, the short converters only bind an enumeration to its table; a change of code
// belongs in the table, where it reaches both directions.
std::string FinNFeToStr(TpcnFinalidadeNFe t) {
    return ParaTexto(t, kFinNFe);
}
TpcnFinalidadeNFe StrToFinNFe(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kFinNFe);
}
std::string tpOPToStr(TpcnTipoOperacao t) {
    return ParaTexto(t, kTpOP);
}
TpcnTipoOperacao StrTotpOP(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kTpOP);
}
std::string condVeicToStr(TpcnCondicaoVeiculo t) {
    return ParaTexto(t, kCondVeic);
}
TpcnCondicaoVeiculo StrTocondVeic(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kCondVeic);
}
std::string tpArmaToStr(TpcnTipoArma t) {
    return ParaTexto(t, kTpArma);
}
TpcnTipoArma StrTotpArma(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kTpArma);
}
std::string indEscalaToStr(TpcnIndEscala t) {
    return ParaTexto(t, kIndEscala);
}
TpcnIndEscala StrToindEscala(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kIndEscala);
}
std::string modFreteToStr(TpcnModalidadeFrete t) {
    return ParaTexto(t, kModFrete);
}
TpcnModalidadeFrete StrTomodFrete(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kModFrete);
}
std::string AutorizacaoToStr(TAutorizacao t) {
    return ParaTexto(t, kAutorizacao);
}
TAutorizacao StrToAutorizacao(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kAutorizacao);
}
std::string IndIntermedToStr(TindIntermed t) {
    return ParaTexto(t, kIndIntermed);
}
TindIntermed StrToIndIntermed(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kIndIntermed);
}

std::string ModeloDFToStr(TpcnModeloDF t) {
    return ParaTexto(t, kModeloDF);
}
TpcnModeloDF StrToModeloDF(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kModeloDF);
}
std::string ModeloDFToPrefixo(TpcnModeloDF t) {
    // Any model other than moNFCe gets the "NFe" prefix, so a new model would fall there until it
    // is given its own case.
    return t == moNFCe ? "NFCe" : "NFe";
}

std::string VersaoDFToStr(TpcnVersaoDF t) {
    return ParaTexto(t, kVersaoDF);
}
TpcnVersaoDF StrToVersaoDF(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kVersaoDF);
}

// The switch has no default, which lets a compiler warn when a new version is left out; a value
// outside the enumeration gives 0.
double VersaoDFToDbl(TpcnVersaoDF t) {
    switch (t) {
    case ve200:
        return 2;
    case ve300:
        return 3;
    case ve310:
        return 3.1;
    case ve400:
        return 4;
    }
    return 0;
}

TpcnVersaoDF DblToVersaoDF(bool &Ok, double d) {
    Ok = true;
    if (d < 3)
        return ve200;
    // A version computed as 3.0999999... still means 3.10.
    if (d < 3.1 - 1e-9)
        return ve300;
    // Only values from about 3.1 upward reach this test, since the lower ranges have already
    // returned; the tests depend on this ascending order.
    if (d < 4)
        return ve310;
    return ve400;
}

std::string VersaoQrCodeToStr(TpcnVersaoQrCode t) {
    return ParaTexto(t, kVersaoQrCode);
}
TpcnVersaoQrCode StrToVersaoQrCode(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kVersaoQrCode);
}
double VersaoQrCodeToDbl(TpcnVersaoQrCode t) {
    switch (t) {
    case veqr100:
        return 1;
    case veqr200:
        return 2;
    // veqr000 takes this branch too, so 0 stands both for that version and for a value outside the
    // enumeration.
    default:
        return 0;
    }
}

std::string LayOutToServico(TLayOut t) {
    return ParaTexto(t, kServicos);
}
TLayOut ServicoToLayOut(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kServicos);
}

TSchemaNFe LayOutToSchema(TLayOut t) {
    for (const auto &p : kSchemas)
        if (p.layOut == t)
            return p.schema;
    // Reached only when no row matched; schErro marks the absence of a schema, so callers should
    // test for it before building a name.
    return schErro;
}

// NomeMembro depends on the hand-written name list, so the build stops if its size differs from
// the enumeration: the last member is 30, which calls for 31 names. It checks the count and not
// the order.
static_assert(base::Enumerado<TSchemaNFe>::Membros.size() == schAtorInteressadoNFe + 1);

std::string SchemaNFeToStr(TSchemaNFe t) {
    // The schema file stem is the member's name without "sch".
    const std::string_view nome = base::NomeMembro(t);
    // Drops the first three characters and keeps the case of the rest: schconsSitNFe gives
    // "consSitNFe". The length test also avoids the exception substr would throw on a name shorter
    // than three characters.
    return nome.size() > 3 ? std::string(nome.substr(3)) : "";
}

// Meant for the schemas of single events, for example schEnvCCe to "e110110"; general message
// schemas such as schconsSitNFe have no row in its table.
std::string SchemaEventoToStr(TSchemaNFe t) {
    return ParaTexto(t, kSchemaEvento);
}

base::TpcnTpEvento StrToTpEventoNFe(bool &Ok, std::string_view s) {
    return DeTexto(Ok, s, kTpEvento);
}

void RegistrarConversaoNFe() {
    // Shared by all calls, so the one made during static initialisation and later explicit ones
    // register the converter a single time, even from several threads.
    static std::once_flag registrado;
    std::call_once(registrado, [] {
        // The lambda adapts the signature: the registry passes a std::string, while the converter
        // takes a string_view.
        base::RegistrarConversorTpEvento(
            [](bool &ok, const std::string &s) { return StrToTpEventoNFe(ok, s); }, "NFe");
    });
}

namespace {
// The registration runs with the program's start, before any document is read.
const bool kRegistrado = (RegistrarConversaoNFe(), true);
} // namespace

// A listed code gives its fixed text, so 3 prints "3-RESERVA DE DOMÍNIO"; for any other code the
// number itself is put in front of the fallback words, so it can still be read on the paper.
std::string VeiculosRestricaoStr(int32_t iRestricao) {
    if (const char *t = TextoDoCodigo(iRestricao, kRestricao))
        return t;
    return std::to_string(iRestricao) + "NÃO DEFINIDO";
}

// The text is parsed only to find the row, so "4" and "04" both print "04-BRANCA". The fallback
// uses the text as received, not the parsed number, which would be 0 for letters.
std::string VeiculosCorStr(std::string_view sCor) {
    if (const char *t = TextoDoCodigo(InteiroOuZero(sCor), kCor))
        return t;
    return std::string(sCor) + "NÃO DEFINIDA";
}

std::string VeiculosCondicaoStr(TpcnCondicaoVeiculo condVeic) {
    switch (condVeic) {
    case cvAcabado:
        return "1-ACABADO";
    case cvInacabado:
        return "2-INACABADO";
    case cvSemiAcabado:
        return "3-SEMI-ACABADO";
    }
    // Reached only by a value outside the enumeration, for instance one cast from an integer; the
    // description is then blank.
    return "";
}

// The comparison is exact and case-sensitive, so "r" is not taken as "R". Unlike the other
// fallbacks, this one does not include the received text.
std::string VeiculosVinStr(std::string_view sVin) {
    if (sVin == "R")
        return "R-REMARCADO";
    if (sVin == "N")
        return "N-NORMAL";
    return "NÃO DEFINIDA";
}

std::string VeiculosEspecieStr(int32_t iEspecie) {
    if (const char *t = TextoDoCodigo(iEspecie, kEspecie))
        return t;
    return std::to_string(iEspecie) + "NÃO DEFINIDA";
}

// Takes the code already as a number, so no parsing is involved: 6 prints "06-AUTOMÓVEL", with the
// leading zero coming from the table text.
std::string VeiculosTipoStr(int32_t iTipo) {
    if (const char *t = TextoDoCodigo(iTipo, kTipoVeiculo))
        return t;
    return std::to_string(iTipo) + "NÃO DEFINIDO";
}

// Parses the text as the colour lookup does: "16" prints "16-ÁLCOOL/GASOLINA", while an unlisted
// "99" keeps its own digits in the fallback.
std::string VeiculosCombustivelStr(std::string_view sTpComb) {
    if (const char *t = TextoDoCodigo(InteiroOuZero(sTpComb), kCombustivel))
        return t;
    return std::string(sTpComb) + "NÃO DEFINIDO";
}

// The leading digit is the layout code of kTpOP and not the enumerator's value: toOutros is 3 but
// prints "0-OUTROS". Both places must agree when a code changes.
std::string VeiculosTipoOperacaoStr(TpcnTipoOperacao TtpOP) {
    switch (TtpOP) {
    case toVendaConcessionaria:
        return "1-VENDA CONCESSIONÁRIA";
    case toFaturamentoDireto:
        return "2-FAT. DIRETO CONS. FINAL";
    case toVendaDireta:
        return "3-VENDA DIRETA";
    case toOutros:
        return "0-OUTROS";
    }
    return "";
}

std::string ArmaTipoStr(TpcnTipoArma TtpArma) {
    switch (TtpArma) {
    case taUsoPermitido:
        return "0-USO PERMITIDO";
    case taUsoRestrito:
        return "1-USO RESTRITO";
    }
    return "";
}

// The enumerator is used directly as the index, so both arrays must follow the order of
// TpcnModalidadeFrete: mfSemFrete is 5 and picks the sixth text, "9 - SEM FRETE".
std::string modFreteToDesStr(TpcnModalidadeFrete t, TpcnVersaoDF versao) {
    static constexpr const char *kAte310[] = {"0 - EMITENTE",  "1 - DEST/REM",  "2 - TERCEIROS",
                                              "3 - PROP/REMT", "4 - PROP/DEST", "9 - SEM FRETE"};
    static constexpr const char *k400[] = {"0 - REMETENTE", "1 - DESTINATARIO", "2 - TERCEIROS",
                                           "3 - PROP/REMT", "4 - PROP/DEST",    "9 - SEM FRETE"};
    // Guards both arrays, which have the same six entries; a freight mode added to the enumeration
    // prints blank until both are extended.
    if (static_cast<size_t>(t) >= std::size(k400))
        return "";
    // Only ve400 uses the newer wording, and every other version the older one. The two differ in
    // the first two entries: mfContaEmitente is "0 - REMETENTE" in 4.00 and "0 - EMITENTE" before.
    return versao == ve400 ? k400[t] : kAte310[t];
}

} // namespace zv::nfe
