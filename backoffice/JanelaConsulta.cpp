#include "backoffice/JanelaConsulta.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>

namespace zv::backoffice {

void Pausar(const app::GanchosVenda &ganchos, int ms) {
    if (ganchos.Pausar) {
        ganchos.Pausar(ms);
        return;
    }
    if (ms <= 0)
        return;
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

void PintarTexto(QWidget *w, const QColor &cor) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, cor);
    p.setColor(QPalette::Text, cor);
    w->setPalette(p);
}

void PrepararGrade(QTableWidget *grade, const QStringList &titulos) {
    grade->setColumnCount(static_cast<int>(titulos.size()));
    grade->setHorizontalHeaderLabels(titulos);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(true);
}

void FiltroTeclas::Observar(QWidget *w) {
    w->installEventFilter(this);
}

bool FiltroTeclas::eventFilter(QObject *alvo, QEvent *evento) {
    if (evento->type() == QEvent::KeyPress)
        return tratador_(alvo, static_cast<QKeyEvent *>(evento));
    return QObject::eventFilter(alvo, evento);
}

} // namespace zv::backoffice
