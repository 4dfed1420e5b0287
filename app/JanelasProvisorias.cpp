/*
 * Lays out an empty dialog whose one button sits at the bottom right, pushed there by the two
 * stretches.
 */
#include "app/JanelasProvisorias.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::app {

TJanelaProvisoria::TJanelaProvisoria(const char *nomeObjeto, const char *titulo, QWidget *pai)
    : QDialog(pai) {
    setObjectName(nomeObjeto);
    setWindowTitle(QString::fromUtf8(titulo));
    setModal(true);
    resize(480, 240);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *linha = new QHBoxLayout;
    linha->addStretch();
    auto *fechar = new QPushButton("Fechar (Esc)", this);
    fechar->setObjectName("btnFechar");
    // QDialog itself turns Esc into reject(), so key and button end the window with the same
    // Rejected result.
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    linha->addWidget(fechar);
    layout->addLayout(linha);
}

} // namespace zv::app
