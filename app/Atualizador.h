#pragma once

// The updater's work without its window: the account of the maker's FTP server, the FTP client, the
// checks every downloaded file passes and the worker thread that makes one update pass.

#include "platform/os/Logs.h"
#include "platform/os/Settings.h"

#include <QThread>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zv::app {

// This program's version, as the maker's release folders and signed manifests name it.
constexpr const char *kVersaoPrograma = "2,82";

// A failed step of the update; the text is the reason shown after "Erro na Atualização: ".
class EAtualizacao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The update server, from the "Atualizacao" section of zorvana.ini.
struct TConfigAtualizacao {
    std::string Servidor; // empty: no server set, nothing is tried
    int Porta = 21;
    std::string Usuario;
    std::string Senha; // never logged nor shown
    // Explicit TLS (AUTH TLS) is required and the server verified; 1 lets a server without TLS in,
    // with a warning in the log at every run, and only when releases are signed (ChavePublica).
    bool PermitirSemTLS = false;
    // The maker's public key (PEM) that signs the releases: every folder with something to download
    // must then bring SHA256SUMS, naming the release (product, channel, folder, version), and its
    // detached signature SHA256SUMS.sig. A relative path is read from the program folder. Empty: no
    // update is taken, unless PermitirSemAssinatura says otherwise.
    std::string ChavePublica;
    // 1 takes releases without the maker's key, protected only by TLS (and SHA256SUMS when the folder
    // brings one): a store's explicit choice, logged as a warning at every run.
    bool PermitirSemAssinatura = false;
    // The most an archive may expand to, in MB, read from its listing before anything is extracted.
    long long LimiteExtracaoMB = 512;
    // The authority that signs the server's certificate, when not one of the system's.
    std::string ArquivoCA;
    // Passive data connections. Active ones (0) work over plain FTP only: the system's libcurl never
    // starts the TLS handshake on a data connection that the server opens.
    bool Passivo = true;
    int TempoLimite = 60; // seconds without progress before a transfer is abandoned
    // The newest signed release installed so far (written by the updater; empty: none). The program's
    // own version counts when it is newer; a release not newer than both is refused.
    std::string VersaoInstalada;
    // The same for the support tools ("/release/Ferramentas"), which carry versions of their own.
    std::string VersaoFerramentas;

    static TConfigAtualizacao Ler(platform::os::Settings &settings);
};

// The maker's FTP server through libcurl: one control connection kept between the commands.
class TClienteFtp {
public:
    struct Info {
        std::time_t dataHora = 0; // modification time (MDTM, UTC)
        long long tamanho = -1;   // size in bytes (SIZE)
    };
    using Status = std::function<void(const std::string &)>;
    using Progresso = std::function<void(long long feitos)>;

    explicit TClienteFtp(TConfigAtualizacao config, Status status = {});
    ~TClienteFtp();
    TClienteFtp(const TClienteFtp &) = delete;
    TClienteFtp &operator=(const TClienteFtp &) = delete;

    // Connects and logs in; a connected client is first disconnected. Throws EAtualizacao.
    void Conectar();
    void Desconectar();
    bool Conectado() const { return conectado_; }

    // The names the server lists in the folder (NLST), in its order.
    std::vector<std::string> Listar(const std::string &pasta);
    Info Consultar(const std::string &arquivo);
    // Downloads the file into `destino` (created or emptied); a transfer that goes beyond `limite` bytes
    // (when not negative) is abandoned.
    void Baixar(const std::string &arquivo, const std::string &destino, const Progresso &progresso,
                long long limite = -1);

private:
    void preparar(const std::string &caminho);
    void executar(const std::string &oque);

    TConfigAtualizacao config_;
    Status status_;
    void *curl_ = nullptr;
    char erro_[256] = {};
    bool conectado_ = false;
};

// True for a plain file name: not empty, no "/" or "\", not "." or "..", no control characters.
bool NomeArquivoSimples(const std::string &nome);
// A version folder's name read as a number ("2,82" or "2.82"); 0 when it is not one.
double NumeroVersao(const std::string &nome);
// Compares two version numbers ("2,82", "2.9", "3"): < 0 when a is older, 0 when equal, > 0 when newer.
// Both must read as numbers (NumeroVersao > 0); compared exactly, digit by digit, never as floating point.
int CompararNumeroVersao(const std::string &a, const std::string &b);
// The stable version: among the listed entries from the second to the last but one, the last (in
// listing order) that reads as a number greater than 0; empty when none does.
std::string VersaoMaisNova(const std::vector<std::string> &listagem);

// The release's digests, as sha256sum writes them ("<hex>  <name>" or "<hex> *<name>", one a line):
// name -> digest in lower case. Lines without a 64-digit hex digest and a name are left out.
std::map<std::string, std::string> LerManifesto(std::string_view texto);

// What a release folder's SHA256SUMS says of itself, in lines "Campo: valor" beside the digests, so that
// the maker's signature covers them: the product ("PDV", "SERVER"; "Ferramentas" for the support tools),
// the channel ("Estavel", "Beta"; "Ferramentas"), the folder on the server ("/release/Estavel/2,90/PDV/")
// and the version ("2,90"). A field missing is empty; a field given twice throws EAtualizacao.
struct TIdentidadeRelease {
    std::string Produto;
    std::string Canal;
    std::string Pasta;
    std::string Versao;
};
TIdentidadeRelease LerIdentidadeRelease(std::string_view texto);

// True when `assinatura` is the signature of `dados` by the public key in the PEM file: RSA or EC over
// SHA-256 (openssl dgst -sha256 -sign), Ed25519 or Ed448 over the bytes themselves. Throws EAtualizacao
// when the key cannot be read.
bool AssinaturaConfere(const std::string &arquivoChave, std::string_view dados, std::string_view assinatura);

// What "7z l -slt" lists of the archive `nome`: the total size its entries expand to (saturating at the
// largest long long). Throws EAtualizacao for an entry that would leave the extraction folder, a link,
// or a file whose size is not given.
long long ConferirListagem7z(std::string_view saida, const std::string &nome);

// Starts the program with its arguments (no shell) and, when asked, waits for it to end. True when it
// started; `codigoSaida` and `saida` (standard output and error) are filled once it ended.
bool ExecutarEEsperar(const std::string &programa, const std::vector<std::string> &argumentos, bool esperar,
                      int *codigoSaida = nullptr, std::string *saida = nullptr);

// Puts a checked release from the staging folder into the program folder. The whole list of moves is
// journalled (the staging folder's "diario", flushed to disk) before the first rename, and every move can
// be told done or not from the folders alone; so a stop half-way (a kill, a power cut) is finished by
// RetomarInstalacaoInterrompida at the next start or pass, before the staging folder is removed. The
// executable's name always holds a program: the old one is kept as "<base>_Backup" by a second link
// to it, and the new one replaces it in one rename.
class TInstalacaoAtualizacao {
public:
    struct Arquivo {
        std::filesystem::path origem;  // in the staging folder
        std::filesystem::path destino; // in the program folder
    };
    explicit TInstalacaoAtualizacao(std::filesystem::path preparo);

    std::vector<std::filesystem::path> pastas; // folders to create, when missing
    std::vector<Arquivo> arquivos;
    std::optional<Arquivo> executavel; // the new executable, installed last
    std::filesystem::path backup;      // "<base>_Backup" next to the executable
    // [Atualizacao] keys the installed release sets (VersaoInstalada, VersaoFerramentas), kept in the
    // journal for a start that finishes it.
    std::map<std::string, std::string> versoes;

    // Journals and makes every move, then drops the journal. A failure puts back every move made and
    // throws.
    void Executar();

    static constexpr const char *kDiario = "diario";

    // One move of the journal.
    struct Passo {
        enum class Tipo { Pasta, Afastar, Colocar, Ligar, Substituir } tipo;
        std::filesystem::path de, para;
    };

private:
    void planejar();
    void gravarDiario() const;
    bool desfazer() noexcept;

    std::filesystem::path preparo_;
    std::vector<Passo> passos_;
    std::vector<const Passo *> feitos_;
};

// What a start or a pass found of an install stopped half-way.
struct RetomadaAtualizacao {
    bool interrompida = false;                  // a journal was there (and its install is now finished)
    std::map<std::string, std::string> versoes; // the [Atualizacao] keys its release sets
};
// Finishes the install a stop left half-way in the program folder's staging folder, from its journal,
// and drops the journal. Throws EAtualizacao when a move cannot be made: the staging folder and its
// journal are then kept for the next try, and nothing may remove them.
RetomadaAtualizacao RetomarInstalacaoInterrompida(const std::string &pastaPrograma);

// One update pass (started by "Baixar Atualizações"), at the lowest priority. It only talks to the
// server, the file system and the log: the window hears of everything through queued signals.
//
// Every file comes down into a staging folder inside the program folder and is checked there (size,
// archive test and entries, SHA256SUMS digests) before anything is replaced; then the files move into
// place by rename, the running executable last. A failure puts back every file already moved.
class TThreadConnection : public QThread {
    Q_OBJECT
public:
    struct Parametros {
        TConfigAtualizacao config;
        int canal = 0;          // CanalAtualizacao: 0 stable, 1 beta, 2 chosen version
        std::string versao;     // VersaoAtualizacao for channel 2
        std::string pasta;      // program folder
        std::string nomeBase;   // the executable's file name ("zorvana")
        std::string programa7z; // the archiver
    };

    // What a folder's signed manifest must name, and the version it must exceed.
    struct Esperado {
        TIdentidadeRelease identidade; // Versao: the folder's version when it names one, else empty
        std::string instalada;         // the version installed (empty: none)
    };

    TThreadConnection(Parametros parametros, platform::os::ProgramLogs &logs, QObject *pai = nullptr);
    ~TThreadConnection() override;

    // Size in bytes of the file being downloaded.
    long long TamanhoArquivoFTP() const { return tamanho_; }
    const std::string &VersaoAtualizacao() const { return p_.versao; }

    static constexpr const char *kPastaPreparo = ".atualizacao";
    // A release folder's digests and their detached signature by the maker's key; never installed.
    static constexpr const char *kManifesto = "SHA256SUMS";
    static constexpr const char *kAssinatura = "SHA256SUMS.sig";

signals:
    void Status(const QString &texto);
    void TransferenciaIniciada(const QString &arquivo, qint64 tamanho);
    void TransferenciaProgresso(qint64 feitos, qint64 tamanho);
    void TransferenciaConcluida();
    void LimparTela();
    // The connection failed: the whole text of the error dialog.
    void ErroConexao(const QString &texto);
    // A step of the update failed: the whole text of the error dialog.
    void ErroAtualizacao(const QString &texto);
    void Atualizado(bool reiniciar);

protected:
    void run() override;

private:
    using Instalacao = TInstalacaoAtualizacao;

    void log(const std::string &texto);
    void statusELog(const std::string &texto);
    void Conectar();
    void AtualizarRaiz(Instalacao &instalacao);
    void AtualizarFerramentas(Instalacao &instalacao);
    void BaixarArquivos(const std::string &remota, const std::string &local, bool arquivoPrograma,
                        const Esperado &esperado, std::string &versaoAceita, Instalacao &instalacao);
    void baixarUm(const std::string &remoto, const std::string &nome, const std::string &destino);
    std::string chavePublica() const;
    std::map<std::string, std::string> baixarManifesto(const std::string &pastaRemota,
                                                       const std::string &destino, const Esperado &esperado,
                                                       std::string &versaoAceita);
    void conferirIdentidade(const std::string &texto, const std::string &pastaRemota,
                            const Esperado &esperado, std::string &versaoAceita);
    void conferirArquivo(const std::string &caminho);
    std::vector<std::string> extrair(const std::string &arquivo, const std::string &pasta);

    Parametros p_;
    platform::os::ProgramLogs &logs_;
    std::unique_ptr<TClienteFtp> cliente_;
    std::atomic<long long> tamanho_{0};
    std::string preparo_;
    int sequencia_ = 0;

public:
    // The pass's state, as the window may want to know it afterwards.
    bool PrecisaReiniciar = false;
    std::vector<std::string> slArquivos; // names listed in the remote folder
    std::vector<std::string> slBaixar;   // names to download
    std::string sArqLocal;               // local path of the file being compared
    std::time_t ftpDataHora = 0;
    std::time_t localDataHora = 0;
    // The versions the pass installed, as their signed manifests named them (empty: none), for the window
    // to keep as [Atualizacao] VersaoInstalada and VersaoFerramentas.
    std::string VersaoRaizInstalada;
    std::string VersaoFerramentasInstalada;
};

} // namespace zv::app
