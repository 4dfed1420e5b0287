#pragma once

#include "app/ContextoFwd.h"
#include "backoffice/ConsultaCliente.h"

#include <QDialog>

#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace zv::backoffice {

// " CLIENTE | Localizar": searches the customers as the operator types and chooses one (ClienteSel*) for the
// document's consumer it was given (Consumidor), or only a CPF/CNPJ (F3).
class Tfrmxloc_cliente : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxloc_cliente(app::TContexto &contexto, QWidget *pai = nullptr,
                              app::ConsumidorDocumento consumidor = {});

    // The document's consumer: as given, changed by a choice.
    app::ConsumidorDocumento Consumidor;

    static constexpr int kPagina = 100; // rows fetched at a time
    static constexpr int kPausaDigitacaoMs = 250;

    QGroupBox *gb_consulta;
    QLineEdit *ed_consulta;
    QTableWidget *grid;
    QLabel *lb_limite;
    QLabel *lb_fechar;
    QLabel *lb_dica;
    QPushButton *bt_cadastrar;
    QPushButton *bt_somente_cpf;

    // The search of the field's text now (the first page).
    void Pesquisar();
    void Escolher(int linha);
    void Cadastrar();      // F2
    void UsarSomenteCpf(); // F3

protected:
    void done(int r) override;

private:
    bool tecla(QObject *alvo, QKeyEvent *e);
    void mais();
    void mostrarLimite();

    app::TContexto &ctx_;
    QTimer *espera_;
    std::string texto_;
    std::vector<ClienteLocalizado> linhas_;
    bool fim_ = true;
};

} // namespace zv::backoffice
