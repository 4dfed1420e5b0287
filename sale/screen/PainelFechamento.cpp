#include "sale/screen/PainelFechamento.h"

#include "fiscal/base/texto.h"
#include "platform/ui/Cores.h"
#include "platform/ui/PlataformaUi.h"
#include "sale/SaleSession.h"
#include "sale/screen/TeclasPainel.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace zv::sale {

namespace {

QLineEdit *edicaoNumerica(QWidget *pai, const char *nome, bool somenteLeitura) {
    auto *ed = new QLineEdit(pai);
    ed->setObjectName(QString::fromLatin1(nome));
    ed->setReadOnly(somenteLeitura);
    ed->setAlignment(Qt::AlignRight);
    if (somenteLeitura)
        ed->setFocusPolicy(Qt::NoFocus);
    return ed;
}

// A number as the panel's edits show it ("1.234,56", "10,00%", "60").
double numero(const QLineEdit *ed) {
    std::string t = ed->text().toStdString();
    std::erase(t, '%');
    std::erase(t, ' ');
    if (t.find(',') != std::string::npos)
        std::erase(t, '.');
    return zv::base::TextoParaNumeroPadrao(t, 0);
}

QString formatar(double v, const std::string &mascara) {
    return QString::fromStdString(zv::base::FormatarValorBr(v, mascara));
}
QString formatar(base::Currency v, const std::string &mascara) {
    return formatar(v.ToDouble(), mascara);
}

bool eEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Runs a step of the sale from a button or a key; its error is shown, it never crosses Qt's loop.
template <typename Passo> void protegido(SaleSession &sessao, Passo passo) {
    try {
        passo();
    } catch (const std::exception &e) {
        sessao.Imprime_display(e.what(), Cor::Vermelho);
    }
}

} // namespace

PainelFechamento::PainelFechamento(SaleSession &sessao, QWidget *pai) : QFrame(pai), sessao_(sessao) {
    setObjectName(QStringLiteral("pn_fechamento"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto *g = new QGridLayout(this);
    lb_titulo = new QLabel(QStringLiteral("F I N A L I Z A R  V E N D A"), this);
    lb_titulo->setObjectName(QStringLiteral("lb_titulo"));
    lb_titulo->setAlignment(Qt::AlignCenter);
    g->addWidget(lb_titulo, 0, 0, 1, 3);

    ed_total_pagar = edicaoNumerica(this, "ed_total_pagar", true);
    g->addWidget(new QLabel(QStringLiteral("TOTAL A PAGAR"), this), 1, 0);
    g->addWidget(ed_total_pagar, 1, 2);

    cb_desc_acre = new QComboBox(this);
    cb_desc_acre->setObjectName(QStringLiteral("cb_desc_acre"));
    for (const char *item : kItensDescAcre)
        cb_desc_acre->addItem(QString::fromUtf8(item));
    cb_desc_acre->setFocusPolicy(Qt::ClickFocus);
    ED_DESC_ACRE = edicaoNumerica(this, "ED_DESC_ACRE", false);
    g->addWidget(cb_desc_acre, 2, 0);
    g->addWidget(ED_DESC_ACRE, 2, 2);

    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        cb_forma[i] = new QComboBox(this);
        cb_forma[i]->setObjectName(QString::fromStdString("cb_forma" + n));
        cb_forma_parcela[i] = new QComboBox(this);
        cb_forma_parcela[i]->setObjectName(QString::fromStdString("cb_forma_parcela" + n));
        for (int p = 1; p <= 12; ++p)
            cb_forma_parcela[i]->addItem(QString::number(p));
        cb_forma_parcela[i]->hide();
        ed_forma[i] = edicaoNumerica(this, ("ed_forma" + n).c_str(), false);
        g->addWidget(cb_forma[i], 3 + i, 0);
        g->addWidget(cb_forma_parcela[i], 3 + i, 1);
        g->addWidget(ed_forma[i], 3 + i, 2);
    }

    ed_totalizador = edicaoNumerica(this, "ed_totalizador", true);
    g->addWidget(new QLabel(QStringLiteral("TOTALIZADOR"), this), 6, 0);
    g->addWidget(ed_totalizador, 6, 2);
    ed_troco = edicaoNumerica(this, "ed_troco", true);
    g->addWidget(new QLabel(QStringLiteral("TROCO"), this), 7, 0);
    g->addWidget(ed_troco, 7, 2);

    ED_FOCUS = new QLineEdit(this);
    ED_FOCUS->setObjectName(QStringLiteral("ED_FOCUS"));
    ED_FOCUS->setFixedSize(1, 1);
    g->addWidget(ED_FOCUS, 8, 0);

    bt_confirmar_fechamento = new QPushButton(QStringLiteral("CONFIRMAR"), this);
    bt_confirmar_fechamento->setObjectName(QStringLiteral("bt_confirmar_fechamento"));
    bt_confirmar_fechamento->setAutoDefault(false);
    bt_cancelar_fechamento = new QPushButton(QStringLiteral("CANCELAR (ESC)"), this);
    bt_cancelar_fechamento->setObjectName(QStringLiteral("bt_cancelar_fechamento"));
    bt_cancelar_fechamento->setAutoDefault(false);
    bt_cancelar_fechamento->setFocusPolicy(Qt::NoFocus);
    g->addWidget(bt_confirmar_fechamento, 8, 1);
    g->addWidget(bt_cancelar_fechamento, 8, 2);
    // Room the panel is given beyond its rows stays below them, never between the title and the fields.
    g->setRowStretch(9, 1);
    // The operator sees where Enter goes: the focused button stands out.
    bt_confirmar_fechamento->setStyleSheet(painel::kFocoBotao);
    bt_confirmar_fechamento->setMinimumSize(120, 30);

    connect(bt_confirmar_fechamento, &QPushButton::clicked, this, [this] {
        protegido(sessao_, [this] {
            sessao_.fechamento.LerPainel();
            sessao_.fechamento.bt_confirmar_fechamentoClick();
        });
    });
    connect(bt_cancelar_fechamento, &QPushButton::clicked, this,
            [this] { protegido(sessao_, [this] { sessao_.fechamento.bt_cancelar_fechamentoClick(); }); });
    connect(cb_desc_acre, &QComboBox::activated, this,
            [this] { protegido(sessao_, [this] { sessao_.fechamento.cb_desc_acreChange(); }); });

    for (QWidget *w : std::initializer_list<QWidget *>{ED_DESC_ACRE, bt_confirmar_fechamento})
        w->installEventFilter(this);
    for (QWidget *w : std::initializer_list<QWidget *>{cb_desc_acre, ED_DESC_ACRE})
        w->setStyleSheet(painel::kFocoCampo);
    for (int i = 0; i < 3; ++i)
        for (QWidget *w : std::initializer_list<QWidget *>{cb_forma[i], ed_forma[i], cb_forma_parcela[i]})
            w->setStyleSheet(painel::kFocoCampo);
    for (int i = 0; i < 3; ++i) {
        cb_forma[i]->installEventFilter(this);
        ed_forma[i]->installEventFilter(this);
        cb_forma_parcela[i]->installEventFilter(this);
    }
    // The panel's own colours, set on it and on each caption: whatever the sale screen and the window
    // that owns it set (palettes, style sheets), the captions read dark on the panel's light face.
    QPalette claro = QApplication::palette();
    claro.setColor(QPalette::Window, QColor(240, 240, 240));
    claro.setColor(QPalette::WindowText, Qt::black);
    setPalette(claro);
    for (QLabel *l : findChildren<QLabel *>())
        l->setPalette(claro);
    // The title on its band, at the panel's head.
    QPalette faixa = claro;
    faixa.setColor(QPalette::Window, QColor::fromRgb(platform::ui::cores::kFaixaTitulo));
    faixa.setColor(QPalette::WindowText, QColor::fromRgb(platform::ui::cores::kBranco));
    lb_titulo->setPalette(faixa);
    lb_titulo->setAutoFillBackground(true);
    lb_titulo->setMargin(8);
    lb_titulo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont negrito = lb_titulo->font();
    negrito.setBold(true);
    negrito.setPointSize(negrito.pointSize() + 4);
    lb_titulo->setFont(negrito);
    hide();
    sessao_.fechamento.DefinirTelaPainel(this);
}

// The panel talks to its session: the form deletes it before the session goes.
PainelFechamento::~PainelFechamento() {
    sessao_.fechamento.DefinirTelaPainel(nullptr);
}

void PainelFechamento::Mostrar(const PainelPagamento &p, const std::string &mascaraValor) {
    ed_total_pagar->setText(formatar(p.TotalPagar, mascaraValor));
    ed_totalizador->setText(formatar(p.Totalizador, mascaraValor));
    // While a payment is still owed there is no change: the field shows none, never the amount owed as a
    // negative change.
    ed_troco->setText(formatar(std::max(p.Troco, base::Currency()), mascaraValor));
    // The change in red once there is change to give.
    QPalette pal = ed_troco->palette();
    pal.setColor(QPalette::Text, p.Troco <= base::Currency() ? QColor(Qt::white) : QColor(255, 0, 0));
    pal.setColor(QPalette::Base, Qt::black);
    ed_troco->setPalette(pal);
    cb_desc_acre->setCurrentIndex(p.ModoDescAcre);
    ED_DESC_ACRE->setText(formatar(p.ValorDescAcre, MascaraModoDescAcre(p.ModoDescAcre, mascaraValor)));
    for (int i = 0; i < 3; ++i) {
        const auto &f = p.Forma(i + 1);
        if (cb_forma[i]->count() != static_cast<int>(p.Formas().size()) ||
            (!p.Formas().empty() && cb_forma[i]->itemText(0).toStdString() != p.Formas().front())) {
            cb_forma[i]->clear();
            for (const auto &nome : p.Formas())
                cb_forma[i]->addItem(QString::fromStdString(nome));
        }
        cb_forma[i]->setVisible(f.Visivel);
        ed_forma[i]->setVisible(f.Visivel);
        cb_forma[i]->setCurrentIndex(f.Indice);
        ed_forma[i]->setText(formatar(f.Valor, mascaraValor));
        cb_forma_parcela[i]->setVisible(f.Visivel && f.ParcelasVisivel);
        cb_forma_parcela[i]->setCurrentIndex(f.Parcelas - 1);
    }
    if (isVisible())
        ajustarAoConteudo();
}

void PainelFechamento::Ler(PainelPagamento &p) const {
    for (int i = 0; i < 3; ++i) {
        auto &f = p.Forma(i + 1);
        f.Indice = cb_forma[i]->currentIndex();
        // A hidden form's field may still show what it held before: it pays nothing.
        f.Valor = f.Visivel ? base::Currency::FromDouble(numero(ed_forma[i])) : base::Currency();
        f.Parcelas = cb_forma_parcela[i]->currentIndex() + 1;
    }
    p.ModoDescAcre = cb_desc_acre->currentIndex();
    p.ValorDescAcre = numero(ED_DESC_ACRE);
}

QWidget *PainelFechamento::campo(CampoPainel c) const {
    switch (c) {
    case CampoPainel::ED_DESC_ACRE:
        return ED_DESC_ACRE;
    case CampoPainel::cb_forma1:
        return cb_forma[0];
    case CampoPainel::cb_forma2:
        return cb_forma[1];
    case CampoPainel::cb_forma3:
        return cb_forma[2];
    case CampoPainel::ed_forma1:
        return ed_forma[0];
    case CampoPainel::ed_forma2:
        return ed_forma[1];
    case CampoPainel::ed_forma3:
        return ed_forma[2];
    case CampoPainel::cb_forma_parcela1:
        return cb_forma_parcela[0];
    case CampoPainel::cb_forma_parcela2:
        return cb_forma_parcela[1];
    case CampoPainel::cb_forma_parcela3:
        return cb_forma_parcela[2];
    case CampoPainel::bt_confirmar_fechamento:
        return bt_confirmar_fechamento;
    case CampoPainel::ED_FOCUS:
        return ED_FOCUS;
    case CampoPainel::Nenhum:
        break;
    }
    return nullptr;
}

void PainelFechamento::Focar(CampoPainel c) {
    QWidget *w = campo(c);
    if (!w)
        return;
    // The neutral target may be a pixel wide; it still takes the focus.
    if (c == CampoPainel::ED_FOCUS && isVisible())
        w->setFocus(Qt::TabFocusReason);
    else
        platform::ui::FocarControle(w);
}

CampoPainel PainelFechamento::CampoFocado() const {
    QWidget *f = QApplication::focusWidget();
    for (auto c :
         {CampoPainel::ED_DESC_ACRE, CampoPainel::cb_forma1, CampoPainel::ed_forma1,
          CampoPainel::cb_forma_parcela1, CampoPainel::cb_forma2, CampoPainel::ed_forma2,
          CampoPainel::cb_forma_parcela2, CampoPainel::cb_forma3, CampoPainel::ed_forma3,
          CampoPainel::cb_forma_parcela3, CampoPainel::bt_confirmar_fechamento, CampoPainel::ED_FOCUS})
        if (f && campo(c) == f)
            return c;
    return CampoPainel::Nenhum;
}

void PainelFechamento::Exibir(bool exibir) {
    if (!exibir) {
        hide();
        return;
    }
    ajustarAoConteudo();
    show();
    raise();
}

void PainelFechamento::ajustarAoConteudo() {
    // Over the item area, from its top-left corner.
    QWidget *area =
        parentWidget() ? parentWidget()->findChild<QWidget *>(QStringLiteral("pn_principal")) : nullptr;
    if (!area)
        return;
    // At its natural height: stretched over the whole area its rows drifted apart; kept at the height of
    // one payment row, a second one squeezed the title.
    layout()->invalidate();
    move(area->mapTo(parentWidget(), QPoint(0, 0)));
    resize(std::max(area->width() / 2, sizeHint().width()), std::min(area->height(), sizeHint().height()));
}

void PainelFechamento::HabilitarDescAcre(bool habilitar) {
    cb_desc_acre->setEnabled(habilitar);
    ED_DESC_ACRE->setEnabled(habilitar);
}

void PainelFechamento::HabilitarConfirmar(bool habilitar) {
    bt_confirmar_fechamento->setEnabled(habilitar);
}

void PainelFechamento::MostrarFormas(const std::vector<std::string> &formas) {
    for (QComboBox *c : cb_forma) {
        c->clear();
        for (const auto &nome : formas)
            c->addItem(QString::fromStdString(nome));
    }
}

void PainelFechamento::SelecionarDescAcre() {
    ED_DESC_ACRE->selectAll();
}

// A digit typed on a payment form's box belongs to its amount: the box's Enter rule runs, and the key goes on
// to the field that rule focused (the amount, or the instalments of a credit card). A combo box would
// otherwise take it as a search among the forms' names and drop it.
bool PainelFechamento::valorNaForma(QObject *o, const QKeyEvent &e) {
    const QString texto = e.text();
    if (texto.size() != 1 || !(texto[0].isDigit() || texto[0] == u',' || texto[0] == u'.'))
        return false;
    for (int i = 0; i < 3; ++i) {
        if (o != cb_forma[i])
            continue;
        sessao_.fechamento.cb_formaKeyPress(i + 1);
        QWidget *destino = QApplication::focusWidget();
        if (destino && destino != cb_forma[i] && isAncestorOf(destino)) {
            QKeyEvent copia(QEvent::KeyPress, e.key(), e.modifiers(), texto);
            QCoreApplication::sendEvent(destino, &copia);
        }
        return true;
    }
    return false;
}

bool PainelFechamento::tecla(QObject *o, int key) {
    if (!eEnter(key))
        return false;
    if (o == ED_DESC_ACRE) {
        sessao_.fechamento.ED_DESC_ACREKeyPress();
        return true;
    }
    if (o == bt_confirmar_fechamento) {
        bt_confirmar_fechamento->click();
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        if (o == cb_forma[i]) {
            sessao_.fechamento.cb_formaKeyPress(i + 1);
            return true;
        }
        if (o == cb_forma_parcela[i]) {
            sessao_.fechamento.cb_forma_parcelaKeyPress(i + 1);
            return true;
        }
        if (o == ed_forma[i]) {
            sessao_.fechamento.ed_formaKeyPress(i + 1);
            return true;
        }
    }
    return false;
}

void PainelFechamento::entrou(QObject *o) {
    if (o == ED_DESC_ACRE) {
        sessao_.fechamento.ED_DESC_ACREEnter();
        ED_DESC_ACRE->selectAll();
        return;
    }
    if (o == bt_confirmar_fechamento) {
        sessao_.fechamento.bt_confirmar_fechamentoEnter();
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (o == cb_forma[i])
            sessao_.fechamento.cb_formaEnter(i + 1);
        if (o == ed_forma[i]) {
            sessao_.fechamento.ed_formaEnter(i + 1);
            ed_forma[i]->selectAll();
        }
    }
}

void PainelFechamento::saiu(QObject *o) {
    if (o == ED_DESC_ACRE) {
        sessao_.fechamento.ED_DESC_ACREExit();
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (o == ed_forma[i])
            sessao_.fechamento.ed_formaExit(i + 1);
        if (i > 0 && o == cb_forma[i])
            sessao_.fechamento.cb_formaExit(i + 1);
    }
}

bool PainelFechamento::eventFilter(QObject *objeto, QEvent *evento) {
    // Errors of the sale's steps stop at the screen: shown on the display line, never through Qt's loop.
    try {
        switch (evento->type()) {
        case QEvent::KeyPress:
            if (tecla(objeto, static_cast<QKeyEvent *>(evento)->key()) ||
                valorNaForma(objeto, *static_cast<QKeyEvent *>(evento)))
                return true;
            break;
        case QEvent::FocusIn:
            campoEntrado_ = objeto;
            entrou(objeto);
            break;
        case QEvent::FocusOut: {
            // A combo's own list or another window taking the focus is no leaving of the field.
            const auto motivo = static_cast<QFocusEvent *>(evento)->reason();
            if (motivo == Qt::PopupFocusReason || motivo == Qt::ActiveWindowFocusReason)
                break;
            // Qt tells a field it lost the focus even when the focus was taken back on its way there (a
            // repeated form's box keeping it): that field was never entered, and its exit rule (an amount
            // paid, the next form) must not run on an amount the cashier never typed.
            if (objeto != campoEntrado_)
                break;
            campoEntrado_ = nullptr;
            saiu(objeto);
            break;
        }
        default:
            break;
        }
    } catch (const std::exception &e) {
        sessao_.Imprime_display(e.what(), Cor::Vermelho);
        return evento->type() == QEvent::KeyPress;
    }
    return QFrame::eventFilter(objeto, evento);
}

// --- Exchange voucher ---------------------------------------------------------------------------------

namespace {

// The voucher's field: Enter redeems the code typed, Esc gives the panel up and the keyboard back to the
// item entry; the panel shows centred at its natural size.
class FiltroVoucher : public QObject {
public:
    FiltroVoucher(SaleSession &sessao, QFrame *painel, QLineEdit *ed)
        : QObject(ed), sessao_(sessao), painel_(painel), ed_(ed) {}

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override {
        if (objeto == painel_) {
            if (evento->type() == QEvent::Show)
                painel::PosicionarPainel(painel_);
            return false;
        }
        if (evento->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(evento)->key();
        if (key == Qt::Key_Escape) {
            ed_->clear();
            painel_->hide();
            protegido(sessao_, [&] { sessao_.Imprime_display(kMsgInformeProduto, Cor::Branco); });
            if (QWidget *tela = painel_->parentWidget())
                platform::ui::FocarControle(tela->findChild<QWidget *>(QStringLiteral("ed_barra")));
            return true;
        }
        if (!eEnter(key))
            return false;
        const std::string codigo = ed_->text().trimmed().toStdString();
        ed_->clear();
        protegido(sessao_, [&] { sessao_.fechamento.rz_voucher_trocaKeyPress(codigo); });
        return true;
    }

private:
    SaleSession &sessao_;
    QFrame *painel_;
    QLineEdit *ed_;
};

} // namespace

void MontarVoucherTroca(SaleSession &sessao, QFrame *pn_voucher_troca) {
    painel::Fundo(pn_voucher_troca);
    auto *g = new QGridLayout(pn_voucher_troca);
    g->setContentsMargins(10, 8, 10, 8);
    auto *titulo = new QLabel(QStringLiteral("Voucher:"), pn_voucher_troca);
    painel::Branco(titulo);
    g->addWidget(titulo, 0, 0);
    auto *ed = new QLineEdit(pn_voucher_troca);
    ed->setObjectName(QStringLiteral("rz_voucher_troca"));
    ed->setValidator(nullptr);
    ed->setMinimumWidth(180);
    g->addWidget(ed, 0, 1);
    pn_voucher_troca->setMinimumWidth(420);
    auto *filtro = new FiltroVoucher(sessao, pn_voucher_troca, ed);
    ed->installEventFilter(filtro);
    pn_voucher_troca->installEventFilter(filtro);
}

} // namespace zv::sale
