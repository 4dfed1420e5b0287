/*
 * Checks the functions that punctuate document numbers, postal codes and phone numbers, and the
 * generic mask functions in which `*` is a character slot. The first two tests run tables of
 * inputs through one loop, with a trace naming the failing row; the last calls the mask functions
 * directly. The tests share no state.
 */
#include "fiscal/base/mascaras.h"
#include "fiscal/base/texto.h"

#include <gtest/gtest.h>

using namespace zv::base;

TEST(Mascaras, Documentos) {
    struct Case {
        std::string (*formatar)(std::string_view);
        const char *entrada;
        const char *saida;
    };
    // Short document numbers gain zeros on the left and long ones lose digits on the right. A
    // postal code of up to five digits is padded to five and then given 000, so "123" becomes
    // 00123-000.
    const Case cases[] = {
        {FormatarDocumentoCPF, "52998224725", "529.982.247-25"},
        {FormatarDocumentoCPF, "1234", "000.000.012-34"},
        {FormatarDocumentoCPF, "5299822472599", "529.982.247-25"},
        {FormatarDocumentoCNPJ, "11222333000181", "11.222.333/0001-81"},
        {FormatarDocumentoCNPJ, "1", "00.000.000/0000-01"},
        {FormatarDocumentoCAEPF, "12345678901234", "123.456.789/012-34"},
        {FormatarDocumentoCPFouCNPJ, "11.222.333/0001-81", "11.222.333/0001-81"},
        {FormatarDocumentoCPFouCNPJ, "123456789012", "123.456.789-01"},
        {FormatarDocumentoCPFouCNPJ, "abc", ""},
        {FormatarCEP, "01310", "01310-000"},
        {FormatarCEP, "1310100", "01310-100"},
        {FormatarCEP, "123", "00123-000"},
        {FormatarCEP, "01310-100", "01310-100"},
        {FormatarCEP, "0131010099", "01310-100"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(c.formatar(c.entrada), c.saida);
    }
    EXPECT_EQ(FormatarCEPNumero(1310100), "01310-100");
}

TEST(Mascaras, Telefones) {
    struct Case {
        const char *telefone;
        const char *ddd;
        const char *saida;
    };
    // The separate area code fills in for a number without one, and a zero before the area code is
    // dropped.
    const Case cases[] = {
        {"(11) 98765-4321", "", "(11)98765-4321"},
        {"3333-4444", "11", "(11)3333-4444"},
        {"3333-4444", "", "3333-4444"},
        {"98765-4321", "", "98765-4321"},
        {"0800 123 4567", "", "0800-123-4567"},
        {"(011) 3333-4444", "", "(11)3333-4444"},
        {"000", "", ""},
        {"", "11", ""},
        {"55 11 3333 4444", "", "+55(11)3333-4444"},
        {"55 011 98765 4321", "", "+55(11)98765-4321"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.telefone);
        EXPECT_EQ(FormatarTelefone(c.telefone, c.ddd), c.saida);
    }
}

TEST(Mascaras, AplicarERemover) {
    // Filling from the right drops surplus characters on the left, hence 12345 gives 23-45.
    EXPECT_EQ(AplicarMascaraDireita("123", "**-**"), "01-23");
    EXPECT_EQ(AplicarMascaraDireita("12345", "**-**"), "23-45");
    EXPECT_EQ(AplicarMascara("123", "**-**"), "12-3");
    EXPECT_EQ(AplicarMascara("12", "**-**"), "12");
    EXPECT_EQ(AplicarMascara(" ab ", "(**)"), "(ab");
    // Removal needs the literals to match: a slash where the mask has a dash leaves the text
    // unchanged.
    EXPECT_EQ(RemoverMascara("12-34", "**-**"), "1234");
    EXPECT_EQ(RemoverMascara("12/34", "**-**"), "12/34");
}
