/*
 * Puts the PayGo Web client behind the common manager interface. Most settings are forwarded to
 * api_, which holds them, while operations go through FazerRequisicao and then
 * ContinuarRequisicao, in that order. The manager and its responses share one networks table, lent
 * by the caller or owned here. Handlers given through the SetOn methods sit in the client;
 * OnAvaliarTransacaoPendente stays in the manager, because pending transactions reach it both from
 * backup files and from the client.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "fiscal/base/FscThreadTimer.h"
#include "tef/FscTEFDClass.h"
#include "tef/FscTEFPGWebAPI.h"
#include "tef/FscTEFPayGoRedes.h"

namespace zv::tef {

// A response of the PayGo Web manager: its field lines are PayGo Web items ("<code>-000").
class TFscTEFDRespPayGoWeb : public TFscTEFDResp {
public:
    // Only the address of the table is kept, so the table must exist for as long as the response
    // is used.
    explicit TFscTEFDRespPayGoWeb(TFscTEFPayGoTabelaRedes &Redes) : redes_(&Redes) { TipoGP = gpPayGoWeb; }

    // Derives the response's properties from its field lines, so it has to run after those lines
    // are written, as ContinuarRequisicao does.
    void ConteudoToProperty() override;

private:
    TFscTEFPayGoTabelaRedes *redes_;
};

// Decides a pending transaction: Status (a PWCNF_ code, 0 sends nothing) may be changed.
using TFscTEFDAvaliarTransacaoPendente =
    std::function<void(uint32_t &Status, const std::string &Mensagem, TFscTEFDResp &Resp)>;

// The TEF manager that carries each operation out as a PayGo Web transaction on its client instead of
// exchanging files; backups, pending responses and vouchers stay with the base class.
class TFscTEFDPayGoWeb : public TFscTEFDClass {
public:
    // The executor runs the client's idle processing on the main thread; the networks table belongs to
    // the application context when given, else the manager keeps its own.
    explicit TFscTEFDPayGoWeb(TFscTEFDDono &AOwner, base::TFscThreadTimer::TExecutor Executor = {},
                              TFscTEFPayGoTabelaRedes *Redes = nullptr);
    ~TFscTEFDPayGoWeb() override;

    const char *ClassName() const override { return "TFscTEFDPayGoWeb"; }

    // Gives direct access to the client. Replacing its OnGravarLog, OnAvaliarTransacaoPendente or
    // OnExibeQRCode undoes the links the constructor made, and the manager no longer receives
    // those calls.
    TFscTEFPGWebAPI &PGWebAPI() { return *api_; }
    TFscTEFPayGoTabelaRedes &Redes() { return *redes_; }

    // The accessors from here on keep no copy in the manager: they read and write the client's own
    // values, so a change made through PGWebAPI() shows here too.
    const std::string &PathDLL() const { return api_->PathLib(); }
    void SetPathDLL(const std::string &v) { api_->SetPathLib(v); }
    const std::string &DiretorioTrabalho() const { return api_->DiretorioTrabalho(); }
    void SetDiretorioTrabalho(const std::string &v) { api_->SetDiretorioTrabalho(v); }
    TFscTEFParametros &ParametrosAdicionais() { return api_->ParametrosAdicionais(); }
    const std::string &CNPJEstabelecimento() const { return api_->CNPJEstabelecimento(); }
    void SetCNPJEstabelecimento(const std::string &v) { api_->SetCNPJEstabelecimento(v); }
    const std::string &PontoCaptura() const { return api_->PontoCaptura(); }
    void SetPontoCaptura(const std::string &v) { api_->SetPontoCaptura(v); }
    int PortaPinPad() const { return api_->PortaPinPad; }
    void SetPortaPinPad(int v) { api_->PortaPinPad = v; }
    bool SuportaViasDiferenciadas() const { return api_->SuportaViasDiferenciadas; }
    void SetSuportaViasDiferenciadas(bool v) { api_->SuportaViasDiferenciadas = v; }
    bool UtilizaSaldoTotalVoucher() const { return api_->UtilizaSaldoTotalVoucher; }
    void SetUtilizaSaldoTotalVoucher(bool v) { api_->UtilizaSaldoTotalVoucher = v; }
    bool PerguntarCartaoDigitadoAposCancelarLeitura() const {
        return api_->PerguntarCartaoDigitadoAposCancelarLeitura;
    }
    void SetPerguntarCartaoDigitadoAposCancelarLeitura(bool v) {
        api_->PerguntarCartaoDigitadoAposCancelarLeitura = v;
    }
    TFscTEFPGWebAPIExibicaoQRCode ExibicaoQRCode() const { return api_->ExibicaoQRCode; }
    void SetExibicaoQRCode(TFscTEFPGWebAPIExibicaoQRCode v) { api_->ExibicaoQRCode = v; }
    // The default for both kinds of pending transaction, those found in backup files and those the
    // host reports. When true they are confirmed, when false reversed, unless
    // OnAvaliarTransacaoPendente decides otherwise.
    bool ConfirmarTransacoesPendentes() const { return api_->ConfirmarTransacoesPendentesNoHost; }
    void SetConfirmarTransacoesPendentes(bool v) { api_->ConfirmarTransacoesPendentesNoHost = v; }

    // The client operation that each method starts, changeable by the host. FazerRequisicao
    // narrows the code to 8 bits, so values must stay within 0 to 255.
    uint16_t OperacaoATV = 0;
    uint16_t OperacaoADM = 32;
    uint16_t OperacaoCRT = 33;
    uint16_t OperacaoCHQ = 36;
    uint16_t OperacaoCNC = 34;
    uint16_t OperacaoPRE = 35;

    // These four handlers go straight to the client and replace the ones set before; the manager
    // does not see their calls.
    void SetOnExibeMenu(TFscTEFPGWebAPIExibeMenu e) { api_->OnExibeMenu = std::move(e); }
    void SetOnObtemCampo(TFscTEFPGWebAPIObtemCampo e) { api_->OnObtemCampo = std::move(e); }
    void SetOnExibeMensagem(TFscTEFPGWebAPIExibeMensagem e) { api_->OnExibeMensagem = std::move(e); }
    void SetOnAguardaPinPad(TFscTEFPGWebAPIAguardaPinPad e) { api_->OnAguardaPinPad = std::move(e); }
    // Optional. It is called with Status already holding the default decision, so a handler that
    // leaves it alone accepts that default. The response passed is valid only during the call when
    // the question comes from the client.
    TFscTEFDAvaliarTransacaoPendente OnAvaliarTransacaoPendente;

    std::unique_ptr<TFscTEFDResp> CriarResposta(TFscTEFDTipo Tipo) const override;

    // These steps of the file exchange are empty because ContinuarRequisicao already fills the
    // response from the client's results.
    void LerRespostaRequisicao() override {}
    void FinalizarResposta(bool) override {}
    void Inicializar() override;
    void DesInicializar() override;
    // Always raises EFscTEFDErro, since there is no separate manager program to bring up.
    void AtivarGP() override;
    // Does nothing, so callers get no sign here of whether the client can be reached.
    void VerificaAtivo() override {}
    void VerificarTransacoesPendentesClass(bool aVerificarCupom) override;

    void ATV() override;
    bool ADM() override;
    bool CRT(double Valor, const std::string &IndiceFPG_ECF, const std::string &DocumentoVinculado = "",
             int Moeda = 0) override;
    bool CDP(const std::string &EntidadeCliente, std::string &Resposta) override;
    bool CHQ(double Valor, const std::string &IndiceFPG_ECF, const std::string &DocumentoVinculado = "",
             const std::string &CMC7 = "", char TipoPessoa = ' ', const std::string &DocumentoPessoa = "",
             TDateTime DataCheque = 0, const std::string &Banco = "", const std::string &Agencia = "",
             const std::string &AgenciaDC = "", const std::string &Conta = "",
             const std::string &ContaDC = "", const std::string &Cheque = "",
             const std::string &ChequeDC = "", const std::string &Compensacao = "") override;
    // Acts on the current response, and only if it needs confirmation; the overload with arguments
    // has no such check and sends the reversal at once.
    void NCN() override;
    void NCN(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
             double Valor = 0, const std::string &DocumentoVinculado = "") override;
    void CNF() override;
    void CNF(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
             const std::string &DocumentoVinculado = "") override;
    // Cancels the transaction in the current response, which is replaced by the cancellation's own
    // response.
    bool CNC() override;
    bool CNC(const std::string &Rede, const std::string &NSU, TDateTime DataHoraTransacao, double Valor,
             const std::string &CodigoAutorizacaoTransacao = "") override;
    bool PRE(double Valor, const std::string &DocumentoVinculado = "", int Moeda = 0) override;
    void ExibirMensagemPinPad(const std::string &MsgPinPad) override;

    // Opens the transaction for an operation and starts the response with 899-100/101/102.
    void FazerRequisicao(uint16_t Operacao, const std::string &AHeader,
                         const std::vector<std::string> &Parametros, int Moeda = 0,
                         const std::string &Documento = "", double Valor = 0);
    // Runs the open transaction and fills the response from its results; true when it was approved.
    bool ContinuarRequisicao();

private:
    // Receives the client's question about a pending transaction. Only the local and external
    // references and the authorizer are used.
    void avaliarTransacaoPendenteHost(uint32_t &Status, const std::string &pszReqNum,
                                      const std::string &pszLocRef, const std::string &pszExtRef,
                                      const std::string &pszVirtMerch, const std::string &pszAuthSyst);
    // The references PW_iConfirmation needs for the transaction of that network and NSU.
    void confirmar(uint32_t Status, const std::string &Rede, const std::string &NSU,
                   const std::string &Finalizacao);

    // Stays null when the caller lends a table. It must be declared before redes_, which takes its
    // address while the members are initialized in this order.
    std::unique_ptr<TFscTEFPayGoTabelaRedes> redesProprias_;
    // The table in use, never null after construction: the lent one or the one owned above.
    TFscTEFPayGoTabelaRedes *redes_;
    std::unique_ptr<TFscTEFPGWebAPI> api_;
};

} // namespace zv::tef
