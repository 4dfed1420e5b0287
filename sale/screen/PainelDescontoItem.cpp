/*
 * Builds the item discount and surcharge panel inside a frame it is given: one edit that serves
 * for both an item number and a value, plus SIM and NÃO. Clicks reach sessao_.entrada through
 * signals, keys and focus changes through eventFilter and tratar. The session switches what the
 * edit accepts with FormatoDesconto, and selects its text or a grid row through the other
 * overrides. It holds this object from the end of the constructor until the destructor withdraws
 * it, and must outlive it.
 */
#include "sale/screen/PainelDescontoItem.h"

#include "sale/SaleSession.h"
#include "sale/screen/TeclasPainel.h"

#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace zv::sale {

PainelDescontoItem::PainelDescontoItem(SaleSession &sessao, QFrame *pn_desc_acres_item, QTableView *grid,
                                       QObject *pai)
    : QObject(pai), sessao_(sessao), pn_desc_acres_item_(pn_desc_acres_item), grid_(grid) {
    setObjectName(QStringLiteral("PainelDescontoItem"));

    painel::Fundo(pn_desc_acres_item);

    auto *v = new QVBoxLayout(pn_desc_acres_item);
    v->setContentsMargins(6, 4, 6, 4);
    lb_desc_acres_item = new QLabel(QString::fromUtf8("Número do Item:"), pn_desc_acres_item);
    lb_desc_acres_item->setObjectName(QStringLiteral("lb_desc_acres_item"));
    painel::Branco(lb_desc_acres_item);
    ed_desc_acres_item = new QLineEdit(pn_desc_acres_item);
    ed_desc_acres_item->setObjectName(QStringLiteral("ed_desc_acres_item"));
    ed_desc_acres_item->setAlignment(Qt::AlignRight);
    // Created without a parent; addLayout below hands its ownership to the panel's layout.
    auto *botoes = new QHBoxLayout;
    bt_desc_acres_item_sim =
        painel::Botao(pn_desc_acres_item, "bt_desc_acres_item_sim", QStringLiteral("SIM"));
    bt_desc_acres_item_nao =
        painel::Botao(pn_desc_acres_item, "bt_desc_acres_item_nao", QString::fromUtf8("NÃO"));
    botoes->addWidget(bt_desc_acres_item_sim);
    botoes->addWidget(bt_desc_acres_item_nao);
    v->addWidget(lb_desc_acres_item);
    v->addWidget(ed_desc_acres_item);
    v->addLayout(botoes);
    pn_desc_acres_item->setMinimumWidth(360);
    // A provisional place only, as the Show event positions the panel again.
    pn_desc_acres_item->move(300, 300);
    pn_desc_acres_item->adjustSize();
    // Both validators are made once as children of the edit, which deletes them; switching the
    // format only changes which one is active.
    validadorNumero_ =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), ed_desc_acres_item);
    // The whole part is up to nine plain digits or dot-separated groups of three, with a comma
    // before the decimals. So "1234,5" and "1.234,56" are complete values, while "12,3456" is
    // refused for its fourth decimal.
    validadorValor_ = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(\\d{0,9}|\\d{1,3}(\\.\\d{3})+)(,\\d{0,3})?")),
        ed_desc_acres_item);
    // Starts in item-number mode, in line with the label's first text. It has to follow the
    // creation of the validators, which it picks from.
    FormatoDesconto("000#");

    connect(bt_desc_acres_item_sim, &QPushButton::clicked, this,
            [this] { sessao_.entrada.bt_desc_acres_item_simClick(); });
    connect(bt_desc_acres_item_nao, &QPushButton::clicked, this,
            [this] { sessao_.entrada.bt_desc_acres_item_naoClick(); });
    for (QObject *o :
         {static_cast<QObject *>(ed_desc_acres_item), static_cast<QObject *>(bt_desc_acres_item_sim),
          static_cast<QObject *>(bt_desc_acres_item_nao), static_cast<QObject *>(pn_desc_acres_item)})
        o->installEventFilter(this);
    // Comes last, so the session finds the edit and its validators ready.
    sessao_.entrada.DefinirTelaDescontoItem(this);
}

PainelDescontoItem::~PainelDescontoItem() {
    sessao_.entrada.DefinirTelaDescontoItem(nullptr);
}

void PainelDescontoItem::SelecionarTextoDesconto() {
    ed_desc_acres_item->selectAll();
}

// The field takes what its format can show: an item number of up to four digits, or a value with up to
// three decimals.
void PainelDescontoItem::FormatoDesconto(const std::string &mascara) {
    // Compared literally: a mask other than exactly "000#" selects the value validator.
    ed_desc_acres_item->setValidator(mascara == "000#" ? validadorNumero_ : validadorValor_);
}

void PainelDescontoItem::SelecionarLinhaDesconto(int linha) {
    // Without a grid, or with a negative row, nothing is selected.
    if (grid_ && linha >= 0)
        grid_->selectRow(linha);
}

bool PainelDescontoItem::tratar(QObject *o, QEvent *evento) {
    switch (evento->type()) {
    case QEvent::Show:
        // Laid over the item area, centred at its natural size.
        if (o == pn_desc_acres_item_)
            painel::PosicionarPainel(pn_desc_acres_item_);
        return false;
    case QEvent::FocusIn:
        if (o == ed_desc_acres_item)
            sessao_.entrada.ed_desc_acres_itemEnter();
        return false;
    case QEvent::FocusOut: {
        // Both conditions are needed: the buttons and the frame share this filter, and some focus
        // losses do not count as leaving the field.
        if (o == ed_desc_acres_item && painel::SaiuDoCampo(evento))
            sessao_.entrada.ed_desc_acres_itemExit();
        return false;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(evento)->key();
        const char tecla = painel::TeclaDoCampo(key);
        // Keys for which TeclaDoCampo gives zero skip this branch and go on to the edit, where the
        // active validator judges the text.
        if (o == ed_desc_acres_item && tecla) {
            sessao_.entrada.ed_desc_acres_itemKeyPress(tecla);
            return true;
        }
        // Reached for keys on the buttons as well; the result decides whether the event stops here
        // or goes on to the widget.
        return painel::EnterNoBotao(o, key, {bt_desc_acres_item_sim, bt_desc_acres_item_nao});
    }
    default:
        return false;
    }
}

bool PainelDescontoItem::eventFilter(QObject *objeto, QEvent *evento) {
    // Runs tratar under the shared error handling, so a failing session step is dealt with there,
    // as for the cancel panels.
    return painel::ErroNoDisplay(sessao_, evento, [&] { return tratar(objeto, evento); });
}

} // namespace zv::sale
