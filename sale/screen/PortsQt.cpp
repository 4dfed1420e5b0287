/*
 * Implements the sale's ports with Qt and the program's context, from pauses and message boxes to
 * report printing and the companion process. PortasPrograma builds the whole set; the parent
 * window and the session are given to the ports separately, through their setters. Windows of
 * other subsystems are reached through registered functions, and an empty entry is tested before
 * each call. The password and login windows answer through flags in the context, which are cleared
 * before the window opens and read after it closes.
 */
#include "sale/screen/PortsQt.h"

#include "app/Contexto.h"
#include "app/DANFCe.h"
#include "app/PortaJanelasCaixa.h"
#include "app/PortaJanelasConsulta.h"
#include "app/PortaJanelasDocumentos.h"
#include "app/UtilitariosTela.h"
#include "app/frmDialog.h"
#include "app/frmMsg_Operador.h"
#include "app/frmPrincipal.h"
#include "app/frmsenha.h"
#include "sale/screen/PortaTEFPrincipal.h"

#include "platform/os/Paths.h"
#include "platform/report/ImpressaoOuPdf.h"
#include "platform/report/Report.h"
#include "platform/ui/PlataformaUi.h"
#include "sale/StatusFiscalNFCe.h"
#include "sale/StatusFiscalSAT.h"
#include "sale/screen/JanelasConsultaQt.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <filesystem>
#include <stdexcept>

namespace zv::sale {

void QtPauser::Pausar(int ms) {
    // Zero or a negative time returns at once, without running any events.
    if (ms <= 0)
        return;
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    // User input is held back, not lost: Qt delivers it when a later loop accepts it. Timers and
    // repaints still run here, so other code can execute during the pause.
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

bool AppDialogs::ExibeDialogo(const std::string &texto, const std::string &titulo, app::TfrmDialogTipo tipo,
                              bool forcar, int espera) {
    return app::ExibeDialogo(ctx_, texto, titulo, tipo, forcar, espera);
}

bool AppDialogs::CaixaEntrada(const std::string &titulo, const std::string &rotulo, std::string &valor) {
    return app::CaixaEntradaMascara(titulo, rotulo, "", false, valor, pai_);
}

bool AppDialogs::CaixaMensagem(const std::string &texto, const std::string &titulo,
                               platform::ui::InfoDialogo::Tipo tipo, bool simNao) {
    return platform::ui::CaixaMensagem(pai_, texto, titulo, tipo, simNao);
}

bool AppWindows::SenhaSupervisor() {
    // Cleared first so that an earlier authorization cannot answer for this one; a window closed
    // without a password leaves it false. The flag stays set after a success, and Sangria reads
    // it.
    ctx_.modulo.SupervisorAutorizado = false;
    app::TfrmSenha_Supervisor janela(ctx_, pai_);
    janela.exec();
    return ctx_.modulo.SupervisorAutorizado;
}

bool AppWindows::Login() {
    // Cleared for the same reason as in SenhaSupervisor: only this login may make the answer true.
    ctx_.principal.LoginOk = false;
    std::unique_ptr<app::Tfrmsenha> janela;
    if (ctx_.principal.hab_touch)
        janela = std::make_unique<app::Tfrmsenha_touch>(ctx_, pai_);
    else
        janela = std::make_unique<app::Tfrmsenha>(ctx_, pai_);
    janela->exec();
    return ctx_.principal.LoginOk;
}

// The till's windows come from the program's registration (none: nothing opens).
void AppWindows::Sangria() {
    // The supervisor's code goes along only while the authorization flag still stands; otherwise
    // the window gets an empty optional, not a stale code.
    const auto &m = ctx_.modulo;
    if (const auto &abrir = app::JanelasCaixaRegistradas().Sangria)
        abrir(ctx_, pai_, m.SupervisorAutorizado ? std::optional<int>(m.CodSupervisor) : std::nullopt);
}

void AppWindows::Suprimento() {
    if (const auto &abrir = app::JanelasCaixaRegistradas().Suprimento)
        abrir(ctx_, pai_);
}

void AppWindows::AberturaCaixa() {
    if (const auto &abrir = app::JanelasCaixaRegistradas().Abertura)
        abrir(ctx_, pai_);
}

void AppWindows::Fechamento(bool bFecharCaixa) {
    // The closing window gets two callbacks into this object, to ask for the supervisor's password
    // and to reach the fiscal menu. They capture this, so the object must outlive their use.
    if (const auto &abrir = app::JanelasCaixaRegistradas().Fechamento)
        abrir(
            ctx_, pai_, bFecharCaixa, [this] { return SenhaSupervisor(); }, [this] { MenuFiscal(); });
}

// This till has no fiscal printer's menu: F8 says so where the operator looks, the display line of the
// sale screen, or a message over a window opened on it.
void AppWindows::MenuFiscal() {
    static constexpr const char *kIndisponivel = "MENU FISCAL INDISPONÍVEL NESTE CAIXA";
    // activeWindow() is null while no window of the program is active, so pai_ is tested first:
    // otherwise a missing parent would match it as equal.
    if (sessao_ && pai_ && QApplication::activeWindow() == pai_.data())
        sessao_->Imprime_display(kIndisponivel, Cor::Amarelo);
    else
        app::AvisaMenuFiscalIndisponivel(ctx_);
}

void AppWindows::AlertaContingencia(const std::string &texto) {
    // The main window's label; the sale screen does not know the main window's type.
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (auto *rotulo = janela->findChild<QLabel *>(QStringLiteral("lblAlertaContingencia"))) {
            rotulo->setText(QString::fromStdString(texto));
            rotulo->show();
            // The first label found ends the search; labels of the same name in other windows stay
            // unchanged.
            return;
        }
}

// Looks for an operator message window that already exists and never creates one; without it the
// call does nothing. An empty text hides the window.
void AppWindows::MensagemOperador(const std::string &texto) {
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (auto *msg = qobject_cast<app::TfrmMsg_Operador *>(janela)) {
            if (texto.empty()) {
                msg->hide();
                return;
            }
            msg->lb_msg->setText(QString::fromStdString(texto));
            msg->show();
            // Paints at once instead of waiting for the event loop, so the text shows even when
            // the caller goes straight on to work that blocks.
            msg->repaint();
            return;
        }
}

void AppWindows::EncerrarPrograma() {
    // Every running loop ends, the sale screen's modal one included.
    QCoreApplication::exit(0);
}

namespace {

// What each report documents, done whatever becomes of its printing: the operator is told it stands.
struct RelatorioFeito {
    const char *modelo;
    const char *feito;
};
constexpr RelatorioFeito kRelatoriosFeitos[] = {
    {"ImpCancelamento.fr3", "Cancelamento registrado"},
    {"delivery.fr3", "Venda registrada"},
};

// The file name must match exactly. Any other report gets an empty text, and its messages then
// leave out the opening statement.
std::string feitoDo(const std::string &modelo) {
    for (const auto &r : kRelatoriosFeitos)
        if (modelo == r.modelo)
            return r.feito;
    return {};
}

} // namespace

// Loads the model from the Report folder beside the program, fills in its variables and prints it
// or keeps a PDF. A standard exception raised on the way is logged and shown rather than passed
// on, so a failed print does not stop the sale step that asked for it. For "delivery.fr3" the
// error message starts with "Venda registrada, mas o comprovante não foi impresso: ".
void AppWindows::ImprimirRelatorio(const std::string &modelo, const Variaveis &variaveis) {
    const std::string arquivo = platform::os::JuntarCaminho(
        platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "Report"), modelo);
    const std::string feito = feitoDo(modelo);
    try {
        platform::report::Report relatorio;
        relatorio.loadFromFile(QString::fromStdString(arquivo));
        // The variables are set after the load and before prepare(), which builds the pages from
        // them.
        for (const auto &[nome, valor] : variaveis)
            relatorio.setVariable(QString::fromStdString(nome), QString::fromStdString(valor));
        if (!relatorio.prepare())
            return;
        // Without a printer the report is kept as a PDF, and the operator told where.
        const QString pdf =
            platform::report::printOrPdf(relatorio, {}, QString::fromStdString(app::PastaPDF()),
                                         QFileInfo(QString::fromStdString(modelo)).completeBaseName());
        // A path comes back only when a PDF was written. For "delivery.fr3" the base name is
        // "delivery", and the message opens with "Venda registrada." on its own line.
        if (!pdf.isEmpty()) {
            ctx_.logs.Log(modelo + " gravado em " + pdf.toStdString());
            platform::ui::CaixaMensagem(pai_,
                                        (feito.empty() ? std::string() : feito + ".\n") +
                                            "Sem impressora: o relatório foi gravado em PDF:\n" +
                                            pdf.toStdString(),
                                        "Zorvana", platform::ui::InfoDialogo::Tipo::Info);
        }
    } catch (const std::exception &e) {
        ctx_.logs.Log("Erro ao imprimir " + modelo + ": " + e.what());
        platform::ui::CaixaMensagem(pai_,
                                    feito.empty()
                                        ? std::string(e.what())
                                        : feito + ", mas o comprovante não foi impresso: " + e.what(),
                                    "Atenção", platform::ui::InfoDialogo::Tipo::Erro);
    }
}

// The lookups come from the program's registration (none: nothing opens).
void AppWindows::TrocaMercadoria(const TrocaCupom &troca) {
    // The exchange works on the sale's session, so it needs both the registered window and a
    // session; lacking either, only the log says so.
    if (const auto &abrir = JanelaTrocaRegistrada(); abrir && sessao_)
        abrir(*sessao_, troca);
    else
        ctx_.logs.Log("Janela de troca de mercadoria indisponível");
}

void AppWindows::ConsultaPreco() {
    if (const auto &abrir = app::JanelasConsultaRegistradas().ConsultaPreco)
        abrir(ctx_, pai_, ganchos);
}

void AppWindows::ConsultaClientes() {
    if (const auto &abrir = app::JanelasConsultaRegistradas().ConsultaClientes)
        abrir(ctx_, pai_, ganchos);
}

void AppWindows::LocalizaCliente(app::ConsumidorDocumento &consumidor) {
    const auto &abrir = app::JanelasConsultaRegistradas().LocalizaCliente;
    // With no lookup registered the caller's customer stays untouched.
    if (!abrir)
        return;
    // The window starts from the current customer, and what it returns replaces that customer
    // whole.
    consumidor = abrir(ctx_, pai_, consumidor);
}

// A document window the program did not register says so instead of doing nothing.
namespace {
// The pointer to member picks one entry of the registration table, so the four document methods
// share the same test and the same message. ListaVendas, for instance, passes the address of the
// table's ListaVendas member.
void AbrirDocumentos(app::TContexto &ctx, QWidget *pai,
                     std::function<void(app::TContexto &, QWidget *)> app::JanelasDocumentos::*janela) {
    if (const auto &abrir = app::JanelasDocumentosRegistradas().*janela)
        abrir(ctx, pai);
    else
        app::ExibeDialogo(ctx, "Janela indisponível neste programa.", "Zorvana", app::tdtInfo);
}
} // namespace

void AppWindows::GerenciadorNFCe() {
    AbrirDocumentos(ctx_, pai_, &app::JanelasDocumentos::GerenciadorNFCe);
}

void AppWindows::ListaComprovantes() {
    AbrirDocumentos(ctx_, pai_, &app::JanelasDocumentos::ListaComprovantes);
}

void AppWindows::ListaVendas() {
    AbrirDocumentos(ctx_, pai_, &app::JanelasDocumentos::ListaVendas);
}

void AppWindows::MeiosPagamento() {
    AbrirDocumentos(ctx_, pai_, &app::JanelasDocumentos::MeiosPagamento);
}

bool AppProcessControl::IniciarModulo(const std::string &programa) {
    std::error_code erro;
    // weakly_canonical also accepts a path whose last parts do not exist. On an error the path is
    // kept as given, so programa_ is set either way.
    const auto canonico = std::filesystem::weakly_canonical(programa, erro);
    programa_ = erro ? programa : canonico.string();
    // A module already running counts as started, so a second call opens no second copy.
    if (ModuloEmExecucao())
        return true;
    // A receipt-only instance tells the order program so.
    if (ctx_.principal.InstanciaFiscal != 1)
        return ctx_.processos.Iniciar(programa, {"-nf"});
    return ctx_.processos.Iniciar(programa);
}

bool AppProcessControl::ModuloEmExecucao() const {
    if (programa_.empty())
        return false;
    // Only the processes in this program's own list are compared, by exact path; a copy started
    // elsewhere does not count. Before the first IniciarModulo the path is empty and the answer is
    // false.
    for (const auto &p : ctx_.processos.Ativos())
        if (p.programa == programa_)
            return true;
    return false;
}

// The path is kept after the end, so ModuloEmExecucao can still be asked about the module.
void AppProcessControl::EncerrarModulo() {
    if (!programa_.empty())
        ctx_.processos.EncerraProcesso(programa_);
}

void AppInputLock::Bloquear(bool bloquear) {
    platform::ui::PlataformaUi::Instancia().BloquearEntrada(bloquear);
}

// Most of these ports keep a reference to the context, so it must outlive the returned set.
SalePorts PortasPrograma(app::TContexto &contexto) {
    SalePorts p;
    p.pausa = std::make_unique<QtPauser>();
    p.relogio = std::make_unique<SystemClock>();
    p.dialogos = std::make_unique<AppDialogs>(contexto);
    p.janelas = std::make_unique<AppWindows>(contexto);
    p.processos = std::make_unique<AppProcessControl>(contexto);
    p.bloqueio = std::make_unique<AppInputLock>();
    p.fiscal = std::make_unique<StatusFiscalNFCe>(contexto);
    p.janelasVenda = std::make_unique<AppJanelasVenda>(contexto);
    // The SAT status takes over the NFC-e status built above and holds it inside, so that one has
    // to be created first; in the other order SAT would receive an empty pointer.
    p.fiscal = std::make_unique<StatusFiscalSAT>(contexto, std::move(p.fiscal));
    // The main window is looked up at each call, not now, so the ports can be built before it
    // exists; until then the TEF port sees null.
    p.tef = std::make_unique<PortaTEFPrincipal>([&contexto]() -> app::TTEFPrincipal * {
        return contexto.frmPrincipal ? &contexto.frmPrincipal->TEF() : nullptr;
    });
    return p;
}

} // namespace zv::sale
