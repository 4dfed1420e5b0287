/* A fiscal printer played from a scenario file, behind the functions one brand's library exports.
 * Built once per brand (ECF_MARCA 1 Bematech, 2 Daruma, 3 CONVECF, 4 Epson).
 *
 * The scenario is the file named by the environment variable ZV_ECF_CENARIO, read again at every call,
 * one "key=value" a line ("#" starts a comment). Values take the escapes \n \r \0 \\ and \xHH.
 *   retorno=N               return code of every function (default 1, Epson 0)
 *   retorno.<function>=N    return code of one function
 *   buffer.<function>=text  written into the function's (first) buffer, cut at the buffer's size and
 *                           without a terminator; buffer2.<function> for the second one. Daruma's
 *                           information reads add the index: buffer.Daruma_FIMFD_RetornaInformacao.140
 *   ack=N st1=N st2=N       the status query's bytes (default 6, 0, 0)
 *   flags=N                 Bematech's fiscal flags
 *   retorno_txt=text        written as Retorno.txt in the data root ($ZORVANA_HOME) by the sales
 *                           summary; without it the file is left as it is
 *   diario=path             every call appended there as "function(text arguments)" */
#define _POSIX_C_SOURCE 200809L

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Default visibility keeps these functions exported even when the library is built with hidden
   symbols. The helpers are static, so they stay out of the exported names. */
#define EXPORTA __attribute__((visibility("default")))

/* Gives 0 to 15 for a hexadecimal digit and -1 for anything else, the terminating NUL included.
   That lets the \x branch of cenario test two characters in a row without running past the end of
   the line. */
static int hexa(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* The value of the key, escapes decoded (malloc'd; its length in *tamanho), or NULL when absent. */
static char *cenario(const char *chave, size_t *tamanho) {
    const char *arquivo = getenv("ZV_ECF_CENARIO");
    /* An unset variable, an empty one and a file that can't be opened all count as an absent key,
       so callers fall back to their defaults. */
    if (!arquivo || !*arquivo)
        return NULL;
    FILE *f = fopen(arquivo, "rb");
    if (!f)
        return NULL;
    char *linha = NULL;
    size_t cap = 0;
    ssize_t n;
    char *valor = NULL;
    const size_t tc = strlen(chave);
    /* The loop ends as soon as a value is found, so the first line with the key wins and later
       duplicates are ignored. */
    while (!valor && (n = getline(&linha, &cap, f)) >= 0) {
        /* Both line-end characters go, so a scenario saved with CR LF ends reads the same. A
           carriage return meant for the value has to be written as \r. */
        while (n > 0 && (linha[n - 1] == '\n' || linha[n - 1] == '\r'))
            linha[--n] = '\0';
        if (n == 0 || linha[0] == '#')
            continue;
        /* The key must be followed at once by "=". Looking up "retorno" (7 characters) skips
           "retorno.X=2", because position 7 holds a dot. The length test comes first so that
           linha[tc] lies inside the line. A blank before "=" makes the line fail to match. */
        if ((size_t)n <= tc || strncmp(linha, chave, tc) != 0 || linha[tc] != '=')
            continue;
        const char *s = linha + tc + 1;
        /* The raw length plus one is enough room, since decoding shrinks the text: two or four
           characters become one. */
        valor = malloc(strlen(s) + 1);
        size_t k = 0;
        for (; *s; ++s) {
            /* A backslash that ends the line has nothing to escape and is kept as it stands. */
            if (*s != '\\' || !s[1]) {
                valor[k++] = *s;
                continue;
            }
            ++s;
            switch (*s) {
            case 'n':
                valor[k++] = '\n';
                break;
            case 'r':
                valor[k++] = '\r';
                break;
            /* This puts a NUL inside the value. Callers that need such data must use the reported
               length, as strlen would stop here. */
            case '0':
                valor[k++] = '\0';
                break;
            case 'x':
                /* "\x41" becomes 4 * 16 + 1 = 65. The two digits are skipped here and the loop's
                   own step passes the second one. Without two valid digits a plain "x" is kept and
                   what follows is read as ordinary text. */
                if (hexa(s[1]) >= 0 && hexa(s[2]) >= 0) {
                    valor[k++] = (char)(hexa(s[1]) * 16 + hexa(s[2]));
                    s += 2;
                } else {
                    valor[k++] = 'x';
                }
                break;
            /* Covers the doubled backslash, and also unknown escapes, which lose their backslash
               and keep the character. */
            default:
                valor[k++] = *s;
            }
        }
        /* The terminator lets inteiro and diario use the value as a string. It is not counted in
           *tamanho, which is written only when the key is found, so callers set their length to 0
           beforehand. */
        valor[k] = '\0';
        if (tamanho)
            *tamanho = k;
    }
    free(linha);
    fclose(f);
    return valor;
}

/* The default applies only when the key is absent. A value that is present but empty or not
   numeric goes through atoi and gives 0. */
static int inteiro(const char *chave, int padrao) {
    char *v = cenario(chave, NULL);
    if (!v)
        return padrao;
    const int r = atoi(v);
    free(v);
    return r;
}

/* Does nothing when the scenario has no "diario" key or the path can't be opened. The file is
   opened in append mode and closed again for each line, so an entry is on file before the function
   goes on. Texts from the caller must be passed as arguments, not as the format, since a "%" in
   them would be interpreted. */
static void diario(const char *formato, ...) {
    char *caminho = cenario("diario", NULL);
    if (!caminho)
        return;
    FILE *f = fopen(caminho, "ab");
    free(caminho);
    if (!f)
        return;
    va_list ap;
    va_start(ap, formato);
    vfprintf(f, formato, ap);
    va_end(ap);
    fputc('\n', f);
    fclose(f);
}

static int retorno(const char *funcao) {
    char chave[160];
    snprintf(chave, sizeof chave, "retorno.%s", funcao);
    /* The function's own key wins over the general one, which wins over the brand's default. With
       "retorno=0" and "retorno.ECF_NumeroCupom=1", that function returns 1 and the others 0. */
    return inteiro(chave, inteiro("retorno", ECF_MARCA == 4 ? 0 : 1));
}

/* Writes the scenario's answer into the caller's buffer of `tamanho` characters. */
static void responde(const char *tipo, const char *funcao, char *buffer, size_t tamanho) {
    char chave[160];
    snprintf(chave, sizeof chave, "%s.%s", tipo, funcao);
    size_t n = 0;
    char *v = cenario(chave, &n);
    /* With no such key the caller's buffer keeps its contents. The jump still passes through free,
       which accepts NULL. */
    if (!v || !buffer)
        goto fim;
    /* A six-character buffer given "1234567" receives "123456". Given "12", it gets two bytes and
       the other four stay as the caller left them. */
    memcpy(buffer, v, n < tamanho ? n : tamanho);
fim:
    free(v);
}

/* A call that answers in one buffer. */
static int leitura(const char *funcao, char *buffer, size_t tamanho) {
    /* The journal line, the buffer and the return code are independent, so a scenario can fill the
       buffer and still report a failure code. */
    diario("%s()", funcao);
    responde("buffer", funcao, buffer, tamanho);
    return retorno(funcao);
}

static int leitura2(const char *funcao, char *b1, size_t t1, char *b2, size_t t2) {
    diario("%s()", funcao);
    responde("buffer", funcao, b1, t1);
    responde("buffer2", funcao, b2, t2);
    return retorno(funcao);
}

static int comando(const char *funcao, const char *texto) {
    /* Handing NULL to "%s" is undefined in C, hence the separate branch. A null text and an empty
       one look the same in the journal. */
    if (texto)
        diario("%s(%s)", funcao, texto);
    else
        diario("%s()", funcao);
    return retorno(funcao);
}

#if ECF_MARCA != 4
/* Each pointer may be null and is then skipped. The three bytes come from keys without a function
   name, so they are shared by whichever status function the brand exports. */
static int status(const char *funcao, int *ack, int *st1, int *st2) {
    diario("%s()", funcao);
    if (ack)
        *ack = inteiro("ack", 6);
    if (st1)
        *st1 = inteiro("st1", 0);
    if (st2)
        *st2 = inteiro("st2", 0);
    return retorno(funcao);
}
#endif

#if ECF_MARCA == 1 || ECF_MARCA == 3

#if ECF_MARCA == 1
/* F makes the exported symbol and N the same name as a string, so one body serves two brands.
   F(NumeroCupom) is Bematech_FI_NumeroCupom here and ECF_NumeroCupom in the other branch. The
   string also forms the scenario keys, so the two macros must keep the same prefix. */
#define F(nome) Bematech_FI_##nome
#define N(nome) "Bematech_FI_" #nome
#else
#define F(nome) ECF_##nome
#define N(nome) "ECF_" #nome
#endif

EXPORTA int F(NumeroSerieMFD)(char *serie) {
    /* The number is the count of characters copied at most, with no terminator added, so the
       caller's buffer must hold at least that many. */
    return leitura(N(NumeroSerieMFD), serie, 20);
}
EXPORTA int F(NumeroCupom)(char *numero) {
    return leitura(N(NumeroCupom), numero, 6);
}
EXPORTA int F(ContadorCupomFiscalMFD)(char *c) {
    return leitura(N(ContadorCupomFiscalMFD), c, 6);
}
EXPORTA int F(ContadorRelatoriosGerenciaisMFD)(char *c) {
    return leitura(N(ContadorRelatoriosGerenciaisMFD), c, 6);
}
EXPORTA int F(NumeroOperacoesNaoFiscais)(char *c) {
    return leitura(N(NumeroOperacoesNaoFiscais), c, 6);
}
EXPORTA int F(DataHoraImpressora)(char *data, char *hora) {
    /* The date comes from the "buffer." key and the time from the "buffer2." key of the same
       function. */
    return leitura2(N(DataHoraImpressora), data, 6, hora, 6);
}
EXPORTA int F(GrandeTotal)(char *gt) {
    return leitura(N(GrandeTotal), gt, 18);
}
EXPORTA int F(DadosUltimaReducaoMFD)(char *d) {
    return leitura(N(DadosUltimaReducaoMFD), d, 1278);
}
EXPORTA int F(RelatorioGerencial)(const char *linha) {
    return comando(N(RelatorioGerencial), linha);
}
EXPORTA int F(FechaRelatorioGerencial)(void) {
    return comando(N(FechaRelatorioGerencial), NULL);
}
EXPORTA int F(RetornoImpressora)(int *ack, int *st1, int *st2) {
    return status(N(RetornoImpressora), ack, st1, st2);
}

/* The day's summary goes to Retorno.txt in the data root, the file the caller then reads. */
EXPORTA int F(MapaResumoMFD)(void) {
    diario("%s()", N(MapaResumoMFD));
    size_t n = 0;
    char *conteudo = cenario("retorno_txt", &n);
    if (conteudo) {
        const char *raiz = getenv("ZORVANA_HOME");
        char caminho[4096];
        if (raiz && *raiz)
            snprintf(caminho, sizeof caminho, "%s/Retorno.txt", raiz);
        else
            snprintf(caminho, sizeof caminho, "%s/Zorvanatec/Retorno.txt",
                     getenv("HOME") ? getenv("HOME") : "/tmp");
        /* Opening with "wb" replaces the former contents. If the folder doesn't exist nothing is
           written, and the return code still comes from the scenario alone. */
        FILE *f = fopen(caminho, "wb");
        if (f) {
            /* Writes by length, because the decoded text may contain NUL bytes. */
            fwrite(conteudo, 1, n, f);
            fclose(f);
        }
        free(conteudo);
    }
    return retorno(N(MapaResumoMFD));
}

#if ECF_MARCA == 1
EXPORTA int Bematech_FI_FlagsFiscais(int *flags) {
    diario("Bematech_FI_FlagsFiscais()");
    if (flags)
        *flags = inteiro("flags", 0);
    return retorno("Bematech_FI_FlagsFiscais");
}
#else
EXPORTA int ECF_StatusCupomFiscal(char *estado) {
    return leitura("ECF_StatusCupomFiscal", estado, 2);
}
EXPORTA int ECF_FechaPortaSerial(void) {
    return comando("ECF_FechaPortaSerial", NULL);
}
#endif

#elif ECF_MARCA == 2

/* The size of each information the till reads by index. */
static size_t tamanhoInformacao(const char *indice) {
    static const struct {
        const char *indice;
        size_t tamanho;
    } tabela[] = {{"78", 20}, {"30", 6}, {"33", 6}, {"28", 6}, {"140", 1164}};
    for (size_t i = 0; i < sizeof tabela / sizeof tabela[0]; ++i)
        if (strcmp(tabela[i].indice, indice) == 0)
            return tabela[i].tamanho;
    /* An index outside the table gets size 0: nothing is copied, but the call is still journalled
       and returns its code. */
    return 0;
}

EXPORTA int Daruma_FIMFD_RetornaInformacao(const char *indice, char *valor) {
    char funcao[64];
    /* The index is part of the buffer's key but not of the return code's key, so one "retorno."
       line applies to all indexes. A null index is treated as an empty one. */
    snprintf(funcao, sizeof funcao, "Daruma_FIMFD_RetornaInformacao.%s", indice ? indice : "");
    diario("Daruma_FIMFD_RetornaInformacao(%s)", indice ? indice : "");
    responde("buffer", funcao, valor, indice ? tamanhoInformacao(indice) : 0);
    return retorno("Daruma_FIMFD_RetornaInformacao");
}
EXPORTA int Daruma_FI_NumeroCupom(char *numero) {
    return leitura("Daruma_FI_NumeroCupom", numero, 6);
}
EXPORTA int Daruma_FI_DataHoraImpressora(char *data, char *hora) {
    return leitura2("Daruma_FI_DataHoraImpressora", data, 6, hora, 6);
}
EXPORTA int Daruma_FI_StatusCupomFiscal(char *estado) {
    return leitura("Daruma_FI_StatusCupomFiscal", estado, 2);
}
EXPORTA int Daruma_FI_GrandeTotal(char *gt) {
    return leitura("Daruma_FI_GrandeTotal", gt, 18);
}
EXPORTA int Daruma_FI_RelatorioGerencial(const char *linha) {
    return comando("Daruma_FI_RelatorioGerencial", linha);
}
EXPORTA int Daruma_FI_FechaRelatorioGerencial(void) {
    return comando("Daruma_FI_FechaRelatorioGerencial", NULL);
}
EXPORTA int Daruma_FI_RetornoImpressora(int *ack, int *st1, int *st2) {
    return status("Daruma_FI_RetornoImpressora", ack, st1, st2);
}
EXPORTA int Daruma_FI_RetornaErroExtendido(char *erro) {
    return leitura("Daruma_FI_RetornaErroExtendido", erro, 4);
}

#elif ECF_MARCA == 4

EXPORTA int EPSON_Obter_Contadores(char *c) {
    return leitura("EPSON_Obter_Contadores", c, 84);
}
EXPORTA int EPSON_Obter_Hora_Relogio(char *h) {
    return leitura("EPSON_Obter_Hora_Relogio", h, 14);
}
EXPORTA int EPSON_Obter_GT(char *gt) {
    return leitura("EPSON_Obter_GT", gt, 18);
}
EXPORTA int EPSON_Obter_Venda_Bruta(char *venda, char *outro) {
    return leitura2("EPSON_Obter_Venda_Bruta", venda, 15, outro, 15);
}
EXPORTA int EPSON_Obter_Dados_Ultima_RZ(char *d) {
    return leitura("EPSON_Obter_Dados_Ultima_RZ", d, 1167);
}
EXPORTA int EPSON_Obter_Estado_Cupom(char *e) {
    return leitura("EPSON_Obter_Estado_Cupom", e, 56);
}
EXPORTA int EPSON_Obter_Dados_Impressora(char *d) {
    return leitura("EPSON_Obter_Dados_Impressora", d, 108);
}
EXPORTA int EPSON_Obter_Estado_Impressora(char *e) {
    return leitura("EPSON_Obter_Estado_Impressora", e, 20);
}
EXPORTA int EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(const char *numero) {
    return comando("EPSON_NaoFiscal_Abrir_Relatorio_Gerencial", numero);
}
EXPORTA int EPSON_NaoFiscal_Imprimir_LinhaEX(const char *linha) {
    return comando("EPSON_NaoFiscal_Imprimir_LinhaEX", linha);
}
EXPORTA int EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(int cortar) {
    /* Journals directly because comando takes text and this argument is a number. */
    diario("EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(%d)", cortar);
    return retorno("EPSON_NaoFiscal_Fechar_Relatorio_Gerencial");
}
EXPORTA int EPSON_Serial_Fechar_Porta(void) {
    return comando("EPSON_Serial_Fechar_Porta", NULL);
}

#else
#error "ECF_MARCA must be 1, 2, 3 or 4"
#endif
