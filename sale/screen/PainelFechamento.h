#pragma once

// The closing and payment panel "F I N A L I Z A R  V E N D A" of the sale screen: its controls under
// their own names, each key and focus change handed to the session's operation of that control. The
// shortcuts of pop_fechamento (F1 to F6, F11, Esc) reach the session through the form's menu.

#ifndef Q_MOC_RUN // the money type is beyond what moc parses
#include "sale/TelaPainelFechamento.h"
#endif

#include <QFrame>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zv::sale {

class SaleSession;

class PainelFechamento : public QFrame, public TelaPainelFechamento {
    Q_OBJECT
public:
    PainelFechamento(SaleSession &sessao, QWidget *pai);
    ~PainelFechamento() override;

    // --- TelaPainelFechamento ---
    void Mostrar(const PainelPagamento &painel, const std::string &mascaraValor) override;
    void Ler(PainelPagamento &painel) const override;
    void Focar(CampoPainel campo) override;
    CampoPainel CampoFocado() const override;
    void Exibir(bool exibir) override;
    bool Exibido() const override { return isVisible(); }
    void HabilitarDescAcre(bool habilitar) override;
    void SelecionarDescAcre() override;
    void HabilitarConfirmar(bool habilitar) override;
    void MostrarFormas(const std::vector<std::string> &formas) override;

    QLabel *lb_titulo;
    QLineEdit *ed_total_pagar;
    QComboBox *cb_desc_acre;
    QLineEdit *ED_DESC_ACRE;
    QComboBox *cb_forma[3];
    QLineEdit *ed_forma[3];
    QComboBox *cb_forma_parcela[3];
    QLineEdit *ed_totalizador;
    QLineEdit *ed_troco;
    QLineEdit *ED_FOCUS;
    QPushButton *bt_confirmar_fechamento;
    QPushButton *bt_cancelar_fechamento;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // Placed over the item area at the height of the rows it shows.
    void ajustarAoConteudo();
    QWidget *campo(CampoPainel c) const;
    bool tecla(QObject *objeto, int key);
    bool valorNaForma(QObject *objeto, const QKeyEvent &evento);
    void entrou(QObject *objeto);
    void saiu(QObject *objeto);

    SaleSession &sessao_;
    // The field that last took the focus as the panel saw it (its entry rule ran). A field the focus was on
    // its way to, and taken from before it arrived (a refusal sending it back), was never entered: its exit
    // rule does not run.
    QObject *campoEntrado_ = nullptr;
};

// The exchange voucher's field `rz_voucher_troca` in the form's panel `pn_voucher_troca`.
void MontarVoucherTroca(SaleSession &sessao, QFrame *pn_voucher_troca);

} // namespace zv::sale
