/*
 * Turns each barcode entered in the window into one stock write-off row and keeps a grid of the
 * write-offs since the start of the day. Enter in the barcode field leads to RegistrarBaixa, which
 * closes the grid's query, looks up the product, takes a free number and writes the row and the
 * counter in one transaction. The grid is queried again only after that transaction's block has
 * ended, so reading and writing never overlap on the shared connection. Failures surface as
 * exceptions, which the field's handler shows to the operator.
 */
#include "app/Frm_Baixa.h"

#include "platform/db/Query.h"
#include "platform/ui/EnterBotoes.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace zv::app {

using platform::db::EBancoDados;
using platform::db::Query;
using platform::db::Transaction;

TFrm_Baixa::TFrm_Baixa(platform::db::Conexao &conexao, QWidget *parent)
    : QDialog(parent), conexao_(conexao), qr_Consulta(std::make_unique<QSqlQueryModel>()) {
    platform::ui::EnterPressionaBotoes(this);
    setWindowTitle(QStringLiteral("Baixa de Estoque"));
    auto *layout = new QVBoxLayout(this);
    lbl_prod = new QLabel(QStringLiteral("Produto:"), this);
    lbl_prod->setObjectName("lbl_prod");
    ed_barra = new QLineEdit(this);
    ed_barra->setObjectName("ed_barra");
    ed_barra->setMaxLength(15);
    grid1 = new QTableView(this);
    grid1->setObjectName("grid1");
    grid1->setModel(qr_Consulta.get());
    grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid1->setFocusPolicy(Qt::NoFocus);
    btnSair = new QPushButton(QStringLiteral("ESC - Sair"), this);
    btnSair->setObjectName("btnSair");
    // QDialog lets Enter in a line edit click an auto-default button; here that would close the
    // window at a reading.
    btnSair->setAutoDefault(false);
    btnSair->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(lbl_prod);
    layout->addWidget(ed_barra);
    layout->addWidget(grid1, 1);
    layout->addWidget(btnSair);
    timerMensagem_ = new QTimer(this);
    timerMensagem_->setSingleShot(true);
    timerMensagem_->setInterval(2000);
    // A missed code stays in the field until this fires, then is selected so the next reading
    // replaces it.
    connect(timerMensagem_, &QTimer::timeout, this, [this] {
        lbl_prod->setText(QStringLiteral("Produto:"));
        lbl_prod->setStyleSheet(QString());
        ed_barra->selectAll();
    });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    connect(ed_barra, &QLineEdit::returnPressed, this, &TFrm_Baixa::ed_barraReturn);
    setWindowState(Qt::WindowMaximized);

    // Taken once, at opening: each later refresh of the grid uses this same lower bound.
    inicioDoDia_ = QDateTime(QDate::currentDate(), QTime(0, 0));
    abrirConsulta();
    ed_barra->setFocus();
}

// Defined here because the header only forward-declares QSqlQueryModel, and unique_ptr needs the
// complete type to delete it.
TFrm_Baixa::~TFrm_Baixa() = default;

void TFrm_Baixa::abrirConsulta() {
    QSqlQuery q(conexao_.db());
    q.prepare("Select codbaixa, data, codproduto, produto, unidade, qtde from baixa_itens where data>:data");
    q.bindValue(":data", inicioDoDia_);
    q.exec();
    qr_Consulta->setQuery(std::move(q));
    // The model may load a long result in blocks; without fetching the rest, scrolling to the
    // bottom would stop at the last row loaded so far.
    while (qr_Consulta->canFetchMore())
        qr_Consulta->fetchMore();
    if (qr_Consulta->rowCount() > 0)
        grid1->scrollToBottom();
}

void TFrm_Baixa::ed_barraReturn() {
    // Exceptions must not escape into Qt's event loop, so database and number conversion errors
    // alike end in the message box.
    try {
        RegistrarBaixa(ed_barra->text().toStdString());
    } catch (const std::exception &e) {
        QMessageBox::critical(this, QStringLiteral("Erro"), QString::fromStdString(e.what()));
        ed_barra->selectAll();
    }
}

bool TFrm_Baixa::RegistrarBaixa(const std::string &barra) {
    // The grid's open cursor is dropped so the write runs in a transaction of its own.
    qr_Consulta->clear();
    // Stays false only when no product matches; errors leave by exception and never reach the test
    // below.
    bool gravou = false;
    {
        Transaction t(conexao_);
        Query p(conexao_,
                "select codigo, nome, unidade, preco_venda from estoque where cod_barra = :ed_barra");
        p.bind(":ed_barra", barra).exec();
        if (p.next()) {
            const std::string codigo = p.texto("CODIGO");
            const std::string nome = p.texto("NOME");
            const std::string unidade = p.texto("UNIDADE");
            const double preco = p.real("PRECO_VENDA");
            // The first match wins; its fields were copied out before the cursor moves on.
            while (p.next()) {
            }
            Query s(conexao_, "select numero, baixa from sequencia");
            s.exec();
            if (!s.next())
                throw EBancoDados("Tabela SEQUENCIA sem registro: não há número para a baixa.");
            const QVariant numero = s.value(0);
            long long baixa = s.inteiro("BAIXA");
            while (s.next()) {
            }
            // A number already used (rows copied from elsewhere, a counter set back) is skipped, so one
            // duplicate does not block every later write-off.
            for (;;) {
                // With the counter at 41 and both 41/PBE and 42/PBE stored, the loop stops at 43.
                Query d(conexao_, "select count(*) from baixa_itens where codbaixa = :cod");
                d.bind(":cod", std::to_string(baixa) + "/PBE").exec();
                if (!d.next() || d.value(0).toLongLong() == 0)
                    break;
                ++baixa;
            }
            // Product codes are padded to six digits, never cut.
            const bool numerico =
                !codigo.empty() && codigo.find_first_not_of("0123456789") == std::string::npos;
            if (!numerico)
                throw EBancoDados("Código do produto \"" + codigo + "\" não é numérico.");
            // The round trip through a number drops leading zeros before padding: "00000042"
            // becomes "000042", while "1234567" keeps its seven digits. A value too large for long
            // long throws.
            std::string codProduto = std::to_string(std::stoll(codigo));
            if (codProduto.size() < 6)
                codProduto.insert(0, 6 - codProduto.size(), '0');
            const std::string codBaixa = std::to_string(baixa) + "/PBE";
            // The suffix takes four of the ten characters, so 999999 is the last number that fits.
            // The check runs before anything is written.
            if (codBaixa.size() > 10)
                throw EBancoDados("Número de baixa \"" + codBaixa + "\" excede o tamanho do campo.");
            // One reading is one unit, so the total equals the unit price.
            Query(conexao_,
                  "insert into baixa_itens (codbaixa, data, codproduto, produto, unidade, qtde, "
                  "unitario, total, ex) values (:codbaixa, :data, :codproduto, :produto, :unidade, 1, "
                  ":unitario, :total, 0)")
                .bind(":codbaixa", codBaixa)
                .bind(":data", QDateTime::currentDateTime())
                .bind(":codproduto", codProduto)
                .bind(":produto", QString::fromStdString(nome).left(20))
                .bind(":unidade", unidade)
                .bind(":unitario", preco)
                .bind(":total", preco)
                .exec();
            // Continues from the number really used, skipped ones included: after 43 the counter
            // holds 44. Sharing the insert's transaction keeps row and counter in step.
            Query(conexao_, "update sequencia set baixa = :proximo where numero = :numero")
                .bind(":proximo", baixa + 1)
                .bind(":numero", numero)
                .exec();
            t.commit();
            gravou = true;
        }
    }
    if (!gravou) {
        lbl_prod->setText(QStringLiteral("Produto ") + QString::fromStdString(barra) +
                          QStringLiteral(" não encontrado."));
        lbl_prod->setStyleSheet(QStringLiteral("color: red"));
        lbl_prod->repaint();
        // Starting a running timer restarts it, so a second miss gets its full two seconds.
        timerMensagem_->start();
        abrirConsulta();
        return false;
    }
    abrirConsulta();
    ed_barra->clear();
    ed_barra->setFocus();
    return true;
}

} // namespace zv::app
