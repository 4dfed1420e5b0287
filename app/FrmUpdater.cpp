/*
 * Shows the update window and drives an update from the choice of version to the restart. The user
 * picks a channel or, after a search on the FTP server, one listed version; the download button
 * then packs that choice into parameters and starts a worker thread. The worker reports back
 * through queued signals, so the handlers that touch the widgets run in the interface thread.
 * While it runs, the ways to close the window are held back, and the error and success handlers
 * bring the X back.
 */
#include "app/FrmUpdater.h"

#include "app/Contexto.h"
#include "app/frmDialog.h"
#include "platform/os/Paths.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>

#include <unistd.h>

namespace zv::app {

namespace {

constexpr const char *kTitulo = "Zorvanatec";
constexpr const char *kBytes = "Bytes Transferidos: ";
constexpr const char *kPorcentagem = "Porcentagem: ";

// "##,###,##0": thousands with the program-wide separator.
QString milhares(qint64 n) {
    // The Brazilian locale groups with dots: 1234567 becomes 1.234.567.
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n);
}

void limparGrupo(QGroupBox *caixa, QButtonGroup *grupo) {
    // buttons() returns a list of its own, so taking buttons out of the group does not disturb the
    // loop. Deleting a button also removes it from the box and its layout.
    for (auto *b : grupo->buttons()) {
        grupo->removeButton(b);
        delete b;
    }
    caixa->adjustSize();
}

} // namespace

// Builds the widgets in code, then connects them, and last fills in the program name, folder and
// restart action that the download and the final step use.
TFrmUpdater::TFrmUpdater(TContexto &contexto, QWidget *pai)
    : QDialog(pai, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog), ctx_(contexto) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("FrmUpdater");
    setWindowTitle(QString::fromUtf8("Atualização Zorvanatec"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);

    auto *faixa = new QHBoxLayout;
    auto *titulo = new QLabel(QString::fromUtf8("Atualização Zorvanatec"), this);
    titulo->setObjectName("lblTitulo");
    titulo->setStyleSheet("background:#1f3a5f;color:white;font-weight:bold;padding:6px;");
    faixa->addWidget(titulo, 1);
    Image2 = new QLabel("X", this);
    Image2->setObjectName("Image2");
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setFixedSize(28, 28);
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setStyleSheet("background:#a33;color:white;font-weight:bold;");
    // A QLabel has no clicked signal, so the mouse release is caught in eventFilter and passed to
    // Image2Click.
    Image2->installEventFilter(this);
    faixa->addWidget(Image2);
    raiz->addLayout(faixa);

    auto *procedimento = new QLabel(QString::fromUtf8("\rProcedimento de atualização do sistema"), this);
    procedimento->setStyleSheet("font-weight:bold;");
    raiz->addWidget(procedimento);
    auto *atencao =
        new QLabel(QString::fromUtf8(" Atenção: Não interrompa esta operação para não causar danos em  "
                                     "sua base de dados e garantir a perfeita atualização do "
                                     "aplicativo."),
                   this);
    atencao->setWordWrap(true);
    raiz->addWidget(atencao);

    auto *escolha = new QHBoxLayout;
    rg_versao = new QGroupBox(QString::fromUtf8("Versão"), this);
    rg_versao->setObjectName("rg_versao");
    grupoVersao = new QButtonGroup(this);
    auto *itensVersao = new QVBoxLayout(rg_versao);
    const char *itens[] = {"Estável", "Beta", "Escolher Versão"};
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(QString::fromUtf8(itens[i]), rg_versao);
        r->setObjectName(QString("rg_versao_%1").arg(i));
        // The button id is the channel number: rg_versaoClick stores it in CanalAtualizacao, and
        // id 2 opens the list of versions.
        grupoVersao->addButton(r, i);
        itensVersao->addWidget(r);
    }
    grupoVersao->button(0)->setChecked(true);
    escolha->addWidget(rg_versao);

    rg_select = new QGroupBox(QString::fromUtf8("Selecionar Versão"), this);
    rg_select->setObjectName("rg_select");
    grupoSelect = new QButtonGroup(this);
    // The layout starts empty; btn_buscarClick reaches it through rg_select->layout() to add one
    // button per version found.
    new QVBoxLayout(rg_select);
    rg_select->hide();
    escolha->addWidget(rg_select);

    auto *botoes = new QVBoxLayout;
    btn_buscar = new QPushButton(QString::fromUtf8("Buscar Versões"), this);
    btn_buscar->setObjectName("btn_buscar");
    btn_buscar->hide();
    btnVerifica = new QPushButton(QString::fromUtf8("Baixar Atualizações"), this);
    btnVerifica->setObjectName("btnVerifica");
    botoes->addWidget(btn_buscar);
    botoes->addWidget(btnVerifica);
    botoes->addStretch(1);
    escolha->addLayout(botoes);
    raiz->addLayout(escolha);

    lbKbTrans = new QLabel(kBytes, this);
    lbKbTrans->setObjectName("lbKbTrans");
    Label1 = new QLabel(kPorcentagem, this);
    Label1->setObjectName("Label1");
    MediaLabel = new QLabel("Velocidade: ", this);
    MediaLabel->setObjectName("MediaLabel");
    for (auto *l : {lbKbTrans, Label1, MediaLabel})
        raiz->addWidget(l);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    // A range of 0 to 1 shows an empty bar; 0 to 0 would make Qt show the moving busy indicator.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    raiz->addWidget(ProgressBar1);
    SB = new QStatusBar(this);
    SB->setObjectName("SB");
    SB->setSizeGripEnabled(false);
    raiz->addWidget(SB);
    resize(560, 360);

    connect(grupoVersao, &QButtonGroup::idClicked, this, &TFrmUpdater::rg_versaoClick);
    connect(grupoSelect, &QButtonGroup::idClicked, this, &TFrmUpdater::rg_selectClick);
    connect(btn_buscar, &QPushButton::clicked, this, &TFrmUpdater::btn_buscarClick);
    connect(btnVerifica, &QPushButton::clicked, this, &TFrmUpdater::btnVerificaClick);

    // Only the last suffix is dropped: "pdv.bin" gives "pdv", and "pdv.1.bin" gives "pdv.1".
    NomeDoExecutavel = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
    PastaPrograma = platform::os::PastaDoPrograma();
    // Kept as a replaceable function. The new process is detached so that it outlives this one,
    // and exit(0) ends the event loop rather than stopping the process on the spot.
    Reiniciar = [](const std::string &programa) {
        QProcess::startDetached(QString::fromStdString(programa), {});
        QCoreApplication::exit(0);
    };
}

TFrmUpdater::~TFrmUpdater() = default;

// A 7z in the given folder wins if it can be executed, then one found on the PATH. Failing both,
// the bare name is returned, so the result is never empty.
std::string TFrmUpdater::Localizar7z(const std::string &pasta) {
    const std::string local = platform::os::JuntarCaminho(pasta, "7z");
    if (::access(local.c_str(), X_OK) == 0)
        return local;
    const QString sistema = QStandardPaths::findExecutable("7z");
    return sistema.isEmpty() ? "7z" : sistema.toStdString();
}

void TFrmUpdater::showEvent(QShowEvent *evento) {
    CanalAtualizacao = 0;
    QDialog::showEvent(evento);
}

void TFrmUpdater::closeEvent(QCloseEvent *evento) {
    // Files are being replaced: the window stays until the worker ends.
    if (worker_ && worker_->isRunning())
        evento->ignore();
    else
        QDialog::closeEvent(evento);
}

// Escape makes QDialog call reject() directly, without passing through closeEvent, so a running
// worker needs this second guard.
void TFrmUpdater::keyPressEvent(QKeyEvent *evento) {
    if (evento->key() == Qt::Key_Escape && worker_ && worker_->isRunning())
        return;
    QDialog::keyPressEvent(evento);
}

bool TFrmUpdater::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == Image2 && evento->type() == QEvent::MouseButtonRelease) {
        Image2Click();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFrmUpdater::Image2Click() {
    // btnVerificaClick hides the X during an update, and a hidden X must not close the window.
    if (Image2->isVisible())
        reject();
}

void TFrmUpdater::rg_versaoClick(int indice) {
    CanalAtualizacao = indice;
    // Choosing a version by hand drops the earlier list and pick, and keeps the download button
    // disabled until rg_selectClick records a version. The other two channels need no pick, so the
    // button is enabled at once.
    const bool escolher = indice == 2;
    if (escolher) {
        limparGrupo(rg_select, grupoSelect);
        VersaoAtualizacao.clear();
    }
    rg_select->setVisible(escolher);
    btn_buscar->setVisible(escolher);
    btnVerifica->setEnabled(!escolher);
}

void TFrmUpdater::rg_selectClick(int indice) {
    if (auto *b = grupoSelect->button(indice)) {
        VersaoAtualizacao = b->text().toStdString();
        btnVerifica->setEnabled(true);
    }
}

// Tells the user itself when the server is missing, so callers just return on false.
bool TFrmUpdater::servidorConfigurado(const TConfigAtualizacao &config) {
    if (!config.Servidor.empty())
        return true;
    ExibeDialogo(ctx_,
                 "Servidor de atualização não configurado: informe-o em cfg/zorvana.ini, seção "
                 "[Atualizacao], chave Servidor.",
                 kTitulo, tdtErro);
    return false;
}

void TFrmUpdater::btn_buscarClick() {
    const TConfigAtualizacao config = TConfigAtualizacao::Ler(ctx_.settings);
    if (!servidorConfigurado(config))
        return;
    TClienteFtp cliente(config, [this](const std::string &s) { SB->showMessage(QString::fromStdString(s)); });
    // A second search shows each version once.
    limparGrupo(rg_select, grupoSelect);
    VersaoAtualizacao.clear();
    // The old pick went away with the list, so downloading waits for a new one, even if the search
    // fails.
    btnVerifica->setEnabled(false);
    try {
        cliente.Conectar();
        const auto nomes = cliente.Listar("/release/Estavel");
        // The first and last names of the listing are passed over, and a listing of two names or
        // fewer adds nothing: with five names, indexes 1 to 3 are looked at. Starting at 1 and
        // testing i + 1 also avoids subtracting from an unsigned size of zero.
        for (size_t i = 1; i + 1 < nomes.size(); ++i) {
            // Names that give no positive version number are not offered.
            if (NumeroVersao(nomes[i]) <= 0)
                continue;
            auto *r = new QRadioButton(QString::fromStdString(nomes[i]), rg_select);
            r->setObjectName(QString("rg_select_%1").arg(grupoSelect->buttons().size()));
            // Ids follow the current group size, 0, 1, 2 and so on, without gaps for skipped
            // names; rg_selectClick finds the button again by this id.
            grupoSelect->addButton(r, static_cast<int>(grupoSelect->buttons().size()));
            rg_select->layout()->addWidget(r);
        }
    } catch (const std::exception &e) {
        // Disconnects before the dialog, so the session is not held open while the message waits
        // for the user.
        cliente.Desconectar();
        ExibeDialogo(
            ctx_, std::string("Erro ao acessar o servidor de atualização: \r\nMensagem de Erro: ") + e.what(),
            kTitulo, tdtErro);
        return;
    }
    cliente.Desconectar();
}

void TFrmUpdater::btnVerificaClick() {
    // One worker at a time; this also means the worker_ replaced further down is no longer
    // running.
    if (worker_ && worker_->isRunning())
        return;
    const TConfigAtualizacao config = TConfigAtualizacao::Ler(ctx_.settings);
    if (!servidorConfigurado(config))
        return;
    // The till stays untouchable while files are replaced; the next dialog lifts the lock.
    platform::ui::PlataformaUi::Instancia().BloquearEntrada(true);
    Image2->hide();
    SB->showMessage(QString::fromUtf8("Verificando atualizações...."));
    // Paints the new status and the hidden X now, before the worker is prepared.
    repaint();

    // The worker gets its own copy of the choices, so later clicks in the window do not change an
    // update under way.
    TThreadConnection::Parametros p;
    p.config = config;
    p.canal = CanalAtualizacao;
    p.versao = VersaoAtualizacao;
    p.pasta = PastaPrograma;
    p.nomeBase = NomeDoExecutavel;
    // A path already set in Programa7z takes precedence over the search.
    p.programa7z = Programa7z.empty() ? Localizar7z(PastaPrograma) : Programa7z;
    worker_.reset();
    worker_ = std::make_unique<TThreadConnection>(std::move(p), ctx_.logs);
    auto *w = worker_.get();
    // Queued delivery runs each handler from the interface thread's event loop, where widgets may
    // be touched, and does not make the worker wait for it.
    const auto fila = Qt::QueuedConnection;
    connect(
        w, &TThreadConnection::Status, this, [this](const QString &s) { SB->showMessage(s); }, fila);
    connect(w, &TThreadConnection::TransferenciaIniciada, this, &TFrmUpdater::aoIniciarTransferencia, fila);
    connect(w, &TThreadConnection::TransferenciaProgresso, this, &TFrmUpdater::aoProgresso, fila);
    connect(w, &TThreadConnection::TransferenciaConcluida, this, &TFrmUpdater::aoConcluirTransferencia, fila);
    connect(w, &TThreadConnection::LimparTela, this, &TFrmUpdater::aoLimparTela, fila);
    connect(w, &TThreadConnection::ErroConexao, this, &TFrmUpdater::aoErro, fila);
    connect(w, &TThreadConnection::ErroAtualizacao, this, &TFrmUpdater::aoErro, fila);
    connect(w, &TThreadConnection::Atualizado, this, &TFrmUpdater::aoAtualizado, fila);
    w->start(QThread::LowestPriority);
}

void TFrmUpdater::aoIniciarTransferencia(const QString &arquivo, qint64 tamanho) {
    ArqAtualFTP = arquivo;
    // The bar counts in KB, which keeps large byte counts within its int range. A file under 1024
    // bytes would give 0, so the maximum is raised to 1 to avoid the busy indicator.
    ProgressBar1->setRange(0, static_cast<int>(std::max<qint64>(1, tamanho / 1024)));
    ProgressBar1->setValue(0);
}

void TFrmUpdater::aoProgresso(qint64 feitos, qint64 tamanho) {
    const qint64 total = tamanho / 1024;
    // Files under 1 KB show no progress, which also avoids dividing by zero.
    if (total == 0)
        return;
    // Capped at the total so the percentage cannot pass 100. With 768000 of 1536000 bytes, kb is
    // 750 and total 1500, giving 50%.
    const qint64 kb = std::min(feitos / 1024, total);
    Label1->setText(QString::number(kb * 100 / total) + "%");
    lbKbTrans->setText(QString("%1 KB de %2 KB").arg(milhares(kb), milhares(total)));
    ProgressBar1->setValue(static_cast<int>(kb));
    emit ProgressoExibido(lbKbTrans->text(), Label1->text());
}

void TFrmUpdater::aoConcluirTransferencia() {
    // Empties the bar, ready for the next file.
    ProgressBar1->setValue(0);
}

void TFrmUpdater::aoLimparTela() {
    SB->clearMessage();
    lbKbTrans->setText(kBytes);
    Label1->setText(kPorcentagem);
    repaint();
}

void TFrmUpdater::aoErro(const QString &texto) {
    ExibeDialogo(ctx_, texto.toStdString(), kTitulo, tdtErro);
    // The update is over, so the window may be closed again and the download retried.
    Image2->show();
}

void TFrmUpdater::aoAtualizado(bool reiniciar) {
    // Kept before the program restarts: a release older than or equal to these is refused from now on.
    if (worker_ && !worker_->VersaoRaizInstalada.empty())
        ctx_.settings.Gravar("Atualizacao", "VersaoInstalada", worker_->VersaoRaizInstalada);
    if (worker_ && !worker_->VersaoFerramentasInstalada.empty())
        ctx_.settings.Gravar("Atualizacao", "VersaoFerramentas", worker_->VersaoFerramentasInstalada);
    if (reiniciar) {
        ExibeDialogo(ctx_, "Sistema atualizado com sucesso, e irá reiniciar.", kTitulo, tdtInfo);
        Image2->show();
        std::string programa = platform::os::JuntarCaminho(PastaPrograma, NomeDoExecutavel);
        // Prefers the program in the updated folder; if it is absent or not executable there, the
        // path of the running program is used instead.
        if (::access(programa.c_str(), X_OK) != 0)
            programa = QCoreApplication::applicationFilePath().toStdString();
        // An empty Reiniciar skips the restart, and the window stays open with its X back.
        if (Reiniciar)
            Reiniciar(programa);
        return;
    }
    ExibeDialogo(ctx_, "Sistema atualizado com sucesso!", kTitulo, tdtInfo);
    Image2->show();
}

} // namespace zv::app
