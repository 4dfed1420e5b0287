/*
 * Offers a list of options and reports the choice through the dialog's result and the selected
 * row. The caller fills the title and options, runs the dialog, and reads ItemSelecionado after an
 * accepted result. OK, a double click and a shortcut digit all end in accept, so the caller
 * handles them alike.
 */
#include "app/frMenuTEF.h"
#include "platform/ui/EnterBotoes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace zv::app {

// The result of "Voltar" (the retry kind of button).
constexpr int kVoltar = 2;

TFormMenuTEF::TFormMenuTEF(QWidget *pai) : QDialog(pai) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("FormMenuTEF");
    setWindowTitle(QString::fromUtf8("Selecione uma opção"));
    resize(624, 400);
    pTitulo = new QLabel(this);
    pTitulo->setObjectName("pTitulo");
    pTitulo->setAlignment(Qt::AlignCenter);
    pTitulo->setWordWrap(true);
    pTitulo->setStyleSheet("font-weight: bold; font-size: 14px; padding: 6px;");
    Splitter1 = new QSplitter(this);
    lbOpcoes = new QListWidget(Splitter1);
    lbOpcoes->setObjectName("lbOpcoes");
    lbOpcoes->setStyleSheet("QListWidget::item { height: 24px; }");
    mOpcao = new QPlainTextEdit(Splitter1);
    mOpcao->setObjectName("mOpcao");
    mOpcao->setReadOnly(true);
    // The text panel stays hidden until showEvent finds text in it, so it must be filled before
    // the dialog is shown.
    mOpcao->hide();
    btOK = new QPushButton("&OK", this);
    btOK->setObjectName("btOK");
    btOK->setDefault(true);
    btVoltar = new QPushButton("Voltar", this);
    btVoltar->setObjectName("btVoltar");
    btCancel = new QPushButton("Cancelar", this);
    btCancel->setObjectName("btCancel");
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    // The result 2 differs from QDialog's Rejected (0) and Accepted (1), so the caller can tell
    // going back from cancelling.
    connect(btVoltar, &QPushButton::clicked, this, [this] { done(kVoltar); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbOpcoes, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // The filter sees each key before the list does, ahead of the list's own keyboard search.
    lbOpcoes->installEventFilter(this);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btOK);
    botoes->addWidget(btVoltar);
    botoes->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pTitulo);
    layout->addWidget(Splitter1, 1);
    layout->addLayout(botoes);
}

void TFormMenuTEF::SetTitulo(const std::string &titulo) {
    pTitulo->setText(QString::fromStdString(titulo));
}

std::string TFormMenuTEF::Titulo() const {
    return pTitulo->text().toStdString();
}

void TFormMenuTEF::SetOpcoes(const std::vector<std::string> &opcoes) {
    // Clearing also drops the selected row, so a preselection must be made after the options are
    // set.
    lbOpcoes->clear();
    for (const auto &o : opcoes)
        lbOpcoes->addItem(QString::fromStdString(o));
}

int TFormMenuTEF::ItemSelecionado() const {
    // Zero-based, and -1 when no row is current, as in an empty list.
    return lbOpcoes->currentRow();
}

void TFormMenuTEF::SetItemSelecionado(int item) {
    // An index outside the list is ignored and the current row stays.
    if (item >= 0 && item < lbOpcoes->count())
        lbOpcoes->setCurrentRow(item);
}

void TFormMenuTEF::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    if (!mOpcao->toPlainText().isEmpty()) {
        // Reserves about half the dialog for the text: at a width of 624, at least 302 pixels.
        mOpcao->setMinimumWidth(width() / 2 - 10);
        mOpcao->show();
    }
    lbOpcoes->setFocus();
    // A row chosen beforehand is kept; otherwise the first is selected, so that OK has an option
    // to return. An empty list keeps -1.
    if (lbOpcoes->currentRow() < 0 && lbOpcoes->count() > 0)
        lbOpcoes->setCurrentRow(0);
}

bool TFormMenuTEF::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == lbOpcoes && evento->type() == QEvent::KeyPress && UsaTeclasDeAtalho) {
        const QString texto = static_cast<QKeyEvent *>(evento)->text();
        // The match is on the option's text, not its position: "2" picks the first option starting
        // with 2 wherever it stands. With no match, the key goes on to the list.
        if (texto.size() == 1 && texto[0].isDigit()) {
            // The digit picks the option that begins with it, and that is the operator's choice.
            for (int i = 0; i < lbOpcoes->count(); ++i)
                if (lbOpcoes->item(i)->text().startsWith(texto)) {
                    lbOpcoes->setCurrentRow(i);
                    accept();
                    return true;
                }
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

} // namespace zv::app
