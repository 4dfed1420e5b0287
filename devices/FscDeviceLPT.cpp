/*
 * Writes data to a parallel port device or to an output file, opening and closing the target on
 * each send. Connecting checks and deletes an old output file, then makes an empty send to prove
 * that the target opens. Both sending routes end in enviar, which splits the data, retries while
 * the device is busy and gives up after a period without progress. The threaded route runs enviar
 * in a worker and shares a stop flag and a byte counter with it, so the calling thread can serve
 * the host and watch for a stall.
 */
#include "devices/FscDeviceLPT.h"

#include "devices/DeviceTexto.h"
#include "devices/FscDevice.h"
#include "devices/PortasSistema.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zv::devices {

namespace fs = std::filesystem;

namespace {

using Relogio = std::chrono::steady_clock;

// Closes the descriptor on every path.
struct Descritor {
    int fd = -1;
    ~Descritor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Compares whole path components, not characters: "/srv/output/a" is not inside "/srv/out",
// because "output" differs from "out".
bool dentroDe(const fs::path &alvo, const fs::path &pasta) {
    auto a = alvo.begin();
    for (auto p = pasta.begin(); p != pasta.end(); ++p, ++a) {
        // A folder written with a trailing slash ends in an empty component, which has nothing to
        // match.
        if (p->empty())
            continue;
        if (a == alvo.end() || *a != *p)
            return false;
    }
    return true;
}

} // namespace

std::string TFscDeviceLPT::NomeArquivo() const {
    if (fpOwner->DeviceType() == dtFile)
        return ArquivoDaPorta(fpPorta);
    return DispositivoParalelo(fpPorta);
}

// UsarStream decides which error class name the caller sees. For a port in stream mode the detail
// gives way to a general message; without it the detail follows "EInOutError: ".
void TFscDeviceLPT::erroAbertura(const std::string &detalhe) {
    if (UsarStream) {
        if (fpOwner->DeviceType() != dtFile)
            DoException(EFscDeviceErro("Porta " + fpPorta + " não acessível", "EStreamError"));
        DoException(EFscDeviceErro(detalhe, "EStreamError"));
    }
    DoException(EFscDeviceErro("EInOutError: " + detalhe));
}

void TFscDeviceLPT::validarArquivo(const std::string &nome) {
    std::error_code ec;
    const fs::path alvo(nome);
    const fs::path pasta = fs::weakly_canonical(fpOwner->PastaArquivos(), ec);
    // Only the parent folder is resolved. The last component stays as written, so that the lstat
    // below examines the entry itself and not what a link points to.
    const fs::path real = fs::weakly_canonical(alvo.parent_path(), ec) / alvo.filename();
    if (alvo.filename().empty() || alvo.filename() == ".." || alvo.filename() == "." ||
        !dentroDe(real, pasta))
        DoException(EFscDeviceErro("Porta " + fpPorta + " não permitida: arquivos de saída devem ficar em " +
                                   pasta.string()));
    struct stat st {};
    // A name that does not exist yet passes, since the file is created later. Because lstat does
    // not follow links, a link fails the regular file test.
    if (::lstat(nome.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        DoException(EFscDeviceErro("Porta " + fpPorta + " não é um arquivo comum: " + nome));
}

void TFscDeviceLPT::Conectar(const std::string &APorta, int ATimeOutMilissegundos) {
    TFscDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    const std::string nome = NomeArquivo();
    GravaLog("  NomeArq: " + nome);
    if (fpOwner->DeviceType() == dtFile) {
        // Must come before the deletion, or a file outside the permitted folder could be removed.
        validarArquivo(nome);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(nome, ec))) {
            GravaLog("  DeleteFile(" + nome + ")");
            ::unlink(nome.c_str());
        }
    }
    // The empty send opens and closes the target without writing. An unreachable port therefore
    // fails here and not at the first print, and a file port gets its new empty file.
    EnviarStringNormal("");
}

void TFscDeviceLPT::Desconectar(bool IgnorarErros) {
    TFscDeviceClass::Desconectar(IgnorarErros);
}

void TFscDeviceLPT::EnviaString(const std::string &AString) {
    GravaLog(std::string("  TFscDeviceLPT.EnviaString ") + (UsarThread ? " - UsarThread" : ""));
    if (UsarThread)
        enviarComThread(AString);
    else
        EnviarStringNormal(AString);
}

void TFscDeviceLPT::EnviarStringNormal(const std::string &AString) {
    enviar(AString, nullptr, nullptr);
}

// Both pointers may be null, as in a plain send: then the send cannot be stopped and no progress
// is counted.
void TFscDeviceLPT::enviar(const std::string &AString, const std::atomic<bool> *parar,
                           std::atomic<long> *enviados) {
    const std::string nome = NomeArquivo();
    const bool arquivo = fpOwner->DeviceType() == dtFile;
    Descritor d;
    if (arquivo) {
        d.fd = ::open(nome.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    } else {
        // With O_NONBLOCK a busy printer makes write return EAGAIN instead of hanging, which lets
        // the deadline below work. Without O_CREAT a missing device is an error.
        d.fd = ::open(nome.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st {};
        if (d.fd >= 0 && (::fstat(d.fd, &st) != 0 || !S_ISCHR(st.st_mode))) {
            // A parallel port names a device; a plain file in its place is never written.
            ::close(d.fd);
            // Keeps the Descritor destructor from closing the same number again. errno is set
            // after close, which may change it, because the message below is built from it.
            d.fd = -1;
            errno = ENODEV;
        }
    }
    if (d.fd < 0) {
        const std::string motivo = std::strerror(errno);
        if (!arquivo)
            DoException(EFscDeviceErro("Porta " + fpPorta + " não acessível (" + nome + ": " + motivo + ")",
                                       UsarStream ? "EStreamError" : "Exception"));
        erroAbertura("Não foi possível abrir " + nome + ": " + motivo);
    }
    // A count of 0 or less sends everything as one piece. With a count of 256, 600 bytes go as
    // 256, 256 and 88. For an empty string the step is 0, but the loop is never entered.
    const size_t pedaco =
        fpOwner->SendBytesCount() > 0 ? static_cast<size_t>(fpOwner->SendBytesCount()) : AString.size();
    // The limit applies to time without progress, not to the whole send: it restarts after each
    // write that takes bytes, and is at least one second.
    const int prazoMs = std::max(fpOwner->TimeOutMilissegundos(), 1000);
    for (size_t pos = 0; pos < AString.size(); pos += pedaco) {
        const std::string parte = AString.substr(pos, pedaco);
        GravaLog("  BytesToSend:" + std::to_string(parte.size()));
        auto prazo = Relogio::now() + std::chrono::milliseconds(prazoMs);
        size_t feito = 0;
        while (feito < parte.size()) {
            if (parar && parar->load())
                return;
            // write may take only part of the piece, so feito marks where the next attempt starts.
            const ssize_t n = ::write(d.fd, parte.data() + feito, parte.size() - feito);
            if (n > 0) {
                feito += static_cast<size_t>(n);
                if (enviados)
                    *enviados += n;
                prazo = Relogio::now() + std::chrono::milliseconds(prazoMs);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                erroAbertura("Erro gravando em " + nome + ": " + std::strerror(errno));
            if (Relogio::now() >= prazo)
                DoException(EFscDeviceErro("Erro gravando em: " + fpPorta + " "));
            // Waiting at most 50 ms at a time lets the loop look at the stop flag and the deadline
            // again.
            pollfd p{d.fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
        if (fpOwner->SendBytesInterval() > 0) {
            GravaLog("  Sleep(" + std::to_string(fpOwner->SendBytesInterval()) + ")");
            std::this_thread::sleep_for(std::chrono::milliseconds(fpOwner->SendBytesInterval()));
        }
    }
    // Closing can report a write error that came late, so its result counts. On that path fd is
    // cleared before the throw, or the destructor would close it twice.
    if (::close(d.fd) != 0 && errno != EINTR) {
        d.fd = -1;
        erroAbertura("Erro gravando em " + nome + ": " + std::strerror(errno));
    }
    d.fd = -1;
}

// The worker writes 256-byte pieces while this thread waits, letting the host run its events. The
// worker belongs to this call and is always joined before it returns.
void TFscDeviceLPT::enviarComThread(const std::string &AString) {
    std::atomic<bool> parar{false};
    std::atomic<bool> fim{false};
    std::atomic<long> enviados{0};
    // Needs no lock: the worker writes it and this thread reads it only after join.
    std::exception_ptr erro;
    std::thread worker([&] {
        try {
            for (size_t pos = 0; pos < AString.size() && !parar; pos += 256)
                enviar(AString.substr(pos, 256), &parar, &enviados);
        } catch (...) {
            // An exception that left the thread function would end the program, so it is kept and
            // thrown again in the calling thread.
            erro = std::current_exception();
        }
        fim = true;
    });
    const auto espera = std::chrono::milliseconds(std::max(fpOwner->TimeOutMilissegundos(), 1000));
    auto prazo = Relogio::now() + espera;
    // No byte count is negative, so the first pass always sees a change and starts the waiting
    // period afresh.
    long visto = -1;
    bool estourou = false;
    while (!fim) {
        if (enviados != visto) {
            visto = enviados;
            prazo = Relogio::now() + espera;
        }
        if (fpOwner->ProcessMessages() && fpOwner->Host())
            fpOwner->Host()->ProcessarMensagens();
        if (Relogio::now() > prazo) {
            estourou = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Set before join, so that after a stall the worker leaves its write loop instead of keeping
    // this thread waiting for the rest of the data.
    parar = true;
    worker.join();
    // A stall is reported ahead of any error the worker stored.
    if (estourou)
        DoException(EFscDeviceErro("Erro gravando em: " + fpPorta + " "));
    if (erro)
        std::rethrow_exception(erro);
}

} // namespace zv::devices
