/*
 * Gives the coded fields of the fiscal layouts and some print and writer settings their own
 * one-byte types, and ties each type to a compile-time table of its names. NomeMembro turns a
 * value into an index and reads Enumerado<E>::Membros, so the enumeration and its table must list
 * the same members in the same order. A type without a specialization of Enumerado does not
 * compile there. The ordinal is not the code written in a document: some lists match the layout's
 * digits, others start one lower, skip codes or run in another order. The enumerations are
 * unscoped, so member names share the namespace and must be unique across all the lists.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zv::base {

// Coded fields of the fiscal layouts. Every enumeration is one unsigned byte and a member's ordinal is
// its position in the list: ordinals are stored in settings and passed between layers, so members are
// never reordered, removed or inserted in the middle.

// Name and member names of an enumeration, in declaration order.
template <typename E> struct Enumerado;

// Name of a member, empty for a value outside the members.
template <typename E> constexpr std::string_view NomeMembro(E valor) {
    // One unsigned comparison covers the whole range. ipOutras is 2, below the 4 names of its
    // table, so Membros[2] is returned; 255 against the 28 card brands fails the test and gives an
    // empty view instead of reading past the array. The views point at string literals, so they
    // stay valid for the whole run.
    const auto i = static_cast<std::size_t>(valor);
    return i < Enumerado<E>::Membros.size() ? Enumerado<E>::Membros[i] : std::string_view{};
}

// indPag: payment indicator.
enum TpcnIndicadorPagamento : std::uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };
// Pattern that the later specializations repeat. The array size is written by hand: too many names
// do not compile, while too few leave empty views at the end. When a member is appended, raise the
// size and add its name in the same position, or NomeMembro returns an empty text for it.
template <> struct Enumerado<TpcnIndicadorPagamento> {
    static constexpr std::string_view Nome{"TpcnIndicadorPagamento"};
    // ipNenhum is the last ordinal, 3, and not 0. A zero-filled field therefore reads as ipVista,
    // so the absence of an indicator has to be set explicitly.
    static constexpr std::array<std::string_view, 4> Membros{"ipVista", "ipPrazo", "ipOutras", "ipNenhum"};
};

// tpImp: print format of the DANFE.
enum TpcnTipoImpressao : std::uint8_t {
    // In this list the ordinals agree with the tpImp digits of the layout, from 0 for tiSemGeracao
    // to 5 for tiMsgEletronica. Do not take that as a rule for the other lists.
    tiSemGeracao,
    tiRetrato,
    tiPaisagem,
    tiSimplificado,
    tiNFCe,
    tiMsgEletronica
};
// The ti prefix also appears in TpcnTipoIntermedio and TtpIntegra, so it does not tell which type
// a member belongs to.
template <> struct Enumerado<TpcnTipoImpressao> {
    static constexpr std::string_view Nome{"TpcnTipoImpressao"};
    static constexpr std::array<std::string_view, 6> Membros{
        "tiSemGeracao", "tiRetrato", "tiPaisagem", "tiSimplificado", "tiNFCe", "tiMsgEletronica"};
};

// tpEmis: emission type.
enum TpcnTipoEmissao : std::uint8_t {
    // Ordinals run from 0 to 8 while the tpEmis codes run from 1 to 9. GerarChaveAcesso takes the
    // emission type as a plain int, and an unscoped member converts to int without a cast, so the
    // caller has to pass the code: 9 for teOffLine, not its ordinal 8.
    teNormal,
    teContingencia,
    teSCAN,
    teDPEC,
    teFSDA,
    teSVCAN,
    teSVCRS,
    teSVCSP,
    teOffLine
};
// The te prefix is shared with the event types in TpcnTpEvento. teDPEC belongs here; teEPEC and
// teEPECNFe are events.
template <> struct Enumerado<TpcnTipoEmissao> {
    static constexpr std::string_view Nome{"TpcnTipoEmissao"};
    static constexpr std::array<std::string_view, 9> Membros{"teNormal", "teContingencia", "teSCAN",
                                                             "teDPEC",   "teFSDA",         "teSVCAN",
                                                             "teSVCRS",  "teSVCSP",        "teOffLine"};
};

// tpAmb: production or homologation environment.
enum TpcnTipoAmbiente : std::uint8_t { taProducao, taHomologacao };
// The tpAmb codes are 1 and 2 but the ordinals are 0 and 1. Writing an ordinal as the code would
// turn homologation, ordinal 1, into production, so the value has to be converted and not cast.
template <> struct Enumerado<TpcnTipoAmbiente> {
    static constexpr std::string_view Nome{"TpcnTipoAmbiente"};
    static constexpr std::array<std::string_view, 2> Membros{"taProducao", "taHomologacao"};
};

// procEmi: emission process.
enum TpcnProcessoEmissao : std::uint8_t {
    // The ordinals agree with the procEmi digits, 0 to 3. A zero-filled field means the taxpayer's
    // own application.
    peAplicativoContribuinte,
    peAvulsaFisco,
    peAvulsaContribuinte,
    peContribuinteAplicativoFisco
};
template <> struct Enumerado<TpcnProcessoEmissao> {
    static constexpr std::string_view Nome{"TpcnProcessoEmissao"};
    static constexpr std::array<std::string_view, 4> Membros{
        "peAplicativoContribuinte", "peAvulsaFisco", "peAvulsaContribuinte", "peContribuinteAplicativoFisco"};
};

// orig of ICMS: origin of the goods.
enum TpcnOrigemMercadoria : std::uint8_t {
    // The first nine ordinals, 0 to 8, agree with the orig digit of the layout. Two of the names
    // differ only in the 40% limit: Superior40 is 3 and InferiorIgual40 is 5.
    oeNacional,
    oeEstrangeiraImportacaoDireta,
    oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40,
    oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40,
    oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar,
    oeNacionalConteudoImportacaoSuperior70,
    // Holds position 9, which keeps oeVazio at 10.
    oeReservadoParaUsoFuturo,
    // Stands for no origin given. It is the last member and not the first, so a zero-filled field
    // reads as oeNacional instead.
    oeVazio
};
// The array starts with oeNacional at index 0 and ends with oeVazio at 10, which makes 11 names
// although the origin digits named here stop at 8.
template <> struct Enumerado<TpcnOrigemMercadoria> {
    static constexpr std::string_view Nome{"TpcnOrigemMercadoria"};
    static constexpr std::array<std::string_view, 11> Membros{"oeNacional",
                                                              "oeEstrangeiraImportacaoDireta",
                                                              "oeEstrangeiraAdquiridaBrasil",
                                                              "oeNacionalConteudoImportacaoSuperior40",
                                                              "oeNacionalProcessosBasicos",
                                                              "oeNacionalConteudoImportacaoInferiorIgual40",
                                                              "oeEstrangeiraImportacaoDiretaSemSimilar",
                                                              "oeEstrangeiraAdquiridaBrasilSemSimilar",
                                                              "oeNacionalConteudoImportacaoSuperior70",
                                                              "oeReservadoParaUsoFuturo",
                                                              "oeVazio"};
};

// CSOSN of ICMS (Simples Nacional).
enum TpcnCSOSNIcms : std::uint8_t {
    // The empty value comes first, so here a zero-filled field does mean that no CSOSN is set,
    // unlike oeVazio of the origin list.
    csosnVazio,
    // The number in a name is the CSOSN, not the ordinal: csosn101 is 1, csosn201 is 4 and
    // csosn900 is 10. Converting a member to int does not give the code.
    csosn101,
    csosn102,
    csosn103,
    csosn201,
    csosn202,
    csosn203,
    csosn300,
    csosn400,
    csosn500,
    csosn900
};
// NomeMembro(csosn500) reads index 9 and returns "csosn500", the member name with its prefix and
// not the bare code.
template <> struct Enumerado<TpcnCSOSNIcms> {
    static constexpr std::string_view Nome{"TpcnCSOSNIcms"};
    static constexpr std::array<std::string_view, 11> Membros{
        "csosnVazio", "csosn101", "csosn102", "csosn103", "csosn201", "csosn202",
        "csosn203",   "csosn300", "csosn400", "csosn500", "csosn900"};
};

// modBC: how the ICMS base is determined.
enum TpcnDeterminacaoBaseIcms : std::uint8_t {
    // Ordinals 0 to 3 agree with the modBC digits, from added-value margin to operation value.
    dbiMargemValorAgregado,
    dbiPauta,
    dbiPrecoTabelado,
    dbiValorOperacao,
    // Value 4, for no method chosen. It has to be assigned, since a zero-filled field reads as
    // dbiMargemValorAgregado.
    dbiNenhum
};
template <> struct Enumerado<TpcnDeterminacaoBaseIcms> {
    static constexpr std::string_view Nome{"TpcnDeterminacaoBaseIcms"};
    static constexpr std::array<std::string_view, 5> Membros{
        "dbiMargemValorAgregado", "dbiPauta", "dbiPrecoTabelado", "dbiValorOperacao", "dbiNenhum"};
};

// modBCST: how the ICMS ST base is determined.
enum TpcnDeterminacaoBaseIcmsST : std::uint8_t {
    // The order differs from the list for the normal base: the table price is 0 here and 2 there,
    // and the margin is 4 here and 0 there. An ordinal must not be carried from one type to the
    // other.
    dbisPrecoTabelado,
    dbisListaNegativa,
    dbisListaPositiva,
    dbisListaNeutra,
    dbisMargemValorAgregado,
    dbisPauta,
    // Appended at 6, after the base methods that also exist as lists, margin and fixed value. This
    // type has no member for "none", so a zero-filled field reads as dbisPrecoTabelado.
    dbisValordaOperacao
};
template <> struct Enumerado<TpcnDeterminacaoBaseIcmsST> {
    static constexpr std::string_view Nome{"TpcnDeterminacaoBaseIcmsST"};
    static constexpr std::array<std::string_view, 7> Membros{
        "dbisPrecoTabelado",       "dbisListaNegativa", "dbisListaPositiva",  "dbisListaNeutra",
        "dbisMargemValorAgregado", "dbisPauta",         "dbisValordaOperacao"};
};

// motDesICMS: reason of the ICMS relief.
enum TpcnMotivoDesoneracaoICMS : std::uint8_t {
    // Codes start at 1, so up to mdiOrgaoFomento a code is the ordinal plus one: mdiTaxi is
    // ordinal 0 and code 1, mdiOutros is 8 and code 9.
    mdiTaxi,
    mdiDeficienteFisico,
    mdiProdutorAgropecuario,
    mdiFrotistaLocadora,
    mdiDiplomaticoConsular,
    mdiAmazoniaLivreComercio,
    mdiSuframa,
    mdiVendaOrgaosPublicos,
    mdiOutros,
    mdiDeficienteCondutor,
    mdiDeficienteNaoCondutor,
    mdiOrgaoFomento,
    // Here the sequence of codes breaks: this member is ordinal 12 and code 16, and the next one
    // is ordinal 13 and code 90. Adding one to the ordinal no longer works.
    mdiOlimpiadaRio2016,
    mdiSolicitadoFisco
};
// The 14 names follow the ordinals, not the codes, so a motDesICMS code must not be used as an
// index: 16 and 90 lie outside the array.
template <> struct Enumerado<TpcnMotivoDesoneracaoICMS> {
    static constexpr std::string_view Nome{"TpcnMotivoDesoneracaoICMS"};
    static constexpr std::array<std::string_view, 14> Membros{"mdiTaxi",
                                                              "mdiDeficienteFisico",
                                                              "mdiProdutorAgropecuario",
                                                              "mdiFrotistaLocadora",
                                                              "mdiDiplomaticoConsular",
                                                              "mdiAmazoniaLivreComercio",
                                                              "mdiSuframa",
                                                              "mdiVendaOrgaosPublicos",
                                                              "mdiOutros",
                                                              "mdiDeficienteCondutor",
                                                              "mdiDeficienteNaoCondutor",
                                                              "mdiOrgaoFomento",
                                                              "mdiOlimpiadaRio2016",
                                                              "mdiSolicitadoFisco"};
};

// CST of IPI.
enum TpcnCstIpi : std::uint8_t {
    // The list is not in numeric order. ipi00, ipi49, ipi50 and ipi99 take 0 to 3, and the other
    // codes follow from 4. Comparing two members with < says nothing about their CST numbers.
    ipi00,
    ipi49,
    ipi50,
    ipi99,
    // Ordinal 4, although the CST is 01. The entry codes 01 to 05 end at ordinal 8, and the exit
    // codes 51 to 55 take 9 to 13.
    ipi01,
    ipi02,
    ipi03,
    ipi04,
    ipi05,
    ipi51,
    ipi52,
    ipi53,
    ipi54,
    ipi55
};
// The names repeat the unusual order of the enumeration. Sorting this array would make NomeMembro
// return the wrong name: index 1 has to stay "ipi49".
template <> struct Enumerado<TpcnCstIpi> {
    static constexpr std::string_view Nome{"TpcnCstIpi"};
    static constexpr std::array<std::string_view, 14> Membros{"ipi00", "ipi49", "ipi50", "ipi99", "ipi01",
                                                              "ipi02", "ipi03", "ipi04", "ipi05", "ipi51",
                                                              "ipi52", "ipi53", "ipi54", "ipi55"};
};

// CST of PIS.
enum TpcnCstPis : std::uint8_t {
    // In numeric order but with gaps. pis01 to pis09 take 0 to 8, so even at the start the ordinal
    // is one below the CST.
    pis01,
    pis02,
    pis03,
    pis04,
    pis05,
    pis06,
    pis07,
    pis08,
    pis09,
    // The first gap: CST 49 directly follows 09 and has ordinal 9, so from here on the distance
    // between ordinal and code changes with each gap.
    pis49,
    pis50,
    pis51,
    pis52,
    pis53,
    pis54,
    pis55,
    pis56,
    // CST 60 is ordinal 17, right after pis56 at 16. The other jumps are from 67 to 70 and from 75
    // to 98.
    pis60,
    pis61,
    pis62,
    pis63,
    pis64,
    pis65,
    pis66,
    pis67,
    pis70,
    pis71,
    pis72,
    pis73,
    pis74,
    pis75,
    pis98,
    pis99
};
// There are 33 names for codes that reach 99. pis99 is the last, at index 32, so a CST number
// cannot serve as an index.
template <> struct Enumerado<TpcnCstPis> {
    static constexpr std::string_view Nome{"TpcnCstPis"};
    static constexpr std::array<std::string_view, 33> Membros{
        "pis01", "pis02", "pis03", "pis04", "pis05", "pis06", "pis07", "pis08", "pis09", "pis49", "pis50",
        "pis51", "pis52", "pis53", "pis54", "pis55", "pis56", "pis60", "pis61", "pis62", "pis63", "pis64",
        "pis65", "pis66", "pis67", "pis70", "pis71", "pis72", "pis73", "pis74", "pis75", "pis98", "pis99"};
};

// CST of COFINS.
enum TpcnCstCofins : std::uint8_t {
    // Same codes in the same order as the PIS list, so the ordinals agree: pis50 and cof50 are
    // both 10. They remain separate types, and assigning one to the other needs a cast. Keep both
    // lists aligned when a code is appended.
    cof01,
    cof02,
    cof03,
    cof04,
    cof05,
    cof06,
    cof07,
    cof08,
    cof09,
    cof49,
    cof50,
    cof51,
    cof52,
    cof53,
    cof54,
    cof55,
    cof56,
    cof60,
    cof61,
    cof62,
    cof63,
    cof64,
    cof65,
    cof66,
    cof67,
    cof70,
    cof71,
    cof72,
    cof73,
    cof74,
    cof75,
    cof98,
    cof99
};
// Differs from the PIS table only in the prefix. A name read from one table is not found in the
// other, even where the CST is the same.
template <> struct Enumerado<TpcnCstCofins> {
    static constexpr std::string_view Nome{"TpcnCstCofins"};
    static constexpr std::array<std::string_view, 33> Membros{
        "cof01", "cof02", "cof03", "cof04", "cof05", "cof06", "cof07", "cof08", "cof09", "cof49", "cof50",
        "cof51", "cof52", "cof53", "cof54", "cof55", "cof56", "cof60", "cof61", "cof62", "cof63", "cof64",
        "cof65", "cof66", "cof67", "cof70", "cof71", "cof72", "cof73", "cof74", "cof75", "cof98", "cof99"};
};

// indProc: origin of a referenced process.
enum TpcnIndicadorProcesso : std::uint8_t {
    // Shares the ip prefix with the payment indicator: ipOutros belongs here and ipOutras there,
    // one letter apart. Mixing them still compiles where an int is expected.
    ipSEFAZ,
    ipJusticaFederal,
    ipJusticaEstadual,
    ipSecexRFB,
    // Ordinal 4 but code 9 in the layout. The four members before it have ordinals equal to their
    // codes, 0 to 3.
    ipOutros
};
template <> struct Enumerado<TpcnIndicadorProcesso> {
    static constexpr std::string_view Nome{"TpcnIndicadorProcesso"};
    static constexpr std::array<std::string_view, 5> Membros{"ipSEFAZ", "ipJusticaFederal",
                                                             "ipJusticaEstadual", "ipSecexRFB", "ipOutros"};
};

// CRT of the issuer.
enum TpcnCRT : std::uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
// The CRT codes start at 1, so crtSimplesNacional is ordinal 0 and code 1, and crtRegimeNormal is
// ordinal 2 and code 3.
template <> struct Enumerado<TpcnCRT> {
    static constexpr std::string_view Nome{"TpcnCRT"};
    static constexpr std::array<std::string_view, 3> Membros{"crtSimplesNacional", "crtSimplesExcessoReceita",
                                                             "crtRegimeNormal"};
};

// indTot: whether the item adds to the note total.
enum TpcnIndicadorTotal : std::uint8_t { itSomaTotalNFe, itNaoSomaTotalNFe };
// The order is the reverse of the layout: an item that adds to the total has ordinal 0 but indTot
// 1, and one that does not has ordinal 1 but indTot 0. A plain cast would invert the meaning.
template <> struct Enumerado<TpcnIndicadorTotal> {
    static constexpr std::string_view Nome{"TpcnIndicadorTotal"};
    static constexpr std::array<std::string_view, 2> Membros{"itSomaTotalNFe", "itNaoSomaTotalNFe"};
};

// Model of a referenced fiscal-printer coupon.
enum TpcnECFModRef : std::uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
// The first member means that no model is given, so a zero-filled field is empty. The codes in the
// names, such as 2B, are text and have no numeric relation to the ordinals.
template <> struct Enumerado<TpcnECFModRef> {
    static constexpr std::string_view Nome{"TpcnECFModRef"};
    static constexpr std::array<std::string_view, 4> Membros{"ECFModRefVazio", "ECFModRef2B", "ECFModRef2C",
                                                             "ECFModRef2D"};
};

// cSitTrib of ISSQN.
enum TpcnISSQNcSitTrib : std::uint8_t {
    // Ordinal 0 is the empty value. The layout uses letters for the others, N, R, S and I, so the
    // numeric ordinal never equals the written code.
    ISSQNcSitTribVazio,
    ISSQNcSitTribNORMAL,
    ISSQNcSitTribRETIDA,
    ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA
};
// The names mix a long prefix with capitals. Comparisons by name have to keep that spelling
// exactly.
template <> struct Enumerado<TpcnISSQNcSitTrib> {
    static constexpr std::string_view Nome{"TpcnISSQNcSitTrib"};
    static constexpr std::array<std::string_view, 5> Membros{"ISSQNcSitTribVazio", "ISSQNcSitTribNORMAL",
                                                             "ISSQNcSitTribRETIDA", "ISSQNcSitTribSUBSTITUTA",
                                                             "ISSQNcSitTribISENTA"};
};

// idDest: destination of the operation.
enum TpcnDestinoOperacao : std::uint8_t { doInterna, doInterestadual, doExterior };
// idDest starts at 1, so doInterna is ordinal 0 and code 1, and doExterior is ordinal 2 and code
// 3.
template <> struct Enumerado<TpcnDestinoOperacao> {
    static constexpr std::string_view Nome{"TpcnDestinoOperacao"};
    static constexpr std::array<std::string_view, 3> Membros{"doInterna", "doInterestadual", "doExterior"};
};

// indFinal: final consumer indicator.
enum TpcnConsumidorFinal : std::uint8_t { cfNao, cfConsumidorFinal };
// Here ordinal and code agree, 0 for no and 1 for final consumer. Other yes/no types in this
// header put yes first, so the position of "no" cannot be assumed.
template <> struct Enumerado<TpcnConsumidorFinal> {
    static constexpr std::string_view Nome{"TpcnConsumidorFinal"};
    static constexpr std::array<std::string_view, 2> Membros{"cfNao", "cfConsumidorFinal"};
};

// indPres: presence of the buyer.
enum TpcnPresencaComprador : std::uint8_t {
    // Ordinals 0 to 5 agree with the indPres digits. pcNao is the zero value: presence does not
    // apply to the operation.
    pcNao,
    pcPresencial,
    pcInternet,
    pcTeleatendimento,
    pcEntregaDomicilio,
    pcPresencialForaEstabelecimento,
    // Ordinal 6 but code 9. A cast that works for the six members before it gives the wrong digit
    // here.
    pcOutros
};
template <> struct Enumerado<TpcnPresencaComprador> {
    static constexpr std::string_view Nome{"TpcnPresencaComprador"};
    static constexpr std::array<std::string_view, 7> Membros{"pcNao",
                                                             "pcPresencial",
                                                             "pcInternet",
                                                             "pcTeleatendimento",
                                                             "pcEntregaDomicilio",
                                                             "pcPresencialForaEstabelecimento",
                                                             "pcOutros"};
};

// tPag of NF-e payments.
enum TpcnFormaPagamento : std::uint8_t {
    // The first five ordinals are one below their codes: fpDinheiro is 0 and code 01,
    // fpCreditoLoja is 4 and code 05.
    fpDinheiro,
    fpCheque,
    fpCartaoCredito,
    fpCartaoDebito,
    fpCreditoLoja,
    // The codes jump to 10 here, while the ordinal goes on at 5. From this member to
    // fpProgramaFidelidade, ordinal 14 and code 19, the distance is five.
    fpValeAlimentacao,
    fpValeRefeicao,
    fpValePresente,
    fpValeCombustivel,
    fpDuplicataMercantil,
    fpBoletoBancario,
    fpDepositoBancario,
    fpPagamentoInstantaneo,
    fpTransfBancario,
    fpProgramaFidelidade,
    // The tail has its own codes: fpSemPagamento is ordinal 15 and code 90, fpRegimeEspecial is 16
    // and 98, and fpOutro is 17 and 99.
    fpSemPagamento,
    fpRegimeEspecial,
    fpOutro
};
// The list resembles TpcnCodigoMP but has 18 names against 16: fpDuplicataMercantil and
// fpRegimeEspecial have no counterpart there.
template <> struct Enumerado<TpcnFormaPagamento> {
    static constexpr std::string_view Nome{"TpcnFormaPagamento"};
    static constexpr std::array<std::string_view, 18> Membros{"fpDinheiro",
                                                              "fpCheque",
                                                              "fpCartaoCredito",
                                                              "fpCartaoDebito",
                                                              "fpCreditoLoja",
                                                              "fpValeAlimentacao",
                                                              "fpValeRefeicao",
                                                              "fpValePresente",
                                                              "fpValeCombustivel",
                                                              "fpDuplicataMercantil",
                                                              "fpBoletoBancario",
                                                              "fpDepositoBancario",
                                                              "fpPagamentoInstantaneo",
                                                              "fpTransfBancario",
                                                              "fpProgramaFidelidade",
                                                              "fpSemPagamento",
                                                              "fpRegimeEspecial",
                                                              "fpOutro"};
};

// tBand: card brand. Also holds 255 (kSemBandeiraCartao), which is no member: no brand.
enum TpcnBandeiraCartao : std::uint8_t {
    // Zero is a real brand, so a zero-filled field says Visa. Where no card was used, the field
    // has to be set to kSemBandeiraCartao.
    bcVisa,
    bcMasterCard,
    bcAmericanExpress,
    bcSorocred,
    bcDinersClub,
    bcElo,
    bcHipercard,
    bcAura,
    bcCabal,
    bcAlelo,
    bcBanesCard,
    bcCalCard,
    bcCredz,
    bcDiscover,
    bcGoodCard,
    bcGreenCard,
    bcHiper,
    bcJcB,
    bcMais,
    bcMaxVan,
    bcPolicard,
    bcRedeCompras,
    bcSodexo,
    bcValeCard,
    bcVerocheque,
    bcVR,
    bcTicket,
    // Highest real member, ordinal 27 and code 99. It means a brand outside the list, which is not
    // the same as no brand.
    bcOutros
};
// The 28 names cover ordinals 0 to 27 only. For kSemBandeiraCartao, NomeMembro gives an empty
// text, so code that stores names has to expect one.
template <> struct Enumerado<TpcnBandeiraCartao> {
    static constexpr std::string_view Nome{"TpcnBandeiraCartao"};
    static constexpr std::array<std::string_view, 28> Membros{
        "bcVisa",       "bcMasterCard", "bcAmericanExpress", "bcSorocred",    "bcDinersClub", "bcElo",
        "bcHipercard",  "bcAura",       "bcCabal",           "bcAlelo",       "bcBanesCard",  "bcCalCard",
        "bcCredz",      "bcDiscover",   "bcGoodCard",        "bcGreenCard",   "bcHiper",      "bcJcB",
        "bcMais",       "bcMaxVan",     "bcPolicard",        "bcRedeCompras", "bcSodexo",     "bcValeCard",
        "bcVerocheque", "bcVR",         "bcTicket",          "bcOutros"};
};
// The fixed one-byte base type is what makes 255 a legal value of the enumeration without a member
// for it. It lies as far as possible from the last ordinal, which leaves room to append brands. A
// switch or a table indexed by brand has to deal with it separately.
inline constexpr TpcnBandeiraCartao kSemBandeiraCartao{255};

// cRegTrib of the CF-e issuer.
enum TpcnRegTrib : std::uint8_t { RTSimplesNacional, RTRegimeNormal };
// Has two members where the NF-e type TpcnCRT has three, so the normal regime is 1 here and 2
// there. Convert by meaning and not by ordinal.
template <> struct Enumerado<TpcnRegTrib> {
    static constexpr std::string_view Nome{"TpcnRegTrib"};
    static constexpr std::array<std::string_view, 2> Membros{"RTSimplesNacional", "RTRegimeNormal"};
};

// cRegTribISSQN: special ISSQN regime.
enum TpcnRegTribISSQN : std::uint8_t {
    // The codes start at 1, so the six regimes with ordinals 0 to 5 have codes 1 to 6.
    RTISSMicroempresaMunicipal,
    RTISSEstimativa,
    RTISSSociedadeProfissionais,
    RTISSCooperativa,
    RTISSMEI,
    RTISSMEEPP,
    // Ordinal 6, for no special regime. A zero-filled field does not mean this; it reads as
    // RTISSMicroempresaMunicipal.
    RTISSNenhum
};
template <> struct Enumerado<TpcnRegTribISSQN> {
    static constexpr std::string_view Nome{"TpcnRegTribISSQN"};
    static constexpr std::array<std::string_view, 7> Membros{"RTISSMicroempresaMunicipal",
                                                             "RTISSEstimativa",
                                                             "RTISSSociedadeProfissionais",
                                                             "RTISSCooperativa",
                                                             "RTISSMEI",
                                                             "RTISSMEEPP",
                                                             "RTISSNenhum"};
};

// indRatISSQN: ISSQN apportionment.
enum TpcnindRatISSQN : std::uint8_t { irSim, irNao };
// Yes comes first, so irSim is 0 and irNao is 1. Used as a condition, the value is reversed: irSim
// converts to false. Compare with the member by name.
template <> struct Enumerado<TpcnindRatISSQN> {
    static constexpr std::string_view Nome{"TpcnindRatISSQN"};
    static constexpr std::array<std::string_view, 2> Membros{"irSim", "irNao"};
};

// indRegra of CF-e items: rounding or truncation.
enum TpcnindRegra : std::uint8_t { irArredondamento, irTruncamento };
// Shares the ir prefix with the apportionment type above, and both have two members. A zero-filled
// field means rounding. The layout writes letters, A and T, so the ordinal is not the text.
template <> struct Enumerado<TpcnindRegra> {
    static constexpr std::string_view Nome{"TpcnindRegra"};
    static constexpr std::array<std::string_view, 2> Membros{"irArredondamento", "irTruncamento"};
};

// cMP of CF-e payments.
enum TpcnCodigoMP : std::uint8_t {
    // Up to mpValeCombustivel, ordinal 8, the members line up with TpcnFormaPagamento, fpDinheiro
    // with mpDinheiro and so on.
    mpDinheiro,
    mpCheque,
    mpCartaodeCredito,
    mpCartaodeDebito,
    mpCreditoLoja,
    mpValeAlimentacao,
    mpValeRefeicao,
    mpValePresente,
    mpValeCombustivel,
    // The two payment lists part here: ordinal 9 is the bank slip in this type but
    // fpDuplicataMercantil in the NF-e type, where the slip is 10. Copying ordinals between NF-e
    // and CF-e payments would shift the following forms by one.
    mpBoletoBancario,
    mpDepositoBancario,
    mpPagamentoInstantaneo,
    mpTransfBancario,
    mpProgramaFidelidade,
    mpSemPagamento,
    // Ordinal 15, while fpOutro is 17, because the NF-e list has two more forms before it.
    mpOutros
};
template <> struct Enumerado<TpcnCodigoMP> {
    static constexpr std::string_view Nome{"TpcnCodigoMP"};
    static constexpr std::array<std::string_view, 16> Membros{"mpDinheiro",         "mpCheque",
                                                              "mpCartaodeCredito",  "mpCartaodeDebito",
                                                              "mpCreditoLoja",      "mpValeAlimentacao",
                                                              "mpValeRefeicao",     "mpValePresente",
                                                              "mpValeCombustivel",  "mpBoletoBancario",
                                                              "mpDepositoBancario", "mpPagamentoInstantaneo",
                                                              "mpTransfBancario",   "mpProgramaFidelidade",
                                                              "mpSemPagamento",     "mpOutros"};
};

// indIEDest: state registration of the recipient.
enum TpcnindIEDest : std::uint8_t { inContribuinte, inIsento, inNaoContribuinte };
// Ordinals 0 and 1 have codes 1 and 2, but inNaoContribuinte is ordinal 2 and code 9. A
// zero-filled field declares the recipient a taxpayer, so the type has no neutral value.
template <> struct Enumerado<TpcnindIEDest> {
    static constexpr std::string_view Nome{"TpcnindIEDest"};
    static constexpr std::array<std::string_view, 3> Membros{"inContribuinte", "inIsento",
                                                             "inNaoContribuinte"};
};

// tpViaTransp: transport of an import.
enum TpcnTipoViaTransp : std::uint8_t {
    // Codes run from 1 to 13 without gaps, so each is the ordinal plus one: tvMaritima is 0 and
    // code 1, tvPorReboque is 12 and code 13.
    tvMaritima,
    tvFluvial,
    tvLacustre,
    tvAerea,
    tvPostal,
    tvFerroviaria,
    tvRodoviaria,
    tvConduto,
    tvMeiosProprios,
    tvEntradaSaidaFicta,
    tvCourier,
    tvEmMaos,
    tvPorReboque
};
// With 13 names, index 12 is the last. Using a tpViaTransp code directly as an index would return
// the name of the next transport.
template <> struct Enumerado<TpcnTipoViaTransp> {
    static constexpr std::string_view Nome{"TpcnTipoViaTransp"};
    static constexpr std::array<std::string_view, 13> Membros{
        "tvMaritima",    "tvFluvial",    "tvLacustre",  "tvAerea",         "tvPostal",
        "tvFerroviaria", "tvRodoviaria", "tvConduto",   "tvMeiosProprios", "tvEntradaSaidaFicta",
        "tvCourier",     "tvEmMaos",     "tvPorReboque"};
};

// tpIntermedio: form of an import.
enum TpcnTipoIntermedio : std::uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };
// Codes 1 to 3 for ordinals 0 to 2. A zero-filled field means an import on the company's own
// account.
template <> struct Enumerado<TpcnTipoIntermedio> {
    static constexpr std::string_view Nome{"TpcnTipoIntermedio"};
    static constexpr std::array<std::string_view, 3> Membros{"tiContaPropria", "tiContaOrdem", "tiEncomenda"};
};

// indISS: ISS liability.
enum TpcnindISS : std::uint8_t {
    // Codes start at 1, so iiExigivel is ordinal 0 and code 1, and iiExigSuspProcessoAdm is
    // ordinal 6 and code 7.
    iiExigivel,
    iiNaoIncidencia,
    iiIsencao,
    iiExportacao,
    iiImunidade,
    iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm
};
// The ii prefix is shared with TpcnindIncentivo. iiSim and iiNao are not answers about ISS
// liability, and being unscoped they can still be compared with these members as integers.
template <> struct Enumerado<TpcnindISS> {
    static constexpr std::string_view Nome{"TpcnindISS"};
    static constexpr std::array<std::string_view, 7> Membros{
        "iiExigivel",           "iiNaoIncidencia", "iiIsencao",
        "iiExportacao",         "iiImunidade",     "iiExigSuspDecisaoJudicial",
        "iiExigSuspProcessoAdm"};
};

// indIncentivo (NF-e) and indIncFisc (CF-e): tax incentive.
enum TpcnindIncentivo : std::uint8_t { iiSim, iiNao };
// Yes is ordinal 0 and no is ordinal 1, while the layout writes 1 and 2. The digit 1 thus means
// yes in a document but no as an ordinal. A zero-filled field claims the incentive.
template <> struct Enumerado<TpcnindIncentivo> {
    static constexpr std::string_view Nome{"TpcnindIncentivo"};
    static constexpr std::array<std::string_view, 2> Membros{"iiSim", "iiNao"};
};

// tpAutor of events.
enum TpcnTipoAutor : std::uint8_t {
    // Ordinals 0 to 2 have codes 1 to 3.
    taEmpresaEmitente,
    taEmpresaDestinataria,
    taEmpresa,
    // The codes skip 4: taFisco is ordinal 3 and code 5, taRFB is 4 and 6, and taOutros is 5 and
    // 9.
    taFisco,
    taRFB,
    taOutros
};
// The ta prefix also belongs to TpcnTipoAmbiente and TpcnTagAssinatura, so a name starting with it
// has to be looked up in the table of the right type.
template <> struct Enumerado<TpcnTipoAutor> {
    static constexpr std::string_view Nome{"TpcnTipoAutor"};
    static constexpr std::array<std::string_view, 6> Membros{
        "taEmpresaEmitente", "taEmpresaDestinataria", "taEmpresa", "taFisco", "taRFB", "taOutros"};
};

// indOp of the CSC administration.
enum TpcnIndOperacao : std::uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
// Codes 1 to 3 for ordinals 0 to 2. Zero is the query, the one operation of the three that changes
// nothing, so a zero-filled field neither creates nor revokes a code.
template <> struct Enumerado<TpcnIndOperacao> {
    static constexpr std::string_view Nome{"TpcnIndOperacao"};
    static constexpr std::array<std::string_view, 3> Membros{"ioConsultaCSC", "ioNovoCSC", "ioRevogaCSC"};
};

// Situation of a document in a distribution answer.
enum TSituacaoDFe : std::uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };
// Zero is snAutorizado, so a field that was never filled looks like an authorized document. Code
// that reads an answer has to assign the situation before it is used.
template <> struct Enumerado<TSituacaoDFe> {
    static constexpr std::string_view Nome{"TSituacaoDFe"};
    static constexpr std::array<std::string_view, 4> Membros{"snAutorizado", "snDenegado", "snCancelado",
                                                             "snEncerrado"};
};

// modal of a transport document.
enum TpcteModal : std::uint8_t {
    // The modal codes are two-digit texts from 01 to 06, so mdRodoviario is ordinal 0 and code 01.
    // Both the offset and the leading zero have to come from a conversion.
    mdRodoviario,
    mdAereo,
    mdAquaviario,
    mdFerroviario,
    mdDutoviario,
    mdMultimodal
};
template <> struct Enumerado<TpcteModal> {
    static constexpr std::string_view Nome{"TpcteModal"};
    static constexpr std::array<std::string_view, 6> Membros{"mdRodoviario",  "mdAereo",      "mdAquaviario",
                                                             "mdFerroviario", "mdDutoviario", "mdMultimodal"};
};

// tpIntegra of card payments.
enum TtpIntegra : std::uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
// The empty value comes first, which makes the other ordinals equal to the tpIntegra codes, 1 and
// 2. Zero then means that the tag has no value to write.
template <> struct Enumerado<TtpIntegra> {
    static constexpr std::string_view Nome{"TtpIntegra"};
    static constexpr std::array<std::string_view, 3> Membros{"tiNaoInformado", "tiPagIntegrado",
                                                             "tiPagNaoIntegrado"};
};

// tpNF: entry or exit note.
enum TpcnTipoNFe : std::uint8_t { tnEntrada, tnSaida };
// Ordinals agree with tpNF, 0 for entry and 1 for exit. A zero-filled field is an entry note, so
// an exit note needs an explicit value.
template <> struct Enumerado<TpcnTipoNFe> {
    static constexpr std::string_view Nome{"TpcnTipoNFe"};
    static constexpr std::array<std::string_view, 2> Membros{"tnEntrada", "tnSaida"};
};

// indSomaPISST: whether PIS ST adds to the total.
enum TIndSomaPISST : std::uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
// The leading "none" moves the others up by one: ispPISSTNaoCompoe is ordinal 1 and code 0,
// ispPISSTCompoe is ordinal 2 and code 1. Casting would turn "does not add" into "adds".
template <> struct Enumerado<TIndSomaPISST> {
    static constexpr std::string_view Nome{"TIndSomaPISST"};
    static constexpr std::array<std::string_view, 3> Membros{"ispNenhum", "ispPISSTNaoCompoe",
                                                             "ispPISSTCompoe"};
};

// indSomaCOFINSST: whether COFINS ST adds to the total.
enum TIndSomaCOFINSST : std::uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };
// Has the same shape and the same shift as the PIS ST type: ordinal 1 stands for code 0 and
// ordinal 2 for code 1. Keep the two lists parallel.
template <> struct Enumerado<TIndSomaCOFINSST> {
    static constexpr std::string_view Nome{"TIndSomaCOFINSST"};
    static constexpr std::array<std::string_view, 3> Membros{"iscNenhum", "iscCOFINSSTNaoCompoe",
                                                             "iscCOFINSSTCompoe"};
};

// CST of ICMS. Its to-text and from-text converters use different pair tables.
enum TpcnCSTIcms : std::uint8_t {
    // The plain codes come first in numeric order, but the ordinal is not the CST: cst10 is 1,
    // cst60 is 9 and cst90 is 13.
    cst00,
    cst10,
    cst20,
    cst30,
    cst40,
    cst41,
    cst45,
    cst50,
    cst51,
    cst60,
    cst70,
    cst80,
    cst81,
    cst90,
    // From here on the names mark special groups that reuse a CST number: cstPart10 and cst10 both
    // carry 10 in their names, as do cstPart90 and cst90 with 90. The number alone cannot tell the
    // members of such a pair apart.
    cstPart10,
    cstPart90,
    cstRep41,
    // The empty value is ordinal 17, in the middle of the list. A zero-filled field means cst00, a
    // valid CST, so the absence of one has to be assigned.
    cstVazio,
    cstICMSOutraUF,
    cstICMSSN,
    // Ordinal 20, apart from cstRep41 at 16, which it resembles. It stands last because inserting
    // it beside the other would have renumbered stored values.
    cstRep60
};
// All 21 names are distinct even where the CST number repeats, so a stored name identifies a
// member without the doubt that a bare CST leaves.
template <> struct Enumerado<TpcnCSTIcms> {
    static constexpr std::string_view Nome{"TpcnCSTIcms"};
    static constexpr std::array<std::string_view, 21> Membros{
        "cst00",     "cst10",     "cst20",    "cst30",    "cst40",          "cst41",     "cst45",
        "cst50",     "cst51",     "cst60",    "cst70",    "cst80",          "cst81",     "cst90",
        "cstPart10", "cstPart90", "cstRep41", "cstVazio", "cstICMSOutraUF", "cstICMSSN", "cstRep60"};
};

// Form of the DANFE's decimal-places setting: a count of decimals or a mask.
enum TDetFormato : std::uint8_t { tdetInteger, tdetMascara };
// The zero value selects a count of decimals, so a mask takes effect only where tdetMascara is
// chosen explicitly.
template <> struct Enumerado<TDetFormato> {
    static constexpr std::string_view Nome{"TDetFormato"};
    static constexpr std::array<std::string_view, 2> Membros{"tdetInteger", "tdetMascara"};
};

// Output format of the XML field writer.
enum TpcnFormatoGravacao : std::uint8_t { fgXML, fgTXT };
// XML is the zero value and thus what a zero-filled setting selects.
template <> struct Enumerado<TpcnFormatoGravacao> {
    static constexpr std::string_view Nome{"TpcnFormatoGravacao"};
    static constexpr std::array<std::string_view, 2> Membros{"fgXML", "fgTXT"};
};

// When a writer emits the signature group.
enum TpcnTagAssinatura : std::uint8_t { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
// The two conditional members are opposites: one depends on a signature being present, the other
// on its absence. Zero is taSempre, so a zero-filled setting emits the group without a condition.
template <> struct Enumerado<TpcnTagAssinatura> {
    static constexpr std::string_view Nome{"TpcnTagAssinatura"};
    static constexpr std::array<std::string_view, 4> Membros{"taSempre", "taNunca", "taSomenteSeAssinada",
                                                             "taSomenteParaNaoAssinada"};
};

// Basis of the approximate-tax percentage on the DANFE.
enum TpcnPercentualTributos : std::uint8_t { ptValorProdutos, ptValorNF, ptPersonalizado };
// Only the first two members name a basis found in the note, its products or its total;
// ptPersonalizado is 2 and stands outside both.
template <> struct Enumerado<TpcnPercentualTributos> {
    static constexpr std::string_view Nome{"TpcnPercentualTributos"};
    static constexpr std::array<std::string_view, 3> Membros{"ptValorProdutos", "ptValorNF",
                                                             "ptPersonalizado"};
};

// Position of the receipt stub on the DANFE.
enum TPosRecibo : std::uint8_t { prCabecalho, prRodape, prEsquerda };
// Three positions, with the header as the zero value. Where the stub goes is kept apart from how
// it looks, which is TPosReciboLayout; the pr and prl prefixes differ by one letter.
template <> struct Enumerado<TPosRecibo> {
    static constexpr std::string_view Nome{"TPosRecibo"};
    static constexpr std::array<std::string_view, 3> Membros{"prCabecalho", "prRodape", "prEsquerda"};
};

// Layout of the receipt stub.
enum TPosReciboLayout : std::uint8_t { prlPadrao, prlBarra };
// Two members, so ordinal 1 is valid for both stub types but means prlBarra here and prRodape in
// TPosRecibo. Do not exchange stored ordinals between the two settings.
template <> struct Enumerado<TPosReciboLayout> {
    static constexpr std::string_view Nome{"TPosReciboLayout"};
    static constexpr std::array<std::string_view, 2> Membros{"prlPadrao", "prlBarra"};
};

// When item discounts and surcharges print on the DANFE.
enum TpcnImprimeDescAcrescItem : std::uint8_t { idaiSempre, idaiNunca, idaiComValor };
// Zero prints in all cases; idaiComValor, at 2, makes printing depend on the amount. Never is in
// the middle, at 1, so the ordinals are no scale from less to more.
template <> struct Enumerado<TpcnImprimeDescAcrescItem> {
    static constexpr std::string_view Nome{"TpcnImprimeDescAcrescItem"};
    static constexpr std::array<std::string_view, 3> Membros{"idaiSempre", "idaiNunca", "idaiComValor"};
};

// ISS withheld indicator of an item's ISSQN group (indISSRet).
enum TpcnindISSRet : std::uint8_t { iirSim, iirNao };
// As in the other types with yes first, iirSim is 0 and converts to false. indISSRet writes 1 for
// yes and 2 for no, one above the ordinal. A zero-filled field says the tax was withheld.
template <> struct Enumerado<TpcnindISSRet> {
    static constexpr std::string_view Nome{"TpcnindISSRet"};
    static constexpr std::array<std::string_view, 2> Membros{"iirSim", "iirNao"};
};

// Which unit, quantity and price the DANFE prints.
enum TImprimirUnidQtdeValor : std::uint8_t { iuComercial, iuTributavel, iuComercialETributavel };
// These are alternatives and not bit flags: both units together is its own member, 2, and not the
// result of combining 0 and 1. Test it by name.
template <> struct Enumerado<TImprimirUnidQtdeValor> {
    static constexpr std::string_view Nome{"TImprimirUnidQtdeValor"};
    static constexpr std::array<std::string_view, 3> Membros{"iuComercial", "iuTributavel",
                                                             "iuComercialETributavel"};
};

// When an optional tag is forced.
enum TForcarGeracaoTag : std::uint8_t { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };
// The two middle members depend on the environment, production at 1 and homologation at 2, in the
// order of TpcnTipoAmbiente but one higher. Zero forces nothing.
template <> struct Enumerado<TForcarGeracaoTag> {
    static constexpr std::string_view Nome{"TForcarGeracaoTag"};
    static constexpr std::array<std::string_view, 4> Membros{"fgtNunca", "fgtSomenteProducao",
                                                             "fgtSomenteHomologacao", "fgtSempre"};
};

// Schema of a document in a distribution answer (read by name).
enum TSchemaDFe : std::uint8_t {
    // The names matter more than the ordinals here, since the schema is matched by name. Changing
    // the spelling or the capitals of a member would break that match. After the prefix sch, res
    // and proc separate the summary from the full processed document.
    schresNFe,
    schresEvento,
    schprocNFe,
    schprocEventoNFe,
    schresCTe,
    schprocCTe,
    schprocCTeOS,
    schprocEventoCTe,
    schresMDFe,
    schprocMDFe,
    schprocEventoMDFe,
    schresBPe,
    schprocBPe,
    schprocEventoBPe,
    schprocGTVe
};
// Names are grouped by document family, NF-e, CT-e, MDF-e, BP-e and GTV-e. schresEvento, at index
// 1, is the one event summary; the other event entries are of the proc kind.
template <> struct Enumerado<TSchemaDFe> {
    static constexpr std::string_view Nome{"TSchemaDFe"};
    static constexpr std::array<std::string_view, 15> Membros{
        "schresNFe",         "schresEvento", "schprocNFe",       "schprocEventoNFe", "schresCTe",
        "schprocCTe",        "schprocCTeOS", "schprocEventoCTe", "schresMDFe",       "schprocMDFe",
        "schprocEventoMDFe", "schresBPe",    "schprocBPe",       "schprocEventoBPe", "schprocGTVe"};
};

// Event types of the fiscal documents; the code of each is in TabelaCodigosEvento.
enum TpcnTpEvento : std::uint8_t {
    // Zero is the value for an event that has no type of its own, so a zero-filled field does not
    // pass for a real event.
    teNaoMapeado,
    teCCe,
    teCancelamento,
    teManifDestConfirmacao,
    teManifDestCiencia,
    teManifDestDesconhecimento,
    teManifDestOperNaoRealizada,
    teEncerramento,
    // General form at ordinal 8; the NF-e has its own member, teEPECNFe, at 13. They are separate
    // events and have to be handled separately in a switch.
    teEPEC,
    teInclusaoCondutor,
    teMultiModal,
    teRegistroPassagem,
    teRegistroPassagemBRId,
    teEPECNFe,
    teRegistroCTe,
    teRegistroPassagemNFeCancelado,
    teRegistroPassagemNFeRFID,
    teCTeCancelado,
    teMDFeCancelado,
    teVistoriaSuframa,
    // Eight members in a regular pattern start here: two requests, their two cancellations, then
    // the tax office's answers to both, ordinals 20 to 27. PP stands with the requests and CPP
    // with the cancellations.
    tePedProrrog1,
    tePedProrrog2,
    teCanPedProrrog1,
    teCanPedProrrog2,
    teEventoFiscoPP1,
    teEventoFiscoPP2,
    teEventoFiscoCPP1,
    teEventoFiscoCPP2,
    teRegistroPassagemNFe,
    teConfInternalizacao,
    teCTeAutorizado,
    // Ordinal 31; a second member with the same stem, teMDFeAutorizado2, follows at 34. The
    // cancelled event is split the same way, 18 and 36. The suffix is the only difference in the
    // names, so check which of the two is meant.
    teMDFeAutorizado,
    tePrestDesacordo,
    teGTV,
    teMDFeAutorizado2,
    teNaoEmbarque,
    teMDFeCancelado2,
    teMDFeAutorizadoComCTe,
    teRegPasNfeProMDFe,
    teRegPasNfeProMDFeCte,
    teRegPasAutMDFeComCte,
    teCancelamentoMDFeAutComCTe,
    teAverbacaoExportacao,
    teAutCteComplementar,
    teCancCteComplementar,
    teCTeSubstituicao,
    teCTeAnulacao,
    teLiberacaoEPEC,
    // Ordinal 48, not to be confused with teLiberacaoPrazoCancelado at 60. The names differ only
    // in the ending.
    teLiberacaoPrazoCanc,
    teAutorizadoRedespacho,
    // This name and teautorizadoServMultimodal have a small a after the prefix, unlike their
    // neighbours. The spelling is repeated in Membros, and a case-sensitive search has to use it.
    teautorizadoRedespIntermed,
    teAutorizadoSubcontratacao,
    teautorizadoServMultimodal,
    teCancSubst,
    teAlteracaoPoltrona,
    // Proof of delivery exists three times: without a suffix at 55, for the NF-e at 64 and for the
    // CT-e at 67. Each is directly followed by its cancellation.
    teComprEntrega,
    teCancComprEntrega,
    teInclusaoDFe,
    teAutorizadoSubstituicao,
    teAutorizadoAjuste,
    teLiberacaoPrazoCancelado,
    tePagamentoOperacao,
    teExcessoBagagem,
    teEncerramentoFisco,
    teComprEntregaNFe,
    teCancComprEntregaNFe,
    teAtorInteressadoNFe,
    teComprEntregaCTe,
    // Last ordinal, 68. A new event goes after this line, with its name at the end of Membros and
    // the size raised from 69 to 70; its code also needs an entry in TabelaCodigosEvento.
    teCancComprEntregaCTe
};
// The longest table of the header, where a slip in order is hardest to see. A swapped pair still
// compiles and only shows as a wrong name, so compare positions when editing: index 31 has to be
// "teMDFeAutorizado" and index 68 "teCancComprEntregaCTe".
template <> struct Enumerado<TpcnTpEvento> {
    static constexpr std::string_view Nome{"TpcnTpEvento"};
    static constexpr std::array<std::string_view, 69> Membros{"teNaoMapeado",
                                                              "teCCe",
                                                              "teCancelamento",
                                                              "teManifDestConfirmacao",
                                                              "teManifDestCiencia",
                                                              "teManifDestDesconhecimento",
                                                              "teManifDestOperNaoRealizada",
                                                              "teEncerramento",
                                                              "teEPEC",
                                                              "teInclusaoCondutor",
                                                              "teMultiModal",
                                                              "teRegistroPassagem",
                                                              "teRegistroPassagemBRId",
                                                              "teEPECNFe",
                                                              "teRegistroCTe",
                                                              "teRegistroPassagemNFeCancelado",
                                                              "teRegistroPassagemNFeRFID",
                                                              "teCTeCancelado",
                                                              "teMDFeCancelado",
                                                              "teVistoriaSuframa",
                                                              "tePedProrrog1",
                                                              "tePedProrrog2",
                                                              "teCanPedProrrog1",
                                                              "teCanPedProrrog2",
                                                              "teEventoFiscoPP1",
                                                              "teEventoFiscoPP2",
                                                              "teEventoFiscoCPP1",
                                                              "teEventoFiscoCPP2",
                                                              "teRegistroPassagemNFe",
                                                              "teConfInternalizacao",
                                                              "teCTeAutorizado",
                                                              "teMDFeAutorizado",
                                                              "tePrestDesacordo",
                                                              "teGTV",
                                                              "teMDFeAutorizado2",
                                                              "teNaoEmbarque",
                                                              "teMDFeCancelado2",
                                                              "teMDFeAutorizadoComCTe",
                                                              "teRegPasNfeProMDFe",
                                                              "teRegPasNfeProMDFeCte",
                                                              "teRegPasAutMDFeComCte",
                                                              "teCancelamentoMDFeAutComCTe",
                                                              "teAverbacaoExportacao",
                                                              "teAutCteComplementar",
                                                              "teCancCteComplementar",
                                                              "teCTeSubstituicao",
                                                              "teCTeAnulacao",
                                                              "teLiberacaoEPEC",
                                                              "teLiberacaoPrazoCanc",
                                                              "teAutorizadoRedespacho",
                                                              "teautorizadoRedespIntermed",
                                                              "teAutorizadoSubcontratacao",
                                                              "teautorizadoServMultimodal",
                                                              "teCancSubst",
                                                              "teAlteracaoPoltrona",
                                                              "teComprEntrega",
                                                              "teCancComprEntrega",
                                                              "teInclusaoDFe",
                                                              "teAutorizadoSubstituicao",
                                                              "teAutorizadoAjuste",
                                                              "teLiberacaoPrazoCancelado",
                                                              "tePagamentoOperacao",
                                                              "teExcessoBagagem",
                                                              "teEncerramentoFisco",
                                                              "teComprEntregaNFe",
                                                              "teCancComprEntregaNFe",
                                                              "teAtorInteressadoNFe",
                                                              "teComprEntregaCTe",
                                                              "teCancComprEntregaCTe"};
};

} // namespace zv::base
