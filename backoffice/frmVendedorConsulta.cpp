#include "backoffice/frmVendedorConsulta.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "backoffice/ConsultaSql.h"
#include "backoffice/JanelaConsulta.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zv::backoffice {

using platform::ui::FocarControle;

TfrmVendedorConsulta::TfrmVendedorConsulta(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai)
    : QDialog(pai), ctx_(contexto), ganchos_(std::move(ganchos)) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmVendedorConsulta"));
    setWindowTitle(QStringLiteral("Consulta de Vendedor"));
    move(0, 0);
    resize(600, 400);
    lb_titulo = new QLabel(QStringLiteral("Consulta de Vendedor"), this);
    lb_titulo->setObjectName(QStringLiteral("lb_titulo"));
    FaixaTitulo(lb_titulo);
    ed_consulta = new QLineEdit(this);
    ed_consulta->setObjectName(QStringLiteral("ed_consulta"));
    ed_consulta->setPlaceholderText(QStringLiteral("Informe o Código ou Nome do Vendedor..."));
    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    PrepararGrade(grid, {QStringLiteral("Código"), QStringLiteral("Nome")});
    lb_prompt = new QLabel(this);
    lb_prompt->setObjectName(QStringLiteral("lb_prompt"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lb_titulo);
    layout->addWidget(ed_consulta);
    layout->addWidget(grid, 1);
    layout->addWidget(lb_prompt);
    auto *filtro = new FiltroTeclas(this, [this](QObject *alvo, QKeyEvent *e) { return tecla(alvo, e); });
    filtro->Observar(ed_consulta);
    filtro->Observar(grid);
}

void TfrmVendedorConsulta::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    ed_consulta->setFocus();
    if (!ed_consulta->text().isEmpty())
        Pesquisar(ed_consulta->text().toStdString());
}

bool TfrmVendedorConsulta::tecla(QObject *alvo, QKeyEvent *e) {
    const int k = e->key();
    if (k == Qt::Key_F8) {
        if (ganchos_.MenuFiscal)
            ganchos_.MenuFiscal();
        return true;
    }
    if (alvo == ed_consulta)
        return TeclaDoCampoDePesquisa(this, ed_consulta, k, [this](const std::string &t) { Pesquisar(t); });
    if (TeclaEnter(k)) {
        const int r = grid->currentRow();
        if (r >= 0 && r < static_cast<int>(linhas_.size())) {
            const auto &v = linhas_[static_cast<size_t>(r)];
            bool ok = false;
            if (Q(v.codigo).toInt(&ok) > 0 && ok) {
                Escolhido = v;
                accept();
            }
        }
        return true;
    }
    if (k == Qt::Key_Escape) {
        ed_consulta->setFocus();
        ed_consulta->selectAll();
        return true;
    }
    return false;
}

void TfrmVendedorConsulta::Pesquisar(const std::string &T) {
    const bool achou = PesquisarNaGrade(
        this, grid,
        [&] {
            linhas_.clear();
            linhas_ = LocalizarVendedores(ctx_.frmmodulo->Local(), T);
            std::vector<std::vector<std::string>> grade;
            for (const auto &v : linhas_)
                grade.push_back({v.codigo, v.nome});
            return grade;
        },
        lb_titulo, ed_consulta, ganchos_, QStringLiteral("Nenhum vendedor encontrado!"),
        QStringLiteral("Consulta de Vendedor"));
    if (achou)
        lb_prompt->setText(QStringLiteral("Escolha o vendedor e pressione [ENTER] para selecionar..."));
}

} // namespace zv::backoffice
