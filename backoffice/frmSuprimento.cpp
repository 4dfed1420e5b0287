#include "backoffice/frmSuprimento.h"

namespace zv::backoffice {

TfrmSuprimento::TfrmSuprimento(app::TContexto &contexto, QWidget *pai)
    : TfrmMovimentoCaixa(contexto, TipoMovimento::Suprimento, pai) {
    setObjectName(QStringLiteral("frmSuprimento"));
}

} // namespace zv::backoffice
