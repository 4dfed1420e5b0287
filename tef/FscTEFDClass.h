#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tef/FscTEFDDono.h"
#include "tef/FscTEFDReq.h"
#include "tef/FscTEFDResp.h"
#include "tef/FscTEFDTipos.h"
#include "tef/FscTEFErro.h"

namespace zv::tef {

// Base of every TEF manager (GP) driver: owns the request and the response, writes the driver's log and
// runs the file-exchange cycle (request written under a temporary name and renamed, status file awaited,
// response file awaited and checked) with the operations built on it. A driver that talks to its manager
// in another way overrides the cycle and the operations.
class TFscTEFDClass {
public:
    explicit TFscTEFDClass(TFscTEFDDono &AOwner);
    virtual ~TFscTEFDClass() = default;
    TFscTEFDClass(const TFscTEFDClass &) = delete;
    TFscTEFDClass &operator=(const TFscTEFDClass &) = delete;

    virtual const char *ClassName() const { return "TFscTEFDClass"; }

    // The driver's component name: part of every log line, message and backup file name.
    std::string Name;
    std::string ArqLOG;
    bool LogDebug = false;
    bool Habilitado = false;
    bool AutoAtivarGP = true;
    int EsperaSTS = 7;
    // Seconds the response may take; the manager's own screens run meanwhile, so the bound is generous.
    int EsperaResposta = 600;
    // Pause after starting the manager program, so that it can open its files.
    int EsperaAtivacaoGP = 2000;
    bool SalvarArquivoBackup = true;
    int IDSeq;

    TFscTEFDTipo Tipo() const { return tipo_; }
    TFscTEFDDono &Owner() const { return owner_; }
    TFscTEFDReq &Req() { return req_; }
    TFscTEFDResp &Resp() { return *resp_; }
    bool AguardandoResposta() const { return aguardandoResposta_; }

    int NumVias() const { return numVias_; }
    virtual void SetNumVias(int v) { numVias_ = v; }

    bool Inicializado() const { return inicializado_; }
    void SetInicializado(bool v);

    const std::string &ArqReq() const { return arqReq_; }
    void SetArqReq(const std::string &v);
    const std::string &ArqTemp() const { return arqTmp_; }
    void SetArqTemp(const std::string &v);
    const std::string &ArqResp() const { return arqResp_; }
    void SetArqResp(const std::string &v);
    const std::string &ArqSTS() const { return arqSTS_; }
    void SetArqSTS(const std::string &v);
    const std::string &GPExeName() const { return gpExeName_; }
    void SetGPExeName(const std::string &v);

    // The request and response cycle.
    virtual void IniciarRequisicao(const std::string &AHeader, int AID = 0);
    virtual void CompletarRequisicao() {}
    virtual void FinalizarRequisicao();
    virtual bool VerificarRespostaRequisicao();
    virtual void LerRespostaRequisicao();
    virtual void FinalizarResposta(bool ApagarArqResp);
    virtual void VerificarRequisicaoIniciada();

    // What happens to a response once read (payments, backups, vouchers, pending transactions).
    virtual void CopiarResposta(std::string &ArqBackup);
    virtual void ProcessarResposta();
    virtual bool ProcessarRespostaPagamento(const std::string &IndiceFPG_ECF, double Valor);
    virtual void ImprimirRelatorio();
    virtual void ConfirmarRespostasDoBackup();
    virtual void ValidarPagamento(double Valor);
    virtual void VerificarTransacoesPendentesClass(bool aVerificarCupom);
    virtual void CancelarTransacoesPendentesClass();
    virtual void ConfirmarTransacoesAnteriores();

    virtual void Inicializar();
    virtual void DesInicializar();
    virtual void AtivarGP();
    virtual void VerificaAtivo();

    // The operations.
    virtual void ATV();
    virtual bool ADM();
    virtual bool CRT(double Valor, const std::string &IndiceFPG_ECF,
                     const std::string &DocumentoVinculado = "", int Moeda = 0);
    virtual bool CDP(const std::string &EntidadeCliente, std::string &Resposta);
    virtual bool CHQ(double Valor, const std::string &IndiceFPG_ECF,
                     const std::string &DocumentoVinculado = "", const std::string &CMC7 = "",
                     char TipoPessoa = ' ', const std::string &DocumentoPessoa = "", TDateTime DataCheque = 0,
                     const std::string &Banco = "", const std::string &Agencia = "",
                     const std::string &AgenciaDC = "", const std::string &Conta = "",
                     const std::string &ContaDC = "", const std::string &Cheque = "",
                     const std::string &ChequeDC = "", const std::string &Compensacao = "");
    virtual void NCN();
    virtual void NCN(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
                     double Valor = 0, const std::string &DocumentoVinculado = "");
    virtual void CNF();
    virtual void CNF(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
                     const std::string &DocumentoVinculado = "");
    virtual bool CNC();
    virtual bool CNC(const std::string &Rede, const std::string &NSU, TDateTime DataHoraTransacao,
                     double Valor, const std::string &CodigoAutorizacaoTransacao = "");
    virtual bool PRE(double Valor, const std::string &DocumentoVinculado = "", int Moeda = 0);
    virtual void ExibirMensagemPinPad(const std::string &MsgPinPad);

    // Appends "-- dd/mm hh:nn:ss:zzz - " + text to ArqLOG unless the owner takes the line. Card numbers and
    // passwords are masked first; when Traduz, control bytes are written by name.
    void GravaLog(const std::string &AString, bool Traduz = false);
    // A new response of the manager's own response class.
    virtual std::unique_ptr<TFscTEFDResp> CriarResposta(TFscTEFDTipo Tipo) const;
    void VerificaInicializado();
    static bool EhPagamento(const std::string &Header) { return Header == "CRT" || Header == "CHQ"; }
    // The response carries voucher lines to print.
    static bool TemComprovante(const TFscTEFResp &r);
    // This driver's backup files ("Fsc_" + Name + "_NNN.tef" in the owner's PathBackup), by name.
    std::vector<std::string> ArquivosDeBackup() const;
    // A transaction the till gave up finishing: never silent. The line and the message name its network,
    // NSU and amount; its backup file stays, so the next start finishes it.
    void AvisarTransacaoNaoFinalizada(const TFscTEFDResp &r, const std::string &Rotina,
                                      const std::string &Motivo);
    // The approval names a transaction already taken as a charge (the same network and NSU): pending in
    // this sale, kept in a backup file, or approved earlier in this run. The host charged nothing new.
    bool RepeteAprovacao(const TFscTEFResp &r) const;

    // Whether a file stands under the name (an empty name never does).
    static bool ArquivoExiste(const std::string &nome);
    // Deletes a file when it exists; a file that stays raises EFscTEFArquivo, so that the caller tries
    // again.
    static void ApagarArquivo(const std::string &nome);

protected:
    // Drivers set their kind and may replace the response record with their own class.
    void SetTipo(TFscTEFDTipo t) { tipo_ = t; }
    void SetResp(std::unique_ptr<TFscTEFDResp> r) { resp_ = std::move(r); }
    // For drivers that initialise in their own way: records the outcome without running Inicializar.
    void MarcarInicializado(bool v) { inicializado_ = v; }
    // Sleeps the owner's interval and lets the host run; true when the host asked to stop.
    bool aguardar(const std::string &arquivo, int segundos);
    // "process": the result is the approval; the response is finished in every case.
    bool processar();

private:
    TFscTEFDDono &owner_;
    TFscTEFDTipo tipo_ = gpNenhum;
    TFscTEFDReq req_;
    std::unique_ptr<TFscTEFDResp> resp_;
    bool aguardandoResposta_ = false;
    bool inicializado_ = false;
    int numVias_ = 2;
    std::string arqReq_, arqTmp_, arqResp_, arqSTS_, gpExeName_;
    std::set<std::string> aprovadas_; // network and NSU of every approval taken in this run
};

// Base of the drivers that exchange files with their manager.
class TFscTEFDClassTXT : public TFscTEFDClass {
public:
    explicit TFscTEFDClassTXT(TFscTEFDDono &AOwner);
    const char *ClassName() const override { return "TFscTEFDClassTXT"; }
};

// The component's owned list of drivers, one per manager kind.
using TFscTEFDClassList = std::vector<std::unique_ptr<TFscTEFDClass>>;

} // namespace zv::tef
