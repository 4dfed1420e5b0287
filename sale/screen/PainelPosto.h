#pragma once

// The fuel panel PN_POSTO of the sale screen: the station's nozzles, the pending deliveries, the link's
// state and the "&Fechar" button, over the sale's fuel area.

#include "sale/TelaPosto.h"

#include <QObject>

class QFrame;
class QLabel;
class QTableWidget;

namespace zv::sale {

class ControlePosto;

class PainelPosto : public QObject, public TelaPosto {
    Q_OBJECT
public:
    PainelPosto(ControlePosto &posto, QFrame *PN_POSTO);
    ~PainelPosto() override;

    QTableWidget *grid_bico, *grid_abastecimento;
    QFrame *sh_status_conexao;
    QLabel *lb_status_conexao;

    void MostrarBicos(const std::vector<LinhaBico> &bicos) override;
    void MostrarAbastecimentos(const std::vector<LinhaPosto> &linhas) override;
    int LinhaSelecionada() const override;
    void StatusConexao(bool conectado, const std::string &texto) override;
    std::string AreaTransferencia() const override;
    void MostrarPainel(bool mostrar) override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    ControlePosto &posto_;
    QFrame *painel_;
};

} // namespace zv::sale
