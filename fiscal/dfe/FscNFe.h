#pragma once

#include "fiscal/base/Currency.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/ConfiguracoesNFe.h"
#include "fiscal/dfe/DanfeHost.h"
#include "fiscal/dfe/FscDFe.h"
#include "fiscal/dfe/FscNFeException.h"
#include "fiscal/nfe/ConversaoNFe.h"

#include <memory>
#include <string>

namespace zv::nfe {
class TNFe;
}

namespace zv::dfe {

class TCartaCorrecao;
class TEventoNFe;
class TNotasFiscais;
class TWebServices;

// The NF-e/NFC-e component: the list of notes, the web-service clients, the working state and the link
// to the DANFE, on the fiscal-document base (configuration, certificate, service table).
class TFscNFe : public TFscDFe, public DanfeHost {
public:
    TFscNFe();
    ~TFscNFe() override;

    TConfiguracoesNFe &Configuracoes() const;
    TNotasFiscais &NotasFiscais() const { return *FNotasFiscais; }
    TWebServices &WebServices() const { return *FWebServices; }
    // The event batch sent by EnviarEvento.
    TEventoNFe &EventoNFe() const { return *FEventoNFe; }
    TCartaCorrecao &CartaCorrecao() const { return *FCartaCorrecao; }

    // Not owned; linking makes the DANFE point back to this component.
    DanfeNFe *DANFE() const override { return FDANFE; }
    void SetDANFE(DanfeNFe *valor) override;

    nfe::TStatusFscNFe Status() const { return FStatus; }
    // Stores a changed state and reports it through OnStatusChange.
    void SetStatus(nfe::TStatusFscNFe stNewStatus);

    // Signs and validates every note (between 1 and 50), hands the batch to the authorisation service
    // and, when asked, prints the authorised notes.
    bool Enviar(const std::string &ALote, bool Imprimir, bool Sincrono, bool Zipado);
    // Completes the events (between 1 and 20) from the loaded notes and sends them as batch idLote.
    // A refused batch raises its reason.
    bool EnviarEvento(int64_t idLote);

    // Text of the NFC-e QR code (versions 0, 1 and 2). Without a CSC it is refused in production; in
    // homologation a substitute stands in.
    std::string GetURLQRCode(int CUF, base::TpcnTipoAmbiente TipoAmbiente, const std::string &AChaveNFe,
                             const std::string &Destinatario, base::TDateTime DataHoraEmissao,
                             base::Currency ValorTotalNF, base::Currency ValorTotalICMS,
                             const std::string &DigestValue, double Versao);
    std::string GetURLConsultaNFCe(int CUF, base::TpcnTipoAmbiente TipoAmbiente, double Versao);
    static nfe::TpcnVersaoQrCode AjustarVersaoQRCode(nfe::TpcnVersaoQrCode AVersaoQRCode,
                                                     nfe::TpcnVersaoDF AVersaoXML);
    // The 36-digit data key printed on a DANFE issued in contingency.
    static std::string GerarChaveContingencia(const nfe::TNFe &FNFe);

    // Processed answers, denials included (110, 301, 302, 303): the stored protocol relies on them.
    // Whether a note may be taken as issued is NotaFiscal::Autorizada.
    static bool CstatConfirmada(int AValue);
    static bool CstatProcessado(int AValue);
    static bool CstatCancelada(int AValue);
    static bool EhAutorizacao(nfe::TpcnVersaoDF AVersao, nfe::TpcnModeloDF AModelo, int AUFCodigo);

    // Full path of the schema file of a layout (empty when there is none).
    std::string GerarNomeArqSchema(nfe::TLayOut ALayOut, double VersaoServico);
    std::string GerarNomeArqSchemaEvento(nfe::TSchemaNFe ASchemaEventoNFe, double VersaoServico);

    using TFscDFe::LerServicoDeParams;
    using TFscDFe::LerVersaoDeParams;
    // Address, version, SOAP namespace and action of a layout's service for the configured state (or
    // its contingency authority) and environment.
    void LerServicoDeParams(nfe::TLayOut LayOutServico, double &Versao, std::string &URL,
                            std::string &Servico, std::string &SoapAction);
    // The authority whose services serve the notes of state `uf` (its letters) under the configured emission
    // form: SVC-AN or SVC-RS in those contingency forms, the state's own otherwise. Every web service asks
    // here.
    std::string AutoridadeDoServico(const std::string &uf) const;
    // The model the access key names (its digits 21-22); the configured model when it names none.
    nfe::TpcnModeloDF ModeloDaChave(const std::string &chave) const;
    // The version of a layout's service in the table, as "0.00".
    std::string LerVersaoDeParams(nfe::TLayOut LayOutServico);

    std::string NomeServicoToNomeSchema(const std::string &NomeServico) const override;
    std::string GetNomeModeloDFe() const override;
    std::string GetNameSpaceURI() const override;

protected:
    std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override;

private:
    std::string cscParaQRCode(const std::string &Chave, base::TpcnTipoAmbiente TipoAmbiente,
                              const std::string &IdToken);

    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
    std::unique_ptr<TEventoNFe> FEventoNFe;
    std::unique_ptr<TWebServices> FWebServices;
    DanfeNFe *FDANFE = nullptr;
    nfe::TStatusFscNFe FStatus = nfe::stIdle;
};

} // namespace zv::dfe
