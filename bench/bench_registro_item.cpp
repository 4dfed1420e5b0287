// How long the cashier waits for one scanned item: the lookup by GTIN, the printed line on the receipt
// printer (a file port here), the grid line and the CUPOM_ITEM_TEMP row, on an embedded Firebird database
// made by the program's schema update and holding 5,000 or 100,000 products, inside one open coupon.
// BM_RegistrarItemPorGtin calls the lookup and the registration one after the other in the item's
// transaction, as the order program does;
// BM_EntradaItemPorGtin enters the code as the barcode field's Enter does (the till's parameters read,
// the limits checked), the way the sale runs it. BM_EntradaAposMudancaDeProduto enters each code just
// after another connection changed a product's reference.
//
// Args: commits forced to disk (1, the till's setting) or not (0); the receipt printer on a serial port
// (1: a pseudo-terminal whose far end reads every byte, paced as printers without flow control are) or a
// file (0: not paced, to see the sale's own cost); the number of products.

#include "app/AtualizadorEsquema.h"
#include "app/Contexto.h"
#include "bench/PastasBench.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/FirebirdEmbarcado.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/os/Processo.h"
#include "printing/raw/Impressao.h"
#include "sale/ProductRepository.h"
#include "sale/ReceiptPrinter.h"
#include "sale/SaleSession.h"
#include "sale/screen/PortsQt.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

void semear(zv::platform::db::Conexao &c, int produtos) {
    zv::platform::db::Transaction t(c);
    zv::platform::db::Query q(
        c, "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, PRECO_CUSTO, "
           "REFERENCIA, SITUACAO, CSOSN, CFOP, CST, ALIQUOTA, ESTOQUE, IAT, IPPT, FCP_PERCENT, "
           "SEM_GTIN) VALUES (:COD, :BARRA, :NOME, 'UN', :PRECO, 1, :REF, 0, '102', '5102', "
           "'060', 18, 100, 'A', 'T', 0, 0)");
    for (int i = 1; i <= produtos; ++i) {
        q.bind(":COD", std::to_string(i))
            .bind(":BARRA", std::to_string(7891000000000LL + i))
            .bind(":NOME", "PRODUTO DE TESTE " + std::to_string(i))
            .bind(":PRECO", 1.0 + i % 100)
            .bind(":REF", "REF-" + std::to_string(i))
            .exec();
    }
    t.commit();
}

// A serial receipt printer: a pseudo-terminal whose far end takes every byte as it comes.
class ImpressoraSerial {
public:
    ImpressoraSerial() {
        mestre_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (mestre_ < 0 || ::grantpt(mestre_) != 0 || ::unlockpt(mestre_) != 0)
            return;
        porta_ = ::ptsname(mestre_);
        leitor_ = std::thread([this] {
            char buf[4096];
            while (!parar_) {
                pollfd p{mestre_, POLLIN, 0};
                const int n = ::poll(&p, 1, 20);
                if (n > 0 && (p.revents & POLLIN) && ::read(mestre_, buf, sizeof buf) > 0)
                    continue;
                // Between two lines the till holds the port closed: the master then reports a hang-up.
                if (n > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~ImpressoraSerial() {
        parar_ = true;
        if (leitor_.joinable())
            leitor_.join();
        if (mestre_ >= 0)
            ::close(mestre_);
    }
    ImpressoraSerial(const ImpressoraSerial &) = delete;
    ImpressoraSerial &operator=(const ImpressoraSerial &) = delete;
    // The device the till prints on; empty when no pseudo-terminal could be had.
    const std::string &Porta() const { return porta_; }

private:
    int mestre_ = -1;
    std::string porta_;
    std::atomic<bool> parar_{false};
    std::thread leitor_;
};

// A screen that holds only the entry line's text; everything else is ignored.
class TelaBarra : public zv::sale::NullScreen {
public:
    std::string barra;
    void EscreverEntrada(const std::string &texto) override { barra = texto; }
    std::string TextoDigitado() const override { return barra; }
};

// A till's context on the data root ZORVANA_HOME names, its commits forced to disk or not.
std::unique_ptr<zv::app::TContexto> novoContexto(bool sincrona) {
    auto ctx = std::make_unique<zv::app::TContexto>(zv::app::LinhaComando::Ler({"-firebird"}));
    ctx->settings.Gravar("BancoLocal", "GravacaoSincrona", sincrona ? "1" : "0");
    ctx->exibirErro = [](const std::string &, const std::string &) {};
    return ctx;
}

// The data module on the seeded database, set up as a receipt till selling to the final consumer.
bool abrirModulo(benchmark::State &state, zv::app::TContexto &ctx, const std::string &raiz) {
    ctx.frmmodulo = std::make_unique<zv::app::Tfrmmodulo>(ctx.settings, ctx.logs, ctx.modulo, ctx.principal,
                                                          ctx.linha, ctx.exibirErro);
    if (!ctx.frmmodulo->DataModuleCreate()) {
        state.SkipWithError("módulo de dados");
        return false;
    }
    // No price limit per item: the field's checks pass every product.
    zv::platform::db::Query(ctx.frmmodulo->Local(), "UPDATE PARAMETROS SET LIMITE_PRECO = -1").exec();
    ctx.principal.DataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
    ctx.principal.TipoImpressora = zv::app::TImpressora::NaoFiscal;
    ctx.principal.PortaImpressora = raiz + "/impressora.txt";
    return true;
}

void registrarItens(benchmark::State &state, bool pelaTela) {
    const int produtos = static_cast<int>(state.range(2));
    const std::string raiz = zv::bench::PastaTemporaria();
    setenv("ZORVANA_HOME", raiz.c_str(), 1);
    {
        auto ctx = novoContexto(state.range(0) != 0);
        {
            auto conexao = zv::platform::db::FabricaConexoes(ctx->settings).AbrirLocal(true);
            zv::app::AtualizadorEsquema(*conexao).Atualizar();
            semear(*conexao, produtos);
        }
        if (!abrirModulo(state, *ctx, raiz))
            return;

        std::optional<ImpressoraSerial> serial;
        if (state.range(1) != 0) {
            serial.emplace();
            if (serial->Porta().empty()) {
                state.SkipWithError("pseudo-terminal");
                return;
            }
            ctx->principal.PortaImpressora = serial->Porta();
        }
        zv::sale::SaleSession s(*ctx, zv::sale::PortasPrograma(*ctx));
        TelaBarra tela;
        if (pelaTela)
            s.DefinirTela(&tela);
        if (!s.Abre_Venda()) {
            state.SkipWithError("cupom não abriu");
            return;
        }
        int i = 0;
        for (auto _ : state) {
            if (serial) {
                // A cashier's pace: the printer's spacing from the previous item is over before the scan.
                state.PauseTiming();
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                state.ResumeTiming();
            }
            const std::string gtin = std::to_string(7891000000000LL + 1 + (i++ * 37) % produtos);
            if (pelaTela) {
                tela.barra = gtin;
                try {
                    s.entrada.ed_barraKeyPress();
                } catch (const std::exception &e) {
                    state.SkipWithError(e.what());
                    break;
                }
                continue;
            }
            // As the order program registers a code: the lookup and the item's row in one transaction.
            s.entrada.IniciaTransacaoItem();
            if (!s.entrada.Localizar_Produto(gtin)) {
                s.entrada.EncerraTransacaoItem();
                state.SkipWithError("produto não encontrado");
                break;
            }
            try {
                s.entrada.Registra_Item();
            } catch (const std::exception &e) {
                s.entrada.EncerraTransacaoItem();
                state.SkipWithError(e.what());
                break;
            }
        }
        if (s.cupomAberto.quantidadeItens != i)
            state.SkipWithError("item não registrado");
        state.counters["itens/s"] = benchmark::Counter(static_cast<double>(i), benchmark::Counter::kIsRate);
    }
    std::filesystem::remove_all(raiz);
}
void BM_RegistrarItemPorGtin(benchmark::State &state) {
    registrarItens(state, false);
}
void BM_EntradaItemPorGtin(benchmark::State &state) {
    registrarItens(state, true);
}

// A till's sale session on a seeded database, beside another connection to it (the back office's), the
// receipt printed to a file without its pauses; the data root is removed with it.
struct CaixaEOutra {
    std::string raiz;
    std::unique_ptr<zv::app::TContexto> ctx;
    std::unique_ptr<zv::platform::db::Conexao> outra;
    TelaBarra tela;
    std::optional<zv::sale::SaleSession> s;

    bool Abrir(benchmark::State &state, bool sincrona, int produtos) {
        raiz = zv::bench::PastaTemporaria();
        setenv("ZORVANA_HOME", raiz.c_str(), 1);
        ctx = novoContexto(sincrona);
        outra = zv::platform::db::FabricaConexoes(ctx->settings).AbrirLocal(true);
        zv::app::AtualizadorEsquema(*outra).Atualizar();
        semear(*outra, produtos);
        if (!abrirModulo(state, *ctx, raiz))
            return false;
        s.emplace(*ctx, zv::sale::PortasPrograma(*ctx));
        s->DefinirTela(&tela);
        auto &rotinas = dynamic_cast<zv::sale::ReceiptPrinterRaw &>(s->impressora()).rotinas();
        rotinas.CriaImpressao();
        rotinas.Impressao->Pausa = nullptr;
        return true;
    }
    ~CaixaEOutra() {
        s.reset();
        outra.reset();
        ctx.reset();
        if (!raiz.empty())
            std::filesystem::remove_all(raiz);
    }
};

// The scan that follows a product change made elsewhere (the back office's import while the sale screen
// is open): before each timed scan another connection changes one product's reference and commits.
// Args: commits forced to disk (1) or not (0); the number of products.
void BM_EntradaAposMudancaDeProduto(benchmark::State &state) {
    const int produtos = static_cast<int>(state.range(1));
    CaixaEOutra caixa;
    if (!caixa.Abrir(state, state.range(0) != 0, produtos))
        return;
    {
        auto &outra = caixa.outra;
        auto &s = *caixa.s;
        auto &tela = caixa.tela;
        // The first scan opens the coupon and reads the whole reference list.
        tela.barra = std::to_string(7891000000001LL);
        s.entrada.ed_barraKeyPress();
        zv::platform::db::Query mudar(*outra, "UPDATE ESTOQUE SET REFERENCIA = :REF WHERE CODIGO = :COD");
        int i = 1;
        for (auto _ : state) {
            state.PauseTiming();
            const int produto = 1 + (i * 53) % produtos;
            mudar.bind(":REF", "NOVA-" + std::to_string(i)).bind(":COD", std::to_string(produto)).exec();
            tela.barra = std::to_string(7891000000000LL + 1 + (i++ * 37) % produtos);
            state.ResumeTiming();
            s.entrada.ed_barraKeyPress();
        }
        if (s.cupomAberto.quantidadeItens != i)
            state.SkipWithError("item não registrado");
    }
}
BENCHMARK(BM_EntradaAposMudancaDeProduto)
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The scan right after another connection imported 20,000 referenced products in one commit, on a sale
// screen (which keeps the reference list with its reader): before each timed scan the reader is let
// finish what the previous scan asked of it, then the import commits, and the scan comes at once or after
// a cashier's pause. The CPU time is the scan's own thread; the reader's reading goes on beside it.
// Args: commits forced to disk (1) or not (0); the number of products; milliseconds from the import's
// commit to the scan.
void BM_EntradaAposImportacao(benchmark::State &state) {
    constexpr int kImportados = 20000;
    const int produtos = static_cast<int>(state.range(1));
    CaixaEOutra caixa;
    if (!caixa.Abrir(state, state.range(0) != 0, produtos))
        return;
    {
        auto &ctx = caixa.ctx;
        auto &outra = caixa.outra;
        auto &s = *caixa.s;
        auto &tela = caixa.tela;
        zv::sale::LeituraReferencias leitura(ctx->frmmodulo->Local());
        const auto aguardar = [&] {
            while (leitura.Lendo())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        aguardar();
        tela.barra = std::to_string(7891000000001LL);
        s.entrada.ed_barraKeyPress();
        zv::platform::db::Query inserir(
            *outra, "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, PRECO_CUSTO, "
                    "REFERENCIA, SITUACAO, CSOSN, CFOP, CST, ALIQUOTA, ESTOQUE, IAT, IPPT, FCP_PERCENT, "
                    "SEM_GTIN) VALUES (:COD, :BARRA, :NOME, 'UN', 2, 1, :REF, 0, '102', '5102', '060', 18, "
                    "100, 'A', 'T', 0, 0)");
        int i = 1;
        long long proximo = produtos + 1;
        for (auto _ : state) {
            state.PauseTiming();
            aguardar();
            {
                zv::platform::db::Transaction t(*outra);
                for (int n = 0; n < kImportados; ++n, ++proximo)
                    inserir.bind(":COD", std::to_string(proximo))
                        .bind(":BARRA", std::to_string(7892000000000LL + proximo))
                        .bind(":NOME", "IMPORTADO " + std::to_string(proximo))
                        .bind(":REF", "IMP-" + std::to_string(proximo))
                        .exec();
                t.commit();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(state.range(2)));
            tela.barra = std::to_string(7891000000000LL + 1 + (i++ * 37) % produtos);
            state.ResumeTiming();
            s.entrada.ed_barraKeyPress();
        }
        if (s.cupomAberto.quantidadeItens != i)
            state.SkipWithError("item não registrado");
    }
}
// Commits not forced: with them the import's own writes take most of the run.
BENCHMARK(BM_EntradaAposImportacao)
    ->Args({0, 100000, 0})
    ->Args({0, 100000, 500})
    ->Args({0, 1000000, 0})
    ->Args({0, 1000000, 500})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Seeded data roots by their number of products, removed at the end of the run.
std::map<int, std::string> modelosSemeados;

// The first scan of a start: the sale screen opens on a database whose reference list this process never
// read, reads the list off the scan and prepares the scan's statements. The scan is timed as the till
// makes it, while the list is still being read (the run fails if the list was held before it), with the
// coupon already open. Counters: preparo_ms, CPU of the screen's thread preparing; leitura_ms, from the
// screen's opening until the list is held; apos_ms, CPU of a scan of another code once the list is held.
// Each repetition starts on a copy of one seeded data root, so its list is new to the process.
// Args: commits forced to disk (1) or not (0); the number of products.
void BM_PrimeiraEntradaDoInicio(benchmark::State &state) {
    const int produtos = static_cast<int>(state.range(1));
    auto &modelo = modelosSemeados[produtos];
    if (modelo.empty()) {
        modelo = zv::bench::PastaTemporaria();
        setenv("ZORVANA_HOME", modelo.c_str(), 1);
        auto ctx = novoContexto(false);
        auto c = zv::platform::db::FabricaConexoes(ctx->settings).AbrirLocal(true);
        zv::app::AtualizadorEsquema(*c).Atualizar();
        semear(*c, produtos);
    }
    const std::string raiz = zv::bench::PastaTemporaria();
    std::filesystem::copy(modelo, raiz, std::filesystem::copy_options::recursive);
    setenv("ZORVANA_HOME", raiz.c_str(), 1);
    {
        auto ctx = novoContexto(state.range(0) != 0);
        // The model was made without forced writes, a flag its copies keep: a copy timed with the till's
        // synchronous commits gets them, as the till's own database has them.
        if (state.range(0) != 0) {
            const auto p = zv::platform::db::FabricaConexoes(ctx->settings).LocalFirebird();
            zv::platform::db::DefinirGravacaoSincrona(zv::platform::os::NormalizarCaminho(p.banco), p.usuario,
                                                      true);
        }
        if (!abrirModulo(state, *ctx, raiz))
            return;
        zv::sale::SaleSession s(*ctx, zv::sale::PortasPrograma(*ctx));
        TelaBarra tela;
        s.DefinirTela(&tela);
        if (!s.Abre_Venda()) {
            state.SkipWithError("cupom não abriu");
            return;
        }
        const auto inicio = std::chrono::steady_clock::now();
        zv::sale::LeituraReferencias leitura(ctx->frmmodulo->Local());
        timespec antes{}, depois{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &antes);
        s.entrada.PrepararEntrada();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &depois);
        state.counters["preparo_ms"] =
            static_cast<double>(depois.tv_sec - antes.tv_sec) * 1e3 + (depois.tv_nsec - antes.tv_nsec) / 1e6;
        bool lendo = true;
        for (auto _ : state) {
            tela.barra = std::to_string(7891000000000LL + 1 + produtos / 2);
            s.entrada.ed_barraKeyPress();
            lendo = lendo && leitura.Lendo();
        }
        while (leitura.Lendo())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.counters["leitura_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &antes);
        tela.barra = std::to_string(7891000000000LL + 1 + produtos / 3);
        s.entrada.ed_barraKeyPress();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &depois);
        state.counters["apos_ms"] =
            static_cast<double>(depois.tv_sec - antes.tv_sec) * 1e3 + (depois.tv_nsec - antes.tv_nsec) / 1e6;
        if (!lendo)
            state.SkipWithError("a lista foi lida antes da entrada");
        else if (s.cupomAberto.quantidadeItens != 2)
            state.SkipWithError("item não registrado");
    }
    std::filesystem::remove_all(raiz);
}
BENCHMARK(BM_PrimeiraEntradaDoInicio)
    ->Args({1, 100000})
    ->Args({1, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void casos(benchmark::internal::Benchmark *b) {
    b->Args({0, 0, 5000})
        ->Args({1, 0, 5000})
        ->Args({0, 0, 100000})
        ->Args({1, 0, 100000})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(200)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}
// A serial printer's scans are spaced: fewer of them.
void casosSerial(benchmark::internal::Benchmark *b) {
    b->Args({0, 1, 5000})
        ->Args({1, 1, 5000})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(40)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(BM_RegistrarItemPorGtin)->Apply(casos);
BENCHMARK(BM_RegistrarItemPorGtin)->Apply(casosSerial);
BENCHMARK(BM_EntradaItemPorGtin)->Apply(casos);
BENCHMARK(BM_EntradaItemPorGtin)->Apply(casosSerial);

} // namespace

int main(int argc, char **argv) {
    zv::platform::os::AjustarProcesso(); // as the till's process runs
    // Each case has a data root of its own, removed after it; the lock folder serves the whole run.
    const zv::bench::BloqueioFirebird bloqueio;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto &[produtos, pasta] : modelosSemeados)
        std::filesystem::remove_all(pasta);
    return 0;
}
