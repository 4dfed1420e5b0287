#pragma once

#include "backoffice/frmMovimentoCaixa.h"

namespace zv::backoffice {

// "Retirada": a withdrawal of cash from the till, with two signature vouchers unless the till asks for
// one (PARAMETROS.HAB_2V_SANGRIA).
class TfrmSangria : public TfrmMovimentoCaixa {
    Q_OBJECT
public:
    explicit TfrmSangria(app::TContexto &contexto, QWidget *pai = nullptr);
};

} // namespace zv::backoffice
