/*
 * Turns the numeric answers of fiscal printers into Portuguese messages. Codes are looked up by
 * scanning constant tables or a switch, while status words are tested bit by bit and the texts of
 * the set bits joined. The functions depend on their arguments and constant data alone, so they
 * can be called in any order. Those returning a string_view hand out string literals, which stay
 * valid for the whole run; the others build a new string. An empty result means there is nothing
 * to say about the value.
 */
#include "printing/raw/textosecf.h"

#include <fmt/format.h>

#include <iterator>

namespace zv::printing::ecf {

namespace {

// One row per code, with the second wording filled in just where the two brands differ, so a
// shared text is kept once.
struct Retorno {
    int codigo;
    const char *bematech;
    // Where CONVECF's text differs; null when it is the same.
    const char *convecf;
};

// Code 0 is an error here, with a text of its own, so a caller must not take it for success. Codes
// between the rows, such as -9 to -17 and -27, get an empty text.
constexpr Retorno kRetornos[] = {
    {0, "Erro de Comunicação!", nullptr},
    {-1, "Erro de Execução na Função. Verifique!", nullptr},
    {-2, "Parâmetro Inválido!", nullptr},
    {-3, "Alíquota não programada!", nullptr},
    {-4, "Arquivo BemaFI32.INI não encontrado. Verifique!", "Arquivo INI não encontrado. Verifique!"},
    {-5, "Erro ao Abrir a Porta de Comunicação!", nullptr},
    {-6, "Impressora Desligada ou Desconectada!", nullptr},
    {-7, "Banco Não Cadastrado no Arquivo BemaFI32.ini!", nullptr},
    {-8, "Erro ao Criar ou Gravar no Arquivo Retorno.txt ou Status.txt!", nullptr},
    {-18, "Não foi possível abrir arquivo INTPOS.001", nullptr},
    {-19, "Parâmetro diferentes!", nullptr},
    {-20, "Transação cancelada pelo Operador!", nullptr},
    {-21, "A Transação não foi aprovada!", nullptr},
    {-22, "Não foi possível terminar a Impressão!", "Não foi possível terminal a Impressão!"},
    {-23, "Não foi possível terminar a Operação!", "Não foi possível terminal a Operação!"},
    {-24, "Forma de pagamento não programada.", nullptr},
    {-25, "Totalizador não fiscal não programado.", nullptr},
    {-26, "Transação já Efetuada!", nullptr},
    {-28, "Não há Informações para serem Impressas!", nullptr},
};

// The first field is a mask (128, 64, 32...), not a bit position, because it is ANDed directly
// with the status value.
struct Bit {
    int bit;
    const char *texto;
};

// Row order is the order of the words in the message. Mask 64 has no row, so that bit adds
// nothing.
constexpr Bit kST1[] = {
    {128, "Fim do Papel!"},
    {32, "Erro no relógio!"},
    {16, "Impressora em ERRO!"},
    {8, "CMD não iniciado com ESC!"},
    {4, "Comando Inexistente!"},
    {2, "Cupom Aberto"},
    {1, "Nº de Parâmetros Inválidos!"},
};

constexpr Bit kST2[] = {
    {128, "Tipo de Parâmetro Inválido!"}, {64, "Memória Fiscal Lotada."}, {32, "CMOS não Volátil!"},
    {16, "Alíquota Não Programada."},     {8, "Alíquotas lotadas."},      {4, "Cancelamento não Permitido."},
    {2, "CGC/IE não Programados."},       {1, "Comando não Executado."},
};

// Takes the table by reference so that its length is deduced and a new row needs no other change.
// Each text brings its own leading blank: for kST1, 130 (128 + 2) gives " Fim do Papel! Cupom
// Aberto".
template <size_t N> std::string bits(const Bit (&tabela)[N], int valor) {
    std::string r;
    for (const auto &b : tabela)
        if (valor & b.bit)
            r += std::string(" ") + b.texto;
    return r;
}

// Daruma's extended error codes; a null text is one the printer's manual leaves to the till's words.
struct ErroDaruma {
    // Kept as text because leading zeros count: "01" matches, "1" does not.
    const char *codigo;
    // Null still marks the code as known: it gets the general message with its number, while an
    // unlisted code gets an empty text.
    const char *texto;
};

constexpr ErroDaruma kErrosDaruma[] = {
    {"00", "IF em modo Manutenção. Foi ligada sem o Jumper de Operação."},
    {"01", nullptr},
    {"02", nullptr},
    {"03", nullptr},
    {"04", nullptr},
    {"05", nullptr},
    {"06", nullptr},
    {"07", nullptr},
    {"10", nullptr},
    {"11", nullptr},
    {"12", nullptr},
    {"13", nullptr},
    {"14", nullptr},
    {"15", nullptr},
    {"16", nullptr},
    {"17", nullptr},
    {"18", nullptr},
    {"19", nullptr},
    {"20", nullptr},
    {"22", nullptr},
    {"23", nullptr},
    {"24", nullptr},
    {"25", nullptr},
    {"26", nullptr},
    {"27", nullptr},
    {"28", nullptr},
    {"29", nullptr},
    {"30", nullptr},
    {"31", nullptr},
    {"32", nullptr},
    {"35", nullptr},
    {"36", nullptr},
    {"37", nullptr},
    {"38", nullptr},
    {"39", nullptr},
    {"40", nullptr},
    {"41", nullptr},
    {"42", nullptr},
    {"43", nullptr},
    {"44", nullptr},
    {"45", nullptr},
    {"48", nullptr},
    {"49", nullptr},
    {"50", "Fim da bobina de papel."},
    {"51", nullptr},
    {"52", nullptr},
    {"56", "Documento já aberto."},
    {"61", nullptr},
    {"75", nullptr},
    {"76", nullptr},
    {"77", nullptr},
    {"80", nullptr},
    {"81", nullptr},
    {"82", nullptr},
    {"83", nullptr},
    {"84", nullptr},
    {"85", nullptr},
    {"86", nullptr},
    {"87", nullptr},
    {"90", nullptr},
    {"180", nullptr},
    {"181", nullptr},
    {"999",
     "Impressora Fiscal não responde. Verifique se está ligada ou o cabo está conectado corretamente."},
};
// Stops the build when a row is added or lost without this count being changed too.
static_assert(std::size(kErrosDaruma) == 63);

// Epson's result codes in ranges, each with the theme of its group; the codes with their own text
// follow.
struct FaixaEpson {
    // Both ends belong to the range; a single code has the same value in both.
    int de, ate;
    const char *tema;
};

// A group is split into several rows where its numbering has holes, so that a code in a hole, such
// as 0x0A0D or 0x0A10, stays unknown instead of borrowing the theme. The ranges do not overlap.
constexpr FaixaEpson kFaixasEpson[] = {
    {0x0000, 0x0003, "Erro geral da impressora"},
    {0x0101, 0x0102, "Estado da impressora não permite o comando"},
    {0x0106, 0x0109, "Estado da impressora não permite o comando"},
    {0x0201, 0x0215, "Erro no comando enviado ou em seus campos"},
    {0x0217, 0x0217, "Erro no comando enviado ou em seus campos"},
    {0x0301, 0x0309, "Erro de hardware ou de papel"},
    {0x030E, 0x030E, "Erro de hardware ou de papel"},
    {0x0401, 0x0402, "Erro no número de série ou nos dados de fiscalização"},
    {0x0501, 0x0505, "Erro de configuração (data e hora, cabeçalho, meios de pagamento ou alíquotas)"},
    {0x0508, 0x0509, "Erro de configuração (data e hora, cabeçalho, meios de pagamento ou alíquotas)"},
    {0x050D, 0x0510, "Erro de configuração (data e hora, cabeçalho, meios de pagamento ou alíquotas)"},
    {0x0513, 0x0519, "Erro de configuração (data e hora, cabeçalho, meios de pagamento ou alíquotas)"},
    {0x051D, 0x0521, "Erro de configuração (data e hora, cabeçalho, meios de pagamento ou alíquotas)"},
    {0x0601, 0x0601, "Erro na memória de fita-detalhe"},
    {0x0605, 0x0609, "Erro na memória de fita-detalhe"},
    {0x0701, 0x0704, "Erro nos registradores ou nas faixas de leitura"},
    {0x0801, 0x0802, "Erro de jornada fiscal"},
    {0x0804, 0x0809, "Erro de jornada fiscal"},
    {0x080D, 0x080F, "Erro de jornada fiscal"},
    {0x0901, 0x0909, "Erro de valores ou de leitura da Memória Fiscal"},
    {0x090F, 0x0915, "Erro de valores ou de leitura da Memória Fiscal"},
    {0x0A01, 0x0A0C, "Erro no cupom fiscal ou em seus itens"},
    {0x0A0E, 0x0A0F, "Erro no cupom fiscal ou em seus itens"},
    {0x0A11, 0x0A2B, "Erro no cupom fiscal ou em seus itens"},
    {0x0E01, 0x0E06, "Erro em documento não fiscal ou relatório gerencial"},
    {0x0E08, 0x0E0A, "Erro em documento não fiscal ou relatório gerencial"},
    {0x0E0C, 0x0E10, "Erro em documento não fiscal ou relatório gerencial"},
    {0x0E12, 0x0E13, "Erro em documento não fiscal ou relatório gerencial"},
    {0x0E15, 0x0E1E, "Erro em documento não fiscal ou relatório gerencial"},
    {0x3001, 0x3007, "Erro de cheque ou autenticação"},
    {0x300A, 0x300C, "Erro de cheque ou autenticação"},
    {0x500C, 0x500C, "Erro de meio de pagamento"},
    {0x510A, 0x510C, "Erro no número do ECF"},
    {0x800A, 0x800C, "Erro nos símbolos do GT ou no CNPJ"},
    {0x900C, 0x900C, "Erro na abertura ou no fechamento da jornada fiscal"},
};

// Adds up the codes the ranges cover, at compile time. The + 1 counts the closing end: 0x0000 to
// 0x0003 is 4 codes, and a single-code row is 1.
constexpr int contarEpson() {
    int n = 0;
    for (const auto &f : kFaixasEpson)
        n += f.ate - f.de + 1;
    return n;
}
// A bound changed by mistake alters the total and stops the build, unless another change cancels
// it out. Update the number together with the ranges.
static_assert(contarEpson() == 189);

struct ResultadoEpson {
    int codigo;
    const char *texto;
};

// Each of these codes also lies inside a range above, so this table has to be searched first for
// its more exact text to win.
constexpr ResultadoEpson kResultadosEpson[] = {
    {0x0000, "Resultado sem erro."},         {0x0001, "Erro interno."},
    {0x0302, "Impressora não está pronta."}, {0x0304, "Falta de papel."},
    {0x0305, "Pouco papel disponível."},     {0x0801, "Comando inválido com jornada fiscal fechada."},
};

} // namespace

// Brand 3 gets its own wording where the row has one; every other brand value gets the first text.
// Code -22 ends in "terminar a Impressão!" for brand 1 and "terminal a Impressão!" for brand 3.
std::string_view TextoRetorno(int marca, int codigo) {
    for (const auto &r : kRetornos)
        if (r.codigo == codigo) {
            if (marca == 3 && r.convecf)
                return r.convecf;
            return r.bematech;
        }
    return {};
}

std::string TextoST1(int st1) {
    return bits(kST1, st1);
}

// All eight low bits have a text here. For example, 20 (16 + 4) gives " Alíquota Não Programada.
// Cancelamento não Permitido.".
std::string TextoST2(int st2) {
    return bits(kST2, st2);
}

// Compares contents, not pointers, and needs the exact code without padding. "50" gives its own
// text, while "02" gives "Impressora Fiscal retornou o erro 02. Verifique!".
std::string TextoErroDaruma(std::string_view codigo) {
    for (const auto &e : kErrosDaruma)
        if (codigo == e.codigo)
            return e.texto ? std::string(e.texto)
                           : fmt::format("Impressora Fiscal retornou o erro {}. Verifique!", e.codigo);
    return {};
}

std::string_view TextoErroParametroEpson(int valor) {
    constexpr const char *kTextos[] = {
        "Campo deve ser um ponteiro para string.",
        "String com data inválida.",
        "String com hora inválida.",
        "String não está vazia ou contém data inválida.",
        "String não está vazia ou contém hora inválida.",
        "String não pode ser vazia.",
    };
    // Values count from 1 and the array from 0, so this check keeps the index within 0 to 5. Zero,
    // negative and larger values give an empty text.
    if (valor >= 1 && valor <= 6)
        return kTextos[valor - 1];
    return {};
}

// Unlike the parameter texts, an unlisted value is not silent: 3, for instance, reaches the
// default and is reported as an internal library error. Just 0 gives an empty text.
std::string_view TextoErroPortaEpson(int valor) {
    switch (valor) {
    case 0:
        return {};
    case 1:
        return "Porta já está aberta.";
    case 2:
        return "Porta usada por outra aplicação.";
    case 4:
        return "Número de porta inválido.";
    case 5:
        return "Velocidade inválida.";
    case 16:
        return "String não está vazia ou contém hora inválida.";
    default:
        return "Erro interno da biblioteca.";
    }
}

std::string TextoEstadoImpressoraEpson(int palavra) {
    // Bits 3 and 1 both mean the paper ran out.
    constexpr Bit kBits[] = {
        {1 << 15, "Impressora Desligada."},        {1 << 14, "Erro de impressão."},
        {1 << 13, "Tampa superior aberta."},       {1 << 12, "Gaveta Aberta."},
        {1 << 7, "Aguardando inserção do papel."}, {1 << 3, "Impressora sem papel."},
        {1 << 1, "Impressora sem papel."},
    };
    // The texts are joined with no blank between them, unlike those of ST1 and ST2: 0x2008 gives
    // "Tampa superior aberta.Impressora sem papel.".
    std::string r;
    for (const auto &b : kBits)
        if (palavra & b.bit)
            r += b.texto;
    return r;
}

// Strips the high bits by subtraction, from the top down, so that each later comparison sees just
// what is left. The order of the steps therefore matters.
std::string TextoEstadoFiscalEpson(int palavra) {
    int v = palavra;
    // The two top bits have no text here. They are taken off first, or their weight alone would
    // satisfy the comparisons below.
    if (v >= 32768)
        v -= 32768;
    if (v >= 16384)
        v -= 16384;
    const bool a = v >= 2048;
    if (a)
        v -= 2048;
    const bool b = v >= 1024;
    if (b)
        v -= 1024;
    std::string r;
    // The two flags are read as a pair: both together mean a read or write error, not full and
    // nearly full at once. The combined case must be tested first.
    if (a && b)
        r = "Erro de leitura/escrita da Memória Fiscal.";
    else if (a)
        r = "Memória Fiscal cheia.";
    else if (b)
        r = "Memória Fiscal em esgotamento.";
    // Tests what remains once the larger weights are gone. So 1152 (1024 + 128) leaves 128 and
    // gives just "Memória Fiscal em esgotamento.", while 1024 leaves 0 and also gets the
    // closed-period text.
    if (v < 128)
        r += "Período de vendas fechado.";
    return r;
}

// Goes from the exact text to the theme of the group. 0x0304 gives "Falta de papel.", 0x0303 gives
// "Erro de hardware ou de papel (código 0303).", and 0x030A, in neither table, gives an empty
// text.
std::string TextoResultadoEpson(int codigo) {
    for (const auto &r : kResultadosEpson)
        if (r.codigo == codigo)
            return r.texto;
    // The theme is shared by many codes, so the code is added in four hexadecimal digits to tell
    // them apart.
    for (const auto &f : kFaixasEpson)
        if (codigo >= f.de && codigo <= f.ate)
            return fmt::format("{} (código {:04X}).", f.tema, codigo);
    return {};
}

} // namespace zv::printing::ecf
