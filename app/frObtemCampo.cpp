/*
 * Asks the operator for one answer and holds it to a type, a size and an optional mask. The rules
 * act at three points: eventFilter refuses keys, edtRespostaChange reformats the text after each
 * change, and accept checks the size before closing. Resposta takes the formatting off again, so
 * the caller gets the bare value. TipoCampo, the mask and the limits belong before the dialog is
 * shown, since showEvent derives the starting text and missing limits from them.
 */
#include "app/frObtemCampo.h"

#include "fiscal/base/texto.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zv::app {

namespace {

// Kept apart from QDialog's Rejected (0) and Accepted (1), so the caller can tell going back from
// cancelling.
constexpr int kVoltar = 2;

bool literalDaMascara(QChar c, const QString &mascara) {
    return c != '*' && mascara.contains(c);
}

} // namespace

TFormObtemCampo::TFormObtemCampo(QWidget *pai) : QDialog(pai) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("FormObtemCampo");
    setWindowTitle(QString::fromUtf8("Entre com a Informação"));
    resize(422, 170);
    setMinimumSize(420, 170);
    lTitulo = new QLabel(this);
    lTitulo->setObjectName("lTitulo");
    lTitulo->setAlignment(Qt::AlignCenter);
    lTitulo->setWordWrap(true);
    edtResposta = new QLineEdit(this);
    edtResposta->setObjectName("edtResposta");
    btOk = new QPushButton("&OK", this);
    btOk->setObjectName("btOk");
    btOk->setDefault(true);
    btVoltar = new QPushButton("Voltar", this);
    btVoltar->setObjectName("btVoltar");
    btCancel = new QPushButton("Cancelar", this);
    btCancel->setObjectName("btCancel");
    // Connected to this class's accept, so a click passes the size check as well.
    connect(btOk, &QPushButton::clicked, this, &TFormObtemCampo::accept);
    connect(btVoltar, &QPushButton::clicked, this, [this] { done(kVoltar); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // This signal also fires when the code itself sets the text, which is why the handler needs
    // its alterando_ guard.
    connect(edtResposta, &QLineEdit::textChanged, this, &TFormObtemCampo::edtRespostaChange);
    edtResposta->installEventFilter(this);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btOk);
    botoes->addWidget(btVoltar);
    botoes->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lTitulo, 1);
    layout->addWidget(edtResposta);
    layout->addLayout(botoes);
}

void TFormObtemCampo::SetTitulo(const std::string &titulo) {
    const QString texto = QString::fromStdString(titulo);
    lTitulo->setText(QString(texto).replace("\r\n", "\n").replace('\r', '\n'));
    // A "\r\n" pair counts as one break, through its '\r'; each break adds the height of one 'H'
    // to the base height of 170.
    const int linhas = static_cast<int>(texto.count('\r') + (texto.contains('\r') ? 0 : texto.count('\n')));
    resize(width(), 170 + linhas * QFontMetrics(lTitulo->font()).boundingRect('H').height());
}

void TFormObtemCampo::SetMascara(const std::string &mascara) {
    mascara_ = mascara;
    // '@' and '*' both mark a place to type; folding them into '*' leaves one mark for the other
    // methods to test.
    for (auto &c : mascara_)
        if (c == '@')
            c = '*';
}

void TFormObtemCampo::SetOcultar(bool ocultar) {
    edtResposta->setEchoMode(ocultar ? QLineEdit::Password : QLineEdit::Normal);
    // 42 is the character code of '*', shown in place of each hidden character.
    edtResposta->setStyleSheet(ocultar ? "lineedit-password-character: 42;" : "");
}

void TFormObtemCampo::SetResposta(const std::string &resposta) {
    edtResposta->setText(QString::fromStdString(resposta));
}

// Drops the currency sign and the separators, leaving the amount in cents: "R$ 1.234,56" gives
// "123456".
std::string TFormObtemCampo::digitosMoeda() const {
    std::string d;
    for (QChar c : edtResposta->text())
        if (c.isDigit())
            d += static_cast<char>(c.unicode());
    return d;
}

std::string TFormObtemCampo::digitados() const {
    const QString mascara = QString::fromStdString(mascara_);
    QString r;
    for (QChar c : edtResposta->text())
        if (!literalDaMascara(c, mascara))
            r += c;
    return r.toStdString();
}

std::string TFormObtemCampo::Resposta() const {
    if (TipoCampo == tcoCurrency) {
        const std::string d = digitosMoeda();
        // Taking at most 15 digits keeps the number within range for stoll, and an empty field
        // counts as zero.
        const long long centavos = d.empty() ? 0 : std::stoll(d.substr(0, 15));
        // The answer has a decimal point and two decimals, unlike the text on screen: 123456 cents
        // give "1234.56" and 5 give "0.05".
        return std::to_string(centavos / 100) + "." + (centavos % 100 < 10 ? "0" : "") +
               std::to_string(centavos % 100);
    }
    if (!mascara_.empty())
        return digitados();
    return edtResposta->text().toStdString();
}

// Sizes leave out the formatting: "R$ 1.234,56" counts 6, and mask literals do not count. Going
// back through QString counts an accented letter once instead of by its UTF-8 bytes.
int TFormObtemCampo::tamanhoResposta() const {
    if (TipoCampo == tcoCurrency)
        return static_cast<int>(digitosMoeda().size());
    return static_cast<int>(QString::fromStdString(Resposta()).size());
}

void TFormObtemCampo::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    if (TipoCampo == tcoCurrency) {
        edtResposta->setText("R$ 0,00");
        edtResposta->deselect();
        edtResposta->end(false);
    } else if (!mascara_.empty()) {
        const int posicoes = static_cast<int>(std::count(mascara_.begin(), mascara_.end(), '*'));
        if (TamanhoMinimo == 0)
            TamanhoMinimo = posicoes;
        if (TamanhoMaximo == 0)
            TamanhoMaximo = posicoes;
    }
    edtResposta->setFocus();
}

// Returning true swallows the key; returning false lets the field handle it as usual.
bool TFormObtemCampo::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto != edtResposta || evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    auto *tecla = static_cast<QKeyEvent *>(evento);
    switch (tecla->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter does nothing until the answer has its minimum size.
        if (tamanhoResposta() < TamanhoMinimo)
            return true;
        return false;
    // Handled before the size test, so that a full field can still be shortened or the dialog
    // left.
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
        return false;
    default:
        break;
    }
    const QString texto = tecla->text();
    // Keys without printable text, such as the arrows and Tab, pass through without any check.
    if (texto.isEmpty() || !texto[0].isPrint())
        return false;
    const QChar c = texto[0];
    bool aceita = true;
    switch (TipoCampo) {
    case tcoNumeric:
    case tcoCurrency:
        aceita = c.isDigit();
        break;
    case tcoAlfa:
        aceita = c.isLetter();
        break;
    case tcoAlfaNum:
        aceita = c.isLetterOrNumber();
        break;
    case tcoString:
        break;
    }
    if (!aceita)
        return true;
    // A maximum of zero means no limit.
    if (TamanhoMaximo > 0 && tamanhoResposta() >= TamanhoMaximo)
        return true;
    if ((TipoCampo == tcoAlfa || TipoCampo == tcoAlfaNum) && c.isLower()) {
        // The capital is inserted by hand and the original key swallowed; otherwise the letter
        // would appear twice.
        edtResposta->insert(QString(c.toUpper()));
        return true;
    }
    return false;
}

void TFormObtemCampo::edtRespostaChange() {
    // The setText calls below raise textChanged again; without this guard the handler would call
    // itself.
    if (alterando_)
        return;
    alterando_ = true;
    if (TipoCampo == tcoCurrency) {
        const std::string d = digitosMoeda();
        // All the digits are read again as cents, so the amount grows from the right: typing 5
        // after "R$ 0,12" leaves the digits 0125, which is 1.25.
        const double valor = d.empty() ? 0 : static_cast<double>(std::stoll(d.substr(0, 15))) / 100.0;
        edtResposta->setText("R$ " + QString::fromStdString(base::FormatarValorBr(valor, "###,###,##0.00")));
    } else if (!mascara_.empty()) {
        // The mask is filled again from the left with what was typed.
        const std::string tipo = digitados();
        QString saida;
        size_t i = 0;
        for (char m : mascara_) {
            if (i >= tipo.size())
                break;
            saida += m == '*' ? QChar(tipo[i++]) : QChar(m);
        }
        edtResposta->setText(saida);
    }
    // Keeps the cursor at the right end, where the next character belongs after the text has been
    // rebuilt.
    edtResposta->end(false);
    alterando_ = false;
}

// Repeats the size limits because pasted text and a click on OK do not pass through the key
// filter. A refusal shows a warning and leaves the dialog open with the text as typed.
void TFormObtemCampo::accept() {
    const int tamanho = tamanhoResposta();
    if (tamanho < TamanhoMinimo) {
        platform::ui::CaixaMensagem(this,
                                    "O Tamanho Mínimo para este campo e: " + std::to_string(TamanhoMinimo),
                                    "TEF", platform::ui::InfoDialogo::Tipo::Aviso);
        return;
    }
    if (TamanhoMaximo > 0 && tamanho > TamanhoMaximo) {
        platform::ui::CaixaMensagem(this,
                                    "O Tamanho Maximo para este campo e: " + std::to_string(TamanhoMaximo),
                                    "TEF", platform::ui::InfoDialogo::Tipo::Aviso);
        return;
    }
    QDialog::accept();
}

} // namespace zv::app
