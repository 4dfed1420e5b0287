// How long a whole cash sale of 20 items takes at the sale screen, from the first key to
// "C A I X A    L I V R E": each item's barcode typed with Enter (the first opens the coupon), F3, Enter
// through the discount, the cash form and its amount (the total), and CONFIRMAR; the receipt document is
// written, the closing lines printed and the final records stored. The till is the demonstration one, on
// an embedded Firebird database: as the receipt-only instance, whose receipt printer writes to a file
// without the pause after each line (arg 1) or there is none (arg 0, the demonstration's setting), or as
// the NFC-e instance (arg 2), each sale's note issued (in contingency where the tax authority is out of
// reach), signed, checked against the official schemas and filed. The
// process's memory at the sale screen after the sales is reported with the times. The data root is laid out
// by a child process, as a till finds it made before its start: the demonstration's seeding (the key of its
// certificate made with OpenSSL, its rows) is no part of the sale's memory. Run without a filter, each case
// runs in a process of its own, as a till is: a case run after another in one process starts with the
// memory the allocator kept from the first's screens and databases after they were freed, and its peak
// (about 2 MiB higher) is no figure of a till.

#include "app/AtualizadorEsquema.h"
#include "app/Contexto.h"
#include "app/DadosDemonstracao.h"
#include "bench/MemoriaBench.h"
#include "bench/PastasBench.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/os/Paths.h"
#include "platform/os/Processo.h"
#include "platform/ui/PlataformaUi.h"
#include "printing/raw/Impressao.h"
#include "sale/ReceiptPrinter.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kItens = 20;
// The cases: the receipt-only till without a receipt printer (0), with one (kImpressora), and the NFC-e
// till issuing each sale's note (kNFCe).
constexpr int kImpressora = 1;
constexpr int kNFCe = 2;
constexpr const char *kSemear = "--semear-raiz";

// The demonstration till on the data root ZORVANA_HOME names: folders, schema and rows.
int semearRaiz(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    auto ctx = std::make_unique<zv::app::TContexto>(zv::app::LinhaComando::Ler({"-firebird", "/nf"}));
    auto conexao = zv::platform::db::FabricaConexoes(ctx->settings).AbrirLocal(true);
    zv::app::AtualizadorEsquema(*conexao).Atualizar();
    zv::app::DadosDemonstracao::Semear(*conexao);
    zv::app::DadosDemonstracao::CriarPastas();
    return 0;
}

// This program again, in the seeding role, on the same environment (data root and lock folder).
bool semearEmOutroProcesso() {
    char programa[] = "/proc/self/exe";
    char papel[32];
    std::strcpy(papel, kSemear);
    char *argv[] = {programa, papel, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, programa, nullptr, nullptr, argv, environ) != 0)
        return false;
    int estado = 0;
    return waitpid(pid, &estado, 0) == pid && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}
constexpr const char *kCaixaLivre = "             C A I X A    L I V R E";

// Every question answered "no", every message confirmed: nothing waits for a person.
struct SemOperador : zv::platform::ui::DriverDialogos {
    std::optional<bool> Responder(const zv::platform::ui::InfoDialogo &d) override {
        return d.tipo != zv::platform::ui::InfoDialogo::Tipo::Pergunta;
    }
};

void teclar(Qt::Key k) {
    QTest::keyClick(QApplication::focusWidget(), k);
}

void BM_VendaDinheiro20Itens(benchmark::State &state) {
    const std::string raiz = zv::bench::PastaTemporaria();
    setenv("ZORVANA_HOME", raiz.c_str(), 1);
    SemOperador semOperador;
    zv::platform::ui::PlataformaUi::Instancia().InstalarDriver(&semOperador);
    {
        const bool nfce = state.range(0) == kNFCe;
        auto ctx = std::make_unique<zv::app::TContexto>(zv::app::LinhaComando::Ler(
            nfce ? std::vector<std::string>{"-firebird"} : std::vector<std::string>{"-firebird", "/nf"}));
        ctx->settings.Gravar("BancoLocal", "GravacaoSincrona", "1");
        ctx->exibirErro = [](const std::string &, const std::string &) {};
        if (!semearEmOutroProcesso()) {
            state.SkipWithError("dados de demonstração");
            return;
        }
        if (nfce) // the official schemas the note is checked against, as the till's folder holds them
            std::filesystem::create_directory_symlink(std::string(ZV_RESOURCES_DIR) + "/Schemas",
                                                      zv::platform::os::PastaDoPrograma() + "Schemas");
        ctx->frmmodulo = std::make_unique<zv::app::Tfrmmodulo>(ctx->settings, ctx->logs, ctx->modulo,
                                                               ctx->principal, ctx->linha, ctx->exibirErro);
        if (!ctx->frmmodulo->DataModuleCreate()) {
            state.SkipWithError("módulo de dados");
            return;
        }
        auto &p = ctx->principal;
        p.InstanciaFiscal = nfce ? 1 : 0;
        p.CodOperador = 1;
        p.DataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
        if (state.range(0) == kImpressora) {
            p.TipoImpressora = zv::app::TImpressora::NaoFiscal;
            p.PortaImpressora = raiz + "/impressora.txt";
        }

        zv::sale::TfrmVenda frm(*ctx);
        if (state.range(0) == kImpressora) {
            auto &rotinas = dynamic_cast<zv::sale::ReceiptPrinterRaw &>(frm.sessao().impressora()).rotinas();
            rotinas.CriaImpressao();
            rotinas.Impressao->Pausa = nullptr;
        }
        frm.show();
        QApplication::setActiveWindow(&frm);
        (void)QTest::qWaitForWindowActive(&frm);

        std::vector<QString> gtins;
        for (int i = 1; i <= kItens; ++i)
            gtins.push_back(QString::fromStdString(
                zv::app::Gtin13("789100000" + std::string(i < 10 ? "00" : "0") + std::to_string(i))));
        int vendas = 0;
        for (auto _ : state) {
            frm.ed_barra->setFocus();
            for (const auto &gtin : gtins) {
                QTest::keyClicks(frm.ed_barra, gtin);
                teclar(Qt::Key_Return);
            }
            teclar(Qt::Key_F3);
            teclar(Qt::Key_Return); // discount field
            teclar(Qt::Key_Return); // form 1, cash
            teclar(Qt::Key_Return); // the amount: the total
            teclar(Qt::Key_Return); // CONFIRMAR
            if (frm.lb_produto->text().toStdString() != kCaixaLivre || frm.sessao().cupom.Aberto()) {
                state.SkipWithError(
                    ("venda não finalizada: " + frm.lb_produto->text()).toStdString().c_str());
                break;
            }
            ++vendas;
        }
        state.counters["vendas"] = vendas;
        if (nfce) {
            // Each sale with its note on disk (issued in contingency where the tax authority is out of
            // reach).
            int notas = 0;
            for (const auto &e : std::filesystem::recursive_directory_iterator(raiz))
                notas += e.path().filename().string().ends_with("-nfe.xml") ? 1 : 0;
            state.counters["notas"] = notas;
            if (notas < vendas)
                state.SkipWithError("venda sem NFC-e");
        }
        // At the sale screen, after the sales.
        zv::bench::RegistrarMemoria(state);
        frm.close();
    }
    zv::platform::ui::PlataformaUi::Instancia().InstalarDriver(nullptr);
    std::filesystem::remove_all(raiz);
}
constexpr int kCasos[] = {0, kImpressora, kNFCe};
void casos(benchmark::internal::Benchmark *b) {
    for (int caso : kCasos)
        b->Arg(caso);
}
BENCHMARK(BM_VendaDinheiro20Itens)
    ->Apply(casos)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// This program again for each case, with the arguments given and the case's filter; 1 when one failed.
int casosEmProcessosProprios(int argc, char **argv) {
    int saida = 0;
    for (int caso : kCasos) {
        std::vector<std::string> argumentos(argv, argv + argc);
        argumentos.push_back("--benchmark_filter=^BM_VendaDinheiro20Itens/" + std::to_string(caso) + "/");
        std::vector<char *> ponteiros;
        for (auto &a : argumentos)
            ponteiros.push_back(a.data());
        ponteiros.push_back(nullptr);
        pid_t pid = 0;
        int estado = 0;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, ponteiros.data(), environ) != 0 ||
            waitpid(pid, &estado, 0) != pid || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
            saida = 1;
    }
    return saida;
}

} // namespace

int main(int argc, char **argv) {
    zv::platform::os::AjustarProcesso(); // as the till's process runs
    if (argc == 2 && std::strcmp(argv[1], kSemear) == 0)
        return semearRaiz(argc, argv);
    const bool comFiltro = std::any_of(argv + 1, argv + argc, [](const char *a) {
        return std::strncmp(a, "--benchmark_filter", 18) == 0 || std::strncmp(a, "--benchmark_list", 16) == 0;
    });
    if (!comFiltro)
        return casosEmProcessosProprios(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // One lock folder for the embedded engine for the whole run: each case has a data root of its own.
    const zv::bench::BloqueioFirebird bloqueio;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
