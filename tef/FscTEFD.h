#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/base/FscComponent.h"
#include "tef/FscTEFDClass.h"
#include "tef/FscTEFDDono.h"

namespace zv::tef {

// How the program names itself to the TEF managers.
class TFscTEFDIdentificacao {
public:
    const std::string &NomeAplicacao() const { return nomeAplicacao_; }
    void SetNomeAplicacao(const std::string &v);
    const std::string &VersaoAplicacao() const { return versaoAplicacao_; }
    void SetVersaoAplicacao(const std::string &v);
    const std::string &SoftwareHouse() const { return softwareHouse_; }
    void SetSoftwareHouse(const std::string &v);
    const std::string &RazaoSocial() const { return razaoSocial_; }
    void SetRazaoSocial(const std::string &v);
    const std::string &RegistroCertificacao() const { return registroCertificacao_; }
    void SetRegistroCertificacao(const std::string &v);

private:
    std::string nomeAplicacao_, versaoAplicacao_, softwareHouse_, razaoSocial_, registroCertificacao_;
};

// Pending responses of one payment index and order, with what they add up to.
struct TFscTEFDGrupoRespostaPendente {
    std::string IndiceFPG_ECF;
    int OrdemPagamento = 0;
    double Total = 0;
};
using TFscTEFDArrayGrupoRespostasPendentes = std::vector<TFscTEFDGrupoRespostaPendente>;

// The one object the rest of the program talks to for card payments: it holds one driver per TEF manager
// kind and the current one, the approved responses that still wait for the end of the sale, the settings
// for multiple cards, copies, change and waiting, and the events through which the host shows messages,
// locks input, reports the state of the fiscal document ("ECF") and prints vouchers. Host events follow
// one convention: RetornoECF 1 done, 0 failed, left at -1 not handled.
class TFscTEFD : public base::TFscComponent, public TFscTEFDDono {
public:
    TFscTEFD();
    ~TFscTEFD() override;
    TFscTEFD(const TFscTEFD &) = delete;
    TFscTEFD &operator=(const TFscTEFD &) = delete;

    // --- Drivers ---------------------------------------------------------------------------------------
    // Creates a driver owned by this component; one per manager kind.
    template <class T, class... A> T &CriarGP(A &&...args) {
        auto driver = std::make_unique<T>(*this, std::forward<A>(args)...);
        T &ref = *driver;
        AdicionarGP(std::move(driver));
        return ref;
    }
    // The driver of a kind; nullptr when the program has none.
    TFscTEFDClass *GP(TFscTEFDTipo Tipo) const;
    const TFscTEFDClassList &GPs() const { return gps_; }

    // The current driver; EFscTEFDErro when the current kind has none.
    TFscTEFDClass &TEF() const;
    TFscTEFDTipo GPAtual() const override { return gpAtual_; }
    void SetGPAtual(TFscTEFDTipo gp) override;

    TFscTEFDReq &Req() const { return TEF().Req(); }
    TFscTEFDResp &Resp() const { return TEF().Resp(); }
    bool AguardandoResposta() const { return tef_ && tef_->AguardandoResposta(); }
    std::string ArqTemp() const { return tef_ ? tef_->ArqTemp() : std::string(); }
    std::string ArqReq() const { return tef_ ? tef_->ArqReq() : std::string(); }
    std::string ArqSTS() const { return tef_ ? tef_->ArqSTS() : std::string(); }
    std::string ArqResp() const { return tef_ ? tef_->ArqResp() : std::string(); }
    std::string GPExeName() const;

    TFscTEFDRespostasPendentes &RespostasPendentes() override { return respostasPendentes_; }
    bool TecladoBloqueado() const override { return tecladoBloqueado_; }
    TFscTEFDReqEstado EstadoReq() const { return estadoReq_; }
    void SetEstadoReq(TFscTEFDReqEstado estado) override;
    TFscTEFDRespEstado EstadoResp() const { return estadoResp_; }
    void SetEstadoResp(TFscTEFDRespEstado estado) override;

    // --- Settings --------------------------------------------------------------------------------------
    TFscTEFDIdentificacao Identificacao;
    bool AutoAtivarGP = true;
    bool ExibirMsgAutenticacao = true;
    // Seconds a final message stays at least.
    int EsperaMinimaMensagemFinal = 5;
    bool SuportaSaque = true;
    bool SuportaDesconto = true;

    bool MultiplosCartoes() const override { return multiplosCartoes_; }
    void SetMultiplosCartoes(bool v);
    int NumeroMaximoCartoes() const override { return numeroMaximoCartoes_; }
    void SetNumeroMaximoCartoes(int v);
    bool AutoEfetuarPagamento() const override { return autoEfetuarPagamento_; }
    void SetAutoEfetuarPagamento(bool v);
    bool AutoFinalizarCupom() const override { return autoFinalizarCupom_; }
    void SetAutoFinalizarCupom(bool v);
    int NumVias() const { return numVias_; }
    void SetNumVias(int v);
    bool ImprimirViaClienteReduzida() const override { return imprimirViaClienteReduzida_; }
    void SetImprimirViaClienteReduzida(bool v) { imprimirViaClienteReduzida_ = v; }
    int EsperaSTS() const { return esperaSTS_; }
    void SetEsperaSTS(int v);
    int EsperaSleep() const override { return esperaSleep_; }
    void SetEsperaSleep(int v);
    std::string PathBackup() const override;
    void SetPathBackup(const std::string &v);
    const std::string &ArqLOG() const { return arqLOG_; }
    void SetArqLOG(const std::string &v);
    bool CHQEmGerencial() const override { return chqEmGerencial_; }
    void SetCHQEmGerencial(bool v) { chqEmGerencial_ = v; }
    double TrocoMaximo() const override { return trocoMaximo_; }
    void SetTrocoMaximo(double v) { trocoMaximo_ = v; }
    bool ConfirmarAntesDosComprovantes() const override { return confirmarAntesDosComprovantes_; }
    void SetConfirmarAntesDosComprovantes(bool v) { confirmarAntesDosComprovantes_ = v; }
    // Confirmations, cancellations and file deletions that keep failing are tried this many times (at
    // least once), then the till gives up, says so and keeps the backup file for the next start.
    int MaximoTentativas() const override { return maximoTentativas_; }
    void SetMaximoTentativas(int v) { maximoTentativas_ = v < 1 ? 1 : v; }
    // The sale the host charges cards for: every approved payment keeps its name in its backup file.
    std::string VendaAtual() const override { return vendaAtual_; }
    void SetVendaAtual(const std::string &v) { vendaAtual_ = v; }

    // --- Events ----------------------------------------------------------------------------------------
    std::function<void(TFscTEFDOperacaoMensagem Operacao, const std::string &Mensagem, int &AModalResult)>
        OnExibeMsg;
    std::function<void(TFscTEFDOperacaoECF Operacao, TFscTEFDResp &Resp, int &RetornoECF)> OnComandaECF;
    std::function<void(const std::string &COO, const std::string &IndiceECF, double Valor, int &RetornoECF)>
        OnComandaECFAbreVinculado;
    std::function<void(TFscTEFDTipoRelatorio TipoRelatorio, int Via,
                       const std::vector<std::string> &ImagemComprovante, int &RetornoECF)>
        OnComandaECFImprimeVia;
    std::function<void(TFscTEFDInfoECF Operacao, std::string &RetornoECF)> OnInfoECF;
    std::function<void(const std::string &IndiceECF, double Valor, int &RetornoECF)> OnComandaECFPagamento;
    std::function<void(double DescAcre, int &RetornoECF)> OnComandaECFSubtotaliza;
    std::function<void(const std::string &Arquivo, int SegundosTimeOut, bool &Interromper)> OnAguardaResp;
    std::function<void(const std::string &Dados)> OnExibeQRCode;
    // The host's input lock (the program's own windows); there is no system-wide lock.
    std::function<void(bool Bloqueia, bool &Tratado)> OnBloqueiaMouseTeclado;
    std::function<void(bool &Tratado)> OnLimpaTeclado;
    std::function<void(bool &Tratado)> OnRestauraFocoAplicacao;
    // The host runs its pending events (screen updates, the cancel button) during the component's waits.
    std::function<void()> OnProcessarMensagens;
    std::function<void(TFscTEFDReq &Req)> OnAntesFinalizarRequisicao;
    std::function<void(TFscTEFDRespostasPendentes &RespostasPendentes)> OnDepoisConfirmarTransacoes;
    std::function<void(TFscTEFDRespostasPendentes &RespostasPendentes)> OnDepoisCancelarTransacoes;
    std::function<void(TFscTEFDResp &RespostaPendente)> OnAntesCancelarTransacao;
    std::function<void(TFscTEFDReqEstado EstadoReq)> OnMudaEstadoReq;
    std::function<void(TFscTEFDRespEstado EstadoResp)> OnMudaEstadoResp;
    std::function<void(TFscTEFDTipo GP, const std::string &ALogLine, bool &Tratado)> OnGravarLog;

    // --- Operations ------------------------------------------------------------------------------------
    void Inicializar(TFscTEFDTipo GP = gpNenhum);
    void DesInicializar(TFscTEFDTipo GP = gpNenhum);
    bool Inicializado(TFscTEFDTipo GP = gpNenhum);
    void AtivarGP(TFscTEFDTipo GP = gpNenhum);
    void ATV(TFscTEFDTipo GP = gpNenhum);
    bool ADM(TFscTEFDTipo GP = gpNenhum);

    bool CRT(double Valor, const std::string &IndiceFPG_ECF, const std::string &DocumentoVinculado = "",
             int Moeda = 0);
    bool CHQ(double Valor, const std::string &IndiceFPG_ECF, const std::string &DocumentoVinculado = "",
             const std::string &CMC7 = "", char TipoPessoa = ' ', const std::string &DocumentoPessoa = "",
             TDateTime DataCheque = 0, const std::string &Banco = "", const std::string &Agencia = "",
             const std::string &AgenciaDC = "", const std::string &Conta = "",
             const std::string &ContaDC = "", const std::string &Cheque = "",
             const std::string &ChequeDC = "", const std::string &Compensacao = "");
    bool CNC(const std::string &Rede, const std::string &NSU, TDateTime DataHoraTransacao, double Valor,
             const std::string &CodigoAutorizacaoTransacao = "");
    void CNF(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
             const std::string &DocumentoVinculado = "");
    void NCN(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
             double Valor = 0, const std::string &DocumentoVinculado = "");
    virtual bool PRE(double Valor, const std::string &DocumentoVinculado = "", int Moeda = 0);
    bool CDP(const std::string &EntidadeCliente, std::string &Resposta);
    void ExibirMensagemPinPad(const std::string &MsgPinPad);

    // The end of a sale's card payments.
    void CancelarTransacoesPendentes() override;
    void ConfirmarTransacoesPendentes(bool ApagarRespostasPendentes = true);
    void ImprimirTransacoesPendentes() override;
    void ApagarRespostasPendentes();
    void FinalizarCupom(bool DesbloquearMouseTecladoNoTermino = true) override;
    void AgruparRespostasPendentes(TFscTEFDArrayGrupoRespostasPendentes &Grupo);

    // --- The fiscal document ("ECF") through the host --------------------------------------------------
    char EstadoECF() override;
    std::string InfoECFAsString(TFscTEFDInfoECF Operacao);
    double InfoECFAsDouble(TFscTEFDInfoECF Operacao, double DefaultValue = 0) override;
    int ComandarECF(TFscTEFDOperacaoECF Operacao) override;
    void ECFSubtotaliza(double DescAcres);
    void ECFPagamento(const std::string &Indice, double Valor) override;
    void ECFAbreVinculado(const std::string &COO, const std::string &Indice, double Valor);
    void ECFImprimeVia(TFscTEFDTipoRelatorio TipoRelatorio, int Via,
                       const std::vector<std::string> &ImagemComprovante) override;

    // --- Messages and input ----------------------------------------------------------------------------
    int DoExibeMsg(TFscTEFDOperacaoMensagem Operacao, const std::string &Mensagem) override {
        return DoExibeMsg(Operacao, Mensagem, false);
    }
    int DoExibeMsg(TFscTEFDOperacaoMensagem Operacao, const std::string &Mensagem, bool ManterTempoMinimo);
    void AguardarTempoMinimoDeExibicao(std::chrono::steady_clock::time_point Inicio);
    void DoExibeQRCode(const std::string &Dados);
    void BloquearMouseTeclado(bool Bloqueia) override;
    void LimparTeclado();
    void RestaurarFocoAplicacao() override;
    void ProcessarMensagens() override;

    // --- What the drivers report back ------------------------------------------------------------------
    void AguardaResp(const std::string &Arquivo, int SegundosTimeOut, bool &Interromper) override;
    void AntesFinalizarRequisicao(TFscTEFDReq &Req) override;
    bool GravarLog(TFscTEFDTipo GP, const std::string &ALogLine) override;
    void DepoisConfirmarTransacoes(TFscTEFDRespostasPendentes &Respostas) override;
    void AntesCancelarTransacao(TFscTEFDResp &Resposta) override;
    void DepoisCancelarTransacoes(TFscTEFDRespostasPendentes &Respostas) override;

private:
    void AdicionarGP(std::unique_ptr<TFscTEFDClass> driver);
    // Selects the kind's driver unless GP is gpNenhum.
    void selecionar(TFscTEFDTipo GP);
    // A line in the current driver's log (or the host's, when no driver is current).
    void gravaLog(const std::string &linha);
    // Runs a step on a pending response up to MaximoTentativas times, with its manager current; false,
    // with the last error logged and kept, when no attempt succeeded.
    bool tentarComResposta(TFscTEFDResp &r, const char *rotina, std::string &erro,
                           const std::function<void()> &passo);
    std::string nomeGP() const { return tef_ ? tef_->Name : std::string(); }
    TFscTEFDResp &respPendente(int i) { return dynamic_cast<TFscTEFDResp &>(respostasPendentes_.Objects(i)); }
    // Closes a linked receipt or managerial report left open; FinalizarCupom closes a sale when asked.
    void levarECFALivre(bool fecharCupom);
    // One printing pass over the pending vouchers: linked receipts per payment group, or one managerial
    // report for everything.
    void imprimirPassagem(bool Gerencial, const TFscTEFDArrayGrupoRespostasPendentes &Grupos,
                          std::string &Aviso);
    // The N closing of FinalizarCupom: true when the coupon stays open and the walk is over.
    bool fecharCupomECF();
    void registrarPagamentos();
    void removerMensagens();

    TFscTEFDClassList gps_;
    TFscTEFDClass *tef_ = nullptr;
    TFscTEFDTipo gpAtual_ = gpNenhum;
    TFscTEFDRespostasPendentes respostasPendentes_;
    bool tecladoBloqueado_ = false;
    TFscTEFDReqEstado estadoReq_ = reqNenhum;
    TFscTEFDRespEstado estadoResp_ = respNenhum;
    std::optional<std::chrono::steady_clock::time_point> marcaOperador_, marcaCliente_;
    // Special texts of a voucher on screen while it prints.
    bool mensagensExibidas_ = false;

    bool multiplosCartoes_ = false;
    int numeroMaximoCartoes_ = 0;
    bool autoEfetuarPagamento_ = false;
    bool autoFinalizarCupom_ = true;
    int numVias_ = 2;
    bool imprimirViaClienteReduzida_ = false;
    int esperaSTS_ = 7;
    int esperaSleep_ = 250;
    std::string pathBackup_;
    std::string arqLOG_;
    bool chqEmGerencial_ = false;
    double trocoMaximo_ = 0;
    bool confirmarAntesDosComprovantes_ = false;
    int maximoTentativas_ = 3;
    std::string vendaAtual_;
};

} // namespace zv::tef
