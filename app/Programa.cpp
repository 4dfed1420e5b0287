#include "app/Programa.h"

#include "app/Contexto.h"
#include "app/DANFCe.h"
#include "app/ExtratoSAT.h"
#include "app/Inicializacao.h"
#include "app/Instancia.h"
#include "app/LinhaComando.h"
#include "app/SinaisEncerramento.h"
#include "app/StatusNFCe.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "app/frmMsg_Operador.h"
#include "app/frmPrincipal.h"
#include "platform/os/Paths.h"
#include "platform/os/Processo.h"
#include "platform/ui/GuardaJanelas.h"
#include "platform/ui/PlataformaUi.h"
#include "printing/FscNFeDANFCEFR.h"
#include "printing/FscSATExtratoFortes.h"

#include "app/AplicacaoCaixa.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace zv::app {

namespace {

void escrever(const std::string &linha) {
    std::fputs(("zorvana: " + linha + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int ExecutarPrograma(int argc, char **argv, platform::ui::DriverDialogos *driver) {
    namespace os = platform::os;
    os::AjustarProcesso();
    std::string opcoes;
    for (int i = 1; i < argc; ++i)
        opcoes += std::string(i > 1 ? " " : "") + argv[i];
    os::CriarPasta(os::PastaDoPrograma() + "cfg");

    const auto linha = LinhaComando::Ler(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (linha.compara)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<AplicacaoCaixa>(argc, argv);

    TContexto contexto(linha);
    contexto.logs.Log("Programa iniciado. Parâmetros: " + opcoes);
    if (!linha.compara) {
        AjustaFormatoRegional();
        contexto.exibirErro = [&contexto](const std::string &texto, const std::string &titulo) {
            ExibeDialogo(contexto, texto, titulo, tdtErro);
        };
        static_cast<AplicacaoCaixa *>(app.get())->DefinirTratador([&contexto](const std::string &mensagem) {
            contexto.logs.Log("Erro não tratado: " + mensagem);
            ExibeDialogo(contexto, mensagem, "Erro", tdtErro);
        });
        platform::ui::PlataformaUi::Instancia().InstalarDriver(driver);
        platform::ui::GuardaJanelas::Instalar();
    }
    const int codigo = IniciarModulos(contexto);
    if (codigo >= 0)
        return codigo;

    // After the local database is attached, whose client brings handlers of its own.
    TSinaisEncerramento sinais([&contexto](int sinal) {
        contexto.logs.Log(std::string("Programa encerrado pelo sinal SIG") + sigabbrev_np(sinal));
        contexto.processos.EncerrarTodos();
    });

    TfrmPrincipal frmPrincipal(contexto);
    // Every NF-e communication step is shown in the status window.
    TfrmStatus frmStatus;
    // The wait window the sale screen's start shows while it checks and recovers the open coupon.
    TfrmMsg_Operador frmMsg_Operador;
    LigarStatusNFCe(*contexto.frmmodulo, &frmStatus);
    // The DANFC-e report of the data module's NF-e component.
    const auto FSCDANFENFCe = CriarFSCDANFENFCe();
    LigarFSCDANFENFCe(*contexto.frmmodulo, FSCDANFENFCe.get());
    // The SAT receipt of the data module's SAT component (it unlinks itself when it goes).
    const auto FscSATExtratoFortes = CriarFscSATExtratoFortes(contexto.settings);
    LigarFscSATExtratoFortes(*contexto.frmmodulo, FscSATExtratoFortes.get());
    struct Desligar {
        Tfrmmodulo &modulo;
        ~Desligar() {
            LigarFSCDANFENFCe(modulo, nullptr);
            LigarStatusNFCe(modulo, nullptr);
        }
    } desligar{*contexto.frmmodulo};
    TInstancia instancia;
    if (!instancia.Decidir(contexto))
        return 0;
    const QString titulo = QString::fromStdString(instancia.Titulo());
    QCoreApplication::setApplicationName(titulo);
    QGuiApplication::setApplicationDisplayName(titulo);
    frmPrincipal.setWindowTitle(titulo);
    contexto.logs.Log("Instância: " + instancia.Titulo());
    escrever(instancia.Titulo() + ", caixa " + contexto.modulo.IdECF);
    QObject::connect(&frmPrincipal, &TfrmPrincipal::Exibida, [&sinais] {
        escrever("janela principal exibida");
        sinais.Instalar();
    });

    frmPrincipal.show();
    const int saida = app->exec();
    // The open coupon stays in its recovery rows for the next start; the databases close with the
    // context.
    contexto.processos.EncerrarTodos();
    platform::ui::PlataformaUi::Instancia().InstalarDriver(nullptr);
    return saida;
}

} // namespace zv::app
