#include "platform/ui/PlataformaUi.h"

#include "platform/ui/Cores.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace zv::platform::ui {

namespace {

// Without a window manager a message box has neither title bar nor border, and its grey face would melt
// into the grey window under it: it draws a frame of its own.
class CaixaComMoldura : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    static constexpr int kEspessura = 3;

protected:
    void paintEvent(QPaintEvent *evento) override {
        QMessageBox::paintEvent(evento);
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), kEspessura), QColor::fromRgb(cores::kFaixaTitulo));
        p.fillRect(QRect(0, height() - kEspessura, width(), kEspessura),
                   QColor::fromRgb(cores::kFaixaTitulo));
        p.fillRect(QRect(0, 0, kEspessura, height()), QColor::fromRgb(cores::kFaixaTitulo));
        p.fillRect(QRect(width() - kEspessura, 0, kEspessura, height()),
                   QColor::fromRgb(cores::kFaixaTitulo));
    }
};

} // namespace

PlataformaUi::PlataformaUi(QObject *pai) : QObject(pai) {
    setObjectName("zvPlataformaUi");
}

PlataformaUi &PlataformaUi::Instancia() {
    QCoreApplication *app = QCoreApplication::instance();
    if (auto *p = app->findChild<PlataformaUi *>("zvPlataformaUi", Qt::FindDirectChildrenOnly))
        return *p;
    return *new PlataformaUi(app); // owned by the application object
}

void PlataformaUi::BloquearEntrada(bool bloquear) {
    if (bloquear == bloqueada_)
        return;
    bloqueada_ = bloquear;
    if (bloquear)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool PlataformaUi::eventFilter(QObject *objeto, QEvent *evento) {
    switch (evento->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return bloqueada_;
    default:
        return QObject::eventFilter(objeto, evento);
    }
}

void FocarControle(QWidget *controle) {
    if (!controle || !controle->isVisible() || !controle->isEnabled() ||
        controle->focusPolicy() == Qt::NoFocus)
        return;
    controle->setFocus(Qt::OtherFocusReason);
}

bool CaixaMensagem(QWidget *pai, const std::string &texto, const std::string &titulo, InfoDialogo::Tipo tipo,
                   bool simNao) {
    InfoDialogo info{texto, titulo, tipo, true};
    auto &ui = PlataformaUi::Instancia();
    if (auto *driver = ui.Driver())
        if (auto resposta = driver->Responder(info))
            return *resposta;
    CaixaComMoldura caixa(pai);
    caixa.setWindowTitle(QString::fromStdString(titulo));
    caixa.setText(QString::fromStdString(texto));
    switch (tipo) {
    case InfoDialogo::Tipo::Pergunta:
        caixa.setIcon(QMessageBox::Question);
        break;
    case InfoDialogo::Tipo::Erro:
        caixa.setIcon(QMessageBox::Critical);
        break;
    case InfoDialogo::Tipo::Aviso:
        caixa.setIcon(QMessageBox::Warning);
        break;
    case InfoDialogo::Tipo::Info:
        caixa.setIcon(QMessageBox::Information);
        break;
    }
    caixa.setStandardButtons(simNao ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    // The operator reads Portuguese, whatever translations the machine has installed.
    if (simNao) {
        caixa.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
        caixa.button(QMessageBox::No)->setText(QString::fromUtf8("&Não"));
    }
    // Over a window that stays on top (the login) the message must stay on top too, or it opens behind.
    if (pai && pai->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        caixa.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (auto *driver = ui.Driver())
        QTimer::singleShot(0, &caixa, [driver, info, &caixa] { driver->Exibido(info, &caixa); });
    // A message must reach the operator even while the input lock is on.
    const bool bloqueada = ui.EntradaBloqueada();
    ui.BloquearEntrada(false);
    const int r = caixa.exec();
    ui.BloquearEntrada(bloqueada);
    return r == QMessageBox::Ok || r == QMessageBox::Yes;
}

} // namespace zv::platform::ui
