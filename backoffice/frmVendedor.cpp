#include "backoffice/frmVendedor.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "backoffice/ConsultaSql.h"
#include "backoffice/JanelaConsulta.h"
#include "backoffice/frmVendedorConsulta.h"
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

TfrmVendedor::TfrmVendedor(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai)
    : QDialog(pai), ctx_(contexto), ganchos_(std::move(ganchos)) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmVendedor"));
    setWindowTitle(QStringLiteral("Identificar Vendedor"));
    move(18, 119);
    ed_vendedor = new QLineEdit(this);
    ed_vendedor->setObjectName(QStringLiteral("ed_vendedor"));
    bt_confirmar = Botao(this, "bt_confirmar", QStringLiteral("&Confirmar"));
    bt_cancelar = Botao(this, "bt_cancelar", QStringLiteral("ESC Cancelar"));
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(bt_confirmar);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Vendedor (Código/Nome):"), this));
    layout->addWidget(ed_vendedor);
    layout->addLayout(botoes);
    for (QWidget *w : {static_cast<QWidget *>(ed_vendedor), static_cast<QWidget *>(bt_confirmar),
                       static_cast<QWidget *>(bt_cancelar)})
        w->installEventFilter(this);
    connect(bt_confirmar, &QPushButton::clicked, this, [this] { bt_confirmarClick(); });
    connect(bt_cancelar, &QPushButton::clicked, this, [this] { bt_cancelarClick(); });
    ed_vendedor->setFocus();
}

bool TfrmVendedor::eventFilter(QObject *alvo, QEvent *e) {
    if (e->type() == QEvent::FocusIn && ganchos_.Display) {
        if (alvo == ed_vendedor)
            ganchos_.Display("Informe o vendedor (Codigo/Nome)", false);
        else if (alvo == bt_confirmar)
            ganchos_.Display("ENTER para confirmar o vendedor", false);
        else if (alvo == bt_cancelar)
            ganchos_.Display("ENTER para cancelar o vendedor", false);
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(alvo, e);
    const int k = static_cast<QKeyEvent *>(e)->key();
    if (k == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (!TeclaEnter(k))
        return false;
    if (alvo == ed_vendedor)
        ed_vendedorEnter();
    else if (auto *b = qobject_cast<QPushButton *>(alvo))
        b->click();
    return true;
}

void TfrmVendedor::aviso(const std::string &texto) {
    if (ganchos_.Display)
        ganchos_.Display(texto, true);
    Pausar(ganchos_, 1500);
    if (ganchos_.DisplayAnterior)
        ganchos_.DisplayAnterior();
}

int TfrmVendedor::LocalizarVendedor() {
    std::vector<Vendedor> r;
    try {
        r = LocalizarVendedores(ctx_.frmmodulo->Local(), ed_vendedor->text().toStdString());
    } catch (const std::exception &erro) {
        ErroBanco(this, erro);
        return 0;
    }
    encontrado_ = r.size() == 1;
    if (r.empty())
        return 0;
    if (r.size() > 1)
        return 2;
    Escolhido = r.front();
    ed_vendedor->setText(Q(Escolhido.nome));
    return 1;
}

void TfrmVendedor::ed_vendedorEnter() {
    const QString texto = ed_vendedor->text();
    if (texto.isEmpty()) {
        aviso("Informe o Vendedor!");
        FocarControle(ed_vendedor);
        return;
    }
    if (encontrado_ && texto == verificado_) {
        FocarControle(bt_confirmar);
        return;
    }
    const int achados = LocalizarVendedor();
    verificado_ = ed_vendedor->text();
    if (achados == 0) {
        aviso("Vendedor não encontrado!");
        ed_vendedor->clear();
        FocarControle(ed_vendedor);
    } else if (achados == 1) {
        FocarControle(bt_confirmar);
    } else {
        TfrmVendedorConsulta consulta(ctx_, ganchos_, this);
        consulta.ed_consulta->setText(texto.toUpper());
        if (consulta.exec() == QDialog::Accepted) {
            ctx_.modulo.VendedorConfirmado = true;
            ed_vendedor->setText(Q(consulta.Escolhido.codigo));
            LocalizarVendedor();
            verificado_ = ed_vendedor->text();
            FocarControle(bt_confirmar);
        } else {
            ctx_.modulo.VendedorConfirmado = false;
        }
    }
}

// A field not yet checked is checked first: only a seller found is confirmed.
void TfrmVendedor::bt_confirmarClick() {
    if (!encontrado_ || ed_vendedor->text() != verificado_) {
        ed_vendedorEnter();
        return;
    }
    ctx_.modulo.VendedorConfirmado = true;
    accept();
}

void TfrmVendedor::bt_cancelarClick() {
    ctx_.modulo.VendedorConfirmado = false;
    reject();
}

} // namespace zv::backoffice
