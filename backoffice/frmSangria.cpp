#include "backoffice/frmSangria.h"

namespace zv::backoffice {

TfrmSangria::TfrmSangria(app::TContexto &contexto, QWidget *pai)
    : TfrmMovimentoCaixa(contexto, TipoMovimento::Sangria, pai) {
    setObjectName(QStringLiteral("frmSangria"));
}

} // namespace zv::backoffice
