// Start-up time of the till: from the process's start to its main window first on screen (the program
// writes "zorvana: janela principal exibida" then). Each run starts `zorvana -firebird` offscreen on a
// demonstration data root laid out once in a temporary folder, waits for that line and ends the process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Measures a program's start from outside, as a child process whose standard output is a pipe.
// RaizDemonstracao prepares the data root by running zorvana_demo to its end; the benchmark then
// starts zorvana on that root, reads the pipe until the awaited line comes, and kills and reaps
// the child. Both programs go through iniciar with the same environment, and the caller owns the
// pid and the pipe's read end it gives back.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// Only the folder of ZV_ZORVANA_BIN is used, since two programs are taken from it. Without the
// variable it is the bin folder beside the benchmark's own: /b/bench/x gives /b/bin.
std::string pastaBinarios() {
    if (const char *bin = std::getenv("ZV_ZORVANA_BIN"))
        return fs::path(bin).parent_path().string();
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin").string();
}

// Starts the program with this environment; its standard output comes through `saida`.
pid_t iniciar(const std::string &programa, const std::vector<std::string> &argumentos,
              const std::vector<std::string> &ambiente, int &saida) {
    int tubo[2];
    if (pipe(tubo) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, tubo[1], STDOUT_FILENO);
    // The child has no use for the read end, which stays with the parent.
    posix_spawn_file_actions_addclose(&acoes, tubo[0]);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv{const_cast<char *>(programa.c_str())};
    for (const auto &a : argumentos)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // The benchmark's own values replace inherited ones of the same name (a lock folder or data root of
    // the shell would otherwise win).
    std::vector<std::string> env(ambiente.begin(), ambiente.end());
    for (char **e = environ; *e; ++e) {
        const std::string_view var(*e);
        const bool proprio = std::any_of(ambiente.begin(), ambiente.end(), [&](const std::string &a) {
            // The names are compared with their '=' included, so ZORVANA_HOME does not also drop a
            // variable such as ZORVANA_HOME2.
            return var.substr(0, var.find('=') + 1) == std::string_view(a).substr(0, a.find('=') + 1);
        });
        if (!proprio)
            env.emplace_back(*e);
    }
    // Pointers are taken only once env is complete: a later emplace_back could move the strings
    // and leave them dangling.
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    // The parent must drop its write end, or read would never report the end of the output after
    // the child exits.
    close(tubo[1]);
    if (r != 0) {
        close(tubo[0]);
        throw std::runtime_error("não foi possível iniciar " + programa);
    }
    saida = tubo[0];
    return pid;
}

// True once the text has been read; false at the time limit, on a read error or when the output
// ends first, as when the program dies early.
bool esperarLinha(int fd, const std::string &texto, int limiteMs) {
    std::string lido;
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(limiteMs);
    while (std::chrono::steady_clock::now() < fim) {
        pollfd p{fd, POLLIN, 0};
        // The short wait brings the loop back to the time limit even when the program prints
        // nothing.
        if (poll(&p, 1, 50) <= 0)
            continue;
        char buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        // Output is accumulated because the line may arrive split between two reads.
        lido.append(buf, static_cast<size_t>(n));
        if (lido.find(texto) != std::string::npos)
            return true;
    }
    return false;
}

class RaizDemonstracao {
public:
    RaizDemonstracao() {
        std::string modelo = (fs::temp_directory_path() / "zvbench-XXXXXX").string();
        raiz_ = mkdtemp(modelo.data());
        // Made before the first start, as ambiente() names it as the lock folder.
        fs::create_directories(raiz_ + "/fblock");
        int saida = -1;
        const pid_t pid = iniciar(pastaBinarios() + "/zorvana_demo", {}, ambiente(), saida);
        int estado = 0;
        waitpid(pid, &estado, 0);
        close(saida);
        if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
            throw std::runtime_error("zorvana_demo falhou");
    }
    ~RaizDemonstracao() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        fs::remove_all(raiz_, ec);
    }
    std::vector<std::string> ambiente() const {
        return {"ZORVANA_HOME=" + raiz_, "FIREBIRD_LOCK=" + raiz_ + "/fblock", "QT_QPA_PLATFORM=offscreen"};
    }

private:
    std::string raiz_;
};

void BM_InicioAteJanelaPrincipal(benchmark::State &state) {
    // Static, so the repetitions share one root and its preparation stays outside the measured
    // times.
    static RaizDemonstracao raiz;
    const std::string programa = pastaBinarios() + "/zorvana";
    for (auto _ : state) {
        int saida = -1;
        const auto inicio = std::chrono::steady_clock::now();
        const pid_t pid = iniciar(programa, {"-firebird"}, raiz.ambiente(), saida);
        const bool exibida = esperarLinha(saida, "zorvana: janela principal exibida", 60000);
        // The clock stops before the kill, so ending the process is not counted.
        const auto fim = std::chrono::steady_clock::now();
        kill(pid, SIGKILL);
        // Reaping waits for the process to be gone before the next start uses the same root.
        waitpid(pid, nullptr, 0);
        close(saida);
        if (!exibida) {
            state.SkipWithError("a janela principal não apareceu");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(fim - inicio).count());
    }
}
BENCHMARK(BM_InicioAteJanelaPrincipal)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
