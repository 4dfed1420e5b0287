/*
 * Translates between the codes fiscal documents carry and the program's own values, and tests the
 * numeric code of an access key. States and event types are looked up in the constant tables of
 * the header, states by a search and event codes by the member's ordinal. Reading an event code
 * back goes through a registry instead, because one code can stand for members of different
 * families: a reader is stored under its family name and later picked by that name. Registration
 * therefore has to come before the first read, since an unknown family yields teNaoMapeado rather
 * than an error.
 */
#include "fiscal/base/tabelascodigos.h"

#include "fiscal/base/conversores.h"

#include <algorithm>

namespace zv::base {

namespace {

// Seven members (teComprEntrega .. tePagamentoOperacao) have no name of their own.
constexpr ParCodigo<TpcnTpEvento> kNomesEvento[] = {
    {"NaoMapeado", teNaoMapeado},
    {"CCe", teCCe},
    {"Cancelamento", teCancelamento},
    {"ManifDestConfirmacao", teManifDestConfirmacao},
    {"ManifDestCiencia", teManifDestCiencia},
    {"ManifDestDesconhecimento", teManifDestDesconhecimento},
    {"ManifDestOperNaoRealizada", teManifDestOperNaoRealizada},
    {"Encerramento", teEncerramento},
    {"EPEC", teEPEC},
    {"InclusaoCondutor", teInclusaoCondutor},
    {"MultiModal", teMultiModal},
    {"RegistroPassagem", teRegistroPassagem},
    {"RegistroPassagemBRId", teRegistroPassagemBRId},
    {"EPECNFe", teEPECNFe},
    {"RegistroCTe", teRegistroCTe},
    {"RegistroPassagemNFeCancelado", teRegistroPassagemNFeCancelado},
    {"RegistroPassagemNFeRFID", teRegistroPassagemNFeRFID},
    {"CTeCancelado", teCTeCancelado},
    {"MDFeCancelado", teMDFeCancelado},
    {"VistoriaSuframa", teVistoriaSuframa},
    {"PedProrrog1", tePedProrrog1},
    {"PedProrrog2", tePedProrrog2},
    {"CanPedProrrog1", teCanPedProrrog1},
    {"CanPedProrrog2", teCanPedProrrog2},
    {"EventoFiscoPP1", teEventoFiscoPP1},
    {"EventoFiscoPP2", teEventoFiscoPP2},
    {"EventoFiscoCPP1", teEventoFiscoCPP1},
    {"EventoFiscoCPP2", teEventoFiscoCPP2},
    {"RegistroPassagemNFe", teRegistroPassagemNFe},
    {"ConfInternalizacao", teConfInternalizacao},
    {"CTeAutorizado", teCTeAutorizado},
    {"MDFeAutorizado", teMDFeAutorizado},
    {"PrestDesacordo", tePrestDesacordo},
    {"GTV", teGTV},
    {"MDFeAutorizado2", teMDFeAutorizado2},
    {"NaoEmbarque", teNaoEmbarque},
    {"MDFeCancelado2", teMDFeCancelado2},
    {"MDFeAutorizadoComCTe", teMDFeAutorizadoComCTe},
    {"RegPasNfeProMDFe", teRegPasNfeProMDFe},
    {"RegPasNfeProMDFeCte", teRegPasNfeProMDFeCte},
    {"RegPasAutMDFeComCte", teRegPasAutMDFeComCte},
    {"CancelamentoMDFeAutComCTe", teCancelamentoMDFeAutComCTe},
    {"AverbacaoExportacao", teAverbacaoExportacao},
    {"AutCteComplementar", teAutCteComplementar},
    {"CancCteComplementar", teCancCteComplementar},
    {"CTeSubstituicao", teCTeSubstituicao},
    {"CTeAnulacao", teCTeAnulacao},
    {"LiberacaoEPEC", teLiberacaoEPEC},
    {"LiberacaoPrazoCanc", teLiberacaoPrazoCanc},
    {"AutorizadoRedespacho", teAutorizadoRedespacho},
    {"AutorizadoRedespIntermed", teautorizadoRedespIntermed},
    {"AutorizadoSubcontratacao", teAutorizadoSubcontratacao},
    {"AutorizadoServMultimodal", teautorizadoServMultimodal},
    {"CancelamentoPorSubstituicao", teCancSubst},
    {"AlteracaoPoltrona", teAlteracaoPoltrona},
    {"ExcessoBagagem", teExcessoBagagem},
    {"EncerramentoFisco", teEncerramentoFisco},
    {"teComprEntregaNFe", teComprEntregaNFe},
    {"CancComprEntregaNFe", teCancComprEntregaNFe},
    {"AtorInteressadoNFe", teAtorInteressadoNFe},
    {"teComprEntregaCTe", teComprEntregaCTe},
    {"CancComprEntregaCTe", teCancComprEntregaCTe}};

// Family names are compared upper-cased, touching the letters a to z only.
std::string nomeFamilia(std::string_view nome) {
    // Both Registrar and Ler fold the name through here, so "nfe" finds the reader registered as
    // "NFe" (both become "NFE"). Accented letters and other bytes pass unchanged.
    std::string r(nome);
    for (auto &c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

} // namespace

int CodigoUFDaSigla(std::string_view UF) {
    for (const auto &uf : TabelaCodigosUF)
        if (uf.Sigla == UF)
            return uf.Codigo;
    return -1;
}

std::string SiglaDoCodigoUF(int Codigo) {
    for (const auto &uf : TabelaCodigosUF)
        if (uf.Codigo == Codigo)
            return std::string(uf.Sigla);
    return {};
}

std::string TpEventoParaCodigo(TpcnTpEvento valor) {
    // The ordinal is the index, so the code table must follow the order of the enumeration. The
    // header's static_assert checks only that the sizes agree: a member inserted in the middle
    // needs its code inserted at the same position, or the codes after it shift. An ordinal past
    // the end gives an empty text.
    const auto i = static_cast<std::size_t>(valor);
    return i < TabelaCodigosEvento.size() ? std::string(TabelaCodigosEvento[i]) : std::string();
}

std::string TpEventoParaNome(TpcnTpEvento valor) {
    return EnumeradoParaTexto(valor, kNomesEvento);
}

void TListaConversoresTpEvento::Registrar(TStrToTpEvento Conversor, std::string_view NomeDFe) {
    // Folded before the search because the stored names are folded too. This keeps one entry per
    // family, which Ler relies on.
    auto nome = nomeFamilia(NomeDFe);
    if (std::ranges::any_of(entradas_, [&](const auto &e) { return e.NomeDFe == nome; }))
        return;
    entradas_.push_back({std::move(Conversor), std::move(nome)});
}

TpcnTpEvento TListaConversoresTpEvento::Ler(bool &Ok, std::string_view Texto,
                                            std::string_view NomeDFe) const {
    const auto nome = nomeFamilia(NomeDFe);
    TpcnTpEvento resultado = teNaoMapeado;
    // The loop has no early exit, but names are unique, so at most one reader runs. An empty
    // function is skipped, as calling it would throw. Ok is written only by the reader, so a
    // caller that tests it must give it a value first.
    for (const auto &e : entradas_)
        if (e.NomeDFe == nome && e.StrToTpEventoMethod)
            resultado = e.StrToTpEventoMethod(Ok, std::string(Texto));
    return resultado;
}

// The list is built on the first call, so a family may register from a static initialiser in
// another source file whatever the order in which those run.
TListaConversoresTpEvento &ConversoresTpEvento() {
    // Written only while the program starts, before any document is read.
    static TListaConversoresTpEvento lista;
    return lista;
}

void RegistrarConversorTpEvento(TStrToTpEvento Conversor, std::string_view NomeDFe) {
    ConversoresTpEvento().Registrar(std::move(Conversor), NomeDFe);
}

TpcnTpEvento TextoParaTpEventoDFe(bool &Ok, std::string_view Texto, std::string_view NomeDFe) {
    return ConversoresTpEvento().Ler(Ok, Texto, NomeDFe);
}

bool ValidarCodigoNumerico(int Codigo, int Numero) {
    // The comparison is between whole numbers, so leading zeros do not count: code 00000123 is
    // refused for document 123.
    return Codigo != Numero &&
           std::ranges::find(CodigosNumericosRejeitados, Codigo) == CodigosNumericosRejeitados.end();
}

} // namespace zv::base
