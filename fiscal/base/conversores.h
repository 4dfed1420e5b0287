#pragma once

#include "fiscal/base/enumerados.h"

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace zv::base {

// One (code text, member) pair of a layout table. A member may have several pairs and, in a few
// to-text tables, a text several members: the order of the pairs decides (see the lookups below).
template <typename E> struct ParCodigo {
    std::string_view Texto;
    E Valor;
};

namespace detail {
// Whole-text comparison without regard to letter case (ASCII and the accented Latin letters).
bool TextoIgualSemCaixa(std::string_view a, std::string_view b);
} // namespace detail

// From text: the member of the last pair whose text equals Texto without regard to case; Ok false and
// the member of the first pair when none does. Never throws.
template <typename Tabela> auto TextoParaEnumerado(bool &Ok, std::string_view Texto, const Tabela &Pares) {
    using E = std::remove_cvref_t<decltype(std::begin(Pares)->Valor)>;
    const ParCodigo<E> *achado = nullptr;
    for (const auto &par : Pares)
        if (detail::TextoIgualSemCaixa(par.Texto, Texto))
            achado = &par;
    Ok = achado != nullptr;
    if (achado)
        return achado->Valor;
    return std::empty(Pares) ? E{} : std::begin(Pares)->Valor;
}

// To text: the text of the last pair of the member; empty when the member has no pair. Never throws.
template <typename E, typename Tabela> std::string EnumeradoParaTexto(E Valor, const Tabela &Pares) {
    std::string_view texto;
    for (const auto &par : Pares)
        if (par.Valor == Valor)
            texto = par.Texto;
    return std::string(texto);
}

// Converters of every enumeration with layout codes. A from-text converter gives Ok false and the
// member of its table's first pair for a text that matches nothing.
std::string IndicadorPagamentoParaTexto(TpcnIndicadorPagamento valor);
TpcnIndicadorPagamento TextoParaIndicadorPagamento(bool &Ok, std::string_view Texto);
std::string TipoImpressaoParaTexto(TpcnTipoImpressao valor);
TpcnTipoImpressao TextoParaTipoImpressao(bool &Ok, std::string_view Texto);
std::string TipoEmissaoParaTexto(TpcnTipoEmissao valor);
TpcnTipoEmissao TextoParaTipoEmissao(bool &Ok, std::string_view Texto);
std::string TipoAmbienteParaTexto(TpcnTipoAmbiente valor);
TpcnTipoAmbiente TextoParaTipoAmbiente(bool &Ok, std::string_view Texto);
std::string ProcessoEmissaoParaTexto(TpcnProcessoEmissao valor);
TpcnProcessoEmissao TextoParaProcessoEmissao(bool &Ok, std::string_view Texto);
std::string OrigemMercadoriaParaTexto(TpcnOrigemMercadoria valor);
TpcnOrigemMercadoria TextoParaOrigemMercadoria(bool &Ok, std::string_view Texto);
std::string CSOSNIcmsParaTexto(TpcnCSOSNIcms valor);
TpcnCSOSNIcms TextoParaCSOSNIcms(bool &Ok, std::string_view Texto);
std::string DeterminacaoBaseIcmsParaTexto(TpcnDeterminacaoBaseIcms valor);
TpcnDeterminacaoBaseIcms TextoParaDeterminacaoBaseIcms(bool &Ok, std::string_view Texto);
std::string DeterminacaoBaseIcmsSTParaTexto(TpcnDeterminacaoBaseIcmsST valor);
TpcnDeterminacaoBaseIcmsST TextoParaDeterminacaoBaseIcmsST(bool &Ok, std::string_view Texto);
std::string MotivoDesoneracaoICMSParaTexto(TpcnMotivoDesoneracaoICMS valor);
TpcnMotivoDesoneracaoICMS TextoParaMotivoDesoneracaoICMS(bool &Ok, std::string_view Texto);
std::string CstIpiParaTexto(TpcnCstIpi valor);
TpcnCstIpi TextoParaCstIpi(bool &Ok, std::string_view Texto);
std::string CstPisParaTexto(TpcnCstPis valor);
TpcnCstPis TextoParaCstPis(bool &Ok, std::string_view Texto);
std::string CstCofinsParaTexto(TpcnCstCofins valor);
TpcnCstCofins TextoParaCstCofins(bool &Ok, std::string_view Texto);
std::string IndicadorProcessoParaTexto(TpcnIndicadorProcesso valor);
TpcnIndicadorProcesso TextoParaIndicadorProcesso(bool &Ok, std::string_view Texto);
std::string CRTParaTexto(TpcnCRT valor);
TpcnCRT TextoParaCRT(bool &Ok, std::string_view Texto);
std::string IndicadorTotalParaTexto(TpcnIndicadorTotal valor);
TpcnIndicadorTotal TextoParaIndicadorTotal(bool &Ok, std::string_view Texto);
std::string ECFModRefParaTexto(TpcnECFModRef valor);
TpcnECFModRef TextoParaECFModRef(bool &Ok, std::string_view Texto);
std::string ISSQNcSitTribParaTexto(TpcnISSQNcSitTrib valor);
TpcnISSQNcSitTrib TextoParaISSQNcSitTrib(bool &Ok, std::string_view Texto);
std::string DestinoOperacaoParaTexto(TpcnDestinoOperacao valor);
TpcnDestinoOperacao TextoParaDestinoOperacao(bool &Ok, std::string_view Texto);
std::string ConsumidorFinalParaTexto(TpcnConsumidorFinal valor);
TpcnConsumidorFinal TextoParaConsumidorFinal(bool &Ok, std::string_view Texto);
std::string PresencaCompradorParaTexto(TpcnPresencaComprador valor);
TpcnPresencaComprador TextoParaPresencaComprador(bool &Ok, std::string_view Texto);
std::string FormaPagamentoParaTexto(TpcnFormaPagamento valor);
TpcnFormaPagamento TextoParaFormaPagamento(bool &Ok, std::string_view Texto);
std::string BandeiraCartaoParaTexto(TpcnBandeiraCartao valor);
TpcnBandeiraCartao TextoParaBandeiraCartao(bool &Ok, std::string_view Texto);
std::string RegTribParaTexto(TpcnRegTrib valor);
TpcnRegTrib TextoParaRegTrib(bool &Ok, std::string_view Texto);
std::string RegTribISSQNParaTexto(TpcnRegTribISSQN valor);
TpcnRegTribISSQN TextoParaRegTribISSQN(bool &Ok, std::string_view Texto);
std::string IndRatISSQNParaTexto(TpcnindRatISSQN valor);
TpcnindRatISSQN TextoParaIndRatISSQN(bool &Ok, std::string_view Texto);
std::string IndRegraParaTexto(TpcnindRegra valor);
TpcnindRegra TextoParaIndRegra(bool &Ok, std::string_view Texto);
std::string CodigoMPParaTexto(TpcnCodigoMP valor);
TpcnCodigoMP TextoParaCodigoMP(bool &Ok, std::string_view Texto);
std::string IndIEDestParaTexto(TpcnindIEDest valor);
TpcnindIEDest TextoParaIndIEDest(bool &Ok, std::string_view Texto);
std::string TipoViaTranspParaTexto(TpcnTipoViaTransp valor);
TpcnTipoViaTransp TextoParaTipoViaTransp(bool &Ok, std::string_view Texto);
std::string TipoIntermedioParaTexto(TpcnTipoIntermedio valor);
TpcnTipoIntermedio TextoParaTipoIntermedio(bool &Ok, std::string_view Texto);
std::string IndISSParaTexto(TpcnindISS valor);
TpcnindISS TextoParaIndISS(bool &Ok, std::string_view Texto);
std::string IndIncentivoParaTexto(TpcnindIncentivo valor);
TpcnindIncentivo TextoParaIndIncentivo(bool &Ok, std::string_view Texto);
std::string TipoAutorParaTexto(TpcnTipoAutor valor);
TpcnTipoAutor TextoParaTipoAutor(bool &Ok, std::string_view Texto);
std::string IndOperacaoParaTexto(TpcnIndOperacao valor);
TpcnIndOperacao TextoParaIndOperacao(bool &Ok, std::string_view Texto);
TSituacaoDFe TextoParaSituacaoDFe(bool &Ok, std::string_view Texto);
TpcteModal TextoParaModalCTe(bool &Ok, std::string_view Texto);
std::string TpIntegraParaTexto(TtpIntegra valor);
TtpIntegra TextoParaTpIntegra(bool &Ok, std::string_view Texto);
std::string TipoNFeParaTexto(TpcnTipoNFe valor);
TpcnTipoNFe TextoParaTipoNFe(bool &Ok, std::string_view Texto);
std::string IndSomaPISSTParaTexto(TIndSomaPISST valor);
TIndSomaPISST TextoParaIndSomaPISST(bool &Ok, std::string_view Texto);
std::string IndSomaCOFINSSTParaTexto(TIndSomaCOFINSST valor);
TIndSomaCOFINSST TextoParaIndSomaCOFINSST(bool &Ok, std::string_view Texto);

// CST of ICMS: partition, repasse and other-state members write the plain CST digits of the XML,
// while reading plain digits always gives the plain members ("91" reads as cstICMSOutraUF).
std::string CSTIcmsParaTexto(TpcnCSTIcms valor);
TpcnCSTIcms TextoParaCSTIcms(bool &Ok, std::string_view Texto);

// Suffixes of the ICMS group names and of their field identifiers in the NF-e layout; empty for the
// members that have no group of their own.
std::string CSOSNIcmsParaGrupo(TpcnCSOSNIcms valor);
std::string CSOSNIcmsParaPosicaoGrupo(TpcnCSOSNIcms valor);
std::string CSTIcmsParaPosicaoGrupo(TpcnCSTIcms valor);

// Printable descriptions for the DANFC-e and the SAT receipt; empty for a value outside the members
// (kSemBandeiraCartao included). FormaPagamentoParaDescricao gives xPag itself for fpOutro when the
// payment carries its own description.
std::string IndicadorProcessoParaDescricao(TpcnIndicadorProcesso valor);
std::string FormaPagamentoParaDescricao(TpcnFormaPagamento valor, std::string_view xPag = {});
std::string BandeiraCartaoParaDescricao(TpcnBandeiraCartao valor);
std::string CodigoMPParaDescricao(TpcnCodigoMP valor);

// Schema of a document in a distribution answer, from a schema name such as "resNFe_v1.01.xsd".
// Throws std::runtime_error when the name matches no member.
TSchemaDFe TextoParaSchemaDFe(std::string_view Texto);

// The enumerations of the fiscal layouts, for listings and checks over all of them. Converters work on
// ordinals; null where the enumeration has no such converter.
struct DescritorEnumerado {
    std::string_view Nome;
    std::span<const std::string_view> Membros;
    std::string (*ParaTexto)(std::uint8_t valor);
    std::uint8_t (*TextoPara)(bool &Ok, std::string_view Texto);
};
std::span<const DescritorEnumerado> EnumeradosDosLeiautes();

} // namespace zv::base
