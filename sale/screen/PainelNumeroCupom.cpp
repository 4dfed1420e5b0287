/*
 * Two jobs meet here: a key filter over the coupon-number field, and the printing of a document
 * chosen for reprint. The filter keeps no state and decides nothing itself: it turns Enter and Esc
 * into characters for one session operation and shows that operation's errors on the display line.
 * The reprint reaches the session as a callback set by LigarReimpressao, which must run before the
 * session first asks for a reprint. Each reprint then takes one of two paths, a receipt template
 * or an XML read back into a note.
 */
#include "sale/screen/PainelNumeroCupom.h"

#include "app/DANFCe.h"
#include "fiscal/base/texto.h"
#include "fiscal/nfe/NFe.h"
#include "fiscal/nfe/NFeR.h"
#include "platform/os/Paths.h"
#include "printing/FscNFeDANFCEFR.h"
#include "sale/SaleSession.h"
#include "sale/screen/ImpressaoDANFCe.h"
#include "sale/screen/TeclasPainel.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace zv::sale {

PainelNumeroCupom::PainelNumeroCupom(SaleSession &sessao, QFrame *pn_numero_cupom, QObject *pai)
    : QObject(pai), sessao_(sessao) {
    setObjectName(QStringLiteral("PainelNumeroCupom"));
    pn_numero_cupom->setAutoFillBackground(true);
    auto *h = new QHBoxLayout(pn_numero_cupom);
    h->setContentsMargins(6, 4, 6, 4);
    auto *rotulo = new QLabel(QStringLiteral("Num. Cupom:"), pn_numero_cupom);
    ed_numero_cupom = new QLineEdit(pn_numero_cupom);
    ed_numero_cupom->setObjectName(QStringLiteral("ed_numero_cupom"));
    // A coupon number: digits only.
    ed_numero_cupom->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), ed_numero_cupom));
    ed_numero_cupom->setAlignment(Qt::AlignRight);
    h->addWidget(rotulo);
    h->addWidget(ed_numero_cupom);
    pn_numero_cupom->setMinimumWidth(300);
    pn_numero_cupom->adjustSize();
    pn_numero_cupom->move(300, 300);
    ed_numero_cupom->installEventFilter(this);
    // One filter serves both objects: the field for its keys and focus, the frame only for the
    // moment it is shown.
    pn_numero_cupom->installEventFilter(this);
}

bool PainelNumeroCupom::eventFilter(QObject *objeto, QEvent *evento) {
    try {
        // The filter sits on two objects only, so whatever is not the field is the frame and the
        // cast holds.
        if (evento->type() == QEvent::Show && objeto != ed_numero_cupom) {
            painel::PosicionarPainel(static_cast<QWidget *>(objeto));
        } else if (evento->type() == QEvent::FocusIn && objeto == ed_numero_cupom) {
            // The shown number is replaced by the first digit typed.
            QTimer::singleShot(0, ed_numero_cupom, [e = ed_numero_cupom] { e->selectAll(); });
        } else if (evento->type() == QEvent::KeyPress && objeto == ed_numero_cupom) {
            const int key = static_cast<QKeyEvent *>(evento)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                sessao_.ed_numero_cupomKeyPress('\r');
                return true;
            }
            if (key == Qt::Key_Escape) {
                sessao_.ed_numero_cupomKeyPress('\x1b');
                return true;
            }
        }
    } catch (const std::exception &e) {
        // Errors of the sale's steps stop at the screen: shown on the display line.
        sessao_.Imprime_display(e.what(), Cor::Vermelho);
        // A key whose step failed is swallowed; a show or focus event still goes on to its widget.
        return evento->type() == QEvent::KeyPress;
    }
    return false;
}

void ImprimirReimpressaoDANFCe(printing::TFscNFeDANFCEFR &danfe, const ReimpressaoDocumento &doc,
                               const std::string &pastaPrograma) {
    // A receipt returns before any XML is read. The folder is joined as plain text: "C:/app/" and
    // "r.fr3" give "C:/app/Report/r.fr3", so the final slash is required.
    if (doc.comprovante) {
        DocumentoEmitido documento;
        documento.caminho = doc.arquivo;
        ImpressaoDocumento opcoes;
        opcoes.modelo = pastaPrograma + "Report/" + doc.modelo;
        ImprimirComprovanteDANFCe(danfe, documento, opcoes);
        return;
    }
    // The reader works on this note, so the note is declared first and outlives it.
    nfe::TNFe nota;
    nfe::TNFeR leitor(nota);
    QFile f(QString::fromStdString(doc.arquivo));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Arquivo XML não encontrado\r" + doc.arquivo);
    // Only this exact spelling of the default namespace is removed, and it must go before LerXml
    // parses the text.
    leitor.Leitor.Arquivo = base::SubstituirTextoRapido(f.readAll().toStdString(),
                                                        " xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "");
    leitor.LerXml();
    // The reprint is the note's proof, not its list of goods.
    danfe.MostraPreview = false;
    danfe.ImprimeItens = false;
    danfe.Impressora = doc.impressora;
    // Options and template are set before printing, and they stay on the component afterwards.
    danfe.FastFile(pastaPrograma + "Schemas/DANFeNFCe.fr3");
    danfe.ImprimirDANFE(&nota);
}

void LigarReimpressao(SaleSession &sessao) {
    sessao.ImprimirReimpressao = [](const ReimpressaoDocumento &doc) {
        // A fresh component for each reprint keeps those settings from leaking into another print.
        const auto danfe = app::CriarFSCDANFENFCe();
        ImprimirReimpressaoDANFCe(*danfe, doc, platform::os::PastaDoPrograma());
    };
}

} // namespace zv::sale
