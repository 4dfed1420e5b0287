/*
 * Builds the SAT receipt with its fixed layout and ties it to the data module's SAT component. The
 * caller owns the receipt it gets back, while the link works on a plain pointer, so the receipt is
 * created first and linked afterwards.
 */
#include "app/ExtratoSAT.h"

#include "app/frmmodulo.h"
#include "platform/os/Settings.h"
#include "printing/FscSATExtratoFortes.h"

namespace zv::app {

std::unique_ptr<printing::TFscSATExtratoFortes> CriarFscSATExtratoFortes(platform::os::Settings &settings) {
    auto e = std::make_unique<printing::TFscSATExtratoFortes>();
    e->MostraPreview = false;
    e->MargemInferior = e->MargemSuperior = e->MargemEsquerda = e->MargemDireita = 1.0;
    // Resets the whole group before Esticar is set, so no other field keeps an earlier value.
    e->ExpandeLogoMarcaConfig = {};
    e->ExpandeLogoMarcaConfig.Esticar = true;
    e->CasasDecimais.Formato = base::tdetInteger;
    e->CasasDecimais.qCom(2);
    e->CasasDecimais.vUnCom(2);
    e->CasasDecimais.MaskqCom = ",0.00";
    e->CasasDecimais.MaskvUnCom = ",0.00";
    e->AlterarEscalaPadrao = true;
    e->MsgAppQRCode = sat::TFscSATExtratoClass::kMsgAppQRCodePadrao;
    e->FormularioContinuo = true;
    e->LarguraBobina = 250;
    e->Sistema = settings.Ler("SoftwareHouse", "Sistema", "Zorvana PDV - Zorvanatec");
    e->Site = settings.Ler("SoftwareHouse", "Site", "www.zorvanatec.com.br");
    return e;
}

void LigarFscSATExtratoFortes(Tfrmmodulo &modulo, printing::TFscSATExtratoFortes *extrato) {
    // Linking goes through the receipt; unlinking goes through the component and does nothing when
    // the module has none.
    if (extrato)
        extrato->FscSAT(modulo.FscSAT.get());
    else if (modulo.FscSAT)
        modulo.FscSAT->Extrato(nullptr);
}

} // namespace zv::app
