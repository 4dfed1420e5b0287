#include "platform/db/FirebirdEmbarcado.h"

#include "platform/db/ComandoFirebird.h"
#include "platform/db/Conexao.h"
#include "platform/os/EscritaTotal.h"
#include "platform/os/Paths.h"

#include <ibase.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::platform::db {

namespace fs = std::filesystem;

namespace {

constexpr const char *kPastaIntlSistema = "/usr/lib/x86_64-linux-gnu/firebird/3.0/intl";
// No trace plugin: the engine would load and start it at every attach (most of a megabyte of memory) for
// trace sessions a till never runs.
constexpr const char *kConfiguracao = "# Written by the till: every process shares the database file.\n"
                                      "ServerMode = SuperClassic\n"
                                      "TracePlugin =\n";

std::string pastaIntlSistema() {
    // Debian's multiarch folder; other layouts keep the module next to the client library.
    for (const char *p : {kPastaIntlSistema, "/usr/lib/firebird/3.0/intl", "/opt/firebird/intl"})
        if (fs::exists(fs::path(p) / "libfbintl.so"))
            return p;
    return {};
}

bool lerArquivo(const fs::path &arquivo, std::string &conteudo) {
    std::ifstream f(arquivo, std::ios::binary);
    if (!f)
        return false;
    conteudo.assign(std::istreambuf_iterator<char>(f), {});
    return !f.bad();
}

void sincronizarPasta(const fs::path &pasta) {
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes a file under a temporary name, flushes it, reads it back and only then renames it into place: a
// full disk or a stop halfway leaves the previous file (or none), never a short one the engine would read.
bool gravarVerificado(const fs::path &destino, const std::string &conteudo) {
    const fs::path temp = destino.string() + ".tmp." + std::to_string(getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    bool ok = os::EscreverTudo(fd, conteudo) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    std::string lido;
    ok = ok && lerArquivo(temp, lido) && lido == conteudo;
    std::error_code ec;
    if (ok)
        fs::rename(temp, destino, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return false;
    }
    sincronizarPasta(destino.parent_path());
    return true;
}

// A file of the configuration as it should be: a real file (the engine refuses a link to the intl module)
// of the expected length, and for the small configuration text the expected bytes.
bool arquivoInteiro(const fs::path &arquivo, const std::string &esperado, bool compararBytes) {
    std::error_code ec;
    const auto st = fs::symlink_status(arquivo, ec);
    if (ec || !fs::is_regular_file(st) || fs::file_size(arquivo, ec) != esperado.size() || ec)
        return false;
    std::string lido;
    return !compararBytes || (lerArquivo(arquivo, lido) && lido == esperado);
}

// Outside a test, FIREBIRD_LOCK comes from the environment or the default folder; it is exported for the
// till's child processes.
const std::string &pastaBloqueioDoProcesso() {
    static const std::string pasta = [] {
        std::string p;
        if (const char *lock = std::getenv("FIREBIRD_LOCK"); lock && *lock)
            p = lock;
        else
            p = PastaBloqueioPadrao();
        os::CriarPasta(p);
        setenv("FIREBIRD_LOCK", p.c_str(), 1);
        return p;
    }();
    return pasta;
}

std::string aspas(const std::string &s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'')
            r += '\'';
        r += c;
    }
    return r + "'";
}

} // namespace

// The engine maps its lock files into memory: on the data disk, a disk that fills up turns the next write
// into SIGBUS and the program dies halfway through whatever it did. The default lock folder is therefore
// in memory-backed storage, one per user and data root (all of a till's processes find the same one),
// made by this user with no access for others; without such storage, the program folder as before.
std::string PastaBloqueioPadrao() {
    const std::string programa = os::PastaDoPrograma();
    std::uint64_t hash = 1469598103934665603ULL; // FNV-1a: the same name in every process and build
    for (unsigned char c : programa) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char nome[64];
    std::snprintf(nome, sizeof nome, "zorvana-fblock-%u-%016llx", static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(hash));
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    for (const char *base : {"/dev/shm", runtime}) {
        if (!base || !*base)
            continue;
        const std::string pasta = os::JuntarCaminho(base, nome);
        ::mkdir(pasta.c_str(), 0700);
        struct stat st {};
        // Only a real folder of this user, reachable by nobody else: never one another user laid there.
        if (::lstat(pasta.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
            (st.st_mode & 077) == 0)
            return pasta;
    }
    return programa + "fblock";
}

bool CriarConfiguracaoFirebird(const std::string &pasta) {
    std::error_code ec;
    const fs::path conf(pasta);
    fs::create_directories(conf / "intl", ec);
    bool inteira = fs::is_directory(conf / "intl", ec);
    if (inteira && !arquivoInteiro(conf / "firebird.conf", kConfiguracao, true))
        inteira = gravarVerificado(conf / "firebird.conf", kConfiguracao);
    const std::string intl = pastaIntlSistema();
    if (!inteira || intl.empty())
        return inteira;
    for (const auto &e : fs::directory_iterator(intl, ec)) {
        const fs::path destino = conf / "intl" / e.path().filename();
        const auto tamanho = fs::file_size(e.path(), ec); // through a link, as the copy reads it
        if (ec)
            continue;
        if (fs::is_regular_file(fs::symlink_status(destino, ec)) && fs::file_size(destino, ec) == tamanho &&
            !ec)
            continue;
        std::string conteudo;
        if (!lerArquivo(e.path(), conteudo) || !gravarVerificado(destino, conteudo))
            return false;
    }
    return true;
}

const std::string &PastaBloqueioFirebird() {
    return pastaBloqueioDoProcesso();
}

void ReservarArquivosBloqueio() {
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(PastaBloqueioFirebird(), ec)) {
        if (!e.is_regular_file(ec) || e.is_symlink(ec))
            continue;
        const int fd = ::open(e.path().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st {};
        // Only the engine's own files of this user; the length stays as it is.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() && st.st_size > 0)
            ::posix_fallocate(fd, 0, st.st_size);
        ::close(fd);
    }
}

const AmbienteFirebird &PrepararFirebirdEmbarcado() {
    static AmbienteFirebird ambiente;
    static std::once_flag feito;
    // A configuration that cannot be made whole (a full disk) throws, and the next call tries again: the
    // engine must never start without its server mode, or the till's other processes are locked out.
    std::call_once(feito, [] {
        ambiente.pastaBloqueio = PastaBloqueioFirebird();
        if (const char *conf = std::getenv("FIREBIRD"); conf && *conf) {
            ambiente.pastaConfiguracao = conf;
            return;
        }
        const std::string pasta = os::JuntarCaminho(ambiente.pastaBloqueio, "conf");
        if (!CriarConfiguracaoFirebird(pasta))
            throw EBancoDados("Não foi possível gravar a configuração do banco de dados em " + pasta +
                              ".\rVerifique o espaço livre nesse disco e inicie o programa de novo.");
        ambiente.pastaConfiguracao = pasta;
        setenv("FIREBIRD", pasta.c_str(), 1);
    });
    return ambiente;
}

void CriarBancoFirebird(const std::string &arquivo, const std::string &usuario, const std::string &senha,
                        bool gravacaoSincrona) {
    PrepararFirebirdEmbarcado();
    const std::string sql = "CREATE DATABASE " + aspas(arquivo) + " USER " + aspas(usuario) + " PASSWORD " +
                            aspas(senha) + " PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";
    ISC_STATUS_ARRAY status{};
    isc_db_handle banco = 0;
    isc_tr_handle transacao = 0;
    if (isc_dsql_execute_immediate(status, &banco, &transacao, 0, sql.c_str(), SQL_DIALECT_V6, nullptr)) {
        // Two processes starting together: the other one created it a moment ago.
        std::error_code ec;
        if (fs::exists(arquivo, ec) && fs::file_size(arquivo, ec) > 0)
            return;
        throw EBancoDados("Não foi possível criar o banco de dados " + arquivo + ": " +
                          MensagensFirebird(status, "\n"));
    }
    isc_detach_database(status, &banco);
    // The engine creates the file readable by its group; the till's sales and users are its owner's alone.
    std::error_code ec;
    fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    if (!gravacaoSincrona)
        DefinirGravacaoSincrona(arquivo, usuario, false);
}

void DefinirGravacaoSincrona(const std::string &arquivo, const std::string &usuario, bool sincrona) {
    PrepararFirebirdEmbarcado();
    const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, static_cast<char>(usuario.size())};
    std::string parametros(dpb, sizeof dpb);
    parametros += usuario;
    parametros += {static_cast<char>(isc_dpb_force_write), 1, static_cast<char>(sincrona ? 1 : 0)};
    ISC_STATUS_ARRAY status{};
    isc_db_handle banco = 0;
    if (!isc_attach_database(status, 0, arquivo.c_str(), &banco, static_cast<short>(parametros.size()),
                             parametros.data()))
        isc_detach_database(status, &banco);
}

} // namespace zv::platform::db
