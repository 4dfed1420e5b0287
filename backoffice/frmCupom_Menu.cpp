/*
 * Lists the sales of a period, filtered by situation and operator, and prints the same list as a
 * report. showEvent resets the dates and operators, btnOKClick runs the query into the vendas_
 * dataset and then fills the grid from it, and btnImprimirClick hands that dataset to the report.
 * Row i of the grid is row i of vendas_, which linhaMudou relies on to tell who authorised a
 * cancellation. Totals are summed in whole cents in totalCancelado_, which each filtering starts
 * again from zero.
 */
#include "backoffice/frmCupom_Menu.h"

#include "app/Contexto.h"
#include "app/DANFCe.h"
#include "app/frmmodulo.h"
#include "backoffice/DocumentosVenda.h"
#include "backoffice/JanelaConsulta.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/report/Report.h"
#include "platform/ui/EnterBotoes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zv::backoffice {

using platform::db::Query;
using platform::report::FieldType;

namespace {

const QColor kAutorizada(187, 255, 187);
const QColor kCancelada(255, 145, 145);

// Rounds to the nearest cent instead of truncating: 19.99 * 100 can come out just below 1999 in
// binary floating point, and a plain cast would then give 1998.
long long Centavos(double valor) {
    return std::llround(valor * 100);
}

} // namespace

TfrmCupom_Menu::TfrmCupom_Menu(app::TContexto &contexto, QWidget *pai) : QDialog(pai), ctx_(contexto) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("frmCupom_Menu");
    setWindowTitle("Cupons Fiscais");
    // Closing only hides the window, so the object remains until its owner destroys it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(900, 540);
    auto *raiz = new QVBoxLayout(this);
    CabecalhoDocumentos(this, raiz, QString::fromUtf8("Relatórios Gerenciais"), lbTitulo, imgClose);

    auto *filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel("Início", this));
    dataini = new QDateEdit(this);
    dataini->setObjectName("dataini");
    filtro->addWidget(dataini);
    filtro->addWidget(new QLabel("Fim", this));
    datafin = new QDateEdit(this);
    datafin->setObjectName("datafin");
    filtro->addWidget(datafin);
    for (auto *d : {dataini, datafin}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    // The order of the items matters, because btnOKClick filters by index: 0 applies no filter, 1
    // asks for CANCELADO = 0 and 2 for CANCELADO = 1.
    CbSituacao = new QComboBox(this);
    CbSituacao->setObjectName("CbSituacao");
    CbSituacao->addItems({"Todas", "Ativas", "Canceladas"});
    filtro->addWidget(CbSituacao);
    CBOperador = new QComboBox(this);
    CBOperador->setObjectName("CBOperador");
    filtro->addWidget(CBOperador);
    btnOK = Botao(this, "btnOK", "&Filtrar");
    btnImprimir = Botao(this, "btnImprimir", "&Imprimir");
    filtro->addWidget(btnOK);
    filtro->addWidget(btnImprimir);
    filtro->addStretch(1);
    raiz->addLayout(filtro);

    grid = new QTableWidget(this);
    grid->setObjectName("grid");
    PrepararGrade(grid, {"Data", "Cod Venda", "Num NFCe", "Nome Cliente", "Desconto", "Acréscimo", "Total",
                         "Operador"});
    raiz->addWidget(grid, 1);

    auto *rodape = new QHBoxLayout;
    pnMen = Rotulo(this, "pnMen");
    rodape->addWidget(pnMen, 1);
    auto *legenda = new QGroupBox("Legenda", this);
    legenda->setObjectName("Legenda");
    auto *legendas = new QHBoxLayout(legenda);
    // The legend uses the same colour constants as the grid rows, so the two cannot drift apart.
    for (const auto &[cor, texto] :
         {std::pair{kAutorizada, "Autorizada"}, std::pair{kCancelada, "Cancelada"}}) {
        auto *l = new QLabel(texto, legenda);
        // A label does not paint its own background by default; without this the palette colour
        // would not show.
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, cor);
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
        legendas->addWidget(l);
    }
    rodape->addWidget(legenda);
    raiz->addLayout(rodape);

    // The dataset's structure drives the loading: btnOKClick walks these fields and reads each one
    // from the query by name. A field added here therefore needs a matching column in the SELECT.
    // DATA is a string because it is stored already formatted.
    for (const auto &[nome, tipo] : {std::pair{"DATA", FieldType::String},
                                     {"CODIGO", FieldType::String},
                                     {"CANCELADO", FieldType::Integer},
                                     {"NUMERO", FieldType::String},
                                     {"nfce_num", FieldType::Integer},
                                     {"NFCE_SERIE", FieldType::Integer},
                                     {"COD_CLIENTE", FieldType::Integer},
                                     {"NOME", FieldType::String},
                                     {"VALOR_TOTAL", FieldType::Float},
                                     {"COD_SUP_AUT", FieldType::Integer},
                                     {"VALOR_PRODUTO", FieldType::Float},
                                     {"VALOR_PAGO", FieldType::Float},
                                     {"VALOR_TROCO", FieldType::Float},
                                     {"COD_OPERADOR", FieldType::Integer},
                                     {"VALOR_DESCONTO", FieldType::Float},
                                     {"VALOR_ACRESCIMO", FieldType::Float},
                                     {"INFO1", FieldType::String}})
        vendas_.addField(QString::fromLatin1(nome), tipo);

    connect(btnOK, &QPushButton::clicked, this, &TfrmCupom_Menu::btnOKClick);
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmCupom_Menu::btnImprimirClick);
    connect(grid, &QTableWidget::currentCellChanged, this, [this] { linhaMudou(); });

    // Kept as a callable member so that the way a prepared report is shown can be replaced without
    // touching btnImprimirClick.
    Visualizar = [this](const platform::report::Report &r) {
        // "Imprimir" on a till without a printer keeps the report as a PDF and tells where.
        platform::report::PreviewOptions opcoes;
        opcoes.caption = QStringLiteral("Relatório de Vendas");
        opcoes.pdfFolderWithoutPrinter = Q(app::PastaPDF());
        opcoes.pdfBaseName = QStringLiteral("Vendas");
        r.preview(opcoes, this);
    };
}

// Each showing starts again with today's date at both ends and all operators, while the situation
// filter keeps its last choice. No sales are queried until the filter button is pressed.
void TfrmCupom_Menu::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    dataini->setDate(QDate::currentDate());
    datafin->setDate(QDate::currentDate());
    CBOperador->clear();
    // Stays at index 0, which btnOKClick reads as no operator filter. It is added before the
    // query, so it is available even when reading the operators fails.
    CBOperador->addItem("Todos");
    try {
        Query q(ctx_.frmmodulo->Local(), "SELECT INFO1 FROM ADM");
        q.exec();
        while (q.next())
            CBOperador->addItem(Q(q.texto("INFO1")));
    } catch (const std::exception &e) {
        ErroBanco(this, e);
    }
    CBOperador->setCurrentIndex(0);
}

void TfrmCupom_Menu::btnOKClick() {
    totalCancelado_ = 0;
    vendas_.clear();
    // Sales whose customer or operator row is missing are listed too; the operator is matched by the
    // exact name chosen.
    std::string sql =
        "SELECT V.DATA, V.CODIGO, V.CANCELADO,V.NUMERO,v.nfce_num, v.nfce_serie, V.COD_CLIENTE, C.NOME,\n"
        "COALESCE (V.VALOR_TOTAL,0) VALOR_TOTAL,V.COD_SUP_AUT,\n"
        "COALESCE (V.VALOR_PRODUTO,0) VALOR_PRODUTO,\n"
        "COALESCE (V.VALOR_PAGO,0)VALOR_PAGO, COALESCE (V.VALOR_TROCO,0)VALOR_TROCO,\n"
        "V.COD_OPERADOR, COALESCE (V.VALOR_DESCONTO,0)VALOR_DESCONTO, COALESCE (V.VALOR_ACRESCIMO,0)"
        "VALOR_ACRESCIMO, OP.INFO1\n"
        "FROM CUPOM V\n"
        "LEFT JOIN CLIENTE C ON ( C.CODIGO = V.COD_CLIENTE )\n"
        "LEFT JOIN ADM OP ON ( V.COD_OPERADOR = OP.CODIGO )\n"
        "WHERE V.DATA BETWEEN :DATAINI AND :DATAFIM \n";
    // The same condition guards the SQL text here and the bind below; the two must change
    // together, or a parameter would be left unbound or bound without existing.
    const int situacao = CbSituacao->currentIndex();
    if (situacao == 1 || situacao == 2)
        sql += "AND V.CANCELADO = :CANCELADA \n";
    // With an operator chosen, the condition on OP.INFO1 also drops the sales without an operator
    // row, since their joined name is null.
    const bool operador = CBOperador->currentIndex() > 0;
    if (operador)
        sql += "AND OP.INFO1 = :OPERADOR\n";
    // Column 2 of the SELECT is V.CODIGO, so the highest sale code comes first. Putting another
    // column ahead of it would change the order.
    sql += " AND OFFLINE <> 2\n ORDER BY 2 DESC";
    try {
        Query q(ctx_.frmmodulo->Local(), sql);
        // BETWEEN includes both ends, so the last day is extended to 23:59:59.999. With the same
        // date in both fields, the whole of that day is covered.
        q.bind(":DATAINI", QDateTime(dataini->date(), QTime(0, 0)))
            .bind(":DATAFIM", QDateTime(datafin->date(), QTime(23, 59, 59, 999)));
        if (situacao == 1 || situacao == 2)
            q.bind(":CANCELADA", situacao == 2 ? 1 : 0);
        if (operador)
            q.bind(":OPERADOR", CBOperador->currentText().toStdString());
        q.exec();
        while (q.next()) {
            vendas_.append();
            for (int c = 0; c < vendas_.fieldCount(); ++c) {
                const auto &campo = vendas_.field(c);
                // Field names are upper-cased for the lookup, so the dataset's nfce_num is read as
                // NFCE_NUM.
                QVariant valor = q.value(campo.name.toUpper().toLatin1().constData());
                if (campo.name == "DATA")
                    valor = valor.toDate().toString("dd/MM/yyyy");
                else if (campo.type == FieldType::Float)
                    valor = static_cast<double>(Centavos(valor.toDouble())) / 100.0;
                vendas_.setValue(campo.name, valor);
            }
            // Adds only cancelled sales, in cents: 10.10 and 5.25 give 1010 + 525 = 1535. When the
            // filter asks for active sales, the total stays at zero.
            if (q.inteiro("CANCELADO") == 1)
                totalCancelado_ += Centavos(q.real("VALOR_TOTAL"));
        }
    } catch (const std::exception &e) {
        // The method goes on after the message, so the grid is rebuilt with the rows read before
        // the failure, or left empty if there were none.
        ErroBanco(this, e);
    }

    // Keeps currentCellChanged from calling linhaMudou while the rows are being replaced; one
    // explicit call at the end updates the footer.
    QSignalBlocker bloqueio(grid);
    grid->clearContents();
    grid->setRowCount(vendas_.rowCount());
    for (int i = 0; i < vendas_.rowCount(); ++i) {
        const auto valor = [&](const char *campo) { return vendas_.value(i, QString::fromLatin1(campo)); };
        const auto dinheiro = [&](const char *campo) {
            return Q(Dinheiro(Centavos(valor(campo).toDouble())));
        };
        // The order must follow the column titles given in the constructor. An NFC-e number that
        // is null becomes an empty cell.
        const QString celulas[] = {valor("DATA").toString(),
                                   valor("NUMERO").toString(),
                                   valor("nfce_num").isNull() ? QString() : valor("nfce_num").toString(),
                                   valor("NOME").toString(),
                                   dinheiro("VALOR_DESCONTO"),
                                   dinheiro("VALOR_ACRESCIMO"),
                                   dinheiro("VALOR_TOTAL"),
                                   valor("INFO1").toString()};
        const int cancelado = valor("CANCELADO").toInt();
        for (int c = 0; c < 8; ++c) {
            auto *item = new QTableWidgetItem(celulas[c]);
            // Columns 4 to 6 are the money columns: discount, surcharge and total.
            if (c >= 4 && c <= 6)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Values other than 0 and 1 keep the default colours. The black text is set along with
            // the background, so it stays readable under a dark palette.
            if (cancelado == 0 || cancelado == 1) {
                item->setBackground(cancelado == 1 ? kCancelada : kAutorizada);
                item->setForeground(Qt::black);
            }
            grid->setItem(i, c, item);
        }
    }
    if (vendas_.rowCount() > 0)
        grid->setCurrentCell(0, 0);
    // Signals are released before the direct call below, which also clears the footer when the
    // list is empty and no row was selected.
    bloqueio.unblock();
    linhaMudou();
}

// Shows the name of the user who authorised the cancellation of the current sale, and clears the
// text for any other sale.
void TfrmCupom_Menu::linhaMudou() {
    const int linha = grid->currentRow();
    // The row is -1 when the grid has no current cell, so the range is tested before the dataset
    // is read.
    if (linha < 0 || linha >= vendas_.rowCount() || vendas_.value(linha, "CANCELADO").toInt() != 1) {
        pnMen->clear();
        return;
    }
    try {
        pnMen->setText(Q("Cancelamento autorizado por: " +
                         NomeUsuario(ctx_, vendas_.value(linha, "COD_SUP_AUT").toInt())));
    } catch (const std::exception &e) {
        ErroBanco(this, e);
    }
}

// Prints the rows already in vendas_ without querying again, so the list is the one from the last
// filtering.
void TfrmCupom_Menu::btnImprimirClick() {
    try {
        platform::report::Report r;
        r.loadFromFile(QString::fromStdString(platform::os::PastaDoPrograma() + "Report/Vendas.fr3"));
        // The report receives a pointer to vendas_, not a list built for it, so the dataset must
        // stay unchanged while the report is prepared.
        r.setDataSets({&vendas_});
        r.setVariable("titulo", "Relatório de Vendas");
        r.setVariable("operador", "Operador: " + CBOperador->currentText());
        r.setVariable("situacao", "Situação: " + CbSituacao->currentText());
        r.setVariable("periodo", "Período: " + dataini->date().toString("dd/MM/yy") + " à " +
                                     datafin->date().toString("dd/MM/yy"));
        // The total is held in cents, the unit that Dinheiro is also given for the grid cells.
        r.setVariable("totalcancelado", Q(Dinheiro(totalCancelado_)));
        // Nothing is shown when preparation fails or no viewer is set.
        if (r.prepare() && Visualizar)
            Visualizar(r);
    } catch (const std::exception &e) {
        ErroBanco(this, e);
    }
}

} // namespace zv::backoffice
