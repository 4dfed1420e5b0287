/*
 * Checks the conversions between the NF-e enums and their codes, version numbers, service names,
 * schema names and printed descriptions. Most text-to-enum functions here report success through
 * an ok flag and still return a fallback member for unknown input, so the tests look at the flag
 * together with the value. IdaEVolta covers the regular enums by a round trip, and tables of cases
 * pin down particular texts, limits and out-of-range values. The event lookup through the common
 * registry needs RegistrarConversaoNFe to be called first.
 */
#include "fiscal/nfe/ConversaoNFe.h"

#include <gtest/gtest.h>

#include <string>

using namespace zv::nfe;

namespace {

// Every member converts to its code and back; an unknown code gives the fallback with Ok false.
template <class E, class ToStr, class StrTo>
void IdaEVolta(const char *nome, int membros, ToStr toStr, StrTo strTo, E fallback) {
    SCOPED_TRACE(nome);
    // The index is cast straight to the enum, so members must be numbered from 0 without gaps.
    // With 4, the values 0 to 3 are tried. Two members sharing a code would fail here, since the
    // text can lead back to just one of them.
    for (int i = 0; i < membros; ++i) {
        const E m = static_cast<E>(i);
        const std::string texto = toStr(m);
        SCOPED_TRACE(texto);
        // Starts false so that strTo has to set it; below, it starts true so that the unknown code
        // has to clear it.
        bool ok = false;
        EXPECT_EQ(strTo(ok, texto), m);
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    EXPECT_EQ(strTo(ok, "zz"), fallback);
    EXPECT_FALSE(ok);
}

} // namespace

// The member counts are written by hand. A member appended to one of these enums goes untested
// until its number here is raised.
TEST(ConversaoNFe, CodigosDeLeiauteIdaEVolta) {
    IdaEVolta("FinNFe", 4, FinNFeToStr, StrToFinNFe, fnNormal);
    IdaEVolta("tpOP", 4, tpOPToStr, StrTotpOP, toVendaConcessionaria);
    IdaEVolta("condVeic", 3, condVeicToStr, StrTocondVeic, cvAcabado);
    IdaEVolta("tpArma", 2, tpArmaToStr, StrTotpArma, taUsoPermitido);
    // The fallback is ieRelevante and not the blank member ieNenhum, because an empty text is
    // itself a valid code for ieNenhum.
    IdaEVolta("indEscala", 3, indEscalaToStr, StrToindEscala, ieRelevante);
    IdaEVolta("modFrete", 6, modFreteToStr, StrTomodFrete, mfContaEmitente);
    IdaEVolta("Autorizacao", 2, AutorizacaoToStr, StrToAutorizacao, taNaoPermite);
    // Here the fallback is also the member for the empty code, so only ok separates an unknown
    // text from a blank one.
    IdaEVolta("IndIntermed", 3, IndIntermedToStr, StrToIndIntermed, iiSemOperacao);
    IdaEVolta("ModeloDF", 2, ModeloDFToStr, StrToModeloDF, moNFe);
    IdaEVolta("VersaoDF", 4, VersaoDFToStr, StrToVersaoDF, ve200);
    IdaEVolta("VersaoQrCode", 3, VersaoQrCodeToStr, StrToVersaoQrCode, veqr000);
}

TEST(ConversaoNFe, CodigosEscolhidos) {
    struct Case {
        std::string obtido, esperado;
    };
    // Includes values outside the enums, which each function answers in its own way:
    // ModeloDFToPrefixo falls back to "NFe" for 7, while FinNFeToStr returns an empty text for 9.
    const Case cases[] = {
        {FinNFeToStr(fnDevolucao), "4"},
        {tpOPToStr(toOutros), "0"},
        {indEscalaToStr(ieNenhum), ""},
        {indEscalaToStr(ieNaoRelevante), "N"},
        {modFreteToStr(mfSemFrete), "9"},
        {IndIntermedToStr(iiSemOperacao), ""},
        {IndIntermedToStr(iiOperacaoComIntermediador), "1"},
        {ModeloDFToStr(moNFCe), "65"},
        {ModeloDFToPrefixo(moNFCe), "NFCe"},
        {ModeloDFToPrefixo(moNFe), "NFe"},
        {ModeloDFToPrefixo(static_cast<TpcnModeloDF>(7)), "NFe"},
        {VersaoDFToStr(ve310), "3.10"},
        {VersaoQrCodeToStr(veqr200), "2"},
        {FinNFeToStr(static_cast<TpcnFinalidadeNFe>(9)), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.obtido, c.esperado);

    // Texts are compared without regard to case; the empty code is a valid code.
    bool ok = false;
    EXPECT_EQ(StrToindEscala(ok, "s"), ieRelevante);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToindEscala(ok, ""), ieNenhum);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToIndIntermed(ok, ""), iiSemOperacao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToModeloDF(ok, "65"), moNFCe);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToModeloDF(ok, "59"), moNFe);
    EXPECT_FALSE(ok);
    // Ignoring case does not extend to blanks: the leading space makes a known code unknown.
    EXPECT_EQ(StrToModeloDF(ok, " 65"), moNFe);
    EXPECT_FALSE(ok);
}

TEST(ConversaoNFe, Versoes) {
    struct Case {
        double versao;
        TpcnVersaoDF esperada;
    };
    // Each version covers a range up to the next one: below 3 gives ve200, from 3 ve300, from 3.1
    // ve310, from 4 ve400. The comparison has a small tolerance: 3.0999999999999 is 1e-13 short of
    // 3.1 and counts as 3.1, while 3.09 stays ve300. Negative and large numbers also map to a
    // version, so ok is true throughout.
    const Case cases[] = {{-1, ve200},   {0, ve200},     {1, ve200},
                          {2.5, ve200},  {2.999, ve200}, {3, ve300},
                          {3.09, ve300}, {3.1, ve310},   {3.0999999999999, ve310},
                          {3.99, ve310}, {4, ve400},     {4.01, ve400},
                          {10, ve400}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.versao);
        bool ok = false;
        EXPECT_EQ(DblToVersaoDF(ok, c.versao), c.esperada);
        EXPECT_TRUE(ok);
    }
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve310), 3.1);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve400), 4);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(static_cast<TpcnVersaoDF>(9)), 0);
    // Each version's number must land in its own range again; 3.1, for instance, must not slip
    // down to ve300.
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        EXPECT_EQ(DblToVersaoDF(ok, VersaoDFToDbl(static_cast<TpcnVersaoDF>(i))), i);
    }
    EXPECT_DOUBLE_EQ(VersaoQrCodeToDbl(veqr000), 0);
    EXPECT_DOUBLE_EQ(VersaoQrCodeToDbl(veqr100), 1);
    EXPECT_DOUBLE_EQ(VersaoQrCodeToDbl(veqr200), 2);
}

TEST(ConversaoNFe, ServicosESchemas) {
    EXPECT_EQ(LayOutToServico(LayNFeCCe), "RecepcaoEvento");
    EXPECT_EQ(LayOutToServico(LayNfeConsulta), "NfeConsultaProtocolo");
    EXPECT_EQ(LayOutToServico(LayNFCeEPEC), "EventoEPEC");
    bool ok = false;
    // Three layouts share the event service: the last one wins on the way back.
    EXPECT_EQ(ServicoToLayOut(ok, "RecepcaoEvento"), LayNFeEventoAN);
    EXPECT_TRUE(ok);
    // The service name is matched without regard to case.
    EXPECT_EQ(ServicoToLayOut(ok, "nfestatusservico"), LayNfeStatusServico);
    EXPECT_TRUE(ok);
    // The start of a known name is not enough. The whole text must match, otherwise LayNfeRecepcao
    // comes back with ok false.
    EXPECT_EQ(ServicoToLayOut(ok, "NfeStatus"), LayNfeRecepcao);
    EXPECT_FALSE(ok);
    // LayNFCeEPEC is the upper limit, so a layout declared after it would not be visited.
    for (int i = 0; i <= LayNFCeEPEC; ++i) {
        const auto l = static_cast<TLayOut>(i);
        // These two share their service name with LayNFeEventoAN, which is what the name converts
        // back to, so a round trip cannot return them. Skipping them also leaves their schema out
        // of the schErro check.
        if (l == LayNFeCCe || l == LayNFeEvento)
            continue;
        EXPECT_EQ(ServicoToLayOut(ok, LayOutToServico(l)), l);
        EXPECT_TRUE(ok);
        EXPECT_NE(LayOutToSchema(l), schErro) << i;
    }

    EXPECT_EQ(LayOutToSchema(LayNfeAutorizacao), schNfe);
    EXPECT_EQ(LayOutToSchema(LayNfeRetAutorizacao), schretEnviNFe);
    EXPECT_EQ(LayOutToSchema(LayNFeEventoAN), schenvEvento);
    EXPECT_EQ(LayOutToSchema(static_cast<TLayOut>(40)), schErro);
    // The text is the member's name without the leading "sch", with its case kept.
    EXPECT_EQ(SchemaNFeToStr(schconsStatServ), "consStatServ");
    EXPECT_EQ(SchemaNFeToStr(schNfe), "Nfe");
    EXPECT_EQ(SchemaNFeToStr(schAtorInteressadoNFe), "AtorInteressadoNFe");
    // For an event schema the text is "e" followed by the event code, so cancellation, 110111,
    // becomes "e110111". A schema that is not an event gives an empty text.
    EXPECT_EQ(SchemaEventoToStr(schcancNFe), "e110111");
    EXPECT_EQ(SchemaEventoToStr(schAtorInteressadoNFe), "e110150");
    EXPECT_EQ(SchemaEventoToStr(schNfe), "");
}

TEST(ConversaoNFe, CodigosDeEvento) {
    using zv::base::TpcnTpEvento;
    struct Case {
        const char *codigo;
        TpcnTpEvento tipo;
        bool ok;
    };
    // "-99999" is the proper code of teNaoMapeado and sets ok to true. An unknown or empty text
    // returns the same member with ok false, so callers must read ok to tell them apart.
    const Case cases[] = {
        {"110111", TpcnTpEvento::teCancelamento, true},
        {"110110", TpcnTpEvento::teCCe, true},
        {"210240", TpcnTpEvento::teManifDestOperNaoRealizada, true},
        {"610601", TpcnTpEvento::teCTeCancelado, true},
        {"110150", TpcnTpEvento::teAtorInteressadoNFe, true},
        {"-99999", TpcnTpEvento::teNaoMapeado, true},
        {"123456", TpcnTpEvento::teNaoMapeado, false},
        {"", TpcnTpEvento::teNaoMapeado, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codigo);
        // Starts as the opposite of what is expected, so the function has to write the flag in
        // both outcomes.
        bool ok = !c.ok;
        EXPECT_EQ(StrToTpEventoNFe(ok, c.codigo), c.tipo);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(ConversaoNFe, EventosDaNFePeloRegistroComum) {
    RegistrarConversaoNFe();
    // The second call shows that registering again is harmless: the lookups below must still work.
    RegistrarConversaoNFe();
    bool ok = false;
    EXPECT_EQ(zv::base::TextoParaTpEventoDFe(ok, "110111", "NFe"), zv::base::teCancelamento);
    EXPECT_TRUE(ok);
    EXPECT_EQ(zv::base::TextoParaTpEventoDFe(ok, "110110", "nfe"), zv::base::teCCe);
    EXPECT_TRUE(ok);
    EXPECT_EQ(zv::base::TextoParaTpEventoDFe(ok, "999999", "NFe"), zv::base::teNaoMapeado);
    EXPECT_FALSE(ok);
    // NomeMembro gives the full member name, unlike SchemaNFeToStr, which drops "sch".
    EXPECT_EQ(zv::base::NomeMembro(schAtorInteressadoNFe), "schAtorInteressadoNFe");
}

TEST(ConversaoNFe, DescricoesImpressas) {
    struct Case {
        std::string obtido, esperado;
    };
    // A known code prints as code, dash and description. An unknown one is put directly before the
    // "not defined" text, so 5 gives "5NÃO DEFINIDO". VeiculosVinStr differs by leaving the code
    // out, and it does not accept a lower-case "n". VeiculosEspecieStr pads known numbers to two
    // digits, 5 to "05", but not the unknown 0. Freight wording also depends on the layout version
    // passed in.
    const Case cases[] = {
        {VeiculosRestricaoStr(0), "0-NÃO HÁ"},
        {VeiculosRestricaoStr(9), "9-OUTRAS"},
        {VeiculosRestricaoStr(5), "5NÃO DEFINIDO"},
        {VeiculosCorStr("10"), "10-PRATA"},
        {VeiculosCorStr("07"), "07-GRENÁ"},
        {VeiculosCorStr("XX"), "XXNÃO DEFINIDA"},
        {VeiculosCorStr("17"), "17NÃO DEFINIDA"},
        {VeiculosCondicaoStr(cvSemiAcabado), "3-SEMI-ACABADO"},
        {VeiculosVinStr("R"), "R-REMARCADO"},
        {VeiculosVinStr("N"), "N-NORMAL"},
        {VeiculosVinStr("n"), "NÃO DEFINIDA"},
        {VeiculosEspecieStr(5), "05-TRAÇÃO"},
        {VeiculosEspecieStr(0), "0NÃO DEFINIDA"},
        {VeiculosTipoStr(26), "26-MOTOR-CASA"},
        {VeiculosTipoStr(27), "27NÃO DEFINIDO"},
        {VeiculosCombustivelStr("18"), "18-GASOLINA/ELÉTRICO"},
        {VeiculosCombustivelStr("abc"), "abcNÃO DEFINIDO"},
        {VeiculosCombustivelStr(""), "NÃO DEFINIDO"},
        {VeiculosTipoOperacaoStr(toFaturamentoDireto), "2-FAT. DIRETO CONS. FINAL"},
        {ArmaTipoStr(taUsoRestrito), "1-USO RESTRITO"},
        {modFreteToDesStr(mfContaDestinatario, ve310), "1 - DEST/REM"},
        {modFreteToDesStr(mfContaDestinatario, ve400), "1 - DESTINATARIO"},
        {modFreteToDesStr(mfContaEmitente, ve400), "0 - REMETENTE"},
        {modFreteToDesStr(mfContaEmitente, ve200), "0 - EMITENTE"},
        {modFreteToDesStr(mfSemFrete, ve400), "9 - SEM FRETE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.obtido, c.esperado);
}
