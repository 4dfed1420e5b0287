/*
 * Updates the program folder from an FTP server on a worker thread: files come down into a staging
 * folder, are checked there, and then move into place. run() collects root and tools in one
 * install plan, so both land together. Executar() writes the planned moves to a journal before
 * making the first; a failure undoes them, and RetomarInstalacaoInterrompida finishes an install
 * that was stopped midway from that journal. The FTP client works on one curl handle whose options
 * preparar() resets, so callers set theirs after it and before executar(). Failures rise as
 * exceptions to run(), which turns them into log lines and signals.
 */
#include "app/Atualizador.h"

#include "platform/os/Paths.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

namespace zv::app {

namespace fs = std::filesystem;
using platform::os::JuntarCaminho;

namespace {

CURL *C(void *p) {
    return static_cast<CURL *>(p);
}

// curl's write callback for listings: destino is the std::string given as CURLOPT_WRITEDATA. It
// must return the number of bytes it took, since any other count makes curl abort the transfer.
size_t juntarTexto(char *dados, size_t tamanho, size_t n, void *destino) {
    static_cast<std::string *>(destino)->append(dados, tamanho * n);
    return tamanho * n;
}

// Claims the whole block as taken, so curl goes on while the bytes are dropped.
size_t descartar(char *, size_t tamanho, size_t n, void *) {
    return tamanho * n;
}

// What Baixar and its write callback share during one download. gravados counts bytes received,
// including the block that crosses the limit, and that is how Baixar tells this stop from other
// failures. A negative limite means no limit.
struct Gravacao {
    std::ofstream arquivo;
    long long gravados = 0;
    long long limite = -1;
};

size_t gravarArquivo(char *dados, size_t tamanho, size_t n, void *destino) {
    auto *g = static_cast<Gravacao *>(destino);
    // Counted before it is checked or written: with a limit of 1000, 900 bytes already in and a
    // block of 200, the count becomes 1100, the callback returns 0 and the block stays out of the
    // file.
    g->gravados += static_cast<long long>(tamanho * n);
    // A server that sends more than it announced would fill the disk: the transfer stops there.
    if (g->limite >= 0 && g->gravados > g->limite)
        return 0;
    g->arquivo.write(dados, static_cast<std::streamsize>(tamanho * n));
    // A stream that failed, as on a full disk, returns 0 and ends the transfer. The stream
    // buffers, so the last failure may show only when Baixar closes the file.
    return g->arquivo ? tamanho * n : 0;
}

// curl's progress callback; of its four counters only the bytes downloaded so far are used. An
// empty Progresso is skipped because calling it would throw through curl's C code. Any result but
// 0 would cancel the transfer.
int informarProgresso(void *p, curl_off_t, curl_off_t feitos, curl_off_t, curl_off_t) {
    const auto *progresso = static_cast<const TClienteFtp::Progresso *>(p);
    if (*progresso)
        (*progresso)(static_cast<long long>(feitos));
    return 0;
}

// Each path segment escaped for the URL: version folders hold "," and names may hold blanks.
std::string caminhoUrl(const std::string &caminho, CURL *curl) {
    std::string r;
    size_t inicio = 0;
    // The comparison is <= so that a path ending in "/" still yields its last, empty segment:
    // "/a,b/" splits into "", "a,b" and "", and comes out as "/a%2Cb/". After the last segment
    // inicio is size + 1, which ends the loop.
    while (inicio <= caminho.size()) {
        const size_t fim = std::min(caminho.find('/', inicio), caminho.size());
        const std::string parte = caminho.substr(inicio, fim - inicio);
        char *e = curl_easy_escape(curl, parte.c_str(), static_cast<int>(parte.size()));
        r += e ? e : "";
        curl_free(e);
        if (fim < caminho.size())
            r += '/';
        inicio = fim + 1;
    }
    return r;
}

// The lambda takes unsigned char because std::tolower is undefined for the negative values a plain
// char may hold.
std::string minusculo(std::string t) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    return t;
}

// A name as the log shows it: control characters escaped, so a hostile name cannot forge a line.
std::string visivel(const std::string &nome) {
    std::string r;
    for (unsigned char c : nome) {
        // A line feed in a name comes out as the four characters \x0A. Bytes from 0x80 up pass
        // unchanged, so accented UTF-8 names stay readable.
        if (c < 0x20 || c == 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            r += b;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

// Gives the digest as 64 lower-case hex digits, the same form LerManifesto stores, so the two
// compare as plain strings.
std::string sha256Arquivo(const std::string &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    if (!f)
        throw EAtualizacao("não foi possível ler " + arquivo);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    char buffer[65536];
    // The last read is usually short and sets the fail state, so gcount() keeps the loop going for
    // the tail: 100000 bytes are hashed as 65536 and then 34464, and the next read brings 0 and
    // stops.
    while (f.read(buffer, sizeof buffer) || f.gcount() > 0)
        EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(f.gcount()));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx.get(), md, &n);
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", md[i]);
        hex += b;
    }
    return hex;
}

// Returns the bytes unchanged: the manifest's signature is checked over exactly what this gives.
std::string lerArquivo(const std::string &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    if (!f)
        throw EAtualizacao("não foi possível ler " + arquivo);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A file that is not there counts as date 0, so any dated file on the server is newer and
// BaixarArquivos fetches it.
std::time_t dataLocal(const std::string &arquivo) {
    struct stat st {};
    if (::stat(arquivo.c_str(), &st) != 0)
        return 0;
    return st.st_mtime; // seconds since the epoch, UTC, like the server's MDTM
}

// An archive entry that would land outside the extraction folder.
bool caminhoEscapa(const std::string &caminho) {
    if (caminho.empty() || caminho[0] == '/' || caminho[0] == '\\' ||
        (caminho.size() > 1 && caminho[1] == ':'))
        return true;
    // Compares whole segments and takes both slashes as separators: "a/../b" and "a\..\b" escape,
    // while "a..b/c" does not.
    size_t inicio = 0;
    while (inicio <= caminho.size()) {
        size_t fim = caminho.find_first_of("/\\", inicio);
        if (fim == std::string::npos)
            fim = caminho.size();
        if (caminho.compare(inicio, fim - inicio, "..") == 0)
            return true;
        inicio = fim + 1;
    }
    return false;
}

} // namespace

// Each row ties a key of the [Atualizacao] section to the member it fills, so a new setting needs
// its member and its row here. Inside this function C names the struct and hides the cast helper
// above.
TConfigAtualizacao TConfigAtualizacao::Ler(platform::os::Settings &s) {
    using C = TConfigAtualizacao;
    static const platform::os::ChaveConfiguracao<C> chaves[] = {
        {"Servidor", &C::Servidor},
        {"Porta", &C::Porta},
        {"Usuario", &C::Usuario},
        {"Senha", &C::Senha},
        {"PermitirSemTLS", &C::PermitirSemTLS},
        {"ArquivoCA", &C::ArquivoCA},
        {"Passivo", &C::Passivo},
        {"TempoLimite", &C::TempoLimite},
        {"ChavePublica", &C::ChavePublica},
        {"LimiteExtracaoMB", &C::LimiteExtracaoMB},
        {"PermitirSemAssinatura", &C::PermitirSemAssinatura},
        {"VersaoInstalada", &C::VersaoInstalada},
        {"VersaoFerramentas", &C::VersaoFerramentas},
    };
    C c;
    platform::os::LerChaves(s, "Atualizacao", chaves, c);
    return c;
}

namespace {

// Each line of the text without its CR LF or LF.
template <typename F> void paraCadaLinha(std::string_view texto, F &&f) {
    while (!texto.empty()) {
        const size_t fim = std::min(texto.find('\n'), texto.size());
        std::string_view linha = texto.substr(0, fim);
        // The last line may have no line feed: then fim equals the size and fim + 1 would go past
        // the end, which remove_prefix does not allow. A text that ends in a line feed gives no
        // extra empty line.
        texto.remove_prefix(std::min(fim + 1, texto.size()));
        if (!linha.empty() && linha.back() == '\r')
            linha.remove_suffix(1);
        f(linha);
    }
}

} // namespace

// Reads sha256sum lines: 64 hex digits, a blank, a blank or "*", then the name. The shortest such
// line has 67 characters, 64 + 2 + 1 for the name. Lines of another form, such as the identity
// fields, are passed over. For a repeated name the last digest stays.
std::map<std::string, std::string> LerManifesto(std::string_view texto) {
    std::map<std::string, std::string> r;
    paraCadaLinha(texto, [&](std::string_view linha) {
        if (linha.size() < 67 || linha[64] != ' ' || (linha[65] != ' ' && linha[65] != '*'))
            return;
        const std::string_view resumo = linha.substr(0, 64);
        if (!std::all_of(resumo.begin(), resumo.end(), [](unsigned char c) { return std::isxdigit(c); }))
            return;
        r[std::string(linha.substr(66))] = minusculo(std::string(resumo));
    });
    return r;
}

// Picks the identity fields out of the same text that holds the digests. A prefix must match
// exactly, case and blank included; a field not found stays empty, and conferirIdentidade decides
// what that means.
TIdentidadeRelease LerIdentidadeRelease(std::string_view texto) {
    TIdentidadeRelease r;
    const std::pair<std::string_view, std::string TIdentidadeRelease::*> campos[] = {
        {"Produto: ", &TIdentidadeRelease::Produto},
        {"Canal: ", &TIdentidadeRelease::Canal},
        {"Pasta: ", &TIdentidadeRelease::Pasta},
        {"Versao: ", &TIdentidadeRelease::Versao},
    };
    paraCadaLinha(texto, [&](std::string_view linha) {
        for (const auto &[prefixo, membro] : campos) {
            if (!linha.starts_with(prefixo))
                continue;
            // Two values for one field: which one the maker meant cannot be told.
            if (!(r.*membro).empty())
                throw EAtualizacao("SHA256SUMS traz o campo " +
                                   std::string(prefixo.substr(0, prefixo.size() - 2)) + " mais de uma vez");
            r.*membro = std::string(linha.substr(prefixo.size()));
        }
    });
    return r;
}

// A wrong signature returns false, as does a check that could not be carried out; an unreadable
// key throws instead, since that is a matter of configuration and not of the release.
bool AssinaturaConfere(const std::string &arquivoChave, std::string_view dados, std::string_view assinatura) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(arquivoChave.c_str(), "r"), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    // OpenSSL keeps its errors in a queue per thread. What this check leaves there could be taken
    // by a later TLS call on the same thread for its own error, so the queue is emptied here and
    // again after the verification.
    ERR_clear_error();
    if (!chave)
        throw EAtualizacao("não foi possível ler a chave pública " + arquivoChave);
    const int tipo = EVP_PKEY_get_base_id(chave.get());
    // Ed25519 and Ed448 do their own hashing and OpenSSL requires a null digest for them; other
    // key types, such as RSA, are verified over SHA-256.
    const EVP_MD *resumo = tipo == EVP_PKEY_ED25519 || tipo == EVP_PKEY_ED448 ? nullptr : EVP_sha256();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Compared with 1 and not merely tested as true: OpenSSL returns 0 for a mismatch and may
    // return a negative number for an error, which would otherwise count as a match.
    const bool confere =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, resumo, nullptr, chave.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(assinatura.data()),
                         assinatura.size(), reinterpret_cast<const unsigned char *>(dados.data()),
                         dados.size()) == 1;
    ERR_clear_error();
    return confere;
}

// Reads the text of 7z's technical listing and returns the bytes the entries expand to, so an
// archive can be refused before it is unpacked. Throws for an entry outside the folder, a link, or
// a file without a usable size. nome serves only the messages.
long long ConferirListagem7z(std::string_view saida, const std::string &nome) {
    bool entradas = false;
    std::string caminho;
    bool pasta = false;
    long long total = 0;
    std::optional<long long> tamanho;
    // An entry ends at its blank line (or the listing's end): a file must have told its size by then.
    const auto fecharEntrada = [&] {
        if (!caminho.empty() && !pasta) {
            if (!tamanho)
                throw EAtualizacao("o arquivo " + nome + " não informa o tamanho de \"" + visivel(caminho) +
                                   "\"");
            // The sum stops at the largest long long instead of overflowing: if the total is 5
            // below the maximum and the next size is 10, 10 > 5 and the total becomes the maximum,
            // which conferirArquivo then holds against its limit.
            total = *tamanho > std::numeric_limits<long long>::max() - total
                        ? std::numeric_limits<long long>::max()
                        : total + *tamanho;
        }
        caminho.clear();
        pasta = false;
        tamanho.reset();
    };
    while (!saida.empty()) {
        const size_t fim = std::min(saida.find('\n'), saida.size());
        std::string linha(saida.substr(0, fim));
        saida.remove_prefix(std::min(fim + 1, saida.size()));
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        if (linha.rfind("----------", 0) == 0) {
            entradas = true;
            continue;
        }
        // Lines above the row of dashes describe the archive itself. Its own path may be absolute
        // and would be refused as an entry, so nothing is read until the dashes have passed.
        if (!entradas)
            continue;
        if (linha.empty()) {
            fecharEntrada();
        } else if (linha.rfind("Path = ", 0) == 0) {
            // A new path also closes the entry before it, in case no blank line stood between
            // them. With no entry open the call changes nothing.
            fecharEntrada();
            caminho = linha.substr(7);
            if (caminhoEscapa(caminho))
                throw EAtualizacao("o arquivo " + nome + " traz a entrada \"" + visivel(caminho) +
                                   "\", fora da pasta do programa");
        } else if (linha == "Folder = +") {
            // A folder needs no size and adds nothing to the total; fecharEntrada passes over it.
            pasta = true;
        } else if (linha.rfind("Size = ", 0) == 0) {
            const std::string valor = linha.substr(7);
            // The whole value must be a number of 0 or more. A blank or malformed one leaves
            // tamanho unset, so fecharEntrada refuses the entry. One too large for long long
            // counts as the maximum and so ends above the limit instead of being ignored.
            long long n = 0;
            const auto [p, ec] = std::from_chars(valor.data(), valor.data() + valor.size(), n);
            if (ec == std::errc() && p == valor.data() + valor.size() && n >= 0)
                tamanho = n;
            else if (ec == std::errc::result_out_of_range)
                tamanho = std::numeric_limits<long long>::max();
        } else if (linha.rfind("Attributes = ", 0) == 0) {
            // The Unix mode follows the Windows attributes: "lrwxrwxrwx" marks a link.
            const std::string atributos = linha.substr(13);
            // The mode is the text after the last blank: "A -rw-r--r--" gives "-rw-r--r--".
            // Attributes without a Unix mode, such as "A", are not ten characters long and pass.
            const auto espaco = atributos.find_last_of(' ');
            const std::string modo = espaco == std::string::npos ? atributos : atributos.substr(espaco + 1);
            if (modo.size() == 10 && modo[0] == 'l')
                throw EAtualizacao("o arquivo " + nome + " traz o link \"" + visivel(caminho) + "\"");
        } else if ((linha.rfind("Symbolic Link = ", 0) == 0 && linha.size() > 16) ||
                   (linha.rfind("Hard Link = ", 0) == 0 && linha.size() > 12)) {
            // Reached only when a target follows the label: the bare labels have 16 and 12
            // characters, so an entry listed with an empty link field is let through.
            throw EAtualizacao("o arquivo " + nome + " traz o link \"" + visivel(caminho) + "\"");
        }
    }
    // The listing may end without a blank line, and its last entry must still be checked and
    // counted.
    fecharEntrada();
    return total;
}

// --- FTP client -----------------------------------------------------------------------------------

TClienteFtp::TClienteFtp(TConfigAtualizacao config, Status status)
    : config_(std::move(config)), status_(std::move(status)) {}

// Closes what Desconectar has not closed already; after Desconectar curl_ is null, so the handle
// is not freed twice. No status is sent from here.
TClienteFtp::~TClienteFtp() {
    if (curl_)
        curl_easy_cleanup(C(curl_));
}

// Makes the handle ready for one command on caminho. The handle is created on first use and again
// after Desconectar. Listar, Consultar and Baixar set their own options after this call, because
// the reset would wipe them.
void TClienteFtp::preparar(const std::string &caminho) {
    if (!curl_)
        curl_ = curl_easy_init();
    if (!curl_)
        throw EAtualizacao("biblioteca de rede indisponível");
    CURL *c = C(curl_);
    // Options start afresh for each command; the control connection stays open in the handle.
    curl_easy_reset(c);
    // executar reads this buffer after a failure; without clearing it, the text of an earlier
    // command could be reported for this one.
    erro_[0] = 0;
    const std::string url =
        "ftp://" + config_.Servidor + ":" + std::to_string(config_.Porta) + caminhoUrl(caminho, c);
    // curl copies the strings it is given, so url may end with this function.
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, config_.Usuario.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, config_.Senha.c_str());
    // With TRY a server that does not offer TLS is used in the clear; with ALL the command fails
    // unless both the control and the data connection are encrypted.
    curl_easy_setopt(c, CURLOPT_USE_SSL, config_.PermitirSemTLS ? CURLUSESSL_TRY : CURLUSESSL_ALL);
    // Wherever TLS is in use, the server's certificate must lead to a known authority and carry
    // the host name. ArquivoCA replaces the authorities curl uses by default.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config_.ArquivoCA.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, config_.ArquivoCA.c_str());
    curl_easy_setopt(c, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    // Any value here switches curl to active mode, in which the server connects back; "-" lets
    // curl use the machine's default address.
    if (!config_.Passivo)
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    // These bound the waiting, not the whole transfer: 15 seconds to connect or to be called back
    // in active mode, TempoLimite for a reply, and TempoLimite with less than one byte per second.
    // A slow but moving download may take as long as it needs.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, 15000L);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(config_.TempoLimite));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(config_.TempoLimite));
    // Keeps curl from using signals for its timeouts, which act on the whole process and do not
    // suit a worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // curl keeps this pointer and writes to it during executar, so the buffer must outlive the
    // command; as a member it does.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro_);
    // Commands without a body still write the file's facts as header lines.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, descartar);
}

// Runs the command preparar and its caller have set up. The message starts with oque and prefers
// curl's detailed text in erro_ over the general one for the code.
void TClienteFtp::executar(const std::string &oque) {
    const CURLcode r = curl_easy_perform(C(curl_));
    if (r != CURLE_OK) {
        const std::string motivo = erro_[0] ? erro_ : curl_easy_strerror(r);
        throw EAtualizacao(oque + ": " + motivo);
    }
}

// Opens the connection the later commands reuse. A second call closes the first connection before
// starting again.
void TClienteFtp::Conectar() {
    if (conectado_)
        Desconectar();
    // Without TLS anyone on the network can answer for the server: only signed releases may come that way.
    if (config_.PermitirSemTLS && config_.ChavePublica.empty())
        throw EAtualizacao("PermitirSemTLS = 1 só é aceito com a chave pública das atualizações "
                           "([Atualizacao] ChavePublica)");
    if (status_)
        status_("Resolvendo..");
    preparar("/");
    if (status_)
        status_("Conectando..");
    // No body is asked for, so this command only looks up the name, connects and logs in; a wrong
    // address or password shows here and not at the first listing. conectado_ turns true only
    // after it succeeded.
    curl_easy_setopt(C(curl_), CURLOPT_NOBODY, 1L);
    executar("Falha ao conectar a " + config_.Servidor);
    conectado_ = true;
    if (status_)
        status_("Conectado ao Servidor FTP! Aguarde..");
}

void TClienteFtp::Desconectar() {
    if (status_)
        status_("Desconectando..");
    if (curl_)
        curl_easy_cleanup(C(curl_));
    // Without the null, the next preparar would use a freed handle and the destructor would free
    // it a second time.
    curl_ = nullptr;
    conectado_ = false;
    if (status_)
        status_("Desconectado!");
}

// Returns the bare names in the folder, in the server's order. They are not checked here:
// BaixarArquivos passes them through NomeArquivoSimples before building paths from them.
std::vector<std::string> TClienteFtp::Listar(const std::string &pasta) {
    std::string caminho = pasta;
    // curl lists a path that ends in "/" and tries to fetch one that does not as a file.
    if (caminho.empty() || caminho.back() != '/')
        caminho += '/';
    preparar(caminho);
    std::string texto;
    curl_easy_setopt(C(curl_), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(C(curl_), CURLOPT_WRITEFUNCTION, juntarTexto);
    curl_easy_setopt(C(curl_), CURLOPT_WRITEDATA, &texto);
    executar("Falha ao listar " + pasta);
    std::vector<std::string> nomes;
    std::istringstream in(texto);
    for (std::string linha; std::getline(in, linha);) {
        // FTP ends listing lines with CR LF and getline removes only the LF; a CR left on would
        // become part of the file name.
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        if (!linha.empty())
            nomes.push_back(linha);
    }
    return nomes;
}

// Asks for a file's date and size without fetching it. What the server does not tell comes back as
// 0 for the date and -1 for the size, and the callers rely on both.
TClienteFtp::Info TClienteFtp::Consultar(const std::string &arquivo) {
    preparar(arquivo);
    curl_easy_setopt(C(curl_), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(C(curl_), CURLOPT_FILETIME, 1L);
    executar("Falha ao consultar " + arquivo);
    Info info;
    curl_off_t quando = -1, tamanho = -1;
    curl_easy_getinfo(C(curl_), CURLINFO_FILETIME_T, &quando);
    curl_easy_getinfo(C(curl_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &tamanho);
    // An unknown date becomes 0, which is not later than any local date, so BaixarArquivos leaves
    // such a file alone.
    info.dataHora = quando > 0 ? static_cast<std::time_t>(quando) : 0;
    info.tamanho = static_cast<long long>(tamanho);
    return info;
}

// Writes straight to destino and empties what was there; on failure part of the file may remain,
// so baixarUm passes it a temporary name. A negative limite means no limit.
void TClienteFtp::Baixar(const std::string &arquivo, const std::string &destino, const Progresso &progresso,
                         long long limite) {
    preparar(arquivo);
    Gravacao g;
    g.limite = limite;
    g.arquivo.open(destino, std::ios::binary | std::ios::trunc);
    std::ofstream &f = g.arquivo;
    if (!f)
        throw EAtualizacao("não foi possível criar " + destino);
    // curl uses this to refuse a file from the size the server states; gravarArquivo counts the
    // bytes that really arrive.
    if (limite >= 0)
        curl_easy_setopt(C(curl_), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limite));
    curl_easy_setopt(C(curl_), CURLOPT_WRITEFUNCTION, gravarArquivo);
    curl_easy_setopt(C(curl_), CURLOPT_WRITEDATA, &g);
    // curl leaves progress off by default, and informarProgresso would not be called without this.
    curl_easy_setopt(C(curl_), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(C(curl_), CURLOPT_XFERINFOFUNCTION, informarProgresso);
    curl_easy_setopt(C(curl_), CURLOPT_XFERINFODATA, &progresso);
    try {
        executar("Falha ao baixar " + arquivo);
    } catch (const EAtualizacao &) {
        // Our own stop reaches curl as a plain write error, so the message is replaced by one that
        // gives the cause. Other failures keep curl's text.
        if (limite >= 0 && g.gravados > limite)
            throw EAtualizacao("o servidor enviou mais que os " + std::to_string(limite) +
                               " bytes anunciados");
        throw;
    }
    // Closing writes out the buffered tail, so a disk that fills at the very end shows only here.
    f.close();
    if (!f)
        throw EAtualizacao("não foi possível gravar " + destino);
}

// --- names and processes --------------------------------------------------------------------------

bool NomeArquivoSimples(const std::string &nome) {
    // The name is appended to local folders and remote paths, so it has to be a single plain
    // segment. ".." is refused anywhere in it, which turns down even "a..b".
    if (nome.empty() || nome == "." || nome == "..")
        return false;
    if (nome.find("..") != std::string::npos)
        return false;
    return std::none_of(nome.begin(), nome.end(),
                        [](unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7F; });
}

// Returns 0 for anything that is not a version number, and callers test for > 0. Comma and point
// both separate the fraction, once at most: "1,25" has one point and three digits and is
// converted, while "1.2.3", "Beta" and "." give 0. Two versions are compared with
// CompararNumeroVersao, not with this.
double NumeroVersao(const std::string &nome) {
    if (nome.empty())
        return 0;
    std::string t = nome;
    std::replace(t.begin(), t.end(), ',', '.');
    size_t pontos = 0, digitos = 0;
    for (char c : t) {
        if (c == '.')
            ++pontos;
        else if (std::isdigit(static_cast<unsigned char>(c)))
            ++digitos;
        else
            return 0;
    }
    if (pontos > 1 || digitos == 0)
        return 0;
    return std::strtod(t.c_str(), nullptr);
}

// Compares digit strings, so long fractions lose nothing to rounding. Both texts must be digits
// with at most one separator; callers make sure with NumeroVersao. "2,10" and "2.1" both become
// ("2", "1") and are equal; "10.0" beats "9.5" because its integer part is longer; "1.25" is below
// "1.3" because "25" sorts before "3".
int CompararNumeroVersao(const std::string &a, const std::string &b) {
    // Integer part without leading zeros, fraction without trailing ones: then a longer integer part is
    // the larger number, and equal integer parts compare by their fractions' digits.
    const auto partes = [](const std::string &v) {
        std::string t = v;
        std::replace(t.begin(), t.end(), ',', '.');
        const size_t ponto = std::min(t.find('.'), t.size());
        std::string inteira = t.substr(0, ponto);
        std::string fracao = ponto < t.size() ? t.substr(ponto + 1) : std::string();
        inteira.erase(0, std::min(inteira.find_first_not_of('0'), inteira.size()));
        // For a fraction of zeros only, find_last_not_of returns npos and npos + 1 wraps to 0, so
        // the whole fraction goes: "00" becomes empty, as for a version without one.
        fracao.erase(std::min(fracao.find_last_not_of('0') + 1, fracao.size()));
        return std::make_pair(inteira, fracao);
    };
    const auto [ia, fa] = partes(a);
    const auto [ib, fb] = partes(b);
    if (ia.size() != ib.size())
        return ia.size() < ib.size() ? -1 : 1;
    if (const int c = ia.compare(ib); c != 0)
        return c;
    return fa.compare(fb);
}

// Chooses by position in the listing and not by comparing numbers: the last name that reads as a
// version wins, with the first and last entries left out. ["x", "1,0", "1,1", "y"] gives "1,1".
// With nothing found the result is empty, and run() refuses that as a version.
std::string VersaoMaisNova(const std::vector<std::string> &listagem) {
    std::string versao;
    for (size_t i = 1; i + 1 < listagem.size(); ++i)
        if (NumeroVersao(listagem[i]) > 0)
            versao = listagem[i];
    return versao;
}

// True means the program started, not that it succeeded: callers must also look at codigoSaida.
// Arguments go as a list without a shell, so a path with blanks needs no quotes.
bool ExecutarEEsperar(const std::string &programa, const std::vector<std::string> &argumentos, bool esperar,
                      int *codigoSaida, std::string *saida) {
    QStringList args;
    for (const auto &a : argumentos)
        args << QString::fromStdString(a);
    // Returns at once without touching codigoSaida or saida, as nobody waits for the result.
    if (!esperar)
        return QProcess::startDetached(QString::fromStdString(programa), args);
    QProcess p;
    // Error output is joined to normal output, so saida holds both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString(programa), args);
    if (!p.waitForStarted(10000))
        return false;
    // Waits without a time limit, since unpacking a large archive may take long; a program that
    // stops to ask a question would hold the thread here.
    p.waitForFinished(-1);
    if (saida)
        *saida = p.readAll().toStdString();
    // A crash gives -1, so a caller that tests for 0 sees it as a failure.
    if (codigoSaida)
        *codigoSaida = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return true;
}

// --- the worker -----------------------------------------------------------------------------------

// --- the install and its journal ------------------------------------------------------------------

namespace {

// Looks at the name itself and does not follow links, so a link whose target is gone still counts:
// its name is taken all the same.
bool existe(const fs::path &p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A field of the journal: its length, then its bytes (a path may hold any character but NUL).
void escreverCampo(std::string &saida, const std::string &campo) {
    // "pasta" becomes "5:pasta" and a line feed, and an empty field "0:" and a line feed. Because
    // the length comes first, a line feed inside a path does not end the field.
    saida += std::to_string(campo.size()) + ":" + campo + "\n";
}
// Takes one field off the front of texto. When it returns false, both arguments are as they were.
bool lerCampo(std::string_view &texto, std::string &campo) {
    const auto doisPontos = texto.find(':');
    // At most ten digits of length are accepted, which keeps the additions below far from
    // overflowing a 64-bit size.
    if (doisPontos == std::string_view::npos || doisPontos == 0 || doisPontos > 10)
        return false;
    std::size_t n = 0;
    if (std::from_chars(texto.data(), texto.data() + doisPontos, n).ptr != texto.data() + doisPontos)
        return false;
    // The size is checked before the byte is indexed. For "5:pasta" and its line feed the colon is
    // at 1 and n is 5, so 1 + 1 + 5 + 1 = 8 bytes are needed and the last must be the line feed.
    if (texto.size() < doisPontos + 1 + n + 1 || texto[doisPontos + 1 + n] != '\n')
        return false;
    campo.assign(texto.substr(doisPontos + 1, n));
    texto.remove_prefix(doisPontos + 1 + n + 1);
    return true;
}

// For a folder this makes the renames and removals in it survive a power cut. It is a best effort:
// a path that cannot be opened is passed over without an error.
void sincronizar(const fs::path &caminho) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// lerDiario accepts a journal only if it begins with this line and ends with the one below, so a
// text cut short is told apart from a whole one.
constexpr std::string_view kCabecalhoDiario = "zorvana-atualizacao 1\n";
constexpr std::string_view kFimDiario = "fim\n";

using Passo = TInstalacaoAtualizacao::Passo;

// Whether a move of the journal was made, told from the folders alone: a moved-aside file's name in the
// staging folder is new to it, a staged file leaves the staging folder only by its move, and the backup
// link is made only after any older backup was moved aside.
bool feito(const Passo &p) {
    std::error_code ec;
    switch (p.tipo) {
    case Passo::Tipo::Pasta:
        // A link to a folder does not count as a folder here.
        return fs::is_directory(fs::symlink_status(p.para, ec));
    case Passo::Tipo::Afastar:
    case Passo::Tipo::Ligar:
        return existe(p.para);
    case Passo::Tipo::Colocar:
    case Passo::Tipo::Substituir:
        // The source is asked, not the destination: an older file may have held the destination's
        // name before the move, so its presence would prove nothing.
        return !existe(p.de);
    }
    return false;
}

// Makes one move and throws if it fails. Executar and RetomarInstalacaoInterrompida both use it,
// after feito has said the move is still to be made.
void fazer(const Passo &p) {
    switch (p.tipo) {
    case Passo::Tipo::Pasta:
        fs::create_directory(p.para);
        // create_directory does not complain about a folder that is already there, so this check
        // is what refuses a link in its place.
        if (!fs::is_directory(fs::symlink_status(p.para)))
            throw EAtualizacao(p.para.string() + " existe e não é uma pasta");
        break;
    case Passo::Tipo::Afastar:
        // The original may be gone by now; then there is nothing to keep.
        if (existe(p.de))
            fs::rename(p.de, p.para);
        break;
    case Passo::Tipo::Colocar:
    case Passo::Tipo::Substituir:
        // The executable's name is replaced in one step: it never stands empty.
        fs::rename(p.de, p.para);
        break;
    case Passo::Tipo::Ligar: {
        std::error_code ec;
        // The backup becomes a second name for the same file, so the program keeps its own name
        // until the replacing rename that follows in the plan.
        fs::create_hard_link(p.de, p.para, ec);
        if (ec) {
            // A file system without links: a whole copy under another name first.
            const fs::path temp = p.para.string() + ".copia";
            // feito takes the backup's presence as proof that this move is complete, so a
            // half-made copy must not stand under its final name.
            fs::copy_file(p.de, temp, fs::copy_options::overwrite_existing);
            fs::rename(temp, p.para);
        }
        break;
    }
    }
}

// Returns the moves in the order they were written and fills versoes with the versions the install
// brings. A file that cannot be read gives an empty text, which fails the header test and is
// reported as damaged. It changes nothing on disk, so a damaged journal is refused before any
// move.
std::vector<Passo> lerDiario(const fs::path &arquivo, std::map<std::string, std::string> &versoes) {
    std::ifstream f(arquivo, std::ios::binary);
    const std::string conteudo((std::istreambuf_iterator<char>(f)), {});
    std::string_view texto(conteudo);
    const auto ruim = [&] {
        return EAtualizacao("o diário da atualização " + arquivo.string() + " está danificado");
    };
    if (!texto.starts_with(kCabecalhoDiario) || !texto.ends_with(kFimDiario))
        throw ruim();
    texto.remove_prefix(kCabecalhoDiario.size());
    texto.remove_suffix(kFimDiario.size());
    std::vector<Passo> passos;
    while (!texto.empty()) {
        std::string tipo, de, para;
        if (!lerCampo(texto, tipo) || !lerCampo(texto, de) || !lerCampo(texto, para))
            throw ruim();
        // A version record uses the same three fields as a move: the setting's name stands where
        // the source would be, and its value where the destination would be.
        if (tipo == "versao") {
            versoes[de] = para;
            continue;
        }
        static const std::map<std::string, Passo::Tipo> kTipos = {{"pasta", Passo::Tipo::Pasta},
                                                                  {"afastar", Passo::Tipo::Afastar},
                                                                  {"colocar", Passo::Tipo::Colocar},
                                                                  {"ligar", Passo::Tipo::Ligar},
                                                                  {"substituir", Passo::Tipo::Substituir}};
        const auto it = kTipos.find(tipo);
        // An unknown word refuses the whole journal: leaving out one move could break the ones
        // that depend on it.
        if (it == kTipos.end())
            throw ruim();
        passos.push_back({it->second, de, para});
    }
    return passos;
}

// Every folder a move wrote into, then the staging folder: the moves reach the disk before the journal
// that finishes them goes.
void sincronizarPastas(const std::vector<Passo> &passos, const fs::path &preparo) {
    std::vector<fs::path> pastas;
    for (const auto &p : passos)
        pastas.push_back(p.para.parent_path());
    // Many files share a folder, and one sync for each folder is enough. std::unique drops only
    // equal neighbours, hence the sort.
    std::sort(pastas.begin(), pastas.end());
    pastas.erase(std::unique(pastas.begin(), pastas.end()), pastas.end());
    for (const auto &p : pastas)
        sincronizar(p);
    sincronizar(preparo);
}

// The staged files' bytes, and the folders that name them, reach the disk before the journal commits
// the install: a power cut after the moves would otherwise leave empty files in the program folder, with
// no journal left to tell.
void sincronizarPreparados(const std::vector<Passo> &passos) {
    std::vector<fs::path> pastas;
    for (const auto &p : passos) {
        // Only these two kinds take a file out of the staging folder; the others have no new
        // content to write to disk.
        if (p.tipo != Passo::Tipo::Colocar && p.tipo != Passo::Tipo::Substituir)
            continue;
        // Unlike sincronizar, a failure here throws: no journal exists yet and no file has moved,
        // so the install can still be given up at no cost. O_NOFOLLOW makes the opening fail if
        // the name is a link.
        const int fd = ::open(p.de.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 || ::fsync(fd) != 0) {
            if (fd >= 0)
                ::close(fd);
            throw EAtualizacao("não foi possível gravar no disco o arquivo " + p.de.string());
        }
        ::close(fd);
        pastas.push_back(p.de.parent_path());
    }
    std::sort(pastas.begin(), pastas.end());
    pastas.erase(std::unique(pastas.begin(), pastas.end()), pastas.end());
    for (const auto &p : pastas)
        sincronizar(p);
}

void removerDiario(const fs::path &preparo) {
    fs::remove(preparo / TInstalacaoAtualizacao::kDiario);
    // The removal itself has to reach the disk, or a finished install's journal could be back
    // after a power cut.
    sincronizar(preparo);
}

} // namespace

TInstalacaoAtualizacao::TInstalacaoAtualizacao(fs::path preparo) : preparo_(std::move(preparo)) {}

// Turns the lists into an ordered series of moves. It looks at the disk but changes nothing there.
// The order matters: a folder comes before what goes into it, an original is moved aside before
// its name is taken, and the executable comes last, so the old program stays in place until the
// rest is done.
void TInstalacaoAtualizacao::planejar() {
    passos_.clear();
    const fs::path anteriores = preparo_ / "anteriores";
    int sequencia = 0;
    std::vector<fs::path> criadas;
    // The lambda receives itself as an argument so it can call itself, and it plans parents first:
    // for P/a/b where only P exists, it adds P/a and then P/a/b.
    const auto pasta = [&](const fs::path &p, const auto &self) -> void {
        std::error_code ec;
        // Planned folders are not on disk yet, so criadas remembers them; without it two files in
        // one new folder would plan that folder twice.
        if (fs::is_directory(fs::symlink_status(p, ec)) ||
            std::find(criadas.begin(), criadas.end(), p) != criadas.end())
            return;
        // A file or a link where a folder is needed stops the install while it is still only a
        // plan.
        if (existe(p))
            throw EAtualizacao(p.string() + " existe e não é uma pasta");
        // At the root parent_path() returns the same path, and this test ends the recursion there.
        if (p.has_parent_path() && p.parent_path() != p)
            self(p.parent_path(), self);
        criadas.push_back(p);
        passos_.push_back({Passo::Tipo::Pasta, {}, p});
    };
    // Originals are kept under running numbers, anteriores/1, anteriores/2 and so on, so files of
    // the same name from different folders do not collide. The journal records where each one came
    // from.
    const auto afastar = [&](const fs::path &p) {
        if (existe(p))
            passos_.push_back({Passo::Tipo::Afastar, p, anteriores / std::to_string(++sequencia)});
    };
    // Planned before the rest because the files set aside move into it.
    pasta(anteriores, pasta);
    for (const auto &p : pastas)
        pasta(p, pasta);
    for (const auto &a : arquivos) {
        pasta(a.destino.parent_path(), pasta);
        afastar(a.destino);
        passos_.push_back({Passo::Tipo::Colocar, a.origem, a.destino});
    }
    if (executavel) {
        pasta(executavel->destino.parent_path(), pasta);
        // An older backup has to leave its name first, since a hard link cannot be made over an
        // existing file.
        afastar(backup);
        // Where no program is installed yet there is nothing to back up, and the new one simply
        // takes the name.
        if (existe(executavel->destino))
            passos_.push_back({Passo::Tipo::Ligar, executavel->destino, backup});
        // The installed program is not moved aside as other files are: the rename replaces it in
        // one step, and the old one lives on as the backup.
        passos_.push_back({Passo::Tipo::Substituir, executavel->origem, executavel->destino});
    }
}

// Writes a temporary file, syncs it, renames it and syncs the folder, in that order, so a journal
// under its real name is a whole one. From that rename on, a stopped install is finished by the
// next resume; before it, no move has been made.
void TInstalacaoAtualizacao::gravarDiario() const {
    // Indexed by the numeric value of Passo::Tipo, so the order must follow that enum, and the
    // words must match those lerDiario knows.
    static const char *const kNomes[] = {"pasta", "afastar", "colocar", "ligar", "substituir"};
    std::string texto(kCabecalhoDiario);
    for (const auto &[chave, valor] : versoes) {
        escreverCampo(texto, "versao");
        escreverCampo(texto, chave);
        escreverCampo(texto, valor);
    }
    for (const auto &p : passos_) {
        escreverCampo(texto, kNomes[static_cast<int>(p.tipo)]);
        escreverCampo(texto, p.de.string());
        escreverCampo(texto, p.para.string());
    }
    texto += kFimDiario;
    const fs::path temp = preparo_ / (std::string(kDiario) + ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EAtualizacao("não foi possível gravar o diário da atualização em " + temp.string());
    std::size_t feitos = 0;
    while (feitos < texto.size()) {
        // write may take fewer bytes than it was given, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, texto.data() + feitos, texto.size() - feitos);
        if (n <= 0) {
            ::close(fd);
            throw EAtualizacao("não foi possível gravar o diário da atualização em " + temp.string());
        }
        feitos += static_cast<std::size_t>(n);
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        throw EAtualizacao("não foi possível gravar o diário da atualização em " + temp.string());
    // The rename waits until the content is synced; otherwise the journal's name could reach the
    // disk before its text.
    fs::rename(temp, preparo_ / kDiario);
    sincronizar(preparo_);
}

// Installs everything in the plan or puts it all back. The staged files must be on disk before the
// journal is, because the journal promises that they can be moved. If this returns normally no
// journal is left; if planning, syncing or writing the journal throws, the program folder has not
// been changed.
void TInstalacaoAtualizacao::Executar() {
    planejar();
    sincronizarPreparados(passos_);
    gravarDiario();
    feitos_.clear();
    try {
        for (const auto &p : passos_) {
            // A move already made by someone else is skipped and not noted in feitos_, so desfazer
            // leaves it as it is.
            if (feito(p))
                continue;
            fazer(p);
            // A pointer into passos_, which must not change until desfazer has used it.
            feitos_.push_back(&p);
        }
        sincronizarPastas(passos_, preparo_);
    } catch (...) {
        // Every move put back: nothing is left for a start to finish. A move that could not be put back
        // leaves the journal, and the next start finishes the install instead.
        if (desfazer()) {
            std::error_code ec;
            // The restored names must be on disk before the journal goes, or a power cut could
            // leave a folder half put back with nothing to repair it from.
            sincronizarPastas(passos_, preparo_);
            fs::remove(preparo_ / kDiario, ec);
            sincronizar(preparo_);
        }
        throw;
    }
    removerDiario(preparo_);
}

// Puts the program folder back as it was, newest move first.
bool TInstalacaoAtualizacao::desfazer() noexcept {
    bool ok = true;
    // The order has to be reversed: a new file must leave a name before the original can return to
    // it, and a folder can be removed only once it is empty.
    for (auto it = feitos_.rbegin(); it != feitos_.rend(); ++it) {
        const Passo &p = **it;
        std::error_code ec;
        switch (p.tipo) {
        case Passo::Tipo::Pasta:
            fs::remove(p.para, ec);
            break;
        case Passo::Tipo::Afastar:
            fs::rename(p.para, p.de, ec);
            break;
        case Passo::Tipo::Colocar:
            // The new file goes back to the staging folder, not away: if another move cannot be
            // undone, the journal stays and a later start needs this file to finish the install.
            fs::rename(p.para, p.de, ec);
            break;
        case Passo::Tipo::Ligar:
            // After the executable was put back from the backup, this name is already gone;
            // removing a name that does not exist is not an error.
            fs::remove(p.para, ec);
            break;
        case Passo::Tipo::Substituir:
            // The old program comes back over the new one in one rename, from its backup link.
            if (existe(backup)) {
                // The new program gets its staged name back before the old one replaces it, so
                // feito again reads this move as not made and a later start could make it.
                fs::create_hard_link(p.para, p.de, ec);
                fs::rename(backup, p.para, ec);
            } else {
                // No backup means no program stood here before, so taking the new one away
                // restores the folder.
                fs::rename(p.para, p.de, ec);
            }
            break;
        }
        // A folder left behind holds nothing of the release; a file not put back is what counts.
        if (p.tipo != Passo::Tipo::Pasta)
            ok = ok && !ec;
    }
    feitos_.clear();
    return ok;
}

// Goes forward, not back: it makes the moves of the journal that feito finds still open. A second
// stop does no harm, since the next call passes over what is done. Without a journal it returns
// with interrompida false. When a move fails the journal stays, so the install can be tried again.
RetomadaAtualizacao RetomarInstalacaoInterrompida(const std::string &pastaPrograma) {
    RetomadaAtualizacao r;
    const fs::path preparo = fs::path(pastaPrograma) / TThreadConnection::kPastaPreparo;
    const fs::path diario = preparo / TInstalacaoAtualizacao::kDiario;
    if (!existe(diario))
        return r;
    r.interrompida = true;
    const auto passos = lerDiario(diario, r.versoes);
    try {
        for (const auto &p : passos)
            if (!feito(p))
                fazer(p);
    } catch (const std::exception &e) {
        throw EAtualizacao(std::string("a atualização interrompida não pôde ser concluída (") + e.what() +
                           "); os arquivos guardados em " + preparo.string() + " foram mantidos");
    }
    // Same order as in Executar: the moves reach the disk before the journal that could repeat
    // them goes.
    sincronizarPastas(passos, preparo);
    removerDiario(preparo);
    return r;
}

TThreadConnection::TThreadConnection(Parametros parametros, platform::os::ProgramLogs &logs, QObject *pai)
    : QThread(pai), p_(std::move(parametros)), logs_(logs) {}

// Blocks until run() has returned; Qt ends the program when a QThread is destroyed while still
// running.
TThreadConnection::~TThreadConnection() {
    wait();
}

void TThreadConnection::log(const std::string &texto) {
    logs_.GravarLogAtualizacao(texto);
}

void TThreadConnection::statusELog(const std::string &texto) {
    emit Status(QString::fromStdString(texto));
    log(texto);
}

void TThreadConnection::Conectar() {
    cliente_ = std::make_unique<TClienteFtp>(
        p_.config, [this](const std::string &s) { emit Status(QString::fromStdString(s)); });
    cliente_->Conectar();
}

// The thread's body. Each run ends in one of three signals: ErroConexao if the server cannot be
// reached, ErroAtualizacao for a refused configuration or a later failure, or Atualizado with
// whether a restart is needed.
void TThreadConnection::run() {
    PrecisaReiniciar = false;
    statusELog("Verificando atualizações....");
    if (p_.config.PermitirSemTLS)
        log("Aviso: [Atualizacao] PermitirSemTLS = 1: o servidor de atualização pode ser usado sem TLS.");
    // The two fields hold only what this run installs or completes; left over from an earlier run,
    // they would put a wrong version in the journal.
    VersaoRaizInstalada.clear();
    VersaoFerramentasInstalada.clear();
    // Without the maker's key nothing tells the maker's releases from anyone's who can play the server, nor
    // a newer release from an older one: only a store's explicit choice takes them so.
    if (p_.config.ChavePublica.empty()) {
        if (!p_.config.PermitirSemAssinatura) {
            const std::string motivo =
                "a chave pública das atualizações ([Atualizacao] ChavePublica) não está configurada; sem ela "
                "uma atualização só é aceita com [Atualizacao] PermitirSemAssinatura = 1";
            log("Erro na Atualização: " + motivo);
            emit ErroAtualizacao(QString::fromStdString("Erro na Atualização: " + motivo));
            return;
        }
        log("Aviso: [Atualizacao] PermitirSemAssinatura = 1: atualizações sem a assinatura do fabricante são "
            "aceitas.");
    }
    try {
        Conectar();
    } catch (const std::exception &e) {
        log(std::string("Erro ao acessar o servidor de atualização: ") + e.what());
        emit ErroConexao(QString::fromStdString(
            std::string("Erro ao acessar o servidor de atualização: \r\nMensagem de Erro: ") + e.what()));
        return;
    }

    // The staging folder lies inside the program folder so that the install can rename files into
    // place, which does not work from one file system to another.
    preparo_ = JuntarCaminho(p_.pasta, kPastaPreparo);
    std::error_code ec;
    // The staging folder of a release a stop left half in place holds the originals it moved aside: it
    // goes only once no journal is left in it.
    const auto removerPreparo = [&] {
        if (!existe(fs::path(preparo_) / TInstalacaoAtualizacao::kDiario))
            fs::remove_all(preparo_, ec);
    };
    try {
        // Must come before the staging folder is emptied, since that folder holds the files and
        // originals the interrupted install still needs.
        if (const auto retomada = RetomarInstalacaoInterrompida(p_.pasta); retomada.interrompida) {
            log("Atualização interrompida concluída.");
            if (const auto it = retomada.versoes.find("VersaoInstalada"); it != retomada.versoes.end())
                p_.config.VersaoInstalada = VersaoRaizInstalada = it->second;
            if (const auto it = retomada.versoes.find("VersaoFerramentas"); it != retomada.versoes.end())
                p_.config.VersaoFerramentas = VersaoFerramentasInstalada = it->second;
        }
        // No journal is left at this point, so what remains is old downloads and originals of a
        // finished install.
        fs::remove_all(preparo_, ec);
        fs::create_directories(preparo_);
        Instalacao instalacao(preparo_);

        // Channel 0 takes the version from the server's listing, channel 1 is the beta folder,
        // which has no version in its path, and any other channel uses the version it was given.
        if (p_.canal == 0) {
            log("Procurando versão mais nova.");
            p_.versao = VersaoMaisNova(cliente_->Listar("/release/Estavel"));
            log("Versão mais nova encontrada e selecionada.");
        }
        // The version becomes part of the remote path, so text that is not a number stops here. An
        // empty result from VersaoMaisNova is caught here too.
        if (p_.canal != 1 && NumeroVersao(p_.versao) <= 0)
            throw EAtualizacao("'" + visivel(p_.versao) + "' não é um número de versão válido");

        log("Atualizando arquivos na Raiz.");
        // Both steps only download, check and add to the same plan. If the tools fail, the root's
        // files have not been installed either.
        AtualizarRaiz(instalacao);
        log("Atualizado arquivos na Raiz.");
        log("Atualizando arquivos de suporte.");
        AtualizarFerramentas(instalacao);
        log("Atualizado arquivos de suporte.");

        // Left out when no manifest gave a version. The journal carries these values so that a
        // resumed install can still report what it brought.
        if (!VersaoRaizInstalada.empty())
            instalacao.versoes["VersaoInstalada"] = VersaoRaizInstalada;
        if (!VersaoFerramentasInstalada.empty())
            instalacao.versoes["VersaoFerramentas"] = VersaoFerramentasInstalada;
        try {
            instalacao.Executar();
        } catch (const std::exception &e) {
            throw EAtualizacao(std::string("não foi possível colocar os arquivos no lugar (") + e.what() +
                               "); a pasta do programa foi restaurada");
        }
        emit LimparTela();
        cliente_->Desconectar();
        // The originals moved aside go with it. An error is ignored because the install already
        // stands, and the next run empties the folder anyway.
        fs::remove_all(preparo_, ec);
        emit Atualizado(PrecisaReiniciar);
    } catch (const std::exception &e) {
        log(std::string("Erro na Atualização: ") + e.what());
        if (cliente_)
            cliente_->Desconectar();
        removerPreparo();
        PrecisaReiniciar = false;
        emit ErroAtualizacao(QString::fromStdString(std::string("Erro na Atualização: ") + e.what()));
    }
}

// Plans the program's own files. For channel 0, version "1,25" and a nomeBase other than
// ZorvManager the folder is "/release/Estavel/1,25/PDV/"; for the beta channel it is
// "/release/Beta/PDV/".
void TThreadConnection::AtualizarRaiz(Instalacao &instalacao) {
    const bool servidor = p_.nomeBase == "ZorvManager";
    const std::string produto = servidor ? "/SERVER/" : "/PDV/";
    const std::string remota =
        p_.canal == 1 ? "/release/Beta" + produto : "/release/Estavel/" + p_.versao + produto;
    Esperado esperado;
    // What a manifest must say of itself to be accepted for this folder. The beta channel leaves
    // the version empty, so any number will do as long as it is newer than the one installed.
    esperado.identidade = {servidor ? "SERVER" : "PDV", p_.canal == 1 ? "Beta" : "Estavel", remota,
                           p_.canal == 1 ? std::string() : p_.versao};
    // The program's own version, or a newer release installed since.
    esperado.instalada = kVersaoPrograma;
    // The higher of the two counts: with "2.0" built in, a setting of "2.1" gives "2.1" and one of
    // "1.9" leaves "2.0". A setting that is not a version number is ignored.
    if (NumeroVersao(p_.config.VersaoInstalada) > 0 &&
        CompararNumeroVersao(p_.config.VersaoInstalada, esperado.instalada) > 0)
        esperado.instalada = p_.config.VersaoInstalada;
    BaixarArquivos(remota, p_.pasta, true, esperado, VersaoRaizInstalada, instalacao);
}

void TThreadConnection::AtualizarFerramentas(Instalacao &instalacao) {
    const std::string local = JuntarCaminho(p_.pasta, "Ferramentas");
    // The folder is planned even if there is nothing to download for it.
    instalacao.pastas.push_back(local);
    Esperado esperado;
    esperado.identidade = {"Ferramentas", "Ferramentas", "/release/Ferramentas/", ""};
    // Without a valid number instalada stays empty, and conferirIdentidade then does not ask for a
    // newer version, as on a first install of the tools.
    if (NumeroVersao(p_.config.VersaoFerramentas) > 0)
        esperado.instalada = p_.config.VersaoFerramentas;
    BaixarArquivos("/release/Ferramentas", local, false, esperado, VersaoFerramentasInstalada, instalacao);
}

// The caller sets tamanho_ before the call; it serves as limit, as total for the progress and as
// the size to be met. The file comes down as ".parcial" and takes its name only when complete.
// TransferenciaConcluida is sent on success and on failure, so it always pairs with
// TransferenciaIniciada.
void TThreadConnection::baixarUm(const std::string &remoto, const std::string &nome,
                                 const std::string &destino) {
    const std::string parcial = destino + ".parcial";
    long long ultimoKb = -1;
    emit TransferenciaIniciada(QString::fromStdString(nome), tamanho_);
    emit Status(QString::fromStdString("Transferindo.." + nome));
    const TClienteFtp::Progresso progresso = [&](long long feitos) {
        // At most one signal for each new KB: 1500 and 2000 bytes are both 1, so the second is
        // dropped, and 2048 gives 2. Starting from -1 lets the call with 0 bytes through.
        if (feitos / 1024 == ultimoKb)
            return;
        ultimoKb = feitos / 1024;
        emit TransferenciaProgresso(feitos, tamanho_);
    };
    try {
        cliente_->Baixar(remoto, parcial, progresso, tamanho_);
        std::error_code ec;
        const auto recebido = static_cast<long long>(fs::file_size(parcial, ec));
        // A short file is refused here and a long one was stopped by the limit. If the server gave
        // no size, tamanho_ is -1 and no file can match it, so such a download is refused as well.
        if (ec || recebido != tamanho_)
            throw EAtualizacao("recebidos " + std::to_string(ec ? 0 : recebido) + " de " +
                               std::to_string(tamanho_.load()) + " bytes");
        fs::rename(parcial, destino);
    } catch (const std::exception &e) {
        emit TransferenciaConcluida();
        log("Não foi possível baixar " + nome + " | Motivo: " + e.what());
        throw EAtualizacao("Não foi possível baixar " + nome + " | Motivo: " + e.what());
    }
    emit TransferenciaConcluida();
}

std::string TThreadConnection::chavePublica() const {
    const fs::path chave(p_.config.ChavePublica);
    // A relative path is taken from the program folder, not from the directory the program was
    // started in.
    return chave.is_relative() ? (fs::path(p_.pasta) / chave).string() : chave.string();
}

// SHA256SUMS of the remote folder, and with the maker's key set its signature SHA256SUMS.sig, checked
// before any other file of the folder comes down.
std::map<std::string, std::string> TThreadConnection::baixarManifesto(const std::string &pastaRemota,
                                                                      const std::string &destino,
                                                                      const Esperado &esperado,
                                                                      std::string &versaoAceita) {
    // Looks in the listing BaixarArquivos has just stored in slArquivos, so that must be filled
    // for this folder first.
    const auto listado = [&](const char *nome) {
        return std::find(slArquivos.begin(), slArquivos.end(), nome) != slArquivos.end();
    };
    const auto baixar = [&](const char *nome, long long maximo) {
        if (!listado(nome))
            throw EAtualizacao("a pasta " + pastaRemota + " do servidor não traz " + nome +
                               ", exigido com a chave pública das atualizações");
        tamanho_ = cliente_->Consultar(pastaRemota + nome).tamanho;
        // Checked before the download, because these texts are read whole into memory. An unknown
        // size of -1 passes here and is refused by baixarUm.
        if (tamanho_ > maximo)
            throw EAtualizacao(std::string(nome) + " de " + pastaRemota + " tem " +
                               std::to_string(tamanho_.load()) + " bytes, acima do máximo de " +
                               std::to_string(maximo));
        const std::string arquivo = JuntarCaminho(destino, nome);
        baixarUm(pastaRemota + nome, nome, arquivo);
        return lerArquivo(arquivo);
    };
    // 1 << 20 is 1048576 bytes; the signature below may have 16 << 10, or 16384.
    const std::string texto = baixar(kManifesto, 1 << 20);
    if (!p_.config.ChavePublica.empty()) {
        const std::string assinatura = baixar(kAssinatura, 16 << 10);
        // Checked over the bytes as they came, before anything in the text is interpreted.
        if (!AssinaturaConfere(chavePublica(), texto, assinatura))
            throw EAtualizacao("a assinatura de SHA256SUMS em " + pastaRemota +
                               " não confere com a chave pública das atualizações");
        log("SHA256SUMS de " + pastaRemota + " assinado pela chave pública das atualizações.");
    }
    conferirIdentidade(texto, pastaRemota, esperado, versaoAceita);
    return LerManifesto(texto);
}

// A signature proves only that the maker made the manifest, not that it was made for this folder or that
// it is not an older release served again with later dates: the manifest names its product, channel,
// folder and version, and must name this folder's, with a version newer than the one installed. Required
// with the maker's key; checked whenever an unsigned manifest names them.
void TThreadConnection::conferirIdentidade(const std::string &texto, const std::string &pastaRemota,
                                           const Esperado &esperado, std::string &versaoAceita) {
    const TIdentidadeRelease id = LerIdentidadeRelease(texto);
    const std::string de = "o SHA256SUMS de " + pastaRemota;
    // An unsigned manifest that names nothing is used for its digests alone. versaoAceita stays as
    // it was, so no new version is recorded.
    if (id.Produto.empty() && id.Canal.empty() && id.Pasta.empty() && id.Versao.empty() &&
        p_.config.ChavePublica.empty())
        return;
    // From here on all four must be present: a partly filled identity is refused even without a
    // key.
    for (const auto &[campo, valor] : {std::pair<const char *, const std::string &>{"Produto", id.Produto},
                                       {"Canal", id.Canal},
                                       {"Pasta", id.Pasta},
                                       {"Versao", id.Versao}})
        if (valor.empty())
            throw EAtualizacao(de + " não informa " + campo +
                               " (Produto, Canal, Pasta e Versao identificam a versão assinada)");
    const TIdentidadeRelease &e = esperado.identidade;
    if (id.Produto != e.Produto)
        throw EAtualizacao(de + " é do produto \"" + visivel(id.Produto) + "\", não do produto " + e.Produto);
    if (id.Canal != e.Canal)
        throw EAtualizacao(de + " é do canal \"" + visivel(id.Canal) + "\", não do canal " + e.Canal);
    // Compared as text, so the manifest must write the folder as the caller does, with its closing
    // slash.
    if (id.Pasta != e.Pasta)
        throw EAtualizacao(de + " é da pasta \"" + visivel(id.Pasta) + "\" do servidor");
    // Comes before the comparisons below, which need plain digits with one separator at most.
    if (NumeroVersao(id.Versao) <= 0)
        throw EAtualizacao(de + " traz a versão \"" + visivel(id.Versao) +
                           "\", que não é um número de versão");
    // Compared as numbers, so a folder "1,50" accepts a manifest that says "1.5".
    if (!e.Versao.empty() && CompararNumeroVersao(id.Versao, e.Versao) != 0)
        throw EAtualizacao(de + " é da versão " + visivel(id.Versao) + ", não da versão " + e.Versao);
    // Equal is refused too: with "2.1" installed, "2.10" is the same number and is turned down.
    if (!esperado.instalada.empty() && CompararNumeroVersao(id.Versao, esperado.instalada) <= 0)
        throw EAtualizacao("a versão " + visivel(id.Versao) + " de " + pastaRemota +
                           " não é mais nova que a instalada (" + esperado.instalada +
                           "): uma versão mais antiga ou igual não é instalada");
    log("SHA256SUMS de " + pastaRemota + ": versão " + visivel(id.Versao) + ", mais nova que a instalada.");
    // Set only after the checks above have passed. run() writes this value into the journal.
    versaoAceita = id.Versao;
}

// Brings down what is newer in one remote folder, checks it and adds it to the plan; nothing
// outside the staging folder is touched. It lists, compares dates, checks the manifest, then
// fetches, verifies and unpacks file by file. An exception at any point drops the whole update,
// since run() then does not execute the plan.
void TThreadConnection::BaixarArquivos(const std::string &remota, const std::string &local,
                                       bool arquivoPrograma, const Esperado &esperado,
                                       std::string &versaoAceita, Instalacao &instalacao) {
    std::string pastaRemota = remota;
    if (pastaRemota.back() != '/')
        pastaRemota += '/';
    slArquivos.clear();
    slBaixar.clear();
    std::vector<std::string> recusados;
    for (const auto &nome : cliente_->Listar(pastaRemota)) {
        if (NomeArquivoSimples(nome)) {
            slArquivos.push_back(nome);
        } else if (nome != "." && nome != "..") {
            log("Nome recusado na listagem de " + pastaRemota + ": \"" + visivel(nome) + "\"");
            recusados.push_back(visivel(nome));
        }
    }
    // One name that is not a plain file name refuses the whole folder, after all such names have
    // been logged.
    if (!recusados.empty())
        throw EAtualizacao("a listagem de " + pastaRemota + " traz nomes que não são de arquivos: \"" +
                           recusados.front() + "\"");

    const fs::path pastaLocal(local);
    // Each call gets its own numbered folder, so files of the same name from root and tools,
    // SHA256SUMS for one, do not overwrite each other.
    const std::string destino = JuntarCaminho(preparo_, std::to_string(++sequencia_));
    fs::create_directories(destino);

    for (const auto &nome : slArquivos) {
        if (nome == kManifesto || nome == kAssinatura)
            continue;
        sArqLocal = JuntarCaminho(local, nome);
        statusELog("Verificando: " + sArqLocal);
        ftpDataHora = cliente_->Consultar(pastaRemota + nome).dataHora;
        localDataHora = dataLocal(sArqLocal);
        // Strictly newer. A downloaded file keeps the time it was written here when it is moved
        // into place, so it is not fetched again until the server's copy carries a later date.
        if (ftpDataHora > localDataHora)
            slBaixar.push_back(nome);
    }

    // The digests come down before the files, and every file is checked against them: always with the
    // maker's key set, otherwise when the folder has them.
    std::optional<std::map<std::string, std::string>> manifesto;
    const bool temManifesto = std::find(slArquivos.begin(), slArquivos.end(), kManifesto) != slArquivos.end();
    // With nothing newer to fetch the manifest is not read at all. With the key set it is asked
    // for even when not listed, and baixarManifesto then refuses the folder.
    if (!slBaixar.empty() && (temManifesto || !p_.config.ChavePublica.empty()))
        manifesto = baixarManifesto(pastaRemota, destino, esperado, versaoAceita);

    const std::string base = p_.nomeBase;
    for (const auto &nome : slBaixar) {
        tamanho_ = cliente_->Consultar(pastaRemota + nome).tamanho;
        // Replacing the program's own archive calls for a restart; run() passes this on with
        // Atualizado and clears it after a failure.
        if (minusculo(nome) == minusculo(base + ".zip"))
            PrecisaReiniciar = true;
        const std::string arquivo = JuntarCaminho(destino, nome);
        baixarUm(pastaRemota + nome, nome, arquivo);
        if (manifesto) {
            const auto it = manifesto->find(nome);
            // A file the manifest does not name is refused, not let through unchecked.
            if (it == manifesto->end())
                throw EAtualizacao(nome + " não consta de SHA256SUMS");
            if (it->second != sha256Arquivo(arquivo))
                throw EAtualizacao("o resumo SHA-256 de " + nome + " não confere com SHA256SUMS");
        }
        // An archive is installed beside its contents too: its local date is what the next run
        // compares with the server's.
        instalacao.arquivos.push_back({arquivo, JuntarCaminho(local, nome)});

        if (minusculo(fs::path(nome).extension().string()) != ".zip")
            continue;
        // The listing is judged before anything is unpacked, and this comes after the digest check
        // above.
        conferirArquivo(arquivo);
        const std::string extraido = JuntarCaminho(destino, nome + ".conteudo");
        const bool doPrograma = arquivoPrograma && nome == base + ".zip";
        for (const auto &relativo : extrair(arquivo, extraido)) {
            Instalacao::Arquivo a{fs::path(extraido) / relativo, pastaLocal / relativo};
            // The executable goes its own way in the plan, with a backup and a replacement in one
            // step. Only the entry at the top of the archive matches, because relativo holds the
            // whole path: "sub/" followed by the same name is an ordinary file.
            if (doPrograma && relativo == base) {
                instalacao.executavel = a;
                instalacao.backup = pastaLocal / (base + "_Backup");
            } else {
                instalacao.arquivos.push_back(a);
            }
        }
    }
    statusELog("Arquivos Atualizados.");
}

// The archive must pass the archiver's test, no entry may leave the folder or be a link, and what it
// expands to must fit under the limit and on the disk. It is read as a zip whatever its bytes say, so its
// sizes come from the central directory, which the archiver holds the entries to.
void TThreadConnection::conferirArquivo(const std::string &arquivo) {
    const std::string nome = fs::path(arquivo).filename().string();
    int codigo = -1;
    std::string saida;
    if (!ExecutarEEsperar(p_.programa7z, {"l", "-slt", "-tzip", arquivo}, true, &codigo, &saida))
        throw EAtualizacao("não foi possível executar " + p_.programa7z);
    // Any code but 0 refuses the archive, 7z's warnings included, and so does the -1 of a crash.
    if (codigo != 0)
        throw EAtualizacao("o arquivo " + nome + " não pôde ser lido pelo 7z");
    const long long total = ConferirListagem7z(saida, nome);
    // The setting is in MB: 500 gives 524288000 bytes. A negative value counts as 0, so only an
    // archive that expands to nothing would pass.
    const long long limite = std::max(0LL, p_.config.LimiteExtracaoMB) * 1024 * 1024;
    if (total > limite)
        throw EAtualizacao("o arquivo " + nome + " se expande em " + std::to_string(total) +
                           " bytes, acima do limite de " + std::to_string(p_.config.LimiteExtracaoMB) +
                           " MB ([Atualizacao] LimiteExtracaoMB)");
    std::error_code ec;
    const auto espaco = fs::space(p_.pasta, ec);
    // If the free space cannot be found out this check is skipped. Archives unpacked earlier in
    // the run already take up their space, so each is measured against what is really left.
    if (!ec && static_cast<unsigned long long>(total) > espaco.available)
        throw EAtualizacao("o arquivo " + nome + " se expande em " + std::to_string(total) +
                           " bytes e o disco da pasta do programa tem " + std::to_string(espaco.available) +
                           " livres");
    // The listing reads only the archive's index; this pass unpacks every entry in memory and
    // compares its checksum, so damaged data shows before any file is written.
    if (!ExecutarEEsperar(p_.programa7z, {"t", "-tzip", arquivo}, true, &codigo, &saida))
        throw EAtualizacao("não foi possível executar " + p_.programa7z);
    if (codigo != 0)
        throw EAtualizacao("o arquivo " + nome + " não passou no teste do 7z (código " +
                           std::to_string(codigo) + ")");
}

// Unpacks into the staging folder; returns the files, relative to it. Anything but folders and plain
// files refuses the archive.
std::vector<std::string> TThreadConnection::extrair(const std::string &arquivo, const std::string &pasta) {
    const std::string nome = fs::path(arquivo).filename().string();
    fs::create_directories(pasta);
    int codigo = -1;
    std::string saida;
    // -y and -aoa answer the questions 7z might ask, which nobody could answer here while the
    // thread waits without limit. -o takes its folder with no blank between.
    if (!ExecutarEEsperar(p_.programa7z, {"x", "-tzip", "-aoa", "-y", "-bd", arquivo, "-o" + pasta}, true,
                          &codigo, &saida))
        throw EAtualizacao("não foi possível executar " + p_.programa7z);
    if (codigo != 0)
        throw EAtualizacao("o arquivo " + nome + " não pôde ser extraído (código " + std::to_string(codigo) +
                           ")");
    std::vector<std::string> arquivos;
    // Walks what is really on disk instead of relying on the listing. The iterator does not enter
    // linked folders, and symlink_status describes the entry itself and not its target.
    for (auto it = fs::recursive_directory_iterator(pasta); it != fs::recursive_directory_iterator(); ++it) {
        const auto st = it->symlink_status();
        const std::string relativo = fs::relative(it->path(), pasta).string();
        if (fs::is_symlink(st))
            throw EAtualizacao("o arquivo " + nome + " traz o link \"" + visivel(relativo) + "\"");
        // Folders are not returned: planejar creates the ones the files need, so an empty folder
        // in the archive is not installed.
        if (fs::is_directory(st))
            continue;
        if (!fs::is_regular_file(st))
            throw EAtualizacao("o arquivo " + nome + " traz \"" + visivel(relativo) +
                               "\", que não é um arquivo");
        arquivos.push_back(relativo);
    }
    // The file system gives entries in no fixed order; sorting makes the plan the same each time.
    std::sort(arquivos.begin(), arquivos.end());
    return arquivos;
}

} // namespace zv::app
