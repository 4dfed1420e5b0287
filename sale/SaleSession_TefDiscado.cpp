// The dial-up TEF in the sale: the card and cheque amounts through the manager's files, then the
// transaction confirmed with its voucher on the receipt printer, or undone.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "platform/os/Paths.h"
#include "sale/ReceiptPrinter.h"

#include <filesystem>
#include <fstream>

namespace zv::sale {

// The setting must read exactly "discado"; when it is absent the default names another manager, so
// dial-up is never assumed.
bool SaleSession::TefDiscadoAtivo() {
    return modulo().HabTEF && contexto().settings.Ler("TEF", "Gerenciador", "PayGo Web") == "discado";
}

// Built at the first call and kept, so the settings read here are not read again for the same
// object. The callbacks capture this session and must not be called after it is gone.
tef::TTefDiscado &SaleSession::TefDiscado() {
    if (!tefDiscado) {
        tef::HostTefDiscado h;
        // The input lock is released before either dialog, since the operator has to answer it.
        h.Aviso = [this](const std::string &texto, const std::string &titulo) {
            bloqueio().Bloquear(false);
            dialogos().CaixaMensagem(texto, titulo, platform::ui::InfoDialogo::Tipo::Aviso);
        };
        h.Pergunta = [this](const std::string &texto, const std::string &titulo) {
            bloqueio().Bloquear(false);
            return dialogos().CaixaMensagem(texto, titulo, platform::ui::InfoDialogo::Tipo::Aviso, true);
        };
        h.Mensagem = [this](const std::array<std::string, 4> &linhas, int segundos) {
            tef().MensagemTefDiscado(linhas, segundos);
        };
        h.ProcessarMensagens = [this] { tela().Repintar(); };
        h.Log = [this](const std::string &linha) { contexto().logs.Log(linha); };
        tefDiscado = std::make_unique<tef::TTefDiscado>(contexto().TefDiscado, platform::os::DataRoot(),
                                                        platform::os::PastaDoPrograma() + "TEF_DIAL", h);
        // How long a manager that took a request may take to answer it.
        const int limite = contexto().settings.LerInteiro("TEF", "LimiteRespostaDiscado", 120);
        // Zero or a negative limit falls back to 120 seconds: -5 gives 120, while 45 stays 45.
        tefDiscado->LimiteResposta = std::chrono::seconds(limite > 0 ? limite : 120);
    }
    return *tefDiscado;
}

// UsouTefDiscado is raised before the request goes out and stays raised whatever the result, until
// FinalizaTefDiscado or CancelaTefDiscado lowers it.
bool SaleSession::TEF_Pagamento(tef::TTef_Tipo Tef_tipo, double valor) {
    const bool cheque = Tef_tipo == tef::Tef_Venda_Cheque;
    auto &m = modulo();
    m.BandeiraTEF = 0;
    if (m.UsaTefTecban)
        m.BandeiraTEF = static_cast<unsigned char>(tef().EscolheBandeiraTEF(cheque));
    UsouTefDiscado = true;
    m.VendedorConfirmado = true;
    auto &d = TefDiscado();
    return cheque ? d.TEF_Cheque(m.BandeiraTEF, CupomTef(), valor)
                  : d.TEF_Cartao(m.BandeiraTEF, CupomTef(), valor);
}

// Prints the voucher first, then settles the transaction. Without a TEF.Imp file the printing is
// skipped and the settling still takes place.
void SaleSession::FinalizaTefDiscado() {
    auto &d = TefDiscado();
    const std::string imp = d.PastaLocal() + "TEF.Imp";
    std::error_code ec;
    if (std::filesystem::exists(imp, ec)) {
        Imprime_display("Impressão comprovante TEF", Cor::Branco);
        std::ifstream f(imp, std::ios::binary);
        for (std::string linha; std::getline(f, linha);) {
            // The file is opened in binary, so a CRLF ending leaves its CR on the line. Empty
            // lines are still sent to the printer, which keeps the voucher's spacing.
            if (!linha.empty() && linha.back() == '\r')
                linha.pop_back();
            const std::string r = impressora().ImprimeLinha(principal().PortaImpressora, linha);
            if (r != "OK") {
                contexto().logs.Log("Comprovante TEF não impresso: " + r);
                break;
            }
        }
    }
    // Any TefErro other than the text "0" undoes the transaction. The input lock is taken only
    // after this branch because CancelaTefDiscado takes its own.
    if (contexto().TefDiscado.TefErro != "0") {
        CancelaTefDiscado();
        return;
    }
    // Keyboard and mouse held back while the manager confirms or undoes.
    const EntradaBloqueada bloqueada(bloqueio());
    Imprime_display("Confirmando TEF", Cor::Branco);
    d.TefVerificaAtivo();
    d.TefConfirma();
    UsouTefDiscado = false;
}

void SaleSession::CancelaTefDiscado() {
    auto &d = TefDiscado();
    const EntradaBloqueada bloqueada(bloqueio());
    Imprime_display("Cancelando TEF", Cor::Vermelho);
    d.TefVerificaAtivo();
    d.TefNaoConfirma();
    d.TefLimpaArquivos();
    d.TefPendente();
    // Reached only when the four calls above return: an exception from one of them leaves the flag
    // raised, while the input lock still ends with the scope.
    UsouTefDiscado = false;
}

} // namespace zv::sale
