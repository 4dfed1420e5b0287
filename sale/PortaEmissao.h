#pragma once

// What issuing the sale's document shows the operator or asks of the open coupon, implemented by the sale
// (the screen, its dialogs, the input lock, the till's clock and the coupon's recovery row). The emitters
// reach nothing else of the sale.

#include "app/TipoDialogo.h"
#include "platform/ui/InfoDialogo.h"
#include "sale/AjustesEmissao.h"
#include "sale/Ports.h"
#include "sale/RecoveryStore.h"

#include <QDateTime>

#include <optional>
#include <string>

namespace zv::platform::db {
class Transaction;
}

namespace zv::sale {

class PortaEmissao {
public:
    virtual ~PortaEmissao() = default;

    // The display line's progress text ("AGUARDE...  GERANDO NFC-E"), painted at once.
    virtual void Progresso(const std::string &texto) = 0;
    // The screen painted while the emission waits on the network.
    virtual void Atualiza() = 0;
    // The fiscal mode label ("MODO CONTINGENCIA" in red once a note is issued offline).
    virtual void MostraModo(const std::string &texto, Cor cor) = 0;
    // A message box the operator closes.
    virtual void Mensagem(const std::string &texto, const std::string &titulo,
                          platform::ui::InfoDialogo::Tipo tipo) = 0;
    // The program's dialog of that kind; a question answers true for yes.
    virtual bool Dialogo(const std::string &texto, const std::string &titulo, app::TfrmDialogTipo tipo) = 0;
    // Keyboard and mouse given back to the operator (the confirmation locked them).
    virtual void LiberaEntrada() = 0;
    // The till's clock: the note's moment and the contingency period's.
    virtual QDateTime Agora() = 0;

    // The coupon's recovery row and the NFC-e bound to it: a note about to be signed, filed or sent is
    // named there first (in the given transaction, which the call commits, when there is one), so that
    // after a stop the coupon is finished with that note or consults it.
    virtual void VinculaNota(const RecoveryStore::NotaEnviada &nota,
                             platform::db::Transaction *transacao) = 0;
    virtual std::optional<RecoveryStore::NotaEnviada> NotaVinculada() = 0;
    // The bound note was answered by the authority: it left the till.
    virtual void MarcaNotaRespondida() = 0;
    // The note bound is settled without being the coupon's: the coupon is free of it.
    virtual void DesvinculaNota() = 0;
    // The number of a note sent without a final answer that the coupon now waits on (0: none).
    virtual void AguardaNota(int numero) = 0;

    // The contingency period as the emission left it, for the next sale.
    virtual void GuardaContingencia(const ContingenciaNFCe &contingencia) = 0;
};

} // namespace zv::sale
