#pragma once

#include "app/Atualizador.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace zv::app {

class TContexto;

// The updater window ("Atualização" on the main window, after a supervisor's password): the operator
// picks a release channel and presses "Baixar Atualizações"; a worker brings the newer files from the
// maker's server and the window shows its progress.
class TFrmUpdater : public QDialog {
    Q_OBJECT
public:
    explicit TFrmUpdater(TContexto &contexto, QWidget *pai = nullptr);
    ~TFrmUpdater() override;

    QGroupBox *rg_versao;
    QButtonGroup *grupoVersao;
    QGroupBox *rg_select;
    QButtonGroup *grupoSelect;
    QPushButton *btn_buscar;
    QPushButton *btnVerifica;
    QLabel *Image2;
    QLabel *lbKbTrans;
    QLabel *Label1;
    QLabel *MediaLabel;
    QProgressBar *ProgressBar1;
    QStatusBar *SB;

    // The updater's unit variables.
    int CanalAtualizacao = 0; // 0 stable, 1 beta, 2 chosen version
    std::string VersaoAtualizacao;
    QString ArqAtualFTP; // the file being downloaded

    // The executable's file name ("zorvana"), the program folder the update goes into, and the
    // archiver: taken from the running program unless set before the download starts.
    std::string NomeDoExecutavel;
    std::string PastaPrograma;
    std::string Programa7z;

    // Starts the program again and ends this one, after an update that brought the program's own
    // archive. Replaceable so that the start can be watched.
    std::function<void(const std::string &programa)> Reiniciar;

    // The worker of the running (or last) pass.
    TThreadConnection *Worker() const { return worker_.get(); }
    // "7z" in the program folder when there is one, else the system's.
    static std::string Localizar7z(const std::string &pasta);

signals:
    // Emitted each time the transfer figures are shown.
    void ProgressoExibido(const QString &kbTransferidos, const QString &porcentagem);

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void rg_versaoClick(int indice);
    void rg_selectClick(int indice);
    void btn_buscarClick();
    void btnVerificaClick();
    void Image2Click();

    void aoIniciarTransferencia(const QString &arquivo, qint64 tamanho);
    void aoProgresso(qint64 feitos, qint64 tamanho);
    void aoConcluirTransferencia();
    void aoLimparTela();
    void aoErro(const QString &texto);
    void aoAtualizado(bool reiniciar);

    // False (after telling the operator) when zorvana.ini names no server.
    bool servidorConfigurado(const TConfigAtualizacao &config);

    TContexto &ctx_;
    std::unique_ptr<TThreadConnection> worker_;
};

} // namespace zv::app
