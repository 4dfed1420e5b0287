#pragma once

// What the windows listing the back office's documents for the sale share (pre-sales, service orders,
// tables): their function keys, and the frame of the till's background with the central panel holding
// the list grid_venda and the key hints under it.

#include <Qt>

#include <QStringList>

#include <functional>
#include <initializer_list>

class QDialog;
class QTableWidget;
class QWidget;

namespace zv::orders {

// A key of the window's own, acting while the window is active.
void Atalho(QDialog *janela, Qt::Key tecla, std::function<void()> acao);

struct MolduraLista {
    QWidget *painel;
    QTableWidget *grade;
};
// The background picture (img/fundo_pdv.jpg of the program folder, when there) behind the window, the
// central panel "Panel1" with the window's title on its band "lbTitulo" (set the title first), the read-only
// list "grid_venda" of `titulos` (whole rows selected one at a
// time, the `ocultas` columns hidden, `esticada` taking the width left) and the key hints under it.
MolduraLista MontarMolduraLista(QDialog *janela, const QStringList &titulos,
                                std::initializer_list<int> ocultas, int esticada,
                                std::initializer_list<const char *> teclas);

} // namespace zv::orders
