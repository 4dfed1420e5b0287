// A sale killed with SIGKILL and the sale screen started again on the same data root: the interrupted
// coupon is offered with its own number and recorded once (with the receipt issued before the stop) or
// cancelled; numbers are never given twice and no receipt is left without its sale. First at chosen
// points, then at random moments (ZV_KILLS kills, 20 by default; ZV_KILL_SEED chooses the moments).
// The same on an NFC-e till against the local SOAP responder acting as the authority: no note is
// authorised twice for one sale, nor without its sale.

#include "CaixaInterrompido.h"

#include "fiscal/base/texto.h"
#include "sale/CupomImpresso.h"

#include "sale/screen/CaixaNFCe.h"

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
// The responder of the NFC-e till, answering as an authority that remembers what it authorised.
ResponderSoap &Responder() {
    static ResponderSoap r;
    return r;
}

// A new authority that knows no note: status in operation, every note authorised (the answer leaving
// `atrasoMs` after the authority recorded it; with `primeiraSemResposta` the first answer never leaves),
// each key's situation as the authority holds it.
void RoteiroAutoridade(int atrasoMs, bool primeiraSemResposta = false) {
    const RespostaSoap autorizacao{.atrasoMs = atrasoMs, .autoridade = "autorizacao"};
    std::vector<RespostaSoap> envios{autorizacao};
    if (primeiraSemResposta)
        envios.insert(envios.begin(), RespostaSoap{.silencio = true, .autoridade = "autorizacao"});
    Responder().RoteiroEmSequencia({{kServicoStatus, {Status(107)}},
                                    {kServicoAutorizacao, envios},
                                    {kServicoConsulta, {RespostaSoap{.autoridade = "consulta"}}}});
}

struct Raiz {
    SessaoTeste t;
    explicit Raiz(bool nfce = false) {
        PrepararBanco(t.b);
        if (nfce)
            PrepararNFCe(t.b, Responder().URL("bom", ""), PastaCertificados() + "/store",
                         Responder().CAServidor());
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

std::vector<fs::path> ArquivosEm(const std::string &pasta) {
    std::vector<fs::path> r;
    if (fs::exists(pasta))
        for (const auto &e : fs::recursive_directory_iterator(pasta))
            if (e.is_regular_file())
                r.push_back(e.path());
    return r;
}

bool perguntou(const DialogosFalsos &d, const std::string &inicio) {
    for (const auto &v : d.vistos)
        if (v.texto.starts_with(inicio))
            return true;
    return false;
}

// What a restart must find once the recovery settled, whatever the stops were: every recorded sale once,
// numbers given once and without gaps, each live coupon's items summing to its total, no recovery row left
// but a sold coupon's item rows, which its sale leaves to the next opening.
void verificarCupons(Raiz &r) {
    EXPECT_EQ(r.n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_EQ(r.n("select count(*) from CUPOM_ITEM_TEMP i where not exists (select 1 from CUPOM c where "
                  "c.NUMERO = i.COD_CUPOM and c.CANCELADO = 0)"),
              0);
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
}

// The same, and each live coupon with its receipt and each receipt with its live coupon.
void verificarAssentado(Raiz &r) {
    verificarCupons(r);
    std::set<std::string> arquivos;
    if (fs::exists(PastaComprovantes()))
        for (const auto &e : fs::directory_iterator(PastaComprovantes()))
            arquivos.insert(e.path().filename().string());
    platform::db::Query q(*r.t.b.conexao, "select NUMERO, VALOR_TOTAL from CUPOM where CANCELADO = 0");
    q.exec();
    std::set<std::string> vivos;
    const auto emitidos = Raiz::linhas(ArquivoEmitidos());
    const auto diario = Raiz::linhas(ArquivoDiario());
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
        // Issued once: by this coupon's issue, or just before a stop that left no note of it, the
        // receipt then taken up by the restart.
        const long long vezes = Raiz::vezes(emitidos, numero);
        EXPECT_TRUE(vezes == 1 || (vezes == 0 && Raiz::vezes(diario, "adotado " + numero) > 0)) << vezes;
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
    EXPECT_EQ(s.cupomAberto.numero, "000002");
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
    EXPECT_EQ(tela.s().cupomAberto.numero, "000002");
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
                EXPECT_EQ(s.cupomAberto.numero, "000001");
                EXPECT_NEAR(s.cupomAberto.total.ToDouble(), c.total, 0.001);
                EXPECT_EQ(s.cupomAberto.documento.has_value(), c.comDocumento);
                if (s.cupomAberto.quantidadeItens == 0)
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
            EXPECT_EQ(s.cupomAberto.numero, "000002");
        }
    }
}

// The program killed once its coupon holds every kind of change (a seller chosen at the opening, a fuel
// delivery, a group's promotion, an item cancelled, a consumer named): the coupon the restart resumes is the
// one the same steps leave held (the twin run in this process), whole. Continued, the sale is recorded with
// its seller, promotion and delivery (marked sold); given up, the cancelled coupon still names the
// delivery, which its cancellation gives back.
TEST(Interrupcao, ProgramaMortoComCadaMudancaRetomaOCupomMantido) {
    sale::Cupom mantido;
    {
        Raiz gemea;
        gemea.abrir();
        PrepararMudancas(gemea.t.b);
        Tela tela(*gemea.t.b.contexto, {}, {}, false, ComVendedor);
        VendaComMudancas(tela);
        mantido = tela.s().cupomAberto;
        tela.queda();
    }
    ASSERT_EQ(mantido.codVendedor, VendedorEscolhido::kCodigo);
    ASSERT_EQ(mantido.importacao, sale::TipoImportacao::Mesa);
    ASSERT_DOUBLE_EQ(mantido.descontoPromocoes, kPromocaoGrupo) << testing::PrintToString(mantido);
    ASSERT_TRUE(mantido.item(2) && mantido.item(2)->abastecimento == kAbastecimento);

    for (const bool sim : {true, false}) {
        SCOPED_TRACE(sim ? "sim" : "nao");
        Raiz r;
        r.abrir();
        PrepararMudancas(r.t.b);
        const auto saida = r.executar({"--parar=mudancas", "--mudancas"});
        ASSERT_TRUE(saida.morto) << saida.erros;
        // Given up at the start, the coupon's cancellation gives its delivery back to the concentrator
        // (out of reach here: the attempt is logged).
        r.t.b.contexto->modulo.HabPosto = !sim;
        Tela tela(*r.t.b.contexto, {sim}, {}, false, ComVendedor);
        auto &s = tela.s();
        s.modulo().HabPosto = true;
        s.modulo().DescAcres = "1111"; // the closing gives the promotion as the coupon's discount
        if (sim) {
            ASSERT_TRUE(s.cupom.Aberto());
            // The opening time is the killed program's own clock's, not the twin's: whole otherwise.
            EXPECT_TRUE(s.cupomAberto.abertura.isValid());
            sale::Cupom esperado = mantido;
            esperado.abertura = s.cupomAberto.abertura;
            EXPECT_EQ(s.cupomAberto, esperado);
            ASSERT_TRUE(tela.fechar()) << s.TextoDisplay;
        } else {
            EXPECT_FALSE(s.cupom.Aberto());
            EXPECT_NE(r.t.b.Log().find("Erro ao liberar o abastecimento " + std::to_string(kAbastecimento)),
                      std::string::npos);
        }
        const std::string cupom = "(select CODIGO from CUPOM where NUMERO = '000001')";
        EXPECT_EQ(r.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = " +
                      std::string(sim ? "0" : "1")),
                  1);
        EXPECT_EQ(r.n("select count(*) from CUPOM_ITEM where NUMABAST = " + std::to_string(kAbastecimento) +
                      " and COD_CUPOM = " + cupom),
                  1);
        if (sim) {
            EXPECT_EQ(r.n("select COD_VENDEDOR from CUPOM where NUMERO = '000001'"),
                      VendedorEscolhido::kCodigo);
            EXPECT_EQ(r.n("select count(*) from CUPOM where NUMERO = '000001' and VALOR_DESCONTO = " +
                          QString::number(kPromocaoGrupo, 'f', 2).toStdString()),
                      1);
            EXPECT_EQ(r.n("select count(*) from POSTO_ABASTECIMENTO where SITUACAO = 2 and REGISTRO = " +
                          std::to_string(kAbastecimento)),
                      1);
        }
        tela.queda();
    }
}

// --- Stops at random moments --------------------------------------------------------------------------

int variavel(const char *nome, int padrao) {
    const char *v = std::getenv(nome);
    return v && *v ? std::atoi(v) : padrao;
}

// The test program started `mortes` times and killed at random moments: most kills fall among the sales,
// timed from the moment its start settled (up to `esperaMs`); one in five anywhere from the program's
// start (the recovery itself). The last start settles the recovery and records nothing new. Returns the
// starts the embedded engine aborted.
int MatarAleatoriamente(Raiz &r, int mortes, unsigned semente, int esperaMs, const QStringList &extra) {
    std::cout << "mortes: " << mortes << ", semente: " << semente << std::endl;
    std::mt19937 aleatorio(semente);
    std::uniform_int_distribution<int> espera(0, esperaMs), esperaInicio(0, 2 * esperaMs);
    r.fechar();
    auto resposta = [&] { return QStringLiteral("--retomar=") + (aleatorio() % 4 == 0 ? "nao" : "sim"); };
    int morreuSozinho = 0, abortos = 0;
    for (int i = 0; i < mortes; ++i) {
        QProcess p;
        p.start(QStringLiteral(ZV_VENDA_INTERROMPIDA),
                QStringList{QStringLiteral("--vendas=-1"), resposta()} + extra);
        if (!p.waitForStarted(30000)) {
            ADD_FAILURE() << "morte " << i << ": o programa não começou";
            return abortos;
        }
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
    const auto saida = r.executar(QStringList{QStringLiteral("--vendas=0"), resposta()} + extra);
    EXPECT_FALSE(saida.morto);
    EXPECT_EQ(saida.codigo, 0) << saida.erros;
    EXPECT_EQ(morreuSozinho, 0);
    std::cout << "paradas do próprio motor: " << abortos << std::endl;
    return abortos;
}

TEST(Interrupcao, MortesAleatoriasDeixamCadaVendaUmaVez) {
    Raiz r;
    MatarAleatoriamente(r, variavel("ZV_KILLS", 20),
                        static_cast<unsigned>(variavel("ZV_KILL_SEED", 20261214)), 1500, {});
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

// --- Two instances on one data root -------------------------------------------------------------------

// The test program left running: its standard output read as it comes, a line written to it to let it go
// on from the point it waits at, killed with SIGKILL where it stands.
class Instancia {
public:
    explicit Instancia(const QStringList &argumentos) {
        p_.start(QStringLiteral(ZV_VENDA_INTERROMPIDA), argumentos);
    }
    ~Instancia() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(-1);
        }
    }
    // Until the program wrote that line, or ended without it.
    bool esperar(const std::string &linha) {
        for (;;) {
            saida_ += p_.readAllStandardOutput().toStdString();
            if (saida_.find(linha + "\n") != std::string::npos)
                return true;
            if (p_.state() == QProcess::NotRunning)
                return false;
            p_.waitForReadyRead(1000);
        }
    }
    void prosseguir() {
        p_.write("\n");
        p_.waitForBytesWritten(-1);
    }
    void matar() {
        p_.kill();
        p_.waitForFinished(-1);
    }
    // Its end: the exit code (-1 killed), with what it wrote on its standard error.
    int fim() {
        p_.waitForFinished(-1);
        erros_ += p_.readAllStandardError().toStdString();
        return p_.exitStatus() == QProcess::CrashExit ? -1 : p_.exitCode();
    }
    const std::string &erros() const { return erros_; }

private:
    QProcess p_;
    std::string saida_, erros_;
};

// The fiscal instance and a receipt-only one ("/nf") as two programs on one data root: the fiscal one opens
// a coupon with two items and is killed while the other sells and records a whole sale (a second
// receipt-only start meanwhile refused). Neither the other instance's sale nor its next start touches that
// coupon; the fiscal instance's start resumes it whole and records it once, with its own items and amounts.
TEST(Interrupcao, DuasInstanciasNaMesmaRaizCadaUmaComSeuCupom) {
    Raiz r;
    r.fechar();
    const double arroz = 25.90, acucar = 4.50, cafe = 15.00;
    {
        Instancia fiscal({"--instancia=fiscal", "--esperar=item"});
        ASSERT_TRUE(fiscal.esperar("item")) << fiscal.erros();
        Instancia comprovante({"--instancia=comprovante", "--esperar=item"});
        ASSERT_TRUE(comprovante.esperar("item")) << comprovante.erros();
        fiscal.matar();
        // Another receipt-only start meanwhile is refused: it would take the coupon being sold as its own.
        {
            Instancia outra({"--instancia=comprovante", "--vendas=0"});
            EXPECT_EQ(outra.fim(), 4) << outra.erros();
            EXPECT_NE(
                outra.erros().find(
                    "Atenção: Já existe uma sessão aberta apenas para comprovante não fiscal neste caixa."),
                std::string::npos)
                << outra.erros();
        }
        comprovante.prosseguir();
        ASSERT_EQ(comprovante.fim(), 0) << comprovante.erros();
    }
    // The receipt-only instance started again: nothing of its own to resume.
    {
        Instancia comprovante({"--instancia=comprovante", "--vendas=0"});
        ASSERT_EQ(comprovante.fim(), 0) << comprovante.erros();
    }
    const auto diario = Raiz::linhas(ArquivoDiario());
    EXPECT_EQ(diario, (std::vector<std::string>{"gravado 000002"}));
    EXPECT_EQ(r.n("select count(*) from CUPOM_TEMP where NUMERO = '000001'"), 1);
    r.fechar();

    {
        Instancia fiscal({"--instancia=fiscal", "--vendas=0"});
        ASSERT_EQ(fiscal.fim(), 0) << fiscal.erros();
    }
    EXPECT_EQ(Raiz::linhas(ArquivoDiario()),
              (std::vector<std::string>{"gravado 000002", "retomado 000001", "gravado 000001"}));
    struct Venda {
        const char *numero;
        double total;
        std::vector<std::string> itens; // product, cancelled, total in cents
    };
    const auto centavos = [](double v) { return std::to_string(std::llround(v * 100)); };
    const Venda vendas[] = {
        {"000001", arroz + acucar, {"1 0 " + centavos(arroz), "5 0 " + centavos(acucar)}},
        {"000002",
         arroz + cafe,
         {"1 0 " + centavos(arroz), "5 1 " + centavos(acucar), "6 0 " + centavos(cafe)}},
    };
    for (const auto &v : vendas) {
        SCOPED_TRACE(v.numero);
        const std::string numero = std::string("'") + v.numero + "'";
        EXPECT_EQ(r.n("select count(*) from CUPOM where CANCELADO = 0 and NUMERO = " + numero), 1);
        EXPECT_EQ(
            r.n("select cast(round(VALOR_TOTAL * 100, 0) as integer) from CUPOM where NUMERO = " + numero),
            std::llround(v.total * 100));
        platform::db::Query q(
            *r.t.b.conexao,
            "select i.COD_PRODUTO, i.CANCELADO, cast(round(i.VALOR_TOTAL * 100, 0) as integer) "
            "from CUPOM_ITEM i join CUPOM c on c.CODIGO = i.COD_CUPOM where c.NUMERO = " +
                numero + " order by i.ITEM");
        q.exec();
        std::vector<std::string> itens;
        while (q.next())
            itens.push_back(base::Aparar(q.value(0).toString().toStdString()) + " " +
                            q.value(1).toString().toStdString() + " " + q.value(2).toString().toStdString());
        EXPECT_EQ(itens, v.itens);
    }
    EXPECT_EQ(r.n("select count(*) from CUPOM"), 2);
    verificarAssentado(r);
}

// --- The NFC-e till -----------------------------------------------------------------------------------

// Once the recovery settled on the NFC-e till: each note the authority authorised is the note of one
// recorded sale (its key, number and protocol), each recorded sale has its authorised note, numbers are
// authorised once and follow each other from 1 without a gap, and the note folders hold only the notes of
// recorded sales.
void verificarNotas(Raiz &r) {
    verificarCupons(r);
    const auto autorizadas = Responder().Autorizadas();
    std::map<std::string, NotaAutorizada> porChave;
    std::set<int> numeros;
    for (const auto &a : autorizadas) {
        SCOPED_TRACE(a.chave);
        EXPECT_TRUE(porChave.emplace(a.chave, a).second) << "chave autorizada duas vezes";
        EXPECT_TRUE(numeros.insert(a.numero).second) << "número autorizado duas vezes: " << a.numero;
    }
    platform::db::Query q(
        *r.t.b.conexao, "select NUMERO, CHAVE_NFCE, NFCE_NUM, NFCE_PROTOCOLO, OFFLINE, CANCELADO from CUPOM");
    q.exec();
    std::set<std::string> chaves;
    while (q.next()) {
        const std::string chave = q.texto("CHAVE_NFCE");
        SCOPED_TRACE(q.texto("NUMERO") + " " + chave);
        if (q.inteiro("CANCELADO") != 0) {
            EXPECT_EQ(porChave.count(chave), 0u) << "nota autorizada de um cupom cancelado";
            continue;
        }
        chaves.insert(chave);
        EXPECT_EQ(q.inteiro("OFFLINE"), 0);
        const auto a = porChave.find(chave);
        if (a == porChave.end()) {
            ADD_FAILURE() << "venda sem nota autorizada";
            continue;
        }
        EXPECT_EQ(q.inteiro("NFCE_NUM"), a->second.numero);
        EXPECT_EQ(q.texto("NFCE_PROTOCOLO"), a->second.protocolo);
    }
    for (const auto &a : autorizadas)
        EXPECT_EQ(chaves.count(a.chave), 1u) << "nota autorizada sem a sua venda: " << a.chave;
    if (!numeros.empty()) {
        EXPECT_EQ(*numeros.begin(), 1);
        EXPECT_EQ(*numeros.rbegin(), static_cast<int>(numeros.size()));
    }
    EXPECT_EQ(r.n("select NFCE_NUMERO from PARAMETROS"), static_cast<long long>(numeros.size()) + 1);
    for (const char *pasta : {"transmitidas", "validadas", "contingencias"})
        for (const auto &f : ArquivosEm(PastaNFCe(pasta))) {
            const std::string nome = f.filename().string();
            EXPECT_TRUE(nome.size() == 52 && nome.ends_with("-nfe.xml") && chaves.count(nome.substr(0, 44)))
                << "arquivo sem a sua venda: " << f;
        }
}

// The authority authorised the note and the program was killed before it read the answer: the recovery
// row holds the note sent, the coupon cannot be given up, and finishing it (after Yes or No) consults
// that note and records the sale with it; no second note is sent.
TEST(Interrupcao, NFCeAutorizadaSemRespostaNaoEmiteOutra) {
    for (const bool sim : {true, false}) {
        SCOPED_TRACE(sim ? "sim" : "nao");
        RoteiroAutoridade(0, true);
        Raiz r(true);
        QProcess p;
        p.start(QStringLiteral(ZV_VENDA_INTERROMPIDA),
                {QStringLiteral("--vendas=1"), QStringLiteral("--nfce")});
        ASSERT_TRUE(p.waitForStarted(30000));
        for (int i = 0; i < 600 && Responder().Autorizadas().empty() && p.state() == QProcess::Running; ++i)
            QTest::qWait(100);
        p.kill();
        p.waitForFinished();
        const auto autorizadas = Responder().Autorizadas();
        ASSERT_EQ(autorizadas.size(), 1u) << p.readAllStandardError().toStdString();
        const std::string chave = autorizadas[0].chave;
        EXPECT_EQ(r.texto("select DOC_CHAVE from CUPOM_TEMP"), chave);
        EXPECT_EQ(r.n("select DOC_NUMERO from CUPOM_TEMP"), 1);

        Tela tela(*r.t.b.contexto, {sim}, {}, true);
        auto &s = tela.s();
        EXPECT_TRUE(perguntou(*tela.dialogos, "Existe um cupom que não foi finalizado!\rNúmero: 000001\r"));
        EXPECT_EQ(perguntou(*tela.dialogos, "O documento fiscal deste cupom já foi emitido"), !sim);
        ASSERT_TRUE(s.cupom.Aberto());
        // Its items stay as the note has them.
        tela.registrar("555");
        EXPECT_EQ(s.cupomAberto.quantidadeItens, 2);
        ASSERT_TRUE(tela.fechar()) << s.TextoDisplay << r.t.b.Log();
        EXPECT_EQ(
            r.n("select count(*) from CUPOM where CANCELADO = 0 and NUMERO = '000001' and CHAVE_NFCE = '" +
                chave + "'"),
            1);
        size_t envios = 0, consultas = 0;
        for (const auto &pedido : Responder().Pedidos("bom")) {
            envios += pedido.caminho == kServicoAutorizacao;
            consultas += pedido.caminho == kServicoConsulta;
        }
        EXPECT_EQ(envios, 1u); // the one answered never
        EXPECT_EQ(consultas, 1u);
        tela.queda();
        verificarNotas(r);
    }
}

// The recovery row names a note the stop caught before or after it was filed for sending. Without its
// transmitted file it never left: No gives the coupon up, and its signed copy in the validated folder goes.
// With it the note may be valid: No is refused and the coupon stays open, its items as the note has them
// (none added, none cancelled).
// Either way the copies the stop caught halfway go.
TEST(Interrupcao, NFCeNaoEnviadaEDescartadaEnviadaPrendeOCupom) {
    for (const bool enviada : {false, true}) {
        SCOPED_TRACE(enviada ? "enviada" : "nao enviada");
        RoteiroAutoridade(0);
        Raiz r(true);
        ASSERT_TRUE(r.executar({"--parar=item", "--nfce"}).morto);
        const std::string chave = "35261211222333000181650010000000011123456789";
        const std::string nome = "202612/" + chave + "-nfe.xml";
        for (const char *pasta : {"validadas", "transmitidas"}) {
            if (std::string(pasta) == "transmitidas" && !enviada)
                continue;
            fs::create_directories(PastaNFCe(pasta) + "/202612");
            std::ofstream(PastaNFCe(pasta) + "/" + nome) << "<NFe/>";
            // A copy the stop caught halfway, under its temporary name.
            std::ofstream(PastaNFCe(pasta) + "/" + nome + ".tmp-1-1") << "<NF";
        }
        sale::RecoveryStore(*r.t.b.conexao, 1)
            .GuardaNotaEnviada({1, chave, PastaNFCe("transmitidas") + "/" + nome});
        Tela tela(*r.t.b.contexto, {false}, {}, true);
        auto &s = tela.s();
        EXPECT_EQ(perguntou(*tela.dialogos, "O documento fiscal deste cupom já foi emitido"), enviada);
        EXPECT_EQ(s.cupom.Aberto(), enviada);
        EXPECT_EQ(r.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 1"),
                  enviada ? 0 : 1);
        EXPECT_EQ(fs::exists(PastaNFCe("validadas") + "/" + nome), enviada);
        for (const char *pasta : {"validadas", "transmitidas"})
            EXPECT_FALSE(fs::exists(PastaNFCe(pasta) + "/" + nome + ".tmp-1-1")) << pasta;
        EXPECT_EQ(r.n("select count(*) from CUPOM_TEMP"), enviada ? 1 : 0);
        if (enviada) {
            tela.registrar("555");
            EXPECT_EQ(s.cupomAberto.quantidadeItens, 2);
            // Nor can one be cancelled: the sale would be recorded with a total the note does not have.
            tela.cancelarItem("1");
            EXPECT_EQ(s.cupomAberto.quantidadeItens, 2);
            EXPECT_NEAR(s.cupomAberto.total.ToDouble(), 30.4, 0.001);
        }
        tela.queda();
    }
}

TEST(Interrupcao, MortesAleatoriasNFCeDeixamCadaNotaUmaVez) {
    // The authority's answer leaves 150 ms after it authorised the note: stops fall in between too.
    RoteiroAutoridade(150);
    Raiz r(true);
    const int abortos = MatarAleatoriamente(r, variavel("ZV_KILLS", 20),
                                            static_cast<unsigned>(variavel("ZV_KILL_SEED", 20261214)), 2500,
                                            {QStringLiteral("--nfce")});
    const auto diario = Raiz::linhas(ArquivoDiario());
    std::cout << "cupons: " << r.n("select count(*) from CUPOM")
              << ", gravados: " << r.n("select count(*) from CUPOM where CANCELADO = 0")
              << ", cancelados: " << r.n("select count(*) from CUPOM where CANCELADO = 1") << ", retomados: "
              << std::count_if(diario.begin(), diario.end(),
                               [](const std::string &l) { return l.starts_with("retomado"); })
              << ", notas autorizadas: " << Responder().Autorizadas().size()
              << ", paradas do motor: " << abortos << std::endl;
    EXPECT_GT(r.n("select count(*) from CUPOM where CANCELADO = 0"), 0);
    verificarNotas(r);
}

} // namespace
} // namespace zv::test::interrupcao
