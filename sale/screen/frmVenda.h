#pragma once

// The till's sale window: a thin layer over SaleSession. Controls carry the names the sale logic
// uses (as Qt object names), menus are QActions, keys act through the form's active pop-up menu.

#include "sale/Ports.h"
#include "sale/SaleSession.h"

#include <QDialog>
#include <QKeySequence>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTableView;

namespace zv::app {
class TContexto;
}

namespace zv::sale {

class LeituraReferencias;
class SaleGridModel;

// Shown modally by the main window; the caller deletes it once it has closed.
class TfrmVenda : public QDialog, public SaleScreen {
    Q_OBJECT
public:
    // The form over the program's own session (the data module must exist).
    TfrmVenda(app::TContexto &contexto, QWidget *pai = nullptr);
    // The form over a given session (tests, the order module's driver).
    TfrmVenda(app::TContexto &contexto, std::unique_ptr<SaleSession> sessao, QWidget *pai = nullptr);
    ~TfrmVenda() override;

    SaleSession &sessao() { return *sessao_; }

    // Labels and images.
    QLabel *lb_produto, *lb_operador, *lb_item, *lb_total, *lbModo, *lb_carga, *lblHoraAtual, *lbvendedor,
        *lblconsumidor, *lb_numero_serie, *lb_ecf_caixa;
    QLabel *imgImpressora, *img_logo, *img_foto_produto;
    // Item entry.
    QLineEdit *ed_barra, *ed_qtde, *ed_unitario, *ed_total_item;
    QListWidget *grid_topo;
    QTableView *grid;
    // Panels (filled by their areas).
    QFrame *pn_principal, *pn_fechamento, *pn_cancelar_item, *pn_desc_acres_item, *pn_senha_cancelar,
        *pn_numero_cupom, *pn_voucher_troca, *PN_POSTO;
    QPushButton *btncancelartef;
    // Menus.
    QMenu *pop_principal, *pop_fechamento, *pmPopMenuECF;
    QAction *act1;
    // Timers.
    QTimer tmrHoraAtual, timer_carga, timer_balanca, TimerTroco, tmrModulo, tmr_consumo_mesa, timer_bico,
        timer_abastecimento, timer_resposta;

    // --- SaleScreen ---
    void EscreverDisplay(const std::string &texto, Cor cor) override;
    void MostrarTotais(const std::string &total, const std::string &itens) override;
    void MostrarConsumidor(const std::string &texto) override;
    void MostrarVendedor(const std::string &texto) override;
    void MostrarModo(const std::string &texto, Cor cor) override;
    void MostrarCarga(const std::string &texto) override;
    void MostrarOperador(const std::string &nome) override;
    void MostrarCabecalho(const std::vector<std::string> &linhas) override;
    void MostrarMenu(MenuVenda menu, bool visivel) override;
    void HabilitarMenu(MenuVenda menu, bool habilitado) override;
    void EscreverEntrada(const std::string &texto) override;
    void FocarEntrada() override;
    std::string TextoDigitado() const override;
    void MostrarCampoItem(CampoItem campo, const std::string &texto) override;
    std::string CampoItemDigitado(CampoItem campo) const override;
    void FocarCampoItem(CampoItem campo) override;
    void HabilitarAreaItens(bool habilitada) override;
    void FocarGrade() override;
    void AbrirPainel(Painel painel, const std::string &valor) override;
    void FecharPainel(Painel painel) override;
    void RotuloPainel(Painel painel, const std::string &texto) override;
    std::string ValorPainel(Painel painel) const override;
    void DefinirValorPainel(Painel painel, const std::string &valor) override;
    void FocarPainel(Painel painel) override;
    void ConfirmarNoPainel(Painel painel) override;
    void MenuAtivo(const std::string &menu) override;
    std::string MenuAtivo() const override { return menuAtivo_; }
    void AbrirMenu(const std::string &menu, int x, int y) override;
    void Timer(const std::string &timer, bool ativo, int intervaloMs = -1) override;
    void Repintar() override;
    void IconeImpressora(int tipo) override;
    void MostraLogo(bool mostrar) override;
    void FotoProduto(const QByteArray &imagem) override;
    void MostraCursor(bool mostrar) override;
    void BotaoCancelarTef(bool visivel) override;
    void Ocultar() override;
    void Exibir() override;
    void Minimizar() override;
    void Fechar() override;

    // The printer kind the icon shows (0 grey, 1 green, 2 yellow).
    int TipoIcone() const { return tipoIcone_; }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    bool event(QEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    // --- the areas' builders of their panels and fields (declare below, define in the area's file) ---

    struct Atalho {
        QAction *acao;
        QKeySequence tecla;
    };
    void montarTela();
    void montarAreaItens();
    void montarMenus();
    void montarTimers();
    QAction *novaAcao(QMenu *menu, const char *nome, const char *titulo, const QKeySequence &tecla,
                      const char *operacao, std::function<void()> op);
    bool tratarTecla(QWidget *alvo, QKeyEvent *evento);
    QWidget *controle(const char *nome) const;
    QLineEdit *campoItem(CampoItem campo) const;
    QAction *acaoMenu(MenuVenda menu) const;

    app::TContexto &ctx_;
    std::unique_ptr<SaleSession> sessao_;
    std::unique_ptr<SaleGridModel> modelo_;
    std::unique_ptr<LeituraReferencias> leituraReferencias_;
    std::vector<std::pair<QMenu *, Atalho>> atalhos_; // in menu order
    std::string menuAtivo_;
    int tipoIcone_ = -1;
    bool cursorOculto_ = false;
    bool fechando_ = false;
    bool mostrado_ = false;
};

// The sale screen for the main window (the factory registered by the program).
void RegistrarTelaVendaPrograma();

} // namespace zv::sale
