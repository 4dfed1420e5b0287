/*
 * Checks how a UTC offset is chosen: from a table by state and date, from the system's TZ setting,
 * or from a manually set text. ObterFusoHorario reads the program-wide configuration, so tests
 * that change it hold a ModoPCN, which restores the earlier state on leaving the scope. The
 * holidays and daylight saving dates behind the table are checked directly as well.
 */
#include "fiscal/base/FscException.h"
#include "fiscal/base/TimeZoneConf.h"

#include "TempDir.h"

#include <ctime>
#include <gtest/gtest.h>

using namespace zv::base;

namespace {

// Runs with the program-wide setting in tzPCN and restores it afterwards.
struct ModoPCN {
    TTimeZoneConf antes;
    ModoPCN() {
        // Saved before the mode changes; the other way round the destructor would restore tzPCN.
        antes.Assign(&ConfiguracaoFusoHorario());
        ConfiguracaoFusoHorario().SetModoDeteccao(tzPCN);
    }
    ~ModoPCN() { ConfiguracaoFusoHorario().Assign(&antes); }
};

} // namespace

TEST(FusoHorario, TabelaPorEstado) {
    ModoPCN pcn;
    struct Caso {
        const char *uf;
        TDateTime quando;
        const char *fuso;
    };
    // The pairs sit on both sides of each change. On 2019-02-17 midnight still has summer time and
    // 10:00 does not. Codes are case-sensitive: "sp" gets -03:00 where "SP" gets -02:00.
    const Caso casos[] = {
        {"SP", CodificarDataHora(2019, 1, 15, 12), "-02:00"},
        {"SP", CodificarDataHora(2019, 2, 17, 0), "-02:00"},
        {"SP", CodificarDataHora(2019, 2, 17, 10), "-03:00"},
        {"SP", CodificarDataHora(2020, 1, 15), "-03:00"},
        {"AM", CodificarDataHora(2019, 1, 15), "-04:00"},
        {"MS", CodificarDataHora(2019, 1, 15), "-03:00"},
        {"MS", CodificarDataHora(2019, 6, 15), "-04:00"},
        {"AC", CodificarDataHora(2019, 1, 15), "-05:00"},
        {"91", CodificarDataHora(2019, 1, 15), "-02:00"},
        {"", CodificarDataHora(2019, 1, 15), "-02:00"},
        {"sp", CodificarDataHora(2019, 1, 15), "-03:00"},
        {"BA", CodificarDataHora(2019, 1, 15), "-03:00"},
        {"RJ", CodificarDataHora(2012, 2, 20), "-02:00"},
        {"RJ", CodificarDataHora(2013, 2, 20), "-03:00"},
        {"RJ", CodificarDataHora(2017, 10, 14), "-03:00"},
        {"RJ", CodificarDataHora(2017, 10, 15), "-02:00"},
        {"RJ", CodificarDataHora(2018, 11, 3, 23), "-03:00"},
        {"RJ", CodificarDataHora(2018, 11, 4), "-02:00"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + FormatarDataHoraBr(c.quando));
        EXPECT_EQ(ObterFusoHorario(c.uf, c.quando), c.fuso);
    }
    EXPECT_FALSE(HorarioDeVeraoAtivo("SP", CodificarDataHora(2017, 10, 14)));
    EXPECT_TRUE(HorarioDeVeraoAtivo("SP", CodificarDataHora(2017, 10, 15)));
    EXPECT_DOUBLE_EQ(DataPascoa(2019), CodificarDataHora(2019, 4, 21));
    EXPECT_DOUBLE_EQ(DataCarnaval(2019), CodificarDataHora(2019, 3, 5));
    // The third Sunday, the 19th, fell within Carnival in 2012, so the end is a week later; hence
    // the RJ case of 2012-02-20 above.
    EXPECT_DOUBLE_EQ(FimHorarioDeVerao(2012), CodificarDataHora(2012, 2, 26));
    // Zero stands for a year in which daylight saving does not start.
    EXPECT_DOUBLE_EQ(InicioHorarioDeVerao(2019), 0);
    EXPECT_DOUBLE_EQ(PrimeiroDomingoDoMes(2017, 10), CodificarDataHora(2017, 10, 1));
}

TEST(FusoHorario, SistemaEManual) {
    zv::test::ScopedEnv tz("TZ", "America/Sao_Paulo");
    // The C library keeps its own copy of the zone, so tzset must follow each change of TZ,
    // including the return to the outer value below.
    tzset();
    EXPECT_EQ(FusoHorarioDoSistema(), "-03:00");
    {
        zv::test::ScopedEnv tz2("TZ", "Asia/Kolkata");
        tzset();
        EXPECT_EQ(FusoHorarioDoSistema(), "+05:30");
    }
    tzset();
    EXPECT_EQ(ObterFusoHorario("AM", CodificarDataHora(2019, 1, 15)), "-03:00"); // tzSistema by default

    TTimeZoneConf c;
    c.SetTimeZoneStr("-03:00"); // not manual: stays empty
    EXPECT_EQ(c.TimeZoneStr(), "");
    c.SetModoDeteccao(tzManual);
    EXPECT_EQ(c.TimeZoneStr(), "-03:00"); // filled with the system's
    struct Erro {
        const char *texto;
        const char *mensagem;
    };
    // Each text passes the checks before the one it fails: "03:00 " has a trailing blank to reach
    // six characters and fail on the sign. A rejected text must leave the stored value alone.
    const Erro erros[] = {
        {"-0300", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
        {"03:00 ", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
        {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
        {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
    };
    for (const auto &e : erros) {
        SCOPED_TRACE(e.texto);
        try {
            c.SetTimeZoneStr(e.texto);
            ADD_FAILURE();
        } catch (const EFscException &ex) {
            EXPECT_STREQ(ex.what(), e.mensagem);
        }
        EXPECT_EQ(c.TimeZoneStr(), "-03:00");
    }
    c.SetTimeZoneStr("+14:00");
    EXPECT_EQ(c.TimeZoneStr(), "+14:00");
    // Hours and minutes are checked separately, so -11:30 is accepted although it lies beyond
    // -11:00.
    c.SetTimeZoneStr("-11:30");
    EXPECT_EQ(c.TimeZoneStr(), "-11:30");
    // Leaving manual mode discards the text, and coming back starts from the system's offset, not
    // from -11:30.
    c.SetModoDeteccao(tzPCN);
    EXPECT_EQ(c.TimeZoneStr(), "");
    c.SetModoDeteccao(tzManual);
    EXPECT_EQ(c.TimeZoneStr(), "-03:00");

    TTimeZoneConf d;
    d.SetModoDeteccao(tzManual);
    d.SetTimeZoneStr("+01:00");
    c.Assign(&d);
    EXPECT_EQ(c.ModoDeteccao(), tzManual);
    EXPECT_EQ(c.TimeZoneStr(), "+01:00");
    // A null source is ignored and the current values stay.
    c.Assign(nullptr);
    EXPECT_EQ(c.TimeZoneStr(), "+01:00");

    // Needed here only for its restoring destructor, since the next line replaces the mode it
    // sets. The manual offset then overrides the table's -02:00 for SP.
    ModoPCN pcn;
    ConfiguracaoFusoHorario().Assign(&d);
    EXPECT_EQ(ObterFusoHorario("SP", CodificarDataHora(2019, 1, 15)), "+01:00");
}
