#pragma once

#include <QDialog>
#include <QTimer>

#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace zv::app {

class TContexto;

// The user/password check against ADM. Passwords are verified against their stored hashes, only active
// users (SITUACAO 1) count, and the typed texts are data, never SQL. The user is matched by code, then
// login code, then name (these two without regard to case). The special code of the settings ([Login]
// CodigoSupervisor, "KWARTUN") asks whether the password is an active supervisor's. With `modo` "001"
// a match also sets CodOperador and NomeOperador.
bool ValidaSenhaUsuario(TContexto &contexto, const std::string &usuario, const std::string &senha,
                        const std::string &modo);
// The code of the active supervisor (level "4") whose password this is, or -1.
int SupervisorDaSenha(TContexto &contexto, const std::string &senha);

// The keyboard login. The caller reads LoginOk afterwards.
class Tfrmsenha : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsenha(TContexto &contexto, QWidget *pai = nullptr);

    QLineEdit *ed_codigo;
    QLineEdit *ed_senha;
    QTimer tmrFoco;

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

    TContexto &ctx_;
    QWidget *corpo_;

private:
    void confirmar();
};

// The touch login: the users as a list to touch, a numeric keypad for the password.
class Tfrmsenha_touch : public Tfrmsenha {
    Q_OBJECT
public:
    explicit Tfrmsenha_touch(TContexto &contexto, QWidget *pai = nullptr);
    QListWidget *lista;

protected:
    void showEvent(QShowEvent *evento) override;
};

// The supervisor password box opened before every protected operation. The caller reads
// SupervisorAutorizado (and CodSupervisor, the authorising user) afterwards.
class TfrmSenha_Supervisor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSenha_Supervisor(TContexto &contexto, QWidget *pai = nullptr);

    QLineEdit *ed_senha;
    QWidget *teclado;

protected:
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void confirmar();
    TContexto &ctx_;
};

} // namespace zv::app
