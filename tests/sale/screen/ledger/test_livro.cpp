// The sale's ledger checked as a whole: the till's test program (zv_livro_caixa) runs a seeded cashier
// over a receipt-only till, an NFC-e till against the local SOAP responder acting as the tax authority,
// a SAT till on the SAT stand-in, and a receipt-only till taking cards through the card client stand-in,
// with faults and kills, and checks the invariants of the sale's money
// after every step; this test prepares its data root and starts it again after each kill, until the last
// step. ZV_LEDGER_STEPS and ZV_LEDGER_SEED choose the run (CI: the fixed seed below, a bounded number of
// steps); scripts/ledger.sh runs the long form. The last line says what ran, or the first violation.

#include "Livro.h"

#include "interrupcao/CaixaInterrompido.h"
#include "platform/os/Paths.h"
#include "sale/screen/CaixaNFCe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace zv::test::livro {
namespace {

// The till's rows, written once on the data root: the test products, the till's counters, a promotion on
// sugar (buy three, one free; "promocao" in ZV_LIVRO_SEM leaves it out), every discount and surcharge mode
// allowed.
void PrepararRaiz(SessaoTeste &t) {
    interrupcao::PrepararBanco(t.b);
    t.b.Sql("UPDATE PARAMETROS SET DESC_ACRES = '1111'");
    // The till's counters, as an installed till has them before its first sale.
    t.b.Sql(
        "INSERT INTO SEQUENCIA (NUMERO, SANGRIA, SUPRIMENTO) SELECT '0', 1, 1 FROM RDB$DATABASE WHERE NOT "
        "EXISTS (SELECT 1 FROM SEQUENCIA)");
    if (qEnvironmentVariable("ZV_LIVRO_SEM").split(',').contains("promocao"))
        return;
    platform::db::Query q(
        *t.b.conexao, "INSERT INTO PROMOCAO (CODIGO, ATIVO, TIPO_ENTRADA, ENTRADA, QT_ENTRADA, TIPO_DESC, "
                      "DESCONTO, DATA_INICIO, DATA_FIM, C_MAIORQUE, C_CLI_IDENT) VALUES ('ACUCAR', 1, 0, "
                      "'5', 3, 2, 1, :INI, :FIM, 0, 0)");
    q.bind(":INI", QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)))
        .bind(":FIM", QDateTime(QDate::currentDate().addDays(2), QTime(23, 59)))
        .exec();
}

enum class Tipo { Comprovante, NFCe, SAT, Cartao };

// The SAT till: the stand-in as the program's own library, its state under the data root (the
// activation code and the application's signature the till's row holds), a Simples Nacional store.
void PrepararSAT(SessaoTeste &t, const std::string &estado) {
    namespace fs = std::filesystem;
    fs::create_directories(estado);
    std::ofstream(estado + "/estado.ini") << "cnpjSoftwareHouse=11222333000181\n"
                                             "cnpjEmitente=11222333000181\n"
                                             "signAC=ASSINATURA-DO-AC\n"
                                             "codigoAtivacao=CODIGO-ATIV-987\n";
    const std::string pdv = platform::os::PastaDoPrograma();
    fs::create_directories(pdv);
    fs::copy_file(ZV_DLLSAT, pdv + "/dllsat.so", fs::copy_options::overwrite_existing);
    t.b.Sql("UPDATE PARAMETROS SET NFCE_SAT = 1, NFCE_NUMERO = 1, NFCE_TIPO_DANFE = 1, "
            "COD_ATIV_SAT = 'CODIGO-ATIV-987', SAT_AC = 'ASSINATURA-DO-AC', ATIVA_N_FISCAL = 1");
    t.b.Sql("UPDATE ESTOQUE SET CSOSN = '102'");
}

// The card till: the card client stand-in's library folder and working folder, the card voucher's
// template in the program folder, the vouchers printed to a file.
void PrepararCartao(SessaoTeste &t) {
    namespace fs = std::filesystem;
    const std::string pdv = platform::os::PastaDoPrograma();
    fs::create_directories(pdv + "TEF/PGWeb");
    fs::create_directories(pdv + "Report");
    fs::copy_file(ZV_RESOURCES_DIR "/Report/ComprovanteTEF.fr3", pdv + "Report/ComprovanteTEF.fr3",
                  fs::copy_options::overwrite_existing);
    auto &cfg = t.b.contexto->settings;
    cfg.Gravar("TEF", "PathDLL", fs::path(PGWEBLIB_COMPLETA).parent_path().string());
    cfg.Gravar("TEF", "ImpressoraComprovante", t.b.pasta() + "/comprovante.pdf");
}

// Runs the till's program once; its wait status.
int Executar(long passos, uint64_t semente, Tipo tipo) {
    std::vector<std::string> args = {ZV_LIVRO_CAIXA, "--semente=" + std::to_string(semente),
                                     "--passos=" + std::to_string(passos)};
    if (tipo == Tipo::NFCe)
        args.push_back("--nfce");
    if (tipo == Tipo::SAT)
        args.push_back("--sat");
    if (tipo == Tipo::Cartao)
        args.push_back("--cartao");
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The run on one till: the program started again after each kill until its last step. The last line
// printed is the run's summary, or its first violation (the test then fails).
void Rodar(Tipo tipo, const char *nome) {
    const long passos = VariavelInteira("ZV_LEDGER_STEPS", 400);
    const auto semente = static_cast<uint64_t>(VariavelInteira("ZV_LEDGER_SEED", 20261215));
    SessaoTeste t;
    PrepararRaiz(t);
    std::unique_ptr<ScopedEnv> roteiro, autorizadas, estadoSat;
    if (tipo == Tipo::SAT) {
        const std::string estado = t.b.pasta() + "/estado-sat";
        estadoSat = std::make_unique<ScopedEnv>("ZV_DLLSAT_PASTA", estado);
        PrepararSAT(t, estado);
    }
    if (tipo == Tipo::Cartao)
        PrepararCartao(t);
    if (tipo == Tipo::NFCe) {
        static ResponderSoap responder;
        responder.Roteiro({});
        roteiro = std::make_unique<ScopedEnv>("ZV_LIVRO_ROTEIRO", responder.ArquivoRoteiro());
        autorizadas = std::make_unique<ScopedEnv>("ZV_LIVRO_AUTORIZADAS", responder.ArquivoLog());
        interrupcao::PrepararNFCe(t.b, responder.URL("bom", ""), PastaCertificados() + "/store",
                                  responder.CAServidor());
    }
    // The program is the database's only user while it runs, as a till restarted after a stop is.
    t.b.contexto->frmmodulo.reset();
    t.b.conexao.reset();

    const auto inicio = std::chrono::steady_clock::now();
    long quedas = 0, paradasMotor = 0;
    std::string fim;
    for (long partida = 0; partida <= passos + 1; ++partida) {
        const int status = Executar(passos, semente, tipo);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            break;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
            ++quedas;
            continue;
        }
        // The embedded engine may abort a process that meets the lock table of one killed inside it: one
        // more stop for the recovery to settle.
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT && quedas > 0) {
            ++paradasMotor;
            continue;
        }
        for (const auto &l : Linhas(ArquivoLivro()))
            if (l.starts_with("violacao "))
                fim = l.substr(9);
        if (fim.empty())
            fim = "violação: semente " + std::to_string(semente) + ", o programa do caixa terminou com " +
                  (WIFSIGNALED(status) ? "o sinal " + std::to_string(WTERMSIG(status))
                                       : "o código " + std::to_string(WEXITSTATUS(status)));
        break;
    }
    long vendas = 0, feitos = 0;
    for (const auto &l : Linhas(ArquivoLivro())) {
        vendas += l.starts_with("venda ");
        feitos += l.starts_with("passo ");
    }
    if (fim.empty() && feitos + quedas + paradasMotor < passos)
        fim = "violação: semente " + std::to_string(semente) + ", o caixa parou no passo " +
              std::to_string(feitos);
    if (paradasMotor > 0)
        std::cout << "paradas do próprio motor: " << paradasMotor << std::endl;
    if (!fim.empty()) {
        ADD_FAILURE() << fim;
        std::cout << fim << std::endl;
        return;
    }
    std::cout << "ritmo: " << nome << ' ' << std::fixed << std::setprecision(1)
              << passos /
                     std::max(
                         0.001,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count())
              << " passos/s" << std::endl;
    std::cout << "ledger: " << passos << " steps, " << vendas << " sales, " << quedas
              << " kills, 0 violations" << std::endl;
}

TEST(Livro, CaixaDeComprovantes) {
    Rodar(Tipo::Comprovante, "comprovantes");
}

TEST(Livro, CaixaNFCe) {
    Rodar(Tipo::NFCe, "nfce");
}

TEST(Livro, CaixaSAT) {
    Rodar(Tipo::SAT, "sat");
}

TEST(Livro, CaixaComCartoes) {
    Rodar(Tipo::Cartao, "cartoes");
}

} // namespace
} // namespace zv::test::livro
