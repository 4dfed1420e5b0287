/*
 * Runs the blind count at till closing: a frameless dialog collects ten counted amounts and turns
 * them into differences against the totals already computed. The constructor builds the fields in
 * tab order, the event filter makes Enter walk through them, and the save handler reads them all
 * in the summary's order before storing a result. ConferenciaNaTela wraps the dialog in a
 * callable, so the closing code can ask for the count without knowing about the window. The
 * divergences stay empty unless a save succeeds, and that is how a cancelled count is told apart.
 */
#include "backoffice/frm_conf.h"

#include "app/Contexto.h"
#include "app/frmDialog.h"
#include "platform/ui/EnterBotoes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::backoffice {

namespace {

// A counted amount: digits with a decimal comma. A point is refused rather than read as a thousands
// mark or a decimal mark, so that "12.5" never becomes 125 or 12,50 unnoticed.
std::optional<Currency> lerValor(const QString &texto) {
    if (texto.contains('.'))
        return std::nullopt;
    bool ok = false;
    const Currency v = Currency::FromString(texto.toStdString(), ok);
    return ok ? std::optional<Currency>(v) : std::nullopt;
}

} // namespace

// The computed result is held by reference, not copied, so it must outlive the dialog.
Tfrm_conf::Tfrm_conf(app::TContexto &contexto, const ResultadoFechamento &calculado, QWidget *pai)
    : QDialog(pai), ctx_(contexto), calculado_(calculado) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frm_conf"));
    setWindowTitle(QStringLiteral("Conferencia de Valores"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    auto *titulo = new QLabel(QStringLiteral("Conferencia de Valores"));
    titulo->setAlignment(Qt::AlignCenter);
    QFont fonte = titulo->font();
    fonte.setBold(true);
    titulo->setFont(fonte);

    auto *campos = new QFormLayout;
    // Each field starts at "0", so a payment kind left untouched counts as zero. The rows are
    // added in the order of the calls below, which is also the order Enter follows. The filter has
    // to be installed on each field, because eventFilter sees only the objects it watches.
    const auto edit = [&](const char *nome, const char *rotulo) {
        auto *e = new QLineEdit(QStringLiteral("0"));
        e->setObjectName(QString::fromLatin1(nome));
        campos->addRow(QString::fromUtf8(rotulo), e);
        e->installEventFilter(this);
        return e;
    };
    edit_dinheiro = edit("edit_dinheiro", "Dinheiro:");
    edit_CartCred = edit("edit_CartCred", "Cartão de Crédito:");
    edit_cartdeb = edit("edit_cartdeb", "Cartão de Dédito:");
    edit_outro = edit("edit_outro", "Outros:");
    edit_credlj = edit("edit_credlj", "Crédito Loja:");
    edit_va = edit("edit_va", "Vale Alimentação:");
    edit_vr = edit("edit_vr", "Vale Refeição:");
    edit_conv = edit("edit_conv", "Convênio:");
    edit_sang = edit("edit_sang", "Sangria:");
    edit_sup = edit("edit_sup", "Suprimento:");

    btn_gravar = new QPushButton(QStringLiteral("Gravar"));
    btn_gravar->setObjectName(QStringLiteral("btn_gravar"));
    btn_cancelar = new QPushButton(QStringLiteral("Cancelar"));
    btn_cancelar->setObjectName(QStringLiteral("btn_cancelar"));

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btn_gravar);
    botoes->addWidget(btn_cancelar);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addLayout(campos);
    layout->addLayout(botoes);

    connect(btn_gravar, &QPushButton::clicked, this, [this] { btn_gravarClick(); });
    connect(btn_cancelar, &QPushButton::clicked, this, [this] { btn_cancelarClick(); });
}

void Tfrm_conf::showEvent(QShowEvent *evento) {
    // The focus is set on every show, after the base class has done its own work, so that typing
    // begins at the cash field.
    QDialog::showEvent(evento);
    edit_dinheiro->setFocus();
}

bool Tfrm_conf::eventFilter(QObject *objeto, QEvent *evento) {
    if (evento->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(objeto)) {
        // Both the main Enter and the keypad one are consumed here. Passed on, the key could reach
        // the dialog, where Qt presses the default button and would end the count halfway.
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void Tfrm_conf::btn_gravarClick() {
    // The totals are indexed by payment kind, and the table below picks indexes 0, 2 to 6, 9 and
    // 10. The position in that table, not the kind's index, is the position in the divergences:
    // "Outros" is fourth on screen but eighth here.
    const auto &k = calculado_.TotalTipoFechamento;
    struct Linha {
        QLineEdit *edit;
        const char *nome;
        Currency calculado;
    };
    // The summary's order of the divergences.
    const Linha linhas[10] = {
        {edit_dinheiro, "Dinheiro", k[0]},
        {edit_CartCred, "Cartão de Crédito", k[2]},
        {edit_cartdeb, "Cartão de Débito", k[3]},
        {edit_credlj, "Crédito Loja", k[4]},
        {edit_va, "Vale Alimentação", k[5]},
        {edit_vr, "Vale Refeição", k[6]},
        {edit_conv, "Convênio", k[9]},
        {edit_outro, "Outros", k[10]},
        {edit_sang, "Sangria", calculado_.TotalSangriaFechamento},
        {edit_sup, "Suprimento", calculado_.TotalSuprimentoFechamento},
    };
    // Every amount is read before any divergence is set: a wrong one changes nothing.
    Divergencias d{};
    for (size_t i = 0; i < 10; ++i) {
        const auto contado = lerValor(linhas[i].edit->text());
        if (!contado) {
            app::ExibeDialogo(ctx_,
                              "\"" + linhas[i].edit->text().toStdString() + "\" não é um valor válido em " +
                                  linhas[i].nome + ". Use a vírgula para os centavos.",
                              "Zorvana", app::tdtErro, true);
            // The refused field gets the focus with its text selected, so the next key replaces
            // it. The dialog stays open and the earlier divergences stay as they were.
            linhas[i].edit->setFocus();
            linhas[i].edit->selectAll();
            return;
        }
        // Counted minus computed: 95,00 in the drawer against 100,00 computed gives -5,00, a
        // shortage, and a surplus is positive.
        d[i] = *contado - linhas[i].calculado;
    }
    DivergenciaFechamento = d;
    accept();
}

void Tfrm_conf::btn_cancelarClick() {
    reject();
}

ConferenciaCega ConferenciaNaTela(app::TContexto &contexto, QWidget *pai) {
    // The context is captured by reference and the parent as a plain pointer, so both must outlive
    // the returned callable.
    return [&contexto, pai](const ResultadoFechamento &r) -> std::optional<Divergencias> {
        // A new dialog for each call starts with no divergences, so leaving it without saving
        // returns none.
        Tfrm_conf frm(contexto, r, pai);
        frm.exec();
        return frm.DivergenciaFechamento;
    };
}

} // namespace zv::backoffice
