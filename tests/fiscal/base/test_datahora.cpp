/*
 * Checks the conversions between TDateTime, a count of days whose fraction is the time of day, and
 * its parts and texts. The first test pins CodificarDataHora to known day numbers, because the
 * later tables build their expected values with it. Writing is checked under two locale settings,
 * and reading in its three ways of failing: zero, an exception or the caller's default.
 */
#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"

#include "LocaleTeste.h"

#include <clocale>
#include <gtest/gtest.h>

using namespace zv::base;

TEST(DataHora, CodificacaoDiaZeroE1970) {
    EXPECT_DOUBLE_EQ(CodificarDataHora(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(CodificarDataHora(1970, 1, 1), 25569.0);
    // Day zero is 30/12/1899 and noon adds half a day, hence 44846.5.
    EXPECT_DOUBLE_EQ(CodificarDataHora(2022, 10, 12, 12), 44846.5);
    const auto p = DecodificarDataHora(CodificarDataHora(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(p.Ano, 2024);
    EXPECT_EQ(p.Mes, 2);
    EXPECT_EQ(p.Dia, 29);
    EXPECT_EQ(p.Hora, 23);
    EXPECT_EQ(p.Minuto, 59);
    EXPECT_EQ(p.Segundo, 59);
    EXPECT_EQ(p.Milissegundo, 999);
    EXPECT_THROW(CodificarDataHora(2023, 2, 29), EConvertError);
    EXPECT_DOUBLE_EQ(DataHoraDeTempoUnix(0, false), 25569.0);
}

TEST(DataHora, FormatosBrasileirosEmQualquerLocale) {
    const TDateTime dt = CodificarDataHora(2022, 10, 5, 8, 7, 6);
    for (const char *locale : {"C", "pt_BR.UTF-8"}) {
        SCOPED_TRACE(locale);
        zv::test::LocaleBrasileiro br;
        // Set after the guard is built, so on this turn "C" is the locale in force.
        if (std::string(locale) == "C")
            std::setlocale(LC_ALL, "C");
        EXPECT_EQ(FormatarDataHoraBr(dt), "05/10/2022 08:07:06");
        EXPECT_EQ(FormatarDataHoraBr(dt, "DD/MM/YYYY - hh:nn:ss"), "05/10/2022 - 08:07:06");
        EXPECT_EQ(FormatarDataBr(dt), "05/10/2022");
        // FormatarDataBr drops the time before formatting, so 08:07 comes out as 00:00.
        EXPECT_EQ(FormatarDataBr(dt, "DD/MM/YYYY hh:nn"), "05/10/2022 00:00");
        // The m after the day is the month, 10, and the mm after the hour the minutes, 07; each
        // slash becomes the given '-'.
        EXPECT_EQ(FormatarDataHora("d/m/yy h:mm 'às' zzz", dt, '-'), "5-10-22 8:07 às 000");
        EXPECT_EQ(DataHoraParaTextoCompacto(dt), "20221005080706");
    }
}

TEST(DataHora, TextoCompacto) {
    struct Case {
        const char *texto;
        TDateTime esperado;
    };
    // An impossible month, day or hour gives 0 for the whole text, but unreadable minutes count as
    // zero and keep the hour.
    const Case cases[] = {
        {"20221012", CodificarDataHora(2022, 10, 12)},
        {" 20221012134501 ", CodificarDataHora(2022, 10, 12, 13, 45, 1)},
        {"20221312", 0},
        {"20220230", 0},
        {"20221012250000", 0},
        {"2022101213xx00", CodificarDataHora(2022, 10, 12, 13)},
        {"", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texto);
        EXPECT_DOUBLE_EQ(TextoCompactoParaDataHora(c.texto), c.esperado);
    }
}

TEST(DataHora, LeituraPorFormato) {
    std::setlocale(LC_ALL, "C");
    zv::test::LocaleBrasileiro br;
    struct Case {
        const char *texto;
        const char *formato;
        TDateTime esperado;
    };
    // A time after the date is read even when the pattern stops at the date. A time alone gives
    // just the fraction: 49510.25 s out of 86400.
    const Case cases[] = {
        {"20/10/2022 13:45:00", "DD/MM/YYYY hh:nn:ss", CodificarDataHora(2022, 10, 20, 13, 45)},
        {"2022-10-20", "YYYY-MM-DD", CodificarDataHora(2022, 10, 20)},
        {"2022-10-20T13:45:10", "YYYY-MM-DD", CodificarDataHora(2022, 10, 20, 13, 45, 10)},
        {"20.10.2022", "", CodificarDataHora(2022, 10, 20)},
        {"10/20/2022 1:05 PM", "MM/DD/YYYY", CodificarDataHora(2022, 10, 20, 13, 5)},
        {"20/10/22", "", CodificarDataHora(2022, 10, 20)},
        {"13:45:10.250", "", (13 * 3600 + 45 * 60 + 10.25) / 86400.0},
        {"0", "", 0},
        {"", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texto);
        EXPECT_NEAR(TextoParaDataHora(c.texto, c.formato), c.esperado, 1e-9);
    }
    for (const char *invalido : {"31/02/2022", "abc", "20/10/2022 25:00", "1/2/3/4"}) {
        SCOPED_TRACE(invalido);
        EXPECT_THROW(TextoParaDataHora(invalido), EConvertError);
        EXPECT_DOUBLE_EQ(TextoParaDataHoraPadrao(invalido, 7), 7);
    }
    EXPECT_EQ(AjustarSeparadoresDataHora(" 20.10-2022 13:45 ", '/', '.'), "20/10/2022 13.45");
}
