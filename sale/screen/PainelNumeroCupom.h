#pragma once

// The sale screen's number panel (pn_numero_cupom: "Num. Cupom:" and ed_numero_cupom), built inside the
// form's frame; Enter and Esc in the field go to the session, which acts by the display line's mode.

#include <QObject>

#include "sale/Ports.h"

#include <string>

class QFrame;
class QLineEdit;

namespace zv::printing {
class TFscNFeDANFCEFR;
}

namespace zv::sale {

class SaleSession;

class PainelNumeroCupom : public QObject {
    Q_OBJECT
public:
    PainelNumeroCupom(SaleSession &sessao, QFrame *pn_numero_cupom, QObject *pai);

    QLineEdit *ed_numero_cupom;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    SaleSession &sessao_;
};

// The reprint of a finished coupon's document over a DANFC-e component of its own: an NFC-e without its
// item lines on the receipt printer, a receipt with its template on the system's current printer.
void LigarReimpressao(SaleSession &sessao);
// Prints one reprinted document on the component, with the templates of the program folder
// `pastaPrograma` (ending in "/"): the receipt's under "Report", the NFC-e's "Schemas/DANFeNFCe.fr3".
// Throws when the file is missing or unreadable.
void ImprimirReimpressaoDANFCe(printing::TFscNFeDANFCEFR &danfe, const ReimpressaoDocumento &doc,
                               const std::string &pastaPrograma);

} // namespace zv::sale
