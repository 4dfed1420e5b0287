// A sale killed with SIGKILL and the sale screen started again on the same data root: the interrupted
// coupon is offered with its own number and recorded once (with the receipt issued before the stop) or
// cancelled; numbers are never given twice and no receipt is left without its sale. First at chosen
// points, then at random moments (ZV_KILLS kills, 20 by default; ZV_KILL_SEED chooses the moments).

#include "CaixaInterrompido.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace zv::test::interrupcao {
namespace {

namespace fs = std::filesystem;

// A new data root with the till's rows, seen by this process and by the test program it starts (which
// inherits ZORVANA_HOME and the Firebird lock folder). While the program runs this process keeps the
// database closed: the program is then its only user, as a till restarted after a stop is, and a kill
// inside the engine's lock table leaves no survivor waiting on it.
struct Raiz {
    SessaoTeste t;
    Raiz() {
        PrepararBanco(t.b);
        fechar();
    }
    ~Raiz() { fechar(); }
    void fechar() {
        t.b.contexto->frmmodulo.reset();
        t.b.conexao.reset();
    }
    void abrir() {
        if (t.b.conexao)
            return;
        t.b.conexao = platform::db::FabricaConexoes(t.b.contexto->settings).AbrirLocal(true);
        if (!t.b.CriarModulo())
            throw std::runtime_error("data module");
        PrepararMemoria(*t.b.contexto);
    }
    struct Saida {
        bool morto = false;
        int codigo = -1;
        std::string erros;
    };
    // Runs the test program to its end (or its own SIGKILL).
    Saida executar(const QStringList &argumentos) {
        fechar();
        QProcess p;
        p.start(QStringLiteral(ZV_VENDA_INTERROMPIDA), argumentos);
        Saida s;
        if (!p.waitForStarted(30000) || !p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            s.erros = "o programa não terminou";
            return s;
        }
        s.morto = p.exitStatus() == QProcess::CrashExit;
        s.codigo = p.exitCode();
        s.erros = p.readAllStandardError().toStdString();
        abrir();
        return s;
    }
    long long n(const std::string &sql) {
        abrir();
        return t.Inteiro(sql);
    }
    std::string texto(const std::string &sql) {
        abrir();
        platform::db::Query q(*t.b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toString().toStdString() : std::string();
    }
    static std::vector<std::string> linhas(const std::string &arquivo) {
        std::ifstream f(arquivo);
        std::vector<std::string> l;
        for (std::string s; std::getline(f, s);)
            if (!s.empty())
                l.push_back(s);
        return l;
    }
    static long long vezes(const std::vector<std::string> &l, const std::string &s) {
        return std::count(l.begin(), l.end(), s);
    }
};

bool perguntou(const DialogosFalsos &d, const std::string &inicio) {
    for (const auto &v : d.vistos)
        if (v.texto.starts_with(inicio))
            return true;
    return false;
}

// What a restart must find once the recovery settled, whatever the stops were: every recorded sale once,
// numbers given once and without gaps, each live coupon's items summing to its total, each live coupon
// with its receipt and each receipt with its live coupon, no recovery row left.
void verificarAssentado(Raiz &r) {
    EXPECT_EQ(r.n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_EQ(r.n("select count(*) from CUPOM_ITEM_TEMP"), 0);
    EXPECT_EQ(r.texto("select PDV_ABERTO from PARAMETROS"), "NAO");
    EXPECT_EQ(r.n("select count(*) from (select NUMERO from CUPOM group by NUMERO having count(*) > 1)"), 0);
    EXPECT_EQ(r.n("select count(*) from CUPOM"),
              r.n("select coalesce(max(cast(NUMERO as integer)), 0) from CUPOM"));
    for (const auto &l : Raiz::linhas(ArquivoDiario())) {
        if (!l.starts_with("gravado "))
            continue;
        SCOPED_TRACE(l);
        EXPECT_EQ(r.n("select count(*) from CUPOM where CANCELADO = 0 and NUMERO = '" + l.substr(8) + "'"),
                  1);
    }
    EXPECT_EQ(r.n("select count(*) from CUPOM c where c.CANCELADO = 0 and abs(c.VALOR_PRODUTO - (select "
                  "coalesce(sum(i.VALOR_TOTAL), 0) from CUPOM_ITEM i where i.COD_CUPOM = c.CODIGO and "
                  "i.CANCELADO = 0)) > 0.005"),
              0);
    std::set<std::string> arquivos;
    if (fs::exists(PastaComprovantes()))
        for (const auto &e : fs::directory_iterator(PastaComprovantes()))
            arquivos.insert(e.path().filename().string());
    platform::db::Query q(*r.t.b.conexao, "select NUMERO, VALOR_TOTAL from CUPOM where CANCELADO = 0");
    q.exec();
    std::set<std::string> vivos;
    const auto emitidos = Raiz::linhas(ArquivoEmitidos());
    while (q.next()) {
        const std::string numero = q.texto("NUMERO");
        SCOPED_TRACE(numero);
        const std::string arquivo = "CP" + numero + ".xml";
        vivos.insert(arquivo);
        // The receipt is the recorded sale's: its total, issued once.
        std::ifstream f(fs::path(PastaComprovantes()) / arquivo);
        const std::string xml((std::istreambuf_iterator<char>(f)), {});
        EXPECT_NE(xml.find("<vNF>" + QString::number(q.real("VALOR_TOTAL"), 'f', 2).toStdString() + "</vNF>"),
                  std::string::npos);
        EXPECT_EQ(Raiz::vezes(emitidos, numero), 1);
    }
    EXPECT_EQ(arquivos, vivos);
}

// --- Stops at chosen points ---------------------------------------------------------------------------

TEST(Interrupcao, ProgramaMortoAposDoisItensRetomadoComSim) {
    Raiz r;
    const auto saida = r.executar({"--parar=item"});
    ASSERT_TRUE(saida.morto) << saida.erros;
    Tela tela(*r.t.b.contexto, {true});
    EXPECT_TRUE(perguntou(*tela.dialogos, "Existe um cupom que não foi finalizado!\rNúmero: 000001\rData: "));
    auto &s = tela.s();
    ASSERT_TRUE(s.cupom.Aberto());
    ASSERT_EQ(s.grid.RowCount(), 2);
    EXPECT_EQ(s.grid.Linha(0).Produto, "ARROZ TIPO 1 5KG");
    EXPECT_EQ(s.grid.Linha(1).Produto, "ACUCAR CRISTAL");
    EXPECT_EQ(tela.frm->lb_total->text(), "R$ 30,40");
    ASSERT_TRUE(tela.fechar());
    EXPECT_EQ(
        r.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 0 and VALOR_TOTAL = 30.4"),
        1);
    EXPECT_EQ(r.n("select count(*) from CUPOM"), 1);
    tela.registrar("555");
    EXPECT_EQ(s.modulo().COO, "000002");
}

TEST(Interrupcao, ProgramaMortoAposDoisItensCanceladoComNao) {
    Raiz r;
    ASSERT_TRUE(r.executar({"--parar=item"}).morto);
    Tela tela(*r.t.b.contexto, {false});
    EXPECT_TRUE(perguntou(*tela.dialogos, "Existe um cupom que não foi finalizado!\rNúmero: 000001\rData: "));
    EXPECT_FALSE(tela.s().cupom.Aberto());
    EXPECT_EQ(r.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 1"), 1);
    EXPECT_EQ(r.n("select count(*) from CUPOM_ITEM i join CUPOM c on c.CODIGO = i.COD_CUPOM where c.NUMERO = "
                  "'000001' and i.CANCELADO = 1"),
              2);
    tela.registrar("555");
    EXPECT_EQ(tela.s().modulo().COO, "000002");
}

// One sale stopped at each point, then answered Yes or No at the next start: recorded once or cancelled,
// never a second receipt, and the next sale takes the next number.
TEST(Interrupcao, TabelaDePontosDeParada) {
    struct Caso {
        const char *ponto;
        bool oferecido;    // the start asks about an unfinished coupon
        double total;      // the resumed coupon's total
        bool comDocumento; // the receipt was issued before the stop
    };
    const Caso casos[] = {
        {"cupom_temp", true, 0, false},  {"item", true, 30.4, false}, {"cancelamento", true, 40.9, false},
        {"documento", true, 40.9, true}, {"pago1", true, 40.9, true}, {"registros", false, 0, true},
    };
    for (const auto &c : casos) {
        for (const bool sim : {true, false}) {
            if (!c.oferecido && !sim)
                continue;
            SCOPED_TRACE(std::string(c.ponto) + (sim ? " sim" : " nao"));
            Raiz r;
            const auto saida = r.executar({QStringLiteral("--parar=") + c.ponto});
            ASSERT_TRUE(saida.morto) << saida.erros;
            EXPECT_EQ(r.n("select count(*) from CUPOM_TEMP"), c.oferecido ? 1 : 0);
            Tela tela(*r.t.b.contexto, {sim});
            auto &s = tela.s();
            EXPECT_EQ(perguntou(*tela.dialogos, "Existe um cupom que não foi finalizado!\rNúmero: 000001\r"),
                      c.oferecido);
            if (c.oferecido && sim) {
                ASSERT_TRUE(s.cupom.Aberto());
                EXPECT_EQ(s.modulo().COO, "000001");
                EXPECT_NEAR(s.cupom.TotalCupom, c.total, 0.001);
                EXPECT_EQ(s.DocumentoCupom.has_value(), c.comDocumento);
                if (s.cupom.QtdItensCupom == 0)
                    tela.registrar("555");
                ASSERT_TRUE(tela.fechar()) << s.TextoDisplay;
                if (std::string(c.ponto) == "pago1") {
                    // The subtotal and payment 1 were printed before the stop.
                    EXPECT_EQ(tela.impressora->chamadas["subtotal"], 0);
                    EXPECT_EQ(tela.impressora->chamadas["pagamento"], 0);
                }
            }
            EXPECT_EQ(r.n("select count(*) from CUPOM where NUMERO = '000001'"), 1);
            EXPECT_EQ(r.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 1"),
                      c.oferecido && !sim ? 1 : 0);
            EXPECT_LE(Raiz::vezes(Raiz::linhas(ArquivoEmitidos()), "000001"), 1);
            verificarAssentado(r);
            tela.registrar("555");
            EXPECT_EQ(s.modulo().COO, "000002");
        }
    }
}

// --- Stops at random moments --------------------------------------------------------------------------

int variavel(const char *nome, int padrao) {
    const char *v = std::getenv(nome);
    return v && *v ? std::atoi(v) : padrao;
}

TEST(Interrupcao, MortesAleatoriasDeixamCadaVendaUmaVez) {
    const int mortes = variavel("ZV_KILLS", 20);
    const unsigned semente = static_cast<unsigned>(variavel("ZV_KILL_SEED", 20261214));
    std::cout << "mortes: " << mortes << ", semente: " << semente << std::endl;
    std::mt19937 aleatorio(semente);
    // Most kills fall among the sales, timed from the moment the start settled; one in five anywhere from
    // the program's start (the recovery itself).
    std::uniform_int_distribution<int> espera(0, 1500), esperaInicio(0, 3000);
    Raiz r;
    r.fechar();
    auto resposta = [&] { return QStringLiteral("--retomar=") + (aleatorio() % 4 == 0 ? "nao" : "sim"); };
    int morreuSozinho = 0, abortos = 0;
    for (int i = 0; i < mortes; ++i) {
        QProcess p;
        p.start(QStringLiteral(ZV_VENDA_INTERROMPIDA), {QStringLiteral("--vendas=-1"), resposta()});
        ASSERT_TRUE(p.waitForStarted(30000));
        const bool noInicio = aleatorio() % 5 == 0;
        if (!noInicio) {
            while (!p.canReadLine() && p.state() == QProcess::Running)
                p.waitForReadyRead(1000);
            p.readLine();
        }
        if (p.waitForFinished(noInicio ? esperaInicio(aleatorio) : espera(aleatorio))) {
            // The embedded engine may abort a process that meets the lock table of one killed inside it:
            // that is one more stop, which the recovery must settle like the others.
            if (p.exitStatus() == QProcess::CrashExit) {
                ++abortos;
                continue;
            }
            ++morreuSozinho;
            ADD_FAILURE() << "morte " << i << ": o programa parou sozinho (" << p.exitCode()
                          << "): " << p.readAllStandardError().toStdString();
            continue;
        }
        p.kill(); // SIGKILL, to this child only
        p.waitForFinished();
    }
    // The last start settles the recovery and records nothing new.
    const auto saida = r.executar({QStringLiteral("--vendas=0"), resposta()});
    ASSERT_FALSE(saida.morto);
    EXPECT_EQ(saida.codigo, 0) << saida.erros;
    EXPECT_EQ(morreuSozinho, 0);
    std::cout << "paradas do próprio motor: " << abortos << std::endl;
    const auto emitidos = Raiz::linhas(ArquivoEmitidos());
    const auto diario = Raiz::linhas(ArquivoDiario());
    std::cout << "cupons: " << r.n("select count(*) from CUPOM")
              << ", gravados: " << r.n("select count(*) from CUPOM where CANCELADO = 0")
              << ", cancelados: " << r.n("select count(*) from CUPOM where CANCELADO = 1")
              << ", comprovantes emitidos: " << emitidos.size() << ", retomados: "
              << std::count_if(diario.begin(), diario.end(),
                               [](const std::string &l) { return l.starts_with("retomado"); })
              << std::endl;
    EXPECT_GT(r.n("select count(*) from CUPOM where CANCELADO = 0"), 0);
    verificarAssentado(r);
}

} // namespace
} // namespace zv::test::interrupcao
