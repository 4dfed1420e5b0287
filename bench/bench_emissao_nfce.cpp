// The NFC-e of a 30-item sale (the items of the benchmark note, tests/fiscal/nfe/data/note-30.json) issued in
// forced contingency, on an embedded Firebird till with the test certificate and a year of older sales:
// from the emission the confirmation starts (the component configured from the till's row, the coupon's
// data read, the note built, signed with the certificate loaded once, validated against the official schema
// and written into the contingency folder), and each of its steps alone, so that the dominant one shows.
// BM_ConfirmarContingencia adds the rest of CONFIRMAR: the coupon taken from the session, the closing steps
// and the sale's final records, and reports the process's memory after the sales. BM_EscritaSincrona is the
// disk's side of the forced commits: one database page written through to the disk in the database's
// folder, as the engine writes each page a commit changed.

#include "app/AtualizadorEsquema.h"
#include "app/Contexto.h"
#include "bench/HistoricoBench.h"
#include "bench/MemoriaBench.h"
#include "bench/PastasBench.h"
#include "fiscal/base/datahora.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/os/Processo.h"
#include "sale/CupomItem.h"
#include "sale/EmissorNFCe.h"
#include "sale/FinalizacaoVenda.h"
#include "sale/NFCeDaVenda.h"
#include "sale/PortaEmissaoVenda.h"
#include "sale/ProductRepository.h"
#include "sale/RegistroTemp.h"
#include "sale/SaleSession.h"
#include "tests/sale/ImpressoraOk.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace zv;
namespace fs = std::filesystem;

// Ports that need nobody: no pauses, a fixed clock, every question confirmed.
struct Pausa : sale::Pauser {
    void Pausar(int) override {}
};
struct Relogio : sale::Clock {
    QDateTime Agora() const override { return QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0)); }
};
struct Dialogos : sale::Dialogs {
    bool ExibeDialogo(const std::string &, const std::string &, app::TfrmDialogTipo, bool, int) override {
        return true;
    }
    bool CaixaMensagem(const std::string &t, const std::string &, platform::ui::InfoDialogo::Tipo,
                       bool) override {
        throw std::runtime_error(t);
    }
};
struct Processos : sale::ProcessControl {
    bool IniciarModulo(const std::string &) override { return false; }
    bool ModuloEmExecucao() const override { return false; }
    void EncerrarModulo() override {}
};
struct Bloqueio : sale::InputLock {
    void Bloquear(bool) override {}
};
struct SemStatus : sale::FiscalStatus {
    void ConfigurarNFCe() override {}
    int StatusServico() override { return 108; }
    void ConfigurarSat() override {}
    bool InicializarSat() override { return false; }
};
// Every receipt routine answers "OK". With `papel` the closing steps reach paper, as on a till with a
// non-fiscal receipt printer (IMPRESSORA_TIPO 1, the settings' default); without it, as on an NFC-e till
// that prints only its DANFC-e (IMPRESSORA_TIPO 0).
struct ImpressoraBench : zv::test::ImpressoraOk {
    bool papel = true;
    bool ImprimeFechamento() const override { return papel; }
};

std::string S(const QJsonObject &o, const char *k) {
    return o.value(k).toString().toStdString();
}

// The till, its 30 products and an open coupon holding them, in forced contingency.
struct Caixa {
    std::string raiz = bench::PastaTemporaria();
    std::unique_ptr<app::TContexto> ctx;
    std::unique_ptr<sale::SaleSession> s;
    ImpressoraBench *impressora = nullptr;
    double total = 0;
    int numero = 1;
    // The notes of the older sales take the numbers below this one.
    static constexpr int kPrimeiraNota = 1000000;

    Caixa() {
        setenv("ZORVANA_HOME", raiz.c_str(), 1);
        const std::string certificados = raiz + "/certificados";
        if (std::system(("bash " ZV_SOURCE_DIR "/tests/fiscal/dfe/data/gerar-certificados.sh " +
                         certificados + " >/dev/null 2>&1")
                            .c_str()) != 0)
            throw std::runtime_error("gerar-certificados.sh falhou");
        ctx = std::make_unique<app::TContexto>(app::LinhaComando::Ler({"-firebird"}));
        // Commits forced to disk as the till forces them (ZV_BENCH_SEM_SINCRONIA=1 for the engine's
        // own cost without the disk).
        const char *semSincronia = std::getenv("ZV_BENCH_SEM_SINCRONIA");
        ctx->settings.Gravar("BancoLocal", "GravacaoSincrona",
                             semSincronia && std::string(semSincronia) == "1" ? "0" : "1");
        ctx->settings.Gravar("BancoServidor", "TempoLimite", "1");
        ctx->settings.Gravar("Certificado", "Pasta", certificados + "/store");
        ctx->settings.Gravar("Certificado", "Senha", "1234");
        ctx->exibirErro = [](const std::string &, const std::string &) {};
        const std::string programa = platform::os::PastaDoPrograma();
        fs::create_directories(programa);
        fs::create_directory_symlink(std::string(ZV_RESOURCES_DIR) + "/Schemas", programa + "Schemas");
        {
            auto conexao = platform::db::FabricaConexoes(ctx->settings).AbrirLocal(true);
            app::AtualizadorEsquema(*conexao).Atualizar();
        }
        ctx->frmmodulo = std::make_unique<app::Tfrmmodulo>(ctx->settings, ctx->logs, ctx->modulo,
                                                           ctx->principal, ctx->linha, ctx->exibirErro);
        if (!ctx->frmmodulo->DataModuleCreate())
            throw std::runtime_error("módulo de dados");
        semear();
        // About a year of a busy till's older sales (ZV_BENCH_HISTORICO for another number): the
        // confirmation looks the coupon's and the note's numbers up among them. As on a till, they hold
        // the numbers below the coupon's own (0 to the count less one).
        const int historico = bench::CuponsHistorico(200000);
        bench::SemearHistorico(ctx->frmmodulo->Local(), historico, 700, QDate(2026, 12, 1), 30);
        numero = historico;
        ctx->frmmodulo->CarregaDadosEmitente();
        ctx->principal.InstanciaFiscal = 0;
        ctx->principal.CodOperador = 1;
        ctx->principal.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
        ctx->modulo.FormasDinheiro = {"DINHEIRO"};
        ctx->frmmodulo->tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}};

        sale::SalePorts p;
        p.pausa = std::make_unique<Pausa>();
        p.relogio = std::make_unique<Relogio>();
        p.dialogos = std::make_unique<Dialogos>();
        p.janelas = std::make_unique<sale::Windows>();
        p.processos = std::make_unique<Processos>();
        p.bloqueio = std::make_unique<Bloqueio>();
        p.fiscal = std::make_unique<SemStatus>();
        auto impressora = std::make_unique<ImpressoraBench>();
        this->impressora = impressora.get();
        p.impressora = std::move(impressora);
        s = std::make_unique<sale::SaleSession>(*ctx, std::move(p));
        s->btnmodocontingenciaClick();
        abrirCupom();
    }
    ~Caixa() {
        s.reset();
        ctx.reset();
        std::error_code e;
        fs::remove_all(raiz, e);
    }

    void sql(const std::string &texto) { ctx->frmmodulo->Local().Executar(QString::fromStdString(texto)); }

    void semear() {
        const std::string pastas = raiz + "/NFCe/";
        sql("INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, CNPJ, IE, CEP, TELEFONE, UF, "
            "COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, BAIRRO, CIDADE, CRT) VALUES ('000001', 1, "
            "'MERCADO TESTE LTDA', 'MERCADO TESTE', '11222333000181', '110042490114', '01310-100', "
            "'(11) 3333-4444', 'SP', '3550308', 'AVENIDA PAULISTA', '1000', 'BELA VISTA', 'SAO PAULO', '1')");
        sql("UPDATE PARAMETROS SET ID_EMITENTE = '000001', WEB = 0, ATIVA_N_FISCAL = 0, NFCE_SAT = 0, "
            "PERGUNTAR_NFCE = 1, NFCE_AMBIENTE = 1, NFCE_FORMA_EMISSAO = 1, NFCE_UF = 'SP', "
            "NFCE_NUMERO_SERIE_CERTIFICADO = 'AB0001', NFCE_ID_TOKEN = '000001', "
            "NFCE_TOKEN = 'CSCTESTE0123456789ABCDEF0123456789', NFCE_NUMERO = " +
            std::to_string(kPrimeiraNota + 1) +
            ", NFCE_SERIE = 1, "
            "PERGUNTA_IMPRESSAO = 1, NFCE_MOSTRAPREVIEW_DANFE = 1, PERGUNTA_DELIVERY = 1, NFCE_GERAR_PDF = "
            "1, "
            "NFCE_PATHSALVAR = '" +
            pastas + "salvar', NFCE_PASTA_VALIDADAS = '" + pastas +
            "validadas', NFCE_PASTA_TRANSMITIDAS = '" + pastas +
            "transmitidas', NFCE_PASTA_CONTINGENCIAS = '" + pastas + "contingencias'");
        QFile f(QString::fromStdString(std::string(ZV_SOURCE_DIR) + "/tests/fiscal/nfe/data/note-30.json"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("note-30.json não encontrado");
        const QJsonObject raizJson = QJsonDocument::fromJson(f.readAll()).object();
        int item = 0;
        for (const auto &v : raizJson.value("items").toArray()) {
            const QJsonObject it = v.toObject();
            platform::db::Query(
                ctx->frmmodulo->Local(),
                "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, NCM, CSOSN, "
                "CFOP, CST, ALIQNACIONAL, PRED_BC, SITUACAO, IAT, IPPT, FCP_PERCENT, SEM_GTIN) "
                "VALUES (:COD, :BARRA, :NOME, :UN, :PRECO, :NCM, '102', :CFOP, '000', 0, 0, 0, "
                "'A', 'T', 0, 0)")
                .bind(":COD", S(it, "cProd"))
                .bind(":BARRA", S(it, "cEAN"))
                .bind(":NOME", S(it, "xProd"))
                .bind(":UN", S(it, "uCom"))
                .bind(":PRECO", std::atof(S(it, "vUnCom").c_str()))
                .bind(":NCM", S(it, "NCM"))
                .bind(":CFOP", S(it, "CFOP"))
                .exec();
            sale::ItemCupom i;
            i.numero = ++item;
            i.codigo = S(it, "cProd");
            i.descricao = S(it, "xProd");
            i.quantidade = std::atof(S(it, "qCom").c_str());
            i.unitario = base::Currency::FromDouble(std::atof(S(it, "vUnCom").c_str()));
            const double vProd = std::atof(S(it, "vProd").c_str());
            i.total = base::Currency::FromDouble(vProd);
            i.cst = "000";
            i.unidade = S(it, "uCom");
            // The product's fiscal columns as the scan leaves them on the item.
            i.fiscal = sale::ProductRepository(ctx->frmmodulo->Local()).PorCodigo(i.codigo).value().fiscal;
            itens.push_back(i);
            total += vProd;
        }
    }

    std::vector<sale::ItemCupom> itens;

    void abrirCupom() {
        s->cupom.FlagsAbertura();
        s->LimpaItensCupom();
        for (const auto &i : itens)
            s->LancaItem(i, "");
        s->cupomAberto.total = zv::base::Currency::FromDouble(total);
        s->cupomAberto.quantidadeItens = static_cast<int>(itens.size());
        s->fechamento.painel.Abrir(s->cupomAberto.total);
        s->fechamento.painel.Troco = zv::base::Currency(550) - s->cupomAberto.total;
        s->cupomAberto.numero = QString::number(numero).rightJustified(6, '0').toStdString();
        s->cupomAberto.abertura = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
        // The recovery rows as the till leaves them when the last item is scanned: the coupon's row as the
        // opening writes it (clearing the item rows the previous sale left), and one row per item as each
        // scan writes it.
        auto &conexao = ctx->frmmodulo->Local();
        platform::db::Transaction t(conexao);
        sql("DELETE FROM CUPOM_TEMP");
        s->temp.ApagaItensEncerrados();
        sale::InserirCupomTemp(conexao, {s->cupomAberto.numero, s->cupomAberto.numero, "CX001",
                                         QDate(2026, 12, 14), QTime(10, 0)});
        s->temp.GuardaCupom(s->cupomAberto);
        for (const auto &i : s->cupomAberto.itens)
            sale::InserirCupomItem(*ctx, conexao, sale::TabelaCupomItem::CupomAberto, s->cupomAberto.numero,
                                   i);
        t.commit();
    }

    // A new number, so that each note is issued afresh (the same number would take the note on disk).
    void proximoNumero() {
        ++numero;
        // The sale moves the number on itself; only a number it left elsewhere is set here (a write of the
        // settings row would make the till read the whole row again, which a till in use never does).
        const std::string n = std::to_string(kPrimeiraNota + numero);
        sql("UPDATE PARAMETROS SET NFCE_NUMERO = " + n + " WHERE NFCE_NUMERO IS DISTINCT FROM " + n);
    }

    sale::ValoresFechamento valores() const {
        sale::ValoresFechamento v;
        v.pagamentos[0] = {"DINHEIRO", 550, 1};
        v.totalPagar = zv::base::Currency::FromDouble(total);
        v.totalizador = 550;
        v.troco = v.totalizador - v.totalPagar;
        return v;
    }
};

Caixa &caixa() {
    static Caixa c;
    return c;
}

// The coupon as CONFIRMAR takes it from the session.
sale::Cupom cupomConfirmado(Caixa &c) {
    return sale::CupomDaSessao(c.s->cupomAberto, c.valores());
}

// The NFC-e branch of CONFIRMAR: configuration, build, signature, validation, the file in contingency.
void BM_EmissaoContingencia(benchmark::State &state) {
    auto &c = caixa();
    const sale::Cupom cupom = cupomConfirmado(c);
    auto *emissor = c.s->emissores.Para(sale::TipoDocumento::NFCe);
    for (auto _ : state) {
        state.PauseTiming();
        c.proximoNumero();
        state.ResumeTiming();
        // The settings as the confirmation reads them for each sale, in its reading transaction, which the
        // emission goes on with.
        platform::db::Transaction leitura(c.s->conexao());
        const sale::AjustesEmissao ajustes = sale::AjustesDaVenda(c.s->contexto(), c.s->emissao);
        sale::PortaEmissaoVenda porta(*c.s, c.s->temp, c.s->notaPendente, c.s->emissao);
        const auto d = emissor->Emitir(cupom, ajustes, porta);
        if (!d.sucesso || !d.contingencia || !fs::exists(d.caminho)) {
            state.SkipWithError(("nota não emitida: " + d.erro).c_str());
            break;
        }
    }
}

// Each step alone on the same coupon.
void BM_PassoMontagem(benchmark::State &state) {
    auto &c = caixa();
    const sale::Cupom cupom = cupomConfirmado(c);
    auto &nfce = *c.ctx->frmmodulo->FSCNFCe;
    for (auto _ : state) {
        nfce.NotasFiscais().Clear();
        auto &nota = nfce.NotasFiscais().Add();
        platform::db::Transaction leitura(c.ctx->frmmodulo->Local());
        sale::NFCeMontagem m;
        sale::NFCeEntrada e =
            sale::EntradaNFCe(cupom, sale::AjustesDaVenda(c.s->contexto(), c.s->emissao), c.s->conexao());
        e.Agora = base::CodificarDataHora(2026, 12, 14, 10, 30, 0);
        if (!sale::MontaNFCe("5000", e, nota.NFe(), m, [](const std::string &) {})) {
            state.SkipWithError("montagem");
            break;
        }
    }
}

void preparaNota(Caixa &c) {
    auto &nfce = *c.ctx->frmmodulo->FSCNFCe;
    c.ctx->frmmodulo->ConfigurarNFCe();
    nfce.NotasFiscais().Clear();
    auto &nota = nfce.NotasFiscais().Add();
    sale::NFCeMontagem m;
    sale::NFCeEntrada e = sale::EntradaNFCe(
        cupomConfirmado(c), sale::AjustesDaVenda(c.s->contexto(), c.s->emissao), c.s->conexao());
    e.Agora = base::CodificarDataHora(2026, 12, 14, 10, 30, 0);
    sale::MontaNFCe("5001", e, nota.NFe(), m, [](const std::string &) {});
    nota.NFe().Ide.tpEmis = base::teOffLine;
    nota.NFe().Ide.dhCont = e.Agora;
    nota.NFe().Ide.xJust = "Falha na Conexao com a Internet";
    nfce.Configuracoes().Arquivos().PathNFe = c.raiz + "/NFCe/passos";
}

void BM_PassoAssinatura(benchmark::State &state) {
    auto &c = caixa();
    preparaNota(c);
    auto &notas = c.ctx->frmmodulo->FSCNFCe->NotasFiscais();
    for (auto _ : state)
        notas.Assinar(); // generated XML, signature, QR code, file
}

void BM_PassoValidacao(benchmark::State &state) {
    auto &c = caixa();
    preparaNota(c);
    auto &notas = c.ctx->frmmodulo->FSCNFCe->NotasFiscais();
    notas.Assinar();
    for (auto _ : state)
        notas.Validar();
}

// The whole CONFIRMAR: payment rows, the note, the closing steps and the sale's records; the closing steps
// on the receipt printer (state.range(0) 1) or reaching no paper (0).
void BM_ConfirmarContingencia(benchmark::State &state) {
    auto &c = caixa();
    c.impressora->papel = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.proximoNumero();
        c.abrirCupom();
        state.ResumeTiming();
        if (!c.s->ConfirmarFechamento(c.valores(), 0)) {
            state.SkipWithError("venda não gravada");
            break;
        }
    }
    bench::RegistrarMemoria(state);
}

// One 8 KiB page written through to the disk (O_DSYNC, as the engine opens a database with forced writes),
// over a few pages of a file beside the database.
void BM_EscritaSincrona(benchmark::State &state) {
    caixa(); // the data root and the database's folder
    const std::string arquivo =
        platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "BD/escrita.bin");
    const int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_DSYNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        state.SkipWithError("arquivo de teste");
        return;
    }
    constexpr int kPaginas = 64;
    const std::string pagina(8192, 'p');
    for (int i = 0; i < kPaginas; ++i)
        benchmark::DoNotOptimize(::pwrite(fd, pagina.data(), pagina.size(), off_t{8192} * i));
    int n = 0;
    for (auto _ : state)
        if (::pwrite(fd, pagina.data(), pagina.size(), off_t{8192} * (n++ % kPaginas)) != 8192) {
            state.SkipWithError("escrita");
            break;
        }
    ::close(fd);
    std::error_code e;
    fs::remove(arquivo, e);
}

#define ZV_BENCH_NFCE(nome)                                                                                  \
    BENCHMARK(nome)->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true)

ZV_BENCH_NFCE(BM_EmissaoContingencia);
ZV_BENCH_NFCE(BM_PassoMontagem);
ZV_BENCH_NFCE(BM_PassoAssinatura);
ZV_BENCH_NFCE(BM_PassoValidacao);
ZV_BENCH_NFCE(BM_ConfirmarContingencia)->ArgName("impressora")->Arg(1)->Arg(0);
BENCHMARK(BM_EscritaSincrona)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    zv::platform::os::AjustarProcesso(); // as the till's process runs
    // One lock folder for the embedded engine for the whole run.
    const bench::BloqueioFirebird bloqueio;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
