#include "backoffice/frmSuprimento.h"

#include "app/Contexto.h"

#include <QTime>

namespace zv::backoffice {

std::string DataHoraECF(const app::TContexto &contexto, const QDateTime &agora) {
    if (contexto.principal.TipoImpressora == app::TImpressora::Fiscal)
        return "ERRO";
    return agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toStdString();
}

TfrmSuprimento::TfrmSuprimento(app::TContexto &contexto, QWidget *pai)
    : TfrmMovimentoCaixa(contexto, TipoMovimento::Suprimento, pai) {
    setObjectName(QStringLiteral("frmSuprimento"));
}

bool TfrmSuprimento::MontarMovimento(MovimentoCaixa &m) {
    m.indice = ctx_.modulo.TotalizadorSuprimento;
    // The time of day as the fiscal clock gives it (characters 12 to 19 of its text).
    const std::string relogio = DataHoraECF(ctx_, Agora());
    const QString hora = QString::fromStdString(relogio.size() >= 19 ? relogio.substr(11, 8) : relogio);
    m.hora = QTime::fromString(hora, QStringLiteral("hh:mm:ss"));
    m.dia = QDate::fromString(QString::fromStdString(relogio.substr(0, 10)), QStringLiteral("dd/MM/yyyy"));
    if (!m.hora.isValid()) {
        CaixaErro("A hora do relógio fiscal não pôde ser lida (\"" + relogio +
                  "\"): o suprimento não foi gravado.");
        return false;
    }
    return true;
}

} // namespace zv::backoffice
