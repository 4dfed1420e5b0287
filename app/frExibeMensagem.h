#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <string>

class QLabel;
class QPushButton;

namespace zv::app {

// A TEF message with OK; with a waiting time it counts down on its button ("OK (3)") and closes itself,
// unless the operator clicks it or presses a key on the button, which stops the count.
class TFormExibeMensagem : public QDialog {
public:
    explicit TFormExibeMensagem(QWidget *pai = nullptr);

    void SetMensagem(const std::string &mensagem);
    // Milliseconds before the dialog closes itself; 0 or less waits for OK.
    int TempoEspera = 0;

    QLabel *lMensagem;
    QPushButton *btOk;
    QTimer tEspera;

protected:
    void showEvent(QShowEvent *evento) override;
    void mousePressEvent(QMouseEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void tEsperaTimer();
    void pararContagem();
    QElapsedTimer relogio_;
};

} // namespace zv::app
