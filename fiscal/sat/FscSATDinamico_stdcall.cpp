/*
 * Forwards each SAT command to a function pointer obtained from the equipment's library.
 * LoadDLLFunctions fills the pointers by exported name and UnLoadDLLFunctions empties them; the
 * commands do not test their pointer, so the binding has to be in place before the first call.
 * Each call takes the session number from the owner, and every command but ConsultarSAT also sends
 * an activation code. The library's text comes back as an independent string, unparsed.
 */
#include "fiscal/sat/FscSATDinamico_stdcall.h"

namespace zv::sat {

namespace {

// The answer is copied at once: the library may reuse its buffer on the next call.
std::string copiar(const char *Resposta) {
    // A null answer becomes an empty string, because building a std::string from a null pointer is
    // undefined. The copy ends at the first NUL byte.
    return Resposta ? std::string(Resposta) : std::string();
}

} // namespace

// Construction binds nothing: the pointers stay null until LoadDLLFunctions runs.
TFscSATDinamico_stdcall::TFscSATDinamico_stdcall(IFscSATDono *AOwner) : TFscSATClass(AOwner) {
    FModeloStr = "Emulador_SAT_Dinamico";
}

// The call has to be made here: once the base destructor runs, virtual dispatch no longer reaches
// this class's override, and the pointers it clears are already gone.
TFscSATDinamico_stdcall::~TFscSATDinamico_stdcall() {
    UnLoadDLLFunctions();
}

// Passes the typed pointer through a void pointer, since the virtual LoadDLLFunction takes one
// type for all signatures. The current value goes in first, so a pointer that is already bound
// keeps its address. F comes from the member alone, so the compiler cannot check that its
// signature matches the function named in Nome.
template <class F> void TFscSATDinamico_stdcall::Vincular(const char *Nome, F &Variavel) {
    void *endereco = reinterpret_cast<void *>(Variavel);
    LoadDLLFunction(Nome, endereco);
    Variavel = reinterpret_cast<F>(endereco);
}

// Each name must match the library's exported symbol exactly, as it is looked up by text at run
// time. A second call without an unload in between leaves the bound pointers as they are.
void TFscSATDinamico_stdcall::LoadDLLFunctions() {
    Vincular("AssociarAssinatura", xSAT_AssociarAssinatura);
    Vincular("AtivarSAT", xSAT_AtivarSAT);
    Vincular("AtualizarSoftwareSAT", xSAT_AtualizarSoftwareSAT);
    Vincular("BloquearSAT", xSAT_BloquearSAT);
    Vincular("CancelarUltimaVenda", xSAT_CancelarUltimaVenda);
    Vincular("ComunicarCertificadoICPBRASIL", xSAT_ComunicarCertificadoICPBRASIL);
    Vincular("ConfigurarInterfaceDeRede", xSAT_ConfigurarInterfaceDeRede);
    Vincular("ConsultarNumeroSessao", xSAT_ConsultarNumeroSessao);
    Vincular("ConsultarSAT", xSAT_ConsultarSAT);
    Vincular("ConsultarStatusOperacional", xSAT_ConsultarStatusOperacional);
    Vincular("DesbloquearSAT", xSAT_DesbloquearSAT);
    Vincular("EnviarDadosVenda", xSAT_EnviarDadosVenda);
    Vincular("ExtrairLogs", xSAT_ExtrairLogs);
    Vincular("TesteFimAFim", xSAT_TesteFimAFim);
    Vincular("TrocarCodigoDeAtivacao", xSAT_TrocarCodigoDeAtivacao);
}

// The pointers must be cleared along with the library: their addresses are dead once it is freed,
// and LoadDLLFunction would keep any non-null one at the next load instead of binding it again.
void TFscSATDinamico_stdcall::UnLoadDLLFunctions() {
    TFscSATClass::UnLoadDLLFunctions();
    xSAT_AssociarAssinatura = nullptr;
    xSAT_AtivarSAT = nullptr;
    xSAT_AtualizarSoftwareSAT = nullptr;
    xSAT_BloquearSAT = nullptr;
    xSAT_CancelarUltimaVenda = nullptr;
    xSAT_ComunicarCertificadoICPBRASIL = nullptr;
    xSAT_ConfigurarInterfaceDeRede = nullptr;
    xSAT_ConsultarNumeroSessao = nullptr;
    xSAT_ConsultarSAT = nullptr;
    xSAT_ConsultarStatusOperacional = nullptr;
    xSAT_DesbloquearSAT = nullptr;
    xSAT_EnviarDadosVenda = nullptr;
    xSAT_ExtrairLogs = nullptr;
    xSAT_TesteFimAFim = nullptr;
    xSAT_TrocarCodigoDeAtivacao = nullptr;
}

// Every command: the activation code is read anew for the call, then the session number; the
// arguments go out in the library's order: session, code, then the command's own.

std::string TFscSATDinamico_stdcall::AssociarAssinatura(const std::string &CNPJvalue,
                                                        const std::string &assinaturaCNPJs) {
    // The local string settles the order, code before session number, which the argument list
    // alone would leave unspecified. It also keeps the bytes behind c_str() alive until the
    // library returns.
    const std::string codigo = codigoDeAtivacao();
    return copiar(
        xSAT_AssociarAssinatura(numeroSessao(), codigo.c_str(), CNPJvalue.c_str(), assinaturaCNPJs.c_str()));
}

std::string TFscSATDinamico_stdcall::AtivarSAT(int subComando, const std::string &CNPJ, int cUF) {
    const std::string codigo = codigoDeAtivacao();
    // Here subComando goes between the session and the code; the CNPJ and cUF follow.
    return copiar(xSAT_AtivarSAT(numeroSessao(), subComando, codigo.c_str(), CNPJ.c_str(), cUF));
}

std::string TFscSATDinamico_stdcall::AtualizarSoftwareSAT() {
    const std::string codigo = codigoDeAtivacao();
    return copiar(xSAT_AtualizarSoftwareSAT(numeroSessao(), codigo.c_str()));
}

std::string TFscSATDinamico_stdcall::BloquearSAT() {
    const std::string codigo = codigoDeAtivacao();
    return copiar(xSAT_BloquearSAT(numeroSessao(), codigo.c_str()));
}

// Both texts go out through c_str(), so the library sees each one only up to its first NUL byte.
std::string TFscSATDinamico_stdcall::CancelarUltimaVenda(const std::string &chave,
                                                         const std::string &dadosCancelamento) {
    const std::string codigo = codigoDeAtivacao();
    return copiar(
        xSAT_CancelarUltimaVenda(numeroSessao(), codigo.c_str(), chave.c_str(), dadosCancelamento.c_str()));
}

std::string TFscSATDinamico_stdcall::ComunicarCertificadoICPBRASIL(const std::string &certificado) {
    const std::string codigo = codigoDeAtivacao();
    return copiar(xSAT_ComunicarCertificadoICPBRASIL(numeroSessao(), codigo.c_str(), certificado.c_str()));
}

std::string TFscSATDinamico_stdcall::ConfigurarInterfaceDeRede(const std::string &dadosConfiguracao) {
    const std::string codigo = codigoDeAtivacao();
    return copiar(xSAT_ConfigurarInterfaceDeRede(numeroSessao(), codigo.c_str(), dadosConfiguracao.c_str()));
}

std::string TFscSATDinamico_stdcall::ConsultarNumeroSessao(int cNumeroDeSessao) {
    const std::string codigo = codigoDeAtivacao();
    // Two session numbers travel here: the first identifies this call, the last is the one the
    // caller asks about. Swapping them would still compile, as both are plain integers.
    return copiar(xSAT_ConsultarNumeroSessao(numeroSessao(), codigo.c_str(), cNumeroDeSessao));
}

std::string TFscSATDinamico_stdcall::ConsultarSAT() {
    // The one command that sends no activation code, so the application is not asked for it.
    return copiar(xSAT_ConsultarSAT(numeroSessao()));
}

std::string TFscSATDinamico_stdcall::ConsultarStatusOperacional() {
    const std::string codigo = codigoDeAtivacao();
    return copiar(xSAT_ConsultarStatusOperacional(numeroSessao(), codigo.c_str()));
}

std::string TFscSATDinamico_stdcall::DesbloquearSAT() {
    const std::string codigo = codigoDeAtivacao();
    return copiar(xSAT_DesbloquearSAT(numeroSessao(), codigo.c_str()));
}

std::string TFscSATDinamico_stdcall::EnviarDadosVenda(const std::string &dadosVenda) {
    const std::string codigo = codigoDeAtivacao();
    return copiar(xSAT_EnviarDadosVenda(numeroSessao(), codigo.c_str(), dadosVenda.c_str()));
}

std::string TFscSATDinamico_stdcall::ExtrairLogs() {
    const std::string codigo = codigoDeAtivacao();
    return copiar(xSAT_ExtrairLogs(numeroSessao(), codigo.c_str()));
}

std::string TFscSATDinamico_stdcall::TesteFimAFim(const std::string &dadosVenda) {
    const std::string codigo = codigoDeAtivacao();
    return copiar(xSAT_TesteFimAFim(numeroSessao(), codigo.c_str(), dadosVenda.c_str()));
}

std::string TFscSATDinamico_stdcall::TrocarCodigoDeAtivacao(const std::string &codigoDeAtivacaoOuEmergencia,
                                                            int opcao, const std::string &novoCodigo) {
    // Without a code of its own, the command goes with the activation code the application gives now.
    const std::string codigo =
        codigoDeAtivacaoOuEmergencia.empty() ? codigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
    // The new code fills both trailing text parameters, so the library receives two equal copies
    // and any comparison of typed entries belongs to the caller.
    return copiar(xSAT_TrocarCodigoDeAtivacao(numeroSessao(), codigo.c_str(), opcao, novoCodigo.c_str(),
                                              novoCodigo.c_str()));
}

} // namespace zv::sat
