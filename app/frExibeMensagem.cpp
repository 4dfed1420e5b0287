/*
 * Shows a message that waits for OK or closes after a countdown. SetMensagem sizes the window to
 * the text, showEvent starts the clock and the one-second timer, and each tick refreshes the
 * button or accepts. TempoEspera must be set before the dialog is shown, because only showEvent
 * starts the timer.
 */
#include "app/frExibeMensagem.h"
#include "platform/ui/EnterBotoes.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zv::app {

TFormExibeMensagem::TFormExibeMensagem(QWidget *pai) : QDialog(pai) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("FormExibeMensagem");
    setWindowTitle("TEF");
    setFixedSize(515, 163);
    lMensagem = new QLabel(this);
    lMensagem->setObjectName("lMensagem");
    lMensagem->setAlignment(Qt::AlignCenter);
    lMensagem->setWordWrap(true);
    btOk = new QPushButton("OK", this);
    btOk->setObjectName("btOk");
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    tEspera.setObjectName("tEspera");
    tEspera.setInterval(1000);
    connect(&tEspera, &QTimer::timeout, this, &TFormExibeMensagem::tEsperaTimer);
    lMensagem->installEventFilter(this);
    btOk->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lMensagem, 1);
    layout->addWidget(btOk, 0, Qt::AlignHCenter);
}

void TFormExibeMensagem::SetMensagem(const std::string &mensagem) {
    const QString texto = QString::fromStdString(mensagem);
    lMensagem->setText(QString(texto).replace("\r\n", "\n").replace('\r', '\n'));
    // One more line of the label's font for every line break of the text.
    const int linhas = static_cast<int>(texto.count('\r') + (texto.contains('\r') ? 0 : texto.count('\n')));
    const int altura = QFontMetrics(lMensagem->font()).boundingRect('H').height();
    setFixedSize(515, 163 + linhas * altura);
}

void TFormExibeMensagem::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    if (TempoEspera > 0) {
        relogio_.start();
        tEspera.start();
    } else {
        tEspera.stop();
    }
}

void TFormExibeMensagem::tEsperaTimer() {
    // The remaining time comes from the clock and not from counting ticks, so late ticks do not
    // lengthen the wait. With 3000 ms the button shows 2, then 1, and the dialog closes once less
    // than half a second is left.
    const qint64 resta = TempoEspera - relogio_.elapsed();
    const int segundos = static_cast<int>(std::lround(static_cast<double>(resta) / 1000.0));
    if (segundos > 0) {
        btOk->setText(QString("OK (%1)").arg(segundos));
        return;
    }
    tEspera.stop();
    accept();
}

void TFormExibeMensagem::pararContagem() {
    tEspera.stop();
    btOk->setText("OK");
}

void TFormExibeMensagem::mousePressEvent(QMouseEvent *evento) {
    pararContagem();
    QDialog::mousePressEvent(evento);
}

bool TFormExibeMensagem::eventFilter(QObject *objeto, QEvent *evento) {
    if ((objeto == lMensagem && evento->type() == QEvent::MouseButtonPress) ||
        (objeto == btOk && evento->type() == QEvent::KeyPress))
        pararContagem();
    // The event is not consumed here, so the key that stops the count still reaches the button.
    return QDialog::eventFilter(objeto, evento);
}

} // namespace zv::app
