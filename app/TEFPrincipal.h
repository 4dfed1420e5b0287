#pragma once

// The main window's TEF: the component FscTEFD1 with its PayGo Web manager, configured as the till uses
// it, and every answer the component and its manager ask of the program: messages on the sale screen's
// display line or in small dialogs, menus and typed fields, the state of the sale as the "ECF" state,
// the vouchers printed through the report template, and the card sale record kept in step with
// confirmations and cancellations.

#include "tef/FscTEFD.h"
#include "tef/FscTEFDPayGoWeb.h"
#include "tef/Venda.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace zv::app {

class TContexto;

class TTEFPrincipal {
public:
    // `janela` is the main window (disabled while the component locks input).
    TTEFPrincipal(TContexto &contexto, tef::TVenda &venda, QWidget *janela);
    ~TTEFPrincipal();
    TTEFPrincipal(const TTEFPrincipal &) = delete;
    TTEFPrincipal &operator=(const TTEFPrincipal &) = delete;

    tef::TFscTEFD FscTEFD1;
    tef::TFscTEFDPayGoWeb &PayGoWeb() { return *payGoWeb_; }
    tef::TVenda &Venda() { return venda_; }

    tef::TStatusVenda StatusVenda() const { return venda_.Status; }
    // A change other than to stsLivre saves the record.
    void SetStatusVenda(tef::TStatusVenda status);
    // The operator's cancel of a wait; the wait handlers test and clear it.
    bool InterromperFluxo = false;

    // The sale screen shows the operator's messages and the QR code.
    std::function<void(const std::string &texto)> OnDisplay;
    std::function<void(const std::string &arquivoImagem)> OnExibeImagem;

    void ConfigurarTEF();
    void MensagemTEF(const std::string &MsgOperador, const std::string &MsgCliente);
    void PayGoWebExibeMensagem(const std::string &Mensagem, tef::TFscTEFPGWebAPITerminalMensagem Terminal,
                               int MilissegundosExibicao);
    // After the sale's document: the summary, the vouchers, the confirmations. Never raises and never
    // undoes the cards: a confirmation that fails stays pending for the next start.
    void FinalizarVendaTef();
    void CancelarVendaTef();
    // The manager's administrative functions; a failure is shown.
    void ADM();
    void imprimirCupomEmSuaImpressoraNaoFiscal(const std::vector<std::string> &imagemCupomTEF);

    // How a pending transaction is decided from the records: true confirm (its sale was recorded), false
    // undo (its sale was not), nothing when the records do not know it. Its sale is the one it carries,
    // or the one its backup file (same network and NSU) carries, or, for a backup from before sales were
    // named there, the card sale record's when that record holds it.
    std::optional<bool> DecisaoPendente(const tef::TFscTEFDResp &Resp);
    // Whether the sale a card sale record names ("number|yyyyMMdd|HHmmss": its number, day and opening
    // time) stands recorded and not cancelled; nothing when the name is not of that form or the records
    // cannot be read.
    std::optional<bool> VendaGravada(const std::string &Venda);

    // --- Handlers of FscTEFD1 ----------------------------------------------------------------------
    void FscTEFD1ExibeMsg(tef::TFscTEFDOperacaoMensagem Operacao, const std::string &Mensagem,
                          int &AModalResult);
    void FscTEFD1AguardaResp(const std::string &Arquivo, int SegundosTimeOut, bool &Interromper);
    void FscTEFD1AntesFinalizarRequisicao(tef::TFscTEFDReq &Req);
    void FscTEFD1BloqueiaMouseTeclado(bool Bloqueia, bool &Tratado);
    void FscTEFD1ComandaECF(tef::TFscTEFDOperacaoECF Operacao, tef::TFscTEFDResp &Resp, int &RetornoECF);
    void FscTEFD1ComandaECFImprimeVia(tef::TFscTEFDTipoRelatorio TipoRelatorio, int Via,
                                      const std::vector<std::string> &ImagemComprovante, int &RetornoECF);
    void FscTEFD1InfoECF(tef::TFscTEFDInfoECF Operacao, std::string &Retorno);
    void FscTEFD1DepoisConfirmarTransacoes(tef::TFscTEFDRespostasPendentes &RespostasPendentes);
    void FscTEFD1DepoisCancelarTransacoes(tef::TFscTEFDRespostasPendentes &RespostasPendentes);
    void FscTEFD1ExibeQRCode(const std::string &Dados);

    // --- Handlers of the PayGo Web manager --------------------------------------------------------
    void FscTEFD1PayGoWebAguardaPinPad(tef::TFscTEFPGWebAPIOperacaoPinPad OperacaoPinPad, bool &Cancelar);
    void FscTEFD1PayGoWebAvaliarTransacaoPendente(uint32_t &Status, const std::string &Mensagem,
                                                  tef::TFscTEFDResp &Resp);
    void FscTEFD1PayGoWebExibeMenu(const std::string &Titulo, const std::vector<std::string> &Opcoes,
                                   int &ItemSelecionado, bool &Cancelado);
    void FscTEFD1PayGoWebObtemCampo(const tef::TFscTEFPGWebAPIDefinicaoCampo &DefinicaoCampo,
                                    std::string &Resposta, bool &Validado, bool &Cancelado);

private:
    void log(const std::string &linha);
    void processarMensagens();
    // The confirmation or cancellation of a response reaches its payment in the record.
    tef::TPagamento *pagamento(const tef::TFscTEFResp &r);

    TContexto &ctx_;
    tef::TVenda &venda_;
    QWidget *janela_;
    tef::TFscTEFDPayGoWeb *payGoWeb_ = nullptr;
    int ultimaEspera_ = 0;
    int viasImpressas_ = 0;
    bool cancelandoVenda_ = false;
};

} // namespace zv::app
