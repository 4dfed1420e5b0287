#include "backoffice/frmMovimentoCaixa.h"

#include "app/Contexto.h"
#include "backoffice/EditValor.h"
#include "platform/report/Report.h"
#include "platform/ui/PlataformaUi.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <cmath>

namespace zv::backoffice {

TfrmMovimentoCaixa::TfrmMovimentoCaixa(app::TContexto &contexto, TipoMovimento tipo, QWidget *pai)
    : QDialog(pai), ctx_(contexto), tipo_(tipo) {
    const bool sangria = tipo == TipoMovimento::Sangria;
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(sangria ? QStringLiteral("Retirada") : QStringLiteral("Suprimento"));

    pn_titulo =
        new QLabel(sangria ? QStringLiteral("Sangria de Caixa") : QStringLiteral("Suprimento de Caixa"));
    pn_titulo->setObjectName(QStringLiteral("pn_titulo"));
    pn_titulo->setAlignment(Qt::AlignCenter);
    QFont fonte = pn_titulo->font();
    fonte.setBold(true);
    fonte.setPointSize(fonte.pointSize() + 4);
    pn_titulo->setFont(fonte);

    edt_retirada = new QLineEdit;
    edt_retirada->setObjectName(QStringLiteral("edt_retirada"));
    edt_retirada->setMaxLength(60); // NAO_FISCAL.MOTIVO
    ed_valor = new TEditValor;
    ed_valor->setObjectName(QStringLiteral("ed_valor"));
    bt_ok = new QPushButton(QStringLiteral("&Confirmar"));
    bt_ok->setObjectName(QStringLiteral("bt_ok"));
    bt_ok->setDefault(true);
    bt_cancelar = new QPushButton(QStringLiteral("&Cancelar"));
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));

    auto *campos = new QFormLayout;
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_ok);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pn_titulo);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    if (sangria) {
        campos->addRow(QStringLiteral("Motivo da Retirada:"), edt_retirada);
        campos->addRow(QStringLiteral("Valor:"), ed_valor);
        setTabOrder(edt_retirada, ed_valor);
        setTabOrder(ed_valor, bt_ok);
    } else {
        edt_retirada->setText(QStringLiteral("Fundo de Caixa"));
        campos->addRow(QStringLiteral("Valor:"), ed_valor);
        campos->addRow(QStringLiteral("Entrada:"), edt_retirada);
        setTabOrder(ed_valor, edt_retirada);
        setTabOrder(edt_retirada, bt_ok);
    }
    setTabOrder(bt_ok, bt_cancelar);
    (sangria ? static_cast<QWidget *>(edt_retirada) : ed_valor)->setFocus();

    // Enter in the reason goes on to the next field, as in the value, rather than confirming a movement
    // whose value was never typed.
    edt_retirada->installEventFilter(this);

    connect(bt_ok, &QPushButton::clicked, this, [this] { bt_okClick(); });
    connect(bt_cancelar, &QPushButton::clicked, this, [this] { bt_cancelarClick(); });
}

bool TfrmMovimentoCaixa::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == edt_retirada && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmMovimentoCaixa::Mensagem(const std::string &texto, const std::string &titulo,
                                  app::TfrmDialogTipo tipo) {
    if (semOperador_)
        ctx_.logs.Log(titulo + ": " + texto);
    else
        app::ExibeDialogo(ctx_, texto, titulo, tipo);
}

void TfrmMovimentoCaixa::CaixaErro(const std::string &texto) {
    resultado_.erro = texto;
    if (semOperador_)
        ctx_.logs.Log("Erro: " + texto);
    else
        platform::ui::CaixaMensagem(this, texto, "Erro", platform::ui::InfoDialogo::Tipo::Erro);
}

void TfrmMovimentoCaixa::bt_okClick() {
    resultado_ = {};
    const long long centavos = ed_valor->Centavos();
    if (centavos <= 0) {
        CaixaErro("Favor informar um valor MAIOR que ZERO!");
        platform::ui::FocarControle(ed_valor);
        return;
    }
    MovimentoCaixa m;
    m.tipo = tipo_;
    m.centavos = centavos;
    m.motivo = edt_retirada->text().toStdString();
    m.IdECF = ctx_.modulo.IdECF;
    m.DataMovimento = ctx_.principal.DataMovimento;
    m.CodOperador = ctx_.principal.CodOperador;
    m.CodCaixa = ctx_.modulo.CodCaixa;
    if (!MontarMovimento(m))
        return;

    try {
        resultado_.codigo = GravarMovimento(ctx_.frmmodulo->Local(), m);
    } catch (const std::exception &e) {
        resultado_.erro = std::string("Não foi possível gravar o movimento: ") + e.what();
        ctx_.logs.Log(resultado_.erro);
        Mensagem(resultado_.erro, "Zorvana", app::tdtErro);
        return;
    }
    resultado_.gravado = true;

    // The movement stands whatever happens to its vouchers; a voucher that did not print is said so.
    try {
        imprimirVias(m.motivo, centavos);
        resultado_.impresso = true;
        Mensagem("Procedimento concluído com sucesso!", "Zorvana", app::tdtInfo);
    } catch (const std::exception &e) {
        resultado_.erro = "O movimento " + resultado_.codigo +
                          " foi gravado, mas o comprovante não foi impresso: " + e.what();
        ctx_.logs.Log(resultado_.erro);
        Mensagem(resultado_.erro, "Zorvana", app::tdtErro);
    }
    accept();
}

void TfrmMovimentoCaixa::imprimirVias(const std::string &motivo, long long centavos) {
    const int vias = Vias();
    const QDateTime agora = QDateTime::currentDateTime();
    DadosComprovante d;
    d.Data = agora.date().toString(QStringLiteral("dd/MM/yyyy")).toStdString();
    d.Hora = agora.time().toString(QStringLiteral("hh:mm:ss")).toStdString();
    d.Caixa = std::to_string(ctx_.modulo.CodCaixa);
    d.Operador = ctx_.principal.NomeOperador;
    d.Retirada = motivo;
    d.Valor = TEditValor::Formatar(centavos).toStdString();
    for (int i = 0; i < vias; ++i) {
        platform::report::Report r;
        PrepararComprovante(r, tipo_, d);
        Destino(r);
    }
}

ResultadoMovimento TfrmMovimentoCaixa::ConfirmarSemOperador(double valor, const std::string &motivo) {
    semOperador_ = true;
    ed_valor->DefinirCentavos(std::llround(valor * 100.0));
    edt_retirada->setText(QString::fromStdString(motivo));
    bt_okClick();
    semOperador_ = false;
    return resultado_;
}

} // namespace zv::backoffice
