#pragma once

// What the document windows of the back office share: a sale row as the lists read it, the receipt
// cancellation, the release of a cancelled sale's fuel deliveries, the reprint of a sale's document, and
// the contingency notes' log.

#include "app/ContextoFwd.h"

#include <QDate>

#include <stdexcept>
#include <string>
#include <vector>

namespace zv::platform::db {
class Query;
}

namespace zv::backoffice {

// One finished sale (CUPOM, with its customer's name) as a document list shows it.
struct DocumentoVenda {
    std::string CODIGO;
    QDate DATA;
    std::string NUMERO;
    int NFCE_SERIE = 0;
    int NFCE_NUM = 0; // 0: no NFC-e number
    std::string NOME;
    long long VALOR_TOTAL = 0; // cents
    int COD_SUP_AUT = 0;
    std::string NFCE_CANCELADA;
    int CANCELADO = 0;
    std::string CHAVE_NFCE; // the NFC-e's access key, or a receipt's XML file
    int OFFLINE = 0;        // 0 online, 1 contingency not sent, 2 receipt, 3 contingency sent
    std::string NFCE_PROTOCOLO;
    std::string COD_CLIENTE;
    std::string ERRO_CONTINGENCIA;
    std::string CHAVE_NFCE_OFF;

    bool Cancelada() const { return NFCE_CANCELADA == "S"; }
    // Cancelled at the till while its note was a contingency note: the note's cancellation at the
    // authority is still to come.
    bool CancelamentoPendente() const {
        return CANCELADO == 1 && !Cancelada() && (OFFLINE == 1 || OFFLINE == 3);
    }
    bool Comprovante() const { return OFFLINE == 2; }
};

// The row at the query's cursor; columns the statement did not select stay empty.
DocumentoVenda LerDocumentoVenda(const platform::db::Query &q);

// Every row of an executed query, the highest coupon number first (a documents list's order). Sorted
// here rather than by the engine: Firebird sorts whole rows, and the keys and the error text make each
// row several kilobytes, most of a busy day's list time.
std::vector<DocumentoVenda> LerDocumentosPorNumero(platform::db::Query &q);

// "logNotasOffline.txt" in the program folder, emptied at 3000 lines.
void GravaLogNotasOffline(app::TContexto &contexto, const std::string &texto);

// The name (ADM.INFO1) of a user; empty when there is none.
std::string NomeUsuario(app::TContexto &contexto, int codigo);

enum class ResultadoCancelamento { Cancelado, JaCancelado };

// Cancels a non-fiscal receipt locally with the authorising supervisor: the sale and its items together,
// then the copy of its XML for the web module (WebAtivo) and the release of its fuel deliveries. A receipt
// already cancelled keeps its authoriser and is not copied again. A receipt whose exchange voucher paid a
// sale since is refused (sale::EVoucherTroca with the operator's text); what the cancellation did to its
// vouchers is told in `avisoVouchers`.
ResultadoCancelamento CancelarComprovante(app::TContexto &contexto, const DocumentoVenda &documento,
                                          int codSupervisor, std::string *avisoVouchers = nullptr);

// A document's XML that is not on disk.
class ArquivoNaoEncontrado : public std::runtime_error {
public:
    explicit ArquivoNaoEncontrado(const std::string &caminho)
        : std::runtime_error("Arquivo XML não encontrado\r" + caminho) {}
};

// The file of a sale's document: an NFC-e's from its contingency file or the transmitted folder, a
// receipt's from its own path or the receipts' folder. Only regular files are answered; throws
// ArquivoNaoEncontrado otherwise.
std::string ArquivoDocumento(app::TContexto &contexto, const DocumentoVenda &documento);

// Prints a sale's document again on the system's current printer, without preview: an NFC-e through the
// data module's DANFC-e as issued offline, a receipt through its template "Report/DANFeComprovante" +
// SufixoDanfe + ".fr3". A cancelled NFC-e prints nothing. Without a printer the document is kept as a
// PDF in the PDF folder instead: its full name is returned (empty when printed).
std::string ReimprimirDocumento(app::TContexto &contexto, const DocumentoVenda &documento);

} // namespace zv::backoffice
