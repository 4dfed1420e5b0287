#include "app/DANFCe.h"

#include "app/frmmodulo.h"
#include "platform/os/Paths.h"
#include "printing/FscNFeDANFCEFR.h"

namespace zv::app {

std::unique_ptr<printing::TFscNFeDANFCEFR> CriarFSCDANFENFCe() {
    auto danfe = std::make_unique<printing::TFscNFeDANFCEFR>();
    danfe->TipoDANFE(base::tiNFCe);
    // Millimetres: 0.8 cm at top and bottom, 0.6 cm left, 0.51 cm right.
    danfe->MargemSuperior = 8.0;
    danfe->MargemInferior = 8.0;
    danfe->MargemEsquerda = 6.0;
    danfe->MargemDireita = 5.1;
    danfe->CasasDecimais.qCom(2);
    danfe->CasasDecimais.vUnCom(2);
    danfe->CasasDecimais.MaskqCom = ",0.00";
    danfe->CasasDecimais.MaskvUnCom = ",0.00";
    danfe->ImprimeTributos = printing::trbSeparadamente;
    danfe->ImprimeNomeFantasia = true;
    danfe->Sistema = "Zorvana PDV";
    danfe->PathPDF(platform::os::NormalizarCaminho("C:\\Zorvanatec\\pdv\\PDF\\"));
    danfe->Logo = platform::os::NormalizarCaminho("C:\\Zorvanatec\\pdv\\Img\\logo-nfce.jpg");
    return danfe;
}

void LigarFSCDANFENFCe(Tfrmmodulo &modulo, printing::TFscNFeDANFCEFR *danfe) {
    if (!danfe) {
        modulo.LigarDANFCe(nullptr, nullptr);
        return;
    }
    modulo.LigarDANFCe(danfe, [danfe](const std::string &arquivo) { danfe->FastFile(arquivo); });
}

} // namespace zv::app
