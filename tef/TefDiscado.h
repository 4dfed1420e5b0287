#pragma once

// The dial-up TEF: card and cheque payments through a TEF manager program of the dial-up kind, by
// request, status and response files in the manager's folder (REQ and RESP), one field per line. Every
// routine reports through TefErro ("0" done, "1" failed) and never raises; the waits sleep on the
// caller's thread and let the host run its events.

#include <array>
#include <chrono>
#include <functional>
#include <string>

namespace zv::tef {

// The network a dial-up payment goes to (the network window's choice).
enum Tbandeira_tef { Tef_Redecard, Tef_Visanet, Tef_Amex, Tef_TecBan, Tef_Hipercard, Tef_Tribanco };
enum TTef_Tipo { Tef_Venda_Cartao, Tef_Venda_Cheque };

// The unit's state, kept by the application context.
struct TEstadoTefDiscado {
    std::string TefErro = "0";
    std::string TefPastaGerenciador; // with REQ and RESP
    std::string TefPastaLocal;       // the program's own working folder
    int TefSegundosMensagem = 5;
    int TefLimiteStatus = 7;
    int TefIdentificacao = 0;
    int TefTipoGerenciador = 0; // 0 TEF_DIAL, 1 TEF_DISC, 2 HiperTEF/HiperLINK
    std::string TefMensagem;
    // Fields 002-000 to 017-000, 022-000 to 027-000 and 030-000 to 040-000.
    std::array<std::string, 33> TefCampos;
};

// What the dial-up TEF needs of the program around it.
struct HostTefDiscado {
    // A message box with the warning icon; the text also goes to TefMensagem.
    std::function<void(const std::string &texto, const std::string &titulo)> Aviso;
    // A Yes/No question; true for Yes.
    std::function<bool(const std::string &texto, const std::string &titulo)> Pergunta;
    // The TEF message window with its four lines, for TefSegundosMensagem seconds.
    std::function<void(const std::array<std::string, 4> &linhas, int segundos)> Mensagem;
    std::function<void()> ProcessarMensagens;
    std::function<void(const std::string &linha)> Log;
};

class TTefDiscado {
public:
    // `unidadeSistema` is the data root the manager folders hang from; `pastaLocal` the program's own
    // "TEF_DIAL" folder.
    TTefDiscado(TEstadoTefDiscado &estado, std::string unidadeSistema, std::string pastaLocal,
                HostTefDiscado host);

    // How long the status wait sleeps between looks, and how long a response (and its local copy) may
    // take once the manager took the request; then the request fails.
    std::chrono::milliseconds PausaStatus{1000};
    std::chrono::milliseconds PausaResposta{1500};
    std::chrono::milliseconds LimiteResposta{std::chrono::seconds(120)};

    // The slot of a field ("003-000"); nullptr for a field the unit does not keep.
    std::string *Campo(const std::string &codigo);

    // The sale's payments: gp.tmp, the fields, the transaction; true when TefErro is "0".
    bool TEF_Cartao(int bandeira, const std::string &coo, double valor);
    bool TEF_Cheque(int bandeira, const std::string &coo, double valor);

    void TefPreparaCampos();
    void TefLimpaArquivos();
    void TefExistePendente(const std::string &modo);
    void TefProximaIdentificacao();
    void TefEnviaComando(const std::string &header);
    void TefAguardaStatus(const std::string &header, int identificacao);
    void TefLeResposta(const std::string &header, int identificacao);
    void TefGeraComprovante();
    void TefVerificaAtivo();
    void TefCartao();
    void TefCheque();
    void TefConfirma();
    void TefNaoConfirma();
    void TefPendente();
    void MostraMensagemTef(const std::string &l1, const std::string &l2, const std::string &l3,
                           const std::string &l4);

    // Empty when the manager's folders are safe to use; otherwise the message naming the folder that
    // others could write to (anyone who can write there could answer for the manager).
    std::string VerificaPastas();

    // The operator declined to wait for a manager that is not active (TefVerificaAtivo): no request of
    // this payment reached a manager, so there is nothing to confirm or undo, and the manager is not asked
    // again until the next payment or pending check.
    bool GerenciadorInativo() const { return inativo_; }

    const std::string &Pasta() const { return e_.TefPastaGerenciador; }
    const std::string &PastaLocal() const { return e_.TefPastaLocal; }

private:
    void log(const std::string &linha);
    void aviso(const std::string &texto, const std::string &titulo);
    bool pagamento(int bandeira, const std::string &coo, double valor, bool cheque);
    void enviaComando(const std::string &header);

    TEstadoTefDiscado &e_;
    std::string unidade_;
    HostTefDiscado host_;
    bool inativo_ = false;
};

} // namespace zv::tef
