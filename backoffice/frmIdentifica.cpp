/*
 * Asks for the consumer's document, name and address and writes them into the identification
 * object the caller handed over by reference. Showing the window saves and releases the input lock
 * and clears that object; closing through done puts the lock back. Key presses on the five
 * controls go to tecla, which moves the focus along the fields or presses a button, and bt_okClick
 * checks the document before it stores the name and address.
 */
#include "backoffice/frmIdentifica.h"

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

TfrmIdentifica::TfrmIdentifica(app::IdentificacaoConsumidor &identificacao, QWidget *pai)
    : QDialog(pai), identificacao_(identificacao) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmIdentifica"));
    setWindowTitle(QStringLiteral("Identificação do Consumidor"));
    ed_documento = Campo(this, "ed_documento");
    // Digits only, at most 14 of them: room for a CNPJ (14) or a CPF (11) typed without
    // punctuation, which bt_okClick adds through FormatarDocumento.
    ed_documento->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ed_documento));
    ed_documento->setMaxLength(14);
    ed_nome = Campo(this, "ed_nome");
    ed_endereco = Campo(this, "ed_endereco");
    bt_ok = Botao(this, "bt_ok", QStringLiteral("&Ok"));
    bt_cancelar = Botao(this, "bt_cancelar", QStringLiteral("&Cancelar"));
    auto *campos = new QFormLayout;
    campos->addRow(QStringLiteral("CPF/CNPJ:"), ed_documento);
    campos->addRow(QStringLiteral("Nome:"), ed_nome);
    campos->addRow(QStringLiteral("Endereço:"), ed_endereco);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_ok);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);

    auto *filtro = new FiltroTeclas(this, [this](QObject *alvo, QKeyEvent *e) { return tecla(alvo, e); });
    for (QWidget *w : {static_cast<QWidget *>(ed_documento), static_cast<QWidget *>(ed_nome),
                       static_cast<QWidget *>(ed_endereco), static_cast<QWidget *>(bt_ok),
                       static_cast<QWidget *>(bt_cancelar)})
        filtro->Observar(w);
    connect(bt_ok, &QPushButton::clicked, this, [this] { bt_okClick(); });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    ed_documento->setFocus();
}

void TfrmIdentifica::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Saved only on the first show event before done. A second one would read the lock this window
    // has already released and save false, losing the state that done has to restore.
    if (!liberou_) {
        auto &ui = platform::ui::PlataformaUi::Instancia();
        bloqueioAnterior_ = ui.EntradaBloqueada();
        ui.BloquearEntrada(false);
        liberou_ = true;
    }
    // Outside the guard, so each show event empties the caller's object; the text in the line
    // edits is not touched.
    identificacao_.ConsumidorNome.clear();
    identificacao_.ConsumidorEndereco.clear();
    identificacao_.ConsumidorCPF.clear();
}

// The lock goes back as the window found it: a window opened with input free must not leave the program
// without keyboard and mouse.
void TfrmIdentifica::done(int r) {
    if (liberou_) {
        platform::ui::PlataformaUi::Instancia().BloquearEntrada(bloqueioAnterior_);
        liberou_ = false;
    }
    // QDialog::done ends exec, so the lock is already restored when the caller continues.
    QDialog::done(r);
}

// Returns true for a key it has dealt with. Enter on an empty document or name jumps straight to
// bt_ok, skipping the fields after it. With a document and no name, the first Enter goes to
// ed_nome, the second to bt_ok and the third clicks it.
bool TfrmIdentifica::tecla(QObject *alvo, QKeyEvent *e) {
    const int k = e->key();
    if (k == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (!TeclaEnter(k))
        return false;
    if (alvo == ed_documento)
        FocarControle(ed_documento->text().isEmpty() ? static_cast<QWidget *>(bt_ok) : ed_nome);
    else if (alvo == ed_nome)
        FocarControle(ed_nome->text().isEmpty() ? static_cast<QWidget *>(bt_ok) : ed_endereco);
    else if (alvo == ed_endereco)
        FocarControle(bt_ok);
    else if (auto *b = qobject_cast<QPushButton *>(alvo))
        b->click();
    return true;
}

void TfrmIdentifica::bt_okClick() {
    auto &v = identificacao_;
    const std::string documento = ed_documento->text().toStdString();
    // With no document the window accepts at once, and a name or address typed beside it is not
    // stored.
    if (documento.empty()) {
        accept();
        return;
    }
    v.ConsumidorCPF = FormatarDocumento(documento);
    // The check reads the formatted text. On failure the window stays open with the focus on the
    // document, and the name and address are not copied.
    if (!DocumentoValido(v.ConsumidorCPF)) {
        platform::ui::CaixaMensagem(this, "Documento inválido!", "Erro",
                                    platform::ui::InfoDialogo::Tipo::Erro);
        FocarControle(ed_documento);
        return;
    }
    v.ConsumidorNome = ed_nome->text().toStdString();
    v.ConsumidorEndereco = ed_endereco->text().toStdString();
    accept();
}

} // namespace zv::backoffice
