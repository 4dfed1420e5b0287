#include "fiscal/base/conversores.h"

#include <array>
#include <stdexcept>

namespace zv::base {

namespace detail {

namespace {

// Lower case of one ASCII letter, or of a two-byte UTF-8 Latin-1 capital (À to Þ, except ×), applied
// in place on a copy; other bytes pass unchanged.
std::string minusculas(std::string_view s) {
    std::string r(s);
    for (std::size_t i = 0; i < r.size(); ++i) {
        auto c = static_cast<unsigned char>(r[i]);
        if (c >= 'A' && c <= 'Z') {
            r[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < r.size()) {
            auto d = static_cast<unsigned char>(r[i + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97)
                r[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return r;
}

} // namespace

bool TextoIgualSemCaixa(std::string_view a, std::string_view b) {
    return a.size() == b.size() && minusculas(a) == minusculas(b);
}

} // namespace detail

namespace {

// Pair tables: declaration order with the layout codes, except where a note says otherwise.
constexpr ParCodigo<TpcnIndicadorPagamento> kParesIndicadorPagamento[] = {
    {"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}};
constexpr ParCodigo<TpcnTipoImpressao> kParesTipoImpressao[] = {{"0", tiSemGeracao}, {"1", tiRetrato},
                                                                {"2", tiPaisagem},   {"3", tiSimplificado},
                                                                {"4", tiNFCe},       {"5", tiMsgEletronica}};
constexpr ParCodigo<TpcnTipoEmissao> kParesTipoEmissao[] = {
    {"1", teNormal}, {"2", teContingencia}, {"3", teSCAN},  {"4", teDPEC},   {"5", teFSDA},
    {"6", teSVCAN},  {"7", teSVCRS},        {"8", teSVCSP}, {"9", teOffLine}};
constexpr ParCodigo<TpcnTipoAmbiente> kParesTipoAmbiente[] = {{"1", taProducao}, {"2", taHomologacao}};
constexpr ParCodigo<TpcnProcessoEmissao> kParesProcessoEmissao[] = {{"0", peAplicativoContribuinte},
                                                                    {"1", peAvulsaFisco},
                                                                    {"2", peAvulsaContribuinte},
                                                                    {"3", peContribuinteAplicativoFisco}};
constexpr ParCodigo<TpcnOrigemMercadoria> kParesOrigemMercadoria[] = {
    {"0", oeNacional},
    {"1", oeEstrangeiraImportacaoDireta},
    {"2", oeEstrangeiraAdquiridaBrasil},
    {"3", oeNacionalConteudoImportacaoSuperior40},
    {"4", oeNacionalProcessosBasicos},
    {"5", oeNacionalConteudoImportacaoInferiorIgual40},
    {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
    {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
    {"8", oeNacionalConteudoImportacaoSuperior70},
    {"9", oeReservadoParaUsoFuturo},
    {"", oeVazio}};
constexpr ParCodigo<TpcnCSOSNIcms> kParesCSOSNIcms[] = {
    {"", csosnVazio},  {"101", csosn101}, {"102", csosn102}, {"103", csosn103},
    {"201", csosn201}, {"202", csosn202}, {"203", csosn203}, {"300", csosn300},
    {"400", csosn400}, {"500", csosn500}, {"900", csosn900}};
constexpr ParCodigo<TpcnDeterminacaoBaseIcms> kParesDeterminacaoBaseIcms[] = {{"0", dbiMargemValorAgregado},
                                                                              {"1", dbiPauta},
                                                                              {"2", dbiPrecoTabelado},
                                                                              {"3", dbiValorOperacao},
                                                                              {"", dbiNenhum}};
constexpr ParCodigo<TpcnDeterminacaoBaseIcmsST> kParesDeterminacaoBaseIcmsST[] = {
    {"0", dbisPrecoTabelado},  {"1", dbisListaNegativa},       {"2", dbisListaPositiva},
    {"3", dbisListaNeutra},    {"4", dbisMargemValorAgregado}, {"5", dbisPauta},
    {"6", dbisValordaOperacao}};
constexpr ParCodigo<TpcnMotivoDesoneracaoICMS> kParesMotivoDesoneracaoICMS[] = {
    {"1", mdiTaxi},
    {"2", mdiDeficienteFisico},
    {"3", mdiProdutorAgropecuario},
    {"4", mdiFrotistaLocadora},
    {"5", mdiDiplomaticoConsular},
    {"6", mdiAmazoniaLivreComercio},
    {"7", mdiSuframa},
    {"8", mdiVendaOrgaosPublicos},
    {"9", mdiOutros},
    {"10", mdiDeficienteCondutor},
    {"11", mdiDeficienteNaoCondutor},
    {"12", mdiOrgaoFomento},
    {"16", mdiOlimpiadaRio2016},
    {"90", mdiSolicitadoFisco}};
constexpr ParCodigo<TpcnCstIpi> kParesCstIpi[] = {
    {"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99}, {"01", ipi01}, {"02", ipi02}, {"03", ipi03},
    {"04", ipi04}, {"05", ipi05}, {"51", ipi51}, {"52", ipi52}, {"53", ipi53}, {"54", ipi54}, {"55", ipi55}};
constexpr ParCodigo<TpcnCstPis> kParesCstPis[] = {
    {"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05}, {"06", pis06}, {"07", pis07},
    {"08", pis08}, {"09", pis09}, {"49", pis49}, {"50", pis50}, {"51", pis51}, {"52", pis52}, {"53", pis53},
    {"54", pis54}, {"55", pis55}, {"56", pis56}, {"60", pis60}, {"61", pis61}, {"62", pis62}, {"63", pis63},
    {"64", pis64}, {"65", pis65}, {"66", pis66}, {"67", pis67}, {"70", pis70}, {"71", pis71}, {"72", pis72},
    {"73", pis73}, {"74", pis74}, {"75", pis75}, {"98", pis98}, {"99", pis99}};
constexpr ParCodigo<TpcnCstCofins> kParesCstCofins[] = {
    {"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05}, {"06", cof06}, {"07", cof07},
    {"08", cof08}, {"09", cof09}, {"49", cof49}, {"50", cof50}, {"51", cof51}, {"52", cof52}, {"53", cof53},
    {"54", cof54}, {"55", cof55}, {"56", cof56}, {"60", cof60}, {"61", cof61}, {"62", cof62}, {"63", cof63},
    {"64", cof64}, {"65", cof65}, {"66", cof66}, {"67", cof67}, {"70", cof70}, {"71", cof71}, {"72", cof72},
    {"73", cof73}, {"74", cof74}, {"75", cof75}, {"98", cof98}, {"99", cof99}};
constexpr ParCodigo<TpcnIndicadorProcesso> kParesIndicadorProcesso[] = {
    {"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"2", ipJusticaEstadual}, {"3", ipSecexRFB}, {"9", ipOutros}};
// An empty CRT reads as the normal regime, which still writes "3" (its last pair).
constexpr ParCodigo<TpcnCRT> kParesCRT[] = {{"", crtRegimeNormal},
                                            {"1", crtSimplesNacional},
                                            {"2", crtSimplesExcessoReceita},
                                            {"3", crtRegimeNormal}};
// The first member writes "1"; an unknown text reads as "0".
constexpr ParCodigo<TpcnIndicadorTotal> kParesIndicadorTotal[] = {{"0", itNaoSomaTotalNFe},
                                                                  {"1", itSomaTotalNFe}};
constexpr ParCodigo<TpcnECFModRef> kParesECFModRef[] = {
    {"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D}};
constexpr ParCodigo<TpcnISSQNcSitTrib> kParesISSQNcSitTrib[] = {{"", ISSQNcSitTribVazio},
                                                                {"N", ISSQNcSitTribNORMAL},
                                                                {"R", ISSQNcSitTribRETIDA},
                                                                {"S", ISSQNcSitTribSUBSTITUTA},
                                                                {"I", ISSQNcSitTribISENTA}};
constexpr ParCodigo<TpcnDestinoOperacao> kParesDestinoOperacao[] = {
    {"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}};
constexpr ParCodigo<TpcnConsumidorFinal> kParesConsumidorFinal[] = {{"0", cfNao}, {"1", cfConsumidorFinal}};
constexpr ParCodigo<TpcnPresencaComprador> kParesPresencaComprador[] = {
    {"0", pcNao},
    {"1", pcPresencial},
    {"2", pcInternet},
    {"3", pcTeleatendimento},
    {"4", pcEntregaDomicilio},
    {"5", pcPresencialForaEstabelecimento},
    {"9", pcOutros}};
constexpr ParCodigo<TpcnFormaPagamento> kParesFormaPagamento[] = {{"01", fpDinheiro},
                                                                  {"02", fpCheque},
                                                                  {"03", fpCartaoCredito},
                                                                  {"04", fpCartaoDebito},
                                                                  {"05", fpCreditoLoja},
                                                                  {"10", fpValeAlimentacao},
                                                                  {"11", fpValeRefeicao},
                                                                  {"12", fpValePresente},
                                                                  {"13", fpValeCombustivel},
                                                                  {"14", fpDuplicataMercantil},
                                                                  {"15", fpBoletoBancario},
                                                                  {"16", fpDepositoBancario},
                                                                  {"17", fpPagamentoInstantaneo},
                                                                  {"18", fpTransfBancario},
                                                                  {"19", fpProgramaFidelidade},
                                                                  {"90", fpSemPagamento},
                                                                  {"98", fpRegimeEspecial},
                                                                  {"99", fpOutro}};
// The last pair is no brand: 255 writes and reads as the empty text.
constexpr ParCodigo<TpcnBandeiraCartao> kParesBandeiraCartao[] = {{"01", bcVisa},
                                                                  {"02", bcMasterCard},
                                                                  {"03", bcAmericanExpress},
                                                                  {"04", bcSorocred},
                                                                  {"05", bcDinersClub},
                                                                  {"06", bcElo},
                                                                  {"07", bcHipercard},
                                                                  {"08", bcAura},
                                                                  {"09", bcCabal},
                                                                  {"10", bcAlelo},
                                                                  {"11", bcBanesCard},
                                                                  {"12", bcCalCard},
                                                                  {"13", bcCredz},
                                                                  {"14", bcDiscover},
                                                                  {"15", bcGoodCard},
                                                                  {"16", bcGreenCard},
                                                                  {"17", bcHiper},
                                                                  {"18", bcJcB},
                                                                  {"19", bcMais},
                                                                  {"20", bcMaxVan},
                                                                  {"21", bcPolicard},
                                                                  {"22", bcRedeCompras},
                                                                  {"23", bcSodexo},
                                                                  {"24", bcValeCard},
                                                                  {"25", bcVerocheque},
                                                                  {"26", bcVR},
                                                                  {"27", bcTicket},
                                                                  {"99", bcOutros},
                                                                  {"", kSemBandeiraCartao}};
// "0" and "3" both read as the normal regime, which writes "3"; there is no code "2".
constexpr ParCodigo<TpcnRegTrib> kParesRegTrib[] = {
    {"0", RTRegimeNormal}, {"1", RTSimplesNacional}, {"3", RTRegimeNormal}};
// The last member, no special regime, is the first pair: unknown texts read as it.
constexpr ParCodigo<TpcnRegTribISSQN> kParesRegTribISSQN[] = {
    {"0", RTISSNenhum},      {"1", RTISSMicroempresaMunicipal},
    {"2", RTISSEstimativa},  {"3", RTISSSociedadeProfissionais},
    {"4", RTISSCooperativa}, {"5", RTISSMEI},
    {"6", RTISSMEEPP}};
constexpr ParCodigo<TpcnindRatISSQN> kParesIndRatISSQN[] = {{"S", irSim}, {"N", irNao}};
constexpr ParCodigo<TpcnindRegra> kParesIndRegra[] = {{"A", irArredondamento}, {"T", irTruncamento}};
constexpr ParCodigo<TpcnCodigoMP> kParesCodigoMP[] = {
    {"01", mpDinheiro},         {"02", mpCheque},
    {"03", mpCartaodeCredito},  {"04", mpCartaodeDebito},
    {"05", mpCreditoLoja},      {"10", mpValeAlimentacao},
    {"11", mpValeRefeicao},     {"12", mpValePresente},
    {"13", mpValeCombustivel},  {"15", mpBoletoBancario},
    {"16", mpDepositoBancario}, {"17", mpPagamentoInstantaneo},
    {"18", mpTransfBancario},   {"19", mpProgramaFidelidade},
    {"90", mpSemPagamento},     {"99", mpOutros}};
constexpr ParCodigo<TpcnindIEDest> kParesIndIEDest[] = {
    {"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}};
constexpr ParCodigo<TpcnTipoViaTransp> kParesTipoViaTransp[] = {
    {"1", tvMaritima},      {"2", tvFluvial},
    {"3", tvLacustre},      {"4", tvAerea},
    {"5", tvPostal},        {"6", tvFerroviaria},
    {"7", tvRodoviaria},    {"8", tvConduto},
    {"9", tvMeiosProprios}, {"10", tvEntradaSaidaFicta},
    {"11", tvCourier},      {"12", tvEmMaos},
    {"13", tvPorReboque}};
constexpr ParCodigo<TpcnTipoIntermedio> kParesTipoIntermedio[] = {
    {"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}};
constexpr ParCodigo<TpcnindISS> kParesIndISS[] = {
    {"1", iiExigivel},           {"2", iiNaoIncidencia}, {"3", iiIsencao},
    {"4", iiExportacao},         {"5", iiImunidade},     {"6", iiExigSuspDecisaoJudicial},
    {"7", iiExigSuspProcessoAdm}};
constexpr ParCodigo<TpcnindIncentivo> kParesIndIncentivo[] = {{"1", iiSim}, {"2", iiNao}};
constexpr ParCodigo<TpcnTipoAutor> kParesTipoAutor[] = {
    {"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria}, {"3", taEmpresa}, {"5", taFisco}, {"6", taRFB},
    {"9", taOutros}};
constexpr ParCodigo<TpcnIndOperacao> kParesIndOperacao[] = {
    {"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}};
constexpr ParCodigo<TSituacaoDFe> kParesSituacaoDFe[] = {
    {"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado}};
constexpr ParCodigo<TpcteModal> kParesModal[] = {{"01", mdRodoviario}, {"02", mdAereo},
                                                 {"03", mdAquaviario}, {"04", mdFerroviario},
                                                 {"05", mdDutoviario}, {"06", mdMultimodal}};
constexpr ParCodigo<TtpIntegra> kParesTpIntegra[] = {
    {"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}};
constexpr ParCodigo<TpcnTipoNFe> kParesTipoNFe[] = {{"0", tnEntrada}, {"1", tnSaida}};
constexpr ParCodigo<TIndSomaPISST> kParesIndSomaPISST[] = {
    {"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe}};
constexpr ParCodigo<TIndSomaCOFINSST> kParesIndSomaCOFINSST[] = {
    {"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe}};

} // namespace

std::string IndicadorPagamentoParaTexto(TpcnIndicadorPagamento valor) {
    return EnumeradoParaTexto(valor, kParesIndicadorPagamento);
}
TpcnIndicadorPagamento TextoParaIndicadorPagamento(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesIndicadorPagamento);
}
std::string TipoImpressaoParaTexto(TpcnTipoImpressao valor) {
    return EnumeradoParaTexto(valor, kParesTipoImpressao);
}
TpcnTipoImpressao TextoParaTipoImpressao(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesTipoImpressao);
}
std::string TipoEmissaoParaTexto(TpcnTipoEmissao valor) {
    return EnumeradoParaTexto(valor, kParesTipoEmissao);
}
TpcnTipoEmissao TextoParaTipoEmissao(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesTipoEmissao);
}
std::string TipoAmbienteParaTexto(TpcnTipoAmbiente valor) {
    return EnumeradoParaTexto(valor, kParesTipoAmbiente);
}
TpcnTipoAmbiente TextoParaTipoAmbiente(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesTipoAmbiente);
}
std::string ProcessoEmissaoParaTexto(TpcnProcessoEmissao valor) {
    return EnumeradoParaTexto(valor, kParesProcessoEmissao);
}
TpcnProcessoEmissao TextoParaProcessoEmissao(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesProcessoEmissao);
}
std::string OrigemMercadoriaParaTexto(TpcnOrigemMercadoria valor) {
    return EnumeradoParaTexto(valor, kParesOrigemMercadoria);
}
TpcnOrigemMercadoria TextoParaOrigemMercadoria(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesOrigemMercadoria);
}
std::string CSOSNIcmsParaTexto(TpcnCSOSNIcms valor) {
    return EnumeradoParaTexto(valor, kParesCSOSNIcms);
}
TpcnCSOSNIcms TextoParaCSOSNIcms(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesCSOSNIcms);
}
std::string DeterminacaoBaseIcmsParaTexto(TpcnDeterminacaoBaseIcms valor) {
    return EnumeradoParaTexto(valor, kParesDeterminacaoBaseIcms);
}
TpcnDeterminacaoBaseIcms TextoParaDeterminacaoBaseIcms(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesDeterminacaoBaseIcms);
}
std::string DeterminacaoBaseIcmsSTParaTexto(TpcnDeterminacaoBaseIcmsST valor) {
    return EnumeradoParaTexto(valor, kParesDeterminacaoBaseIcmsST);
}
TpcnDeterminacaoBaseIcmsST TextoParaDeterminacaoBaseIcmsST(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesDeterminacaoBaseIcmsST);
}
std::string MotivoDesoneracaoICMSParaTexto(TpcnMotivoDesoneracaoICMS valor) {
    return EnumeradoParaTexto(valor, kParesMotivoDesoneracaoICMS);
}
TpcnMotivoDesoneracaoICMS TextoParaMotivoDesoneracaoICMS(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesMotivoDesoneracaoICMS);
}
std::string CstIpiParaTexto(TpcnCstIpi valor) {
    return EnumeradoParaTexto(valor, kParesCstIpi);
}
TpcnCstIpi TextoParaCstIpi(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesCstIpi);
}
std::string CstPisParaTexto(TpcnCstPis valor) {
    return EnumeradoParaTexto(valor, kParesCstPis);
}
TpcnCstPis TextoParaCstPis(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesCstPis);
}
std::string CstCofinsParaTexto(TpcnCstCofins valor) {
    return EnumeradoParaTexto(valor, kParesCstCofins);
}
TpcnCstCofins TextoParaCstCofins(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesCstCofins);
}
std::string IndicadorProcessoParaTexto(TpcnIndicadorProcesso valor) {
    return EnumeradoParaTexto(valor, kParesIndicadorProcesso);
}
TpcnIndicadorProcesso TextoParaIndicadorProcesso(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesIndicadorProcesso);
}
std::string CRTParaTexto(TpcnCRT valor) {
    return EnumeradoParaTexto(valor, kParesCRT);
}
TpcnCRT TextoParaCRT(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesCRT);
}
std::string IndicadorTotalParaTexto(TpcnIndicadorTotal valor) {
    return EnumeradoParaTexto(valor, kParesIndicadorTotal);
}
TpcnIndicadorTotal TextoParaIndicadorTotal(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesIndicadorTotal);
}
std::string ECFModRefParaTexto(TpcnECFModRef valor) {
    return EnumeradoParaTexto(valor, kParesECFModRef);
}
TpcnECFModRef TextoParaECFModRef(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesECFModRef);
}
std::string ISSQNcSitTribParaTexto(TpcnISSQNcSitTrib valor) {
    return EnumeradoParaTexto(valor, kParesISSQNcSitTrib);
}
TpcnISSQNcSitTrib TextoParaISSQNcSitTrib(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesISSQNcSitTrib);
}
std::string DestinoOperacaoParaTexto(TpcnDestinoOperacao valor) {
    return EnumeradoParaTexto(valor, kParesDestinoOperacao);
}
TpcnDestinoOperacao TextoParaDestinoOperacao(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesDestinoOperacao);
}
std::string ConsumidorFinalParaTexto(TpcnConsumidorFinal valor) {
    return EnumeradoParaTexto(valor, kParesConsumidorFinal);
}
TpcnConsumidorFinal TextoParaConsumidorFinal(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesConsumidorFinal);
}
std::string PresencaCompradorParaTexto(TpcnPresencaComprador valor) {
    return EnumeradoParaTexto(valor, kParesPresencaComprador);
}
TpcnPresencaComprador TextoParaPresencaComprador(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesPresencaComprador);
}
std::string FormaPagamentoParaTexto(TpcnFormaPagamento valor) {
    return EnumeradoParaTexto(valor, kParesFormaPagamento);
}
TpcnFormaPagamento TextoParaFormaPagamento(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesFormaPagamento);
}
std::string BandeiraCartaoParaTexto(TpcnBandeiraCartao valor) {
    return EnumeradoParaTexto(valor, kParesBandeiraCartao);
}
TpcnBandeiraCartao TextoParaBandeiraCartao(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesBandeiraCartao);
}
std::string RegTribParaTexto(TpcnRegTrib valor) {
    return EnumeradoParaTexto(valor, kParesRegTrib);
}
TpcnRegTrib TextoParaRegTrib(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesRegTrib);
}
std::string RegTribISSQNParaTexto(TpcnRegTribISSQN valor) {
    return EnumeradoParaTexto(valor, kParesRegTribISSQN);
}
TpcnRegTribISSQN TextoParaRegTribISSQN(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesRegTribISSQN);
}
std::string IndRatISSQNParaTexto(TpcnindRatISSQN valor) {
    return EnumeradoParaTexto(valor, kParesIndRatISSQN);
}
TpcnindRatISSQN TextoParaIndRatISSQN(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesIndRatISSQN);
}
std::string IndRegraParaTexto(TpcnindRegra valor) {
    return EnumeradoParaTexto(valor, kParesIndRegra);
}
TpcnindRegra TextoParaIndRegra(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesIndRegra);
}
std::string CodigoMPParaTexto(TpcnCodigoMP valor) {
    return EnumeradoParaTexto(valor, kParesCodigoMP);
}
TpcnCodigoMP TextoParaCodigoMP(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesCodigoMP);
}
std::string IndIEDestParaTexto(TpcnindIEDest valor) {
    return EnumeradoParaTexto(valor, kParesIndIEDest);
}
TpcnindIEDest TextoParaIndIEDest(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesIndIEDest);
}
std::string TipoViaTranspParaTexto(TpcnTipoViaTransp valor) {
    return EnumeradoParaTexto(valor, kParesTipoViaTransp);
}
TpcnTipoViaTransp TextoParaTipoViaTransp(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesTipoViaTransp);
}
std::string TipoIntermedioParaTexto(TpcnTipoIntermedio valor) {
    return EnumeradoParaTexto(valor, kParesTipoIntermedio);
}
TpcnTipoIntermedio TextoParaTipoIntermedio(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesTipoIntermedio);
}
std::string IndISSParaTexto(TpcnindISS valor) {
    return EnumeradoParaTexto(valor, kParesIndISS);
}
TpcnindISS TextoParaIndISS(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesIndISS);
}
std::string IndIncentivoParaTexto(TpcnindIncentivo valor) {
    return EnumeradoParaTexto(valor, kParesIndIncentivo);
}
TpcnindIncentivo TextoParaIndIncentivo(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesIndIncentivo);
}
std::string TipoAutorParaTexto(TpcnTipoAutor valor) {
    return EnumeradoParaTexto(valor, kParesTipoAutor);
}
TpcnTipoAutor TextoParaTipoAutor(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesTipoAutor);
}
std::string IndOperacaoParaTexto(TpcnIndOperacao valor) {
    return EnumeradoParaTexto(valor, kParesIndOperacao);
}
TpcnIndOperacao TextoParaIndOperacao(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesIndOperacao);
}
TSituacaoDFe TextoParaSituacaoDFe(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesSituacaoDFe);
}
TpcteModal TextoParaModalCTe(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesModal);
}
std::string TpIntegraParaTexto(TtpIntegra valor) {
    return EnumeradoParaTexto(valor, kParesTpIntegra);
}
TtpIntegra TextoParaTpIntegra(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesTpIntegra);
}
std::string TipoNFeParaTexto(TpcnTipoNFe valor) {
    return EnumeradoParaTexto(valor, kParesTipoNFe);
}
TpcnTipoNFe TextoParaTipoNFe(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesTipoNFe);
}
std::string IndSomaPISSTParaTexto(TIndSomaPISST valor) {
    return EnumeradoParaTexto(valor, kParesIndSomaPISST);
}
TIndSomaPISST TextoParaIndSomaPISST(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesIndSomaPISST);
}
std::string IndSomaCOFINSSTParaTexto(TIndSomaCOFINSST valor) {
    return EnumeradoParaTexto(valor, kParesIndSomaCOFINSST);
}
TIndSomaCOFINSST TextoParaIndSomaCOFINSST(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesIndSomaCOFINSST);
}

namespace {

// The two CST tables have the same order; they differ where the XML digits of a member are shared.
constexpr ParCodigo<TpcnCSTIcms> kParesCSTIcmsParaTexto[] = {
    {"", cstVazio},         {"00", cst00},     {"10", cst10},     {"20", cst20},     {"30", cst30},
    {"40", cst40},          {"41", cst41},     {"45", cst45},     {"50", cst50},     {"51", cst51},
    {"60", cst60},          {"70", cst70},     {"80", cst80},     {"81", cst81},     {"90", cst90},
    {"90", cstICMSOutraUF}, {"SN", cstICMSSN}, {"10", cstPart10}, {"90", cstPart90}, {"41", cstRep41},
    {"60", cstRep60}};
constexpr ParCodigo<TpcnCSTIcms> kParesTextoParaCSTIcms[] = {
    {"", cstVazio},     {"00", cst00},         {"10", cst10},         {"20", cst20},
    {"30", cst30},      {"40", cst40},         {"41", cst41},         {"45", cst45},
    {"50", cst50},      {"51", cst51},         {"60", cst60},         {"70", cst70},
    {"80", cst80},      {"81", cst81},         {"90", cst90},         {"91", cstICMSOutraUF},
    {"SN", cstICMSSN},  {"10part", cstPart10}, {"90part", cstPart90}, {"41rep", cstRep41},
    {"60rep", cstRep60}};

constexpr ParCodigo<TpcnCSOSNIcms> kGruposCSOSN[] = {
    {"101", csosn101}, {"102", csosn102}, {"102", csosn103}, {"102", csosn300}, {"102", csosn400},
    {"201", csosn201}, {"202", csosn202}, {"202", csosn203}, {"500", csosn500}, {"900", csosn900}};
constexpr ParCodigo<TpcnCSOSNIcms> kPosicoesGrupoCSOSN[] = {
    {"10c", csosn101}, {"10d", csosn102}, {"10d", csosn103}, {"10d", csosn300}, {"10d", csosn400},
    {"10e", csosn201}, {"10f", csosn202}, {"10f", csosn203}, {"10g", csosn500}, {"10h", csosn900}};
constexpr ParCodigo<TpcnCSTIcms> kPosicoesGrupoCST[] = {
    {"02", cst00}, {"03", cst10},      {"04", cst20},      {"05", cst30},     {"06", cst40},    {"06", cst41},
    {"06", cst50}, {"07", cst51},      {"08", cst60},      {"09", cst70},     {"10", cst80},    {"11", cst81},
    {"12", cst90}, {"10a", cstPart10}, {"10a", cstPart90}, {"10b", cstRep41}, {"10b", cstRep60}};

constexpr std::array<std::string_view, 5> kDescricoesIndicadorProcesso{
    "SEFAZ", "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL", "SECEX / RFB", "OUTROS"};
constexpr std::array<std::string_view, 18> kDescricoesFormaPagamento{"Dinheiro",
                                                                     "Cheque",
                                                                     "Cartão de Crédito",
                                                                     "Cartão de Débito",
                                                                     "Crédito Loja",
                                                                     "Vale Alimentação",
                                                                     "Vale Refeição",
                                                                     "Vale Presente",
                                                                     "Vale Combustível",
                                                                     "Duplicata Mercantil",
                                                                     "Boleto Bancário",
                                                                     "Deposito Bancário",
                                                                     "Pagamento Instantâneo (PIX)",
                                                                     "Transferência Bancária",
                                                                     "Programa Fidelidade",
                                                                     "Sem Pagamento",
                                                                     "Regime Especial NFF",
                                                                     "Outro"};
constexpr std::array<std::string_view, 16> kDescricoesCodigoMP{"Dinheiro",
                                                               "Cheque",
                                                               "Cartão de Crédito",
                                                               "Cartão de Débito",
                                                               "Crédito Loja",
                                                               "Vale Alimentação",
                                                               "Vale Refeição",
                                                               "Vale Presente",
                                                               "Vale Combustível",
                                                               "Boleto Bancário",
                                                               "Depósito Bancário",
                                                               "Pagamento Instantâneo",
                                                               "Transferência Bancária",
                                                               "Programa de Fidelidade",
                                                               "Sem Pagamento",
                                                               "Outros"};
constexpr std::array<std::string_view, 28> kDescricoesBandeiraCartao{
    "Visa",        "MasterCard", "AmericanExpress", "Sorocred",   "Diners Club", "Elo",    "Hipercard",
    "Aura",        "Cabal",      "Alelo",           "BanesCard",  "CalCard",     "Credz",  "Discover",
    "GoodCard",    "GreenCard",  "Hiper",           "JcB",        "Mais",        "MaxVan", "Policard",
    "RedeCompras", "Sodexo",     "ValeCard",        "Verocheque", "VR",          "Ticket", "Outros"};

static_assert(kDescricoesIndicadorProcesso.size() == Enumerado<TpcnIndicadorProcesso>::Membros.size());
static_assert(kDescricoesFormaPagamento.size() == Enumerado<TpcnFormaPagamento>::Membros.size());
static_assert(kDescricoesCodigoMP.size() == Enumerado<TpcnCodigoMP>::Membros.size());
static_assert(kDescricoesBandeiraCartao.size() == Enumerado<TpcnBandeiraCartao>::Membros.size());

// Descriptions are indexed by ordinal; a value outside the members has none.
template <typename E, std::size_t N>
std::string descricao(const std::array<std::string_view, N> &descricoes, E valor) {
    const auto i = static_cast<std::size_t>(valor);
    return i < N ? std::string(descricoes[i]) : std::string();
}

} // namespace

std::string CSTIcmsParaTexto(TpcnCSTIcms valor) {
    return EnumeradoParaTexto(valor, kParesCSTIcmsParaTexto);
}
TpcnCSTIcms TextoParaCSTIcms(bool &Ok, std::string_view Texto) {
    return TextoParaEnumerado(Ok, Texto, kParesTextoParaCSTIcms);
}

std::string CSOSNIcmsParaGrupo(TpcnCSOSNIcms valor) {
    return EnumeradoParaTexto(valor, kGruposCSOSN);
}
std::string CSOSNIcmsParaPosicaoGrupo(TpcnCSOSNIcms valor) {
    return EnumeradoParaTexto(valor, kPosicoesGrupoCSOSN);
}
std::string CSTIcmsParaPosicaoGrupo(TpcnCSTIcms valor) {
    return EnumeradoParaTexto(valor, kPosicoesGrupoCST);
}

std::string IndicadorProcessoParaDescricao(TpcnIndicadorProcesso valor) {
    return descricao(kDescricoesIndicadorProcesso, valor);
}

std::string FormaPagamentoParaDescricao(TpcnFormaPagamento valor, std::string_view xPag) {
    if (valor == fpOutro && !xPag.empty())
        return std::string(xPag);
    return descricao(kDescricoesFormaPagamento, valor);
}

std::string BandeiraCartaoParaDescricao(TpcnBandeiraCartao valor) {
    return descricao(kDescricoesBandeiraCartao, valor);
}

std::string CodigoMPParaDescricao(TpcnCodigoMP valor) {
    return descricao(kDescricoesCodigoMP, valor);
}

TSchemaDFe TextoParaSchemaDFe(std::string_view Texto) {
    // "resNFe_v1.01.xsd" names the member schresNFe.
    std::string nome(Texto.substr(0, Texto.find('_')));
    if (!nome.starts_with("sch"))
        nome = "sch" + nome;
    const auto &membros = Enumerado<TSchemaDFe>::Membros;
    for (std::size_t i = 0; i < membros.size(); ++i)
        if (detail::TextoIgualSemCaixa(membros[i], nome))
            return static_cast<TSchemaDFe>(i);
    throw std::runtime_error("\"" + nome + "\" não é um valor TSchemaDFe válido.");
}

namespace {

template <typename E>
constexpr DescritorEnumerado Descritor(std::string (*paraTexto)(std::uint8_t),
                                       std::uint8_t (*textoPara)(bool &, std::string_view)) {
    return {Enumerado<E>::Nome, Enumerado<E>::Membros, paraTexto, textoPara};
}

const DescritorEnumerado kEnumerados[] = {
    Descritor<TpcnIndicadorPagamento>(
        [](std::uint8_t v) { return IndicadorPagamentoParaTexto(static_cast<TpcnIndicadorPagamento>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaIndicadorPagamento(ok, t); }),
    Descritor<TpcnTipoImpressao>(
        [](std::uint8_t v) { return TipoImpressaoParaTexto(static_cast<TpcnTipoImpressao>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaTipoImpressao(ok, t); }),
    Descritor<TpcnTipoEmissao>(
        [](std::uint8_t v) { return TipoEmissaoParaTexto(static_cast<TpcnTipoEmissao>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaTipoEmissao(ok, t); }),
    Descritor<TpcnTipoAmbiente>(
        [](std::uint8_t v) { return TipoAmbienteParaTexto(static_cast<TpcnTipoAmbiente>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaTipoAmbiente(ok, t); }),
    Descritor<TpcnProcessoEmissao>(
        [](std::uint8_t v) { return ProcessoEmissaoParaTexto(static_cast<TpcnProcessoEmissao>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaProcessoEmissao(ok, t); }),
    Descritor<TpcnOrigemMercadoria>(
        [](std::uint8_t v) { return OrigemMercadoriaParaTexto(static_cast<TpcnOrigemMercadoria>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaOrigemMercadoria(ok, t); }),
    Descritor<TpcnCSOSNIcms>(
        [](std::uint8_t v) { return CSOSNIcmsParaTexto(static_cast<TpcnCSOSNIcms>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaCSOSNIcms(ok, t); }),
    Descritor<TpcnDeterminacaoBaseIcms>(
        [](std::uint8_t v) {
            return DeterminacaoBaseIcmsParaTexto(static_cast<TpcnDeterminacaoBaseIcms>(v));
        },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaDeterminacaoBaseIcms(ok, t); }),
    Descritor<TpcnDeterminacaoBaseIcmsST>(
        [](std::uint8_t v) {
            return DeterminacaoBaseIcmsSTParaTexto(static_cast<TpcnDeterminacaoBaseIcmsST>(v));
        },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaDeterminacaoBaseIcmsST(ok, t); }),
    Descritor<TpcnMotivoDesoneracaoICMS>(
        [](std::uint8_t v) {
            return MotivoDesoneracaoICMSParaTexto(static_cast<TpcnMotivoDesoneracaoICMS>(v));
        },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaMotivoDesoneracaoICMS(ok, t); }),
    Descritor<TpcnCstIpi>(
        [](std::uint8_t v) { return CstIpiParaTexto(static_cast<TpcnCstIpi>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaCstIpi(ok, t); }),
    Descritor<TpcnCstPis>(
        [](std::uint8_t v) { return CstPisParaTexto(static_cast<TpcnCstPis>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaCstPis(ok, t); }),
    Descritor<TpcnCstCofins>(
        [](std::uint8_t v) { return CstCofinsParaTexto(static_cast<TpcnCstCofins>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaCstCofins(ok, t); }),
    Descritor<TpcnIndicadorProcesso>(
        [](std::uint8_t v) { return IndicadorProcessoParaTexto(static_cast<TpcnIndicadorProcesso>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaIndicadorProcesso(ok, t); }),
    Descritor<TpcnCRT>([](std::uint8_t v) { return CRTParaTexto(static_cast<TpcnCRT>(v)); },
                       [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaCRT(ok, t); }),
    Descritor<TpcnIndicadorTotal>(
        [](std::uint8_t v) { return IndicadorTotalParaTexto(static_cast<TpcnIndicadorTotal>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaIndicadorTotal(ok, t); }),
    Descritor<TpcnECFModRef>(
        [](std::uint8_t v) { return ECFModRefParaTexto(static_cast<TpcnECFModRef>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaECFModRef(ok, t); }),
    Descritor<TpcnISSQNcSitTrib>(
        [](std::uint8_t v) { return ISSQNcSitTribParaTexto(static_cast<TpcnISSQNcSitTrib>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaISSQNcSitTrib(ok, t); }),
    Descritor<TpcnDestinoOperacao>(
        [](std::uint8_t v) { return DestinoOperacaoParaTexto(static_cast<TpcnDestinoOperacao>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaDestinoOperacao(ok, t); }),
    Descritor<TpcnConsumidorFinal>(
        [](std::uint8_t v) { return ConsumidorFinalParaTexto(static_cast<TpcnConsumidorFinal>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaConsumidorFinal(ok, t); }),
    Descritor<TpcnPresencaComprador>(
        [](std::uint8_t v) { return PresencaCompradorParaTexto(static_cast<TpcnPresencaComprador>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaPresencaComprador(ok, t); }),
    Descritor<TpcnFormaPagamento>(
        [](std::uint8_t v) { return FormaPagamentoParaTexto(static_cast<TpcnFormaPagamento>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaFormaPagamento(ok, t); }),
    Descritor<TpcnBandeiraCartao>(
        [](std::uint8_t v) { return BandeiraCartaoParaTexto(static_cast<TpcnBandeiraCartao>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaBandeiraCartao(ok, t); }),
    Descritor<TpcnRegTrib>(
        [](std::uint8_t v) { return RegTribParaTexto(static_cast<TpcnRegTrib>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaRegTrib(ok, t); }),
    Descritor<TpcnRegTribISSQN>(
        [](std::uint8_t v) { return RegTribISSQNParaTexto(static_cast<TpcnRegTribISSQN>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaRegTribISSQN(ok, t); }),
    Descritor<TpcnindRatISSQN>(
        [](std::uint8_t v) { return IndRatISSQNParaTexto(static_cast<TpcnindRatISSQN>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaIndRatISSQN(ok, t); }),
    Descritor<TpcnindRegra>(
        [](std::uint8_t v) { return IndRegraParaTexto(static_cast<TpcnindRegra>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaIndRegra(ok, t); }),
    Descritor<TpcnCodigoMP>(
        [](std::uint8_t v) { return CodigoMPParaTexto(static_cast<TpcnCodigoMP>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaCodigoMP(ok, t); }),
    Descritor<TpcnindIEDest>(
        [](std::uint8_t v) { return IndIEDestParaTexto(static_cast<TpcnindIEDest>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaIndIEDest(ok, t); }),
    Descritor<TpcnTipoViaTransp>(
        [](std::uint8_t v) { return TipoViaTranspParaTexto(static_cast<TpcnTipoViaTransp>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaTipoViaTransp(ok, t); }),
    Descritor<TpcnTipoIntermedio>(
        [](std::uint8_t v) { return TipoIntermedioParaTexto(static_cast<TpcnTipoIntermedio>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaTipoIntermedio(ok, t); }),
    Descritor<TpcnindISS>(
        [](std::uint8_t v) { return IndISSParaTexto(static_cast<TpcnindISS>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaIndISS(ok, t); }),
    Descritor<TpcnindIncentivo>(
        [](std::uint8_t v) { return IndIncentivoParaTexto(static_cast<TpcnindIncentivo>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaIndIncentivo(ok, t); }),
    Descritor<TpcnTipoAutor>(
        [](std::uint8_t v) { return TipoAutorParaTexto(static_cast<TpcnTipoAutor>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaTipoAutor(ok, t); }),
    Descritor<TpcnIndOperacao>(
        [](std::uint8_t v) { return IndOperacaoParaTexto(static_cast<TpcnIndOperacao>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaIndOperacao(ok, t); }),
    Descritor<TSituacaoDFe>(
        nullptr, [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaSituacaoDFe(ok, t); }),
    Descritor<TpcteModal>(
        nullptr, [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaModalCTe(ok, t); }),
    Descritor<TtpIntegra>(
        [](std::uint8_t v) { return TpIntegraParaTexto(static_cast<TtpIntegra>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaTpIntegra(ok, t); }),
    Descritor<TpcnTipoNFe>(
        [](std::uint8_t v) { return TipoNFeParaTexto(static_cast<TpcnTipoNFe>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaTipoNFe(ok, t); }),
    Descritor<TIndSomaPISST>(
        [](std::uint8_t v) { return IndSomaPISSTParaTexto(static_cast<TIndSomaPISST>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaIndSomaPISST(ok, t); }),
    Descritor<TIndSomaCOFINSST>(
        [](std::uint8_t v) { return IndSomaCOFINSSTParaTexto(static_cast<TIndSomaCOFINSST>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaIndSomaCOFINSST(ok, t); }),
    Descritor<TpcnCSTIcms>(
        [](std::uint8_t v) { return CSTIcmsParaTexto(static_cast<TpcnCSTIcms>(v)); },
        [](bool &ok, std::string_view t) -> std::uint8_t { return TextoParaCSTIcms(ok, t); }),
    Descritor<TDetFormato>(nullptr, nullptr),
    Descritor<TpcnFormatoGravacao>(nullptr, nullptr),
    Descritor<TpcnTagAssinatura>(nullptr, nullptr),
    Descritor<TpcnPercentualTributos>(nullptr, nullptr),
    Descritor<TPosRecibo>(nullptr, nullptr),
    Descritor<TPosReciboLayout>(nullptr, nullptr),
    Descritor<TpcnImprimeDescAcrescItem>(nullptr, nullptr),
    Descritor<TpcnindISSRet>(nullptr, nullptr),
    Descritor<TImprimirUnidQtdeValor>(nullptr, nullptr),
    Descritor<TForcarGeracaoTag>(nullptr, nullptr),
    Descritor<TSchemaDFe>(nullptr, nullptr),
};

} // namespace

std::span<const DescritorEnumerado> EnumeradosDosLeiautes() {
    return kEnumerados;
}

} // namespace zv::base
