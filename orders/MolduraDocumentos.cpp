/*
 * Builds the shared look of the list windows. MontarMolduraLista nests a centred panel in the
 * dialog and stacks the title band, an empty table and a row of key hints in it, then returns the
 * panel and the table for the caller to fill. The dialog's object name and title are read once
 * during the build, so both must be set before the call.
 */
#include "orders/MolduraDocumentos.h"

#include "backoffice/JanelaConsulta.h"
#include "platform/os/Paths.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::orders {

void Atalho(QDialog *janela, Qt::Key tecla, std::function<void()> acao) {
    auto *s = new QShortcut(QKeySequence(tecla), janela);
    // Window scope lets the key act whichever child has the focus, the table included.
    s->setContext(Qt::WindowShortcut);
    // With the dialog as context object, the connection ends when the dialog is destroyed.
    QObject::connect(s, &QShortcut::activated, janela, std::move(acao));
}

MolduraLista MontarMolduraLista(QDialog *janela, const QStringList &titulos,
                                std::initializer_list<int> ocultas, int esticada,
                                std::initializer_list<const char *> teclas) {
    const QString fundo = QString::fromStdString(platform::os::PastaDoPrograma()) + "img/fundo_pdv.jpg";
    // The rule selects the dialog by its object name, so child widgets do not get the picture too.
    if (QFileInfo::exists(fundo))
        janela->setStyleSheet(
            QStringLiteral("QDialog#%1 { border-image: url(%2); }").arg(janela->objectName(), fundo));
    auto *raiz = new QVBoxLayout(janela);
    auto *painel = new QWidget(janela);
    painel->setObjectName(QStringLiteral("Panel1"));
    auto *layout = new QVBoxLayout(painel);
    // No window manager draws a title bar on the till: the window says what it is on its own band.
    auto *titulo = new QLabel(janela->windowTitle(), painel);
    titulo->setObjectName(QStringLiteral("lbTitulo"));
    backoffice::FaixaTitulo(titulo);
    layout->addWidget(titulo);
    auto *grade = new QTableWidget(0, static_cast<int>(titulos.size()), painel);
    grade->setObjectName(QStringLiteral("grid_venda"));
    grade->setHorizontalHeaderLabels(titulos);
    for (int c : ocultas)
        grade->setColumnHidden(c, true);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->horizontalHeader()->setSectionResizeMode(esticada, QHeaderView::Stretch);
    layout->addWidget(grade);
    auto *linhaTeclas = new QHBoxLayout;
    for (const char *t : teclas)
        linhaTeclas->addWidget(new QLabel(QString::fromUtf8(t), painel));
    layout->addLayout(linhaTeclas);
    raiz->addWidget(painel, 0, Qt::AlignCenter);
    // Both widgets belong to the dialog through their Qt parents, so the caller must not delete
    // them.
    return {painel, grade};
}

} // namespace zv::orders
