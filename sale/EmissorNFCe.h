#pragma once

// The NFC-e branch of the finishing: the coupon's note built, then authorised by the tax authority or
// issued offline in contingency, and filed in the till's folders (validated, transmitted, contingency).
//
// One sale has one note. The number comes from this till's PARAMETROS.NFCE_NUMERO and only moves on
// when the sale is recorded (or at once when the number is used up by a denial, or by a note another
// coupon left), so a confirmation repeated after a lost answer, or after the program stopped, rebuilds the
// same number and access key and finds its note: it consults that note instead of sending another, and
// while the authority cannot answer about it the sale waits on it, never taking an offline note instead.
// The coupon's recovery row names each note (key, number, file) before it is signed, filed or sent, so
// that after a stop the note is found even when the rebuilt key differs, and the coupon is not given up
// while that note may be valid; a note file the row does not name is never the sale's.

#include "sale/EmissorDocumento.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <string>

namespace zv::app {
class TContexto;
class Tfrmmodulo;
} // namespace zv::app
namespace zv::dfe {
class TFscNFe;
}
namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

class LeituraEmissao;
struct ContingenciaNFCe;

class EmissorNFCe : public EmissorDocumento {
public:
    // Prints the note held by the component's list (DANFC-e, copies, preview, PDF).
    using Impressao =
        std::function<void(dfe::TFscNFe &, const DocumentoEmitido &, const ImpressaoDocumento &)>;

    // On the data module's NF-e component and local database, logging to the program's logs.
    explicit EmissorNFCe(app::TContexto &contexto, Impressao impressao = {})
        : ctx_(contexto), impressao_(std::move(impressao)) {}

    TipoDocumento Tipo() const override { return TipoDocumento::NFCe; }

    // ConfigurarNFCe, then EmiteNFCe; in order-module mode a failure that is not a building error forces
    // contingency and issues once more. A failure returns `sucesso` false with its reason in `erro`.
    // The contingency period the settings bring is the one the emission starts from; the one it leaves
    // goes back through the port.
    DocumentoEmitido Emitir(const Cupom &cupom, const AjustesEmissao &ajustes, PortaEmissao &porta) override;
    void Imprimir(const DocumentoEmitido &documento, const ImpressaoDocumento &opcoes) override;

    // Attempts of one emission: a number already held by a recorded sale, or a transmitted file the
    // authority does not know, makes one more.
    static constexpr int kTentativas = 3;

    int NumeroNFCeEmitida = 0; // the last note authorised or issued offline
    std::string LoteNFCe = "1";
    bool EnvioSincrono = true;

private:
    // Goes on with the reading transaction the finishing left open (the settings' row and the number's
    // check): the note's data and the recovery row's binding join it, one commit before the note is signed.
    bool ContinuaLeitura() const override { return true; }

private:
    // One pass of the emission: the note of the coupon authorised, issued offline, or not issued.
    DocumentoEmitido EmiteNFCe(const Cupom &cupom, const AjustesEmissao &ajustes, PortaEmissao &porta,
                               ContingenciaNFCe &contingencia, LeituraEmissao &leitura);

    app::TContexto &ctx_;
    Impressao impressao_;
};

// The reason and outcome of sending a kept contingency note.
struct EnvioContingencia {
    bool enviada = false; // authorised (OFFLINE 3)
    std::string mensagem; // what the authority or the transport said
    // The sale was cancelled at the till: its note's cancellation is not registered yet.
    bool cancelamentoPendente = false;
};

// Sends later a contingency note of this till that a sale recorded (CUPOM.OFFLINE 1, file in
// CHAVE_NFCE_OFF): the stored XML goes out as it stands (batch 1, asynchronous), never re-signed, so its
// key and the QR code printed for the customer stay valid; then its key is consulted. 100 or 150 stores
// the protocol with OFFLINE 3 and writes the authorised XML into the validated folder. A 539 (the number
// authorised under another key) is settled through the note of that number on disk: when the authority
// holds that one, the sale takes its key and protocol.
EnvioContingencia EnviarNFCeContingencia(app::Tfrmmodulo &modulo, platform::db::Conexao &local, int codCaixa,
                                         const std::string &codigoCupom);

// A contingency note whose sale was cancelled at the till before it was sent (CUPOM.CANCELADO 1 with
// OFFLINE 1 or 3 and NFCE_CANCELADA not "S") still reaches the authority, since it was printed with its QR
// code; once authorised (OFFLINE 3) its cancellation event follows, and when the authority registers it
// (135) the row gets NFCE_CANCELADA "S". False while the cancellation stays pending; `mensagem` says why.
bool EnviarCancelamentoPendente(app::Tfrmmodulo &modulo, platform::db::Conexao &local,
                                const std::string &codigoCupom, std::string &mensagem);

// The XML of a finished sale's NFC-e (by its coupon number) as the consumer is to get it: the contingency
// note while it is not sent (OFFLINE 1), otherwise the authorised note in the transmitted folder. Empty
// when the sale has no note.
std::string ArquivoDaNotaDaVenda(app::Tfrmmodulo &modulo, platform::db::Conexao &local, int codCaixa,
                                 const std::string &numero);

// The file the NF-e component gives the note of a key in one of the till's folders (its month
// sub-folder, the month of the key). Throws on a key too short to name its month.
std::string ArquivoDaChave(dfe::TFscNFe &nfce, const std::string &pasta, const std::string &chave);

} // namespace zv::sale
