// The sale's ledger checked as a whole: the till's test program (zv_livro_caixa) runs a seeded cashier
// over a receipt-only till, an NFC-e till against the local SOAP responder acting as the tax authority,
// a SAT till on the SAT stand-in, and a receipt-only till taking cards through the card client stand-in,
// with faults and kills, and checks the invariants of the sale's money
// after every step; this test prepares its data root and starts it again after each kill, until the last
// step. ZV_LEDGER_STEPS and ZV_LEDGER_SEED choose the run (CI: the fixed seed below, a bounded number of
// steps); scripts/ledger.sh runs the long form. Only the kills the program draws are the harness's own:
// any other end of the program (an abort, a segmentation fault, an exit code) fails the run with the
// program's last output. Each till prints its steps, sales, cancellations, documents, kills and
// violations; the last line says what ran, or the first violation.

#include "Livro.h"
#include "Retaguarda.h"
#include "programa/ImportaPromocoes.h"
#include "programa/ResumoGaveta.h"
#include "programa/ResumoPedidos.h"
#include "programa/ResumoQuedas.h"
#include "programa/ResumoRecebimentos.h"
#include "programa/ResumoTrocas.h"
#include "programa/SequenciasFiscais.h"

#include "interrupcao/CaixaInterrompido.h"
#include "orders/RetaguardaDemonstracao.h"
#include "platform/os/Paths.h"
#include "sale/screen/CaixaNFCe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace zv::test::livro {
namespace {

// The till's rows, written once on the data root: the test products and one of the ledger's own sold by
// weight at a price whose products with grams fall between cents, the till's counters, a promotion on
// sugar (buy three, one free, from yesterday on for as long as a run's clock goes; "promocao" in
// ZV_LIVRO_SEM leaves it out), every discount and surcharge mode allowed.
void PrepararRaiz(SessaoTeste &t) {
    interrupcao::PrepararBanco(t.b);
    InserirProduto(*t.b.conexao, {"124", "124", "QUEIJO PRATO", "KG", 39.87});
    t.b.Sql("UPDATE ESTOQUE SET NCM = '10063021', ALIQNACIONAL = 0, PRED_BC = 0 WHERE CODIGO = '124'");
    t.b.Sql("UPDATE PARAMETROS SET DESC_ACRES = '1111'");
    t.b.Sql("UPDATE PARAMETROS SET BALANCA_NDIGITOS = 4"); // the scale's labels: four digits of code
    // The receivables' receipts: their totalizer, and their template in the program folder.
    for (const auto &sql : SqlTotalizadorRecebimento())
        t.b.Sql(sql);
    std::filesystem::create_directories(platform::os::PastaDoPrograma() + "Report");
    std::filesystem::copy_file(ZV_RESOURCES_DIR "/Report/ComprovanteDeRecebimento.fr3",
                               platform::os::PastaDoPrograma() + "Report/ComprovanteDeRecebimento.fr3",
                               std::filesystem::copy_options::overwrite_existing);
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
        .bind(":FIM", QDateTime(QDate::currentDate().addDays(3650), QTime(23, 59)))
        .exec();
    if (std::string erro; !ImportarPromocoes(*t.b.conexao, t.b.contexto->logs, QDate::currentDate(), erro))
        ADD_FAILURE() << erro;
}

enum class Tipo { Comprovante, NFCe, SAT, Cartao };

// The back office the tills import from: one private MariaDB server for the run, its databases built anew
// for each till ("retaguarda" in ZV_LIVRO_SEM leaves it out: the tills then import nothing).
BancosRetaguarda *ServidorRetaguarda(Motor motor = Motor::MariaDb) {
    static std::unique_ptr<BancosRetaguarda> b[2];
    static bool iniciado[2] = {false, false};
    const int i = motor == Motor::Firebird;
    if (!iniciado[i]) {
        iniciado[i] = true;
        b[i] = motor == Motor::Firebird
                   ? std::make_unique<BancosRetaguarda>(orders::RetaguardaDemonstracao::CriarTabelas)
                   : std::make_unique<BancosRetaguarda>();
        if (std::string erro; !b[i]->Iniciar(erro)) {
            ADD_FAILURE() << "retaguarda: " << erro;
            b[i].reset();
        }
    }
    return b[i].get();
}

// The till reaches it through its own settings, pre-sales on; its program lays the documents out there
// through ZV_LIVRO_RETAGUARDA. On MariaDB the till (`caixa`, its number) has an account of its own, which
// the harness's may lock and whose connections it may end (an outage of the back office for that till).
std::unique_ptr<ScopedEnv> PrepararRetaguarda(SessaoTeste &t, bool recriar = true,
                                              Motor motor = Motor::MariaDb, int caixa = 1) {
    if (qEnvironmentVariable("ZV_LIVRO_SEM").split(',').contains("retaguarda"))
        return nullptr;
    auto *b = ServidorRetaguarda(motor);
    if (!b || (recriar && !b->Recriar()))
        return nullptr;
    if (recriar)
        SemearRetaguarda(b->retaguarda());
    if (motor == Motor::MariaDb) {
        const std::string conta = "'caixa_livro" + std::to_string(caixa) + "'@'%'";
        if (!b->Sql("CREATE USER IF NOT EXISTS " + conta + " IDENTIFIED BY '" + BancosRetaguarda::kSenha +
                    "'; ALTER USER " + conta + " ACCOUNT UNLOCK; GRANT ALL ON retaguarda.* TO " + conta +
                    "; GRANT ALL ON f_auto.* TO " + conta +
                    "; GRANT CREATE USER, CONNECTION ADMIN ON *.* TO '" + BancosRetaguarda::kUsuario +
                    "'@'%';"))
            return nullptr;
        t.b.contexto->settings.Gravar("BancoServidor", "UsuarioMySQL", "caixa_livro" + std::to_string(caixa));
    }
    t.b.Sql("UPDATE PARAMETROS SET ATIVA_PRE_VENDA = 0, BANCO_HOST = '" + b->Host() +
            "', BANCO_CAMINHO_BASE = '" + b->Caminho() + "'");
    return std::make_unique<ScopedEnv>("ZV_LIVRO_RETAGUARDA",
                                       motor == Motor::Firebird ? b->Caminho() : std::to_string(b->porta()));
}

// The run's account of its hand-overs: documents made, handed over whole, sold, cancelled with their
// coupon, undone (a refusal or a stop part-way) and refused because another till held them.
std::string ResumoImportacoes(const std::vector<std::string> &livro) {
    long docs = 0, completas = 0, desfeitas = 0, nenhuma = 0, vendidas = 0, outro = 0, encontros = 0,
         recusas = 0, abrindo = 0, pedidos = 0, presos = 0, mudancas = 0, conciliacoes = 0, recusadas = 0,
         pagas = 0, ordens = 0;
    std::set<std::string> vendas, cupons;
    for (const auto &l : livro) {
        docs += l.starts_with("doc ");
        outro += l.starts_with("recusa_outro_caixa ");
        abrindo += l.starts_with("queda_abrindo ");
        if (l.starts_with("encontro prevenda ") || l.starts_with("encontro mesa ")) {
            // "encontro <kind> <code> <what the other till had done: preso, vendido, nenhum> <outcome> ..."
            std::istringstream e(l);
            std::string x, tipo, codigo, encontrado, como;
            e >> x >> tipo >> codigo >> encontrado >> como;
            ++pedidos;
            encontros += encontrado != "nenhum";
            presos += encontrado == "preso";
            recusas += encontrado != "nenhum" && como == "recusado";
        }
        if (l.starts_with("venda "))
            vendas.insert(l.substr(6, l.find(' ', 6) - 6));
        mudancas += l.starts_with("muda ");
        conciliacoes += l.starts_with("concilia ");
        recusadas += l.starts_with("concilia ") && l.find(" recusa ") != std::string::npos;
        pagas += l.starts_with("concilia_f3 ");
        ordens += l.starts_with("os_cancela ");
        if (!l.starts_with("importa "))
            continue;
        std::istringstream e(l);
        std::string x, tipo, codigo, coo, como;
        e >> x >> tipo >> codigo >> coo >> como;
        completas += como == "completo";
        desfeitas += como == "desfeita" || como == "parcial";
        nenhuma += como == "nenhum";
        if (como == "completo")
            cupons.insert(coo);
    }
    for (const auto &c : cupons)
        vendidas += vendas.count(c);
    return std::to_string(docs) + " documents, " + std::to_string(completas) + " handed over, " +
           std::to_string(vendidas) + " sold, " + std::to_string(desfeitas) + " undone, " +
           std::to_string(nenhuma) + " not taken, " + std::to_string(outro) + " refused (another till), " +
           std::to_string(encontros) + " meetings on one document of " + std::to_string(pedidos) +
           " sought (" + std::to_string(presos) + " while held, " + std::to_string(encontros - presos) +
           " once sold; " + std::to_string(recusas) + " refused), " + std::to_string(abrindo) +
           " kills between the claim and the coupon, " + std::to_string(mudancas) +
           " changed in the back office during the hand-over, " + std::to_string(conciliacoes) + " merges (" +
           std::to_string(recusadas) + " refused by the printer, " + std::to_string(pagas) +
           " of them taken to F3), " + std::to_string(ordens) + " service orders cancelled, " +
           ResumoQuedas(livro);
}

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

// A failed run's files kept for its diagnosis, under the build folder (ZV_LIVRO_FALHAS chooses another):
// each till's data root whole (its database, the till's log and its program's output, the harness's
// journal), the files named (the authority's log), and the back office's log and rows, in a folder named
// after the test, the seed and the moment, printed as "falha guardada em <folder>". A passing run keeps
// nothing: the roots go with their test as before.
class FalhaGuardada {
public:
    FalhaGuardada(std::string nome, std::vector<std::pair<std::string, std::string>> copias,
                  const BancosRetaguarda *retaguarda)
        : nome_(std::move(nome)), copias_(std::move(copias)), retaguarda_(retaguarda) {}
    ~FalhaGuardada() {
        if (::testing::Test::HasFailure())
            Guardar();
    }
    FalhaGuardada(const FalhaGuardada &) = delete;
    FalhaGuardada &operator=(const FalhaGuardada &) = delete;

private:
    void Guardar() const {
        namespace fs = std::filesystem;
        const QString base = qEnvironmentVariable("ZV_LIVRO_FALHAS", ZV_BUILD_DIR "/ledger-falhas");
        const std::string pasta = base.toStdString() + "/" + nome_ + "-" +
                                  std::to_string(VariavelInteira("ZV_LEDGER_SEED", 20261215)) + "-" +
                                  QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString() +
                                  "-" + std::to_string(getpid());
        std::error_code ec;
        fs::create_directories(pasta, ec);
        for (const auto &[destino, origem] : copias_)
            fs::copy(origem, pasta + "/" + destino,
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (retaguarda_)
            retaguarda_->Guardar(pasta + "/retaguarda");
        std::cout << "falha guardada em " << pasta << std::endl;
    }

    std::string nome_;
    std::vector<std::pair<std::string, std::string>> copias_;
    const BancosRetaguarda *retaguarda_;
};

// The till program's output of every start, kept for the report of a crash.
std::string ArquivoSaida() {
    return Raiz() + "/caixa.log";
}

// Runs the till's program once, its output added to ArquivoSaida(); its wait status.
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
    posix_spawn_file_actions_t saida;
    posix_spawn_file_actions_init(&saida);
    posix_spawn_file_actions_addopen(&saida, STDOUT_FILENO, ArquivoSaida().c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&saida, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int erro = posix_spawn(&pid, argv[0], &saida, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&saida);
    if (erro != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The steps a till ran: the last one its journal shows begun.
long PassosRodados(const std::vector<std::string> &livro) {
    long ultimo = 0;
    for (const auto &l : livro)
        if (l.starts_with("inicio "))
            ultimo = std::max(ultimo, std::stol(l.substr(7)));
    return ultimo;
}

// The SIGTERMs the program drew for itself so far ("termino <step>" in the journal).
long Terminos(const std::string &livro = ArquivoLivro()) {
    long n = 0;
    for (const auto &l : Linhas(livro))
        n += l.starts_with("termino ");
    return n;
}

// The sequences a run met that a plain count does not show: SIGTERMs with a question open, stops at the
// start's question, cash movements a kill cut (and how the next start found them), cards typed again
// split otherwise (and how often the till refused it).
std::string Sequencias(long terminos) {
    long pergunta = 0, movimentos = 0, gravados = 0, comprovante = 0, redivisoes = 0, recusadas = 0;
    for (const auto &l : Linhas(ArquivoLivro())) {
        pergunta += l.starts_with("pergunta_inicio ");
        movimentos += l.starts_with("mov_acerto ");
        gravados += l.starts_with("mov_acerto ") && l.ends_with(" gravado");
        comprovante += l == "mov_queda comprovante";
        redivisoes += l.starts_with("redivisao ");
        recusadas += l.starts_with("redivisao_recusada ");
    }
    return std::to_string(terminos) + " SIGTERM stops, " + std::to_string(pergunta) +
           " stops at the start's question, " + std::to_string(movimentos) + " movements cut (" +
           std::to_string(gravados) + " recorded, " + std::to_string(comprovante) + " at the voucher), " +
           std::to_string(redivisoes) + " card re-splits (" + std::to_string(recusadas) + " refused)";
}

// The run on one till: the program started again after each kill until its last step. The last line
// printed is the run's summary, or its first violation (the test then fails).
void Rodar(Tipo tipo, const char *nome) {
    const long passos = VariavelInteira("ZV_LEDGER_STEPS", 400);
    const auto semente = static_cast<uint64_t>(VariavelInteira("ZV_LEDGER_SEED", 20261215));
    SessaoTeste t;
    PrepararRaiz(t);
    const auto retaguarda = PrepararRetaguarda(t);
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
    // The till's decimals: two, as its rows keep them.
    t.b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0");
    ScopedEnv casas("ZV_LIVRO_CASAS", "2");
    // The till's clock starts on today's date and moves with the steps (the program's Relogio); the NFC-e
    // till's on the month's last day, so that its notes meet the month's turn.
    const QDate hoje = QDate::currentDate();
    ScopedEnv primeiroDia("ZV_LIVRO_DIA",
                          (tipo == Tipo::NFCe ? QDate(hoje.year(), hoje.month(), hoje.daysInMonth()) : hoje)
                              .toString(Qt::ISODate)
                              .toStdString());
    // The program is the database's only user while it runs, as a till restarted after a stop is.
    t.b.contexto->frmmodulo.reset();
    t.b.conexao.reset();
    std::vector<std::pair<std::string, std::string>> copias = {{"caixa", t.b.pasta()}};
    if (autorizadas)
        copias.emplace_back("sefaz.log", qEnvironmentVariable("ZV_LIVRO_AUTORIZADAS").toStdString());
    const FalhaGuardada guarda(std::string("Livro-") + nome, copias,
                               retaguarda ? ServidorRetaguarda() : nullptr);

    const auto inicio = std::chrono::steady_clock::now();
    long quedas = 0, terminos = 0;
    std::string fim;
    for (long partida = 0; partida <= passos + 1; ++partida) {
        const long terminosAntes = Terminos();
        const int status = Executar(passos, semente, tipo);
        if (status == -1) {
            fim = "falha do ensaio: semente " + std::to_string(semente) + ", o programa do caixa " +
                  ZV_LIVRO_CAIXA + " não pôde ser iniciado";
            break;
        }
        // A SIGTERM the program drew in this start ends it with its own code 0: a stop like a kill, not the
        // run's end. A start that drew none and ended with 0 ran the till's last step (or found it run).
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && Terminos() > terminosAntes) {
            ++terminos;
            continue;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            break;
        // Only the kill the program draws is the harness's own; any other end is a crash or a failure.
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
            ++quedas;
            continue;
        }
        for (const auto &l : Linhas(ArquivoLivro()))
            if (l.starts_with("violacao "))
                fim = l.substr(9);
        if (fim.empty()) {
            long passo = 0;
            for (const auto &l : Linhas(ArquivoLivro()))
                if (l.starts_with("inicio "))
                    passo = std::stol(l.substr(7));
            fim = "violação: semente " + std::to_string(semente) + ", passo " + std::to_string(passo) +
                  ", o programa do caixa terminou com " +
                  (WIFSIGNALED(status) ? "o sinal " + std::to_string(WTERMSIG(status)) + " (" +
                                             strsignal(WTERMSIG(status)) + ")"
                                       : "o código " + std::to_string(WEXITSTATUS(status)));
        }
        break;
    }
    long vendas = 0, feitos = 0, cancelamentos = 0;
    for (const auto &l : Linhas(ArquivoLivro())) {
        vendas += l.starts_with("venda ");
        feitos += l.starts_with("passo ");
        cancelamentos += l.starts_with("cancelamento ");
    }
    if (fim.empty() && feitos + quedas + terminos < passos)
        fim = "violação: semente " + std::to_string(semente) + ", o caixa parou no passo " +
              std::to_string(feitos);
    // The documents issued: notes the authority authorised, CF-e the equipment issued, receipts.
    long documentos = 0;
    if (tipo == Tipo::NFCe) {
        std::set<std::string> chaves;
        for (const auto &l : Linhas(qEnvironmentVariable("ZV_LIVRO_AUTORIZADAS").toStdString()))
            if (const auto k = l.find("\"autorizada\""); k != std::string::npos)
                chaves.insert(l.substr(k, 60));
        documentos = static_cast<long>(chaves.size());
    } else if (tipo == Tipo::SAT) {
        for (const auto &l : Linhas(qEnvironmentVariable("ZV_DLLSAT_PASTA").toStdString() + "/cfe.txt"))
            documentos += l.starts_with("emitido");
    } else
        documentos = static_cast<long>(Linhas(interrupcao::ArquivoEmitidos()).size());
    const long rodados = PassosRodados(Linhas(ArquivoLivro()));
    std::cout << "till " << nome << ": " << rodados << " steps, " << vendas << " sales, " << cancelamentos
              << " cancellations, " << documentos << " documents, " << quedas << " kills, "
              << (fim.empty() ? 0 : 1) << " violations" << std::endl;
    std::cout << "sequences " << nome << ": " << Sequencias(terminos) << std::endl;
    std::cout << "drawer " << nome << ": " << ResumoGaveta(Linhas(ArquivoLivro())) << std::endl;
    std::cout << "fiscal " << nome << ": " << SequenciasFiscais(Linhas(ArquivoLivro())) << std::endl;
    std::cout << "exchanges " << nome << ": " << ResumoTrocas(Linhas(ArquivoLivro())) << std::endl;
    std::cout << "receivables " << nome << ": " << ResumoRecebimentos(Linhas(ArquivoLivro())) << std::endl;
    if (tipo == Tipo::Comprovante)
        std::cout << "orders " << nome << ": " << ResumoPedidos(Linhas(ArquivoLivro())) << std::endl;
    if (!fim.empty()) {
        // The program's last words (ZV_LIVRO_LINHAS of them, 150 by default).
        const auto saida = Linhas(ArquivoSaida());
        const auto linhas = static_cast<size_t>(VariavelInteira("ZV_LIVRO_LINHAS", 150));
        std::cout << "--- " << ArquivoSaida() << " (fim) ---\n";
        for (size_t i = saida.size() > linhas ? saida.size() - linhas : 0; i < saida.size(); ++i)
            std::cout << saida[i] << '\n';
        std::cout << "---" << std::endl;
        // And the journal's last lines: the steps, stops and notes that led there.
        const auto diario = Linhas(ArquivoLivro());
        std::cout << "--- " << ArquivoLivro() << " (fim) ---\n";
        for (size_t i = diario.size() > linhas ? diario.size() - linhas : 0; i < diario.size(); ++i)
            std::cout << diario[i] << '\n';
        std::cout << "---" << std::endl;
        std::cout << fim << std::endl;
        ADD_FAILURE() << fim;
        return;
    }
    if (retaguarda)
        std::cout << "imports " << nome << ": " << ResumoImportacoes(Linhas(ArquivoLivro())) << std::endl;
    std::cout << "ritmo: " << nome << ' ' << std::fixed << std::setprecision(1)
              << rodados /
                     std::max(
                         0.001,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count())
              << " passos/s" << std::endl;
    std::cout << "ledger: " << rodados << " steps, " << vendas << " sales, " << cancelamentos
              << " cancellations, " << documentos << " documents, " << quedas << " kills, 0 violations"
              << std::endl;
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

// The receipt-only till of a store in Brazil, the machine's clock in local time (TZ=America/Sao_Paulo),
// over the run's first hours (at most 60 steps, 06:00 to 09:30): the promotions the back office sent with
// its offset hold from their first minute there too.
TEST(Livro, CaixaNoFusoDeSaoPaulo) {
    ScopedEnv passos("ZV_LEDGER_STEPS",
                     std::to_string(std::min(VariavelInteira("ZV_LEDGER_STEPS", 400), 60L)));
    {
        ScopedEnv fuso("TZ", "America/Sao_Paulo"), marca("ZV_LIVRO_FUSO", "1");
        tzset();
        Rodar(Tipo::Comprovante, "fuso");
    }
    tzset();
}

// --- Two tills on one back office ---------------------------------------------------------------------

// A receipt-only till's program run on its own data root, as Executar runs it, with the variables given
// (NAME=value) in place of the test's own, until its last step; the kills it drew, and its end: empty, or
// the first violation or the crash.
struct FimCaixa {
    long quedas = 0, terminos = 0;
    std::string fim;
};
FimCaixa RodarEm(const std::string &raiz, const std::vector<std::string> &variaveis, long passos,
                 uint64_t semente) {
    std::vector<std::string> args = {ZV_LIVRO_CAIXA, "--semente=" + std::to_string(semente),
                                     "--passos=" + std::to_string(passos)};
    std::vector<std::string> ambiente;
    for (char **e = environ; *e; ++e) {
        const std::string v = *e;
        const bool trocada = std::any_of(variaveis.begin(), variaveis.end(), [&](const std::string &x) {
            return v.substr(0, v.find('=') + 1) == x.substr(0, x.find('=') + 1);
        });
        if (!trocada)
            ambiente.push_back(v);
    }
    ambiente.insert(ambiente.end(), variaveis.begin(), variaveis.end());
    std::vector<char *> argv, envp;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &a : ambiente)
        envp.push_back(a.data());
    envp.push_back(nullptr);
    const std::string saida = raiz + "/caixa.log", livro = raiz + "/livro.txt";
    FimCaixa r;
    for (long partida = 0; partida <= passos + 1; ++partida) {
        const long terminosAntes = Terminos(livro);
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, saida.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&acoes, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        const int erro = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&acoes);
        int status = 0;
        if (erro == 0)
            waitpid(pid, &status, 0);
        // A SIGTERM the program drew in this start is a stop, as for one till; any other exit 0 its last
        // step.
        if (erro == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && Terminos(livro) > terminosAntes) {
            ++r.terminos;
            continue;
        }
        if (erro == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            long feitos = 0;
            for (const auto &l : Linhas(livro))
                feitos += l.starts_with("passo ");
            if (feitos + r.quedas + r.terminos < passos)
                r.fim = "violação: semente " + std::to_string(semente) + ", o caixa " + raiz +
                        " parou no passo " + std::to_string(feitos);
            return r;
        }
        if (erro == 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
            ++r.quedas;
            continue;
        }
        for (const auto &l : Linhas(livro))
            if (l.starts_with("violacao "))
                r.fim = l.substr(9);
        // A program that could not be started is the harness's failure, not the till's.
        if (r.fim.empty() && erro != 0)
            r.fim = "falha do ensaio: semente " + std::to_string(semente) + ", o programa do caixa " + raiz +
                    " não pôde ser iniciado: " + strerror(erro);
        if (r.fim.empty())
            r.fim = "violação: semente " + std::to_string(semente) + ", o programa do caixa " + raiz +
                    " terminou com " +
                    (WIFSIGNALED(status) ? "o sinal " + std::to_string(WTERMSIG(status))
                                         : "o código " + std::to_string(WEXITSTATUS(status)));
        return r;
    }
    return r;
}

// The meetings the second till brought about, from its journal: per kind ("prevenda preso", "mesa vendido",
// ...) the ones that came (the first till held or had sold the document when the second answered), the tries
// and the refusals; and the requests the first till took up, from its own.
struct ContaEncontros {
    std::map<std::string, long> feitos;
    long tentativas = 0, recusas = 0, atendidos = 0;
};
constexpr const char *kTiposEncontro[] = {"prevenda preso", "mesa preso", "prevenda vendido", "mesa vendido"};
ContaEncontros ContarEncontros(const std::vector<std::string> &livro) {
    ContaEncontros r;
    for (const auto &l : livro) {
        r.atendidos += l.starts_with("atende ");
        std::istringstream e(l);
        std::string x, tipo, codigo, encontrado, como;
        e >> x >> tipo >> codigo >> encontrado >> como;
        if (x != "encontro" || (tipo != "prevenda" && tipo != "mesa"))
            continue;
        ++r.tentativas;
        if (encontrado == "preso" || encontrado == "vendido") {
            ++r.feitos[tipo + " " + encontrado];
            r.recusas += como == "recusado";
        }
    }
    return r;
}
std::string TextoEncontros(const ContaEncontros &e, long pedidos) {
    long feitos = 0;
    std::string tipos;
    for (const char *t : kTiposEncontro) {
        const long n = e.feitos.count(t) ? e.feitos.at(t) : 0;
        feitos += n;
        tipos += std::string(tipos.empty() ? "" : ", ") + t + " " + std::to_string(n);
    }
    return std::to_string(feitos) + " meetings of " + std::to_string(pedidos * std::size(kTiposEncontro)) +
           " asked (" + tipos + "; " + std::to_string(e.recusas) + " refused, " +
           std::to_string(e.tentativas) + " tries)";
}

// The documents each till sold, by "<kind> <code>": handed over whole into a coupon that was recorded.
std::set<std::string> DocumentosVendidos(const std::vector<std::string> &livro) {
    std::set<std::string> vendas, r;
    std::vector<std::pair<std::string, std::string>> entregues; // coupon, document
    for (const auto &l : livro) {
        std::istringstream e(l);
        std::string tipo, a, b, coo, como;
        e >> tipo >> a >> b >> coo >> como;
        if (tipo == "venda")
            vendas.insert(a);
        if (tipo == "importa" && como == "completo")
            entregues.push_back({coo, a + " " + b});
    }
    for (const auto &[coo, doc] : entregues)
        if (vendas.count(coo))
            r.insert(doc);
    return r;
}

// Two receipt-only tills, each on its own data root, run at once against one back office: each lays out
// documents and hands over the ones the windows list, its own or the other's; a document the other till
// holds is refused with the program's message. The tills also meet on purpose, ZV_LIVRO_ENCONTROS times of
// each kind (by default two, one every 400 steps on longer runs, fewer on short ones): the second chooses a
// document in its window and answers the window's question only once the first holds it or has sold it (a
// pre-sale or a table), and must be refused, keeping nothing. Each till checks its own coupons against the
// documents; at the end no document was sold by both, and a meeting asked for that never came fails the
// run as the harness's own failure ("falha do ensaio"), not the till's.
void DoisCaixas(Motor motor, long passosPadrao) {
    const long passos = VariavelInteira("ZV_LEDGER_STEPS", passosPadrao);
    const auto semente = static_cast<uint64_t>(VariavelInteira("ZV_LEDGER_SEED", 20261215));
    ScopedEnv casas("ZV_LIVRO_CASAS", "2");
    ScopedEnv primeiroDia("ZV_LIVRO_DIA", QDate::currentDate().toString(Qt::ISODate).toStdString());
    std::vector<std::unique_ptr<SessaoTeste>> sessoes;
    std::unique_ptr<ScopedEnv> retaguarda;
    for (int i = 0; i < 2; ++i) {
        auto t = std::make_unique<SessaoTeste>();
        PrepararRaiz(*t);
        auto r = PrepararRetaguarda(*t, i == 0, motor, i + 1);
        if (!r)
            GTEST_SKIP() << "sem retaguarda";
        if (i == 0)
            retaguarda = std::move(r);
        t->b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0");
        sessoes.push_back(std::move(t));
    }
    for (auto &t : sessoes) {
        t->b.contexto->frmmodulo.reset();
        t->b.conexao.reset();
    }
    const std::string raiz[2] = {sessoes[0]->b.pasta(), sessoes[1]->b.pasta()};
    const FalhaGuardada guarda(std::string("Livro-dupla-") + NomeMotor(motor),
                               {{"caixa1", raiz[0]}, {"caixa2", raiz[1]}}, ServidorRetaguarda(motor));
    // The second till brings a meeting about every 20 steps at most, within the first half of its run.
    const long encontros =
        VariavelInteira("ZV_LIVRO_ENCONTROS", std::max(passos / 400, std::min(2L, passos / 160)));
    FimCaixa fim[2];
    {
        std::vector<std::thread> caixas;
        for (int i = 0; i < 2; ++i)
            caixas.emplace_back([&, i] {
                fim[i] = RodarEm(raiz[i],
                                 {"ZORVANA_HOME=" + raiz[i], "ZV_LIVRO_CAIXA_NUMERO=" + std::to_string(i + 1),
                                  "ZV_LIVRO_OUTRO=" + raiz[1 - i],
                                  "ZV_LIVRO_ENCONTROS=" + std::to_string(encontros)},
                                 passos, semente + static_cast<uint64_t>(i));
                // The other till waits for this one's turns no longer.
                std::ofstream(raiz[i] + "/encerrado.txt") << "fim\n";
            });
        for (auto &c : caixas)
            c.join();
    }
    std::set<std::string> vendidos[2];
    ContaEncontros conta;
    for (int i = 0; i < 2; ++i) {
        const auto livro = Linhas(raiz[i] + "/livro.txt");
        long vendas = 0;
        for (const auto &l : livro)
            vendas += l.starts_with("venda ");
        vendidos[i] = DocumentosVendidos(livro);
        const ContaEncontros e = ContarEncontros(livro);
        if (i == 1)
            conta = e;
        std::cout << "till dupla-" << i + 1 << ": " << PassosRodados(livro) << " steps, " << vendas
                  << " sales, " << fim[i].quedas << " kills, " << fim[i].terminos << " SIGTERM stops, "
                  << (i == 0 ? std::to_string(e.atendidos) + " meeting requests taken up"
                             : TextoEncontros(e, encontros))
                  << ", " << (fim[i].fim.empty() ? 0 : 1) << " violations" << std::endl;
        std::cout << "imports dupla-" << i + 1 << ": " << ResumoImportacoes(livro) << std::endl;
        if (!fim[i].fim.empty()) {
            const auto saida = Linhas(raiz[i] + "/caixa.log");
            for (size_t k = saida.size() > 150 ? saida.size() - 150 : 0; k < saida.size(); ++k)
                std::cout << saida[k] << '\n';
            std::cout << fim[i].fim << std::endl;
            ADD_FAILURE() << fim[i].fim;
        }
    }
    // A till that waited its bound out for the other ran out of turn from there: the harness's failure.
    for (int i = 0; i < 2; ++i)
        for (const auto &l : Linhas(raiz[i] + "/livro.txt"))
            if (l.starts_with("espera_esgotada ")) {
                const std::string falha = "falha do ensaio: semente " + std::to_string(semente) +
                                          ", o caixa " + std::to_string(i + 1) +
                                          " esperou o outro até o limite (" + l.substr(16) + ")";
                std::cout << falha << std::endl;
                ADD_FAILURE() << falha;
                break;
            }
    for (const auto &d : vendidos[0])
        EXPECT_FALSE(vendidos[1].count(d))
            << "violação: semente " << semente << ", documento " << d << " vendido pelos dois caixas";
    // A meeting that never came proves nothing of the till: the harness failed to bring it about.
    if (fim[0].fim.empty() && fim[1].fim.empty())
        for (const char *t : kTiposEncontro)
            if (const long n = conta.feitos[t]; n < encontros) {
                const std::string falha = "falha do ensaio: semente " + std::to_string(semente) +
                                          ", encontro " + t + ": " + std::to_string(n) + " de " +
                                          std::to_string(encontros) + " pedidos (" +
                                          std::to_string(conta.tentativas) + " tentativas)";
                std::cout << falha << std::endl;
                ADD_FAILURE() << falha;
            }
}

TEST(Livro, DoisCaixasUmaRetaguarda) {
    DoisCaixas(Motor::MariaDb, 400);
}

// The same two tills on a Firebird back office, a file both open embedded (as the demo's); by default half
// the steps, each meeting once.
TEST(Livro, DoisCaixasUmaRetaguardaFirebird) {
    DoisCaixas(Motor::Firebird, 200);
}

} // namespace
} // namespace zv::test::livro
