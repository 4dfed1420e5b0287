#include "backoffice/frmSangria.h"

#include "app/Contexto.h"

#include <QTime>

namespace zv::backoffice {

TfrmSangria::TfrmSangria(app::TContexto &contexto, QWidget *pai)
    : TfrmMovimentoCaixa(contexto, TipoMovimento::Sangria, pai) {
    setObjectName(QStringLiteral("frmSangria"));
}

bool TfrmSangria::MontarMovimento(MovimentoCaixa &m) {
    m.indice = ctx_.modulo.TotalizadorSangria;
    const QDateTime agora = QDateTime::currentDateTime();
    m.dia = agora.date();
    m.hora = agora.time();
    m.COO = ctx_.modulo.COO;
    m.GNF = ctx_.modulo.GNF;
    m.CodSupervisor = Supervisor;
    return true;
}

int TfrmSangria::Vias() {
    // HAB_2V_SANGRIA 0 is this table's "yes": a second copy for the supervisor.
    const int dupla = ctx_.frmmodulo->RetornaIntegerTabela("HAB_2V_SANGRIA", "PARAMETROS", "COD_CAIXA",
                                                           ctx_.modulo.CodCaixa);
    return dupla == 0 ? 2 : 1;
}

} // namespace zv::backoffice
