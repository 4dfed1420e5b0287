/*
 * Checks TFscValidador and the free functions beside it by comparing whole Portuguese messages,
 * where an empty message stands for a valid document. Rows of Caso go through verificar, which
 * builds a new validator for each one, while the tests about state carried between calls keep one
 * validator over several steps. The Inscrição Estadual tests pair a number with a state code,
 * since the state selects the rule and the mask. The last test runs fixed and pseudo-random
 * numbers through both the free functions and the validator and expects equal answers. Texts are
 * compared exactly, so a changed space or full stop in a message fails a row.
 */
#include "fiscal/base/FscException.h"
#include "fiscal/base/FscValidador.h"

#include <gtest/gtest.h>

using namespace zv::base;

namespace {

// The expected return value has no field of its own: verificar derives it from mensagem, so a row
// cannot ask for a failure without naming its text.
struct Caso {
    TFscValTipoDocto tipo;
    const char *documento;
    // State code for the CEP and Inscrição Estadual rows; empty in the rows of the other types.
    const char *complemento;
    const char *mensagem; // empty when valid
};

// Sets the options and the document before calling Validar, then reads MsgErro, which is only
// meaningful after that call. An empty c.mensagem demands both a true result and an empty message.
// The trace names the row, as the expectations fail on the same two lines whichever row is at
// fault.
void verificar(const Caso &c, bool exibeDigito = false, bool ajustar = false) {
    SCOPED_TRACE(std::string(c.documento) + " / " + c.complemento);
    TFscValidador v;
    v.TipoDocto = c.tipo;
    v.ExibeDigitoCorreto = exibeDigito;
    v.AjustarTamanho = ajustar;
    v.SetDocumento(c.documento);
    v.Complemento = c.complemento;
    EXPECT_EQ(v.Validar(), std::string(c.mensagem).empty());
    EXPECT_EQ(v.MsgErro(), c.mensagem);
}

} // namespace

TEST(Validador, DocumentosPorTipo) {
    // Invalid rows mostly differ from a valid one in the last digit, so that only the check digit
    // can reject them. For CPF 529982247 the weights 10 to 2 give 295, 295 mod 11 = 9 and 11 - 9 =
    // 2; weights 11 to 2 over ten digits give 347, remainder 6, digit 5, hence 25 and not 26. For
    // the CNS 700000000000005 the weights 15 to 1 give 7*15 + 5 = 110, a multiple of 11, while a
    // final 6 gives 111. The twelve digits 112223330001 end in 81 as CNPJ but in 93 as CAEPF, so
    // those rows tell the two rules apart.
    const Caso casos[] = {
        {docCPF, "529.982.247-25", "", ""},
        {docCPF, "111.111.111-11", "", "CPF inválido !"},
        {docCPF, "52998224726", "", "CPF inválido."},
        {docCPF, "1234", "", "CPF deve ter 11 dígitos. (Apenas números)"},
        {docCPF, "5299822472a", "", "CPF deve ter 11 dígitos. (Apenas números)"},
        {docCNPJ, "11.222.333/0001-81", "", ""},
        {docCNPJ, "00000000000000", "", "CNPJ inválido."},
        {docCNPJ, "11222333000182", "", "CNPJ inválido."},
        {docCNPJ, "112223330001", "", "CNPJ deve ter 14 dígitos. (Apenas números)"},
        {docUF, "sp", "", ""},
        {docUF, "EX", "", ""},
        {docUF, "XX", "", "UF inválido: XX"},
        {docUF, "P,", "", "UF inválido: P,"},
        {docCEP, "01310-100", "SP", ""},
        {docCEP, "01310100", "RJ", "CEP inválido para RJ !"},
        {docCEP, "01310100", "XX", "UF inválido: XX"},
        {docCEP, "78950000", "", "CEP inválido !"},
        {docCEP, "69400000", "AM", ""},
        {docCEP, "0131010", "", "CEP deve ter 8 dígitos. (Apenas números)"},
        {docGTIN, "7891000315507", "", ""},
        {docGTIN, "12345670", "", ""},
        {docGTIN, "7891000315508", "", "Código GTIN inválido."},
        {docGTIN, "1234567890", "",
         "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
        {docGTIN, "78910003155A7", "", "Código GTIN inválido, o código GTIN deve conter somente números."},
        {docGTIN, "", "", "GTIN não pode ser vazio."},
        {docPrefixoGTIN, "7891000315507", "", ""},
        {docPrefixoGTIN, "1401000315504", "", "Prefixo \"140\" do GTIN \"1401000315504\" informado inválido"},
        {docPIS, "120.5488.888-7", "", ""},
        {docPIS, "12054888884", "", "PIS inválido."},
        {docRenavam, "63977457816", "", ""},
        {docRenavam, "63977457811", "", "RENAVAM inválido."},
        {docCNH, "02650306461", "", ""},
        {docCNH, "02650306462", "", "C.N.H. Inválida !!"},
        {docCNH, "22222222222", "", "C.N.H. não deve conter números repetidos !"},
        {docSuframa, "101.010.10-9", "", ""},
        {docSuframa, "10101010", "", "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)"},
        {docCartaoCredito, "4111111111111111", "", ""},
        {docCartaoCredito, "4111111111111112", "", "Numero do Cartão Inválido."},
        {docNumCheque, "1234560", "", ""},
        {docNumCheque, "12A", "", "Digite apenas os números do Cheque"},
        {docCAEPF, "11222333000193", "", ""},
        {docCAEPF, "11222333000181", "", "CAEPF inválido."},
        {docPlacaMercosul, "abc1d23", "", ""},
        {docPlacaMercosul, "AB1D23", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
        {docCNS, "700000000000005", "", ""},
        {docCNS, "700000000000006", "", "O número do Cartão Nacional do SUS informado é inválido!"},
        {docCNS, "100000000060018", "", ""},
        {docCNS, "70000000000000", "", "O número do Cartão Nacional do SUS deve ter 15 dígitos"},
        {docCNS, "300000000000005", "", "O número do Cartão Nacional do SUS informado é inválido!"},
    };
    for (const auto &c : casos)
        verificar(c);
}

TEST(Validador, Email) {
    const Caso casos[] = {
        {docEmail, "joao@loja.com", "", ""},
        {docEmail, "a@b.c", "", "e-mail não pode conter menos do que 8 caracteres!"},
        {docEmail, "joao.@loja.com", "", "e-mail inválido!"},
        {docEmail, "joao@.loja.com", "", "e-mail inválido!"},
        {docEmail, "joao@lo@ja.com", "", "e-mail inválido!"},
        {docEmail, "jo ao@loja.com", "", "e-mail inválido!"},
        {docEmail, "joão@loja.com", "", "e-mail inválido!"},
        {docEmail, "joao@lojacom", "", "e-mail inválido!"},
        {docEmail, "joao.silva@lojacom", "", "e-mail inválido!"},
        {docEmail, "joao@loja..com", "", "e-mail inválido!"},
        {docEmail, ".joao@loja.com", "", "e-mail inválido!"},
    };
    for (const auto &c : casos)
        verificar(c);
}

TEST(Validador, DigitoCalculadoAjusteVazioEEventos) {
    // With ExibeDigitoCorreto the message carries both calculated digits, 25 here, although only
    // the last one is wrong.
    verificar({docCPF, "52998224726", "", "CPF inválido... Dígito calculado: 25"}, true);
    verificar({docCNPJ, "11222333000182", "", "CNPJ inválido... Digito calculado: 81"}, true);
    // AjustarTamanho pads 1234 to 00000001234, so the complaint moves from the length to the check
    // digits: 1*3 + 2*2 = 7 and 11 - 7 = 4, but the tenth digit is 3.
    verificar({docCPF, "1234", "", "CPF inválido."}, false, true);

    TFscValidador v;
    v.TipoDocto = docCPF;
    v.AjustarTamanho = true;
    v.SetDocumento("1234");
    v.Validar();
    // The padded text remains readable after a failed validation.
    EXPECT_EQ(v.DoctoValidado(), "00000001234");
    // Setting a new document discards the previous result, so MsgErro answers with the reminder
    // until Validar runs again.
    v.SetDocumento("529.982.247-25");
    EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
    EXPECT_TRUE(v.Validar());
    // A changed type must not reuse the earlier success: the 11 digits just accepted as CPF are
    // too few for a CNPJ. Padding is switched off so that they stay 11.
    v.TipoDocto = docCNPJ; // validated again without setting the number
    v.AjustarTamanho = false;
    EXPECT_FALSE(v.Validar());

    std::string recebida;
    // The handler stays attached for the rest of the test and writes to recebida by reference, so
    // the string has to exist whenever Validar may report an error.
    v.OnMsgErro = [&](const std::string &m) { recebida = m; };
    v.SetDocumento("");
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(recebida, "CNPJ não pode ser vazio.");
    v.PermiteVazio = true;
    // Cleared first, as otherwise the text left by the previous failure would hide whether the
    // handler was called this time.
    recebida.clear();
    EXPECT_TRUE(v.Validar());
    EXPECT_TRUE(recebida.empty());

    v.PermiteVazio = false;
    // From here a failure leaves Validar as an exception carrying the same text as the message.
    // ADD_FAILURE is reached only if the call returns normally.
    v.RaiseExcept = true;
    try {
        v.Validar();
        ADD_FAILURE();
    } catch (const EFscException &e) {
        EXPECT_STREQ(e.what(), "CNPJ não pode ser vazio.");
    }
    // 99 lies outside the named types. The document is set to a non-empty text because the empty
    // one would throw on its own account and prove nothing about the type.
    v.TipoDocto = static_cast<TFscValTipoDocto>(99);
    v.SetDocumento("1");
    EXPECT_THROW(v.Validar(), EFscException);
}

// Formatar is called without a Validar before it, and one validator serves several types, so type
// and document are both set again before each call.
TEST(Validador, FormatarEGlobais) {
    TFscValidador v;
    v.TipoDocto = docPlacaMercosul;
    v.SetDocumento("abc1d23");
    EXPECT_EQ(v.Formatar(), "ABC-1D23");
    v.TipoDocto = docCPF;
    v.SetDocumento("52998224725");
    EXPECT_EQ(v.Formatar(), "529.982.247-25");
    v.TipoDocto = docPIS;
    v.SetDocumento("12054888887");
    EXPECT_EQ(v.Formatar(), "12.05488.888.7");
    v.TipoDocto = docNumCheque;
    v.SetDocumento("1234560");
    EXPECT_EQ(v.Formatar(), "123456-0");
    v.TipoDocto = docInscEst;
    // The state has to be known before formatting, since the mask of an Inscrição Estadual depends
    // on it.
    v.Complemento = "SP";
    v.SetDocumento("110042490114");
    EXPECT_EQ(v.Formatar(), "110.042.490.114");

    EXPECT_EQ(ValidarDocumentoCPFouCNPJ("11.222.333/0001-81"), "");
    EXPECT_EQ(ValidarDocumentoCPFouCNPJ("529.982.247-25"), "");
    EXPECT_EQ(ValidarDocumentoCPFouCNPJ("11.222.333/0001-82"), "CNPJ inválido.");
    EXPECT_EQ(ValidarDocumentoCPF(""), "CPF não pode ser vazio.");
    // The word ISENTO is accepted even with no state, whereas a number without one is refused in
    // MensagensDaRegra.
    EXPECT_EQ(ValidarDocumentoIE("ISENTO", ""), "");
    // Weights 5,4,3,2,9,8,7,6,5,4,3,2 give 102; 102 mod 11 = 3 and 11 - 3 = 8, the first check
    // digit of the CNPJ used above.
    EXPECT_EQ(CalcularDigitoModulo11("112223330001"), "8");

    TFscCalcDigito m;
    // Only the last digit is non-zero, so the sum equals the weight that digit received: 9 with
    // the range 9 to 2, then 5 once MultiplicadorAtual sets the starting weight.
    m.Documento = "0000000001";
    m.MultiplicadorInicial = 9;
    m.MultiplicadorFinal = 2;
    m.Calcular();
    EXPECT_EQ(m.SomaDigitos(), 9);
    m.CalculoPadrao();
    m.MultiplicadorAtual = 5;
    m.Calcular();
    EXPECT_EQ(m.SomaDigitos(), 5);
}

TEST(InscricaoEstadual, UmValidoEUmInvalidoPorEstado) {
    struct Par {
        const char *uf;
        const char *valida;
        const char *invalida;
    };
    // States with two rows accept two forms, for example 9 and 14 digits in PE or the P number in
    // SP. The invalid twin must keep the length and any fixed leading digits, or another message
    // would come first. For P-01100424.3/002 the weights 1,3,4,5,6,7,8,10 give 91 and 91 mod 11 =
    // 3, the digit before the slash; the twin changes the body to 01100425, whose sum 101 leaves
    // 2.
    const Par pares[] = {
        {"AC", "0100482300112", "0100482300113"},
        {"AC", "010048235", "010048236"},
        {"AL", "240000048", "240000049"},
        {"AP", "030123459", "030123458"},
        {"AM", "999999990", "999999991"},
        {"BA", "12345663", "12345664"},
        {"CE", "060000015", "060000016"},
        {"DF", "0730000100109", "0730000100108"},
        {"ES", "999999990", "999999991"},
        {"GO", "109876547", "109876548"},
        {"MA", "120000385", "120000386"},
        {"MT", "00130000019", "00130000018"},
        {"MT", "130000019", "130000018"},
        {"MS", "283456787", "283456789"},
        {"MG", "062.307.904/0081", "062.307.904/0082"},
        {"PA", "159999995", "159999996"},
        {"PB", "160000017", "160000015"},
        {"PR", "123.45678-50", "123.45678-51"},
        {"PE", "032141840", "032141841"},
        {"PE", "18100100000049", "18100100000048"},
        {"PI", "190000007", "190000006"},
        {"RJ", "99.999.99-3", "99.999.99-4"},
        {"RN", "200400401", "200400402"},
        {"RN", "2000400400", "2000400401"},
        {"RS", "224/3658792", "224/3658793"},
        {"RO", "101625213", "101625214"},
        {"RO", "00000000625213", "00000000625214"},
        {"RR", "240066281", "240066282"},
        {"SC", "251.040.852", "251.040.853"},
        {"SE", "271234563", "271234564"},
        {"SP", "110.042.490.114", "110.042.490.115"},
        {"SP", "P-01100424.3/002", "P-01100425.3/002"},
        {"TO", "29010227836", "29010227837"},
        {"TO", "999999990", "999999991"},
    };
    for (const auto &p : pares) {
        SCOPED_TRACE(std::string(p.uf) + " " + p.valida);
        EXPECT_EQ(ValidarDocumentoIE(p.valida, p.uf), "");
        EXPECT_EQ(ValidarDocumentoIE(p.invalida, p.uf),
                  std::string("Insc.Estadual inválida para ") + p.uf + " Dígito verificador inválido.");
    }
    // Case and surrounding spaces do not matter for the exemption word, with or without a state.
    for (const char *isento : {"ISENTO", "isento", " Isento "}) {
        EXPECT_EQ(ValidarDocumentoIE(isento, "SP"), "");
        EXPECT_EQ(ValidarDocumentoIE(isento, ""), "");
    }
}

TEST(InscricaoEstadual, MensagensDaRegra) {
    // The rows show which check answers: state missing, state unknown, characters, length, then
    // fixed digits. Positions count from 1, so in 0600482300112 digit 2 is the 6, where DF allows
    // 7 or 8. EX is an accepted code but expects 0 characters, so a number given for it fails on
    // length. The trailing space in the fixed-digit messages is part of the text.
    const Caso casos[] = {
        {docInscEst, "110042490114", "", "Informe a UF no campo Complemento"},
        {docInscEst, "110042490114", "XX", "UF inválido: XX"},
        {docInscEst, "1100A2490114", "SP", "Caracteres inválidos na Inscrição Estadual"},
        {docInscEst, "999999993", "RJ",
         "Insc.Estadual inválida para RJ Tamanho inválido: Esperado 8 caracteres, mas foram digitados "
         "somente 9 "
         "caracteres."},
        {docInscEst, "0200482300112", "AC", "Insc.Estadual inválida para AC Dígito 2 deveria ser 1 "},
        {docInscEst, "0600482300112", "DF", "Insc.Estadual inválida para DF Dígito 2 deveria ser 7,8 "},
        {docInscEst, "123456789", "EX",
         "Insc.Estadual inválida para EX Tamanho inválido: Esperado 0 caracteres, mas foram digitados "
         "somente 9 "
         "caracteres."},
        {docInscEst, "60000015", "CE",
         "Insc.Estadual inválida para CE Tamanho inválido: Esperado 9 caracteres, mas foram digitados "
         "somente 8 "
         "caracteres."},
    };
    for (const auto &c : casos)
        verificar(c);
    // The same CE number that failed on length passes once padded to 060000015: 6*8 + 1*2 = 50, 50
    // mod 11 = 6 and 11 - 6 = 5.
    verificar({docInscEst, "60000015", "CE", ""}, false, true);
    // The last digit comes from the weights 3,2,10,9,8,7,6,5,4,3,2 over the first eleven: the sum
    // is 125 and 125 mod 11 = 4.
    verificar({docInscEst, "110.042.490.115", "SP",
               "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 4"},
              true);
}

TEST(InscricaoEstadual, Mascaras) {
    // Local type that hides the Caso of the namespace inside this test, so these rows cannot be
    // passed to verificar.
    struct Caso {
        const char *ie;
        const char *uf;
        const char *formatada;
    };
    // PE picks its mask by length, 14 or 9 digits. The 8 digits of BA are filled with a zero on
    // the left, giving 0123456-63. ISENTO and numbers of EX, which has no mask, come back
    // unchanged.
    const Caso casos[] = {
        {"110042490114", "SP", "110.042.490.114"},
        {"P011004243002", "sp", "P-01100424.3/002"},
        {"0623079040081", "MG", "062.307.904/0081"},
        {"12345663", "BA", "0123456-63"},
        {"18100100000049", "PE", "18.1.001.0000004-9"},
        {"032141840", "PE", "0321418-40"},
        {"29010227836", "TO", "29.01.022783-6"},
        {"ISENTO", "SP", "ISENTO"},
        {"123", "EX", "123"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ie);
        EXPECT_EQ(FormatarInscricaoEstadual(c.ie, c.uf), c.formatada);
    }
}

// The global checks answer a document of digits only without building a validator: they must give the
// validator's own answer for every such document, valid or not, and for those written otherwise.
TEST(Validador, GlobaisIguaisAoValidador) {
    // Brings the validator to the convention of the free functions: empty text when valid, the
    // message otherwise.
    auto doValidador = [](TFscValTipoDocto tipo, const std::string &doc) {
        TFscValidador v;
        v.TipoDocto = tipo;
        v.SetDocumento(doc);
        return v.Validar() ? std::string() : v.MsgErro();
    };
    std::vector<std::string> documentos = {"52998224725",
                                           "529.982.247-25",
                                           " 52998224725",
                                           "11111111111",
                                           "00000000000",
                                           "11222333000181",
                                           "11.222.333/0001-81",
                                           "00000000000000",
                                           "7891000315507",
                                           "78910003155070",
                                           "12345670",
                                           "036000291452",
                                           "00000000000000",
                                           "",
                                           "abc",
                                           "5299822472a"};
    // A fixed seed gives the same numbers on each run, so a failing document can be reproduced.
    uint64_t semente = 20261215;
    // Linear congruential step whose unsigned overflow wraps modulo 2^64 by definition. The digits
    // are taken from the state shifted right by 33, because the low bits of such a generator
    // repeat after short periods.
    auto proximo = [&semente] { return semente = semente * 6364136223846793005ULL + 1442695040888963407ULL; };
    // 11 is the CPF length, 14 serves CNPJ and GTIN, and 8, 12 and 13 are the other GTIN lengths.
    // Each document still goes to all three functions, which exercises the wrong-length answers
    // too.
    for (const size_t tamanho : {8u, 11u, 12u, 13u, 14u}) {
        for (int i = 0; i < 2000; ++i) {
            std::string d;
            for (size_t k = 0; k < tamanho; ++k)
                d.push_back(static_cast<char>('0' + (proximo() >> 33) % 10));
            documentos.push_back(d);
        }
    }
    // Valid documents counted in the order CPF, CNPJ, GTIN. Two check digits let through about 20
    // of the 2000 numbers of the right length, well above the limit of 5 tested below.
    size_t validos[3] = {0, 0, 0};
    for (const auto &doc : documentos) {
        SCOPED_TRACE(doc);
        // The messages are compared and not just the verdicts, so a wrong text in the short path
        // fails as well.
        EXPECT_EQ(ValidarDocumentoCPF(doc), doValidador(docCPF, doc));
        EXPECT_EQ(ValidarDocumentoCNPJ(doc), doValidador(docCNPJ, doc));
        EXPECT_EQ(ValidarDocumentoGTIN(doc), doValidador(docGTIN, doc));
        validos[0] += ValidarDocumentoCPF(doc).empty();
        validos[1] += ValidarDocumentoCNPJ(doc).empty();
        validos[2] += ValidarDocumentoGTIN(doc).empty();
    }
    // The random digits hit valid documents too (one in ten or a hundred), not only failures.
    for (const size_t n : validos)
        EXPECT_GT(n, 5u);
}
