/*
 * Builds two Qt dialogs around the platform's input lock. The message window takes the lock, pumps
 * events in a local loop until its time runs out, then hides and releases it. The network window
 * releases the lock when shown; an event filter on its radio buttons turns a key press into a
 * network code and folder, looked up in one table by the button's tag and left in the dialog's
 * public fields.
 */
#include "app/TefDiscadoJanelas.h"

#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"
#include "tef/TefDiscado.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

namespace zv::app {

namespace {

struct Rede {
    const char *nome, *legenda;
    int tag, codigo;
    const char *pasta;
};
// Row order must match the botoes array in the TfrmTef_Bandeira constructor, which pairs the two
// by index. Tags must stay unique, because the key handler finds its row by tag.
constexpr Rede kRedes[] = {
    {"rb_visanet", "Visanet", 1, tef::Tef_Visanet, "TEF_DIAL/"},
    {"rb_redecard", "Redecard", 2, tef::Tef_Redecard, "TEF_DIAL/"},
    {"rb_amex", "American Express", 3, tef::Tef_Amex, "TEF_DIAL/"},
    {"rb_tecban", "TecBan", 4, tef::Tef_TecBan, "TEF_DISC/"},
    {"rb_hipercard", "Hipercard", 5, tef::Tef_Hipercard, "HiperTEF/HiperLINK/"},
    {"rb_tribanco", "Tribanco", 6, tef::Tef_Tribanco, "TEF_DISC/"},
};

} // namespace

TfrmMensagem::TfrmMensagem(QWidget *pai) : QDialog(pai) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("frmMensagem");
    setWindowTitle(" Mensagem do TEF");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    QLabel **rotulos[] = {&lblLinha1, &lblLinha2, &lblLinha3, &lblLinha4};
    for (int i = 0; i < 4; ++i) {
        *rotulos[i] = new QLabel(this);
        (*rotulos[i])->setObjectName(QString("lblLinha%1").arg(i + 1));
        (*rotulos[i])->setVisible(i == 3);
        layout->addWidget(*rotulos[i]);
    }
    lblLinha4->setAlignment(Qt::AlignCenter);
    lblLinha4->setStyleSheet("font-weight: bold; font-size: 20px;");
    resize(520, 120);
}

TfrmMensagem::~TfrmMensagem() {
    // Covers destruction before Exibir reached its own release; after a normal run the flag is
    // false and the lock is left alone.
    if (bloqueou_)
        platform::ui::PlataformaUi::Instancia().BloquearEntrada(false);
}

void TfrmMensagem::Exibir(const std::array<std::string, 4> &linhas, int segundos) {
    QLabel *rotulos[] = {lblLinha1, lblLinha2, lblLinha3, lblLinha4};
    for (int i = 0; i < 4; ++i)
        rotulos[i]->setText(QString::fromStdString(linhas[static_cast<size_t>(i)]));
    platform::ui::PlataformaUi::Instancia().BloquearEntrada(true);
    bloqueou_ = true;
    show();
    repaint();
    QElapsedTimer relogio;
    relogio.start();
    // The LL suffix makes the product 64-bit, so a large time does not overflow int. Zero or a
    // negative time skips the loop and the window hides at once.
    while (relogio.elapsed() < segundos * 1000LL) {
        // Excluded input events stay queued rather than being dropped, while repaints and timers
        // still run.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(20);
    }
    hide();
    platform::ui::PlataformaUi::Instancia().BloquearEntrada(false);
    bloqueou_ = false;
}

TfrmTef_Bandeira::TfrmTef_Bandeira(bool cheque, QWidget *pai) : QDialog(pai) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("frmTef_Bandeira");
    setWindowTitle("TEF - Bandeiras");
    auto *layout = new QVBoxLayout(this);
    auto *rotulo = new QLabel("Esolha a Bandeira do TEF:", this);
    rotulo->setObjectName("Label1");
    layout->addWidget(rotulo);
    QRadioButton **botoes[] = {&rb_visanet, &rb_redecard, &rb_amex, &rb_tecban, &rb_hipercard, &rb_tribanco};
    for (size_t i = 0; i < 6; ++i) {
        auto *b = new QRadioButton(kRedes[i].legenda, this);
        b->setObjectName(kRedes[i].nome);
        b->setProperty("tag", kRedes[i].tag);
        b->installEventFilter(this);
        if (cheque && kRedes[i].codigo != tef::Tef_Redecard && kRedes[i].codigo != tef::Tef_TecBan)
            b->setEnabled(false);
        *botoes[i] = b;
        layout->addWidget(b);
    }
    rb_visanet->setChecked(true);
}

// For a cheque the constructor has disabled Visanet yet left it checked, so the focus and the mark
// move to Redecard here.
void TfrmTef_Bandeira::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    platform::ui::PlataformaUi::Instancia().BloquearEntrada(false);
    (rb_visanet->isEnabled() ? rb_visanet : rb_redecard)->setFocus();
    (rb_visanet->isEnabled() ? rb_visanet : rb_redecard)->setChecked(true);
}

bool TfrmTef_Bandeira::eventFilter(QObject *objeto, QEvent *evento) {
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Escape) {
            // The row comes from the button that received the key, so focus decides and not the
            // checked mark. Esc accepts as well, and returning true keeps QDialog from its usual
            // reject.
            const int tag = objeto->property("tag").toInt();
            for (const auto &r : kRedes)
                if (r.tag == tag) {
                    BandeiraTEF = r.codigo;
                    Pasta = r.pasta;
                }
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

} // namespace zv::app
