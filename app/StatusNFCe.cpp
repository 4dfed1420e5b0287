/*
 * Shows the operator what the NF-e component is doing. Once hooked, each status change of the
 * component runs the handler, which reads the current status, hides the window when idle, or shows
 * the step's text under the line naming the environment. A step without text leaves the window as
 * it was.
 */
#include "app/StatusNFCe.h"

#include "app/frmMsg_Operador.h"
#include "app/frmmodulo.h"
#include "fiscal/dfe/FscNFe.h"

namespace zv::app {

// Statuses not listed, stIdle among them, give "", which the handler takes as "change nothing".
std::string TextoStatusNFCe(nfe::TStatusFscNFe status) {
    switch (status) {
    case nfe::stNFeStatusServico:
        return "Verificando Status do servico...";
    case nfe::stNFeRecepcao:
        return "Enviando dados da NFCe...";
    case nfe::stNFeRetRecepcao:
        return "Recebendo dados da NFCe...";
    case nfe::stNFeConsulta:
        return "Consultando NFCe...";
    case nfe::stNFeCancelamento:
        return "Enviando cancelamento de NFCe...";
    case nfe::stNFeInutilizacao:
        return "Enviando pedido de inutilização...";
    case nfe::stNFeRecibo:
        return "Consultando recibo de lote...";
    case nfe::stNFeCadastro:
        return "Consultando cadastro...";
    case nfe::stNFeEmail:
        return "Enviando nota eletrônica por e-mail...";
    case nfe::stNFeCCe:
        return "Enviando carta de correção eletrônica...";
    case nfe::stNFeEvento:
        return "Enviando evento...";
    default:
        return "";
    }
}

// Any value other than taProducao reads as homologation. The line break puts the step's text on
// the second line.
std::string PrefixoAmbienteNFCe(base::TpcnTipoAmbiente ambiente) {
    return ambiente == base::taProducao ? "Ambiente de Produção: \n" : "Ambiente de Homologação: \n";
}

void FSCNFCeStatusChange(const dfe::TFscNFe &FSCNFCe, TfrmStatus &frmStatus) {
    const auto status = FSCNFCe.Status();
    // Idle is tested before the text, since its text is empty too and the early return below would
    // leave the window on screen.
    if (status == nfe::stIdle) {
        frmStatus.hide();
        return;
    }
    const std::string texto = TextoStatusNFCe(status);
    if (texto.empty())
        return;
    const std::string prefixo = PrefixoAmbienteNFCe(FSCNFCe.Configuracoes().WebServices().Ambiente);
    // Repaints and lets pending messages through, so the step is seen while the request blocks.
    frmStatus.MensagemStatus(prefixo, prefixo + texto);
}

void LigarStatusNFCe(Tfrmmodulo &modulo, TfrmStatus *frmStatus) {
    if (!frmStatus) {
        modulo.FSCNFCe->OnStatusChange = nullptr;
        return;
    }
    // The lambda keeps a reference to the module and a bare pointer to the window, and looks the
    // component up again at each change.
    modulo.FSCNFCe->OnStatusChange = [&modulo, frmStatus] {
        FSCNFCeStatusChange(*modulo.FSCNFCe, *frmStatus);
    };
}

} // namespace zv::app
