#include "app/Processos.h"

#include "platform/os/Paths.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::app {

namespace fs = std::filesystem;

namespace {

std::string minusculo(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool somenteDigitos(const std::string &s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// State letter, parent and start time of a process from /proc/<pid>/stat; false when it is gone.
bool lerStat(pid_t pid, char &estado, pid_t &pai, unsigned long long &inicio) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string linha;
    if (!std::getline(f, linha))
        return false;
    // The command name may hold blanks and parentheses: the fields start after the last ')'.
    const auto fim = linha.rfind(')');
    if (fim == std::string::npos)
        return false;
    std::istringstream campos(linha.substr(fim + 1));
    std::string campo;
    campos >> estado >> pai;
    // Fields 5 to 21, then the start time (field 22).
    for (int i = 5; i <= 21; ++i)
        campos >> campo;
    return static_cast<bool>(campos >> inicio);
}

bool vivo(pid_t pid, unsigned long long &inicio, pid_t *pai = nullptr) {
    char estado = 0;
    pid_t p = 0;
    const bool ok = lerStat(pid, estado, p, inicio) && estado != 'Z' && estado != 'X';
    if (pai)
        *pai = p;
    return ok;
}

// The executable of a running process: its exe link, else the first word of its command line.
std::string executavel(const fs::path &proc) {
    std::error_code ec;
    std::string exe = fs::read_symlink(proc / "exe", ec).string();
    if (!ec && !exe.empty()) {
        const std::string apagado = " (deleted)";
        if (exe.size() > apagado.size() && exe.ends_with(apagado))
            exe.resize(exe.size() - apagado.size());
        return exe;
    }
    std::ifstream f(proc / "cmdline", std::ios::binary);
    std::string argv0;
    std::getline(f, argv0, '\0');
    return argv0;
}

bool doUsuario(const fs::path &proc) {
    struct stat st {};
    return ::stat(proc.c_str(), &st) == 0 && st.st_uid == ::getuid();
}

bool mesmoPrograma(const std::string &exe, const std::string &nome) {
    if (nome.find('/') != std::string::npos) {
        std::error_code ec;
        const auto alvo = fs::weakly_canonical(nome, ec);
        return minusculo(exe) == minusculo(ec ? nome : alvo.string());
    }
    return minusculo(fs::path(exe).filename().string()) == minusculo(nome);
}

// Ends a started process, with its group when it has one.
bool encerrar(const TProcessos::Processo &p) {
    if (p.grupo > 0 && p.grupo != ::getpgrp())
        return ::kill(-p.grupo, SIGKILL) == 0;
    return ::kill(p.pid, SIGKILL) == 0;
}

} // namespace

bool ProcessoEmExecucao(const std::string &nome) {
    if (nome.empty())
        return false;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/proc", ec)) {
        const std::string id = e.path().filename().string();
        if (!somenteDigitos(id) || !doUsuario(e.path()))
            continue;
        unsigned long long inicio = 0;
        if (!vivo(static_cast<pid_t>(std::stol(id)), inicio))
            continue;
        if (mesmoPrograma(executavel(e.path()), nome))
            return true;
    }
    return false;
}

bool TProcessos::Iniciar(const std::string &programa, const std::vector<std::string> &argumentos) {
    if (::access(programa.c_str(), X_OK) != 0)
        return false;
    QStringList args;
    for (const auto &a : argumentos)
        args << QString::fromStdString(a);
    QProcess processo;
    processo.setProgram(QString::fromStdString(programa));
    processo.setArguments(args);
    processo.setWorkingDirectory(QString::fromStdString(platform::os::PastaDoPrograma()));
    // A group of its own, which its children inherit. The group is read back from the started process,
    // whichever process of the start made it.
    processo.setChildProcessModifier([] { ::setpgid(0, 0); });
    qint64 pid = 0;
    if (!processo.startDetached(&pid) || pid <= 0)
        return false;
    Processo p;
    p.pid = static_cast<pid_t>(pid);
    if (const pid_t grupo = ::getpgid(p.pid); grupo > 0 && grupo != ::getpgrp())
        p.grupo = grupo;
    std::error_code ec;
    const auto canonico = fs::weakly_canonical(programa, ec);
    p.programa = ec ? programa : canonico.string();
    // A program that already ended leaves nothing to end later.
    if (vivo(p.pid, p.inicio))
        processos_.push_back(p);
    return true;
}

std::vector<TProcessos::Processo> TProcessos::Ativos() {
    std::erase_if(processos_, [](const Processo &p) {
        unsigned long long inicio = 0;
        return !vivo(p.pid, inicio) || inicio != p.inicio;
    });
    return processos_;
}

bool TProcessos::EmExecucao(const std::string &programa) {
    const auto ativos = Ativos();
    return std::any_of(ativos.begin(), ativos.end(),
                       [&](const Processo &p) { return mesmoPrograma(p.programa, programa); });
}

bool TProcessos::EncerraProcesso(const std::string &nome) {
    bool resultado = false;
    std::vector<pid_t> encerrados;
    for (const auto &p : Ativos())
        if (mesmoPrograma(p.programa, nome)) {
            resultado = encerrar(p);
            encerrados.push_back(p.pid);
        }
    // Programs that other parts of this program started as its own child processes are ours too.
    const pid_t eu = ::getpid();
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/proc", ec)) {
        const std::string id = e.path().filename().string();
        if (!somenteDigitos(id))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(id));
        unsigned long long inicio = 0;
        pid_t pai = 0;
        if (pid == eu || !vivo(pid, inicio, &pai) || pai != eu ||
            std::find(encerrados.begin(), encerrados.end(), pid) != encerrados.end())
            continue;
        if (mesmoPrograma(executavel(e.path()), nome))
            resultado = ::kill(pid, SIGKILL) == 0;
    }
    return resultado;
}

void TProcessos::EncerrarTodos() {
    for (const auto &p : Ativos())
        encerrar(p);
    processos_.clear();
}

} // namespace zv::app
