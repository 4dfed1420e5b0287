/*
 * Runs the till's main menu, its start-up and the path from there into the sale screen. The
 * constructor builds the widgets, the card sale record and the timers; the rest waits in FormShow,
 * which runs once the window is painted or after half a second. FormShow prepares the import, the
 * schema and the warnings, and may go on to CarregaSistemaVenda, which handles the login and the
 * till's opening before abrirTelaVenda. State is shared through ctx_, and a finished closing
 * queues FormShow again. Timers can fire inside the nested loops of modal windows, which is why
 * importando_ guards the import.
 */
#include "app/frmPrincipal.h"

#include "app/Atualizador.h"
#include "app/Contexto.h"
#include "app/FrmUpdater.h"
#include "app/Frm_Baixa.h"
#include "app/ImportacaoWeb.h"
#include "app/JanelasProvisorias.h"
#include "app/PortaJanelasDocumentos.h"
#include "app/Sequencias.h"
#include "app/TEFPrincipal.h"
#include "app/TelaVenda.h"
#include "app/UtilitariosTela.h"
#include "app/frmDialog.h"
#include "app/frmsenha.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"
#include "tef/Venda.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zv::app {

namespace ui = platform::ui;
using platform::db::Query;
using tef::TStatusVenda;

namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// of accented letters can be where char is signed.
std::string minusculo(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Until the window is shown again: a modal screen that is a plain widget rather than a dialog.
void exibirModal(QWidget *tela) {
    // A dialog brings its own modal loop, so the one built below is for plain widgets.
    if (auto *dialogo = qobject_cast<QDialog *>(tela)) {
        dialogo->exec();
        return;
    }
    // The screen may have a parent, and modality works on windows only, so it is turned into one
    // first. Changing the flag hides a visible widget, hence the place before show().
    tela->setWindowFlag(Qt::Window, true);
    tela->setWindowModality(Qt::ApplicationModal);
    QEventLoop laco;
    struct Vigia : QObject {
        QEventLoop &laco;
        explicit Vigia(QEventLoop &l) : laco(l) {}
        bool eventFilter(QObject *, QEvent *e) override {
            // Hiding is what ends the modal state, as closing a plain widget also hides it. The
            // filter returns false so the screen still receives the event.
            if (e->type() == QEvent::Hide)
                laco.quit();
            return false;
        }
    } vigia(laco);
    tela->installEventFilter(&vigia);
    QObject::connect(tela, &QObject::destroyed, &laco, &QEventLoop::quit);
    tela->show();
    // If the screen was already hidden during show(), the quit() came before the loop and had no
    // effect; entering exec() then would wait for a hide that has already happened.
    if (tela->isVisible())
        laco.exec();
    QPointer<QWidget> ainda(tela);
    if (ainda)
        ainda->removeEventFilter(&vigia);
}

// A screen without a label of that name is left as it is, so the sale screens a factory supplies
// need not have them all.
void rotulo(QWidget *tela, const char *nome, const std::string &texto) {
    if (auto *l = tela->findChild<QLabel *>(nome))
        l->setText(QString::fromStdString(texto));
}

} // namespace

// tmrModulo and tmrzorvana_sync start here and run for the window's whole life; tmrWeb is only
// configured, because the import it drives is created later, in FormShow.
TfrmPrincipal::TfrmPrincipal(TContexto &contexto, QWidget *pai) : QWidget(pai), ctx_(contexto) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName("frmPrincipal");
    setWindowTitle("Zorvana - PDV NFC-e");
    setWindowFlag(Qt::FramelessWindowHint, true);
    montarTela();
    ctx_.frmPrincipal = this;

    tmrWeb.setObjectName("tmrWeb");
    tmrWeb.setInterval(500);
    connect(&tmrWeb, &QTimer::timeout, this, &TfrmPrincipal::tmrWebTimer);
    tmrModulo.setObjectName("tmrModulo");
    tmrModulo.setInterval(500);
    connect(&tmrModulo, &QTimer::timeout, this, &TfrmPrincipal::tmrModuloTimer);
    tmrModulo.start();
    tmrzorvana_sync.setObjectName("tmrzorvana_sync");
    tmrzorvana_sync.setInterval(1000);
    connect(&tmrzorvana_sync, &QTimer::timeout, this, &TfrmPrincipal::tmrzorvana_syncTimer);
    tmrzorvana_sync.start();

    // 1. The card sale record.
    FVenda = std::make_unique<tef::TVenda>(platform::os::PastaDoPrograma() + "venda.ini");
    // TTEFPrincipal is handed a reference to the sale record, so FVenda has to be created before
    // it.
    tef_ = std::make_unique<TTEFPrincipal>(ctx_, *FVenda, this);
    // 4. The companion program, unless it already runs; it takes the database switch along.
    if (ctx_.linha.firebird)
        iniciarCompanheiro("ZorvanaEC", {"-firebird"});
    else
        iniciarCompanheiro("ZorvanaEC", {});
    // 5. Top-left corner.
    move(0, 0);
}

// The registration in ctx_ is cleared only if it still points here, so a window registered later
// is not wiped out by the end of this one.
TfrmPrincipal::~TfrmPrincipal() {
    std::string resultado;
    ctx_.ECF.FechaPortaECF(MarcaECF(ctx_), resultado);
    if (ctx_.frmPrincipal == this)
        ctx_.frmPrincipal = nullptr;
}

void TfrmPrincipal::montarTela() {
    setStyleSheet("#frmPrincipal { background-color: #1d3557; }"
                  "QPushButton[barra=\"true\"] { background-color: #f1faee; color: #1d3557; font-size: 13px;"
                  "  font-weight: bold; border: 2px solid #a8dadc; border-radius: 6px; padding: 8px 6px;"
                  "  min-height: 48px; }"
                  "QPushButton[barra=\"true\"]:focus { border: 3px solid #e63946; }"
                  "#Panel1 { color: #f1faee; font-size: 30px; font-weight: bold; }"
                  "#lblAlertaContingencia { color: #800000; background-color: #fdecea; font-size: 22px;"
                  "  font-weight: bold; padding: 6px; }"
                  "#lbl_versao { color: #a8dadc; font-size: 13px; }");
    // Takes the member pointer by reference and fills it in. The "barra" property is what the
    // style sheet's selector looks for; a button without it would not get the bar's look.
    auto botao = [this](QPushButton *&b, const char *nome, const char *texto) {
        b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(nome);
        b->setProperty("barra", true);
        b->setFocusPolicy(Qt::StrongFocus);
    };
    botao(Vendas, "Vendas", "Vendas");
    botao(Config, "Config", "NFC-e Vendas");
    botao(btnRel, "btnRel", "Relatórios");
    botao(btnAtualizador, "btnAtualizador", "Atualização");
    botao(btnbackup, "btnbackup", "Backup");
    botao(btn_baixa, "btn_baixa", "Baixa de Estoque");
    botao(btnSair, "btnSair", "Sair");
    connect(Vendas, &QPushButton::clicked, this, &TfrmPrincipal::VendasClick);
    connect(Config, &QPushButton::clicked, this, &TfrmPrincipal::ConfigClick);
    connect(btnRel, &QPushButton::clicked, this, &TfrmPrincipal::btnRelClick);
    connect(btnAtualizador, &QPushButton::clicked, this, &TfrmPrincipal::btnAtualizadorClick);
    connect(btnbackup, &QPushButton::clicked, this, &TfrmPrincipal::btnbackupClick);
    connect(btn_baixa, &QPushButton::clicked, this, &TfrmPrincipal::btn_baixaClick);
    // Sair goes through close(), so it meets the same confirmation in closeEvent as Esc does.
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);

    auto *barra = new QHBoxLayout;
    barra->setSpacing(8);
    // The buttons share the width, so the bar fits a 1024-pixel till screen.
    for (auto *b : {Vendas, Config, btnRel, btnAtualizador, btnbackup, btn_baixa, btnSair})
        barra->addWidget(b, 1);

    Panel1 = new QLabel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setWordWrap(true);
    lblAlertaContingencia = new QLabel(this);
    lblAlertaContingencia->setObjectName("lblAlertaContingencia");
    lblAlertaContingencia->setAlignment(Qt::AlignCenter);
    lblAlertaContingencia->setWordWrap(true);
    // Stays hidden until alertaContingencia finds something to report.
    lblAlertaContingencia->hide();
    lbl_versao = new QLabel(QStringLiteral("Versão Atual: %1 ").arg(QLatin1String(kVersaoPrograma)), this);
    lbl_versao->setObjectName("lbl_versao");
    lbl_versao->setAlignment(Qt::AlignRight | Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    layout->addLayout(barra);
    layout->addStretch(2);
    layout->addWidget(Panel1);
    layout->addStretch(1);
    layout->addWidget(lblAlertaContingencia);
    layout->addStretch(2);
    layout->addWidget(lbl_versao);
    setTabOrder(Vendas, Config);
}

// Does nothing when the file is missing or not executable, or when a copy is already running. That
// makes it cheap to call repeatedly, as tmrzorvana_syncTimer does each second.
void TfrmPrincipal::iniciarCompanheiro(const char *nome, const std::vector<std::string> &argumentos) {
    // A companion that cannot be started is not reported: the timers try again.
    const std::string programa = platform::os::PastaDoPrograma() + nome;
    // The copy started here is known by its id; a script's process shows its interpreter as the
    // executable, so the search by name alone would start another copy at every tick.
    if (::access(programa.c_str(), X_OK) != 0 || ctx_.processos.EmExecucao(programa) ||
        ProcessoEmExecucao(programa))
        return;
    if (!ctx_.processos.Iniciar(programa, argumentos))
        ctx_.logs.Log(std::string("Não foi possível iniciar ") + nome);
}

TStatusVenda TfrmPrincipal::StatusVenda() const {
    return FVenda->Status;
}

// An unchanged status costs no write. stsLivre changes the record in memory without calling
// Gravar; other statuses are saved at once. If saving fails, the error is logged and the new
// status still holds in memory.
void TfrmPrincipal::setStatusVenda(TStatusVenda status) {
    if (status == FVenda->Status)
        return;
    FVenda->Status = status;
    if (status != TStatusVenda::stsLivre) {
        try {
            FVenda->Gravar();
        } catch (const std::exception &e) {
            ctx_.logs.Log(e.what());
        }
    }
}

void TfrmPrincipal::showEvent(QShowEvent *evento) {
    QWidget::showEvent(evento);
    // Later showings stop here, so the geometry and the start-up sequence are handled once per
    // window.
    if (exibida_)
        return;
    exibida_ = true;
    // Maximised over the screen before it is mapped (also where no window manager does it), so the
    // windows opened next stay on top of it.
    if (auto *tela = screen())
        setGeometry(tela->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    // The rest of the start-up runs once the window is drawn, so its questions sit over it and the window
    // does not wait for the start-up's reads; a window not drawn within half a second (never exposed)
    // runs it all the same.
    formShowPendente_ = true;
    // This is the fallback; paintEvent normally gets there first. Both end in
    // executarFormShowPendente, where formShowPendente_ lets just the first one through.
    QTimer::singleShot(500, this, &TfrmPrincipal::executarFormShowPendente);
}

void TfrmPrincipal::paintEvent(QPaintEvent *evento) {
    QWidget::paintEvent(evento);
    // Exibida is emitted on the first paint only. The start-up is queued rather than called, since
    // it can open modal windows and those must not run their event loops in the middle of a paint.
    if (!pintada_) {
        pintada_ = true;
        emit Exibida();
        QTimer::singleShot(0, this, &TfrmPrincipal::executarFormShowPendente);
    }
}

void TfrmPrincipal::executarFormShowPendente() {
    if (!formShowPendente_)
        return;
    // Cleared before the call, because FormShow can run nested event loops in which the second
    // timer fires.
    formShowPendente_ = false;
    FormShow();
}

// Runs at the first showing and again after each finished closing, so its steps have to bear
// repetition. With CaixaAutoLogin at 0 it continues straight to the login; otherwise the operator
// starts from the Vendas button.
void TfrmPrincipal::FormShow() {
    // The back office's connection the start left for after the window's first showing.
    if (ctx_.frmmodulo)
        ctx_.frmmodulo->ConectarServidorAdiado();
    // 1.
    setStatusVenda(TStatusVenda::stsLivre);
    // 2. The back-office import.
    if (ctx_.modulo.WebAtivo && ctx_.frmmodulo) {
        // The login comes back after a closing and runs this again: an import under way keeps its object.
        if (!importacao_) {
            // The import works on the module's local connection and keeps its own state, so the
            // object is created once and reused by later runs.
            importacao_ = std::make_unique<TImportacaoWeb>(ctx_.frmmodulo->Local(), ctx_.logs,
                                                           platform::os::PastaDoPrograma());
            // A long file lets the screens answer between its batches.
            importacao_->AoGravarLote = [] { QCoreApplication::processEvents(); };
            importacao_->Processos = &ctx_.processos;
        }
        // During an import the timer is left alone: tmrWebTimer restarts it when the import ends,
        // if there is more to do.
        if (!importando_)
            tmrWeb.start();
    }
    // 3. (maximised when first shown)
    // 5. before 4.: the schema touch-ups need no operator; the warning may hold the operator 10 s.
    if (!ctx_.linha.firebird)
        ajustesSqlServer();
    // 6.
    Panel1->setText(ctx_.principal.InstanciaFiscal == 1
                        ? "Aplicativo Emissor de NFC-e ( Frente de Caixa)"
                        : "Aplicativo Emissor de Comprovante ( Frente de Caixa)");
    // 4.
    alertaContingencia();
    Vendas->setFocus();
    // 7.
    if (ctx_.modulo.CaixaAutoLogin == 0)
        CarregaSistemaVenda();
}

// Counts the notes still waiting to be sent and the cancellations still pending. If the reading
// fails, the error is logged and the start-up goes on without a warning.
void TfrmPrincipal::alertaContingencia() {
    if (!ctx_.frmmodulo)
        return;
    long long contagem = 0, canceladas = 0;
    try {
        // Both counts in one transaction: each one of the embedded database costs synchronous page writes.
        platform::db::TransacaoUnidade leitura(ctx_.frmmodulo->Local());
        // Notes dated today or earlier, whatever their time of day; those of sales cancelled at the till
        // apart, as their cancellation at the authority follows their sending.
        Query q(ctx_.frmmodulo->Local(),
                "select count(*) as contagem from cupom where offline = 1 and data <= :data");
        // The limit is the last millisecond of today: at 09:00, a note stamped 18:00 today is
        // still counted, one stamped tomorrow is not.
        q.bind(":data", QDateTime(QDate::currentDate(), QTime(23, 59, 59, 999)));
        q.exec();
        if (q.next())
            contagem = q.inteiro("contagem");
        // The explicit null test is needed because in SQL null <> 'S' is not true, and rows with
        // no value in nfce_cancelada would drop out of the count.
        Query c(ctx_.frmmodulo->Local(),
                "select count(*) as contagem from cupom where cancelado = 1 and offline in (1, 3) and "
                "(nfce_cancelada is null or nfce_cancelada <> 'S') and data <= :data");
        c.bind(":data", QDateTime(QDate::currentDate(), QTime(23, 59, 59, 999)));
        c.exec();
        if (c.next())
            canceladas = c.inteiro("contagem");
        leitura.commit();
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao contar as notas em contingência: ") + e.what());
        return;
    }
    if (contagem <= 0 && canceladas <= 0)
        return;
    const std::string n = std::to_string(contagem);
    // With 0 waiting and 3 cancelled the text starts with a bare "Atenção!" and goes on with " 3
    // canceladas no caixa..."; with both above zero the two sentences follow each other.
    std::string texto =
        contagem > 0 ? "Atenção! " + n + " notas estão em contingencia e sem enviar!" : "Atenção!";
    if (canceladas > 0)
        texto +=
            " " + std::to_string(canceladas) + " canceladas no caixa com cancelamento pendente na SEFAZ.";
    lblAlertaContingencia->setText(QString::fromStdString(texto));
    lblAlertaContingencia->show();
    // 100 notes give the label alone; 101 also open the message, with its buttons held for 10
    // seconds. As it is not forced, ExibeDialogo only logs it while the order module is driving
    // the sale screen.
    if (contagem > 100)
        ExibeDialogo(ctx_, "ATENÇÃO! " + n + " notas estão em contingencia e sem enviar!", "Aviso", tdtInfo,
                     false, 10);
}

// The order counts: ajustesSqlServer runs the list from the top and gives up at the first failure,
// so a statement is reached only when those above it succeeded. The list is built once and the
// reference stays valid until the program ends.
const std::vector<const char *> &AjustesProtegidosSqlServer() {
    static const std::vector<const char *> protegidos = {
        "ALTER TABLE CUPOM_CHEQUES ADD CONSTRAINT FK_CUPOM_CHEQUES_CUPOM_COD_CUPOM FOREIGN KEY (COD_CUPOM) "
        "REFERENCES CUPOM (CODIGO) ON UPDATE NO ACTION ON DELETE NO ACTION",
        "ALTER TABLE CUPOM_CHEQUES ADD CONSTRAINT FK_CUPOM_CHEQUES_CLIENTE_CODCLIENTE FOREIGN KEY "
        "(CODCLIENTE) "
        "REFERENCES CLIENTE (CODIGO) ON UPDATE NO ACTION ON DELETE NO ACTION",
        "alter TABLE CUPOM_CONSUMIDOR add CONSTRAINT FK_CUPOM_CONSUMIDOR_CUPOM_CODIGO FOREIGN KEY (CODIGO) "
        "REFERENCES CUPOM (CODIGO) ON UPDATE NO ACTION ON DELETE NO ACTION",
        "alter TABLE CUPOM_CONSUMIDOR add CONSTRAINT FK_CUPOM_CONSUMIDOR_CLIENTE_COD_CLIENTE FOREIGN KEY "
        "(COD_CLIENTE) REFERENCES CLIENTE (CODIGO) ON UPDATE NO ACTION ON DELETE NO ACTION",
        "alter TABLE CUPOM_CREDIARIO add CONSTRAINT FK_CUPOM_CREDIARIO_CUPOM_COD_CUPOM FOREIGN KEY "
        "(COD_CUPOM) "
        "REFERENCES CUPOM (CODIGO) ON UPDATE NO ACTION ON DELETE NO ACTION",
        "ALTER TABLE CUPOM_CREDIARIO add CONSTRAINT FK_CUPOM_CREDIARIO_CLIENTE_COD_CLIENTE FOREIGN KEY "
        "(COD_CLIENTE) REFERENCES CLIENTE (CODIGO) ON UPDATE NO ACTION ON DELETE NO ACTION",
        "ALTER TABLE CUPOM_ITEM add CONSTRAINT FK_CUPOM_ITEM_CUPOM_COD_CUPOM FOREIGN KEY (COD_CUPOM) "
        "REFERENCES CUPOM (CODIGO) ON UPDATE NO ACTION ON DELETE NO ACTION",
        "ALTER TABLE NAO_FISCAL ALTER COLUMN codigo VARCHAR(50) NOT null",
    };
    return protegidos;
}

void TfrmPrincipal::ajustesSqlServer() {
    if (!ctx_.frmmodulo)
        return;
    auto &c = ctx_.frmmodulo->Local();
    // Once the first constraint exists the group stops at its first statement on every start.
    try {
        for (const char *sql : AjustesProtegidosSqlServer())
            c.Executar(sql);
    } catch (const std::exception &) {
    }
    // Unlike the group above, each of these has its own try, so a failure in one is logged and the
    // other still runs.
    for (const char *sql :
         {"ALTER TABLE CUPOM ALTER COLUMN data date NULL", "ALTER TABLE CUPOM ALTER COLUMN Hora time NULL"}) {
        try {
            c.Executar(sql);
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Erro ao ajustar a tabela CUPOM: ") + e.what());
        }
    }
}

// Leads from the menu to the sale screen: printer and drawer ports, login, till number, then the
// till's situation. A cancelled login, a till numbered 0, no data module or a database error ends
// it before the sale screen opens.
void TfrmPrincipal::CarregaSistemaVenda() {
    auto &p = ctx_.principal;
    auto &m = ctx_.modulo;
    // 1.
    p.VendaLiberada = true;
    // Reset before each login, so that a success from an earlier session does not count when the
    // operator gives up this time.
    p.LoginOk = false;
    // 2.
    if (ctx_.frmmodulo) {
        // One transaction covers the three port lookups, so they do not each pay for their own.
        platform::db::TransacaoUnidade leitura(ctx_.frmmodulo->Local());
        p.PortaImpressora =
            ctx_.frmmodulo->RetornaStringTabela("IMPRESSORA_PORTA", "PARAMETROS", "COD_CAIXA", m.CodCaixa);
        p.PortaImpressoraCozinha = ctx_.frmmodulo->RetornaStringTabela("IMPRESSORA_COZINHA_PORTA",
                                                                       "PARAMETROS", "COD_CAIXA", m.CodCaixa);
        p.PortaGaveta =
            ctx_.frmmodulo->RetornaStringTabela("GAVETA_PORTA", "PARAMETROS", "COD_CAIXA", m.CodCaixa);
        leitura.commit();
    }
    p.LinhasFinais = 5;
    p.ModoSenha = "001";
    // 3. Login.
    if (p.hab_touch) {
        Tfrmsenha_touch login(ctx_, this);
        login.exec();
    } else {
        Tfrmsenha login(ctx_, this);
        login.exec();
    }
    if (!p.LoginOk)
        return;
    // 4.
    if (m.CodCaixa == 0) {
        ui::CaixaMensagem(this, "Número do caixa nao definido, favor verificar", "Mensagem",
                          ui::InfoDialogo::Tipo::Info);
        return;
    }
    if (!ctx_.frmmodulo)
        return;
    auto &c = ctx_.frmmodulo->Local();
    try {
        // 5.
        p.DataMovimento = QDateTime::currentDateTime();
        {
            Query q(c, "select * from adm where codigo = :cod");
            q.bind(":cod", p.CodOperador).exec();
            // The till is taken as open unless the operator agrees to an opening below; that
            // answer alone turns this to false.
            p.CaixaAberto = true;
            if (q.next())
                p.DataOperador = q.value("DATA_USUARIO").toDateTime();
        }
        // 6. The store's row: a till closed by the last closing asks to be opened again.
        QDateTime fechamento;
        std::string situacao;
        {
            Query q(c, ctx_.frmmodulo->SqlConfigLoja());
            q.exec();
            if (q.next()) {
                p.DataAbertura = q.value("ABERTURA").toDateTime();
                fechamento = q.value("FECHAMENTO").toDateTime();
                situacao = q.texto("CAIXA_SITUACAO");
            }
        }
        const QDateTime agora = QDateTime::currentDateTime();
        // A closing never recorded counts as long past.
        if ((!fechamento.isValid() || agora > fechamento) && situacao == "FECHADO") {
            // On yes, the same instant goes to both tables and to ctx_.principal, so memory and
            // database agree. On no, VendaLiberada turns false and the sale screen is not opened.
            if (ui::CaixaMensagem(this, "C A I X A   F E C H A D O!\rDeseja realizar a sua abertura?",
                                  "Aviso", ui::InfoDialogo::Tipo::Pergunta, true)) {
                Query(c, "update config set ABERTURA = :data").bind(":data", agora).exec();
                Query(c, "update adm set data_usuario = :data ").bind(":data", agora).exec();
                p.DataOperador = agora;
                p.DataAbertura = agora;
                // The sale screen runs the till opening.
                p.CaixaAberto = false;
                p.VendaLiberada = true;
            } else {
                ui::CaixaMensagem(this, "As funções de venda serão bloqueadas!", "Atenção",
                                  ui::InfoDialogo::Tipo::Aviso);
                p.VendaLiberada = false;
            }
        }
    } catch (const std::exception &e) {
        ExibeDialogo(ctx_, std::string("Erro ao carregar o sistema de vendas: ") + e.what(), "Zorvana",
                     tdtErro);
        return;
    }
    // 7.
    if (p.VendaLiberada)
        abrirTelaVenda();
}

void TfrmPrincipal::abrirTelaVenda() {
    // A sale screen closed earlier stays until the next one is opened (its order module is ended
    // meanwhile by tmrModulo).
    if (ctx_.frmVenda)
        delete ctx_.frmVenda.data();
    auto &fabrica = FabricaTelaVendaRegistrada();
    // A registered factory supplies the real sale screen; without one the provisional screen takes
    // its place. A factory may also return null, and then nothing is opened.
    QWidget *tela = fabrica ? fabrica(ctx_, this) : new TTelaVendaProvisoria(this);
    if (!tela)
        return;
    // Published before it is shown, because ExibeDialogo and tmrModuloTimer consult ctx_.frmVenda
    // while the screen is up.
    ctx_.frmVenda = tela;
    rotulo(tela, "lb_numero_serie", ctx_.modulo.IdECF);
    rotulo(tela, "lb_ecf_caixa", "01");
    rotulo(tela, "lb_operador", ctx_.principal.NomeOperador.substr(0, 10));
    exibirModal(tela);
    activateWindow();
    // After a closing the login comes back, once this screen's call has returned.
    if (ctx_.principal.FechamentoConcluido) {
        // The flag is cleared before the call is queued, so one closing brings back one login.
        // Calling FormShow directly would nest a new sale session inside this one at each closing.
        ctx_.principal.FechamentoConcluido = false;
        QTimer::singleShot(0, this, [this] { FormShow(); });
    }
}

void TfrmPrincipal::tmrWebTimer() {
    // Stopping first makes the 500 ms count from the end of an import, not from its start.
    tmrWeb.stop();
    // The import runs the event loop between its batches: a tick from there waits for this one.
    if (importando_)
        return;
    importando_ = true;
    // Stays true if the import throws, so a failed round is logged and tried again at the next
    // tick. The timer is left stopped when the import returns false or there is no import object.
    bool continuar = true;
    try {
        continuar = importacao_ && importacao_->tmrWebTimer();
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro na importação do WEB: ") + e.what());
    }
    importando_ = false;
    if (continuar)
        tmrWeb.start();
}

// Ends the order module while a sale screen still exists but is hidden, which is its state between
// a closing and the next opening. A PrefixoSistema of "ABC" gives the process name "abc_module".
void TfrmPrincipal::tmrModuloTimer() {
    if (ctx_.modulo.ModuloAtivo && ctx_.frmVenda && !ctx_.frmVenda->isVisible())
        ctx_.processos.EncerraProcesso(minusculo(ctx_.modulo.PrefixoSistema + "_module"));
}

// Ticks every second, so a companion that has ended is started again about a second later; while
// it runs, the call returns early.
void TfrmPrincipal::tmrzorvana_syncTimer() {
    iniciarCompanheiro("zorvana_sync", {});
}

void TfrmPrincipal::VendasClick() {
    CarregaSistemaVenda();
}

void TfrmPrincipal::ConfigClick() {
    // The manager window comes from a registry filled elsewhere; an empty entry is a valid state
    // and leads to the message.
    if (const auto &abrir = JanelasDocumentosRegistradas().GerenciadorNFCe)
        abrir(ctx_, this);
    else
        ExibeDialogo(ctx_, "Gerenciador de NFC-e indisponível neste programa.", "NFC-e", tdtInfo);
}

void TfrmPrincipal::btnRelClick() {
    TfrmSenha_Supervisor senha(ctx_, this);
    senha.exec();
    // The dialog's return value is not used: the answer is read from ctx_.modulo, and without
    // authorisation the method ends silently.
    if (!ctx_.modulo.SupervisorAutorizado)
        return;
    if (const auto &abrir = JanelasDocumentosRegistradas().ListaVendas)
        abrir(ctx_, this);
    else
        ExibeDialogo(ctx_, "Relatórios indisponíveis neste programa.", "Relatórios", tdtInfo);
}

void TfrmPrincipal::btnAtualizadorClick() {
    TfrmSenha_Supervisor senha(ctx_, this);
    senha.exec();
    if (!ctx_.modulo.SupervisorAutorizado)
        return;
    TFrmUpdater janela(ctx_, this);
    janela.exec();
}

void TfrmPrincipal::btnbackupClick() {
    const std::string programa = platform::os::NormalizarCaminho("C:\\Zorvanatec\\Ferramentas\\ZorvBackup");
    // A missing program and one that fails to start end in the same message. The || order keeps
    // Iniciar from being tried on a file that cannot be executed.
    if (::access(programa.c_str(), X_OK) != 0 || !ctx_.processos.Iniciar(programa))
        ExibeDialogo(ctx_, "Solicitar ao Suporte o app de backup", "Zorvanatec", tdtInfo);
}

void TfrmPrincipal::btn_baixaClick() {
    if (!ctx_.frmmodulo)
        return;
    TFrm_Baixa janela(ctx_.frmmodulo->Local(), this);
    janela.exec();
}

// Esc, the Sair button and a close from the window system all pass here. While the order module
// drives a visible sale screen, ExibeDialogo answers the question with false unseen, so the close
// is refused.
void TfrmPrincipal::closeEvent(QCloseEvent *evento) {
    if (ExibeDialogo(ctx_, "Confirma o fechamento do Sistema?", "Zorvanatec", tdtPergunta))
        evento->accept();
    else
        evento->ignore();
}

void TfrmPrincipal::keyPressEvent(QKeyEvent *evento) {
    switch (evento->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Right:
        focusNextChild();
        return;
    case Qt::Key_Left:
        focusPreviousChild();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(evento);
}

// A file that does not exist is not in use. One that exists but cannot be opened for reading and
// writing counts as in use, whatever the reason, a lack of permission included.
bool TfrmPrincipal::IsFileInUse(const std::string &fName) {
    if (::access(fName.c_str(), F_OK) != 0)
        return false;
    // Linux has no share modes: a file is in use when it cannot be opened for reading and writing or
    // another process holds a lock on it.
    const int fd = ::open(fName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    // LOCK_NB makes this an immediate test: when another holder has the lock, flock fails instead
    // of waiting.
    const bool livre = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (livre) {
        // flock and fcntl locks are separate on Linux, so the second kind is asked about too. The
        // zeroed start and length cover the whole file, and F_GETLK sets l_type to F_UNLCK when no
        // other process's lock would block a write lock.
        struct flock trava {};
        trava.l_type = F_WRLCK;
        trava.l_whence = SEEK_SET;
        const bool semTravaPosix = ::fcntl(fd, F_GETLK, &trava) == 0 && trava.l_type == F_UNLCK;
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return !semTravaPosix;
    }
    ::close(fd);
    return true;
}

// Converts the whole text or gives 0: "12" gives 12, "+7" gives 7, while "12a", an empty text and
// a number too large for int give 0. A caller cannot tell these from a real "0".
int TfrmPrincipal::IsInteger(const std::string &s) {
    int valor = 0;
    const char *inicio = s.data();
    const char *fim = s.data() + s.size();
    // from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (inicio != fim && *inicio == '+')
        ++inicio;
    const auto r = std::from_chars(inicio, fim, valor);
    return r.ec == std::errc() && r.ptr == fim && inicio != fim ? valor : 0;
}

std::string TfrmPrincipal::codifica(const std::string &Tabela, int qtde_digitos) {
    // The qualified name is required: inside the class, plain codifica finds this two-argument
    // method and hides the namespace function.
    return zv::app::codifica(ctx_, Tabela, qtde_digitos);
}

} // namespace zv::app
