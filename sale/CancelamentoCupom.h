#pragma once

// The fiscal side of cancelling a finished coupon: the NFC-e cancellation event at the tax authority
// (through the data module's NF-e component) and the SAT equipment's cancellation. The sale session
// records the outcome; these only talk to the component or the equipment.

#include <QDate>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv::app {
class Tfrmmodulo;
struct TVariaveisModulo;
} // namespace zv::app

namespace zv::sale {

struct CupomNFCeCancelar {
    std::string chave; // CHAVE_NFCE: the access key of the authorised note
    QDate data;        // DATA: the note's folder is the transmitted folder of that month
    std::string justificativa;
    std::string arquivo{}; // the note's file when the caller holds it (an open coupon's note), else by DATA
    // Only a note already in the cancelled folder is consulted; for any other nothing is sent.
    bool soJaCancelada = false;
};

struct RespostaCancelamentoNFCe {
    enum class Situacao {
        Homologado,     // lot 128 and event 135 or 155: the authority registered the cancellation
        LoteRecusado,   // lot other than 128
        EventoRecusado, // lot 128, another event answer (a 573 is consulted still)
        Erro,           // the note could not be loaded, or sending failed
    };
    Situacao situacao = Situacao::Erro;
    int cStatLote = 0;
    int cStatEvento = 0;
    std::string xMotivo; // the first event answer's (or the lot's when it has none)
    // Consultation after a registered or duplicate cancellation: answered, and its cStat and protocol.
    bool consultaRespondida = false;
    int cStatConsulta = 0;
    std::string protocolo; // the consultation's protocol (the event's when not 101)
    std::string nNF, chave;
    double vNF = 0;
    std::string arquivoCancelado; // the note's XML in the cancelled folder
    std::string erro;
    // The event went out (or may have): with no answer read, the authority may hold it registered.
    bool enviado = false;
    // The note was found in the cancelled folder (registered at an earlier try): no event was sent, the
    // consultation alone settles it, and cStatEvento and xMotivo are the consultation's.
    bool soConsultada = false;
};

// Consultation answers of a cancelled note.
bool NotaCanceladaNaConsulta(int cStat);

class CancelamentoNFCe {
public:
    virtual ~CancelamentoNFCe() = default;
    virtual RespostaCancelamentoNFCe Cancelar(const CupomNFCeCancelar &cupom) = 0;
    // The keys of the notes in the till's cancelled folder of the month of `data` and of the month before.
    virtual std::vector<std::string> NotasCanceladas(const QDate &) { return {}; }
};

// Over the data module's NF-e component: set up by ConfigurarNFCe, the note loaded from this till's
// transmitted folder of its key's month, the event sent, the note consulted, saved in the cancelled folder
// and removed from the transmitted one; the component's settings put back afterwards. A note already in the
// cancelled folder is only consulted.
class CancelamentoNFCeComponente : public CancelamentoNFCe {
public:
    CancelamentoNFCeComponente(app::Tfrmmodulo &dados, app::TVariaveisModulo &modulo)
        : dados_(dados), modulo_(modulo) {}
    RespostaCancelamentoNFCe Cancelar(const CupomNFCeCancelar &cupom) override;
    std::vector<std::string> NotasCanceladas(const QDate &data) override;

private:
    RespostaCancelamentoNFCe ConsultaNotaJaCancelada(const std::string &arquivo, const std::string &chave);

    app::Tfrmmodulo &dados_;
    app::TVariaveisModulo &modulo_;
};

// The SAT equipment's answer to the cancellation of the CF-e in `arquivo` (CHAVE_NFCE): cancelled only
// on code 7000; otherwise the equipment's message.
struct RespostaCancelamentoSAT {
    bool cancelado = false;
    std::string mensagem;
    // The equipment answered this ask and cancelled nothing (not a failure to reach it).
    bool recusado = false;
};
using CancelarCFeSAT = std::function<RespostaCancelamentoSAT(const std::string &arquivo)>;

} // namespace zv::sale
