/*
 * Checks how numbers, dates and variant values become the Brazilian text that reports print, with
 * a point for thousands and a comma for decimals.
 */
#include "platform/report/Formato.h"

#include <gtest/gtest.h>

using namespace zv::platform::report;

TEST(Formato, MascarasNumericas) {
    struct Case {
        double valor;
        const char *mascara;
        const char *esperado;
    };
    // Rounding goes by the decimal digits, not the binary value: 2.355 is stored slightly below
    // itself and still gives 2,36. A value that rounds to zero loses its minus, and a section
    // after the semicolon formats negatives without adding one.
    const Case cases[] = {
        {1234.5, ",0.00", "1.234,50"},
        {1234567.891, "#,##0.00", "1.234.567,89"},
        {2.345, "0.00", "2,35"},
        {2.355, "0.00", "2,36"},
        {99.995, ",0.00", "100,00"},
        {0.5, "#,##0.000", "0,500"},
        {3, "0", "3"},
        {0, "#", ""},
        {-1234.5, ",0.00", "-1.234,50"},
        {-0.001, "0.00", "0,00"},
        {12.5, "R$ ,0.00", "R$ 12,50"},
        {1.5, "0.##", "1,5"},
        {7, "000", "007"},
        {-5, "0.00;(0.00)", "(5,00)"},
        {1.0, "###,###,###,##0.000", "1,000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mascara);
        EXPECT_EQ(FormatarNumero(c.valor, c.mascara).toStdString(), c.esperado) << c.valor;
    }
}

TEST(Formato, ValoresSemMascaraEDatas) {
    EXPECT_EQ(NumeroCurto(3).toStdString(), "3");
    EXPECT_EQ(NumeroCurto(2.5).toStdString(), "2,5");
    // The sum is stored as 0.30000000000000004; the short form hides that tail.
    EXPECT_EQ(NumeroCurto(0.1 + 0.2).toStdString(), "0,3");
    const QDateTime dt(QDate(2026, 3, 7), QTime(9, 5, 1));
    // Minutes are nn, because mm is the month.
    EXPECT_EQ(FormatarDataHora(dt, "dd/mm/yyyy hh:nn:ss").toStdString(), "07/03/2026 09:05:01");
    EXPECT_EQ(FormatarDataHora(dt, "d/m/yy").toStdString(), "7/3/26");
    EXPECT_EQ(TextoDoValor(QVariant()).toStdString(), "");
    EXPECT_EQ(TextoDoValor(QVariant(true)).toStdString(), "True");
    EXPECT_EQ(TextoDoValor(QVariant(dt)).toStdString(), "07/03/2026 09:05:01");
    // At midnight the time part is left out.
    EXPECT_EQ(TextoDoValor(QVariant(QDateTime(QDate(2026, 3, 7), QTime(0, 0)))).toStdString(), "07/03/2026");
    EXPECT_EQ(TextoDoValor(QVariant(QString("12.5")), ",0.00").toStdString(), "12,50");
}
