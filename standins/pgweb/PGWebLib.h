/*
 * Fixes the binary contract between the library and its callers: two byte-packed records, the
 * result codes, and the macro that marks exported functions. Both sides exchange the records as
 * raw memory, so a field's position matters as much as its type. The static_asserts after the
 * structs pin the offsets and sizes, and a layout change stops the build instead of shifting data
 * at run time. Those asserts have no message text, which needs C++17 or later.
 */
#pragma once

// The C interface of the PayGo Web client library as its callers see it: 8-bit texts (Windows-1252),
// zero-terminated, and a signed 16-bit result code from every function.

#include <cstddef>
#include <cstdint>

// extern "C" turns off C++ name mangling so a function can be looked up by its plain name, and
// default visibility keeps it exported even when the build uses -fvisibility=hidden.
#define PGWEB_API extern "C" __attribute__((visibility("default")))

#pragma pack(push, 1)

// One piece of data the library asks its caller to capture.
struct PW_GetData {
    uint16_t wIdentificador;
    uint8_t bTipoDeDado;
    char szPrompt[84];
    uint8_t bNumOpcoesMenu;
    // Each row holds 40 characters plus the terminating zero. This table and the next both have 40
    // rows, so a row index must stay below 40.
    char vszTextoMenu[40][41];
    char vszValorMenu[40][256];
    char szMascaraDeCaptura[41];
    uint8_t bTiposEntradaPermitidos;
    uint8_t bTamanhoMinimo;
    uint8_t bTamanhoMaximo;
    uint32_t ulValorMinimo;
    uint32_t ulValorMaximo;
    uint8_t bOcultarDadosDigitados;
    uint8_t bValidacaoDado;
    uint8_t bAceitaNulo;
    char szValorInicial[41];
    uint8_t bTeclasDeAtalho;
    char szMsgValidacao[84];
    char szMsgConfirmacao[84];
    char szMsgDadoMaior[84];
    char szMsgDadoMenor[84];
    uint8_t bCapturarDataVencCartao;
    // These two bytes put the next field at 12401 + 1 + 2 = 12404; without them every later offset
    // moves.
    uint8_t bReservado1[2];
    uint32_t ulTipoEntradaCartao;
    uint8_t bItemInicial;
    uint8_t bNumeroCapturas;
    char szMsgPrevia[84];
    uint8_t bTipoEntradaCodigoBarras;
    uint8_t bOmiteMsgAlerta;
    uint8_t bIniciaPelaEsquerda;
    uint8_t bNotificarCancelamento;
    uint8_t bAlinhaPelaDireita;
    uint8_t bReservado2;
};

// One operation the library offers.
struct PW_OperationsEx {
    uint8_t bOperType;
    char szOperName[21];
    char szAuthSyst[21];
    char szValue[21];
    uint8_t fAuthPreferential;
};

#pragma pack(pop)

static_assert(offsetof(PW_GetData, wIdentificador) == 0);
static_assert(offsetof(PW_GetData, bTipoDeDado) == 2);
static_assert(offsetof(PW_GetData, szPrompt) == 3);
static_assert(offsetof(PW_GetData, bNumOpcoesMenu) == 87);
static_assert(offsetof(PW_GetData, vszTextoMenu) == 88);
// 88 + 40 rows * 41 bytes = 1728; the next table adds 40 * 256 = 10240, giving 11968.
static_assert(offsetof(PW_GetData, vszValorMenu) == 1728);
static_assert(offsetof(PW_GetData, szMascaraDeCaptura) == 11968);
static_assert(offsetof(PW_GetData, bTiposEntradaPermitidos) == 12009);
static_assert(offsetof(PW_GetData, bTamanhoMinimo) == 12010);
static_assert(offsetof(PW_GetData, bTamanhoMaximo) == 12011);
static_assert(offsetof(PW_GetData, ulValorMinimo) == 12012);
static_assert(offsetof(PW_GetData, ulValorMaximo) == 12016);
static_assert(offsetof(PW_GetData, bOcultarDadosDigitados) == 12020);
static_assert(offsetof(PW_GetData, bValidacaoDado) == 12021);
static_assert(offsetof(PW_GetData, bAceitaNulo) == 12022);
static_assert(offsetof(PW_GetData, szValorInicial) == 12023);
static_assert(offsetof(PW_GetData, bTeclasDeAtalho) == 12064);
static_assert(offsetof(PW_GetData, szMsgValidacao) == 12065);
static_assert(offsetof(PW_GetData, szMsgConfirmacao) == 12149);
static_assert(offsetof(PW_GetData, szMsgDadoMaior) == 12233);
static_assert(offsetof(PW_GetData, szMsgDadoMenor) == 12317);
static_assert(offsetof(PW_GetData, bCapturarDataVencCartao) == 12401);
static_assert(offsetof(PW_GetData, ulTipoEntradaCartao) == 12404);
static_assert(offsetof(PW_GetData, bItemInicial) == 12408);
static_assert(offsetof(PW_GetData, bNumeroCapturas) == 12409);
static_assert(offsetof(PW_GetData, szMsgPrevia) == 12410);
static_assert(offsetof(PW_GetData, bTipoEntradaCodigoBarras) == 12494);
static_assert(offsetof(PW_GetData, bOmiteMsgAlerta) == 12495);
static_assert(offsetof(PW_GetData, bIniciaPelaEsquerda) == 12496);
static_assert(offsetof(PW_GetData, bNotificarCancelamento) == 12497);
static_assert(offsetof(PW_GetData, bAlinhaPelaDireita) == 12498);
static_assert(offsetof(PW_GetData, bReservado2) == 12499);
static_assert(sizeof(PW_GetData) == 12500);

static_assert(offsetof(PW_OperationsEx, bOperType) == 0);
static_assert(offsetof(PW_OperationsEx, szOperName) == 1);
static_assert(offsetof(PW_OperationsEx, szAuthSyst) == 22);
static_assert(offsetof(PW_OperationsEx, szValue) == 43);
static_assert(offsetof(PW_OperationsEx, fAuthPreferential) == 64);
// 1 + 3 * 21 + 1 = 65, which is also the stride between elements in an array of these records.
static_assert(sizeof(PW_OperationsEx) == 65);

// Result codes the library gives.
enum : int16_t {
    PWRET_OK = 0,
    PWRET_FROMHOSTPENDTRN = -2599,
    PWRET_INVPARAM = -2499,
    PWRET_NOTINST = -2498,
    PWRET_MOREDATA = -2497,
    PWRET_NODATA = -2496,
    PWRET_DISPLAY = -2495,
    PWRET_INVCALL = -2494,
    PWRET_NOTHING = -2493,
    PWRET_BUFOVFLW = -2492,
    PWRET_CANCEL = -2491,
    PWRET_TIMEOUT = -2490,
    PWRET_TRNNOTINIT = -2488,
    PWRET_DLLNOTINIT = -2487,
    PWRET_FALLBACK = -2486,
    PWRET_WRITERR = -2485,
    PWRET_PPCOMERR = -2484,
    PWRET_NOMANDATORY = -2483,
    PWRET_INVALIDTRN = -2482,
};
