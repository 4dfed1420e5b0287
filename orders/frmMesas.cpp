/*
 * Shows the open tables, or asks for a comanda number, and passes the chosen one's items to the
 * sale screen. In TfrmMesas showing the window makes the first load, and a load ends by starting
 * the timer for the next one or, with mesa_consumida set, by queuing Finalizar1Click instead. Both
 * dialogs read the items and the head from the back-office connection, check them, call
 * EntregaMesa and close with accept(). RegistrarJanelasMesa stores the lambdas through which the
 * sale module opens the windows and prints kitchen orders. The kitchen print does not depend on
 * either dialog.
 */
#include "orders/frmMesas.h"

#include "app/Contexto.h"
#include "app/DANFCe.h"
#include "app/frmDialog.h"
#include "orders/ModuloComandos.h"
#include "orders/MolduraDocumentos.h"
#include "platform/report/ImpressaoOuPdf.h"
#include "platform/report/Report.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/Posicao.h"
#include "sale/ControleImportacao.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::orders {

namespace {

using Tipo = platform::ui::InfoDialogo::Tipo;

} // namespace

TfrmMesas::TfrmMesas(sale::ControleImportacao &importacao, QWidget *pai)
    : QDialog(pai), importacao_(importacao) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmMesas"));
    setWindowTitle(QStringLiteral("Mesas"));
    auto *raiz = new QVBoxLayout(this);
    grid_venda = new QTableWidget(0, 4, this);
    grid_venda->setObjectName(QStringLiteral("grid_venda"));
    grid_venda->setHorizontalHeaderLabels({"Número", "Data", "Hora", "Consumo"});
    grid_venda->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_venda->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_venda->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_venda->horizontalHeader()->setStretchLastSection(true);
    raiz->addWidget(grid_venda);
    auto *teclas = new QHBoxLayout;
    for (const char *t : {"F2 - Concluir", "F5 - Imprimir", "F8 - Menu Fiscal", "ESC - Retornar"})
        teclas->addWidget(new QLabel(QString::fromUtf8(t), this));
    raiz->addLayout(teclas);
    resize(520, 420);
    Atalho(this, Qt::Key_F2, [this] { Finalizar1Click(); });
    // "Cancelar" is disabled: tables are cancelled in the back office, and the key says so.
    Atalho(this, Qt::Key_F4, [this] {
        importacao_.dialogos().CaixaMensagem("Cancelamento de mesa não disponível no caixa.", "Atenção",
                                             Tipo::Aviso);
    });
    Atalho(this, Qt::Key_F5, [this] { Imprimir1Click(); });
    Atalho(this, Qt::Key_F8, [this] { MenuFiscal1Click(); });
    // Only the interval and the slot are set here. The timer first starts at the end of
    // CarregaMesas, so a window that was built but not shown does not query the back office.
    tm_Atualiza.setObjectName(QStringLiteral("tm_Atualiza"));
    tm_Atualiza.setInterval(1000);
    connect(&tm_Atualiza, &QTimer::timeout, this, &TfrmMesas::CarregaMesas);
}

// The first load happens here, so mesa_consumida must be filled before the window is shown: this
// load already decides between refreshing and handing over.
void TfrmMesas::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    CarregaMesas();
}

// Reads the table number back from the text CarregaMesas put in column 0, so linha must be a
// filled row of the grid.
int TfrmMesas::numero(int linha) const {
    return grid_venda->item(linha, 0)->text().toInt();
}

// Rebuilds the grid from the database. The selection is kept by row position: with no current row,
// -1 becomes 0 and the first table is selected; if row 4 was current and only three rows come
// back, no row is selected here.
void TfrmMesas::CarregaMesas() {
    const int selecionada = std::max(grid_venda->currentRow(), 0);
    // Stopped on entry so that the early return for mesa_consumida leaves it off; otherwise the
    // start at the end counts a full second from the finished load.
    tm_Atualiza.stop();
    try {
        const auto mesas = MesasAbertas(importacao_.BaseServidor());
        // Cleared only after the query has returned, so a failed read leaves the previous rows in
        // view.
        grid_venda->setRowCount(0);
        for (const MesaAberta &m : mesas) {
            const int l = grid_venda->rowCount();
            grid_venda->insertRow(l);
            // Cells in the order of the column headings. A consumption of 12.5 becomes "12.50" and
            // then "12,50".
            const QString celulas[] = {QString::number(m.numero),
                                       m.data.toString(QStringLiteral("dd/MM/yyyy")),
                                       m.hora.toString(QStringLiteral("hh:mm:ss")),
                                       QString::number(m.consumo, 'f', 2).replace('.', ',')};
            for (int c = 0; c < 4; ++c)
                grid_venda->setItem(l, c, new QTableWidgetItem(celulas[c]));
        }
    } catch (const std::exception &e) {
        // Logged and not shown: the timer starts again below, so a lasting failure would bring up
        // a message box at every refresh.
        importacao_.contexto().logs.Log(std::string("Erro ao listar as mesas: ") + e.what());
    }
    if (selecionada < grid_venda->rowCount())
        grid_venda->selectRow(selecionada);
    grid_venda->setFocus();
    // This can run inside showEvent, before exec() has entered its event loop. The zero timer puts
    // the hand-over off until events are processed, when accept() or reject() can end that loop.
    if (!mesa_consumida.empty()) {
        // Handed over (or given up) once the window is up; no further refresh.
        QTimer::singleShot(0, this, &TfrmMesas::Finalizar1Click);
        return;
    }
    tm_Atualiza.start();
}

// Works in two ways. With mesa_consumida set it finds the row by number, asks nothing and closes
// the window on failure too; otherwise it takes the operator's row, asks for confirmation and
// stays open after an error.
void TfrmMesas::Finalizar1Click() {
    int linha = -1;
    if (!mesa_consumida.empty()) {
        // Only that table: never the row that happens to be selected.
        for (int l = 0; l < grid_venda->rowCount(); ++l)
            if (grid_venda->item(l, 0)->text().toStdString() == mesa_consumida)
                linha = l;
        // Also reached when the first load failed and the grid is empty. The refresh is off in
        // this mode, so the window closes and does not wait for a table that will not appear.
        if (linha < 0) {
            reject();
            return;
        }
        grid_venda->selectRow(linha);
    }
    if (grid_venda->rowCount() == 0)
        return;
    auto &d = importacao_.dialogos();
    const auto selecao = grid_venda->selectionModel()->selectedRows();
    if (selecao.isEmpty()) {
        d.CaixaMensagem("Favor selecionar uma mesa", "Atenção", Tipo::Aviso);
        return;
    }
    linha = selecao.front().row();
    // Taken before any question is asked: the timer still runs while a message box is open and may
    // rebuild the rows, but mesa remains the table that was chosen.
    const int mesa = numero(linha);
    try {
        auto &servidor = importacao_.BaseServidor();
        auto itens = ItensMesa(servidor, mesa);
        const CabecaMesa cabeca = CabecaDaMesa(servidor, mesa);
        // Only an operator's choice is checked. A table with no items but with a head still goes
        // on to the question; one with neither is refused.
        if (mesa_consumida.empty()) {
            if (itens.empty() && !cabeca.existe) {
                d.CaixaMensagem("Não tem itens lançados para esta Mesa!", "Atenção!", Tipo::Erro);
                return;
            }
            if (!d.CaixaMensagem("Confirma a impressão do cupom para esta mesa?", "Atenção", Tipo::Pergunta,
                                 true))
                return;
        }
        // Items and head were read just now, not taken from the grid. The window is accepted only
        // if this call does not throw.
        EntregaMesa(importacao_, mesa, false, cabeca, std::move(itens));
        accept();
    } catch (const std::exception &e) {
        d.CaixaMensagem(e.what(), "Erro", Tipo::Erro);
        if (!mesa_consumida.empty())
            reject();
    }
}

void TfrmMesas::Imprimir1Click() {
    const auto selecao = grid_venda->selectionModel()->selectedRows();
    if (selecao.isEmpty()) {
        importacao_.dialogos().CaixaMensagem("Favor selecionar uma Mesa!", "Atenção", Tipo::Aviso);
        return;
    }
    // No refresh runs while the sheet is printed. CarregaMesas, called after the catch, starts the
    // timer again whether printing worked or not.
    tm_Atualiza.stop();
    try {
        ImprimeConferenciaMesa(importacao_, numero(selecao.front().row()));
    } catch (const std::exception &e) {
        importacao_.dialogos().CaixaMensagem(e.what(), "Erro", Tipo::Erro);
    }
    CarregaMesas();
}

void TfrmMesas::MenuFiscal1Click() {
    importacao_.janelas().MenuFiscal();
}

TFComanda::TFComanda(sale::ControleImportacao &importacao, QWidget *pai)
    : QDialog(pai), importacao_(importacao) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("FComanda"));
    setWindowTitle(QStringLiteral("Comanda/Mesa"));
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel(QStringLiteral("Número da comanda:"), this));
    editComanda = new QLineEdit(this);
    editComanda->setObjectName(QStringLiteral("editComanda"));
    // QLineEdit emits returnPressed only while its validator accepts the text, so Enter on an
    // empty field does not reach FechaComanda.
    editComanda->setValidator(new QIntValidator(editComanda));
    raiz->addWidget(editComanda);
    connect(editComanda, &QLineEdit::returnPressed, this, &TFComanda::FechaComanda);
}

// Text that is not a number, and 0, end without a message; -5 gets the warning. After a refusal or
// an error the dialog stays open for another number.
void TFComanda::FechaComanda() {
    bool ok = false;
    const int numero = editComanda->text().trimmed().toInt(&ok);
    auto &d = importacao_.dialogos();
    if (!ok || numero == 0)
        return;
    if (numero < 0) {
        d.CaixaMensagem("Favor digitar o numero da comanda", "Atenção", Tipo::Aviso);
        return;
    }
    try {
        auto &servidor = importacao_.BaseServidor();
        auto itens = ItensMesa(servidor, numero);
        const CabecaMesa cabeca = CabecaDaMesa(servidor, numero);
        if (itens.empty() && !cabeca.existe) {
            QApplication::beep();
            d.CaixaMensagem("Não tem itens lançados para esta comanda!", "Atenção!", Tipo::Aviso);
            return;
        }
        if (!d.CaixaMensagem("Confirma a impressão do cupom para esta comanda?", "Atenção", Tipo::Pergunta,
                             true))
            return;
        // The third argument is true here and false for a table picked in TfrmMesas; the rest of
        // the hand-over is the same.
        EntregaMesa(importacao_, numero, true, cabeca, std::move(itens));
        accept();
    } catch (const std::exception &e) {
        d.CaixaMensagem(e.what(), "Erro", Tipo::Erro);
    }
}

void RegistrarJanelasMesa() {
    sale::JanelaMesasRegistrada() = [](sale::ControleImportacao &importacao) {
        TfrmMesas janela(importacao, QApplication::activeWindow());
        platform::ui::CentrarSobre(&janela, janela.parentWidget());
        // Must come before exec(), which shows the window and so triggers the load that reads it.
        janela.mesa_consumida = importacao.MesaConsumida;
        janela.exec();
    };
    sale::JanelaComandaRegistrada() = [](sale::ControleImportacao &importacao) {
        TFComanda janela(importacao, QApplication::activeWindow());
        platform::ui::CentrarSobre(&janela, janela.parentWidget());
        janela.exec();
    };
    sale::ImpressaoConsumoRegistrada() = [](sale::ControleImportacao &importacao, const std::string &modelo,
                                            const sale::Windows::Variaveis &variaveis,
                                            const std::string &impressora) {
        ImprimePedidoMesa(importacao.contexto(), modelo, variaveis, impressora);
    };
}

// Tries the printer first and returns as soon as it accepts the job, so everything after that
// block deals with an order that was not printed.
void ImprimePedidoMesa(app::TContexto &contexto, const std::string &modelo,
                       const sale::Windows::Variaveis &variaveis, const std::string &impressora) {
    platform::report::Report relatorio;
    relatorio.loadFromFile(QString::fromStdString(modelo));
    std::string mesa;
    for (const auto &[nome, valor] : variaveis) {
        relatorio.setVariable(QString::fromStdString(nome), QString::fromStdString(valor));
        // The table number is picked out of the report's own variables for the PDF name and the
        // messages: "7" gives PedidoMesa7.
        if (nome == "mesa")
            mesa = valor;
    }
    if (!relatorio.prepare())
        throw EModulo("Não foi possível preparar o relatório " + modelo);
    platform::report::PrintOptions opcoes;
    opcoes.printer = QString::fromStdString(impressora);
    opcoes.showDialog = false;
    std::string erro;
    // From here erro tells the two outcomes apart: still empty means there was no printer to try,
    // filled means the printer refused or threw.
    if (!platform::report::noPrinter(opcoes)) {
        try {
            if (relatorio.print(opcoes))
                return;
            erro = "a impressora não aceitou o pedido";
        } catch (const std::exception &e) {
            erro = e.what();
        }
    }
    // Kept: the kitchen still gets the order from the PDF, and the next orders are not held back by it.
    const std::string pdf =
        platform::report::keepAsPdf(relatorio, QString::fromStdString(app::PastaPDF()),
                                    QStringLiteral("PedidoMesa%1").arg(QString::fromStdString(mesa)))
            .toStdString();
    contexto.logs.Log("Pedido da mesa " + mesa + (erro.empty() ? "" : " não impresso (" + erro + ")") +
                      " gravado em " + pdf);
    // A missing printer is reported as information and a failed print as an error with its cause;
    // both messages give the PDF's location.
    if (erro.empty())
        app::ExibeDialogo(contexto,
                          "Sem impressora: o pedido da mesa " + mesa + " foi gravado em PDF:\n" + pdf,
                          "Zorvana", app::tdtInfo);
    else
        app::ExibeDialogo(contexto,
                          "O pedido da mesa " + mesa + " não foi impresso: " + erro +
                              "\nEle foi gravado em PDF:\n" + pdf,
                          "Zorvana", app::tdtErro);
}

} // namespace zv::orders
