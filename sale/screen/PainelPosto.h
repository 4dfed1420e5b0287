#pragma once

// The fuel panel PN_POSTO of the sale screen: the station's nozzles, the pending deliveries, the link's
// state and the "&Fechar" button, over the session's fuel operations.

#include "sale/TelaPosto.h"

#include <QObject>

class QFrame;
class QLabel;
class QTableWidget;

namespace zv::sale {

class SaleSession;

class PainelPosto : public QObject, public TelaPosto {
    Q_OBJECT
public:
    PainelPosto(SaleSession &sessao, QFrame *PN_POSTO);
    ~PainelPosto() override;

    QTableWidget *grid_bico, *grid_abastecimento;
    QFrame *sh_status_conexao;
    QLabel *lb_status_conexao;

    void MostrarBicos(const std::vector<LinhaBico> &bicos) override;
    void MostrarAbastecimentos(const std::vector<LinhaPosto> &linhas) override;
    int LinhaSelecionada() const override;
    void StatusConexao(bool conectado, const std::string &texto) override;
    std::string AreaTransferencia() const override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    SaleSession &sessao_;
};

} // namespace zv::sale
