/*
 * Asks for one e-mail address in a small dialog and hands it back through Endereco. The caller
 * runs the dialog and reads Endereco only if it was accepted; the address is not sent anywhere
 * from here.
 */
#include "backoffice/frm_email.h"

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

Tfrm_email::Tfrm_email(app::TContexto &contexto, QWidget *pai) : QDialog(pai), ctx_(contexto) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frm_email"));
    setWindowTitle(QStringLiteral("E-MAIL PARA ENVIO"));
    ed_email = new QLineEdit(this);
    ed_email->setObjectName(QStringLiteral("ed_email"));
    // Qt cuts typed or pasted text at this length, so the address fits the column.
    ed_email->setMaxLength(50); // CLIENTE.EMAIL
    bt_enviar = Botao(this, "bt_enviar", QStringLiteral("&Enviar"));
    bt_cancelar = Botao(this, "bt_cancelar", QStringLiteral("&Cancelar"));
    // The default button lets Enter in the field send at once.
    bt_enviar->setDefault(true);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_enviar);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("E-mail:"), this));
    layout->addWidget(ed_email);
    layout->addLayout(botoes);
    connect(bt_enviar, &QPushButton::clicked, this, [this] {
        // Surrounding spaces are dropped before the address is kept. Blank text gives an empty
        // Endereco and still closes as accepted, so the caller has to test for it.
        Endereco = ed_email->text().trimmed().toStdString();
        accept();
    });
    // Rejecting does not touch Endereco, which stays empty in a new dialog.
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    ed_email->setFocus();
}

} // namespace zv::backoffice
