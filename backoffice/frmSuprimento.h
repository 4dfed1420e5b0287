#pragma once

#include "backoffice/frmMovimentoCaixa.h"

#include <QDateTime>

#include <functional>

namespace zv::backoffice {

// "Suprimento": cash put into the till (the opening float by default), recorded with its payment row.
class TfrmSuprimento : public TfrmMovimentoCaixa {
    Q_OBJECT
public:
    explicit TfrmSuprimento(app::TContexto &contexto, QWidget *pai = nullptr);

    // The computer's clock, read for the fiscal clock's text.
    std::function<QDateTime()> Agora = [] { return QDateTime::currentDateTime(); };

protected:
    bool MontarMovimento(MovimentoCaixa &m) override;
    int Vias() override { return 1; }
};

// The date and time of the fiscal clock as "dd/mm/yyyy hh:nn:ss": the computer's clock unless the till's
// printer is a fiscal one, whose brand this program does not serve ("ERRO").
std::string DataHoraECF(const app::TContexto &contexto, const QDateTime &agora);

} // namespace zv::backoffice
