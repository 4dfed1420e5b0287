/*
 * Creates a scratch Firebird table with one filled row and one row of NULLs, then has LerLinhas
 * turn the query into one struct per row. The pairing of column names with struct members decides
 * which column fills which member, so the checks cover both the conversions and the pairing.
 */
#include "platform/db/CamposLinha.h"
#include "platform/db/FabricaConexoes.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace zv::platform::db;
using zv::test::TempDir;

namespace {

// The numeric members start at -1, so a 0 read from the NULL row shows that the reader wrote it.
struct Titulo {
    std::string codigo;
    QDate vencimento;
    QDateTime registro;
    double valor = -1;
    int parcela = -1;
    long long sequencia = -1;
    long long centavos = -1;
    std::string naoLido = "intocado";
};

// The column valor feeds two members, once as a double and once through EmCentavos as whole cents.
// Firebird stores unquoted names in upper case, so these lower-case names rely on a match that
// ignores case.
const Campo<Titulo> kCamposTitulo[] = {
    {"codigo", &Titulo::codigo},
    {"vencimento", &Titulo::vencimento},
    {"registro", &Titulo::registro},
    {"valor", &Titulo::valor},
    {"parcela", &Titulo::parcela},
    {"sequencia", &Titulo::sequencia},
    {"valor", EmCentavos<Titulo>{&Titulo::centavos}},
};

} // namespace

// Every kind of member the readers fill, from a filled row and from a row of NULLs: an empty text, zero
// and an invalid date, as the query's own readers give them; a member the table leaves out keeps its value.
TEST(CamposLinha, LeCadaTipoDeMembroEOsNulosComoAConsulta) {
    // Declared before the connection, so the folder is destroyed after it.
    TempDir dir;
    zv::platform::os::Settings settings(dir / "zorvana.ini");
    settings.Gravar("BancoLocal", "Arquivo", dir / "BD/TESTE.FDB");
    settings.Gravar("BancoLocal", "GravacaoSincrona", "0");
    auto banco = FabricaConexoes(settings).AbrirLocal(true);
    Query(*banco, "CREATE TABLE T (ORDEM INTEGER, CODIGO VARCHAR(10), VENCIMENTO DATE, REGISTRO TIMESTAMP, "
                  "VALOR NUMERIC(15,4), PARCELA INTEGER, SEQUENCIA BIGINT)")
        .exec();
    Query(*banco, "INSERT INTO T VALUES (1, 'T-01', '2026-12-15', '2026-12-15 10:30:00', 12.3460, 3, "
                  "9000000001)")
        .exec();
    Query(*banco, "INSERT INTO T (ORDEM) VALUES (2)").exec();

    Query q(*banco, "SELECT * FROM T ORDER BY ORDEM");
    q.exec();
    const std::vector<Titulo> lidos = LerLinhas(q, kCamposTitulo);
    ASSERT_EQ(lidos.size(), 2u);

    const Titulo &cheio = lidos[0];
    EXPECT_EQ(cheio.codigo, "T-01");
    EXPECT_EQ(cheio.vencimento, QDate(2026, 12, 15));
    EXPECT_EQ(cheio.registro, QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
    EXPECT_DOUBLE_EQ(cheio.valor, 12.346);
    // 12.346 is 1234.6 cents, rounded to 1235; cutting the fraction off would give 1234.
    EXPECT_EQ(cheio.centavos, 1235);
    EXPECT_EQ(cheio.parcela, 3);
    EXPECT_EQ(cheio.sequencia, 9000000001LL);
    EXPECT_EQ(cheio.naoLido, "intocado");

    const Titulo &nulo = lidos[1];
    EXPECT_EQ(nulo.codigo, "");
    EXPECT_FALSE(nulo.vencimento.isValid());
    EXPECT_FALSE(nulo.registro.isValid());
    EXPECT_EQ(nulo.valor, 0);
    EXPECT_EQ(nulo.parcela, 0);
    EXPECT_EQ(nulo.sequencia, 0);
    EXPECT_EQ(nulo.centavos, 0);
}
