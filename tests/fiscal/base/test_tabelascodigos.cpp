/*
 * Checks the fixed code tables and the functions that search them, then the registry that picks an
 * event reader by document family. The tables are tested for single values and for properties of
 * the whole, such as unique state codes, ascending order and a code for every event. The last test
 * uses a local registry first and then the program's own, whose entries outlast the test, so it
 * registers there under a family name of its own.
 */
#include "fiscal/base/tabelascodigos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace zv::base;

TEST(TabelasCodigos, Quantidades) {
    EXPECT_EQ(TabelaCodigosUF.size(), 27u);
    // The enum and its code table must grow together: a new event changes both counts.
    EXPECT_EQ(Enumerado<TpcnTpEvento>::Membros.size(), 69u);
    EXPECT_EQ(TabelaCodigosEvento.size(), 69u);
    EXPECT_EQ(CodigosNumericosRejeitados.size(), 20u);
    EXPECT_EQ(ListaCodigosPais.size(), 240u);
    EXPECT_EQ(ListaItensServico.size(), 193u);
    EXPECT_EQ(ListaExcecoesMunicipio.size(), 9u);
}

TEST(TabelasCodigos, EstadosNosDoisSentidos) {
    EXPECT_EQ(CodigoUFDaSigla("SP"), 35);
    EXPECT_EQ(CodigoUFDaSigla("AC"), 12);
    EXPECT_EQ(CodigoUFDaSigla("TO"), 17);
    // A failed lookup gives -1 for a code and an empty string for an abbreviation, so callers must
    // test for these before using the result.
    EXPECT_EQ(CodigoUFDaSigla("sp"), -1); // case counts
    EXPECT_EQ(CodigoUFDaSigla("EX"), -1);
    EXPECT_EQ(CodigoUFDaSigla(""), -1);
    EXPECT_EQ(SiglaDoCodigoUF(53), "DF");
    EXPECT_EQ(SiglaDoCodigoUF(43), "RS");
    EXPECT_EQ(SiglaDoCodigoUF(90), "");
    EXPECT_EQ(SiglaDoCodigoUF(91), "");
    EXPECT_EQ(SiglaDoCodigoUF(0), "");

    std::set<int> codigos;
    for (const auto &uf : TabelaCodigosUF) {
        SCOPED_TRACE(uf.Sigla);
        // The insertion reports false when the code is already in the set, which catches two
        // states sharing one code. The next line then goes from abbreviation to code and back.
        EXPECT_TRUE(codigos.insert(uf.Codigo).second);
        EXPECT_EQ(SiglaDoCodigoUF(CodigoUFDaSigla(uf.Sigla)), uf.Sigla);
    }
}

TEST(TabelasCodigos, CodigosENomesDosEventos) {
    struct Caso {
        TpcnTpEvento evento;
        const char *codigo;
        const char *nome;
    };
    // Names cannot be derived from the identifiers: some drop the prefix, one keeps it, some are
    // spelled out differently and two are empty.
    const Caso casos[] = {
        {teNaoMapeado, "-99999", "NaoMapeado"},
        {teCCe, "110110", "CCe"},
        {teCancelamento, "110111", "Cancelamento"},
        {teCTeAutorizado, "000000", "CTeAutorizado"},
        {teautorizadoRedespIntermed, "440140", "AutorizadoRedespIntermed"},
        {teCancSubst, "110112", "CancelamentoPorSubstituicao"},
        {teInclusaoDFe, "110115", ""},
        {tePagamentoOperacao, "110116", ""},
        {teExcessoBagagem, "110117", "ExcessoBagagem"},
        {teComprEntregaNFe, "110130", "teComprEntregaNFe"},
        {teCancComprEntregaCTe, "610131", "CancComprEntregaCTe"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(NomeMembro(c.evento));
        EXPECT_EQ(TpEventoParaCodigo(c.evento), c.codigo);
        EXPECT_EQ(TpEventoParaNome(c.evento), c.nome);
    }
    // Only the seven members 55 to 61 have no name; every member has a code.
    for (std::size_t i = 0; i < Enumerado<TpcnTpEvento>::Membros.size(); ++i) {
        // The index is taken as the enum value, so a member inserted before position 55 shifts the
        // unnamed range tested below.
        const auto e = static_cast<TpcnTpEvento>(i);
        SCOPED_TRACE(NomeMembro(e));
        EXPECT_EQ(TpEventoParaNome(e).empty(), i >= 55 && i <= 61);
        EXPECT_FALSE(TpEventoParaCodigo(e).empty());
    }
}

TEST(TabelasCodigos, ListasOrdenadas) {
    // Ascending and without repetition, so that lookups may search them by halves.
    auto crescente = [](const auto &lista) {
        // Looks for the first neighbours where the left is not smaller than the right. Using
        // greater-or-equal makes a repeated value fail too: 101 followed by 101 would be found.
        return std::ranges::adjacent_find(lista, std::greater_equal<>{}) == lista.end();
    };
    EXPECT_TRUE(crescente(ListaCodigosPais));
    EXPECT_TRUE(crescente(ListaItensServico));

    EXPECT_EQ(ListaCodigosPais.front(), 132);
    EXPECT_EQ(ListaCodigosPais.back(), 8907);
    EXPECT_TRUE(std::ranges::binary_search(ListaCodigosPais, 1058));
    EXPECT_TRUE(std::ranges::binary_search(ListaCodigosPais, 2496));
    EXPECT_FALSE(std::ranges::binary_search(ListaCodigosPais, 1059));

    EXPECT_EQ(ListaItensServico.front(), 101);
    EXPECT_EQ(ListaItensServico.back(), 4001);
    // The samples sit at the edges of gaps: 713 and 716 are present while 714 and 715, tested
    // below, are not.
    for (int item : {108, 423, 713, 716, 1217, 1518, 1706, 1708, 1724, 2504})
        EXPECT_TRUE(std::ranges::binary_search(ListaItensServico, item)) << item;
    for (int item : {109, 202, 301, 714, 715, 1301, 1707, 1725, 4002})
        EXPECT_FALSE(std::ranges::binary_search(ListaItensServico, item)) << item;

    // A linear search, since the order of this list is not checked above.
    EXPECT_NE(std::ranges::find(ListaExcecoesMunicipio, 2201919), ListaExcecoesMunicipio.end());
    EXPECT_NE(std::ranges::find(ListaExcecoesMunicipio, 5203962), ListaExcecoesMunicipio.end());
}

TEST(TabelasCodigos, CodigoNumericoDaChave) {
    struct Caso {
        int codigo;
        int numero;
        bool valido;
    };
    // The code 12345679 appears twice to separate the rules: it is refused when it equals the
    // document number and accepted with number 5, so it is not itself on the rejected list.
    const Caso casos[] = {{12345678, 5, false}, {1234567, 5, false},  {0, 5, false},
                          {99999999, 5, false}, {90123456, 5, false}, {12345679, 12345679, false},
                          {12345679, 5, true},  {1, 2, true}};
    for (const auto &c : casos)
        EXPECT_EQ(ValidarCodigoNumerico(c.codigo, c.numero), c.valido) << c.codigo << " / " << c.numero;
}

namespace {
// Accepts a single code and reports through ok whether it matched.
TpcnTpEvento leitorA(bool &ok, const std::string &s) {
    ok = s == "110111";
    return ok ? teCancelamento : teNaoMapeado;
}
// Accepts any text, so if it ever displaced leitorA, reading 110110 would give teCCe with ok true
// instead of a refusal.
TpcnTpEvento leitorB(bool &ok, const std::string &) {
    ok = true;
    return teCCe;
}
} // namespace

TEST(TabelasCodigos, RegistroDeLeitoresDeEventos) {
    TListaConversoresTpEvento lista;
    lista.Registrar(leitorA, "NFe");
    lista.Registrar(leitorB, "nfe"); // the first registration of a family stays
    lista.Registrar(leitorB, "CTe");
    // Stops the test here on a wrong count, because the next lines index the entries. Families are
    // stored in upper case, which is why "nfe" counted as a repetition of "NFe".
    ASSERT_EQ(lista.Entradas().size(), 2u);
    EXPECT_EQ(lista.Entradas()[0].NomeDFe, "NFE");
    EXPECT_EQ(lista.Entradas()[1].NomeDFe, "CTE");

    for (const char *familia : {"NFE", "nfe", "NFe"}) {
        bool ok = false;
        EXPECT_EQ(lista.Ler(ok, "110111", familia), teCancelamento) << familia;
        EXPECT_TRUE(ok);
        // The family is found but its reader refuses the code, so ok becomes false; this differs
        // from an unregistered family, tested further down.
        EXPECT_EQ(lista.Ler(ok, "110110", familia), teNaoMapeado) << familia;
        EXPECT_FALSE(ok);
    }
    bool ok = false;
    EXPECT_EQ(lista.Ler(ok, "110110", "cte"), teCCe);
    EXPECT_TRUE(ok);

    // A family nobody registered leaves Ok as the caller set it.
    for (bool antes : {true, false}) {
        // Both starting values are tried, since a function that always wrote false, or always
        // true, would pass with one of them.
        ok = antes;
        EXPECT_EQ(lista.Ler(ok, "110111", "MDFe"), teNaoMapeado);
        EXPECT_EQ(ok, antes);
    }

    // The program's registry behaves the same.
    RegistrarConversorTpEvento(leitorA, "TesteRegistro");
    // The upper-case spelling is the same family, so leitorA stays in charge and 110110 is still
    // refused below.
    RegistrarConversorTpEvento(leitorB, "TESTEREGISTRO");
    ok = false;
    EXPECT_EQ(TextoParaTpEventoDFe(ok, "110111", "testeregistro"), teCancelamento);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TextoParaTpEventoDFe(ok, "110110", "TesteRegistro"), teNaoMapeado);
    EXPECT_FALSE(ok);
}
