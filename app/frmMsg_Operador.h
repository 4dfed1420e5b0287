#pragma once

#include <QWidget>

class QLabel;

namespace zv::app {

// The wait window shown around long operations ("Aguarde"). Created at start-up and kept.
class TfrmMsg_Operador : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMsg_Operador(QWidget *pai = nullptr);
    QLabel *lb_msg;

protected:
    void showEvent(QShowEvent *evento) override;
    void hideEvent(QHideEvent *evento) override;
};

// The NFC-e communication status window. Created at start-up and kept.
class TfrmStatus : public QWidget {
    Q_OBJECT
public:
    explicit TfrmStatus(QWidget *pai = nullptr);
    // Shows the message (the environment is accepted and not shown) and lets it reach the screen.
    void MensagemStatus(const std::string &AAmbiente, const std::string &AMensagem);

    QLabel *pnTitulo;
    QLabel *lblStatus;
};

} // namespace zv::app
