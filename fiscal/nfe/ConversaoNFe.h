/*
 * Gives the enumerations plain consecutive values from 0 and leaves the official codes to the
 * conversion functions, so a value must not be written to XML or stored as if it were the code.
 * Reading functions report through Ok and still return a usable member, which means callers have
 * to look at Ok to notice an unknown text. The order of members is significant for some types,
 * because names and freight descriptions are looked up by value. The namespace is closed halfway
 * so that TSchemaNFe's name list can be specialised in zv::base right after the enumeration.
 */
#pragma once

// Enumerations of the NF-e family and their conversions to layout codes, service and schema
// names, version numbers and printable descriptions. The enumerations shared by every fiscal
// document live in fiscal/base.

#include "fiscal/nfe/Tipos.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zv::nfe {

enum TpcnFinalidadeNFe : uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao };

// Identifies a web-service operation; LayOutToServico and LayOutToSchema derive the service name
// and the message schema from it. A new member needs a row in both tables.
enum TLayOut : uint8_t {
    LayNfeRecepcao,
    LayNfeRetRecepcao,
    LayNfeCancelamento,
    LayNfeInutilizacao,
    LayNfeConsulta,
    LayNfeStatusServico,
    LayNfeCadastro,
    // This and the next two are separate operations that share the service name RecepcaoEvento and
    // the schema schenvEvento.
    LayNFeCCe,
    LayNFeEvento,
    LayNFeEventoAN,
    LayNFeConsNFeDest,
    LayNFeDownloadNFe,
    LayNfeAutorizacao,
    LayNfeRetAutorizacao,
    LayAdministrarCSCNFCe,
    LayDistDFeInt,
    LayNFCeEPEC
};

// The identifiers are data here: SchemaNFeToStr derives the schema's file stem from them, so
// renaming a member together with its entry in Membros changes the stem.
enum TSchemaNFe : uint8_t {
    // The answer of LayOutToSchema when it finds nothing. As value 0, it is also what a
    // zero-initialised variable holds.
    schErro,
    schNfe,
    schcancNFe,
    schInutNFe,
    schEnvCCe,
    schEnvEventoCancNFe,
    schEnvConfRecebto,
    schEnvEPEC,
    schconsReciNFe,
    schconsSitNFe,
    schconsStatServ,
    schconsCad,
    schenvEvento,
    schconsNFeDest,
    schdownloadNFe,
    schretEnviNFe,
    schadmCscNFCe,
    schdistDFeInt,
    scheventoEPEC,
    schCancSubst,
    schPedProrrog1,
    schPedProrrog2,
    schCanPedProrrog1,
    schCanPedProrrog2,
    schManifDestConfirmacao,
    schManifDestCiencia,
    schManifDestDesconhecimento,
    schManifDestOperNaoRealizada,
    schCompEntrega,
    schCancCompEntrega,
    // The compile-time size check uses this member as the last one; when adding another after it,
    // extend Membros and move the check to the new last member.
    schAtorInteressadoNFe
};

} // namespace zv::nfe

// Written outside zv::nfe because a template can only be specialised from a namespace that
// encloses its own. It must also come before the first use of the names of TSchemaNFe.
template <> struct zv::base::Enumerado<zv::nfe::TSchemaNFe> {
    static constexpr std::string_view Nome{"TSchemaNFe"};
    // The position in the list is the enumerator's value, so the ninth index holds "schconsSitNFe"
    // just as schconsSitNFe equals 9. Two swapped entries would still compile and yield the wrong
    // schema name, so keep both lists in the same order.
    static constexpr std::array<std::string_view, 31> Membros{"schErro",
                                                              "schNfe",
                                                              "schcancNFe",
                                                              "schInutNFe",
                                                              "schEnvCCe",
                                                              "schEnvEventoCancNFe",
                                                              "schEnvConfRecebto",
                                                              "schEnvEPEC",
                                                              "schconsReciNFe",
                                                              "schconsSitNFe",
                                                              "schconsStatServ",
                                                              "schconsCad",
                                                              "schenvEvento",
                                                              "schconsNFeDest",
                                                              "schdownloadNFe",
                                                              "schretEnviNFe",
                                                              "schadmCscNFCe",
                                                              "schdistDFeInt",
                                                              "scheventoEPEC",
                                                              "schCancSubst",
                                                              "schPedProrrog1",
                                                              "schPedProrrog2",
                                                              "schCanPedProrrog1",
                                                              "schCanPedProrrog2",
                                                              "schManifDestConfirmacao",
                                                              "schManifDestCiencia",
                                                              "schManifDestDesconhecimento",
                                                              "schManifDestOperNaoRealizada",
                                                              "schCompEntrega",
                                                              "schCancCompEntrega",
                                                              "schAtorInteressadoNFe"};
};

namespace zv::nfe {

enum TStatusFscNFe : uint8_t {
    stIdle,
    stNFeStatusServico,
    stNFeRecepcao,
    stNFeRetRecepcao,
    stNFeConsulta,
    stNFeCancelamento,
    stNFeInutilizacao,
    stNFeRecibo,
    stNFeCadastro,
    stNFeEmail,
    stNFeCCe,
    stNFeEvento,
    stConsNFeDest,
    stDownloadNFe,
    stAdmCSCNFCe,
    stDistDFeInt,
    stEnvioWebService
};

// Written as "55" and "65"; an unknown model text is read as moNFe, with Ok false.
enum TpcnModeloDF : uint8_t { moNFe, moNFCe };
// Ordered from oldest to newest, with values unrelated to the version number: ve310 is 2, and
// VersaoDFToDbl turns it into 3.1.
enum TpcnVersaoDF : uint8_t { ve200, ve300, ve310, ve400 };
enum TpcnVersaoQrCode : uint8_t { veqr000, veqr100, veqr200 };
// Declared in the row order of its code table and not by code: toOutros is 3 here although its
// layout code is "0".
enum TpcnTipoOperacao : uint8_t { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
enum TpcnCondicaoVeiculo : uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };
enum TpcnTipoArma : uint8_t { taUsoPermitido, taUsoRestrito };
enum TpcnIndEscala : uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };
// modFreteToDesStr indexes its texts with these values, so a member inserted in the middle would
// shift every description after it.
enum TpcnModalidadeFrete : uint8_t {
    mfContaEmitente,
    mfContaDestinatario,
    mfContaTerceiros,
    mfProprioRemetente,
    mfProprioDestinatario,
    mfSemFrete
};
enum TpcnInformacoesDePagamento : uint8_t { eipNunca, eipAdicionais, eipQuadro };
// An unlisted code is read as taNaoPermite, so permission is never assumed from a text that was
// not understood.
enum TAutorizacao : uint8_t { taNaoPermite, taPermite };
enum TindIntermed : uint8_t { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };

// Layout codes of the item and document groups. The StrTo side compares without regard to case;
// an unknown text gives the table's first member with Ok false.
std::string FinNFeToStr(TpcnFinalidadeNFe t);
TpcnFinalidadeNFe StrToFinNFe(bool &Ok, std::string_view s);
std::string tpOPToStr(TpcnTipoOperacao t);
TpcnTipoOperacao StrTotpOP(bool &Ok, std::string_view s);
std::string condVeicToStr(TpcnCondicaoVeiculo t);
TpcnCondicaoVeiculo StrTocondVeic(bool &Ok, std::string_view s);
std::string tpArmaToStr(TpcnTipoArma t);
TpcnTipoArma StrTotpArma(bool &Ok, std::string_view s);
std::string indEscalaToStr(TpcnIndEscala t);
TpcnIndEscala StrToindEscala(bool &Ok, std::string_view s);
std::string modFreteToStr(TpcnModalidadeFrete t);
TpcnModalidadeFrete StrTomodFrete(bool &Ok, std::string_view s);
std::string AutorizacaoToStr(TAutorizacao t);
TAutorizacao StrToAutorizacao(bool &Ok, std::string_view s);
std::string IndIntermedToStr(TindIntermed t);
TindIntermed StrToIndIntermed(bool &Ok, std::string_view s);

// Model, version and QR-code version.
std::string ModeloDFToStr(TpcnModeloDF t);
TpcnModeloDF StrToModeloDF(bool &Ok, std::string_view s);
std::string ModeloDFToPrefixo(TpcnModeloDF t);
std::string VersaoDFToStr(TpcnVersaoDF t);
TpcnVersaoDF StrToVersaoDF(bool &Ok, std::string_view s);
double VersaoDFToDbl(TpcnVersaoDF t);
// Never rejects a number: Ok comes back true for any input, so a caller that needs an exact
// version must compare it itself.
TpcnVersaoDF DblToVersaoDF(bool &Ok, double d);
std::string VersaoQrCodeToStr(TpcnVersaoQrCode t);
TpcnVersaoQrCode StrToVersaoQrCode(bool &Ok, std::string_view s);
double VersaoQrCodeToDbl(TpcnVersaoQrCode t);

// Services and schemas.
std::string LayOutToServico(TLayOut t);
// Not a full inverse of LayOutToServico: a caller that needs to know which kind of event layout is
// meant has to keep the layout itself.
TLayOut ServicoToLayOut(bool &Ok, std::string_view s);
TSchemaNFe LayOutToSchema(TLayOut t);
// Returns the bare stem, without folder, version or extension.
std::string SchemaNFeToStr(TSchemaNFe t);
std::string SchemaEventoToStr(TSchemaNFe t);

// Event codes of the NF-e; registered with the shared event-type registry under "NFe".
base::TpcnTpEvento StrToTpEventoNFe(bool &Ok, std::string_view s);
// Registers StrToTpEventoNFe once; safe to call any number of times. Runs at program start.
void RegistrarConversaoNFe();

// Descriptions for printed documents.
std::string VeiculosRestricaoStr(int32_t iRestricao);
// Accepts the code with or without a leading zero.
std::string VeiculosCorStr(std::string_view sCor);
std::string VeiculosCondicaoStr(TpcnCondicaoVeiculo condVeic);
std::string VeiculosVinStr(std::string_view sVin);
std::string VeiculosEspecieStr(int32_t iEspecie);
std::string VeiculosTipoStr(int32_t iTipo);
std::string VeiculosCombustivelStr(std::string_view sTpComb);
std::string VeiculosTipoOperacaoStr(TpcnTipoOperacao TtpOP);
std::string ArmaTipoStr(TpcnTipoArma TtpArma);
// The version matters only for the wording; the printed digit of a mode is the same in all
// versions.
std::string modFreteToDesStr(TpcnModalidadeFrete t, TpcnVersaoDF versao);

} // namespace zv::nfe
