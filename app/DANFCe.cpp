#include "app/DANFCe.h"

#include "app/frmmodulo.h"
#include "platform/os/Paths.h"
#include "printing/FscNFeDANFCEFR.h"

namespace zv::app {

std::string PastaPDF() {
    // The program folder's own name: on Linux "pdv" would be another folder beside "PDV".
    return platform::os::NormalizarCaminho("C:\\Zorvanatec\\PDV\\PDF\\");
}

std::unique_ptr<printing::TFscNFeDANFCEFR> CriarFSCDANFENFCe() {
    auto danfe = std::make_unique<printing::TFscNFeDANFCEFR>();
    danfe->TipoDANFE(base::tiNFCe);
    // Millimetres, replacing the templates' own margins: the templates fill the 80 mm roll up to 2 mm
    // from its edges, so anything wider would push the totals column off the paper.
    danfe->MargemSuperior = 0.8;
    danfe->MargemInferior = 0.8;
    danfe->MargemEsquerda = 0.6;
    danfe->MargemDireita = 0.51;
    danfe->CasasDecimais.qCom(2);
    danfe->CasasDecimais.vUnCom(2);
    danfe->CasasDecimais.MaskqCom = ",0.00";
    danfe->CasasDecimais.MaskvUnCom = ",0.00";
    danfe->ImprimeTributos = printing::trbSeparadamente;
    danfe->ImprimeNomeFantasia = true;
    danfe->Sistema = "Zorvana PDV";
    danfe->PathPDF(PastaPDF());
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
