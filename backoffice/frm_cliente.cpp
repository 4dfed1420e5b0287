#include "backoffice/frm_cliente.h"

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

Tfrm_cliente::Tfrm_cliente(app::TContexto &contexto, QWidget *pai) : QDialog(pai), ctx_(contexto) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frm_cliente"));
    setWindowTitle(QStringLiteral("Cadastro de Clientes"));
    auto *campos = new QFormLayout;
    const std::pair<QLineEdit **, std::pair<const char *, const char *>> lista[] = {
        {&ed_nome, {"ed_nome", "Nome:"}},
        {&ed_cpf, {"ed_cpf", "CPF/CNPJ:"}},
        {&ed_cep, {"ed_cep", "CEP:"}},
        {&ed_endereco, {"ed_endereco", "Endereço:"}},
        {&ed_numero, {"ed_numero", "Número:"}},
        {&ed_complemento, {"ed_complemento", "Complemento:"}},
        {&ed_bairro, {"ed_bairro", "Bairro:"}},
        {&ed_cidade, {"ed_cidade", "Cidade:"}},
        {&ed_uf, {"ed_uf", "UF:"}},
        {&ed_telefone1, {"ed_telefone1", "Telefone 1:"}},
        {&ed_telefone2, {"ed_telefone2", "Telefone 2:"}},
        {&ed_email, {"ed_email", "E-mail:"}},
    };
    for (const auto &[ponteiro, nomes] : lista) {
        *ponteiro = Campo(this, nomes.first);
        campos->addRow(QString::fromUtf8(nomes.second), *ponteiro);
    }
    ed_cidade->setText(QStringLiteral("RIO DE JANEIRO"));
    ed_uf->setText(QStringLiteral("RJ"));
    bt_gravar = Botao(this, "bt_gravar", QStringLiteral("F2 | Gravar"));
    bt_cancelar = Botao(this, "bt_cancelar", QStringLiteral("ESC | Cancelar"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_gravar);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    connect(bt_gravar, &QPushButton::clicked, this, [this] { Gravar(); });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    ed_nome->setFocus();
}

void Tfrm_cliente::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_F2) {
        Gravar();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Tfrm_cliente::Gravar() {
    NovoCliente c;
    c.NOME = ed_nome->text().toStdString();
    c.CPF = ed_cpf->text().toStdString();
    c.CEP = ed_cep->text().toStdString();
    c.ENDERECO = ed_endereco->text().toStdString();
    c.END_NUM = ed_numero->text().toStdString();
    c.COMPLEMENTO = ed_complemento->text().toStdString();
    c.BAIRRO = ed_bairro->text().toStdString();
    c.CIDADE = ed_cidade->text().toStdString();
    c.UF = ed_uf->text().toStdString();
    c.TELEFONE1 = ed_telefone1->text().toStdString();
    c.TELEFONE2 = ed_telefone2->text().toStdString();
    c.EMAIL = ed_email->text().toStdString();
    // The customer's document goes into her notes: one whose check digits fail is refused here, as the
    // locator's "CPF only" refuses it.
    if (!DocumentoDoClienteValido(c.CPF)) {
        app::ExibeDialogo(ctx_, kMsgDocumentoInvalido, "Zorvanatec", app::tdtErro);
        platform::ui::FocarControle(ed_cpf);
        return;
    }
    try {
        CodigoGravado = CadastrarCliente(ctx_.frmmodulo->Local(), c);
    } catch (const std::exception &erro) {
        ctx_.logs.Log(std::string("Erro ao cadastrar o cliente: ") + erro.what());
        ErroBanco(this, erro);
        return;
    }
    accept();
}

} // namespace zv::backoffice
