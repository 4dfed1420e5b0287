#pragma once

#include "fiscal/dfe/Configuracoes.h"
#include "fiscal/nfe/ConversaoNFe.h"

#include <string>

namespace zv::dfe {

// NF-e/NFC-e options.
class TGeralConfNFe : public TGeralConf {
public:
    using TGeralConf::TGeralConf;

    nfe::TpcnModeloDF ModeloDF() const { return FModeloDF; }
    // Also sets ModeloDFCodigo.
    void SetModeloDF(nfe::TpcnModeloDF valor);
    // 55 or 65.
    int ModeloDFCodigo() const { return FModeloDFCodigo; }
    nfe::TpcnVersaoDF VersaoDF = nfe::ve400;
    bool AtualizarXMLCancelado = false;
    // Six digits, left-filled with "0"; a text that is not a number counts as 0. A number above six
    // digits raises EFscDFeException: cutting it would print a QR code the authority cannot check.
    const std::string &IdCSC() const { return FIdCSC; }
    void SetIdCSC(const std::string &valor);
    // Stored trimmed.
    const std::string &CSC() const { return FCSC; }
    void SetCSC(const std::string &valor);
    nfe::TpcnVersaoQrCode VersaoQRCode = nfe::veqr200;
    bool CamposFatObrigatorios = true;
    base::TForcarGeracaoTag ForcarGerarTagRejeicao938 = base::fgtNunca;

private:
    nfe::TpcnModeloDF FModeloDF = nfe::moNFe;
    int FModeloDFCodigo = 55;
    std::string FIdCSC;
    std::string FCSC;
};

// NF-e/NFC-e folders.
class TArquivosConfNFe : public TArquivosConf {
public:
    using TArquivosConf::TArquivosConf;

    bool EmissaoPathNFe = false;
    bool SalvarEvento = false;
    bool SalvarApenasNFeProcessadas = false;
    bool NormatizarMunicipios = false;
    std::string PathArquivoMunicipios;
    std::string PathNFe;
    std::string PathInu;
    std::string PathEvento;

    // Folder of note files: literal and model part "NFe" for 55, "NFCe" for 65, the component's model
    // for 0 ("NFe" without a component), none otherwise.
    std::string GetPathNFe(base::TDateTime Data = 0, const std::string &CNPJ = "", const std::string &IE = "",
                           int Modelo = 0);
    // Folder of event files; with AdicionarLiteral the event's name is one more part.
    std::string GetPathEvento(base::TpcnTpEvento tipoEvento, const std::string &CNPJ = "",
                              const std::string &IE = "", base::TDateTime Data = 0);
};

// The configuration of the NF-e component.
class TConfiguracoesNFe : public TConfiguracoes {
public:
    explicit TConfiguracoesNFe(base::TFscComponent *AOwner = nullptr);

    TGeralConfNFe &Geral() const { return static_cast<TGeralConfNFe &>(TConfiguracoes::Geral()); }
    TArquivosConfNFe &Arquivos() const { return static_cast<TArquivosConfNFe &>(TConfiguracoes::Arquivos()); }

protected:
    std::unique_ptr<TGeralConf> CreateGeralConf() override;
    std::unique_ptr<TArquivosConf> CreateArquivosConf() override;
};

} // namespace zv::dfe
