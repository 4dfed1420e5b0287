/*
 * Shows the till's modal message box, after first deciding whether a window is needed at all.
 * ExibeDialogo answers by itself while the order module drives a visible sale screen, then offers
 * the question to the platform's driver, and builds a TfrmDialog on the stack only when neither
 * has settled it. Text, ICONE and the tmrespera interval have to be set before exec(), because
 * showEvent reads the last two to choose the icon, the buttons and the hold. Keys reach
 * tratarTecla from both the event filter and keyPressEvent, so Enter and Esc follow one rule.
 */
#include "app/frmDialog.h"

#include "app/Contexto.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zv::app {

namespace ui = platform::ui;

TfrmDialog::TfrmDialog(QWidget *pai) : QDialog(pai, Qt::FramelessWindowHint | Qt::Dialog) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("frmDialog");
    setModal(true);
    setFocusPolicy(Qt::StrongFocus);
    auto *raiz = new QVBoxLayout(this);
    auto *faixa = new QLabel("ZORVANATEC", this);
    faixa->setObjectName("lblTopo");
    faixa->setStyleSheet("background:#1f3a5f;color:white;font-weight:bold;padding:6px;");
    raiz->addWidget(faixa);

    auto *meio = new QHBoxLayout;
    icone_ = new QLabel(this);
    icone_->setFixedSize(48, 48);
    meio->addWidget(icone_, 0, Qt::AlignTop);
    lblmen = new QLabel(this);
    lblmen->setObjectName("lblmen");
    lblmen->setWordWrap(true);
    lblmen->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblmen->setMinimumWidth(320);
    meio->addWidget(lblmen, 1);
    raiz->addLayout(meio, 1);

    auto *baixo = new QHBoxLayout;
    baixo->addStretch(1);
    btnConfirmar = new QPushButton("( Enter )\r\nConfirmar", this);
    btnConfirmar->setObjectName("btnConfirmar");
    btnCancelar = new QPushButton("(Esc)\r\nCancelar", this);
    btnCancelar->setObjectName("btnCancelar");
    // Without focus or auto-default the buttons leave Enter to tratarTecla, which respects the
    // hold; the focus stays on the dialog itself.
    for (auto *b : {btnConfirmar, btnCancelar}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        baixo->addWidget(b);
    }
    raiz->addLayout(baixo);
    connect(btnConfirmar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // Zero stands for "no hold": showEvent starts the timer only when a caller has put another
    // interval here.
    tmrespera.setInterval(0);
    connect(&tmrespera, &QTimer::timeout, this, [this] {
        btnConfirmar->setEnabled(true);
        btnCancelar->setEnabled(true);
    });
    // This has to come after the last child is created, since findChildren returns just the
    // widgets that exist now.
    for (auto *filho : findChildren<QWidget *>())
        filho->installEventFilter(this);
}

void TfrmDialog::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    // ICONE is used as the index, so the order of this array must follow the values of
    // TfrmDialogTipo.
    const QStyle::StandardPixmap icones[] = {QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxCritical,
                                             QStyle::SP_MessageBoxInformation};
    icone_->setPixmap(style()->standardIcon(icones[ICONE]).pixmap(48, 48));
    btnCancelar->setVisible(ICONE == tdtPergunta);
    btnConfirmar->setText(ICONE == tdtPergunta ? "(Enter)\r\nConfirmar" : "(Enter)\r\nSair");
    if (tmrespera.interval() != 0) {
        btnConfirmar->setEnabled(false);
        btnCancelar->setEnabled(false);
        tmrespera.start();
    }
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

bool TfrmDialog::tratarTecla(int tecla) {
    // A hidden Cancelar still counts as enabled, so this test also works for messages that show
    // one button.
    const bool liberado = btnConfirmar->isEnabled() && btnCancelar->isEnabled();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        if (liberado)
            accept();
        // The key is reported as handled even during the hold; passed on, Esc would reach QDialog
        // and close the box early.
        return true;
    }
    if (tecla == Qt::Key_Escape) {
        if (liberado)
            reject();
        return true;
    }
    return false;
}

// The window sees the keys before its controls.
bool TfrmDialog::eventFilter(QObject *objeto, QEvent *evento) {
    if (evento->type() == QEvent::KeyPress && tratarTecla(static_cast<QKeyEvent *>(evento)->key()))
        return true;
    return QDialog::eventFilter(objeto, evento);
}

void TfrmDialog::keyPressEvent(QKeyEvent *evento) {
    if (!tratarTecla(evento->key()))
        QDialog::keyPressEvent(evento);
}

bool ExibeDialogo(TContexto &ctx, const std::string &texto, const std::string &titulo, TfrmDialogTipo tipo,
                  bool forcar, int espera) {
    auto &plataforma = ui::PlataformaUi::Instancia();
    // Done ahead of the early returns, so it also happens when no window is shown.
    plataforma.BloquearEntrada(false);

    if (ctx.frmVenda && ctx.frmVenda->isVisible() && ctx.modulo.ModuloAtivo && !forcar) {
        if (tipo == tdtPergunta)
            return false;
        ctx.logs.Log("KDIALOG: Título: " + titulo + " Texto: " + texto);
        return true;
    }

    const ui::InfoDialogo info{texto, titulo,
                               tipo == tdtPergunta ? ui::InfoDialogo::Tipo::Pergunta
                               : tipo == tdtErro   ? ui::InfoDialogo::Tipo::Erro
                                                   : ui::InfoDialogo::Tipo::Info,
                               false};
    auto *driver = plataforma.Driver();
    if (driver)
        if (auto resposta = driver->Responder(info))
            return *resposta;

    TfrmDialog janela(QApplication::activeWindow());
    janela.lblmen->setText(QString::fromStdString(texto));
    janela.setWindowTitle(QString::fromStdString(titulo));
    janela.ICONE = tipo;
    // The timer takes milliseconds: an espera of 10 becomes 10000.
    if (espera != 0)
        janela.tmrespera.setInterval(espera * 1000);
    // The zero timer fires inside exec()'s event loop, when the box is already on show; with
    // janela as its context, the call is dropped if the box is destroyed first.
    if (driver)
        QTimer::singleShot(0, &janela, [driver, info, &janela] { driver->Exibido(info, &janela); });
    return janela.exec() == QDialog::Accepted;
}

void AvisaMenuFiscalIndisponivel(TContexto &contexto) {
    ExibeDialogo(contexto, "Menu Fiscal indisponível neste caixa.", "Zorvana", tdtInfo);
}

} // namespace zv::app
