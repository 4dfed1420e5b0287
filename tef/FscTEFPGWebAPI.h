/*
 * Wraps a payment library that is loaded at run time and turns its capture requests into questions
 * for the host. The library's side is two byte-packed records whose layout the assertions fix; the
 * host's side is a set of std::function events that answer by writing to reference parameters. A
 * capture definition in ordinary C++ types stands between the two, and the same definition can be
 * handed to the public answer check. One object that can be neither copied nor moved holds the
 * library handle, the stage flags, the request and result lists and the idle timer.
 */
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fiscal/base/FscThreadTimer.h"
#include "tef/FscTEFErro.h"
#include "tef/FscTEFParametros.h"

namespace zv::tef {

// Every failure of the PayGo Web client.
class EFscTEFPayGoWeb : public EFscTEFErro {
public:
    using EFscTEFErro::EFscTEFErro;
};

#pragma pack(push, 1)

// One piece of data the library asks the till to capture, exactly as the library lays it out.
struct TPW_GetData {
    uint16_t wIdentificador;
    uint8_t bTipoDeDado;
    char szPrompt[84];
    // The count is a byte and could say up to 255, but the two menu arrays have 40 rows each, so a
    // row index taken from it must stay below 40.
    uint8_t bNumOpcoesMenu;
    // 40 rows of 41 bytes take 1640 bytes, which puts the value array at 88 + 1640 = 1728. The
    // rows are fixed-width slots, so row n starts at 41 * n whatever the length of the texts
    // before it.
    char vszTextoMenu[40][41];
    // The largest part of the record: 40 * 256 = 10240 bytes, ending at 1728 + 10240 = 11968. It
    // is why one record takes over 12 KB, which counts when an array of them is placed on the
    // stack.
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
    // These two bytes hold offsets 12402 and 12403, so that the next 32-bit field starts at 12404.
    // They must stay even if nothing reads them.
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
    // A single byte, so it can tell at most 256 records apart.
    uint8_t bIndice; // reserved by the library; our working copy keeps the record's index here
};

// One operation the library offers.
struct TPW_OperationsEx {
    uint8_t bOperType;
    char szOperName[21];
    char szAuthSyst[21];
    char szValue[21];
    uint8_t fAuthPreferential;
};

#pragma pack(pop)

// The library and this program share these records as raw memory, with no names or types to check
// at run time. A field added, resized or moved would make later fields read the wrong bytes
// without any error; the assertions turn that into a failed build. Change them only together with
// the library's own layout.
static_assert(offsetof(TPW_GetData, wIdentificador) == 0);
static_assert(offsetof(TPW_GetData, bTipoDeDado) == 2);
static_assert(offsetof(TPW_GetData, szPrompt) == 3);
static_assert(offsetof(TPW_GetData, bNumOpcoesMenu) == 87);
static_assert(offsetof(TPW_GetData, vszTextoMenu) == 88);
static_assert(offsetof(TPW_GetData, vszValorMenu) == 1728);
static_assert(offsetof(TPW_GetData, szMascaraDeCaptura) == 11968);
static_assert(offsetof(TPW_GetData, bTiposEntradaPermitidos) == 12009);
static_assert(offsetof(TPW_GetData, bTamanhoMinimo) == 12010);
static_assert(offsetof(TPW_GetData, bTamanhoMaximo) == 12011);
static_assert(offsetof(TPW_GetData, ulValorMinimo) == 12012);
static_assert(offsetof(TPW_GetData, ulValorMaximo) == 12016);
static_assert(offsetof(TPW_GetData, bOcultarDadosDigitados) == 12020);
static_assert(offsetof(TPW_GetData, bValidacaoDado) == 12021);
static_assert(offsetof(TPW_GetData, bAceitaNulo) == 12022);
static_assert(offsetof(TPW_GetData, szValorInicial) == 12023);
static_assert(offsetof(TPW_GetData, bTeclasDeAtalho) == 12064);
static_assert(offsetof(TPW_GetData, szMsgValidacao) == 12065);
static_assert(offsetof(TPW_GetData, szMsgConfirmacao) == 12149);
static_assert(offsetof(TPW_GetData, szMsgDadoMaior) == 12233);
static_assert(offsetof(TPW_GetData, szMsgDadoMenor) == 12317);
static_assert(offsetof(TPW_GetData, bCapturarDataVencCartao) == 12401);
static_assert(offsetof(TPW_GetData, bReservado1) == 12402);
static_assert(offsetof(TPW_GetData, ulTipoEntradaCartao) == 12404);
static_assert(offsetof(TPW_GetData, bItemInicial) == 12408);
static_assert(offsetof(TPW_GetData, bNumeroCapturas) == 12409);
static_assert(offsetof(TPW_GetData, szMsgPrevia) == 12410);
static_assert(offsetof(TPW_GetData, bTipoEntradaCodigoBarras) == 12494);
static_assert(offsetof(TPW_GetData, bOmiteMsgAlerta) == 12495);
static_assert(offsetof(TPW_GetData, bIniciaPelaEsquerda) == 12496);
static_assert(offsetof(TPW_GetData, bNotificarCancelamento) == 12497);
static_assert(offsetof(TPW_GetData, bAlinhaPelaDireita) == 12498);
static_assert(offsetof(TPW_GetData, bIndice) == 12499);
// The total matters as much as the offsets, because ObterDados takes a pointer and a quantity and
// records in an array lie back to back. The second starts at byte 12500 and the third at 25000, so
// a wrong size would displace each record after the first.
static_assert(sizeof(TPW_GetData) == 12500);

static_assert(offsetof(TPW_OperationsEx, bOperType) == 0);
static_assert(offsetof(TPW_OperationsEx, szOperName) == 1);
static_assert(offsetof(TPW_OperationsEx, szAuthSyst) == 22);
static_assert(offsetof(TPW_OperationsEx, szValue) == 43);
static_assert(offsetof(TPW_OperationsEx, fAuthPreferential) == 64);
// 1 + 21 + 21 + 21 + 1 = 65, with no padding at the end. Elements of TArrPW_OperationsEx are
// therefore 65 bytes apart, the third one starting at byte 130.
static_assert(sizeof(TPW_OperationsEx) == 65);

using TArrPW_OperationsEx = std::vector<TPW_OperationsEx>;

// These enums are unscoped, so their members are names of the whole zv::tef namespace. The qre, tm
// and pp prefixes keep them from clashing, and a new member needs its prefix too.
enum TFscTEFPGWebAPIExibicaoQRCode { qreNaoSuportado, qreAuto, qreExibirNoPinPad, qreExibirNoCheckOut };
enum TFscTEFPGWebAPITerminalMensagem { tmTodas, tmOperador, tmCliente };
// The value reaches the host through OnAguardaPinPad, so inserting a member in the middle
// renumbers those after it for any host code that stores or compares the numbers.
enum TFscTEFPGWebAPIOperacaoPinPad {
    ppGetCard,
    ppGetPIN,
    ppGetData,
    ppGoOnChip,
    ppFinishChip,
    ppConfirmData,
    ppGenericCMD,
    ppDataConfirmation,
    ppDisplay,
    ppGetUserData,
    ppWaitEvent,
    ppRemoveCard,
    ppGetPINBlock,
    ppTestKey,
    ppLerQRCode
};

const char *NomeOperacaoPinPad(TFscTEFPGWebAPIOperacaoPinPad Operacao);
const char *NomeTerminalMensagem(TFscTEFPGWebAPITerminalMensagem Terminal);

// The field the host is asked to capture.
struct TFscTEFPGWebAPIDefinicaoCampo {
    std::string Titulo;
    std::string MascaraDeCaptura;
    // The numbers and flags have defaults because ValidarRespostaCampo is public and takes a
    // definition built by any caller. Without them, a field the caller did not set would hold an
    // indeterminate value.
    uint8_t TiposEntradaPermitidos = 0;
    // Plain int, although the library's record gives each length in one byte. This lets them be
    // compared with text lengths without narrowing the length to a byte, where 260 would become 4.
    int TamanhoMinimo = 0, TamanhoMaximo = 0;
    uint32_t ValorMinimo = 0, ValorMaximo = 0;
    bool OcultarDadosDigitados = false;
    uint8_t ValidacaoDado = 0; // a PWVAL_ value, or 100 / 101 for the manager's and the technician's password
    bool AceitaNulo = false;
    std::string ValorInicial;
    bool bTeclasDeAtalho = false;
    std::string MsgValidacao, MsgConfirmacao, MsgDadoMaior, MsgDadoMenor;
    uint8_t TipoEntradaCodigoBarras = 0;
    bool OmiteMsgAlerta = false;
};

using TFscTEFPGWebAPIAguardaPinPad =
    std::function<void(TFscTEFPGWebAPIOperacaoPinPad OperacaoPinPad, bool &Cancelar)>;
using TFscTEFPGWebAPIAvaliarTransacaoPendente = std::function<void(
    uint32_t &Status, const std::string &pszReqNum, const std::string &pszLocRef,
    const std::string &pszExtRef, const std::string &pszVirtMerch, const std::string &pszAuthSyst)>;
using TFscTEFPGWebAPIExibeMensagem = std::function<void(
    const std::string &Mensagem, TFscTEFPGWebAPITerminalMensagem Terminal, int MilissegundosExibicao)>;
using TFscTEFPGWebAPIExibeMenu =
    std::function<void(const std::string &Titulo, const std::vector<std::string> &Opcoes,
                       int &ItemSelecionado, bool &Cancelado)>;
using TFscTEFPGWebAPIExibeQRCode = std::function<void(const std::string &Dados)>;
using TFscGravarLog = std::function<void(const std::string &ALogLine, bool &Tratado)>;
using TFscTEFPGWebAPIObtemCampo = std::function<void(const TFscTEFPGWebAPIDefinicaoCampo &DefinicaoCampo,
                                                     std::string &Resposta, bool &Validado, bool &Cancelado)>;

// Drives the PayGo Web client library (PGWebLib.so): loads it, initialises it on its working folder, runs one
// transaction at a time through the library's capture loop asking the host for every piece of data through
// the events, reads the results into a code=value list, and confirms or undoes transactions. Everything
// runs on the caller's (main) thread; the idle timer only waits, and its handler runs through the host's
// executor on the main thread.
class TFscTEFPGWebAPI {
public:
    // Explicit, so that a bare callable is not silently turned into a client. Leaving the executor
    // out passes a default-constructed one.
    explicit TFscTEFPGWebAPI(base::TFscThreadTimer::TExecutor Executor = {});
    // The body has to be where Funcoes is a complete type, since destroying funcoes_ deletes one.
    // Defaulting the destructor here in the class would break the build of code that sees only
    // this header.
    ~TFscTEFPGWebAPI();
    // The object holds a raw library handle that two copies would share. Declaring the copy
    // operations, even as deleted, also suppresses the implicit moves, so the object keeps its
    // address for life and a callback may hold a pointer to it as long as it lives.
    TFscTEFPGWebAPI(const TFscTEFPGWebAPI &) = delete;
    TFscTEFPGWebAPI &operator=(const TFscTEFPGWebAPI &) = delete;

    // --- Properties ------------------------------------------------------------------------------------
    const std::string &PathLib() const { return pathLib_; }
    void SetPathLib(const std::string &v);
    const std::string &DiretorioTrabalho() const { return diretorioTrabalho_; }
    void SetDiretorioTrabalho(const std::string &v);
    bool Carregada() const { return carregada_; }
    bool Inicializada() const { return inicializada_; }
    void SetInicializada(bool v);
    bool EmTransacao() const { return emTransacao_; }
    // Gives the object's own list, not a copy: a kept reference sees later changes and ends with
    // the object. A code that is absent and one set to empty text look the same, because
    // SetValueInfo removes the entry for an empty value and ValueInfo returns empty text when it
    // finds none.
    TFscTEFParametros &DadosDaTransacao() { return dadosDaTransacao_; }
    // A second list of the same kind, independent of the results. SetValueInfo keeps one entry for
    // each code and replaces it in place: setting 5, then 7, then 5 again leaves 5 first, with its
    // new value.
    TFscTEFParametros &ParametrosAdicionais() { return parametrosAdicionais_; }

    const std::string &SoftwareHouse() const { return softwareHouse_; }
    void SetSoftwareHouse(const std::string &v);
    const std::string &NomeAplicacao() const { return nomeAplicacao_; }
    void SetNomeAplicacao(const std::string &v);
    const std::string &VersaoAplicacao() const { return versaoAplicacao_; }
    void SetVersaoAplicacao(const std::string &v);
    const std::string &NomeEstabelecimento() const { return nomeEstabelecimento_; }
    void SetNomeEstabelecimento(const std::string &v);
    const std::string &CNPJEstabelecimento() const { return cnpjEstabelecimento_; }
    void SetCNPJEstabelecimento(const std::string &v);
    const std::string &PontoCaptura() const { return pontoCaptura_; }
    void SetPontoCaptura(const std::string &v);
    const std::string &EnderecoIP() const { return enderecoIP_; }
    void SetEnderecoIP(const std::string &v);
    const std::string &PortaTCP() const { return portaTCP_; }
    void SetPortaTCP(const std::string &v);

    // The options from here on are public fields, so assigning one runs no code, unlike the
    // properties with setters above. A change is noticed only when some later step reads the
    // field.
    int PortaPinPad = 0;
    bool SuportaSaque = false;
    bool SuportaDesconto = false;
    bool ImprimeViaClienteReduzida = false;
    bool UtilizaSaldoTotalVoucher = false;
    bool RemocaoCartaoPinPad = false;
    bool PerguntarCartaoDigitadoAposCancelarLeitura = false;
    bool SuportaViasDiferenciadas = true;
    bool ExibeMensagemCheckout = true;
    bool ConfirmarTransacoesPendentesNoHost = true;
    TFscTEFPGWebAPIExibicaoQRCode ExibicaoQRCode = qreAuto;
    // How long the library may keep answering "nothing yet" before the till gives the transaction up and
    // cancels it, so that a silent library cannot hold the till.
    std::chrono::milliseconds TempoMaximoSemResposta{std::chrono::seconds(120)};

    // --- Events ----------------------------------------------------------------------------------------
    TFscTEFPGWebAPIAguardaPinPad OnAguardaPinPad;
    // Status is the one parameter the handler can change, and so its way to decide the outcome.
    // The five texts come in the same order as in FinalizarTransacao, so they can be passed on to
    // it as they are.
    TFscTEFPGWebAPIAvaliarTransacaoPendente OnAvaliarTransacaoPendente;
    // Returns nothing to the caller, so it can only show the text. As with the other events,
    // calling an empty std::function throws std::bad_function_call, so a call must be preceded by
    // a test that a handler is set.
    TFscTEFPGWebAPIExibeMensagem OnExibeMensagem;
    // The handler answers through ItemSelecionado and Cancelado. The options arrive as a const
    // list, so it cannot reorder them and shift what the chosen number refers to.
    TFscTEFPGWebAPIExibeMenu OnExibeMenu;
    TFscTEFPGWebAPIExibeQRCode OnExibeQRCode;
    // Tratado is passed by reference so that the handler can report back on the line it received.
    TFscGravarLog OnGravarLog;
    // The answer, its validation and a cancellation are three separate outputs, so an empty answer
    // need not stand for a cancelled one. A handler can pass the definition it receives to
    // ValidarRespostaCampo.
    TFscTEFPGWebAPIObtemCampo OnObtemCampo;

    // --- Operations ------------------------------------------------------------------------------------
    void Inicializar();
    void DesInicializar();
    std::string ObterInfo(uint16_t iINFO);
    void GravarLog(const std::string &AString, bool Traduz = false);
    // The extra parameters come by pointer so that they can be left out; nullptr means there is no
    // list.
    void IniciarTransacao(uint8_t iOPER,
                          const std::vector<std::string> *ParametrosAdicionaisTransacao = nullptr);
    void AdicionarParametro(uint16_t iINFO, const std::string &AValor);
    void AdicionarParametro(const std::string &AKeyValueStr);
    bool ExecutarTransacao();
    // The result has the 16-bit type that NomePWRET takes, so it can be named in a log.
    int16_t AbortarTransacao();
    void ObterDadosDaTransacao();
    void FinalizarTransacao(uint32_t Status, const std::string &pszReqNum, const std::string &pszLocRef,
                            const std::string &pszExtRef, const std::string &pszVirtMerch,
                            const std::string &pszAuthSyst);
    void EstornarTransacaoEmAndamento();
    void TratarTransacaoPendente();
    void ExibirMensagemPinPad(const std::string &MsgPinPad);
    // The lengths are single bytes and the timeout a signed 16-bit number of seconds. Larger
    // arguments are converted without an error at run time: a MaxLen of 300 arrives as 44, so
    // callers must keep lengths within 255 and the timeout within 32767.
    std::string ObterDadoPinPad(uint16_t iMessageId, uint8_t MinLen, uint8_t MaxLen, int16_t TimeOutSec);
    std::string VersaoLib();
    void ObterOperacoes(uint8_t TipoOperacao, TArrPW_OperationsEx &Operacoes);
    // The answer is taken by non-const reference and may be altered by the check. Pass a copy when
    // the text as typed is still needed.
    std::string ValidarRespostaCampo(std::string &AResposta,
                                     const TFscTEFPGWebAPIDefinicaoCampo &ADefinicaoCampo);

    // The library file: PathLib (the program folder when empty, never the library search path) +
    // "PGWebLib.so".
    std::string ArquivoBiblioteca() const;

private:
    // Only declared here, so that users of this header do not depend on the library's function
    // signatures.
    struct Funcoes;

    void LoadDLLFunctions();
    void UnLoadDLLFunctions();
    // Must leave by throwing. The compiler may drop whatever follows a call to it, and returning
    // from a noreturn function is undefined behaviour.
    [[noreturn]] void erro(const std::string &texto);
    void verificarNaoInicializada();
    void AdicionarDadosObrigatorios();
    int16_t ObterDados(TPW_GetData *Dados, int Quantidade);
    bool respostaAutomatica(const TPW_GetData &d, int16_t &resultado);
    int16_t capturarMenu(const TPW_GetData &d);
    int16_t capturarCampo(const TPW_GetData &d, std::string &Resposta);
    // The one capture method that takes the record by non-const reference, so its caller must not
    // count on the record being unchanged afterwards.
    int16_t capturarCartao(TPW_GetData &d);
    int16_t operacaoPinPad(TFscTEFPGWebAPIOperacaoPinPad Operacao, const TPW_GetData &d);
    int16_t aguardarCheckout(const TPW_GetData &d);
    void exibirMensagem(const std::string &Mensagem, TFscTEFPGWebAPITerminalMensagem Terminal,
                        int Milissegundos);
    void logarDados(const TPW_GetData &d);
    void adicionarResposta(uint16_t iINFO, const std::string &AValor);
    std::string resultMsg();
    // The library's message for a failed call, or the code's name when it has none.
    std::string textoFalha(int16_t Codigo);
    // A failed call: the library not installed or not initialised, else the library's message.
    [[noreturn]] void falhaChamada(int16_t Codigo);
    // A failed pin-pad call: the library not initialised or the pin-pad unreachable, else the library's
    // message.
    [[noreturn]] void falhaPinPad(int16_t Codigo);
    // A pointer rather than a string, so that no text at all can be told from an empty text.
    void DefinirTempoOcioso(const std::string *Texto = nullptr);
    void executarOcioso();
    void chamarIdleProc();

    std::string pathLib_, diretorioTrabalho_;
    // Loading, initialising and being in a transaction are kept as separate flags, because a
    // loaded library need not be initialised and an initialised one need not have a transaction
    // open.
    bool carregada_ = false;
    bool inicializada_ = false;
    bool versaoVerificada_ = false;
    bool emTransacao_ = false;
    TFscTEFParametros dadosDaTransacao_, parametrosAdicionais_;
    std::string softwareHouse_, nomeAplicacao_, versaoAplicacao_, nomeEstabelecimento_, cnpjEstabelecimento_,
        pontoCaptura_, enderecoIP_, portaTCP_;

    bool fUsouPinPad = false;
    double fTempoOcioso = 0;
    std::string fUltimoQRCode;
    std::unique_ptr<Funcoes> funcoes_;
    // A raw pointer, whose own destruction does nothing: the library stays loaded unless code
    // releases it explicitly. The functions in funcoes_ are usable only while it is loaded.
    void *handle_ = nullptr;
    // Declared last and so destroyed first. The timer is gone before the function table, the lists
    // and the texts, which its handler could otherwise still reach during destruction.
    std::unique_ptr<base::TFscThreadTimer> fTimerOcioso;
};

} // namespace zv::tef
