#pragma once

// A private MariaDB server for tests: its own data folder, socket and TCP port on 127.0.0.1, started
// on demand and always stopped with the object. Nothing of a system-wide server is used or touched.

#include "TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace zv::test {

class MariaDbServer {
public:
    // `opcoes`: further server options, such as "--lower-case-table-names=1".
    explicit MariaDbServer(std::vector<std::string> opcoes = {}) : opcoes_(std::move(opcoes)) {}
    ~MariaDbServer() { Parar(); }
    MariaDbServer(const MariaDbServer &) = delete;
    MariaDbServer &operator=(const MariaDbServer &) = delete;

    // Creates the data folder and starts the server; false with a reason when it cannot run here.
    bool Iniciar(std::string &erro) {
        namespace fs = std::filesystem;
        // The server runs as "mysql" when we are root: every folder on the way must be reachable.
        chmod(dir_.path().c_str(), 0755);
        dados_ = dir_ / "data";
        socket_ = dir_ / "s.sock";
        fs::create_directories(dados_);
        // A private temporary folder: servers of parallel test runs must not share /tmp files.
        tmp_ = dir_ / "tmp";
        fs::create_directories(tmp_);
        const bool root = geteuid() == 0;
        if (root && std::system(("chown -R mysql:mysql " + dir_.path()).c_str()) != 0) {
            erro = "chown mysql falhou";
            return false;
        }
        const std::string usuario = root ? " --user=mysql" : "";
        const std::string install =
            "TMPDIR=" + tmp_ + " mariadb-install-db --no-defaults --datadir=" + dados_ + usuario +
            " --auth-root-authentication-method=normal --skip-test-db > " + (dir_ / "install.log") + " 2>&1";
        if (std::system(install.c_str()) != 0) {
            erro = "mariadb-install-db falhou: " + ler(dir_ / "install.log");
            return false;
        }
        // A port picked free may be taken by another process before the server binds it: try again.
        for (int tentativa = 0; tentativa < 4; ++tentativa) {
            if (iniciarServidor(root, erro))
                return true;
        }
        return false;
    }

    // Runs SQL as the server's root through its socket; true on success.
    bool Sql(const std::string &sql) {
        const std::string arquivo = dir_ / "cmd.sql";
        std::ofstream(arquivo) << sql << "\n";
        return std::system(("mariadb --no-defaults --socket=" + socket_ + " -uroot < " + arquivo).c_str()) ==
               0;
    }

    void Parar() {
        if (pid_ <= 0)
            return;
        std::system(
            ("mariadb-admin --no-defaults --socket=" + socket_ + " -uroot shutdown >/dev/null 2>&1").c_str());
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

    int porta() const { return porta_; }

private:
    bool iniciarServidor(bool root, std::string &erro) {
        porta_ = portaLivre();
        std::vector<std::string> args = {"mariadbd",
                                         "--no-defaults",
                                         "--datadir=" + dados_,
                                         "--socket=" + socket_,
                                         "--tmpdir=" + tmp_,
                                         "--pid-file=" + (dir_ / "m.pid"),
                                         "--port=" + std::to_string(porta_),
                                         "--bind-address=127.0.0.1",
                                         "--log-error=" + (dir_ / "err.log"),
                                         "--skip-name-resolve",
                                         "--innodb-buffer-pool-size=32M",
                                         "--skip-log-bin"};
        if (root)
            args.push_back("--user=mysql");
        args.insert(args.end(), opcoes_.begin(), opcoes_.end());
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "mariadbd", nullptr, nullptr, argv.data(), environ) != 0) {
            erro = "mariadbd não iniciou";
            pid_ = 0;
            return false;
        }
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limite) {
            if (std::system(
                    ("mariadb-admin --no-defaults --socket=" + socket_ + " -uroot ping >/dev/null 2>&1")
                        .c_str()) == 0)
                return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                erro = "mariadbd terminou: " + ler(dir_ / "err.log");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        erro = "mariadbd não respondeu: " + ler(dir_ / "err.log");
        Parar();
        return false;
    }

public:
    const std::string &socket() const { return socket_; }
    // The server's error log.
    std::string ArquivoLog() const { return dir_ / "err.log"; }

    // Writes every database named (their tables and rows) to `arquivo`, as the server holds them now.
    bool Despejar(const std::vector<std::string> &bancos, const std::string &arquivo) const {
        std::string nomes;
        for (const auto &b : bancos)
            nomes += " " + b;
        return std::system(("mariadb-dump --no-defaults --socket=" + socket_ + " -uroot --databases" + nomes +
                            " > " + arquivo + " 2>&1")
                               .c_str()) == 0;
    }

private:
    static int portaLivre() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &n);
        close(s);
        return ntohs(a.sin_port);
    }
    static std::string ler(const std::string &arquivo) {
        std::ifstream f(arquivo);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::vector<std::string> opcoes_;
    TempDir dir_;
    std::string dados_, socket_, tmp_;
    int porta_ = 0;
    pid_t pid_ = 0;
};

} // namespace zv::test
