/*
 * Declares a driver that holds one typed pointer per library command and overrides the matching
 * virtual method to call through it. The owner supplies the session number and activation code
 * through the base class, which also loads and frees the library. Load first, then issue commands,
 * then unload; the destructor unloads as well.
 */
#pragma once

#include "fiscal/sat/FscSATClass.h"

namespace zv::sat {

// The SAT driver the till uses: binds the fifteen functions of the equipment's library at run time and
// calls them. x86-64 Linux has a single calling convention, so one binding serves every maker's library.
class TFscSATDinamico_stdcall : public TFscSATClass {
public:
    // The base keeps the owner as a reference, so AOwner must not be null and must outlive the
    // driver.
    explicit TFscSATDinamico_stdcall(IFscSATDono *AOwner);
    ~TFscSATDinamico_stdcall() override;

    // Fills the pointers below; a new command needs a line here, one in UnLoadDLLFunctions and a
    // pointer of its own.
    void LoadDLLFunctions() override;
    void UnLoadDLLFunctions() override;

    std::string AssociarAssinatura(const std::string &CNPJvalue, const std::string &assinaturaCNPJs) override;
    std::string AtivarSAT(int subComando, const std::string &CNPJ, int cUF) override;
    std::string AtualizarSoftwareSAT() override;
    std::string BloquearSAT() override;
    std::string CancelarUltimaVenda(const std::string &chave, const std::string &dadosCancelamento) override;
    std::string ComunicarCertificadoICPBRASIL(const std::string &certificado) override;
    std::string ConfigurarInterfaceDeRede(const std::string &dadosConfiguracao) override;
    std::string ConsultarNumeroSessao(int cNumeroDeSessao) override;
    std::string ConsultarSAT() override;
    std::string ConsultarStatusOperacional() override;
    std::string DesbloquearSAT() override;
    std::string EnviarDadosVenda(const std::string &dadosVenda) override;
    std::string ExtrairLogs() override;
    std::string TesteFimAFim(const std::string &dadosVenda) override;
    // An empty first argument stands for the owner's current activation code.
    std::string TrocarCodigoDeAtivacao(const std::string &codigoDeAtivacaoOuEmergencia, int opcao,
                                       const std::string &novoCodigo) override;

private:
    // The library's functions: 32-bit integers and NUL-terminated byte strings in, a byte string owned
    // by the library out.
    using TFuncCodigo = const char *(*)(int, const char *);
    using TFuncCodigoTexto = const char *(*)(int, const char *, const char *);
    using TFuncCodigoDoisTextos = const char *(*)(int, const char *, const char *, const char *);

    // Null means not bound. The declared parameter types must agree with the library's functions,
    // since the cast in Vincular hides any mismatch.
    TFuncCodigoDoisTextos xSAT_AssociarAssinatura = nullptr;
    // Written out because two integers precede the texts and one follows them, which none of the
    // aliases covers.
    const char *(*xSAT_AtivarSAT)(int, int, const char *, const char *, int) = nullptr;
    TFuncCodigo xSAT_AtualizarSoftwareSAT = nullptr;
    TFuncCodigo xSAT_BloquearSAT = nullptr;
    TFuncCodigoDoisTextos xSAT_CancelarUltimaVenda = nullptr;
    TFuncCodigoTexto xSAT_ComunicarCertificadoICPBRASIL = nullptr;
    TFuncCodigoTexto xSAT_ConfigurarInterfaceDeRede = nullptr;
    const char *(*xSAT_ConsultarNumeroSessao)(int, const char *, int) = nullptr;
    // Takes the session number alone.
    const char *(*xSAT_ConsultarSAT)(int) = nullptr;
    TFuncCodigo xSAT_ConsultarStatusOperacional = nullptr;
    TFuncCodigo xSAT_DesbloquearSAT = nullptr;
    TFuncCodigoTexto xSAT_EnviarDadosVenda = nullptr;
    TFuncCodigo xSAT_ExtrairLogs = nullptr;
    TFuncCodigoTexto xSAT_TesteFimAFim = nullptr;
    const char *(*xSAT_TrocarCodigoDeAtivacao)(int, const char *, int, const char *, const char *) = nullptr;

    // Defined in the .cpp file, so it can be instantiated only there.
    template <class F> void Vincular(const char *Nome, F &Variavel);
};

} // namespace zv::sat
