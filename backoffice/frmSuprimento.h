#pragma once

#include "backoffice/frmMovimentoCaixa.h"

namespace zv::backoffice {

// "Suprimento": cash put into the till (the opening float by default), recorded with its payment row.
class TfrmSuprimento : public TfrmMovimentoCaixa {
    Q_OBJECT
public:
    explicit TfrmSuprimento(app::TContexto &contexto, QWidget *pai = nullptr);
};

} // namespace zv::backoffice
