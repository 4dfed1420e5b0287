/*
 * Runs card transactions through PGWebLib, a shared library loaded at run time, and puts its
 * questions to the till through events. Inicializar loads the functions, starts the library and
 * checks its version; IniciarTransacao then opens a transaction and sends its parameters, and
 * ExecutarTransacao repeats the library's execute call, passing requests for data to ObterDados
 * until a final code comes. The results are then copied to dadosDaTransacao_ and the transaction
 * is closed here. FinalizarTransacao confirms or reverses it. The flags carregada_, inicializada_
 * and emTransacao_ guard this order.
 */
#include "tef/FscTEFPGWebAPI.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "fiscal/base/FscValidador.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"
#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"
#include "tef/FscTEFPayGoComum.h"
#include "tef/TEFMascara.h"

namespace zv::tef {

namespace {

// Typed int16_t like the library's return values, so both compare directly. Not all the negative
// codes are failures: PWRET_MOREDATA asks for data, PWRET_NOTHING asks to be called again and
// PWRET_DISPLAY brings a text to show.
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

// One numbering serves both directions: AdicionarParametro sends a value under its code and
// ObterInfo reads one back. Codes such as 32592 need the full 16 bits.
enum : uint16_t {
    PWINFO_POSID = 17,
    PWINFO_AUTNAME = 21,
    PWINFO_AUTVER = 22,
    PWINFO_AUTDEV = 23,
    PWINFO_DESTTCPIP = 27,
    PWINFO_MERCHCNPJCPF = 28,
    PWINFO_AUTCAP = 36,
    PWINFO_REQNUM = 50,
    PWINFO_AUTHSYST = 53,
    PWINFO_VIRTMERCH = 54,
    PWINFO_RESULTMSG = 66,
    PWINFO_CNFREQ = 67,
    PWINFO_AUTLOCREF = 68,
    PWINFO_AUTEXTREF = 69,
    PWINFO_PROCESSMSG = 111,
    PWINFO_CNCDSPMSG = 116,
    PWINFO_CNCPPMSG = 117,
    PWINFO_CARDFULLPAN = 193,
    PWINFO_CARDEXPDATE = 194,
    PWINFO_BARCODENTMODE = 233,
    PWINFO_BARCODE = 234,
    PWINFO_MERCHADDDATA4 = 243,
    PWINFO_AUTHMNGTUSER = 245,
    PWINFO_AUTHTECHUSER = 246,
    PWINFO_MERCHNAMEPDC = 7993,
    PWINFO_AUTHPOSQRCODE = 8055,
    PWINFO_USINGPINPAD = 32513,
    PWINFO_PPCOMMPORT = 32514,
    PWINFO_IDLEPROCTIME = 32516,
    PWINFO_PNDAUTHSYST = 32517,
    PWINFO_PNDVIRTMERCH = 32518,
    PWINFO_PNDREQNUM = 32519,
    PWINFO_PNDAUTLOCREF = 32520,
    PWINFO_PNDAUTEXTREF = 32521,
    PWINFO_PPINFO = 32533,
    PWINFO_DSPQRPREF = 32592,
};

// The kind of data the library wants captured. ObterDados chooses the handling by this value,
// either in its switch or through kCapturasPinPad.
enum : uint8_t {
    PWDAT_MENU = 1,
    PWDAT_TYPED = 2,
    PWDAT_CARDINF = 3,
    PWDAT_PPENTRY = 5,
    PWDAT_PPENCPIN = 6,
    PWDAT_CARDOFF = 9,
    PWDAT_CARDONL = 10,
    PWDAT_PPCONF = 11,
    PWDAT_BARCODE = 12,
    PWDAT_PPREMCRD = 13,
    PWDAT_PPGENCMD = 14,
    PWDAT_PPDATAPOSCNF = 16,
    PWDAT_USERAUTH = 17,
    PWDAT_DSPCHECKOUT = 18,
    PWDAT_TSTKEY = 19,
    PWDAT_DSPQRCODE = 20,
};

// VersaoLib runs this operation as a whole transaction and finds the version in its result
// message.
constexpr uint8_t PWOPER_VERSION = 252;
// Statuses for FinalizarTransacao: the first undoes a transaction that failed while running, the
// other two confirm or reverse one found pending.
constexpr uint32_t PWCNF_REV_ABORT = 274737, PWCNF_CNF_MANU_AUT = 12833, PWCNF_REV_MANU_AUT = 12849;
// Inicializar refuses a library whose version compares lower than this one.
constexpr const char *kVersaoMinima = "0004.0000.0082.0003";
constexpr const char *kNomeBiblioteca = "PGWebLib.so";
// Room for one value from PW_iGetResult. The last byte is overwritten with a terminator after the
// call, so one byte less is usable.
constexpr size_t kTamBuffer = 10240;

const char *const kTextoInstalacao = "É necessário efetuar uma transação de Instalação";
const char *const kTextoNaoInicializada = "Biblioteca PGWebLib não foi inicializada";
const char *const kTextoSemTransacao = "Não foi iniciada uma Transação";
const char *const kTextoObrigatorios = "Parâmetros obrigatórios não informados";
const char *const kTextoComunicacaoPinPad = "Falha na comunicação com o PIN-pad.";

// The data the pin-pad captures by itself, by the operation that captures it.
struct CapturaPinPad {
    uint8_t tipoDeDado;
    TFscTEFPGWebAPIOperacaoPinPad operacao;
};
// Searched by the default branch of ObterDados. A kind that is neither here nor in that switch
// stops the transaction with an error.
constexpr CapturaPinPad kCapturasPinPad[] = {{PWDAT_PPENTRY, ppGetData},
                                             {PWDAT_PPENCPIN, ppGetPIN},
                                             {PWDAT_CARDOFF, ppGoOnChip},
                                             {PWDAT_CARDONL, ppFinishChip},
                                             {PWDAT_PPCONF, ppConfirmData},
                                             {PWDAT_PPGENCMD, ppGenericCMD},
                                             {PWDAT_PPDATAPOSCNF, ppDataConfirmation},
                                             {PWDAT_TSTKEY, ppTestKey}};

// Text is UTF-8 in this program and ANSI in the library, so strings are converted here on the way
// out and by utf8 on the way in.
std::string ansi(const std::string &utf8) {
    return platform::os::Utf8ParaAnsi(utf8);
}
// A null pointer becomes an empty string, which std::string could not be built from directly.
std::string utf8(const char *ansiZ) {
    return platform::os::AnsiParaUtf8(ansiZ ? std::string(ansiZ) : std::string());
}
// A field that fills its array to the last byte has no terminator. strnlen stops at N, so the read
// stays inside the array: four letters in a char[4] give those four letters.
template <size_t N> std::string campo(const char (&c)[N]) {
    return utf8(std::string(c, strnlen(c, N)).c_str());
}
// Cuts the text to N - 1 bytes, counted after the conversion to ANSI, and always terminates it.
template <size_t N> void copiar(char (&dest)[N], const std::string &texto) {
    const std::string a = ansi(texto);
    const size_t n = std::min(a.size(), N - 1);
    std::memcpy(dest, a.data(), n);
    dest[n] = '\0';
}
const char *simNao(bool v) {
    return v ? "True" : "False";
}

// Card numbers, expiry dates and typed passwords never reach a log or a stored list in the clear.
std::string mascarar(uint16_t info, const std::string &valor, bool oculto = false) {
    // Empty stays empty, so a log still shows that no value was there.
    if (valor.empty())
        return valor;
    switch (info) {
    case PWINFO_CARDFULLPAN:
        return MascararNumeroCartao(valor);
    case PWINFO_CARDEXPDATE:
        return "****";
    case PWINFO_AUTHMNGTUSER:
    case PWINFO_AUTHTECHUSER:
        return "***";
    default:
        // oculto covers values whose code says nothing about secrecy but which the library asked
        // to hide while they are typed.
        return oculto ? "***" : valor;
    }
}

// Luhn: the check digit over every digit but the last equals the last digit.
bool modulo10Ok(const std::string &digitos) {
    // One digit has nothing to check against, and on an empty text size() - 1 would wrap round to
    // a huge index.
    if (digitos.size() < 2)
        return false;
    int soma = 0;
    bool dobra = true;
    // The condition lowers i before the body runs, so the loop starts at the last digit but one
    // and ends at index 0.
    for (size_t i = digitos.size() - 1; i-- > 0;) {
        int d = digitos[i] - '0';
        // The digit next to the check digit is doubled, then every second one. Doubling 8 gives
        // 16, and taking 9 away gives 7, the same as 1 + 6.
        if (dobra) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        soma += d;
        dobra = !dobra;
    }
    // For "18" the 1 doubles to 2 and 10 - 2 = 8 matches the last digit. The outer remainder turns
    // 10 into 0 when the sum is a multiple of ten.
    return (10 - soma % 10) % 10 == digitos.back() - '0';
}

// Puts a two-digit year in the current century: during the 2000s, 30 becomes 2030 and 99 becomes
// 2099, not 1999.
int anoComSeculo(int aa) {
    const int atual = base::DecodificarDataHora(base::DataHoraAtual()).Ano;
    return atual / 100 * 100 + aa;
}

// std::stoi throws on text that does not start with a number and substr throws past the end, so
// callers check length and digits first.
int numero(const std::string &s, size_t pos, size_t n) {
    return std::stoi(s.substr(pos, n));
}

} // namespace

// The name is picked by the enum's numeric value, so this list must keep the enum's order, and a
// new operation needs its name in the same place.
const char *NomeOperacaoPinPad(TFscTEFPGWebAPIOperacaoPinPad Operacao) {
    constexpr const char *nomes[] = {"ppGetCard",     "ppGetPIN",      "ppGetData",    "ppGoOnChip",
                                     "ppFinishChip",  "ppConfirmData", "ppGenericCMD", "ppDataConfirmation",
                                     "ppDisplay",     "ppGetUserData", "ppWaitEvent",  "ppRemoveCard",
                                     "ppGetPINBlock", "ppTestKey",     "ppLerQRCode"};
    return nomes[Operacao];
}

// Indexed by the enum's value as well; the order here must follow it.
const char *NomeTerminalMensagem(TFscTEFPGWebAPITerminalMensagem Terminal) {
    constexpr const char *nomes[] = {"tmTodas", "tmOperador", "tmCliente"};
    return nomes[Terminal];
}

// The library's functions; the optional ones may stay null.
struct TFscTEFPGWebAPI::Funcoes {
    int16_t (*Init)(const char *) = nullptr;
    int16_t (*GetResult)(uint16_t, char *, uint32_t) = nullptr;
    int16_t (*NewTransac)(uint8_t) = nullptr;
    int16_t (*AddParam)(uint16_t, const char *) = nullptr;
    int16_t (*ExecTransac)(TPW_GetData *, int16_t *) = nullptr;
    int16_t (*Confirmation)(uint32_t, const char *, const char *, const char *, const char *,
                            const char *) = nullptr;
    int16_t (*IdleProc)() = nullptr;
    int16_t (*PPAbort)() = nullptr;
    int16_t (*PPRemoveCard)() = nullptr;
    int16_t (*PPEventLoop)(char *, uint32_t) = nullptr;
    int16_t (*PPGetCard)(uint16_t) = nullptr;
    int16_t (*PPGetPIN)(uint16_t) = nullptr;
    int16_t (*PPGetData)(uint16_t) = nullptr;
    int16_t (*PPGoOnChip)(uint16_t) = nullptr;
    int16_t (*PPFinishChip)(uint16_t) = nullptr;
    int16_t (*PPConfirmData)(uint16_t) = nullptr;
    int16_t (*PPGenericCMD)(uint16_t) = nullptr;
    int16_t (*PPDisplay)(const char *) = nullptr;
    int16_t (*PPGetUserData)(uint16_t, uint8_t, uint8_t, int16_t, char *) = nullptr;
    void *GetOperations = nullptr;
    void *PPWaitEvent = nullptr;
    void *TransactionInquiry = nullptr;
    // Optional.
    int16_t (*PPDataConfirmation)(uint16_t) = nullptr;
    // Null when the library lacks it; operacaoPinPad then reports the capture as cancelled.
    int16_t (*PPTestKey)(uint16_t) = nullptr;
    void *WaitConfirmation = nullptr;
    // Null in a library without it, in which case ObterOperacoes returns an empty list.
    int16_t (*GetOperationsEx)(uint8_t, TPW_OperationsEx *, int16_t, int16_t *) = nullptr;
    void *PPGetPINBlock = nullptr;
};

TFscTEFPGWebAPI::TFscTEFPGWebAPI(base::TFscThreadTimer::TExecutor Executor)
    : fTimerOcioso(std::make_unique<base::TFscThreadTimer>(std::move(Executor))) {
    // Five minutes, merely a starting value: the timer stays off until DefinirTempoOcioso sets the
    // real delay and enables it.
    fTimerOcioso->SetInterval(300000);
    fTimerOcioso->SetEnabled(false);
    fTimerOcioso->SetOnTimer([this](base::TFscThreadTimer &) { executarOcioso(); });
}

TFscTEFPGWebAPI::~TFscTEFPGWebAPI() {
    // The timer goes first because its callback uses funcoes_ and the library, both released by
    // the next call.
    fTimerOcioso.reset();
    UnLoadDLLFunctions();
}

// --- Properties ----------------------------------------------------------------------------------------

void TFscTEFPGWebAPI::verificarNaoInicializada() {
    // Called by the setters of the two folders, which the library has already been loaded from or
    // given once it is initialised. Changing them later would have no effect on it.
    if (inicializada_)
        erro("Biblioteca PGWebLib já foi inicializada");
}

void TFscTEFPGWebAPI::SetPathLib(const std::string &v) {
    // Setting the value already in force is accepted even after initialisation, so a till may
    // apply its configuration again without an error.
    if (v == pathLib_)
        return;
    verificarNaoInicializada();
    GravarLog("TFscTEFPGWebAPI.SetPathLib( " + v + " )");
    pathLib_ = v;
}

void TFscTEFPGWebAPI::SetDiretorioTrabalho(const std::string &v) {
    if (v == diretorioTrabalho_)
        return;
    verificarNaoInicializada();
    GravarLog("TFscTEFPGWebAPI.SetDiretorioTrabalho( " + v + " )");
    diretorioTrabalho_ = v;
}

void TFscTEFPGWebAPI::SetInicializada(bool v) {
    // Assigning the property does the work: true runs Inicializar, which can throw, and false
    // unloads the library.
    GravarLog(std::string("TFscTEFPGWebAPI.SetInicializada( ") + simNao(v) + " )");
    if (v)
        Inicializar();
    else
        DesInicializar();
}

void TFscTEFPGWebAPI::SetSoftwareHouse(const std::string &v) {
    // Trimmed before it is cut, so leading blanks do not use up the 50 places. The setters below
    // work the same way with their own limits.
    softwareHouse_ = base::Aparar(v).substr(0, 50);
}
void TFscTEFPGWebAPI::SetNomeAplicacao(const std::string &v) {
    nomeAplicacao_ = base::Aparar(v).substr(0, 128);
}
void TFscTEFPGWebAPI::SetVersaoAplicacao(const std::string &v) {
    versaoAplicacao_ = base::Aparar(v).substr(0, 128);
}
void TFscTEFPGWebAPI::SetNomeEstabelecimento(const std::string &v) {
    nomeEstabelecimento_ = base::Aparar(v).substr(0, 100);
}
void TFscTEFPGWebAPI::SetCNPJEstabelecimento(const std::string &v) {
    // Punctuation is dropped before validation. An empty value clears the number, while an invalid
    // one raises an error before the assignment, so the previous number stays.
    const std::string digitos = base::ExtrairDigitos(v);
    if (!digitos.empty()) {
        base::TFscValidador val;
        val.TipoDocto = base::docCNPJ;
        val.SetDocumento(digitos);
        if (!val.Validar())
            erro("SetCNPJEstabelecimento: " + val.MsgErro());
    }
    cnpjEstabelecimento_ = digitos;
}
void TFscTEFPGWebAPI::SetPontoCaptura(const std::string &v) {
    // Anything but digits is dropped and the first 11 digits are kept.
    pontoCaptura_ = base::ExtrairDigitos(v).substr(0, 11);
}
void TFscTEFPGWebAPI::SetEnderecoIP(const std::string &v) {
    enderecoIP_ = base::Aparar(v);
}
void TFscTEFPGWebAPI::SetPortaTCP(const std::string &v) {
    portaTCP_ = base::Aparar(v);
}

// --- Loading -------------------------------------------------------------------------------------------

std::string TFscTEFPGWebAPI::ArquivoBiblioteca() const {
    // Never the library search path: an empty folder is the program's own.
    const std::string pasta = pathLib_.empty() ? platform::os::PastaDoPrograma() : pathLib_;
    // pathLib_ is a folder, not a file: the library's name is added to it here.
    return platform::os::JuntarCaminho(pasta, kNomeBiblioteca);
}

// Resolves the functions into a local table and publishes it only when the required ones have been
// found. After a failure carregada_ is still false and the next call tries again from the start.
void TFscTEFPGWebAPI::LoadDLLFunctions() {
    if (carregada_)
        return;
    GravarLog("TFscTEFPGWebAPI.LoadDLLFunctions");
    const std::string arquivo = ArquivoBiblioteca();
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a sale, and RTLD_LOCAL
    // keeps the library's symbols from serving others. A null handle is not tested at this point:
    // the first required function then reports the error.
    handle_ = dlopen(arquivo.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto f = std::make_unique<Funcoes>();
    // Looks up one function and stores it with the type of its destination. Without the handle
    // nothing is looked up, so a file that could not be opened fails on the first required name.
    auto achar = [&](const char *nome, auto &destino, bool requerida) {
        GravarLog(std::string("   ") + nome);
        void *p = handle_ ? dlsym(handle_, nome) : nullptr;
        if (!p) {
            if (requerida) {
                // Closed before the throw, since the next attempt opens the file anew and would
                // lose this handle.
                if (handle_)
                    dlclose(handle_);
                handle_ = nullptr;
                erro(fmt::format("Erro ao carregar a função: {} de: {}", nome, arquivo));
            }
            GravarLog(fmt::format("     Função não requerida: {} não encontrada em: {}", nome, arquivo));
        }
        // dlsym returns an untyped address. The cast takes its type from the member, so the
        // declarations in Funcoes must match the library's real signatures; the compiler cannot
        // check that.
        destino = reinterpret_cast<std::remove_reference_t<decltype(destino)>>(p);
    };
    achar("PW_iInit", f->Init, true);
    achar("PW_iGetResult", f->GetResult, true);
    achar("PW_iNewTransac", f->NewTransac, true);
    achar("PW_iAddParam", f->AddParam, true);
    achar("PW_iExecTransac", f->ExecTransac, true);
    achar("PW_iConfirmation", f->Confirmation, true);
    achar("PW_iIdleProc", f->IdleProc, true);
    achar("PW_iPPAbort", f->PPAbort, true);
    achar("PW_iPPRemoveCard", f->PPRemoveCard, true);
    achar("PW_iPPEventLoop", f->PPEventLoop, true);
    achar("PW_iPPGetCard", f->PPGetCard, true);
    achar("PW_iPPGetPIN", f->PPGetPIN, true);
    achar("PW_iPPGetData", f->PPGetData, true);
    achar("PW_iPPGoOnChip", f->PPGoOnChip, true);
    achar("PW_iPPFinishChip", f->PPFinishChip, true);
    achar("PW_iPPConfirmData", f->PPConfirmData, true);
    achar("PW_iPPGenericCMD", f->PPGenericCMD, true);
    achar("PW_iPPDisplay", f->PPDisplay, true);
    achar("PW_iPPGetUserData", f->PPGetUserData, true);
    achar("PW_iGetOperations", f->GetOperations, true);
    achar("PW_iPPWaitEvent", f->PPWaitEvent, true);
    achar("PW_iTransactionInquiry", f->TransactionInquiry, true);
    // From here on a missing function is logged and left null. Code that calls one of these must
    // test the pointer first.
    achar("PW_iPPDataConfirmation", f->PPDataConfirmation, false);
    achar("PW_iPPTestKey", f->PPTestKey, false);
    achar("PW_iWaitConfirmation", f->WaitConfirmation, false);
    achar("PW_iGetOperationsEx", f->GetOperationsEx, false);
    achar("PW_iPPGetPINBlock", f->PPGetPINBlock, false);
    funcoes_ = std::move(f);
    carregada_ = true;
}

// Can be called when nothing is loaded. The table is dropped before dlclose because its pointers
// lead into the library's code.
void TFscTEFPGWebAPI::UnLoadDLLFunctions() {
    funcoes_.reset();
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    carregada_ = false;
}

// --- Initialisation ------------------------------------------------------------------------------------

void TFscTEFPGWebAPI::Inicializar() {
    // Initialisation has two stages with a flag each: starting the library, and accepting its
    // version. A call after both have passed does nothing.
    if (!inicializada_) {
        GravarLog("TFscTEFPGWebAPI.Inicializar");
        // Checked before anything is loaded, because the capture code calls OnObtemCampo,
        // OnExibeMenu and OnAguardaPinPad without testing them.
        const std::pair<bool, const char *> eventos[] = {{bool(OnObtemCampo), "OnObtemCampo"},
                                                         {bool(OnExibeMenu), "OnExibeMenu"},
                                                         {bool(OnExibeMensagem), "OnExibeMensagem"},
                                                         {bool(OnAguardaPinPad), "OnAguardaPinPad"}};
        for (const auto &[atribuido, nome] : eventos)
            if (!atribuido)
                erro(fmt::format("Evento {} não atribuido", nome));
        // With no handler to draw the QR code at the till, the pin-pad has to show it. This must
        // be settled before a transaction starts, as AdicionarDadosObrigatorios sends the
        // preference to the library.
        if (!OnExibeQRCode && ExibicaoQRCode == qreExibirNoCheckOut)
            ExibicaoQRCode = qreExibirNoPinPad;

        if (diretorioTrabalho_.empty())
            diretorioTrabalho_ = platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "TEF/PGWeb");
        // The error code keeps a failure from throwing here. If the library cannot write in the
        // folder, its own PWRET_WRITERR raises the message below.
        std::error_code ec;
        std::filesystem::create_directories(diretorioTrabalho_, ec);

        LoadDLLFunctions();
        GravarLog("PW_iInit( " + diretorioTrabalho_ + " )");
        const int16_t r = funcoes_->Init(ansi(diretorioTrabalho_).c_str());
        GravarLog("  " + NomePWRET(r));
        if (r == PWRET_WRITERR)
            erro(fmt::format("Falha de gravação no diretório {}", diretorioTrabalho_));
        // PWRET_INVCALL does not stop the initialisation; other codes besides PWRET_OK do.
        if (r != PWRET_OK && r != PWRET_INVCALL)
            erro(textoFalha(r));
        // Set before the version check, since VersaoLib calls Inicializar while this flag is false
        // and would recurse without end.
        inicializada_ = true;
        versaoVerificada_ = false;
    }
    // A library refused for its version stays refused: the check is repeated until it passes.
    if (!versaoVerificada_) {
        const std::string versao = VersaoLib();
        // On refusal the exception leaves inicializada_ true and versaoVerificada_ false, so the
        // next call skips the start and comes straight back to this check.
        if (base::CompararVersoes(versao, kVersaoMinima) < 0)
            erro(fmt::format("Biblioteca {} tem versão {}, inferior a {}", ArquivoBiblioteca(), versao,
                             kVersaoMinima));
        versaoVerificada_ = true;
    }
}

// The timer is stopped before the library is unloaded. Clearing emTransacao_ matters too: an open
// transaction is lost with the library, and the flag would make IniciarTransacao refuse the next
// one.
void TFscTEFPGWebAPI::DesInicializar() {
    GravarLog("TFscTEFPGWebAPI.DesInicializar");
    fTimerOcioso->SetEnabled(false);
    UnLoadDLLFunctions();
    inicializada_ = false;
    versaoVerificada_ = false;
    emTransacao_ = false;
}

// Costs a complete transaction, so it fails while another one is open. The text comes from
// dadosDaTransacao_, which ExecutarTransacao fills before it returns, and it replaces the results
// of the transaction before.
std::string TFscTEFPGWebAPI::VersaoLib() {
    if (!inicializada_)
        Inicializar();
    IniciarTransacao(PWOPER_VERSION);
    ExecutarTransacao();
    return base::Aparar(dadosDaTransacao_.ValueInfo(PWINFO_RESULTMSG));
}

// --- Logging and failures ------------------------------------------------------------------------------

void TFscTEFPGWebAPI::GravarLog(const std::string &AString, bool Traduz) {
    // Without a handler the text is dropped.
    if (!OnGravarLog)
        return;
    // The event's signature asks for this variable; its value is not looked at afterwards.
    bool tratado = false;
    // Traduz is for texts that come from the library or go to a display, where control characters
    // such as a carriage return would break up the log line.
    OnGravarLog(Traduz ? base::TraduzirControles(AString) : AString, tratado);
}

// Throws on both paths, which is why switch cases that end in a call to it need no break. A blank
// text is thrown without a log line.
void TFscTEFPGWebAPI::erro(const std::string &texto) {
    if (base::Aparar(texto).empty())
        throw EFscTEFPayGoWeb("");
    GravarLog("EFscTEFPayGoWeb: " + texto);
    throw EFscTEFPayGoWeb(texto);
}

std::string TFscTEFPGWebAPI::resultMsg() {
    return ObterInfo(PWINFO_RESULTMSG);
}

// Asking for the message can fail as well, for instance when the library is not initialised; the
// text of that second failure is then used. The result is thus never empty as long as the code has
// a name.
std::string TFscTEFPGWebAPI::textoFalha(int16_t Codigo) {
    // A failure is never taken for success for want of words: without the library's message, its code.
    std::string texto;
    try {
        texto = base::Aparar(resultMsg());
    } catch (const std::exception &e) {
        texto = e.what();
    }
    return texto.empty() ? NomePWRET(Codigo) : texto;
}

// For calls on the transaction. Two codes get fixed texts that tell the operator what to do; the
// rest use the library's own message. It does not return.
void TFscTEFPGWebAPI::falhaChamada(int16_t Codigo) {
    if (Codigo == PWRET_NOTINST)
        erro(kTextoInstalacao);
    if (Codigo == PWRET_DLLNOTINIT)
        erro(kTextoNaoInicializada);
    erro(textoFalha(Codigo));
}

// The counterpart for pin-pad calls, where a communication failure has its own text. It does not
// return either.
void TFscTEFPGWebAPI::falhaPinPad(int16_t Codigo) {
    if (Codigo == PWRET_DLLNOTINIT)
        erro(kTextoNaoInicializada);
    if (Codigo == PWRET_PPCOMERR)
        erro(kTextoComunicacaoPinPad);
    erro(textoFalha(Codigo));
}

void TFscTEFPGWebAPI::exibirMensagem(const std::string &Mensagem, TFscTEFPGWebAPITerminalMensagem Terminal,
                                     int Milissegundos) {
    GravarLog(fmt::format("  OnExibeMensagem( {}, {}, {} )", Mensagem, NomeTerminalMensagem(Terminal),
                          Milissegundos),
              true);
    std::string texto = Mensagem;
    // One leading carriage return is removed for the screen, while the log line above keeps the
    // text as it came.
    if (!texto.empty() && texto.front() == '\r')
        texto.erase(0, 1);
    // Tested here because messages can be sent before Inicializar has checked the events.
    if (OnExibeMensagem)
        OnExibeMensagem(texto, Terminal, Milissegundos);
}

// --- Information ---------------------------------------------------------------------------------------

std::string TFscTEFPGWebAPI::ObterInfo(uint16_t iINFO) {
    // Makes the call usable before Inicializar; if the library cannot be loaded, the error is
    // raised from here.
    LoadDLLFunctions();
    std::vector<char> buffer(kTamBuffer, '\0');
    GravarLog("PW_iGetResult( " + NomePWINFO(iINFO) + " )");
    const int16_t r = funcoes_->GetResult(iINFO, buffer.data(), kTamBuffer);
    switch (r) {
    case PWRET_OK: {
        // utf8 reads up to a terminator, so one is forced in case the library used the whole
        // buffer.
        buffer.back() = '\0';
        const std::string texto = utf8(buffer.data());
        // Only the log gets the masked form. The caller receives the real value and has to mask it
        // before storing or showing it.
        GravarLog("  " + mascarar(iINFO, texto), true);
        return texto;
    }
    // No data is a normal answer and gives an empty string, so callers cannot tell it from a value
    // that is empty.
    case PWRET_NODATA:
        GravarLog("  " + NomePWRET(r));
        return {};
    // erro throws, so none of these cases runs on into the next.
    case PWRET_NOTINST:
        erro(kTextoInstalacao);
    case PWRET_BUFOVFLW:
        erro("O valor da informação solicitada não cabe no Buffer alocado");
    case PWRET_TRNNOTINIT:
        erro(kTextoSemTransacao);
    case PWRET_DLLNOTINIT:
        erro(kTextoNaoInicializada);
    default:
        erro(NomePWRET(r));
    }
}

// Rebuilds dadosDaTransacao_ by asking for each known code in turn, since the results are not
// announced as a list. The list is cleared first, so after a failure it holds nothing from an
// earlier transaction.
void TFscTEFPGWebAPI::ObterDadosDaTransacao() {
    GravarLog("TFscTEFPGWebAPI.ObterDadosDaTransacao");
    dadosDaTransacao_.Clear();
    if (!carregada_)
        return;
    std::vector<char> buffer(kTamBuffer);
    std::string ocioso;
    bool temOcioso = false;
    // The counter is wider than the codes and the cast narrows it after the bound is checked.
    // Codes that PWINFOConhecido does not recognise are passed over without calling the library.
    for (uint32_t codigo = 2; codigo <= 49040; ++codigo) {
        const auto info = static_cast<uint16_t>(codigo);
        if (info == PWINFO_PPINFO || !PWINFOConhecido(info))
            continue;
        std::fill(buffer.begin(), buffer.end(), '\0');
        // Called directly and not through ObterInfo, because a code without a value is the usual
        // case here and must neither throw nor fill the log.
        if (funcoes_->GetResult(info, buffer.data(), kTamBuffer) != PWRET_OK)
            continue;
        buffer.back() = '\0';
        std::string bytes(buffer.data());
        // Masked before the value is logged or stored, so the list cannot give the card number
        // back later.
        if (info == PWINFO_CARDFULLPAN || info == PWINFO_CARDEXPDATE)
            bytes = mascarar(info, bytes);
        const std::string valor = base::BytesParaTextoVisivel(bytes);
        GravarLog("  " + NomePWINFO(info) + "=" + valor);
        dadosDaTransacao_.SetValueInfo(info, valor);
        if (info == PWINFO_IDLEPROCTIME) {
            // Kept as received, without BytesParaTextoVisivel, and used after the loop:
            // DefinirTempoOcioso may call the library's idle routine at once, which should not
            // happen between two readings.
            ocioso = bytes;
            temOcioso = true;
        }
    }
    if (temOcioso)
        DefinirTempoOcioso(&ocioso);
}

// --- Transactions --------------------------------------------------------------------------------------

void TFscTEFPGWebAPI::IniciarTransacao(uint8_t iOPER,
                                       const std::vector<std::string> *ParametrosAdicionaisTransacao) {
    GravarLog("TFscTEFPGWebAPI.IniciarTransacao( " + NomePWOPER(iOPER) + " )");
    // One transaction at a time. ExecutarTransacao and DesInicializar clear the flag, as does a
    // failure while the parameters are being sent.
    if (emTransacao_)
        erro("Já foi iniciada uma Transação");
    if (!carregada_)
        erro(kTextoNaoInicializada);
    GravarLog("PW_iNewTransac( " + NomePWOPER(iOPER) + " )");
    const int16_t r = funcoes_->NewTransac(iOPER);
    GravarLog("  " + NomePWRET(r));
    if (r != PWRET_OK)
        falhaChamada(r);

    // Set as soon as the library accepts the transaction and before the parameters go out, because
    // EstornarTransacaoEmAndamento does nothing while it is false.
    emTransacao_ = true;
    dadosDaTransacao_.Clear();
    fUsouPinPad = false;

    // Copied and emptied before sending, so the parameters serve this transaction alone, even if
    // one of them is refused.
    const std::vector<TFscTEFParametros::Item> adicionais = parametrosAdicionais_.Itens();
    parametrosAdicionais_.Clear();
    try {
        // The order is fixed: the application's own data, then the stored parameters, then those
        // passed by the caller.
        AdicionarDadosObrigatorios();
        for (const auto &[nome, valor] : adicionais)
            AdicionarParametro(nome + "=" + valor);
        if (ParametrosAdicionaisTransacao)
            for (const std::string &linha : *ParametrosAdicionaisTransacao)
                AdicionarParametro(linha);
    } catch (const std::exception &e) {
        const std::string texto = e.what();
        try {
            // A reversal is attempted before the flag is cleared, since it needs the flag. If it
            // fails as well, the catch below drops that second error.
            EstornarTransacaoEmAndamento();
        } catch (const std::exception &) {
            // The original failure is the one to report.
        }
        // Left open, the transaction would block every later one.
        emTransacao_ = false;
        erro(texto);
    }
}

void TFscTEFPGWebAPI::AdicionarDadosObrigatorios() {
    GravarLog("TFscTEFPGWebAPI.AdicionarDadosObrigatorios");
    // Each capability adds a different power of two, so the sum works as a set of bits; 4 is
    // always present. With cash withdrawal and discount the value is 4 + 1 + 2 = 7, and a QR code
    // display makes it 263.
    int capacidades = 4;
    capacidades += SuportaSaque ? 1 : 0;
    capacidades += SuportaDesconto ? 2 : 0;
    capacidades += SuportaViasDiferenciadas ? 8 : 0;
    capacidades += ImprimeViaClienteReduzida ? 16 : 0;
    capacidades += UtilizaSaldoTotalVoucher ? 32 : 0;
    capacidades += RemocaoCartaoPinPad ? 64 : 0;
    capacidades += ExibeMensagemCheckout ? 128 : 0;
    capacidades += ExibicaoQRCode != qreNaoSuportado ? 256 : 0;
    AdicionarParametro(PWINFO_AUTNAME, nomeAplicacao_);
    AdicionarParametro(PWINFO_AUTVER, versaoAplicacao_);
    AdicionarParametro(PWINFO_AUTDEV, softwareHouse_);
    AdicionarParametro(PWINFO_AUTCAP, std::to_string(capacidades));
    AdicionarParametro(PWINFO_MERCHADDDATA4, "FscTEFPGWebAPI 1.0.1");
    // Sent just for the two modes that choose a place: "2" for the till's screen, "1" for the
    // pin-pad.
    if (ExibicaoQRCode == qreExibirNoPinPad || ExibicaoQRCode == qreExibirNoCheckOut)
        AdicionarParametro(PWINFO_DSPQRPREF, ExibicaoQRCode == qreExibirNoCheckOut ? "2" : "1");
}

void TFscTEFPGWebAPI::AdicionarParametro(uint16_t iINFO, const std::string &AValor) {
    if (!carregada_)
        erro(kTextoNaoInicializada);
    // The masked form goes to the log and to the error text below; the call to the library gets
    // the real value.
    const std::string visto = mascarar(iINFO, AValor);
    GravarLog("PW_iAddParam( " + NomePWINFO(iINFO) + ", " + visto + " )");
    const int16_t r = funcoes_->AddParam(iINFO, ansi(AValor).c_str());
    GravarLog("  " + NomePWRET(r));
    switch (r) {
    case PWRET_OK:
        return;
    case PWRET_INVPARAM:
        erro(fmt::format("Valor {} Inválido para parâmetro {}", visto, NomePWINFO(iINFO)));
    case PWRET_TRNNOTINIT:
        erro(kTextoSemTransacao);
    default:
        falhaChamada(r);
    }
}

// Takes "code=value": "50=123" sends 123 as information 50. Lines that do not fit are skipped
// without an error, whether they have no key, a key with other characters than digits or a code
// too large.
void TFscTEFPGWebAPI::AdicionarParametro(const std::string &AKeyValueStr) {
    std::string nome, valor;
    if (!SepararChaveValor(AKeyValueStr, nome, valor))
        return;
    nome = base::Aparar(nome);
    // At most five digits, so std::stol cannot overflow. A key such as 70000 passes this test and
    // is stopped by the 65535 limit below.
    if (nome.empty() || !base::TextoSoDigitos(nome) || nome.size() > 5)
        return;
    const long codigo = std::stol(nome);
    if (codigo > 65535)
        return;
    // The cast selects the overload that takes a code; without it the value would not have the
    // type the library expects.
    AdicionarParametro(static_cast<uint16_t>(codigo), valor);
}

// Failures inside the run do not leave as exceptions: they become msgErro and a result code, so
// that the clean-up after the first block runs whatever happened. The return value is true for
// PWRET_OK alone.
bool TFscTEFPGWebAPI::ExecutarTransacao() {
    GravarLog("TFscTEFPGWebAPI.ExecutarTransacao");
    fUltimoQRCode.clear();
    fUsouPinPad = false;
    // Holds for failures that come before the library's first answer, which are then reported as a
    // cancellation.
    int16_t resultado = PWRET_CANCEL;
    std::string msgErro;
    try {
        if (!carregada_)
            erro(kTextoNaoInicializada);
        const std::string processando = base::Aparar(ObterInfo(PWINFO_PROCESSMSG));
        if (!processando.empty())
            exibirMensagem(processando, tmCliente, -1);

        // One entry more than the 10 offered to the library in each round.
        std::vector<TPW_GetData> dados(11);
        bool esperando = false;
        std::chrono::steady_clock::time_point inicioEspera;
        bool esgotado = false;
        for (;;) {
            // Set again in each round, because the library replaces it with the number of entries
            // it filled in.
            int16_t quantidade = 10;
            GravarLog("PW_iExecTransac()");
            resultado = funcoes_->ExecTransac(dados.data(), &quantidade);
            GravarLog("  " + NomePWRET(resultado) + ", NumParams: " + std::to_string(quantidade));
            if (resultado == PWRET_MOREDATA) {
                // A request for data shows the library is alive, so the count of silent time
                // starts afresh with the next PWRET_NOTHING.
                esperando = false;
                // The count is held between 0 and 10 before it is used as a bound. If the answers
                // were all given, the loop calls the library again so that it can go on with them.
                resultado = ObterDados(dados.data(), std::clamp<int>(quantidade, 0, 10));
                if (resultado != PWRET_OK)
                    break;
                continue;
            }
            if (resultado == PWRET_NOTHING) {
                const auto agora = std::chrono::steady_clock::now();
                // The first PWRET_NOTHING of a row only starts the clock. A steady clock is used,
                // so setting the computer's time cannot shorten or lengthen the wait.
                if (!esperando) {
                    esperando = true;
                    inicioEspera = agora;
                } else if (agora - inicioEspera >= TempoMaximoSemResposta) {
                    // The library has gone silent: give the transaction up as cancelled.
                    GravarLog("TFscTEFPGWebAPI.ExecutarTransacao: Tempo de espera esgotado");
                    // Remembered because the library may have no cancellation message for a wait
                    // that was ended here; a text is supplied further down.
                    esgotado = true;
                    try {
                        AbortarTransacao();
                    } catch (const std::exception &) {
                        // Cancelled all the same.
                    }
                    resultado = PWRET_CANCEL;
                    break;
                }
                // Pauses between two calls so that waiting does not keep the processor busy.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                continue;
            }
            break;
        }

        // A remembered code means one was handed to the screen. The empty text tells the handler
        // that the code is over.
        if (!fUltimoQRCode.empty()) {
            fUltimoQRCode.clear();
            if (OnExibeQRCode)
                OnExibeQRCode("");
        }

        // Chooses the words for the final code. An empty msgErro skips the reversal below, so
        // PWRET_OK must leave it empty.
        switch (resultado) {
        case PWRET_OK:
            break;
        case PWRET_NOMANDATORY:
            msgErro = kTextoObrigatorios;
            break;
        case PWRET_DLLNOTINIT:
            msgErro = kTextoNaoInicializada;
            break;
        case PWRET_NOTINST:
            msgErro = kTextoInstalacao;
            break;
        case PWRET_CANCEL:
            // A cancellation has its own message in the library, separate from the general result
            // message.
            msgErro = ObterInfo(PWINFO_CNCDSPMSG);
            if (esgotado && base::Aparar(msgErro).empty())
                msgErro = "Tempo de espera esgotado";
            break;
        case PWRET_TRNNOTINIT:
            msgErro = kTextoSemTransacao;
            break;
        default:
            msgErro = resultMsg();
            break;
        }
    } catch (const std::exception &e) {
        msgErro = e.what();
        // After an exception these two codes would say success or unfinished, so the run is
        // counted as cancelled. A code that already names a failure is kept.
        if (resultado == PWRET_OK || resultado == PWRET_MOREDATA)
            resultado = PWRET_CANCEL;
    }

    // A failure with words is shown to the operator for five seconds, passed on to the pin-pad,
    // and then the transaction is reversed.
    if (!base::Aparar(msgErro).empty()) {
        exibirMensagem(msgErro, tmOperador, 5000);
        try {
            const std::string pinpad = ObterInfo(PWINFO_CNCPPMSG);
            if (!pinpad.empty()) {
                GravarLog("xPW_iPPDisplay( " + pinpad + " )");
                funcoes_->PPDisplay(ansi(pinpad).c_str());
            }
        } catch (const std::exception &) {
            // Only a courtesy to the customer.
        }
        try {
            // Has to come before emTransacao_ is cleared below, or nothing would be reversed. A
            // failure is only logged, so that the results are still collected.
            EstornarTransacaoEmAndamento();
        } catch (const std::exception &e) {
            GravarLog(std::string("TFscTEFPGWebAPI.ExecutarTransacao: ") + e.what());
        }
        if (resultado == PWRET_OK)
            resultado = PWRET_INVCALL;
    }

    try {
        ObterDadosDaTransacao();
    } catch (const std::exception &e) {
        GravarLog(std::string("TFscTEFPGWebAPI.ExecutarTransacao: ") + e.what());
    }
    // Code 0 holds the library's final result. The scan in ObterDadosDaTransacao starts at 2, so
    // the two cannot collide.
    dadosDaTransacao_.SetValueInfo(0, std::to_string(resultado));
    // Cleared on success and on failure alike; from here a new transaction can be started.
    emTransacao_ = false;
    try {
        DefinirTempoOcioso();
    } catch (const std::exception &) {
        // The idle time is read again after the next transaction.
    }
    // An empty text for both displays ends the messages shown during the run.
    exibirMensagem("", tmTodas, -1);

    // The host holds an earlier transaction that was neither confirmed nor reversed. It is settled
    // after this one is closed, and the present call still returns false, so the sale has to be
    // tried again.
    if (resultado == PWRET_FROMHOSTPENDTRN) {
        try {
            TratarTransacaoPendente();
        } catch (const std::exception &e) {
            exibirMensagem(e.what(), tmOperador, 5000);
        }
    }
    return resultado == PWRET_OK;
}

// Success is returned as PWRET_CANCEL, so that a capture can pass the value straight on as its own
// result. Other codes throw.
int16_t TFscTEFPGWebAPI::AbortarTransacao() {
    GravarLog("PW_iPPAbort");
    const int16_t r = funcoes_->PPAbort();
    GravarLog("  " + NomePWRET(r));
    switch (r) {
    case PWRET_OK:
        return PWRET_CANCEL;
    default:
        falhaPinPad(r);
    }
}

// The five identifiers tell the library which transaction is meant. None of them is taken from
// this object's state, so a transaction that is no longer open here can be settled too.
void TFscTEFPGWebAPI::FinalizarTransacao(uint32_t Status, const std::string &pszReqNum,
                                         const std::string &pszLocRef, const std::string &pszExtRef,
                                         const std::string &pszVirtMerch, const std::string &pszAuthSyst) {
    LoadDLLFunctions();
    GravarLog(fmt::format("PW_iConfirmation( {}, {}, {}, {}, {}, {} )", NomePWCNF(Status), pszReqNum,
                          pszLocRef, pszExtRef, pszVirtMerch, pszAuthSyst));
    // The temporary strings live until the end of the whole call, so the pointers stay valid while
    // the library reads them.
    const int16_t r = funcoes_->Confirmation(Status, ansi(pszReqNum).c_str(), ansi(pszLocRef).c_str(),
                                             ansi(pszExtRef).c_str(), ansi(pszVirtMerch).c_str(),
                                             ansi(pszAuthSyst).c_str());
    GravarLog("  " + NomePWRET(r));
    switch (r) {
    case PWRET_OK:
        return;
    case PWRET_INVALIDTRN:
        erro("A transação informada para confirmação não existe ou já foi confirmada anteriormente");
    default:
        falhaChamada(r);
    }
}

// Reverses only when a transaction is open and the library says that it awaits confirmation, with
// "1" in PWINFO_CNFREQ. The flag is tested first, so the library is not asked when nothing is
// open.
void TFscTEFPGWebAPI::EstornarTransacaoEmAndamento() {
    GravarLog("TFscTEFPGWebAPI.EstornarTransacaoEmAndamento");
    if (!emTransacao_ || base::Aparar(ObterInfo(PWINFO_CNFREQ)) != "1")
        return;
    auto info = [this](uint16_t c) { return base::Aparar(ObterInfo(c)); };
    FinalizarTransacao(PWCNF_REV_ABORT, info(PWINFO_REQNUM), info(PWINFO_AUTLOCREF), info(PWINFO_AUTEXTREF),
                       info(PWINFO_VIRTMERCH), info(PWINFO_AUTHSYST));
}

void TFscTEFPGWebAPI::TratarTransacaoPendente() {
    // Prefers the values saved when the transaction ended and asks the library for those that are
    // missing.
    auto valor = [this](uint16_t c) {
        const std::string v = dadosDaTransacao_.ValueInfo(c);
        return base::Aparar(v.empty() ? ObterInfo(c) : v);
    };
    const std::string authSyst = valor(PWINFO_PNDAUTHSYST), virtMerch = valor(PWINFO_PNDVIRTMERCH),
                      reqNum = valor(PWINFO_PNDREQNUM), locRef = valor(PWINFO_PNDAUTLOCREF),
                      extRef = valor(PWINFO_PNDAUTEXTREF);
    // Confirmation is the starting choice. With an event assigned the decision is left to it and
    // ConfirmarTransacoesPendentesNoHost is ignored; without one, that option chooses between
    // confirming and reversing.
    uint32_t status = PWCNF_CNF_MANU_AUT;
    if (OnAvaliarTransacaoPendente)
        OnAvaliarTransacaoPendente(status, reqNum, locRef, extRef, virtMerch, authSyst);
    else if (!ConfirmarTransacoesPendentesNoHost)
        status = PWCNF_REV_MANU_AUT;
    // A status of 0 sends nothing, and the transaction stays pending.
    if (status != 0)
        FinalizarTransacao(status, reqNum, locRef, extRef, virtMerch, authSyst);
}

// --- The capture step ----------------------------------------------------------------------------------

void TFscTEFPGWebAPI::logarDados(const TPW_GetData &d) {
    GravarLog(" PW_GetData: " + std::to_string(d.bIndice));
    auto linha = [this](const char *nome, const std::string &valor) {
        GravarLog(std::string("  ") + nome + ": " + valor, true);
    };
    linha("wIdentificador", NomePWINFO(d.wIdentificador));
    linha("bTipoDeDado", NomePWDAT(d.bTipoDeDado));
    linha("szPrompt", campo(d.szPrompt));
    linha("bNumOpcoesMenu", std::to_string(d.bNumOpcoesMenu));
    // No more than 40 options are read, whatever the count says. capturarMenu and
    // respostaAutomatica apply the same limit.
    for (int n = 0; n < std::min<int>(d.bNumOpcoesMenu, 40); ++n) {
        GravarLog("  vszTextoMenu_" + std::to_string(n) + ": " + campo(d.vszTextoMenu[n]), true);
        GravarLog("  vszValorMenu_" + std::to_string(n) + ": " + campo(d.vszValorMenu[n]), true);
    }
    linha("szMascaraDeCaptura", campo(d.szMascaraDeCaptura));
    linha("bTiposEntradaPermitidos", NomePWTYP(d.bTiposEntradaPermitidos));
    linha("bTamanhoMinimo", std::to_string(d.bTamanhoMinimo));
    linha("bTamanhoMaximo", std::to_string(d.bTamanhoMaximo));
    linha("ulValorMinimo", std::to_string(d.ulValorMinimo));
    linha("ulValorMaximo", std::to_string(d.ulValorMaximo));
    linha("bOcultarDadosDigitados", std::to_string(d.bOcultarDadosDigitados));
    linha("bValidacaoDado", NomePWVAL(d.bValidacaoDado));
    linha("bAceitaNulo", std::to_string(d.bAceitaNulo));
    // The proposed value may be a secret, so it is masked by its code or because the library asks
    // for hidden typing.
    linha("szValorInicial",
          mascarar(d.wIdentificador, campo(d.szValorInicial), d.bOcultarDadosDigitados == 1));
    linha("bTeclasDeAtalho", std::to_string(d.bTeclasDeAtalho));
    linha("szMsgValidacao", campo(d.szMsgValidacao));
    linha("szMsgConfirmacao", campo(d.szMsgConfirmacao));
    linha("szMsgDadoMaior", campo(d.szMsgDadoMaior));
    linha("szMsgDadoMenor", campo(d.szMsgDadoMenor));
    linha("bCapturarDataVencCartao", std::to_string(d.bCapturarDataVencCartao));
    linha("ulTipoEntradaCartao", std::to_string(d.ulTipoEntradaCartao));
    linha("bItemInicial", std::to_string(d.bItemInicial));
    linha("bNumeroCapturas", std::to_string(d.bNumeroCapturas));
    linha("szMsgPrevia", campo(d.szMsgPrevia));
    linha("bTipoEntradaCodigoBarras", std::to_string(d.bTipoEntradaCodigoBarras));
    linha("bOmiteMsgAlerta", std::to_string(d.bOmiteMsgAlerta));
    linha("bIniciaPelaEsquerda", std::to_string(d.bIniciaPelaEsquerda));
    linha("bNotificarCancelamento", std::to_string(d.bNotificarCancelamento));
    linha("bAlinhaPelaDireita", std::to_string(d.bAlinhaPelaDireita));
}

void TFscTEFPGWebAPI::adicionarResposta(uint16_t iINFO, const std::string &AValor) {
    AdicionarParametro(iINFO, AValor);
}

// Answers the library's requests in order and stops at the first one that is not PWRET_OK. Answers
// already sent stay with the library; the caller then ends the transaction.
int16_t TFscTEFPGWebAPI::ObterDados(TPW_GetData *Dados, int Quantidade) {
    GravarLog("TFscTEFPGWebAPI.ObterDados( " + std::to_string(Quantidade) + " )");
    int16_t resultado = PWRET_OK;
    for (int i = 0; i < Quantidade && resultado == PWRET_OK; ++i) {
        // A copy, because the index is changed here and the library's own array should keep what
        // it wrote.
        TPW_GetData d = Dados[i];
        // The position in this list is what the pin-pad functions take to know which request they
        // are serving.
        d.bIndice = static_cast<uint8_t>(i);
        logarDados(d);
        // Answers known beforehand are sent without showing the request's messages or asking the
        // operator.
        if (respostaAutomatica(d, resultado))
            continue;

        const std::string previa = base::Aparar(campo(d.szMsgPrevia));
        if (!previa.empty())
            exibirMensagem(previa, tmOperador, 5000);

        // A count of 0 still means one capture; 3 repeats the same request three times, unless one
        // of them fails.
        const int vezes = std::max<int>(1, d.bNumeroCapturas);
        for (int k = 0; k < vezes && resultado == PWRET_OK; ++k) {
            switch (d.bTipoDeDado) {
            case 0:
                break;
            case PWDAT_MENU:
                resultado = capturarMenu(d);
                break;
            case PWDAT_TYPED:
            case PWDAT_USERAUTH: {
                std::string r;
                resultado = capturarCampo(d, r);
                // The company or person number may be typed with punctuation, and the library is
                // sent the digits alone.
                if (resultado == PWRET_OK)
                    adicionarResposta(d.wIdentificador,
                                      d.wIdentificador == PWINFO_MERCHCNPJCPF ? base::ExtrairDigitos(r) : r);
                break;
            }
            case PWDAT_CARDINF:
                resultado = capturarCartao(d);
                break;
            case PWDAT_BARCODE: {
                std::string r;
                resultado = capturarCampo(d, r);
                if (resultado == PWRET_OK) {
                    // Two answers under fixed codes, the digits read and how they were entered;
                    // the request's own identifier is not used.
                    adicionarResposta(PWINFO_BARCODE, r);
                    adicionarResposta(PWINFO_BARCODENTMODE, std::to_string(d.bTipoEntradaCodigoBarras));
                }
                break;
            }
            case PWDAT_PPREMCRD:
                // The removal message is shown only if the pin-pad has been used during this run.
                if (fUsouPinPad) {
                    exibirMensagem("REMOVER O CARTAO", tmTodas, -1);
                    fUsouPinPad = false;
                }
                resultado = operacaoPinPad(ppRemoveCard, d);
                break;
            case PWDAT_DSPCHECKOUT:
                resultado = aguardarCheckout(d);
                break;
            case PWDAT_DSPQRCODE: {
                const std::string qr = ObterInfo(PWINFO_AUTHPOSQRCODE);
                // The library may ask for the same code repeatedly. It goes to the screen when it
                // changes, and the remembered value tells ExecutarTransacao to take it down.
                if (qr != fUltimoQRCode) {
                    fUltimoQRCode = qr;
                    if (OnExibeQRCode)
                        OnExibeQRCode(qr);
                }
                resultado = aguardarCheckout(d);
                break;
            }
            default: {
                // The remaining kinds are captured by the pin-pad itself, which needs only the
                // operation and the request's index.
                const auto c = std::ranges::find(kCapturasPinPad, d.bTipoDeDado, &CapturaPinPad::tipoDeDado);
                if (c == std::end(kCapturasPinPad))
                    erro(fmt::format("Não sei tratar Tipo de Dado: {}", d.bTipoDeDado));
                resultado = operacaoPinPad(c->operacao, d);
            }
            }
        }
    }
    return resultado;
}

// Returns true when the answer was sent and nobody has to be asked. Only menus and typed data
// qualify; cards, barcodes and pin-pad captures go through their own steps.
bool TFscTEFPGWebAPI::respostaAutomatica(const TPW_GetData &d, int16_t &resultado) {
    if (d.bTipoDeDado != PWDAT_MENU && d.bTipoDeDado != PWDAT_TYPED && d.bTipoDeDado != PWDAT_USERAUTH)
        return false;
    const std::string nome = std::to_string(d.wIdentificador);
    std::string valor;
    bool dado = false;
    // Parameters are stored under the code written in decimal, and the first one that matches
    // wins.
    for (const auto &[n, v] : parametrosAdicionais_.Itens())
        if (n == nome) {
            valor = v;
            dado = true;
            break;
        }
    // Parameters given for the transaction take precedence over the configured properties, which
    // are consulted only when no parameter has this code.
    if (!dado) {
        switch (d.wIdentificador) {
        case PWINFO_POSID:
            valor = pontoCaptura_;
            break;
        // Without a configured host the value stays empty and the operator is asked. Without a
        // port, 17502 is added after the colon.
        case PWINFO_DESTTCPIP:
            if (!enderecoIP_.empty())
                valor = enderecoIP_ + ":" + (portaTCP_.empty() ? std::string("17502") : portaTCP_);
            break;
        case PWINFO_MERCHCNPJCPF:
            valor = base::ExtrairDigitos(cnpjEstabelecimento_);
            break;
        case PWINFO_MERCHNAMEPDC:
            valor = nomeEstabelecimento_;
            break;
        case PWINFO_USINGPINPAD:
            // A negative PortaPinPad means that there is no pin-pad; 0 and above say that there is
            // one.
            valor = PortaPinPad >= 0 ? "1" : "0";
            break;
        case PWINFO_PPCOMMPORT:
            valor = std::to_string(PortaPinPad);
            break;
        default:
            break;
        }
    }
    // An empty value counts as no answer, even when it came from a parameter.
    if (valor.empty())
        return false;
    GravarLog("  ParametrosAdicionais");
    // For a menu the value must be one the library offers. Otherwise the run is stopped with an
    // error, since the library would be given a choice it did not list.
    if (d.bNumOpcoesMenu > 0) {
        bool listado = false;
        for (int n = 0; n < std::min<int>(d.bNumOpcoesMenu, 40) && !listado; ++n)
            listado = campo(d.vszValorMenu[n]) == valor;
        if (!listado)
            erro(fmt::format("ParametrosAdicionais: Valor {} é inválido para {}", valor,
                             NomePWINFO(d.wIdentificador)));
    }
    adicionarResposta(d.wIdentificador, valor);
    resultado = PWRET_OK;
    return true;
}

// The operator sees the option texts and the library gets the value that belongs to the chosen
// one, so the two arrays are used with the same index.
int16_t TFscTEFPGWebAPI::capturarMenu(const TPW_GetData &d) {
    std::vector<std::string> opcoes;
    const int n = std::min<int>(d.bNumOpcoesMenu, 40);
    for (int i = 0; i < n; ++i) {
        std::string texto = base::Aparar(campo(d.vszTextoMenu[i]));
        // The shortcut number counts from 1 while the index counts from 0: the first option
        // appears as "1 - " and its text.
        if (d.bTeclasDeAtalho == 1)
            texto = std::to_string(i + 1) + " - " + texto;
        opcoes.push_back(texto);
    }
    int item = d.bItemInicial;
    bool cancelado = false;
    const std::string titulo = base::Aparar(campo(d.szPrompt));
    GravarLog("  OnExibeMenu( " + titulo + " )", true);
    OnExibeMenu(titulo, opcoes, item, cancelado);
    GravarLog("    Resposta: " + std::to_string(item) + ", Cancelado: " + simNao(cancelado));
    // The event's index is checked before it is used. With 3 options 0 to 2 are accepted, and
    // anything else counts as a cancellation, including an empty menu.
    if (cancelado || item < 0 || item >= n)
        return PWRET_CANCEL;
    adicionarResposta(d.wIdentificador, campo(d.vszValorMenu[item]));
    return PWRET_OK;
}

// Translates the request into a field definition, then asks until an answer is accepted or the
// operator cancels. The answer comes back in Resposta and the caller sends it.
int16_t TFscTEFPGWebAPI::capturarCampo(const TPW_GetData &d, std::string &Resposta) {
    TFscTEFPGWebAPIDefinicaoCampo def;
    def.Titulo = base::Aparar(campo(d.szPrompt));
    def.MascaraDeCaptura = base::Aparar(campo(d.szMascaraDeCaptura));
    // Values above 7 are treated as 7, and an unknown validation below is treated as 0, which
    // means no check.
    def.TiposEntradaPermitidos = std::min<uint8_t>(d.bTiposEntradaPermitidos, 7);
    def.TamanhoMinimo = d.bTamanhoMinimo;
    def.TamanhoMaximo = d.bTamanhoMaximo;
    def.ValorMinimo = d.ulValorMinimo;
    def.ValorMaximo = d.ulValorMaximo;
    def.OcultarDadosDigitados = d.bOcultarDadosDigitados == 1;
    def.ValidacaoDado = d.bValidacaoDado > 6 ? 0 : d.bValidacaoDado;
    def.AceitaNulo = d.bAceitaNulo == 1;
    def.ValorInicial = campo(d.szValorInicial);
    def.bTeclasDeAtalho = d.bTeclasDeAtalho == 1;
    def.MsgValidacao = base::Aparar(campo(d.szMsgValidacao));
    def.MsgConfirmacao = base::Aparar(campo(d.szMsgConfirmacao));
    def.MsgDadoMaior = base::Aparar(campo(d.szMsgDadoMaior));
    def.MsgDadoMenor = base::Aparar(campo(d.szMsgDadoMenor));
    def.TipoEntradaCodigoBarras = d.bTipoEntradaCodigoBarras;
    def.OmiteMsgAlerta = d.bOmiteMsgAlerta == 1;
    if (d.wIdentificador == PWINFO_AUTHMNGTUSER || d.wIdentificador == PWINFO_AUTHTECHUSER) {
        const bool gerente = d.wIdentificador == PWINFO_AUTHMNGTUSER;
        // 100 and 101 lie outside the range accepted from the library, so the event can tell a
        // manager's password from a technician's. ValidarRespostaCampo has no rule for them and
        // lets the text through.
        def.ValidacaoDado = gerente ? 100 : 101;
        def.TiposEntradaPermitidos = 7;
        def.OcultarDadosDigitados = true;
        if (def.Titulo.empty())
            def.Titulo = gerente ? "INFORME A SENHA DO GERENTE" : "INFORME A SENHA TÉCNICA";
    }

    // The event receives the initial value as the answer so far. After a refusal it receives the
    // refused text, so the operator can correct it.
    Resposta = def.ValorInicial;
    std::string primeira;
    bool temPrimeira = false;
    for (;;) {
        bool validado = false, cancelado = false;
        GravarLog("  OnObtemCampo");
        OnObtemCampo(def, Resposta, validado, cancelado);
        GravarLog(fmt::format("    Resposta: {}, Valido: {}, Cancelado: {}",
                              mascarar(d.wIdentificador, Resposta, def.OcultarDadosDigitados),
                              simNao(validado), simNao(cancelado)),
                  true);
        if (cancelado)
            return PWRET_CANCEL;
        // The event may vouch for the answer itself; it is then taken as it stands, with no
        // trimming or checking here.
        if (validado)
            return PWRET_OK;

        Resposta = base::Aparar(Resposta);
        std::string falha;
        // Validation 6 asks twice. The first answer is kept and the title changes to the
        // confirmation text; the second must be equal. After a mismatch the first one still
        // stands, and the next answer is compared with it.
        if (def.ValidacaoDado == 6) {
            if (!temPrimeira) {
                primeira = Resposta;
                temPrimeira = true;
                def.Titulo = def.MsgConfirmacao;
                Resposta = def.ValorInicial;
                continue;
            }
            if (Resposta == primeira)
                return PWRET_OK;
            falha = def.MsgValidacao.empty() ? std::string("DADOS NAO CONFEREM") : def.MsgValidacao;
        } else {
            falha = ValidarRespostaCampo(Resposta, def);
            if (falha.empty())
                return PWRET_OK;
        }
        // When the library asks for no alert, the question is simply put again.
        if (!def.OmiteMsgAlerta)
            exibirMensagem(falha, tmOperador, 5000);
    }
}

// Returns an empty text for a valid answer and otherwise the words to show. For validations 2 to 5
// it also reduces the answer to its digits, and that is what the caller sends.
std::string TFscTEFPGWebAPI::ValidarRespostaCampo(std::string &AResposta,
                                                  const TFscTEFPGWebAPIDefinicaoCampo &ADefinicaoCampo) {
    // Without a message of the library's own, a refused answer still needs words: an empty text would
    // pass it as valid.
    const std::string msg =
        ADefinicaoCampo.MsgValidacao.empty() ? std::string("DADO INVALIDO") : ADefinicaoCampo.MsgValidacao;
    const uint8_t v = ADefinicaoCampo.ValidacaoDado;
    if (v >= 2 && v <= 5) {
        AResposta = base::ExtrairDigitos(AResposta);
        const std::string &s = AResposta;
        switch (v) {
        case 2:
            return modulo10Ok(s) ? "" : msg;
        case 3: {
            // The length decides which rule applies: 11 digits for a CPF, 14 for a CNPJ.
            if (s.size() != 11 && s.size() != 14)
                return msg;
            base::TFscValidador val;
            val.TipoDocto = s.size() == 11 ? base::docCPF : base::docCNPJ;
            val.SetDocumento(s);
            return val.Validar() ? "" : msg;
        }
        case 4:
            // Month and year, tested with day 1: "1230" is December 2030. The length is tested
            // first, because numero would throw on a shorter text.
            return s.size() == 4 && base::DataValida(anoComSeculo(numero(s, 2, 2)), numero(s, 0, 2), 1) ? ""
                                                                                                        : msg;
        default:
            // Day, month and year: "311230" is 31 December 2030, while "310230" fails because
            // February has no day 31.
            return s.size() == 6 &&
                           base::DataValida(anoComSeculo(numero(s, 4, 2)), numero(s, 2, 2), numero(s, 0, 2))
                       ? ""
                       : msg;
        }
    }
    if (v == 1 && AResposta.empty())
        return msg;
    // The limits apply only when numbers are the one kind of input allowed; with other kinds the
    // answer need not be a number.
    if (ADefinicaoCampo.TiposEntradaPermitidos == 1) {
        // -1 stands for an answer that is not a number, so it falls below any minimum that is set.
        // Eighteen digits are sure to fit in 64 bits, which keeps std::stoll from throwing.
        int64_t n = -1;
        if (!AResposta.empty() && AResposta.size() <= 18 && base::TextoSoDigitos(AResposta))
            n = std::stoll(AResposta);
        // A limit of 0 means no limit. With a minimum of 100 and a maximum of 500, 50 gets the
        // "smaller" message and 600 the "larger" one.
        if (ADefinicaoCampo.ValorMaximo != 0 && n > static_cast<int64_t>(ADefinicaoCampo.ValorMaximo))
            return ADefinicaoCampo.MsgDadoMaior.empty() ? msg : ADefinicaoCampo.MsgDadoMaior;
        if (ADefinicaoCampo.ValorMinimo != 0 && n < static_cast<int64_t>(ADefinicaoCampo.ValorMinimo))
            return ADefinicaoCampo.MsgDadoMenor.empty() ? msg : ADefinicaoCampo.MsgDadoMenor;
    }
    return {};
}

// Reads the card at the pin-pad or has its number typed, according to ulTipoEntradaCartao: 1 goes
// straight to typing, other values start with the pin-pad.
int16_t TFscTEFPGWebAPI::capturarCartao(TPW_GetData &d) {
    auto digitar = [&]() -> int16_t {
        // The typed steps work on copies, because the request itself is still needed for its
        // expiry flag.
        TPW_GetData c = d;
        c.wIdentificador = PWINFO_CARDFULLPAN;
        // The request was for a card, so it may name no kind of typed input; 1 makes the field
        // numeric.
        if (c.bTiposEntradaPermitidos == 0)
            c.bTiposEntradaPermitidos = 1;
        std::string numeroCartao;
        if (capturarCampo(c, numeroCartao) != PWRET_OK)
            return PWRET_CANCEL;
        adicionarResposta(PWINFO_CARDFULLPAN, numeroCartao);
        // Here 0 means that the expiry date must be asked for and another value that it need not
        // be.
        if (d.bCapturarDataVencCartao == 0) {
            TPW_GetData v = c;
            v.wIdentificador = PWINFO_CARDEXPDATE;
            copiar(v.szPrompt, "VENCIMENTO CARTAO");
            copiar(v.szMascaraDeCaptura, "@@/@@");
            // Rule 4 of ValidarRespostaCampo, month and year. It strips the slash that the mask
            // adds, so the library gets four digits.
            v.bValidacaoDado = 4;
            // Cleared so that a value proposed for the card number does not appear in the expiry
            // field.
            v.szValorInicial[0] = '\0';
            std::string validade;
            if (capturarCampo(v, validade) != PWRET_OK)
                return PWRET_CANCEL;
            adicionarResposta(PWINFO_CARDEXPDATE, validade);
        }
        return PWRET_OK;
    };
    if (d.ulTipoEntradaCartao == 1)
        return digitar();
    const int16_t r = operacaoPinPad(ppGetCard, d);
    // A fallback reported by the pin-pad leads to typing whatever the entry type. After a
    // cancelled reading typing is offered only if the option is on and the type is not 2.
    if (r == PWRET_FALLBACK ||
        (d.ulTipoEntradaCartao != 2 && r == PWRET_CANCEL && PerguntarCartaoDigitadoAposCancelarLeitura))
        return digitar();
    return r;
}

// Starts an operation, then asks for its events until it ends or the operator gives up. The result
// may be PWRET_OK, PWRET_CANCEL, PWRET_TIMEOUT or PWRET_FALLBACK; other failures throw.
int16_t TFscTEFPGWebAPI::operacaoPinPad(TFscTEFPGWebAPIOperacaoPinPad Operacao, const TPW_GetData &d) {
    fUsouPinPad = true;
    int16_t r;
    // Removal belongs to no request, so it is the one operation started without an index.
    if (Operacao == ppRemoveCard) {
        GravarLog("PW_iPPRemoveCard()");
        r = funcoes_->PPRemoveCard();
    } else {
        // The captures called with the capture's index. The library may lack the data confirmation and
        // the key test (the capture is then cancelled); the others it must have to load at all.
        using PorIndice = int16_t (*Funcoes::*)(uint16_t);
        struct Captura {
            TFscTEFPGWebAPIOperacaoPinPad operacao;
            PorIndice funcao;
            const char *nome;
        };
        // Holds member pointers and not addresses, so the table can be constant while the
        // addresses come from the library loaded by this object.
        static constexpr Captura kCapturas[] = {
            {ppGetCard, &Funcoes::PPGetCard, "PW_iPPGetCard"},
            {ppGetPIN, &Funcoes::PPGetPIN, "PW_iPPGetPIN"},
            {ppGetData, &Funcoes::PPGetData, "PW_iPPGetData"},
            {ppGoOnChip, &Funcoes::PPGoOnChip, "PW_iPPGoOnChip"},
            {ppFinishChip, &Funcoes::PPFinishChip, "PW_iPPFinishChip"},
            {ppConfirmData, &Funcoes::PPConfirmData, "PW_iPPConfirmData"},
            {ppGenericCMD, &Funcoes::PPGenericCMD, "PW_iPPGenericCMD"},
            {ppDataConfirmation, &Funcoes::PPDataConfirmation, "PW_iPPDataConfirmation"},
            {ppTestKey, &Funcoes::PPTestKey, "PW_iPPTestKey"},
        };
        const auto c = std::ranges::find(kCapturas, Operacao, &Captura::operacao);
        // Operations that are not started by index, such as ppDisplay, have no row and are
        // refused.
        if (c == std::end(kCapturas))
            erro(kTextoObrigatorios);
        const auto porIndice = (*funcoes_).*(c->funcao);
        if (!porIndice)
            return PWRET_CANCEL;
        GravarLog(std::string(c->nome) + "( " + std::to_string(d.bIndice) + " )");
        r = porIndice(d.bIndice);
    }
    GravarLog("  " + NomePWRET(r));
    if (r == PWRET_INVPARAM)
        erro("O valor de uiIndex informado não corresponde a uma captura de dados deste tipo.");
    if (r == PWRET_DLLNOTINIT)
        erro(kTextoNaoInicializada);
    // A failed start must not reach the loop, which would ask for events of an operation that
    // never began.
    if (r != PWRET_OK)
        erro(textoFalha(r));

    bool cancelar = false;
    while (!cancelar) {
        char tela[512] = {};
        GravarLog("PW_iPPEventLoop");
        r = funcoes_->PPEventLoop(tela, sizeof tela);
        GravarLog("  " + NomePWRET(r));
        // Final answers. A timeout and a fallback are returned and not raised, since the caller
        // decides what follows them.
        if (r == PWRET_OK || r == PWRET_CANCEL || r == PWRET_TIMEOUT || r == PWRET_FALLBACK)
            break;
        switch (r) {
        case PWRET_DISPLAY:
            // Terminates the text in case the library filled the whole array.
            tela[sizeof tela - 1] = '\0';
            exibirMensagem(utf8(tela), tmTodas, -1);
            break;
        case PWRET_NOTHING:
            // Nothing has happened yet: wait before asking again, then let the event below run so
            // that the operator can still cancel.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            break;
        case PWRET_INVCALL:
            erro("Não há captura de dados no PIN-pad em curso.");
        default:
            falhaPinPad(r);
        }
        GravarLog(std::string("  OnAguardaPinPad( ") + NomeOperacaoPinPad(Operacao) + " )");
        // Runs after each text shown and each idle round, and is the only way out of the loop from
        // the till's side.
        OnAguardaPinPad(Operacao, cancelar);
        GravarLog(std::string("    Cancelado: ") + simNao(cancelar));
    }
    // The last event code is replaced by the result of the abort, which is PWRET_CANCEL when it
    // succeeds.
    if (cancelar)
        r = AbortarTransacao();
    return r;
}

// Calls the waiting event once, with ppLerQRCode as the operation, whether a QR code or just a
// message is shown.
int16_t TFscTEFPGWebAPI::aguardarCheckout(const TPW_GetData &d) {
    const std::string prompt = base::Aparar(campo(d.szPrompt));
    if (!prompt.empty())
        exibirMensagem(prompt, tmCliente, -1);
    bool cancelar = false;
    GravarLog(std::string("  OnAguardaPinPad( ") + NomeOperacaoPinPad(ppLerQRCode) + " )");
    OnAguardaPinPad(ppLerQRCode, cancelar);
    GravarLog(std::string("    Cancelado: ") + simNao(cancelar));
    if (cancelar)
        return AbortarTransacao();
    // The empty answer satisfies the request, so ExecutarTransacao can call the library again and
    // learn how the payment is going.
    adicionarResposta(d.wIdentificador, "");
    return PWRET_OK;
}

// --- PIN pad -------------------------------------------------------------------------------------------

void TFscTEFPGWebAPI::ExibirMensagemPinPad(const std::string &MsgPinPad) {
    if (!carregada_)
        erro(kTextoNaoInicializada);
    std::string texto = MsgPinPad;
    // Callers mark a line break with '|' and the display expects a carriage return:
    // "AGUARDE|SENHA" takes two lines.
    std::replace(texto.begin(), texto.end(), '|', '\r');
    GravarLog("PW_iPPDisplay( " + texto + " )", true);
    const int16_t r = funcoes_->PPDisplay(ansi(texto).c_str());
    GravarLog("  " + NomePWRET(r));
    if (r != PWRET_OK)
        erro(textoFalha(r));
}

std::string TFscTEFPGWebAPI::ObterDadoPinPad(uint16_t iMessageId, uint8_t MinLen, uint8_t MaxLen,
                                             int16_t TimeOutSec) {
    if (!carregada_)
        erro(kTextoNaoInicializada);
    GravarLog(fmt::format("PW_iPPGetUserData( {}, {}, {}, {} )", NomePWDPIN(iMessageId), MinLen, MaxLen,
                          TimeOutSec));
    // At least 50 characters whatever MaxLen says, plus one for the terminator: a MaxLen of 10
    // allocates 51 bytes and 200 allocates 201.
    std::vector<char> buffer(std::max<size_t>(50, MaxLen) + 1, '\0');
    const int16_t r = funcoes_->PPGetUserData(iMessageId, MinLen, MaxLen, TimeOutSec, buffer.data());
    GravarLog("  " + NomePWRET(r));
    switch (r) {
    case PWRET_OK: {
        buffer.back() = '\0';
        const std::string texto = utf8(buffer.data());
        GravarLog("  " + texto, true);
        return texto;
    }
    // These codes end the capture without data and without an error, so the caller cannot tell a
    // cancellation from a timeout.
    case PWRET_CANCEL:
    case PWRET_TIMEOUT:
    case -2113:
    case -2112:
    case -402:
    case -400:
        return {};
    case PWRET_NOTINST:
        erro(kTextoInstalacao);
    case PWRET_INVCALL:
        erro("Não é possível capturar dados em um PIN-pad não ABECS");
    default:
        falhaPinPad(r);
    }
}

// The list is emptied first, so it stays empty if the library is not loaded, lacks the function or
// reports a failure.
void TFscTEFPGWebAPI::ObterOperacoes(uint8_t TipoOperacao, TArrPW_OperationsEx &Operacoes) {
    Operacoes.clear();
    if (!carregada_ || !funcoes_->GetOperationsEx)
        return;
    GravarLog("xPW_iGetOperationsEx");
    std::vector<TPW_OperationsEx> lista(11);
    // Goes in as the room available and comes back as the number of entries filled.
    int16_t quantidade = 11;
    const int16_t r = funcoes_->GetOperationsEx(TipoOperacao, lista.data(),
                                                static_cast<int16_t>(sizeof(TPW_OperationsEx)), &quantidade);
    GravarLog("  " + NomePWRET(r));
    if (r != PWRET_OK)
        falhaChamada(r);
    // Bounded before the conversion, because a negative count would turn into an enormous size.
    lista.resize(static_cast<size_t>(std::clamp<int>(quantidade, 0, 11)));
    Operacoes = std::move(lista);
}

// --- Idle processing -----------------------------------------------------------------------------------

void TFscTEFPGWebAPI::DefinirTempoOcioso(const std::string *Texto) {
    std::string texto;
    // With a text the moment has just been read from the results. Without one the library is
    // asked, but not while the moment already known still lies ahead.
    if (Texto) {
        texto = *Texto;
    } else {
        if (base::DataHoraAtual() < fTempoOcioso || !carregada_)
            return;
        texto = ObterInfo(PWINFO_IDLEPROCTIME);
    }
    texto = base::Aparar(texto);
    // Twelve digits in the order year, month, day, hour, minute, second: "301231083000" is 31
    // December 2030 at 08:30:00. Other texts are ignored and the present timer stays as it is.
    if (texto.size() < 12 || !base::TextoSoDigitos(texto.substr(0, 12)))
        return;
    base::TPartesDataHora p;
    p.Ano = anoComSeculo(numero(texto, 0, 2));
    p.Mes = numero(texto, 2, 2);
    p.Dia = numero(texto, 4, 2);
    p.Hora = numero(texto, 6, 2);
    p.Minuto = numero(texto, 8, 2);
    p.Segundo = numero(texto, 10, 2);
    base::TDateTime quando = 0;
    if (!base::TentarCodificarDataHora(p, quando) || quando == 0)
        return;
    // The same moment read again (at the end of the transaction that announced it) is already handled.
    if (quando == fTempoOcioso)
        return;
    // Stored before acting on it, so the second reading at the end of ExecutarTransacao meets the
    // test above and does not repeat the call.
    fTempoOcioso = quando;
    const double agora = base::DataHoraAtual();
    // A moment already past is served at once and needs no timer.
    if (quando <= agora) {
        chamarIdleProc();
        return;
    }
    // The difference is in days, and a day has 86400000 milliseconds: half a day gives 43200000.
    // The lower bound of 1 keeps a tiny remainder from becoming an interval of 0.
    const auto ms = static_cast<uint32_t>(std::max(1.0, (quando - agora) * 86400000.0));
    // Switched off while the interval changes, so that the new delay counts from now.
    fTimerOcioso->SetEnabled(false);
    fTimerOcioso->SetInterval(ms);
    fTimerOcioso->SetEnabled(true);
}

// Makes the timer fire once per announced moment: it is switched off first and enabled again only
// by DefinirTempoOcioso. The flag is checked for a call that arrives after DesInicializar.
void TFscTEFPGWebAPI::executarOcioso() {
    fTimerOcioso->SetEnabled(false);
    if (inicializada_)
        chamarIdleProc();
}

// The result is logged and nothing more, so a failure of the idle routine raises no error in the
// timer's callback or at the end of a transaction.
void TFscTEFPGWebAPI::chamarIdleProc() {
    if (!carregada_)
        return;
    GravarLog("PW_iIdleProc");
    const int16_t r = funcoes_->IdleProc();
    GravarLog("  " + NomePWRET(r));
}

} // namespace zv::tef
