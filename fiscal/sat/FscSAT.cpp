/*
 * Drives a SAT fiscal device through a replaceable binding object, fsSATClass. For a command,
 * IniciaComando draws a session number and marks the device busy, the binding or an event handler
 * supplies the answer, and FinalizaComando clears the mark, parses the answer into fsResposta and
 * checks its session. Sale and cancellation answers then go to the DecodificaRetorno methods,
 * which load the signed XML and save it if configured. The commands share the response, session
 * and log fields, so they must run one after another, and Inicializar has to come before them.
 */
#include "fiscal/sat/FscSAT.h"

#include "fiscal/base/datahora.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/sat/FscSATDinamico_stdcall.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

namespace zv::sat {

namespace {

// Text beyond 255 characters is cut by snprintf. The template's conversions must match the int
// arguments, since nothing checks them here.
std::string formatar(const char *modelo, int a) {
    char b[256];
    std::snprintf(b, sizeof b, modelo, a);
    return b;
}
std::string formatar(const char *modelo, int a, int c) {
    char b[256];
    std::snprintf(b, sizeof b, modelo, a, c);
    return b;
}

// File names are built from keys that pass this test, because 44 digits leave no room for a dot or
// a path separator. A key still carrying its "CFe" prefix has 47 characters and fails, so callers
// strip it first.
bool chaveValida(const std::string &id) {
    return id.size() == 44 && base::TextoSoDigitos(id);
}

// Activation codes and network passwords never reach the log.
std::string mascarar(const std::string &segredo) {
    return segredo.empty() ? std::string() : std::string("********");
}
// The back-reference makes the closing tag match the opening one. Empty elements match as well, so
// the masked log does not show whether a password was filled in.
std::string mascararSenhasRede(const std::string &xml) {
    static const std::regex tags(R"(<(senha|proxy_senha|codigo)>([^<]*)</\1>)");
    return std::regex_replace(xml, tags, "<$1>********</$1>");
}

// Case and outer blanks are ignored. Whatever is neither PPPOE nor IPFIX, an empty field included,
// counts as DHCP.
TTipoLan textoParaTipoLan(const std::string &s) {
    const std::string m = base::Maiusculas(base::Aparar(s));
    if (m == "PPPOE")
        return lanPPPoE;
    if (m == "IPFIX")
        return lanIPFIX;
    return lanDHCP;
}

// A position past the end of the answer reads as an empty string, so a short answer can be parsed
// by fixed positions without a bounds check at each use.
std::string campo(const std::vector<std::string> &f, size_t i) {
    return i < f.size() ? base::Aparar(f[i]) : std::string();
}

} // namespace

// --- TFscSAT -----------------------------------------------------------------------------------------

TFscSAT::TFscSAT()
    : fsConfig(std::make_unique<TFscSATConfig>(this)),
      fsConfigArquivos(std::make_unique<TFscSATConfigArquivos>(this)),
      fsSSL(std::make_unique<dfe::TDFeSSL>()), fsRede(std::make_unique<TRede>()),
      fsCFe(std::make_unique<TCFe>()), fsCFeCanc(std::make_unique<TCFeCanc>()),
      fsResposta(std::make_unique<TFscSATResposta>()), fsStatus(std::make_unique<TFscSATStatus>()),
      fsSATClass(std::make_unique<TFscSATClass>(this)) {}

// The extract is unlinked first so that it keeps no pointer to a destroyed object. Shutting down
// the binding may throw, and an exception leaving a destructor would end the program, hence the
// empty catch.
TFscSAT::~TFscSAT() {
    Extrato(nullptr);
    try {
        DesInicializar();
    } catch (...) {
    }
    // The binding was built with a pointer to this object, so it is released here, while the
    // remaining members still exist.
    fsCFe.reset();
    fsCFeCanc.reset();
    fsSATClass.reset();
}

// Keeps both ends of the link in step. The former extract loses its back pointer, and an extract
// attached to another TFscSAT is detached there first. That nested call sets AValue's back pointer
// to null, so the assignment to this object has to come after it.
void TFscSAT::Extrato(TFscSATExtratoClass *AValue) {
    if (AValue == fsExtrato)
        return;
    if (fsExtrato)
        fsExtrato->FFscSAT = nullptr;
    fsExtrato = AValue;
    if (AValue) {
        if (AValue->FFscSAT && AValue->FFscSAT != this)
            AValue->FFscSAT->Extrato(nullptr);
        AValue->FFscSAT = this;
    }
}

// The refusals come before the current binding is released, so a rejected model leaves it in
// place. An accepted model other than satDinamico_stdcall gets the plain TFscSATClass.
void TFscSAT::Modelo(TFscSATModelo AValue) {
    if (AValue == fsModelo)
        return;
    if (fsInicializado)
        throw EFscSATErro("Não é possível mudar o Modelo com o SAT Inicializado");
    if (AValue == mfe_Integrador_XML)
        throw EFscSATErro("Componente FscIntegrador não atribuido a FscSAT");
    // The till talks to every maker's library through one binding; there is no second convention here.
    if (AValue == satDinamico_cdecl)
        throw EFscSATErro("Modelo de SAT não suportado: use satDinamico_stdcall");
    fsSATClass.reset();
    if (AValue == satDinamico_stdcall)
        fsSATClass = std::make_unique<TFscSATDinamico_stdcall>(this);
    else
        fsSATClass = std::make_unique<TFscSATClass>(this);
    fsModelo = AValue;
}

// A folder is recognised by its trailing slash or by existing on disk, and gets the default
// library name: "/opt/sat/" becomes "/opt/sat/SAT.so". Passing the error code keeps is_directory
// from throwing when the path cannot be examined.
void TFscSAT::NomeDLL(const std::string &AValue) {
    if (AValue == fsNomeDLL)
        return;
    std::string v = base::Aparar(AValue);
    std::error_code ec;
    const bool pasta = !v.empty() && (v.back() == '/' || v.back() == '\\' ||
                                      std::filesystem::is_directory(platform::os::NormalizarCaminho(v), ec));
    if (pasta)
        v = base::CaminhoComBarra(v) + "SAT.so";
    fsNomeDLL = v;
}

// The code is requested from the handler at each call and not stored in this object; without a
// handler it is empty.
std::string TFscSAT::codigoDeAtivacao() {
    std::string chave;
    if (OnGetcodigoDeAtivacao)
        OnGetcodigoDeAtivacao(chave);
    return chave;
}

std::string TFscSAT::signAC() {
    std::string chave;
    if (OnGetsignAC)
        OnGetsignAC(chave);
    return chave;
}

void TFscSAT::Inicializado(bool AValue) {
    if (AValue)
        Inicializar();
    else
        DesInicializar();
}

void TFscSAT::Inicializar() {
    if (fsInicializado)
        return;
    if (fsModelo == satNenhum)
        throw EFscSATErro("Modelo de SAT não definido");
    fsSATClass->Inicializar();
    // Clock ticks are mixed with random_device so that two starts are unlikely to draw the same
    // series of session numbers.
    fsAleatorio.seed(
        static_cast<unsigned>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
        std::random_device{}());
    DoLog("FscSAT.Inicializado");
    // Must be set before the version query below: that query is itself a command, and
    // VerificarInicializado would refuse it.
    fsInicializado = true;
    fsAguardandoResposta = false;
    fsPrefixoCFe = "CFe";
    // A configured version of 0 or less means "ask the device". The argument 0 sets no minimum,
    // and the version found stays in the configuration, so a later initialization does not ask
    // again.
    if (fsConfig->infCFe_versaoDadosEnt <= 0)
        fsConfig->infCFe_versaoDadosEnt = VerificarVersaoSAT(0);
}

// A second call does nothing. Status, response and network data describe the device just released
// and are cleared with it, while the configuration and the two documents stay.
void TFscSAT::DesInicializar() {
    if (!fsInicializado)
        return;
    fsSATClass->DesInicializar();
    DoLog("FscSAT.DesInicializado");
    fsInicializado = false;
    fsStatus->Clear();
    fsResposta->Clear();
    fsRede->Clear();
}

// A null ACFe selects the component's own sale document. Clear has to run first, or it could wipe
// the values copied from the configuration after it.
void TFscSAT::InicializaCFe(TCFe *ACFe) {
    TCFe &c = ACFe ? *ACFe : *fsCFe;
    c.Clear();
    c.ide.CNPJ = fsConfig->ide_CNPJ;
    c.ide.tpAmb = fsConfig->ide_tpAmb;
    c.ide.numeroCaixa = fsConfig->ide_numeroCaixa;
    c.ide.signAC = signAC();
    c.ide.modelo = 59;
    c.Emit.CNPJ = fsConfig->emit_CNPJ;
    c.Emit.IE = fsConfig->emit_IE;
    c.Emit.IM = fsConfig->emit_IM;
    c.Emit.cRegTrib = fsConfig->emit_cRegTrib;
    c.Emit.cRegTribISSQN = fsConfig->emit_cRegTribISSQN;
    c.Emit.indRatISSQN = fsConfig->emit_indRatISSQN;
    c.infCFe.versaoDadosEnt = base::Currency::FromDouble(fsConfig->infCFe_versaoDadosEnt);
}

void TFscSAT::CFe2CFeCanc() {
    fsCFeCanc->Clear();
    fsCFeCanc->infCFe.versao = fsCFe->infCFe.versao.ToDouble();
    // The cancellation points to its sale by the prefixed key: with "CFe" in front, a 44-digit ID
    // becomes 47 characters. The prefix is assigned in Inicializar.
    fsCFeCanc->infCFe.chCanc = fsPrefixoCFe + fsCFe->infCFe.ID;
    fsCFeCanc->infCFe.dEmi(fsCFe->ide.dEmi());
    fsCFeCanc->infCFe.hEmi(fsCFe->ide.hEmi());
    fsCFeCanc->ide.CNPJ = fsCFe->ide.CNPJ;
    fsCFeCanc->ide.signAC = fsCFe->ide.signAC;
    fsCFeCanc->ide.numeroCaixa = fsCFe->ide.numeroCaixa;
    fsCFeCanc->Dest.CNPJCPF = fsCFe->Dest.CNPJCPF;
}

// create_directories throws when the folder cannot be made, so callers do not go on to write into
// a missing one. An empty path creates nothing and is returned as it is.
std::string TFscSAT::PastaCriada(const std::string &Pasta, const std::string &CNPJ, TDateTime Data) {
    const std::string pasta = fsConfigArquivos->CalcPath(Pasta, CNPJ, Data);
    if (!pasta.empty())
        std::filesystem::create_directories(platform::os::NormalizarCaminho(pasta));
    return pasta;
}

// A name given by the caller is used as it stands; only an empty one is built from the prefix and
// the key of the loaded sale. The folder depends on that sale's issuer and emission date in both
// cases.
std::string TFscSAT::CalcCFeNomeArq(const std::string &Pasta, const std::string &NomeArquivo,
                                    const std::string &Sufixo, const std::string &Extensao) {
    std::string nome = NomeArquivo;
    if (nome.empty()) {
        // The key names the file: anything but 44 digits could point outside the folder.
        if (!chaveValida(fsCFe->infCFe.ID))
            throw EFscSATErro("Chave do CFe inválida para nome de arquivo: \"" + fsCFe->infCFe.ID + "\"");
        nome = fsConfigArquivos->PrefixoArqCFe + fsCFe->infCFe.ID;
    }
    return PastaCriada(Pasta, fsCFe->Emit.CNPJ, fsCFe->ide.dEmi()) + nome + Sufixo + Extensao;
}

std::string TFscSAT::CalcCFeCancNomeArq(const std::string &Pasta, const std::string &NomeArquivo,
                                        const std::string &Sufixo, const std::string &Extensao) {
    std::string nome = NomeArquivo;
    if (nome.empty()) {
        // A cancellation not yet answered by the device has no ID, so the file takes the key of
        // the sale being cancelled. ExtrairDigitos drops the "CFe" in front, leaving the 44 digits
        // the check expects.
        std::string id = fsCFeCanc->infCFe.ID;
        if (id.empty())
            id = base::ExtrairDigitos(fsCFeCanc->infCFe.chCanc);
        if (!chaveValida(id))
            throw EFscSATErro("Chave do CFeCanc inválida para nome de arquivo: \"" + id + "\"");
        nome = fsConfigArquivos->PrefixoArqCFeCanc + id;
    }
    return PastaCriada(Pasta, fsCFeCanc->Emit.CNPJ, fsCFeCanc->ide.dEmi()) + nome + Sufixo + Extensao;
}

void TFscSAT::VerificarCFeCarregado() const {
    if (!fsExtrato)
        throw EFscSATErro("Nenhum componente \"FscSATExtrato\" associado");
    if (fsCFe->infCFe.ID.empty())
        throw EFscSATErro("Nenhum CFe carregado na memória");
}

void TFscSAT::ImprimirExtrato() {
    VerificarCFeCarregado();
    fsExtrato->ImprimirExtrato();
}

void TFscSAT::ImprimirExtratoResumido() {
    VerificarCFeCarregado();
    fsExtrato->ImprimirExtratoResumido();
}

void TFscSAT::ImprimirExtratoCancelamento() {
    if (!fsExtrato)
        throw EFscSATErro("Nenhum componente \"FscSATExtrato\" associado");
    // Either document is enough here, unlike for the sale extracts, so the call fails only when
    // both keys are empty.
    if (fsCFeCanc->infCFe.ID.empty() && fsCFe->infCFe.ID.empty())
        throw EFscSATErro("Nenhum CFeCanc ou CFe carregado na memória");
    fsExtrato->ImprimirExtratoCancelamento();
}

// Relies on ConsultarStatusOperacional having filled fsStatus from the answer. The default of -1
// sends an unreadable version to the same error as a zero one. With VersaoLayout 0.08, a device
// reporting 0.07 is refused; with 0, any positive version is accepted.
double TFscSAT::VerificarVersaoSAT(double VersaoLayout) {
    ConsultarStatusOperacional();
    if (fsResposta->codigoDeRetorno() != 10000)
        throw EFscSATErro("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional");
    const double versao = base::TextoParaNumeroPadrao(base::Aparar(fsStatus->VER_LAYOUT), -1);
    if (versao <= 0)
        throw EFscSATErro("VerificarVersaoSAT: Falha ao ler versão do SAT");
    if (VersaoLayout > 0 && versao < VersaoLayout) {
        char b[64];
        std::snprintf(b, sizeof b, "%.2f", VersaoLayout);
        throw EFscSATErro(std::string("VerificarVersaoSAT: SAT não suporta a versão [") + b + "]");
    }
    return versao;
}

// A missing schema or empty data throws, while the outcome of the validation itself comes back as
// the result, with MsgErro for the details. The signature library is passed on at each call, so a
// changed configuration takes effect at once.
bool TFscSAT::ValidarDadosVenda(const std::string &dadosVenda, std::string &MsgErro) {
    fsComandoLog = "ValidarDadosVenda( " + dadosVenda + " )";
    if (fsConfig->ArqSchema.empty())
        throw EFscSATErro("Config.ArqSchema não informado");
    if (base::Aparar(dadosVenda).empty())
        throw EFscSATErro("Parâmetro: \"dadosVenda\" não informado");
    fsSSL->SetSSLXmlSignLib(fsConfig->XmlSignLib());
    return fsSSL->Validar(dadosVenda, fsConfig->ArqSchema, MsgErro);
}

// A handler that sets tratado keeps the line out of the log file; otherwise the line goes to both.
void TFscSAT::DoLog(const std::string &AString) {
    bool tratado = false;
    if (OnGravarLog)
        OnGravarLog(AString, tratado);
    if (!tratado)
        GravaLogArquivo(AString);
}

void TFscSAT::GravaLogArquivo(const std::string &AString) {
    if (ArqLOG.empty())
        return;
    base::GravarLinhaLog(ArqLOG, base::FormatarDataHora("dd/mm/yy hh:nn:ss:zzz", base::DataHoraAtual()) +
                                     " - " + AString);
}

// --- Command cycle -----------------------------------------------------------------------------------

void TFscSAT::VerificarInicializado() const {
    if (!fsInicializado)
        throw EFscSATErro("FscSAT não foi inicializado corretamente");
}

// The event fires only on a real change of state, so setting the same value twice notifies once.
void TFscSAT::SetAguardandoResposta(bool AValue) {
    if (AValue == fsAguardandoResposta)
        return;
    fsAguardandoResposta = AValue;
    if (OnAguardandoRespostaChange)
        OnAguardandoRespostaChange();
}

std::string TFscSAT::ArquivoDeSessoes() const {
    return ArqSessoes.empty() ? platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "SessoesSAT.txt")
                              : platform::os::NormalizarCaminho(ArqSessoes);
}

// The flag is raised before reading, so a missing file is not tried again and simply leaves the
// list empty. Lines that do not start with a number are skipped, and the oldest entries go when
// the file holds more than kSessoesGuardadas.
void TFscSAT::CarregarSessoes() {
    if (fsSessoesCarregadas)
        return;
    fsSessoesCarregadas = true;
    std::ifstream in(ArquivoDeSessoes());
    for (std::string l; std::getline(in, l);) {
        int n = 0;
        if (std::sscanf(l.c_str(), "%d", &n) == 1)
            fsSessoesUsadas.push_back(n);
    }
    while (fsSessoesUsadas.size() > kSessoesGuardadas)
        fsSessoesUsadas.pop_front();
}

void TFscSAT::GuardarSessao(int Sessao) {
    fsSessoesUsadas.push_back(Sessao);
    while (fsSessoesUsadas.size() > kSessoesGuardadas)
        fsSessoesUsadas.pop_front();
    // Rewritten whole (a thousand short lines): the file never grows past what it guards.
    const std::string arq = ArquivoDeSessoes();
    std::string texto;
    for (int s : fsSessoesUsadas)
        texto += std::to_string(s) + "\n";
    // The list is written to a temporary file and renamed over the old one, so an interruption
    // while writing leaves the old list whole. The inner block closes the stream before the
    // rename. A failure detected here is not reported: the list in memory still guards the numbers
    // of this run.
    const std::string tmp = arq + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << texto;
        if (!out)
            return;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, arq, ec);
}

// Repeats the draw until the number is not among the remembered ones; as that list is capped far
// below the range, the loop ends quickly. OnGetNumeroSessao runs after the draw, and the number it
// leaves is the one sent and remembered.
void TFscSAT::GerarnumeroSessao() {
    CarregarSessoes();
    std::uniform_int_distribution<int> sorteio(0, 999998);
    int n;
    do
        n = sorteio(fsAleatorio);
    while (std::find(fsSessoesUsadas.begin(), fsSessoesUsadas.end(), n) != fsSessoesUsadas.end());
    fsnumeroSessao = n;
    if (OnGetNumeroSessao)
        OnGetNumeroSessao(fsnumeroSessao);
    GuardarSessao(fsnumeroSessao);
}

void TFscSAT::IniciaComando() {
    VerificarInicializado();
    if (fsAguardandoResposta)
        throw EFscSATErro("SAT ocupado!\r\n" + formatar("Aguardando resposta da sessão %d", fsnumeroSessao));
    fsSessaoAVerificar = 0;
    // A new command owes nothing to an earlier one's mismatches; a recovery query keeps the count of the
    // command it recovers.
    if (!fsEmRecuperacao)
        fsErrosSessaoCount = 0;
    GerarnumeroSessao();
    fsRespostaComando.clear();
    std::string linha = "NumeroSessao: " + std::to_string(fsnumeroSessao);
    if (!fsComandoLog.empty())
        linha += " - Comando: " + fsComandoLog;
    DoLog(linha);
    // Set last, so that a failure while drawing or logging the number does not leave the device
    // marked busy. From here on FinalizaComando has to run even if the call throws, or later
    // commands would be refused.
    SetAguardandoResposta(true);
}

// 65001 is the code page number of UTF-8, so that page, like 0 for none configured, passes the
// bytes through unchanged. With 1252, for instance, the answer is converted from that page to
// UTF-8.
std::string TFscSAT::DecodificaPaginaDeCodigo(const std::string &ABytes) const {
    const int pagina = fsConfig->PaginaDeCodigo;
    if (pagina == 0 || pagina == 65001)
        return ABytes;
    return base::ConverterPaginaCodigo(ABytes, 65001, pagina);
}

std::string TFscSAT::FinalizaComando(const std::string &AResult) {
    const std::string texto = DecodificaPaginaDeCodigo(AResult);
    fsRespostaComando = texto;
    // Cleared before the session check because a recovery further down starts a command of its
    // own, which IniciaComando would refuse while the mark is set.
    SetAguardandoResposta(false);
    fsComandoLog.clear();
    std::string linha = "NumeroSessao: " + std::to_string(fsnumeroSessao);
    if (!texto.empty())
        linha += " - Resposta:" + texto;
    DoLog(linha);
    fsResposta->RetornoStr(texto);
    // Opens the new answer to the DecodificaRetorno methods, which handle an answer once.
    fsRespostaDecodificada = false;

    const int A = fsResposta->numeroSessao();
    const int S = fsnumeroSessao;
    const int V = fsSessaoAVerificar;
    // A is the session answered, S the one sent and V the one being queried, 0 outside a query. If
    // 123456 is sent and 654321 comes back, Q is 123456 and a query for it goes out under a new
    // number. An answer carrying 123456 then equals V and counts as recovered; another stray
    // number repeats the query, still for 123456, because Q prefers V.
    if (A != S && A != V) {
        const int Q = V != 0 ? V : S;
        const std::string M =
            formatar("ERRO: Sessao retornada pelo SAT [%d], diferente da enviada [%d].", A, S);
        DoLog("   " + M);
        if (ValidarNumeroSessaoResposta) {
            ++fsErrosSessaoCount;
            // With a limit of 3, the first three mismatches each lead to a query and the fourth
            // throws.
            if (fsErrosSessaoCount > NumeroTentativasValidarSessao)
                throw EFscSATErro(M);
            DoLog(formatar("   Consultando Sessao [%d], tentativa: %d", Q, fsErrosSessaoCount));
            // Recoveries can nest, since ConsultarNumeroSessao ends in this same method, so the
            // previous state is saved and put back. While the flag is set, IniciaComando keeps the
            // mismatch count; without that the limit would never be reached.
            const bool externa = fsEmRecuperacao;
            fsEmRecuperacao = true;
            std::string recuperada;
            try {
                recuperada = ConsultarNumeroSessao(Q);
            } catch (...) {
                fsEmRecuperacao = externa;
                fsSessaoAVerificar = 0;
                throw;
            }
            fsEmRecuperacao = externa;
            // The recovery is over: a later end of command (the sale's own) has nothing left to fetch.
            fsSessaoAVerificar = 0;
            return recuperada;
        }
    } else if (A != S && A == V) {
        // Outside a query V is 0, so an answer whose session reads as 0 also takes this branch and
        // passes without a recovery or a message.
        if (V > 0)
            DoLog(formatar("   Sessao [%d] recuperada com sucesso", V));
    } else if (A == S) {
        // The device answered the query itself instead of returning the lost session. That is an
        // error only in a recovery, where the count is above 0; a query made directly by a caller
        // has a count of 0 and gets the answer back.
        if (fsResposta->codigoDeRetorno() == 11003 && V > 0 && fsErrosSessaoCount > 0)
            throw EFscSATErro(formatar("ERRO: SAT nao respondeu a sessao [%d]", V));
    }
    fsErrosSessaoCount = 0;
    if (OnMensagemSEFAZ && (fsResposta->codigoSEFAZ() > 0 || !fsResposta->mensagemSEFAZ().empty()))
        OnMensagemSEFAZ(fsResposta->codigoSEFAZ(), fsResposta->mensagemSEFAZ());
    return texto;
}

// When the call throws, ending the command with an empty answer releases the busy mark before the
// original exception goes on to the caller.
std::string TFscSAT::Executar(const std::function<std::string()> &Chamada) {
    IniciaComando();
    std::string resposta;
    try {
        resposta = Chamada();
    } catch (...) {
        FinalizaComando("");
        throw;
    }
    return FinalizaComando(resposta);
}

// The folder comes from the configured issuer and the current time, because the document's own
// data could not be read. Session 1234 enters the name as 001234.
std::string TFscSAT::Quarentena(const std::string &Pasta, const std::string &Bytes, const std::string &Tipo) {
    const std::string nome = "quarentena-" + Tipo + "-" +
                             base::FormatarDataHora("yyyymmddhhnnss", base::DataHoraAtual()) + "-" +
                             base::InteiroComZeros(fsnumeroSessao, 6) + ".xml";
    const std::string arq = PastaCriada(Pasta, fsConfig->emit_CNPJ, base::DataHoraAtual()) + nome;
    base::GravarArquivoTexto(arq, Bytes, true);
    DoLog("  Gravando XML " + Tipo + " recebido ilegível: " + arq);
    return arq;
}

void TFscSAT::DecodificaRetorno6000() {
    if (fsResposta->codigoDeRetorno() != 6000 || fsRespostaDecodificada)
        return;
    // Set before decoding, so an answer is loaded, saved or filed aside once. When a recovery
    // query inside EnviarDadosVenda has already decoded the sale, that method's own call returns
    // at the top.
    fsRespostaDecodificada = true;
    fsArquivoQuarentena.clear();
    // A signed CF-e is a document issued: when it cannot be decoded, read or named it is filed aside
    // first (the whole answer when its content is not even base64), named by the answer's key.
    std::string xml;
    bool decodificado = false;
    try {
        xml = base::DecodificarBase64(campo(fsResposta->RetornoLst(), 6));
        decodificado = true;
        if (base::ObterDeclaracaoXML(xml).empty())
            xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml;
        fsCFe->SetXMLString(xml);
        if (!chaveValida(fsCFe->infCFe.ID))
            throw EFscSATErro("Chave do CFe inválida para nome de arquivo: \"" + fsCFe->infCFe.ID + "\"");
    } catch (const std::exception &e) {
        // Only a key that passes the check enters the file name, after its prefix is cut;
        // otherwise the file is called plain "Venda".
        std::string chave = campo(fsResposta->RetornoLst(), 8);
        if (chave.starts_with("CFe"))
            chave.erase(0, 3);
        fsArquivoQuarentena =
            Quarentena(fsConfigArquivos->PastaCFeVenda(), decodificado ? xml : fsResposta->RetornoStr(),
                       chaveValida(chave) ? "Venda-" + chave : std::string("Venda"));
        throw EFscSATErro(std::string("CFe retornado pelo SAT ilegível: ") + e.what());
    }
    // Stands outside the try because the document has been read by now: a failure to save must not
    // be reported as an unreadable CF-e.
    if (fsConfigArquivos->SalvarCFe) {
        const std::string arq = CalcCFeNomeArq(fsConfigArquivos->PastaCFeVenda());
        fsCFe->SaveToFile(arq);
        DoLog("  Gravando XML Venda recebido: " + arq);
    }
}

// Takes the path of DecodificaRetorno6000 for the cancellation document. Each of the two acts on
// its own return code, so both can be called one after the other when the kind of answer is not
// known.
void TFscSAT::DecodificaRetorno7000() {
    if (fsResposta->codigoDeRetorno() != 7000 || fsRespostaDecodificada)
        return;
    fsRespostaDecodificada = true;
    const std::string xml = base::DecodificarBase64(campo(fsResposta->RetornoLst(), 6));
    try {
        fsCFeCanc->SetXMLString(xml);
        if (!chaveValida(fsCFeCanc->infCFe.ID))
            throw EFscSATErro("Chave do CFeCanc inválida para nome de arquivo: \"" + fsCFeCanc->infCFe.ID +
                              "\"");
    } catch (const std::exception &e) {
        Quarentena(fsConfigArquivos->PastaCFeCancelamento(), xml, "Cancelamento");
        throw EFscSATErro(std::string("CFeCanc retornado pelo SAT ilegível: ") + e.what());
    }
    if (fsConfigArquivos->SalvarCFeCanc) {
        const std::string arq = CalcCFeCancNomeArq(fsConfigArquivos->PastaCFeCancelamento());
        fsCFeCanc->SaveToFile(arq);
        DoLog("  Gravando XML Cancelamento recebido: " + arq);
    }
}

// --- Commands ----------------------------------------------------------------------------------------

std::string TFscSAT::AssociarAssinatura(const std::string &CNPJvalue, const std::string &assinaturaCNPJs) {
    const std::string cnpj = base::ExtrairDigitos(CNPJvalue);
    fsComandoLog = "AssociarAssinatura( " + cnpj + ", " + assinaturaCNPJs + " )";
    return Executar([&] { return fsSATClass->AssociarAssinatura(cnpj, assinaturaCNPJs); });
}

std::string TFscSAT::AtivarSAT(int subComando, const std::string &CNPJ, int cUF) {
    const std::string cnpj = base::ExtrairDigitos(CNPJ);
    fsComandoLog =
        "AtivarSAT( " + std::to_string(subComando) + ", " + cnpj + ", " + std::to_string(cUF) + " )";
    return Executar([&] { return fsSATClass->AtivarSAT(subComando, cnpj, cUF); });
}

std::string TFscSAT::AtualizarSoftwareSAT() {
    fsComandoLog = "AtualizarSoftwareSAT";
    return Executar([&] { return fsSATClass->AtualizarSoftwareSAT(); });
}

std::string TFscSAT::BloquearSAT() {
    fsComandoLog = "BloquearSAT";
    return Executar([&] { return fsSATClass->BloquearSAT(); });
}

// Builds the cancellation from the sale held in fsCFe, so that sale must still be loaded. Alerts
// are logged but do not stop the command.
std::string TFscSAT::CancelarUltimaVenda() {
    CFe2CFeCanc();
    const std::string dados = fsCFeCanc->GerarXML(true);
    for (const auto &alerta : fsCFeCanc->AlertasGeracao())
        DoLog("  Alerta: " + alerta);
    return CancelarUltimaVenda(fsCFeCanc->infCFe.chCanc, dados);
}

std::string TFscSAT::CancelarUltimaVenda(const std::string &chave, const std::string &dadosCancelamento) {
    fsComandoLog = "CancelarUltimaVenda( " + chave + ", " + dadosCancelamento + " )";
    const std::string ch = base::Aparar(chave);
    if (ch.empty())
        throw EFscSATErro("Parâmetro: \"chave\" não informado");
    std::string dados = base::Aparar(dadosCancelamento);
    if (dados.empty())
        throw EFscSATErro("Parâmetro: \"dadosCancelamento\" não informado");
    dados = base::ConverterXMLParaUTF8(dados);
    if (fsConfigArquivos->SalvarEnvio) {
        std::string nome;
        // An empty name lets CalcCFeCancNomeArq take the key from fsCFeCanc. When the caller
        // passes its own data and that document has no usable key, the name comes from the chave
        // argument instead.
        if (fsCFeCanc->infCFe.ID.empty() && !chaveValida(base::ExtrairDigitos(fsCFeCanc->infCFe.chCanc)) &&
            chaveValida(base::ExtrairDigitos(ch)))
            nome = fsConfigArquivos->PrefixoArqCFeCanc + base::ExtrairDigitos(ch);
        const std::string arq = CalcCFeCancNomeArq(fsConfigArquivos->PastaEnvio(), nome, "-env", ".xml");
        base::GravarArquivoTexto(arq, dados, true);
        DoLog("  Gravando XML Cancelamento enviado: " + arq);
    }
    const std::string r = Executar([&] {
        std::string resposta;
        // The handler goes first; if it leaves the answer empty, the binding is called. The other
        // commands with such an event work the same way.
        if (OnCancelarUltimaVenda)
            OnCancelarUltimaVenda(dados, resposta);
        if (resposta.empty())
            resposta = fsSATClass->CancelarUltimaVenda(ch, dados);
        return resposta;
    });
    DecodificaRetorno7000();
    return r;
}

std::string TFscSAT::ComunicarCertificadoICPBRASIL(const std::string &certificado) {
    fsComandoLog = "ComunicarCertificadoICPBRASIL( " + certificado + " )";
    return Executar([&] { return fsSATClass->ComunicarCertificadoICPBRASIL(certificado); });
}

std::string TFscSAT::ConfigurarInterfaceDeRede(const std::string &dadosConfiguracao) {
    std::string xml = dadosConfiguracao;
    // A given XML is parsed into fsRede so that the component's network data matches what is sent;
    // a blank one sends what fsRede already holds. Passwords are masked for the log only, and the
    // device receives them in full.
    if (!base::Aparar(xml).empty())
        fsRede->SetXMLString(xml);
    else
        xml = fsRede->AsXMLString();
    fsComandoLog = "ConfigurarInterfaceDeRede( " + mascararSenhasRede(xml) + " )";
    return Executar([&] { return fsSATClass->ConfigurarInterfaceDeRede(xml); });
}

std::string TFscSAT::ConsultarNumeroSessao(int cNumeroDeSessao) {
    fsComandoLog = "ConsultarNumeroSessao( " + std::to_string(cNumeroDeSessao) + " )";
    IniciaComando();
    // Must follow IniciaComando, which resets it to 0. FinalizaComando needs it to accept an
    // answer carrying the queried session, which is why this command does not go through Executar.
    fsSessaoAVerificar = cNumeroDeSessao;
    std::string resposta;
    try {
        if (OnConsultarNumeroSessao)
            OnConsultarNumeroSessao(std::to_string(cNumeroDeSessao), resposta);
        if (resposta.empty())
            resposta = fsSATClass->ConsultarNumeroSessao(cNumeroDeSessao);
    } catch (...) {
        FinalizaComando("");
        throw;
    }
    const std::string r = FinalizaComando(resposta);
    // The queried session may have been a sale or a cancellation, so both decoders are tried.
    DecodificaRetorno6000();
    DecodificaRetorno7000();
    return r;
}

std::string TFscSAT::ConsultarSAT() {
    fsComandoLog = "ConsultarSAT";
    return Executar([&] {
        std::string resposta;
        if (OnConsultarSAT)
            OnConsultarSAT(resposta);
        return resposta.empty() ? fsSATClass->ConsultarSAT() : resposta;
    });
}

std::string TFscSAT::ConsultarStatusOperacional() {
    fsComandoLog = "ConsultarStatusOperacional";
    const std::string r = Executar([&] {
        std::string resposta;
        if (OnConsultaStatusOperacional)
            OnConsultaStatusOperacional(resposta);
        return resposta.empty() ? fsSATClass->ConsultarStatusOperacional() : resposta;
    });
    LerStatus();
    return r;
}

// An answer with another return code leaves the previous status untouched. The network fields of
// the answer go to fsRede and the others to fsStatus.
void TFscSAT::LerStatus() {
    if (fsResposta->codigoDeRetorno() != 10000)
        return;
    const auto &f = fsResposta->RetornoLst();
    TFscSATStatus &st = *fsStatus;
    st.Clear();
    bool ok = false;
    st.NSERIE = campo(f, 5);
    fsRede->tipoLan = textoParaTipoLan(campo(f, 6));
    fsRede->lanIP = campo(f, 7);
    st.LAN_MAC = campo(f, 8);
    fsRede->lanMask = campo(f, 9);
    fsRede->lanGW = campo(f, 10);
    fsRede->lanDNS1 = campo(f, 11);
    fsRede->lanDNS2 = campo(f, 12);
    st.STATUS_LAN = StrToStatusLan(campo(f, 13));
    st.NIVEL_BATERIA = StrToNivelBateria(ok, campo(f, 14));
    st.MT_TOTAL = campo(f, 15);
    st.MT_USADA = campo(f, 16);
    st.DH_ATUAL = base::TextoCompactoParaDataHora(campo(f, 17));
    st.VER_SB = campo(f, 18);
    st.VER_LAYOUT = campo(f, 19);
    st.ULTIMO_CFe = campo(f, 20);
    st.LISTA_INICIAL = campo(f, 21);
    // LISTA_FINAL is present only in answers of more than 27 fields, and moves the rest by one.
    // With 27 fields the dates are at 22 to 25 and the state at 26; with 28 the list is at 22, the
    // dates at 23 to 26 and the state at 27.
    size_t i = 22;
    if (f.size() > 27)
        st.LISTA_FINAL = campo(f, i++);
    st.DH_CFe = base::TextoCompactoParaDataHora(campo(f, i++));
    st.DH_ULTIMA = base::TextoCompactoParaDataHora(campo(f, i++));
    st.CERT_EMISSAO = base::TextoCompactoParaDataHora(campo(f, i++));
    st.CERT_VENCIMENTO = base::TextoCompactoParaDataHora(campo(f, i++));
    const std::string estado = campo(f, i);
    // The state may come as a number or as text. A number above opBLOQUEIO_DESATIVACAO falls back
    // to opDESBLOQUEADO.
    if (!estado.empty() && base::TextoSoDigitos(estado)) {
        const int n = std::stoi(estado);
        st.ESTADO_OPERACAO =
            n >= 0 && n <= opBLOQUEIO_DESATIVACAO ? static_cast<TFscSATEstadoOperacao>(n) : opDESBLOQUEADO;
    } else {
        st.ESTADO_OPERACAO = StrToEstadoOperacao(ok, estado);
    }
}

std::string TFscSAT::DesbloquearSAT() {
    fsComandoLog = "DesbloquearSAT";
    return Executar([&] { return fsSATClass->DesbloquearSAT(); });
}

std::string TFscSAT::EnviarDadosVenda() {
    const std::string dados = fsCFe->GerarXML(true);
    // The equipment refuses what the writer warned about; the warnings explain its refusal in the log.
    for (const auto &alerta : fsCFe->AlertasGeracao())
        DoLog("  Alerta: " + alerta);
    return EnviarDadosVenda(dados);
}

// The sale has no key before the device signs it, so the name is made of the time and the session
// number, for example ending in "-004321-env.xml" for session 4321. It must be called after
// IniciaComando, or the number would belong to the previous command.
void TFscSAT::GravarEnvio(const std::string &dados, const char *sufixo, const char *rotulo) {
    if (!fsConfigArquivos->SalvarEnvio)
        return;
    const std::string nome = fsConfigArquivos->PrefixoArqCFe +
                             base::FormatarDataHora("yyyymmddhhnnss", base::DataHoraAtual()) + "-" +
                             base::InteiroComZeros(fsnumeroSessao, 6);
    const std::string arq = CalcCFeNomeArq(fsConfigArquivos->PastaEnvio(), nome, sufixo, ".xml");
    base::GravarArquivoTexto(arq, dados, true);
    DoLog(std::string("  Gravando XML ") + rotulo + " enviado: " + arq);
}

std::string TFscSAT::EnviarDadosVenda(const std::string &dadosVenda) {
    std::string dados = base::Aparar(dadosVenda);
    fsComandoLog = "EnviarDadosVenda( " + dados + " )";
    if (dados.empty())
        throw EFscSATErro("Parâmetro: \"dadosVenda\" não informado");
    dados = base::ConverterXMLParaUTF8(dados);
    // Stays outside the try: if it refuses because another command is waiting, running
    // FinalizaComando would clear that command's busy mark.
    IniciaComando();
    std::string resposta;
    try {
        GravarEnvio(dados, "-env", "Venda");
        DoLog("  Inicio do Envio");
        // A steady clock is unaffected by changes to the system time. The interval covers the
        // handler and the binding, not the saving of the XML before them.
        const auto inicio = std::chrono::steady_clock::now();
        if (OnEnviarDadosVenda)
            OnEnviarDadosVenda(dados, resposta);
        if (resposta.empty())
            resposta = fsSATClass->EnviarDadosVenda(dados);
        const double segundos =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        char b[32];
        std::snprintf(b, sizeof b, "%.3f", segundos);
        DoLog(std::string("  Tempo de Processamento: ") + b + " segundos");
    } catch (...) {
        FinalizaComando("");
        throw;
    }
    const std::string r = FinalizaComando(resposta);
    DecodificaRetorno6000();
    return r;
}

void TFscSAT::ExtrairLogs(std::stringstream &AStream) {
    fsComandoLog = "ExtrairLogs";
    Executar([&] {
        std::string resposta;
        if (OnExtrairLogs)
            OnExtrairLogs(resposta);
        return resposta.empty() ? fsSATClass->ExtrairLogs() : resposta;
    });
    const auto &f = fsResposta->RetornoLst();
    if (f.size() > 5 && fsResposta->codigoDeRetorno() == 15000) {
        // str empties the content and clear resets the end and error flags, so a stream already
        // read to its end can be written again. The caller's stream is left alone unless the logs
        // arrived.
        AStream.str(std::string());
        AStream.clear();
        AStream << base::DecodificarBase64(campo(f, 5));
    }
}

void TFscSAT::ExtrairLogs(std::vector<std::string> &ALista) {
    std::stringstream s;
    ExtrairLogs(s);
    ALista.clear();
    s.seekg(0);
    for (std::string l; std::getline(s, l);) {
        // getline splits at the line feed, so the carriage return of a CRLF ending is removed
        // here; the overload that writes a file puts CRLF after each line.
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        ALista.push_back(l);
    }
}

void TFscSAT::ExtrairLogs(const std::string &NomeArquivo) {
    if (base::Aparar(NomeArquivo).empty())
        throw EFscSATErro("Nome para Arquivo de Log não especificado");
    std::vector<std::string> lista;
    ExtrairLogs(lista);
    std::string texto;
    for (const auto &l : lista)
        texto += l + "\r\n";
    base::GravarArquivoTexto(NomeArquivo, texto, true);
}

std::string TFscSAT::TesteFimAFim(const std::string &dadosVenda) {
    fsComandoLog = "TesteFimAFim(" + dadosVenda + " )";
    IniciaComando();
    std::string resposta;
    try {
        GravarEnvio(dadosVenda, "-teste-env", "TesteFimAFim");
        resposta = fsSATClass->TesteFimAFim(dadosVenda);
    } catch (...) {
        FinalizaComando("");
        throw;
    }
    const std::string r = FinalizaComando(resposta);
    // The test answer has its XML in field 5, where a sale has it in field 6. Loading it replaces
    // the sale held in fsCFe.
    if (fsResposta->codigoDeRetorno() == 9000) {
        const std::string xml = base::DecodificarBase64(campo(fsResposta->RetornoLst(), 5));
        try {
            fsCFe->SetXMLString(xml);
            if (!chaveValida(fsCFe->infCFe.ID))
                throw EFscSATErro("Chave do CFe inválida para nome de arquivo: \"" + fsCFe->infCFe.ID + "\"");
        } catch (const std::exception &e) {
            Quarentena(fsConfigArquivos->PastaCFeVenda(), xml, "TesteFimAFim");
            throw EFscSATErro(std::string("CFe retornado pelo SAT ilegível: ") + e.what());
        }
        if (fsConfigArquivos->SalvarCFe) {
            // The "-teste" suffix keeps the test document apart from real sales saved in the same
            // folder.
            const std::string arq = CalcCFeNomeArq(fsConfigArquivos->PastaCFeVenda(), "", "-teste", ".xml");
            fsCFe->SaveToFile(arq);
            DoLog("  Gravando XML TesteFimAFim recebido: " + arq);
        }
    }
    return r;
}

// Both codes are masked in the log text, while the binding receives them unchanged.
std::string TFscSAT::TrocarCodigoDeAtivacao(const std::string &codigoDeAtivacaoOuEmergencia, int opcao,
                                            const std::string &novoCodigo) {
    fsComandoLog = "TrocarCodigoDeAtivacao(" + mascarar(codigoDeAtivacaoOuEmergencia) + ", " +
                   std::to_string(opcao) + ", " + mascarar(novoCodigo) + " )";
    return Executar(
        [&] { return fsSATClass->TrocarCodigoDeAtivacao(codigoDeAtivacaoOuEmergencia, opcao, novoCodigo); });
}

} // namespace zv::sat
