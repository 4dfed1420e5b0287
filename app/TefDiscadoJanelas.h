#pragma once

// The dial-up TEF's windows: the message window shown while the manager works, and the choice of the
// card network, which sets the manager's folder.

#include <QDialog>

#include <array>
#include <string>

class QLabel;
class QRadioButton;

namespace zv::app {

// " Mensagem do TEF": the manager's text on its fourth line, shown for some seconds with the input held
// back; the input is given back whenever the window goes, whatever happens meanwhile.
class TfrmMensagem : public QDialog {
public:
    explicit TfrmMensagem(QWidget *pai = nullptr);
    ~TfrmMensagem() override;
    QLabel *lblLinha1, *lblLinha2, *lblLinha3, *lblLinha4;
    // Shows the four lines for `segundos`, then closes.
    void Exibir(const std::array<std::string, 4> &linhas, int segundos);

private:
    bool bloqueou_ = false;
};

// "TEF - Bandeiras": Enter or Esc on a network takes it. A cheque goes only to Redecard or TecBan.
class TfrmTef_Bandeira : public QDialog {
public:
    TfrmTef_Bandeira(bool cheque, QWidget *pai = nullptr);
    QRadioButton *rb_visanet, *rb_redecard, *rb_amex, *rb_tecban, *rb_hipercard, *rb_tribanco;
    // The chosen network (Tbandeira_tef) and its manager folder under the data root.
    int BandeiraTEF = 0;
    std::string Pasta = "TEF_DIAL/";

protected:
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

} // namespace zv::app
