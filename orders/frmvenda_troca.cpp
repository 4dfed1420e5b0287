#include "orders/frmvenda_troca.h"

#include "app/Contexto.h"
#include "backoffice/JanelaConsulta.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/report/Report.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/Posicao.h"
#include "sale/SaleSession.h"
#include "sale/VoucherTroca.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <map>
#include <optional>
#include <string_view>

namespace zv::orders {

std::string_view ModeloTroca();

namespace {

using platform::db::Query;
using platform::db::Transaction;

constexpr int kColMarca = 0, kColNome = 1, kColPreco = 2, kColQtde = 3, kColTotal = 4, kColCodigo = 5;

QString valor(double v, int casas) {
    return QString::number(v, 'f', casas).replace('.', ',');
}

void atalho(QDialog *janela, Qt::Key tecla, std::function<void()> acao) {
    auto *s = new QShortcut(QKeySequence(tecla), janela);
    s->setContext(Qt::WindowShortcut);
    QObject::connect(s, &QShortcut::activated, janela, std::move(acao));
}

// A voucher is money: its number comes from the system's secure source and is never one TROCA holds.
std::string novaIdentificacao(platform::db::Conexao &c) {
    for (;;) {
        const quint64 n = QRandomGenerator::system()->bounded(Q_UINT64_C(1000000000000));
        const std::string ident = QStringLiteral("%1").arg(n, 12, 10, QLatin1Char('0')).toStdString();
        Query q(c, "select CODIGO from TROCA where IDENT = :IDENT");
        q.bind(":IDENT", ident).exec();
        if (!q.next())
            return ident;
    }
}

} // namespace

Tfrmvenda_troca::Tfrmvenda_troca(sale::SaleSession &sessao, QWidget *pai)
    : QDialog(pai), Destino(backoffice::ImpressoraPadrao(sessao.contexto())), sessao_(sessao) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmvenda_troca"));
    setWindowTitle(QStringLiteral("Troca de Mercadoria"));
    const QString fundo = QString::fromStdString(platform::os::PastaDoPrograma()) + "img/fundo_pdv.jpg";
    if (QFileInfo::exists(fundo))
        setStyleSheet(QStringLiteral("QDialog#frmvenda_troca { border-image: url(%1); }").arg(fundo));
    auto *raiz = new QVBoxLayout(this);
    // No window manager draws a title bar on the till: the window says what it is on its own band.
    lbTitulo = new QLabel(windowTitle(), this);
    lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
    backoffice::FaixaTitulo(lbTitulo);
    raiz->addWidget(lbTitulo);
    grid_venda = new QTableWidget(0, 6, this);
    grid_venda->setObjectName(QStringLiteral("grid_venda"));
    grid_venda->setHorizontalHeaderLabels({QStringLiteral("X"), QStringLiteral("Nome do Produto"),
                                           QStringLiteral("Preço Unit"), QStringLiteral("QT"),
                                           QStringLiteral("Total"), QStringLiteral("Codigo")});
    grid_venda->setColumnHidden(kColCodigo, true);
    grid_venda->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_venda->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_venda->horizontalHeader()->setSectionResizeMode(kColNome, QHeaderView::Stretch);
    raiz->addWidget(grid_venda);
    auto *teclas = new QHBoxLayout;
    // F4 and F5 have no function in this window, so the legend does not offer them.
    for (const char *t : {"F2 - Concluir", "F8 - Menu Fiscal", "ESC - Retornar"})
        teclas->addWidget(new QLabel(QString::fromUtf8(t), this));
    raiz->addLayout(teclas);
    resize(720, 420);
    connect(grid_venda, &QTableWidget::cellClicked, this, [this](int l, int) { Alternar(l); });
    // Space or Enter ticks (or unticks) the current row, as a click does.
    grid_venda->installEventFilter(this);
    atalho(this, Qt::Key_F2, [this] { Finalizar1Click(); });
    atalho(this, Qt::Key_F8, [this] { MenuFiscal1Click(); });
}

void Tfrmvenda_troca::Carregar(const std::string &numeroCupom) {
    scod_cupom = numeroCupom;
    grid_venda->setRowCount(0);
    Query q(sessao_.conexao(),
            "select c.CODIGO, i.ITEM, i.COD_PRODUTO, i.QTDE, i.VALOR_UNITARIO, i.VALOR_TOTAL, e.NOME from "
            "CUPOM c join CUPOM_ITEM i on i.COD_CUPOM = c.CODIGO left join ESTOQUE e on e.CODIGO = "
            "CAST(i.COD_PRODUTO AS VARCHAR(14)) where c.NUMERO = :NUM and i.CANCELADO = 0 order by "
            "i.ITEM");
    q.bind(":NUM", numeroCupom).exec();
    std::optional<std::map<int, base::Currency>> pagos;
    while (q.next()) {
        // Each returned line is worth what the customer paid for it (its share of the coupon's discount
        // or surcharge included).
        if (!pagos)
            pagos = sale::ValoresPagosDoCupom(sessao_.conexao(), q.texto("CODIGO"),
                                              sessao_.ParametroCaixa("CONFERE_CASA_DECIMAL") != 0 ? 3 : 2);
        const auto pago = pagos->find(static_cast<int>(q.inteiro("ITEM")));
        const long long centavos =
            pago != pagos->end() ? pago->second.Raw() / 100 : std::llround(q.real("VALOR_TOTAL") * 100.0);
        const int l = grid_venda->rowCount();
        grid_venda->insertRow(l);
        const QString celulas[] = {QString(),
                                   QString::fromStdString(q.texto("NOME")),
                                   valor(q.real("VALOR_UNITARIO"), 2),
                                   valor(q.real("QTDE"), 3),
                                   valor(static_cast<double>(centavos) / 100.0, 2),
                                   QString::number(q.inteiro("COD_PRODUTO"))};
        for (int c = 0; c < 6; ++c)
            grid_venda->setItem(l, c, new QTableWidgetItem(celulas[c]));
        // The item's own number and total (cents) go with the row: two items of one product stay apart.
        grid_venda->item(l, kColMarca)->setData(Qt::UserRole, static_cast<int>(q.inteiro("ITEM")));
        grid_venda->item(l, kColTotal)->setData(Qt::UserRole, centavos);
    }
    PrimeiraLinha();
}

void Tfrmvenda_troca::Carregar(const sale::TrocaCupom &troca) {
    scod_cupom = troca.scod_cupom;
    grid_venda->setRowCount(0);
    for (const auto &it : troca.itens) {
        const int l = grid_venda->rowCount();
        grid_venda->insertRow(l);
        const std::string celulas[] = {"", it.nome, it.precoUnit, it.qtde, it.total, it.codigo};
        for (int c = 0; c < 6; ++c)
            grid_venda->setItem(l, c, new QTableWidgetItem(QString::fromStdString(celulas[c])));
        grid_venda->item(l, kColMarca)->setData(Qt::UserRole, it.item);
        grid_venda->item(l, kColTotal)->setData(Qt::UserRole, it.totalCentavos);
    }
    PrimeiraLinha();
}

void Tfrmvenda_troca::PrimeiraLinha() {
    if (grid_venda->rowCount() > 0)
        grid_venda->setCurrentCell(0, kColNome);
    grid_venda->setFocus();
}

void Tfrmvenda_troca::Marcar(int l, bool m) {
    if (l >= 0 && l < grid_venda->rowCount())
        grid_venda->item(l, kColMarca)->setText(m ? QStringLiteral("X") : QString());
}

void Tfrmvenda_troca::Alternar(int l) {
    if (l >= 0 && l < grid_venda->rowCount())
        Marcar(l, grid_venda->item(l, kColMarca)->text().isEmpty());
}

bool Tfrmvenda_troca::eventFilter(QObject *alvo, QEvent *evento) {
    if (alvo == grid_venda && evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        const int k = tecla->key();
        if (tecla->modifiers() == Qt::NoModifier || tecla->modifiers() == Qt::KeypadModifier)
            if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) {
                Alternar(grid_venda->currentRow());
                return true;
            }
    }
    return QDialog::eventFilter(alvo, evento);
}

void Tfrmvenda_troca::MenuFiscal1Click() {
    sessao_.janelas().MenuFiscal();
}

void Tfrmvenda_troca::Finalizar1Click() {
    auto &conexao = sessao_.conexao();
    auto &d = sessao_.dialogos();
    // A coupon is exchanged once: nothing ticked would spend that on an empty voucher.
    bool algumMarcado = false;
    for (int l = 0; l < grid_venda->rowCount() && !algumMarcado; ++l)
        algumMarcado = !grid_venda->item(l, kColMarca)->text().isEmpty();
    if (!algumMarcado) {
        d.CaixaMensagem("Nenhum item marcado para a troca!", "Atenção",
                        platform::ui::InfoDialogo::Tipo::Aviso);
        return;
    }
    long long centavos = 0;
    std::string ident;
    try {
        Transaction t(conexao);
        Query c(conexao, "select CODIGO, CANCELADO from CUPOM where NUMERO = :NUM");
        c.bind(":NUM", scod_cupom).exec();
        if (!c.next())
            throw std::runtime_error("Cupom " + scod_cupom + " não encontrado!");
        const std::string codigo = c.texto("CODIGO");
        Query trocado(conexao, "select CODIGO from TROCA where COD_CUPOM = :NUM");
        trocado.bind(":NUM", scod_cupom).exec();
        if (c.inteiro("CANCELADO") != 0 || trocado.next())
            throw std::runtime_error("Cupom já trocado ou cancelado!");
        // The sale stands: the customer keeps and paid for the other goods, and the money stays in the
        // drawer. Only the returned items' rows are marked (as the back office reads a returned item), and
        // the coupon is flagged for the upload of that change; the voucher is the value the store owes.
        Query(conexao, "update CUPOM set CANC_EX = 0 where CODIGO = :COD").bind(":COD", codigo).exec();
        // Only the items ticked, each by its own number; items cancelled during the sale stay cancelled.
        for (int l = 0; l < grid_venda->rowCount(); ++l) {
            if (grid_venda->item(l, kColMarca)->text().isEmpty())
                continue;
            centavos += grid_venda->item(l, kColTotal)->data(Qt::UserRole).toLongLong();
            Query(conexao, "update CUPOM_ITEM set CANCELADO = 1 where COD_CUPOM = :COD and ITEM = :ITEM")
                .bind(":COD", codigo)
                .bind(":ITEM", grid_venda->item(l, kColMarca)->data(Qt::UserRole).toInt())
                .exec();
        }
        Query m(conexao, "select MAX(CODIGO) as COD from TROCA");
        m.exec();
        const long long cod = (m.next() ? m.inteiro("COD") : 0) + 1;
        ident = novaIdentificacao(conexao);
        Query(conexao,
              "insert into TROCA (CODIGO, IDENT, COD_CUPOM, DATA_ABERTO, VALOR) values (:COD, :IDENT, "
              ":COD_CUPOM, :DATA_ABERTO, :VALOR)")
            .bind(":COD", cod)
            .bind(":IDENT", ident)
            .bind(":COD_CUPOM", scod_cupom)
            .bind(":DATA_ABERTO", sessao_.relogio().Agora())
            .bind(":VALOR", static_cast<double>(centavos) / 100.0)
            .exec();
        t.commit();
    } catch (const std::exception &e) {
        d.CaixaMensagem(e.what(), "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
        return;
    }
    voucher_ = ident;
    imprimirVoucher(ident, centavos, sessao_.relogio().Agora(), "Troca registrada");
    accept();
}

bool Tfrmvenda_troca::imprimirVoucher(const std::string &ident, long long centavos, const QDateTime &hora,
                                      const std::string &situacao) {
    try {
        platform::report::Report r;
        const std::string_view modelo = ModeloTroca();
        r.loadFromText(QString::fromUtf8(modelo.data(), static_cast<qsizetype>(modelo.size())),
                       QStringLiteral("impTroca"));
        r.setVariable(QStringLiteral("numero"), QString::fromStdString(scod_cupom));
        r.setVariable(QStringLiteral("hora"), hora.toString(QStringLiteral("dd/MM/yy hh:mm:ss")));
        r.setVariable(QStringLiteral("valor"), QString::fromStdString(base::FormatarValorBr(
                                                   static_cast<double>(centavos) / 100.0, "#,##0.00")));
        r.setVariable(QStringLiteral("barras"), QString::fromStdString(ident));
        r.prepare();
        Destino(r);
        return true;
    } catch (const std::exception &e) {
        // The voucher stands; the operator gets its number and value, and Ctrl+Shift+T with the coupon's
        // number prints it again while it is open.
        const std::string valor = base::FormatarValorBr(static_cast<double>(centavos) / 100.0, "#,##0.00");
        sessao_.contexto().logs.Log("Erro ao imprimir o voucher de troca " + ident + ": " + e.what());
        sessao_.dialogos().CaixaMensagem(situacao + ", mas o voucher de troca " + ident + " (R$ " + valor +
                                             ") não foi impresso: " + e.what() +
                                             "\rPara imprimi-lo de novo: Ctrl+Shift+T e o número do cupom " +
                                             scod_cupom + ".",
                                         "Erro", platform::ui::InfoDialogo::Tipo::Erro);
        return false;
    }
}

int Tfrmvenda_troca::ReimprimirVouchers() {
    Query q(sessao_.conexao(), "select IDENT, VALOR, DATA_ABERTO from TROCA where COD_CUPOM = :NUM and "
                               "DATA_RESGATE is null order by CODIGO");
    q.bind(":NUM", scod_cupom).exec();
    int impressos = 0;
    while (q.next()) {
        const long long centavos = std::llround(base::ArredondarABNT(q.real("VALOR"), 2) * 100.0);
        impressos += imprimirVoucher(q.texto("IDENT"), centavos, q.value("DATA_ABERTO").toDateTime(),
                                     "Voucher em aberto")
                         ? 1
                         : 0;
    }
    return impressos;
}

// --- Vehicle data -----------------------------------------------------------------------------------------

Tfrm_placa::Tfrm_placa(sale::VeiculoCupom &veiculo, QWidget *pai) : QDialog(pai), veiculo_(veiculo) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frm_placa"));
    setWindowTitle(QStringLiteral("Informações Extras"));
    auto *g = new QGridLayout(this);
    const auto campo = [this, g](const char *nome, const char *rotulo, int linha) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        // Typed in upper case.
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        });
        g->addWidget(new QLabel(QString::fromUtf8(rotulo), this), linha, 0);
        g->addWidget(e, linha, 1);
        return e;
    };
    Placa = campo("Placa", "Placa:", 0);
    Km = campo("Km", "Km:", 1);
    Motorista = campo("Motorista", "Motorista:", 2);
    auto *gravar = new QPushButton(QStringLiteral("F2 | Gravar"), this);
    gravar->setObjectName(QStringLiteral("btn_gravar"));
    auto *cancelar = new QPushButton(QStringLiteral("ESC | Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btn_cancelar"));
    for (QPushButton *b : {gravar, cancelar})
        b->setAutoDefault(false);
    g->addWidget(gravar, 3, 0);
    g->addWidget(cancelar, 3, 1);
    connect(gravar, &QPushButton::clicked, this, &Tfrm_placa::btn_gravarClick);
    connect(cancelar, &QPushButton::clicked, this, &Tfrm_placa::btn_cancelarClick);
    atalho(this, Qt::Key_F2, [this] { btn_gravarClick(); });
}

void Tfrm_placa::btn_gravarClick() {
    veiculo_.Placa = Placa->text().toUpper().toStdString();
    veiculo_.Km = Km->text().toUpper().toStdString();
    veiculo_.Motorista = Motorista->text().toUpper().toStdString();
    accept();
}

void RegistrarJanelaTroca() {
    sale::JanelaTrocaRegistrada() = [](sale::SaleSession &sessao, const sale::TrocaCupom &troca) {
        Tfrmvenda_troca janela(sessao, QApplication::activeWindow());
        // Centred over the sale screen: its heading (till, operator, state) stays in sight.
        platform::ui::CentrarSobre(&janela, janela.parentWidget());
        janela.Carregar(troca);
        // A coupon already exchanged: its open voucher printed again (a print that failed, a lost paper).
        if (troca.trocado) {
            if (janela.ReimprimirVouchers() == 0)
                sessao.contexto().logs.Log("Nenhum voucher de troca em aberto impresso para o cupom " +
                                           troca.scod_cupom);
            return;
        }
        janela.exec();
    };
}

void RegistrarJanelaPlaca() {
    sale::JanelaPlacaRegistrada() = [](sale::VeiculoCupom &veiculo) {
        Tfrm_placa janela(veiculo, QApplication::activeWindow());
        janela.exec();
    };
}

} // namespace zv::orders
