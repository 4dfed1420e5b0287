#pragma once

// The SAT component: owns the CF-e being sold and its cancellation, wraps every call of the SAT library
// in one command cycle (session number, busy flag, log, answer parsing, session-echo check with
// recovery), decodes and files the documents the equipment returns, and hands them to the receipt.

#include "fiscal/dfe/DFeSSL.h"
#include "fiscal/sat/CFe.h"
#include "fiscal/sat/CFeCanc.h"
#include "fiscal/sat/FscSATClass.h"
#include "fiscal/sat/FscSATExtratoClass.h"
#include "fiscal/sat/Rede.h"

#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zv::sat {

enum TFscSATModelo { satNenhum, satDinamico_cdecl, satDinamico_stdcall, mfe_Integrador_XML };

using TFscSATGetChave = std::function<void(std::string &Chave)>;
using TFscSATGetNumeroSessao = std::function<void(int &NumeroSessao)>;
using TFscSATEventoDados = std::function<void(const std::string &ADados, std::string &ARetorno)>;
using TFscSATEvento = std::function<void(std::string &ARetorno)>;
using TFscSATMensagem = std::function<void(int ACod, const std::string &AMensagem)>;
using TFscGravarLog = std::function<void(const std::string &ALogLine, bool &Tratado)>;
using TNotifyEvent = std::function<void()>;

class TFscSAT : public IFscSATDono {
public:
    TFscSAT();
    ~TFscSAT() override;
    TFscSAT(const TFscSAT &) = delete;
    TFscSAT &operator=(const TFscSAT &) = delete;

    // --- Owned objects -----------------------------------------------------------------------------
    TCFe &CFe() { return *fsCFe; }
    TCFeCanc &CFeCanc() { return *fsCFeCanc; }
    TFscSATConfig &Config() { return *fsConfig; }
    const TFscSATConfig &Config() const override { return *fsConfig; }
    TFscSATConfigArquivos &ConfigArquivos() { return *fsConfigArquivos; }
    TRede &Rede() { return *fsRede; }
    TFscSATStatus &Status() { return *fsStatus; }
    const TFscSATResposta &Resposta() const { return *fsResposta; }
    dfe::TDFeSSL &SSL() override { return *fsSSL; }

    // --- Settings ----------------------------------------------------------------------------------
    TFscSATModelo Modelo() const { return fsModelo; }
    void Modelo(TFscSATModelo AValue);
    std::string ModeloStr() const { return fsSATClass->ModeloStr(); }
    std::string NomeDLL() const override { return fsNomeDLL; }
    void NomeDLL(const std::string &AValue);
    std::string ArqLOG;
    bool ValidarNumeroSessaoResposta = false;
    int NumeroTentativasValidarSessao = 1;
    // Sessions drawn are not drawn again within the last ones used; this file keeps them across runs
    // (empty: "SessoesSAT.txt" in the program folder).
    std::string ArqSessoes;
    static constexpr size_t kSessoesGuardadas = 1000;

    TFscSATExtratoClass *Extrato() const { return fsExtrato; }
    void Extrato(TFscSATExtratoClass *AValue);

    // --- Events ------------------------------------------------------------------------------------
    TNotifyEvent OnAguardandoRespostaChange;
    TFscSATGetChave OnGetcodigoDeAtivacao;
    TFscSATGetNumeroSessao OnGetNumeroSessao;
    TFscSATGetChave OnGetsignAC;
    TFscGravarLog OnGravarLog;
    TFscSATEventoDados OnEnviarDadosVenda;
    TFscSATEventoDados OnCancelarUltimaVenda;
    TFscSATEventoDados OnConsultarNumeroSessao;
    TFscSATEvento OnConsultaStatusOperacional;
    TFscSATEvento OnExtrairLogs;
    TFscSATEvento OnConsultarSAT;
    TFscSATMensagem OnMensagemSEFAZ;
    const TFscSATCalcPathEvent &OnCalcPath() const override { return fsOnCalcPath; }
    void OnCalcPath(TFscSATCalcPathEvent AValue) { fsOnCalcPath = std::move(AValue); }

    // --- State -------------------------------------------------------------------------------------
    // Asked of the application at every read, never stored.
    std::string codigoDeAtivacao() override;
    std::string signAC();
    int numeroSessao() const override { return fsnumeroSessao; }
    bool AguardandoResposta() const { return fsAguardandoResposta; }
    // The file where the last sale answer's unreadable CF-e was filed aside (empty: none).
    const std::string &ArquivoQuarentena() const { return fsArquivoQuarentena; }
    const std::string &RespostaComando() const { return fsRespostaComando; }
    const std::string &ComandoLog() const { return fsComandoLog; }
    void ComandoLog(const std::string &AValue) { fsComandoLog = AValue; }
    bool Inicializado() const { return fsInicializado; }
    void Inicializado(bool AValue);
    std::string GetNomeModeloCFe() const override { return fsPrefixoCFe; }

    // --- Lifecycle and documents -------------------------------------------------------------------
    void Inicializar();
    void DesInicializar();
    void InicializaCFe(TCFe *ACFe = nullptr);
    void CFe2CFeCanc();
    std::string CalcCFeNomeArq(const std::string &Pasta, const std::string &NomeArquivo = "",
                               const std::string &Sufixo = "", const std::string &Extensao = ".xml");
    std::string CalcCFeCancNomeArq(const std::string &Pasta, const std::string &NomeArquivo = "",
                                   const std::string &Sufixo = "", const std::string &Extensao = ".xml");
    void ImprimirExtrato();
    void ImprimirExtratoResumido();
    void ImprimirExtratoCancelamento();
    double VerificarVersaoSAT(double VersaoLayout = 0);
    bool ValidarDadosVenda(const std::string &dadosVenda, std::string &MsgErro);
    void DoLog(const std::string &AString);

    // --- Command cycle -----------------------------------------------------------------------------
    void IniciaComando();
    std::string FinalizaComando(const std::string &AResult);

    // --- The fifteen commands ----------------------------------------------------------------------
    std::string AssociarAssinatura(const std::string &CNPJvalue, const std::string &assinaturaCNPJs);
    std::string AtivarSAT(int subComando, const std::string &CNPJ, int cUF);
    std::string AtualizarSoftwareSAT();
    std::string BloquearSAT();
    std::string CancelarUltimaVenda();
    std::string CancelarUltimaVenda(const std::string &chave, const std::string &dadosCancelamento);
    std::string ComunicarCertificadoICPBRASIL(const std::string &certificado);
    std::string ConfigurarInterfaceDeRede(const std::string &dadosConfiguracao = "");
    std::string ConsultarNumeroSessao(int cNumeroDeSessao);
    std::string ConsultarSAT();
    std::string ConsultarStatusOperacional();
    std::string DesbloquearSAT();
    std::string EnviarDadosVenda();
    std::string EnviarDadosVenda(const std::string &dadosVenda);
    void ExtrairLogs(std::stringstream &AStream);
    void ExtrairLogs(std::vector<std::string> &ALista);
    void ExtrairLogs(const std::string &NomeArquivo);
    std::string TesteFimAFim(const std::string &dadosVenda);
    std::string TrocarCodigoDeAtivacao(const std::string &codigoDeAtivacaoOuEmergencia, int opcao,
                                       const std::string &novoCodigo);

private:
    void VerificarInicializado() const;
    void VerificarCFeCarregado() const;
    void SetAguardandoResposta(bool AValue);
    void GerarnumeroSessao();
    void GravaLogArquivo(const std::string &AString);
    // Runs the library call between the command's start and its end; the end runs also when the call
    // raises, so the busy flag never stays set.
    std::string Executar(const std::function<std::string()> &Chamada);
    std::string DecodificaPaginaDeCodigo(const std::string &ABytes) const;
    void DecodificaRetorno6000();
    void DecodificaRetorno7000();
    void LerStatus();
    // Files a decoded document the reader refused, so a signed document is never lost.
    std::string Quarentena(const std::string &Pasta, const std::string &Bytes, const std::string &Tipo);
    // The data sent to the equipment, kept in the sending folder when the settings ask for it.
    void GravarEnvio(const std::string &dados, const char *sufixo, const char *rotulo);
    std::string PastaCriada(const std::string &Pasta, const std::string &CNPJ, TDateTime Data);
    std::string ArquivoDeSessoes() const;
    void CarregarSessoes();
    void GuardarSessao(int Sessao);

    std::unique_ptr<TFscSATConfig> fsConfig;
    std::unique_ptr<TFscSATConfigArquivos> fsConfigArquivos;
    std::unique_ptr<dfe::TDFeSSL> fsSSL;
    std::unique_ptr<TRede> fsRede;
    std::unique_ptr<TCFe> fsCFe;
    std::unique_ptr<TCFeCanc> fsCFeCanc;
    std::unique_ptr<TFscSATResposta> fsResposta;
    std::unique_ptr<TFscSATStatus> fsStatus;
    std::unique_ptr<TFscSATClass> fsSATClass;
    TFscSATExtratoClass *fsExtrato = nullptr;
    TFscSATCalcPathEvent fsOnCalcPath;

    int fsnumeroSessao = 0;
    bool fsAguardandoResposta = false;
    std::string fsNomeDLL;
    std::string fsPrefixoCFe = "CFe";
    std::string fsRespostaComando;
    std::string fsComandoLog;
    bool fsInicializado = false;
    TFscSATModelo fsModelo = satNenhum;
    int fsErrosSessaoCount = 0;
    int fsSessaoAVerificar = 0;
    // A recovery query is running: its start keeps the error count of the command it recovers.
    bool fsEmRecuperacao = false;
    // The answer in Resposta was already decoded and filed (by a recovery query).
    bool fsRespostaDecodificada = false;
    std::string fsArquivoQuarentena;
    std::deque<int> fsSessoesUsadas;
    bool fsSessoesCarregadas = false;
    std::mt19937 fsAleatorio;
};

} // namespace zv::sat
