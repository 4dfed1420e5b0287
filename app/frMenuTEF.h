#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

namespace zv::app {

// The TEF manager's menu: a title and a list of options; OK takes the selected one. With shortcut keys
// on, a digit picks the option that begins with it and closes the menu at once.
class TFormMenuTEF : public QDialog {
public:
    explicit TFormMenuTEF(QWidget *pai = nullptr);

    void SetTitulo(const std::string &titulo);
    std::string Titulo() const;
    void SetOpcoes(const std::vector<std::string> &opcoes);
    int ItemSelecionado() const;
    void SetItemSelecionado(int item);
    bool UsaTeclasDeAtalho = false;

    QLabel *pTitulo;
    QListWidget *lbOpcoes;
    QPlainTextEdit *mOpcao;
    QSplitter *Splitter1;
    QPushButton *btOK, *btVoltar, *btCancel;

protected:
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

} // namespace zv::app
