/*
 * Shows the available stock of the current sale item in large type, with its unit and the time of
 * the last data load. All the work happens in the constructor: it builds the widgets, reads the
 * item from the context's modulo and queries the stock once. The item fields must therefore be
 * filled before the window is created, and a new figure needs a new window.
 */
#include "backoffice/frmConsulta_Estoque.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "backoffice/ConsultaProduto.h"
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

TfrmConsulta_Estoque::TfrmConsulta_Estoque(app::TContexto &contexto, QWidget *pai) : QDialog(pai) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmConsulta_Estoque"));
    setWindowTitle(QStringLiteral("Estoque"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    lb_estoque = Rotulo(this, "lb_estoque");
    QFont f = lb_estoque->font();
    f.setPointSize(f.pointSize() * 2);
    lb_estoque->setFont(f);
    lb_atualizacao = Rotulo(this, "lb_atualizacao");
    bt_fechar = Botao(this, "bt_fechar", QStringLiteral("&Fechar"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lb_estoque);
    layout->addWidget(bt_fechar);
    layout->addWidget(lb_atualizacao);
    // Closing through the button ends the dialog as rejected, since it only displays and has no
    // result to accept.
    connect(bt_fechar, &QPushButton::clicked, this, &QDialog::reject);

    const auto &v = contexto.modulo;
    try {
        const double estoque = EstoqueDisponivel(contexto.frmmodulo->Local(), v.ItemCodigo, v.ItemEstoque);
        lb_estoque->setText(Q(base::FormatarValorBr(estoque, "###,###,##0.00") + " " + v.ItemUnidade));
    } catch (const std::exception &erro) {
        // The message is parented to pai because this window is still under construction and not
        // yet visible. Construction then goes on, leaving the stock label empty.
        platform::ui::CaixaMensagem(pai, erro.what(), "Erro", platform::ui::InfoDialogo::Tipo::Erro);
    }
    // No data load known: no line, rather than "Atualizado em:  às ".
    if (!v.CargaData.empty())
        lb_atualizacao->setText(Q("Atualizado em: " + v.CargaData + " às " + v.CargaHora));
    // A hidden label takes no room in the layout, so no blank gap remains under the button.
    lb_atualizacao->setVisible(!v.CargaData.empty());
}

} // namespace zv::backoffice
