/*
 * Checks the text helpers for raw printing: padding and repeating strings, reading numbers out of
 * text, and writing amounts with a comma before the decimals. The last test ties the system path
 * to the data root taken from the environment.
 */
#include "printing/raw/textoimpressao.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace zv::printing;

TEST(TextoImpressao, CompletaDireitaEReplica) {
    EXPECT_EQ(CompletaDireita("SUBTOTAL", ".", 12), "SUBTOTAL....");
    // The width counts characters, not UTF-8 bytes: CARTÃO is 6 characters in 7 bytes, so a width
    // of 8 leaves room for two dots.
    EXPECT_EQ(CompletaDireita("CARTÃO", ".", 8), "CARTÃO..");
    EXPECT_EQ(CompletaDireita("DINHEIRO", ".", 4), "DINH");
    EXPECT_EQ(CompletaDireita("AB", "-=", 4), "AB-=-=");
    EXPECT_EQ(CompletaDireita("AB", ".", 0), "");
    EXPECT_EQ(Replica("ab", 3), "ababab");
    EXPECT_EQ(Replica("-", 0), "");
    EXPECT_EQ(Replica("-", -2), "");
}

TEST(TextoImpressao, TextosParaNumeros) {
    struct Caso {
        const char *texto;
        int inteiro;
        double real;
    };
    // Text that is not a number of the wanted kind gives 0 instead of an error. The comma is the
    // decimal sign, so "12,5" reads as 12.5 while "12.5" gives 0. Ten nines are too big for the
    // int and give 0 there, but fit the double.
    const Caso casos[] = {
        {"42", 42, 42}, {" -7 ", -7, -7},   {"12,5", 0, 12.5},
        {"12.5", 0, 0}, {"1.234,5", 0, 0},  {"", 0, 0},
        {"abc", 0, 0},  {"000041", 41, 41}, {"9999999999", 0, 9999999999.0},
        {"+3", 3, 3},   {"1e3", 0, 1000},   {"nan", 0, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TextoParaInteiro(c.texto), c.inteiro);
        EXPECT_DOUBLE_EQ(TextoParaReal(c.texto), c.real);
    }
}

TEST(TextoImpressao, FormatosDeValores) {
    struct Caso {
        double valor;
        int casas;
        bool semSeparador;
        const char *texto;
    };
    // Halves round away from zero: 1234.5 with no places is 1235, and -2.25 with one is -2,3.
    const Caso casos[] = {
        {1234.5, 2, false, "1234,50"},  {1234.5, 2, true, "123450"}, {1234.5, 0, false, "1235"},
        {1234.5, 3, false, "1234,500"}, {0, 2, false, "0,00"},       {-2.25, 1, false, "-2,3"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        std::string t;
        FormataCasasDecimais(zv::base::Currency::FromDouble(c.valor), c.casas, c.semSeparador, t);
        EXPECT_EQ(t, c.texto);
    }
    EXPECT_EQ(FormataValor(1234567.891), "1.234.567,89");
    EXPECT_EQ(FormataValor(0.5), "0,50");
    EXPECT_EQ(FormataQuantidade(1.5), "1,500");
}

TEST(TextoImpressao, UnidadeSistemaEhARaizDeDados) {
    zv::test::TempDir dir;
    zv::test::ScopedEnv home("ZORVANA_HOME", dir.path());
    EXPECT_EQ(UnidadeSistema(), dir.path() + "/");
}
