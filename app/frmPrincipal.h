#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

// The card sale record stays out of this header: moc cannot read the C++20 headers behind it.
namespace zv::tef {
enum class TStatusVenda;
class TVenda;
} // namespace zv::tef

namespace zv::app {

// The SQL Server start's touch-ups of the local schema (the references, and NAO_FISCAL.CODIGO at the
// width the schema gives it, which holds a whole coupon key), run in this order until one fails.
const std::vector<const char *> &AjustesProtegidosSqlServer();

class TContexto;
class TImportacaoWeb;
class TTEFPrincipal;

// The program's main window: borderless and maximised, a row of buttons, the banner, the contingency
// alert and the version line. It finishes the start-up (companion program, contingency warning, login
// and sale screen), keeps the companion programs running through its timers and carries the card
// sale record.
class TfrmPrincipal : public QWidget {
    Q_OBJECT
public:
    // The creation steps: the card sale record, the companion program, the position. The schema update
    // and the regional settings ran before, with the data module.
    explicit TfrmPrincipal(TContexto &contexto, QWidget *pai = nullptr);
    ~TfrmPrincipal() override;

    // The login and the sale screen.
    void CarregaSistemaVenda();

    tef::TStatusVenda StatusVenda() const;
    // A change is stored in the record, which saves itself unless the sale is free again.
    void setStatusVenda(tef::TStatusVenda status);
    tef::TVenda &Venda() { return *FVenda; }
    // The TEF component FscTEFD1 with its handlers, the card sale routines and the operator-cancel flag.
    TTEFPrincipal &TEF() { return *tef_; }

    // True when the file exists and cannot be opened for reading and writing by this program alone
    // (another process holds a lock on it, or it cannot be opened at all).
    static bool IsFileInUse(const std::string &fName);
    // The text's integer value, 0 when it is not an integer.
    static int IsInteger(const std::string &s);
    // The next code of a back-office table (see codifica in Sequencias.h).
    std::string codifica(const std::string &Tabela, int qtde_digitos);

    QPushButton *Vendas, *Config, *btnRel, *btnAtualizador, *btnSair, *btnbackup, *btn_baixa;
    QLabel *Panel1, *lblAlertaContingencia, *lbl_versao;
    QTimer tmrWeb, tmrModulo, tmrzorvana_sync;

signals:
    // The window reached the screen for the first time.
    void Exibida();

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;

private:
    void montarTela();
    void FormShow();
    void executarFormShowPendente();
    void alertaContingencia();
    void ajustesSqlServer();
    void tmrWebTimer();
    void tmrModuloTimer();
    void tmrzorvana_syncTimer();
    void VendasClick();
    void ConfigClick();
    void btnRelClick();
    void btnAtualizadorClick();
    void btnbackupClick();
    void btn_baixaClick();
    void abrirTelaVenda();
    void iniciarCompanheiro(const char *nome, const std::vector<std::string> &argumentos);

    TContexto &ctx_;
    std::unique_ptr<tef::TVenda> FVenda;
    std::unique_ptr<TTEFPrincipal> tef_;
    std::unique_ptr<TImportacaoWeb> importacao_;
    bool exibida_ = false;
    bool pintada_ = false;
    // The first show's FormShow, until it runs.
    bool formShowPendente_ = false;
    bool importando_ = false; // a back-office file is being imported (the event loop runs meanwhile)
};

} // namespace zv::app
