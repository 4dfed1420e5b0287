/*
 * Opens the till's cash period from a frameless dialog. Showing it fills the read-only fields;
 * confirming reads the next coupon number, writes the open state to CONFIG, offers a supply,
 * raises CaixaAberto and accepts. A failure in either database step is shown and leaves the dialog
 * up with the flag untouched. Giving up, by button, Esc or window close, comes to one question,
 * and a yes rejects the dialog and ends the program through EncerrarPrograma.
 */
#include "backoffice/frmCaixa_Abertura.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "app/frmMsg_Operador.h"
#include "backoffice/frmSuprimento.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/ui/Cores.h"
#include "platform/ui/EnterBotoes.h"
#include "printing/raw/db/NumeracaoCupom.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zv::backoffice {

using platform::db::Query;

TfrmCaixa_Abertura::TfrmCaixa_Abertura(app::TContexto &contexto, QWidget *pai)
    : QDialog(pai), Destino(ImpressoraPadrao(contexto)), ctx_(contexto) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmCaixa_Abertura"));
    setWindowTitle(QStringLiteral("Abertura de Caixa"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // A default that can be replaced: it asks the event loop to leave with code 0, so the code
    // after the call still runs.
    EncerrarPrograma = [] { QCoreApplication::exit(0); };

    auto *titulo = new QLabel(QStringLiteral("Abertura do CAIXA"));
    titulo->setObjectName(QStringLiteral("pn_titulo"));
    titulo->setAlignment(Qt::AlignCenter);
    QFont fonte = titulo->font();
    fonte.setBold(true);
    fonte.setPointSize(fonte.pointSize() + 4);
    titulo->setFont(fonte);

    ed_data = new QDateTimeEdit;
    ed_data->setObjectName(QStringLiteral("ed_data"));
    ed_data->setDisplayFormat(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    ed_operador = new QLineEdit;
    ed_operador->setObjectName(QStringLiteral("ed_operador"));
    ed_ecf = new QLineEdit;
    ed_ecf->setObjectName(QStringLiteral("ed_ecf"));
    auto *painel = new QWidget;
    auto *campos = new QFormLayout(painel);
    campos->addRow(QStringLiteral("Data do Movimento:"), ed_data);
    campos->addRow(QStringLiteral("Operador:"), ed_operador);
    campos->addRow(QStringLiteral("Número do Caixa:"), ed_ecf);
    for (QWidget *campo : {static_cast<QWidget *>(ed_data), static_cast<QWidget *>(ed_operador),
                           static_cast<QWidget *>(ed_ecf)})
        platform::ui::SomenteLeitura(campo);
    auto *abas = new QTabWidget;
    abas->addTab(painel, QStringLiteral("Abertura"));

    bt_ok = new QPushButton(QStringLiteral("C&onfirmar"));
    bt_ok->setObjectName(QStringLiteral("bt_ok"));
    bt_cancelar = new QPushButton(QStringLiteral("&Fechar"));
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    btnEncerrante = new QPushButton(QStringLiteral("Cp Encerrante"));
    btnEncerrante->setObjectName(QStringLiteral("btnEncerrante"));
    btnEncerrante->setVisible(false);
    // Push buttons in a QDialog are auto-default, which would let the dialog pick one for Enter by
    // itself; here the C2 action decides.
    for (QPushButton *b : {bt_ok, bt_cancelar, btnEncerrante})
        b->setAutoDefault(false);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnEncerrante);
    botoes->addStretch();
    botoes->addWidget(bt_ok);
    botoes->addWidget(bt_cancelar);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addWidget(abas);
    layout->addLayout(botoes);

    // The window's keys live on its pop-up menu.
    pop_fechamento = new QMenu(this);
    pop_fechamento->setObjectName(QStringLiteral("pop_fechamento"));
    const auto acao = [this](const char *nome, const QString &texto, QKeySequence tecla,
                             std::function<void()> f) {
        auto *a = pop_fechamento->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works through the widgets its action belongs to, and the menu is closed most
        // of the time, so the action is added to the window as well.
        addAction(a);
        connect(a, &QAction::triggered, this, [f = std::move(f)] { f(); });
    };
    acao("F81", QStringLiteral("Menu Fiscal"), QKeySequence(Qt::Key_F8),
         [this] { app::AvisaMenuFiscalIndisponivel(ctx_); });
    acao("ESC1", QStringLiteral("Cancelar"), QKeySequence(Qt::Key_Escape), [this] { bt_cancelarClick(); });
    // Enter confirms, unless the operator has moved to another button: then it presses that one, as Enter
    // does on a focused button everywhere.
    acao("C2", QStringLiteral("Confirmar"), QKeySequence(Qt::Key_Return), [this] {
        if (auto *botao = qobject_cast<QPushButton *>(focusWidget()))
            botao->click();
        else
            C2Click();
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pop_fechamento->popup(mapToGlobal(p)); });

    connect(bt_ok, &QPushButton::clicked, this, [this] { bt_okClick(); });
    connect(bt_cancelar, &QPushButton::clicked, this, [this] { bt_cancelarClick(); });
}

void TfrmCaixa_Abertura::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    // Taken before FormShow resizes the window. At x 100 and 400 wide the centre is 299; grown to
    // 500 it is 349, so the move below puts the window at x 50.
    const QPoint centro = geometry().center();
    FormShow();
    // Grown to the operator's name, the window stays centred where it was placed.
    move(pos() + centro - geometry().center());
    // The fields are read-only: the keyboard starts framed on "Confirmar", which Enter presses.
    bt_ok->setFocus(Qt::OtherFocusReason);
}

void TfrmCaixa_Abertura::FormShow() {
    ed_data->setDateTime(QDateTime::currentDateTime());
    const QString nome = QString::fromStdString(ctx_.principal.NomeOperador);
    ed_operador->setText(nome);
    // The field widens to show the whole name, as far as the screen allows; beyond that the name reads
    // from its start. The width beyond the text is the field's own, as its size hint counts it.
    const QFontMetrics fm(ed_operador->font());
    // QLineEdit's size hint is 17 letters x plus margins and frame. With an x of 7 pixels and a
    // hint of 133, 14 are left over, and a name 200 wide asks for 214.
    const int extra = ed_operador->sizeHint().width() - fm.horizontalAdvance(QLatin1Char('x')) * 17;
    int largura = fm.horizontalAdvance(nome) + extra;
    // The limit is the free screen width less what the window takes outside the field, but no less
    // than the size hint: 1024 free, a window of 400 and a field of 150 allow 774.
    if (const QScreen *tela = screen())
        largura =
            std::min(largura, std::max(tela->availableGeometry().width() - (width() - ed_operador->width()),
                                       ed_operador->sizeHint().width()));
    ed_operador->setMinimumWidth(largura);
    ed_operador->setCursorPosition(0);
    adjustSize();
    ed_ecf->setText(QString::number(ctx_.modulo.CodCaixa));
}

void TfrmCaixa_Abertura::bt_okClick() {
    auto &local = ctx_.frmmodulo->Local();
    // 2-3. The period's first coupon number; without it the till stays closed.
    double numero = 0;
    // Read before CONFIG is written, so a failure here changes no row and the operator can confirm
    // again.
    try {
        numero = printing::ProximoNumeroCupom(local);
    } catch (const std::exception &e) {
        ctx_.logs.Log(e.what());
        app::ExibeDialogo(ctx_, std::string("Não foi possível abrir o caixa: ") + e.what(), "Zorvana",
                          app::tdtErro, true);
        return;
    }
    // Padded to five digits: coupon 42 is stored as 00042.
    const std::string coo = app::CompletaZeros(base::NumeroParaTexto(numero, ','), 5);
    // 4.
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (auto *msg = qobject_cast<app::TfrmMsg_Operador *>(janela))
            msg->hide();
    // 5. Every CONFIG row takes the period's state.
    try {
        // The moment of confirming is stored, not the one ed_data has shown since the window
        // appeared.
        Query(local, "update config set caixa_data_movto = :data, caixa_situacao = 'ABERTO',\n"
                     "CAIXA_COO_INICIAL = :coo")
            .bind(":data", QVariant(QDateTime::currentDateTime()))
            .bind(":coo", coo)
            .exec();
    } catch (const std::exception &e) {
        ctx_.logs.Log(e.what());
        app::ExibeDialogo(ctx_, std::string("Não foi possível abrir o caixa: ") + e.what(), "Zorvana",
                          app::tdtErro, true);
        return;
    }
    // 6. The opening float, asked even while the order program drives the till.
    if (app::ExibeDialogo(ctx_, "Deseja lançar algum suprimento?", "Zorvana", app::tdtPergunta, true)) {
        // The result is not looked at: leaving this window without a supply does not stop the
        // opening, which CONFIG already holds.
        TfrmSuprimento suprimento(ctx_, this);
        suprimento.Destino = Destino;
        suprimento.exec();
    }
    // 7-8.
    ctx_.principal.CaixaAberto = true;
    accept();
}

void TfrmCaixa_Abertura::bt_cancelarClick() {
    if (!app::ExibeDialogo(ctx_, "Isso irá cancelar a abertura, deseja continuar?", "Zorvanatec",
                           app::tdtPergunta))
        return;
    // done and not reject: reject is overridden to come back to this method and would ask the
    // question again.
    done(QDialog::Rejected);
    if (EncerrarPrograma)
        EncerrarPrograma();
}

// QDialog's close handling calls reject and ignores the close while the dialog is still visible,
// so answering no keeps the window open.
void TfrmCaixa_Abertura::reject() {
    bt_cancelarClick();
}

} // namespace zv::backoffice
