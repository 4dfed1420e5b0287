/*
 * Checks the conversion between enumeration members and the codes written in fiscal XML. The first
 * tests walk the table from EnumeradosDosLeiautes, where each descriptor gives a name, its members
 * in ordinal order and, where they exist, converters to and from text, so an enumeration added
 * there is picked up by the loops. The later tests call the typed converters directly for the
 * special cases. Readers report success through a flag and still return a member on failure, so
 * callers must look at the flag.
 */
#include "fiscal/base/conversores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

using namespace zv::base;

namespace {

// Finds a descriptor by name and throws when there is none, so a wrong name fails the test instead
// of dereferencing the end. The returned reference outlives the local lista, which holds only
// while EnumeradosDosLeiautes gives a view of lasting storage.
const DescritorEnumerado &descritor(std::string_view nome) {
    const auto lista = EnumeradosDosLeiautes();
    const auto it = std::ranges::find(lista, nome, &DescritorEnumerado::Nome);
    if (it == lista.end())
        throw std::logic_error("enumeração desconhecida");
    return *it;
}

std::string minusculas(std::string s) {
    // The cast to unsigned char is required: std::tolower has undefined behaviour for a negative
    // char other than EOF, which accented bytes can be.
    for (auto &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

TEST(Enumerados, QuantidadesDosLeiautes) {
    const auto lista = EnumeradosDosLeiautes();
    // 41 with layout codes, the CST of ICMS with its two tables, and 11 without converters.
    EXPECT_EQ(lista.size(), 53u);
    // 42 enumerations can be read from text; two of them have no writer in the table, so 40 go
    // both ways. With the 11 that have neither converter this makes 53, so none can be written but
    // not read.
    EXPECT_EQ(std::ranges::count_if(lista, [](const auto &d) { return d.TextoPara != nullptr; }), 42);
    EXPECT_EQ(std::ranges::count_if(lista, [](const auto &d) { return d.TextoPara && !d.ParaTexto; }), 2);
    EXPECT_EQ(std::ranges::count_if(lista, [](const auto &d) { return !d.TextoPara && !d.ParaTexto; }), 11);

    std::size_t membros = 0;
    // Declared outside the loop, so a member name must be unique across all the enumerations and
    // not just within its own.
    std::set<std::string_view> nomes;
    for (const auto &d : lista) {
        membros += d.Membros.size();
        // Ordinals travel as one byte and 255 is kept for "no card brand", so at most 255 members,
        // 0 to 254, fit.
        EXPECT_LE(d.Membros.size(), 255u) << d.Nome;
        for (auto m : d.Membros)
            EXPECT_TRUE(nomes.insert(m).second) << "membro repetido: " << m;
    }
    // Adding or removing a member changes this total, which has to be updated together with the
    // size of its enumeration.
    EXPECT_EQ(membros, 381u);
    EXPECT_EQ(descritor("TpcnCSTIcms").Membros.size(), 21u);
    EXPECT_EQ(descritor("TpcnBandeiraCartao").Membros.size(), 28u);
    EXPECT_EQ(descritor("TpcnCstPis").Membros.size(), 33u);
    EXPECT_EQ(descritor("TSchemaDFe").Membros.size(), 15u);
}

TEST(Enumerados, OrdinaisGuardadosEmConfiguracoes) {
    // Ordinals go to settings and between layers; these must never move.
    EXPECT_EQ(taProducao, 0);
    EXPECT_EQ(taHomologacao, 1);
    EXPECT_EQ(teOffLine, 8);
    EXPECT_EQ(itSomaTotalNFe, 0);
    EXPECT_EQ(RTISSNenhum, 6);
    // The empty member sits at 17, before three later ones, so it is not the last. A member
    // inserted ahead of these would shift every ordinal after it and change the meaning of stored
    // settings; new ones belong at the end.
    EXPECT_EQ(cstVazio, 17);
    EXPECT_EQ(cstICMSOutraUF, 18);
    EXPECT_EQ(cstRep60, 20);
    EXPECT_EQ(ipi01, 4);
    EXPECT_EQ(fpOutro, 17);
    EXPECT_EQ(bcOutros, 27);
    EXPECT_EQ(mpOutros, 15);
    EXPECT_EQ(oeVazio, 10);
    EXPECT_EQ(fgtSempre, 3);
    EXPECT_EQ(schprocGTVe, 14);
    EXPECT_EQ(static_cast<int>(kSemBandeiraCartao), 255);
    EXPECT_EQ(NomeMembro(taHomologacao), "taHomologacao");
    // A value beyond the last member yields an empty name instead of reading past the list.
    EXPECT_EQ(NomeMembro(static_cast<TpcnTipoAmbiente>(2)), "");
}

// Every member writes its layout code and reads back as itself, in any letter case; only the CST
// members that share the XML digits of a plain CST read back as the plain one.
TEST(Enumerados, MembroVaiAoTextoEVolta) {
    // Members whose text is also that of another member, with the one that reading returns:
    // cstPart10 writes "10", and "10" reads as cst10.
    const std::map<std::string_view, std::string_view> partilhados = {{"cstPart10", "cst10"},
                                                                      {"cstPart90", "cst90"},
                                                                      {"cstRep41", "cst41"},
                                                                      {"cstRep60", "cst60"},
                                                                      {"cstICMSOutraUF", "cst90"}};
    // The members that write an empty text. Reading an empty text must still succeed for them and
    // give the same member back.
    const std::set<std::string_view> semCodigo = {
        "ipNenhum",           "oeVazio",        "csosnVazio", "dbiNenhum", "ECFModRefVazio",
        "ISSQNcSitTribVazio", "tiNaoInformado", "ispNenhum",  "iscNenhum", "cstVazio"};
    int conferidos = 0;
    for (const auto &d : EnumeradosDosLeiautes()) {
        if (!d.ParaTexto || !d.TextoPara)
            continue;
        for (std::size_t i = 0; i < d.Membros.size(); ++i) {
            const auto membro = d.Membros[i];
            SCOPED_TRACE(std::string(d.Nome) + "::" + std::string(membro));
            // The index in Membros is passed as the ordinal, so the names must be listed in the
            // order of the enumeration values.
            const auto texto = d.ParaTexto(static_cast<std::uint8_t>(i));
            EXPECT_EQ(texto.empty(), semCodigo.contains(membro)) << "[" << texto << "]";
            // Text is read back as written and in lower case, which shows that readers ignore
            // letter case.
            for (const auto &variante : {texto, minusculas(texto)}) {
                bool ok = false;
                const auto lido = d.TextoPara(ok, variante);
                EXPECT_TRUE(ok);
                const auto it = partilhados.find(membro);
                // Names are compared instead of ordinals, since the table's converters handle
                // plain bytes with no type of their own.
                EXPECT_EQ(d.Membros[lido], it == partilhados.end() ? membro : it->second);
            }
            ++conferidos;
        }
    }
    EXPECT_EQ(conferidos, 328); // 307 members with both converters and the 21 CST of ICMS
}

TEST(Enumerados, TextoDesconhecidoDaMembroPadraoSemOk) {
    // The member each reader returns for unknown text. It is not always the one with ordinal 0:
    // RTISSNenhum is 6 and cstVazio is 17. An enumeration that gains a reader needs an entry here.
    const std::map<std::string_view, std::string_view> padrao = {
        {"TpcnIndicadorPagamento", "ipVista"},
        {"TpcnTipoImpressao", "tiSemGeracao"},
        {"TpcnTipoEmissao", "teNormal"},
        {"TpcnTipoAmbiente", "taProducao"},
        {"TpcnProcessoEmissao", "peAplicativoContribuinte"},
        {"TpcnOrigemMercadoria", "oeNacional"},
        {"TpcnCSOSNIcms", "csosnVazio"},
        {"TpcnDeterminacaoBaseIcms", "dbiMargemValorAgregado"},
        {"TpcnDeterminacaoBaseIcmsST", "dbisPrecoTabelado"},
        {"TpcnMotivoDesoneracaoICMS", "mdiTaxi"},
        {"TpcnCstIpi", "ipi00"},
        {"TpcnCstPis", "pis01"},
        {"TpcnCstCofins", "cof01"},
        {"TpcnIndicadorProcesso", "ipSEFAZ"},
        {"TpcnCRT", "crtRegimeNormal"},
        {"TpcnIndicadorTotal", "itNaoSomaTotalNFe"},
        {"TpcnECFModRef", "ECFModRefVazio"},
        {"TpcnISSQNcSitTrib", "ISSQNcSitTribVazio"},
        {"TpcnDestinoOperacao", "doInterna"},
        {"TpcnConsumidorFinal", "cfNao"},
        {"TpcnPresencaComprador", "pcNao"},
        {"TpcnFormaPagamento", "fpDinheiro"},
        {"TpcnBandeiraCartao", "bcVisa"},
        {"TpcnRegTrib", "RTRegimeNormal"},
        {"TpcnRegTribISSQN", "RTISSNenhum"},
        {"TpcnindRatISSQN", "irSim"},
        {"TpcnindRegra", "irArredondamento"},
        {"TpcnCodigoMP", "mpDinheiro"},
        {"TpcnindIEDest", "inContribuinte"},
        {"TpcnTipoViaTransp", "tvMaritima"},
        {"TpcnTipoIntermedio", "tiContaPropria"},
        {"TpcnindISS", "iiExigivel"},
        {"TpcnindIncentivo", "iiSim"},
        {"TpcnTipoAutor", "taEmpresaEmitente"},
        {"TpcnIndOperacao", "ioConsultaCSC"},
        {"TSituacaoDFe", "snAutorizado"},
        {"TpcteModal", "mdRodoviario"},
        {"TtpIntegra", "tiNaoInformado"},
        {"TpcnTipoNFe", "tnEntrada"},
        {"TIndSomaPISST", "ispNenhum"},
        {"TIndSomaCOFINSST", "iscNenhum"},
        {"TpcnCSTIcms", "cstVazio"},
    };
    int conferidos = 0;
    for (const auto &d : EnumeradosDosLeiautes()) {
        if (!d.TextoPara)
            continue;
        SCOPED_TRACE(d.Nome);
        // Stops here with the enumeration's name in the trace; otherwise padrao.at would throw
        // further down.
        ASSERT_TRUE(padrao.contains(d.Nome));
        // " 1" and "0 " show that spaces are not trimmed before the comparison.
        for (const char *texto : {"zz", " 1", "0 ", "XX9"}) {
            // Starts as true so that the check proves the reader clears the flag itself.
            bool ok = true;
            const auto lido = d.TextoPara(ok, texto);
            EXPECT_FALSE(ok) << texto;
            // Has to come before the lookup, because an ordinal outside the list would index past
            // its end.
            ASSERT_LT(lido, d.Membros.size());
            EXPECT_EQ(d.Membros[lido], padrao.at(d.Nome)) << texto;
        }
        ++conferidos;
    }
    EXPECT_EQ(conferidos, 42);
}

TEST(Conversores, CasosDosLeiautes) {
    bool ok = false;
    // The code is not the ordinal: "9" is teOffLine, whose ordinal is 8. Casting a code to the
    // enumeration would pick the wrong member.
    EXPECT_EQ(TextoParaTipoEmissao(ok, "9"), teOffLine);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TextoParaTipoEmissao(ok, "09"), teNormal); // whole texts are compared
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextoParaTipoAmbiente(ok, "3"), taProducao);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextoParaIndRatISSQN(ok, "n"), irNao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TextoParaCstPis(ok, "10"), pis01);
    EXPECT_FALSE(ok);

    // Members with two pairs write their last one and read from both.
    EXPECT_EQ(CRTParaTexto(crtRegimeNormal), "3");
    EXPECT_EQ(TextoParaCRT(ok, ""), crtRegimeNormal);
    EXPECT_TRUE(ok);
    EXPECT_EQ(RegTribParaTexto(RTRegimeNormal), "3");
    EXPECT_EQ(TextoParaRegTrib(ok, "0"), RTRegimeNormal);
    EXPECT_TRUE(ok);
    // "0" and "2" both give RTRegimeNormal, the first as a real code and the second as the
    // default; only the flag tells them apart.
    EXPECT_EQ(TextoParaRegTrib(ok, "2"), RTRegimeNormal);
    EXPECT_FALSE(ok);
    // Here ordinal and code are swapped in sense: itSomaTotalNFe has ordinal 0 and is written "1".
    EXPECT_EQ(TextoParaIndicadorTotal(ok, "1"), itSomaTotalNFe);
    EXPECT_EQ(IndicadorTotalParaTexto(itSomaTotalNFe), "1");
    EXPECT_EQ(RegTribISSQNParaTexto(RTISSNenhum), "0");

    // No card brand: 255, outside the members.
    EXPECT_EQ(TextoParaBandeiraCartao(ok, ""), kSemBandeiraCartao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(BandeiraCartaoParaTexto(kSemBandeiraCartao), "");
    // Empty text means no card and succeeds with 255, while an unknown code fails and returns
    // bcVisa. The member alone therefore cannot show that a brand was really read.
    EXPECT_EQ(TextoParaBandeiraCartao(ok, "28"), bcVisa);
    EXPECT_FALSE(ok);

    EXPECT_EQ(TextoParaSituacaoDFe(ok, "3"), snCancelado);
    EXPECT_EQ(TextoParaModalCTe(ok, "06"), mdMultimodal);
    EXPECT_EQ(MotivoDesoneracaoICMSParaTexto(mdiSolicitadoFisco), "90");
    EXPECT_EQ(static_cast<int>(TextoParaFormaPagamento(ok, "17")), static_cast<int>(fpPagamentoInstantaneo));
}

TEST(Conversores, CSTIcms) {
    struct Caso {
        const char *texto;
        TpcnCSTIcms membro;
    };
    // Reading accepts a "part" or "rep" suffix in any letter case to pick the special members, and
    // "91" for cstICMSOutraUF; bare digits give the plain CST.
    const Caso leitura[] = {{"90", cst90},       {"91", cstICMSOutraUF}, {"sn", cstICMSSN},
                            {"10", cst10},       {"10part", cstPart10},  {"90PART", cstPart90},
                            {"41rep", cstRep41}, {"60Rep", cstRep60},    {"", cstVazio}};
    for (const auto &c : leitura) {
        SCOPED_TRACE(c.texto);
        bool ok = false;
        EXPECT_EQ(TextoParaCSTIcms(ok, c.texto), c.membro);
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    EXPECT_EQ(TextoParaCSTIcms(ok, "99"), cstVazio);
    EXPECT_FALSE(ok);

    // Writing drops what reading can tell apart: both "91" and the suffixed forms come out as the
    // two digits used in the XML. A member sent through text and back can thus turn into the plain
    // one, so the text is no substitute for the member.
    EXPECT_EQ(CSTIcmsParaTexto(cstICMSOutraUF), "90");
    EXPECT_EQ(CSTIcmsParaTexto(cstPart10), "10");
    EXPECT_EQ(CSTIcmsParaTexto(cstRep60), "60");
    EXPECT_EQ(CSTIcmsParaTexto(cstICMSSN), "SN");
    EXPECT_EQ(CSTIcmsParaTexto(cstVazio), "");
}

TEST(Conversores, GruposEPosicoesDoICMS) {
    struct Caso {
        TpcnCSOSNIcms csosn;
        const char *grupo;
        const char *posicao;
    };
    // Several codes share one group: 102 and 400 both go under "102" and 203 goes under "202". The
    // group name therefore cannot be built from the member's own code. The empty member has
    // neither group nor position.
    const Caso csosn[] = {{csosn101, "101", "10c"}, {csosn102, "102", "10d"}, {csosn400, "102", "10d"},
                          {csosn201, "201", "10e"}, {csosn203, "202", "10f"}, {csosn500, "500", "10g"},
                          {csosn900, "900", "10h"}, {csosnVazio, "", ""}};
    for (const auto &c : csosn) {
        SCOPED_TRACE(NomeMembro(c.csosn));
        EXPECT_EQ(CSOSNIcmsParaGrupo(c.csosn), c.grupo);
        EXPECT_EQ(CSOSNIcmsParaPosicaoGrupo(c.csosn), c.posicao);
    }
    EXPECT_EQ(CSTIcmsParaPosicaoGrupo(cst00), "02");
    EXPECT_EQ(CSTIcmsParaPosicaoGrupo(cst50), "06");
    EXPECT_EQ(CSTIcmsParaPosicaoGrupo(cst90), "12");
    EXPECT_EQ(CSTIcmsParaPosicaoGrupo(cstPart90), "10a");
    EXPECT_EQ(CSTIcmsParaPosicaoGrupo(cstRep60), "10b");
    // These have no position of their own and give an empty text, cst45 included although cst50
    // has "06".
    for (auto semGrupo : {cst45, cstVazio, cstICMSOutraUF, cstICMSSN})
        EXPECT_EQ(CSTIcmsParaPosicaoGrupo(semGrupo), "") << NomeMembro(semGrupo);
}

TEST(Conversores, Descricoes) {
    EXPECT_EQ(IndicadorProcessoParaDescricao(ipSecexRFB), "SECEX / RFB");
    EXPECT_EQ(IndicadorProcessoParaDescricao(ipOutros), "OUTROS");
    EXPECT_EQ(FormaPagamentoParaDescricao(fpDepositoBancario), "Deposito Bancário");
    EXPECT_EQ(FormaPagamentoParaDescricao(fpPagamentoInstantaneo), "Pagamento Instantâneo (PIX)");
    EXPECT_EQ(FormaPagamentoParaDescricao(fpOutro), "Outro");
    // The caller's text replaces the description only for fpOutro; with fpCheque it is ignored.
    EXPECT_EQ(FormaPagamentoParaDescricao(fpOutro, "Pix Cobrança"), "Pix Cobrança");
    EXPECT_EQ(FormaPagamentoParaDescricao(fpCheque, "Pix Cobrança"), "Cheque");
    EXPECT_EQ(CodigoMPParaDescricao(mpDepositoBancario), "Depósito Bancário");
    EXPECT_EQ(CodigoMPParaDescricao(mpOutros), "Outros");
    EXPECT_EQ(BandeiraCartaoParaDescricao(bcDinersClub), "Diners Club");
    EXPECT_EQ(BandeiraCartaoParaDescricao(bcOutros), "Outros");
    // 255 lies outside the members and must give an empty text, not an index into the names.
    EXPECT_EQ(BandeiraCartaoParaDescricao(kSemBandeiraCartao), "");
}

TEST(Conversores, SchemaDFe) {
    // The text is cut at the underscore, so a schema file name can be passed as it is, and "sch"
    // is put in front when it is missing: "procNFe_v4.00.xsd" becomes schprocNFe. The comparison
    // ignores letter case.
    EXPECT_EQ(TextoParaSchemaDFe("procNFe_v4.00.xsd"), schprocNFe);
    EXPECT_EQ(TextoParaSchemaDFe("resNFe_v1.01.xsd"), schresNFe);
    EXPECT_EQ(TextoParaSchemaDFe("resEvento"), schresEvento);
    EXPECT_EQ(TextoParaSchemaDFe("PROCEVENTONFE_v1.00.xsd"), schprocEventoNFe);
    EXPECT_EQ(TextoParaSchemaDFe("schprocGTVe"), schprocGTVe);

    struct Caso {
        const char *texto;
        const char *mensagem;
    };
    // The "sch" prefix is recognised only in lower case, so "SCHresNFe" gets a second one and
    // matches nothing. The message quotes the name after the prefix was added, which is why empty
    // text is reported as "sch".
    const Caso erros[] = {{"SCHresNFe", "\"schSCHresNFe\" não é um valor TSchemaDFe válido."},
                          {"xyz", "\"schxyz\" não é um valor TSchemaDFe válido."},
                          {"", "\"sch\" não é um valor TSchemaDFe válido."}};
    for (const auto &c : erros) {
        // Unlike the other readers this one has no flag and throws, so callers must be ready to
        // catch. ADD_FAILURE runs only when no exception came.
        try {
            TextoParaSchemaDFe(c.texto);
            ADD_FAILURE() << c.texto;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), c.mensagem);
        }
    }
}

TEST(Conversores, BuscaGenerica) {
    // The fixed underlying type lets the enumeration hold any byte, so the cast of 7 further down
    // is well defined.
    enum Cor : std::uint8_t { azul, verde, vermelho };
    constexpr ParCodigo<Cor> pares[] = {
        {"A", azul}, {"V", verde}, {"v", vermelho}, {"Ação", azul}, {"X", verde}};
    bool ok = false;
    // The last matching pair wins in both directions.
    EXPECT_EQ(TextoParaEnumerado(ok, "v", pares), vermelho);
    EXPECT_TRUE(ok);
    EXPECT_EQ(EnumeradoParaTexto(verde, pares), "X");
    EXPECT_EQ(EnumeradoParaTexto(azul, pares), "Ação");
    // Accented letters are matched without regard to case too, and the next text, one letter
    // shorter, fails because a prefix is not enough.
    EXPECT_EQ(TextoParaEnumerado(ok, "AÇÃO", pares), azul);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TextoParaEnumerado(ok, "AÇÃ", pares), azul);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextoParaEnumerado(ok, "Z", pares), azul);
    EXPECT_FALSE(ok);
    EXPECT_EQ(EnumeradoParaTexto(static_cast<Cor>(7), pares), "");

    // A null pointer with length 0 is a valid empty span. With no pairs to search, the reader
    // returns the zero value and clears the flag, so it must not touch a first pair.
    const ParCodigo<Cor> *vazio = nullptr;
    EXPECT_EQ(TextoParaEnumerado(ok, "A", std::span<const ParCodigo<Cor>>(vazio, 0)), azul);
    EXPECT_FALSE(ok);
}
