/*
 * Shows the ten table prices of one product and returns the one picked by button or function key.
 * The constructor loads the prices once into an array, and both the clicks and the keys end in
 * Escolher, which stores the choice and closes the window.
 */
#include "backoffice/frmtabela_preco.h"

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

Tfrmtabela_preco::Tfrmtabela_preco(app::TContexto &contexto, int codProduto, const std::string &nome,
                                   QWidget *pai)
    : QDialog(pai) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmtabela_preco"));
    setWindowTitle(QStringLiteral("Tabela de Preço"));
    move(0, 0);
    lbProduto = Rotulo(this, "lbProduto", Q(nome));
    img_sair = Botao(this, "img_sair", QStringLiteral("Sair"));
    // The buttons take no focus, so the function keys and Esc reach the dialog's own key handler.
    img_sair->setFocusPolicy(Qt::NoFocus);
    auto *grade = new QGridLayout;
    // When no prices come back, the array keeps its initial zeros and the window shows ten times
    // zero.
    if (const auto precos = PrecosTabelaProduto(contexto.frmmodulo->Local(), codProduto))
        for (int i = 0; i < 10; ++i)
            precos_[i] = (*precos)[static_cast<size_t>(i)];
    for (int i = 0; i < 10; ++i) {
        const QString n = QString::number(i + 1);
        bt_precos[i] = Botao(this, ("bt_F" + n).toLatin1().constData(), "F" + n);
        bt_precos[i]->setFocusPolicy(Qt::NoFocus);
        lb_precos[i] = Rotulo(this, ("lb_P" + n).toLatin1().constData(),
                              Q(base::FormatarValorBr(precos_[i], "###,###,##0.00")));
        // Two blocks of five rows, each a button beside its price: i = 6 is F7, placed in row 1,
        // columns 2 and 3.
        grade->addWidget(bt_precos[i], i % 5, (i / 5) * 2);
        grade->addWidget(lb_precos[i], i % 5, (i / 5) * 2 + 1);
        connect(bt_precos[i], &QPushButton::clicked, this, [this, i] { Escolher(i + 1); });
    }
    auto *layout = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    topo->addWidget(lbProduto, 1);
    topo->addWidget(img_sair);
    layout->addLayout(topo);
    layout->addLayout(grade);
    connect(img_sair, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmtabela_preco::Escolher(int n) {
    // A number outside 1 to 10 stores 0, meaning no table price. The window still closes as
    // accepted, so the caller must look at the price and not only at the dialog's result.
    PrecoTabelaEscolhido = n >= 1 && n <= 10 ? precos_[n - 1] : 0;
    accept();
}

void Tfrmtabela_preco::keyPressEvent(QKeyEvent *e) {
    const int k = e->key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F10) {
        // Qt numbers the function keys consecutively, so F3 gives 2 + 1 = 3 and picks precos_[2].
        Escolher(k - Qt::Key_F1 + 1);
        return;
    }
    // Handled before QDialog sees it, since the base class would reject and leave the price as it
    // was instead of setting 0.
    if (k == Qt::Key_Escape) {
        Escolher(0);
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace zv::backoffice
