/*
 * Gives the base library its operating-system services: code-page conversion, file listing and
 * writing, version marks in binaries, child processes and shared libraries. Paths are trimmed and
 * normalised by one helper before use. The text and log writers share GravarTextoEmArquivo, which
 * throws on failure, and the log writer swallows that. The pointer for blocking input is state of
 * the whole process: it is supplied first, bound once, and read through BlockInputVinculado.
 */
#include "fiscal/base/sistema.h"

#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"
#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef ZV_VERSAO
// Used when the build defines no version. A replacement must also be a string literal, because it
// is joined to the mark at compile time.
#define ZV_VERSAO "0.1"
#endif

extern char **environ;

namespace zv::base {

namespace {

// Version mark that VersaoDoArquivo finds inside our own binaries.
[[gnu::used]] const char kMarcaVersao[] = "@(#)ZORVANA-VERSAO:" ZV_VERSAO;

std::string versaoEmQuatroPartes(std::string v) {
    std::vector<std::string> partes;
    AdicionarTextoDelimitado(Aparar(v), '.', partes, '\0');
    while (partes.size() < 4)
        partes.push_back("0");
    std::string s;
    for (size_t i = 0; i < 4; ++i)
        s += (i ? "." : "") + (partes[i].empty() ? std::string("0") : partes[i]);
    return s;
}

std::string caminho(std::string_view c) {
    return platform::os::NormalizarCaminho(Aparar(c));
}

// The result may point into buffer, so the buffer must outlive its use, and two names needed
// together require two buffers.
const char *nomeDaPagina(int pagina, std::string &buffer) {
    switch (pagina) {
    case 65001:
        return "UTF-8";
    case 1252:
    case 0:
        return "WINDOWS-1252";
    case 28591:
        return "ISO-8859-1";
    case 20127:
        return "ASCII";
    default:
        buffer = "CP" + std::to_string(pagina);
        return buffer.c_str();
    }
}

// A bare name is looked for beside the program first, so a copy there wins over one in PATH. A
// name with a slash is taken as it is.
std::string resolverPrograma(const std::string &comando) {
    if (comando.find('/') != std::string::npos)
        return comando;
    const std::string local = platform::os::PastaDoPrograma() + comando;
    if (access(local.c_str(), F_OK) == 0)
        return local;
    return comando; // searched in PATH by posix_spawnp
}

// fornecida is the last function supplied, vinculada the one callers get, and tentou tells whether
// binding has already happened.
struct EstadoBloqueio {
    std::atomic<TBlockInput> fornecida{nullptr};
    std::atomic<TBlockInput> vinculada{nullptr};
    std::atomic<bool> tentou{false};
};

EstadoBloqueio &estadoBloqueio() {
    // Created at the first call, so it is ready even if other static objects use it during
    // start-up.
    static EstadoBloqueio e;
    return e;
}

} // namespace

// --- Code pages -------------------------------------------------------------------------------------

std::string LimitarPaginaAnsi(std::string_view Texto) {
    // The trip to ANSI and back leaves only what that page can express, still as UTF-8.
    return utf8::DeAnsi(utf8::ParaAnsi(Texto));
}

bool Utf8Valido(std::string_view Bytes) {
    for (size_t i = 0; i < Bytes.size();) {
        char32_t cp = 0;
        const size_t tam = utf8::Sequencia(Bytes, i, cp);
        // A length of 0 marks an invalid sequence; stopping here also keeps the loop from standing
        // still.
        if (tam == 0)
            return false;
        i += tam;
    }
    return true;
}

std::string UTF8ParaTexto(std::string_view Bytes) {
    // One invalid sequence makes the whole input count as ANSI, not just the bad bytes.
    if (Utf8Valido(Bytes))
        return std::string(Bytes);
    return utf8::DeAnsi(Bytes);
}

std::string DecodificarTexto(std::string_view Bytes, bool EhUTF8) {
    return EhUTF8 ? UTF8ParaTexto(Bytes) : utf8::DeAnsi(Bytes);
}

std::string ConverterPaginaCodigo(std::string_view Bytes, int PaginaDestino, int PaginaOrigem) {
    // Equal page numbers return the bytes untouched and unchecked. 0 and 1252 differ as numbers,
    // so that pair still goes through the converter, under the same name.
    if (PaginaDestino == PaginaOrigem)
        return std::string(Bytes);
    std::string b1, b2;
    return platform::os::ConverterPagina(Bytes, nomeDaPagina(PaginaOrigem, b1),
                                         nomeDaPagina(PaginaDestino, b2));
}

// --- Files and folders ------------------------------------------------------------------------------

std::string PastaDoPrograma() {
    return platform::os::PastaDoPrograma();
}

std::string CaminhoComBarra(std::string_view Caminho) {
    std::string c = caminho(Caminho);
    // An empty path stays empty; adding the slash would turn it into the root folder.
    if (!c.empty() && c.back() != '/')
        c.push_back('/');
    return c;
}

std::string CaminhoSemBarra(std::string_view Caminho) {
    std::string c = caminho(Caminho);
    while (!c.empty() && c.back() == '/')
        c.pop_back();
    return c;
}

// The mask is split at its last slash: wildcards work in the file name but not in the folder part.
// Folders that match are listed too, since the type of an entry isn't checked.
void ListarArquivos(std::string_view Mascara, std::vector<std::string> &Lista, bool IncluirCaminho,
                    int Ordenar, int Sentido) {
    Lista.clear();
    const std::string m = caminho(Mascara);
    const size_t barra = m.rfind('/');
    const std::string pasta = barra == std::string::npos ? std::string() : m.substr(0, barra + 1);
    const std::string padrao = barra == std::string::npos ? m : m.substr(barra + 1);
    const std::string prefixo = IncluirCaminho ? pasta : std::string();

    DIR *d = opendir(pasta.empty() ? "." : pasta.c_str());
    // A folder that can't be opened gives an empty list, not an error.
    if (!d)
        return;
    std::vector<std::string> itens;
    while (dirent *e = readdir(d)) {
        const std::string nome = e->d_name;
        // FNM_PERIOD keeps hidden names out unless the mask itself starts with a dot.
        if (nome == "." || nome == ".." || fnmatch(padrao.c_str(), nome.c_str(), FNM_PERIOD) != 0)
            continue;
        std::string item = prefixo + nome;
        // Puts the modification time in front of the name so that the one text sort below orders
        // by time and then by name. A file that can't be examined counts as time 0.
        if (Ordenar == olDataHora) {
            struct stat st {};
            const std::string completo = pasta + nome;
            const int64_t mtime = stat(completo.c_str(), &st) == 0 ? st.st_mtime : 0;
            item = DataHoraParaTextoCompacto(DataHoraDeTempoUnix(mtime)) + "|" + item;
        }
        itens.push_back(std::move(item));
    }
    closedir(d);

    if (Ordenar != olNenhuma) {
        std::stable_sort(itens.begin(), itens.end(), [](const std::string &a, const std::string &b) {
            // Compares without regard to case, then exactly, so names differing only in case don't
            // depend on the order in which the folder returns them.
            const std::string ua = Maiusculas(a), ub = Maiusculas(b);
            return ua != ub ? ua < ub : a < b;
        });
        // Removes only the text up to the first '|', so a '|' inside a file name survives.
        if (Ordenar == olDataHora)
            for (auto &i : itens)
                i.erase(0, i.find('|') + 1);
        // The direction has no effect with olNenhuma, which keeps the order of the folder.
        if (Sentido == slDecrescente)
            std::reverse(itens.begin(), itens.end());
    }
    Lista = std::move(itens);
}

bool ExistemArquivos(std::string_view Mascara) {
    std::vector<std::string> l;
    ListarArquivos(Mascara, l, false, olNenhuma);
    return !l.empty();
}

void GravarTextoEmArquivo(std::string_view Arquivo, std::string_view Conteudo, bool Acrescentar,
                          bool QuebraLinha, bool CriarPastas) {
    if (Aparar(Arquivo).empty())
        return;
    const std::string nome = caminho(Arquivo);
    std::error_code ec;
    const bool existe = std::filesystem::exists(nome, ec);
    // Empty content leaves an existing file as it is, even without Acrescentar, so this call can't
    // be used to empty a file. A file that doesn't exist yet is still created.
    if (existe && Conteudo.empty())
        return;
    // A failure to create the folders isn't reported here; it shows up when the file can't be
    // opened.
    if (!existe && CriarPastas) {
        const auto pai = std::filesystem::path(nome).parent_path();
        if (!pai.empty())
            std::filesystem::create_directories(pai, ec);
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (Acrescentar && existe ? O_APPEND : O_TRUNC);
    const int fd = open(nome.c_str(), flags, 0644);
    if (fd < 0)
        throw std::runtime_error(
            TextoNativo("Erro ao gravar o arquivo: " + nome + " (" + std::strerror(errno) + ")"));
    std::string dados(Conteudo);
    if (QuebraLinha)
        dados += "\r\n";
    // write may accept only part of the data, so the loop goes on from the bytes already taken and
    // repeats a call interrupted by a signal.
    size_t feito = 0;
    while (feito < dados.size()) {
        const ssize_t n = write(fd, dados.data() + feito, dados.size() - feito);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, because close may change errno before the message is built.
            const int erro = errno;
            close(fd);
            throw std::runtime_error(
                TextoNativo("Erro ao gravar o arquivo: " + nome + " (" + std::strerror(erro) + ")"));
        }
        feito += static_cast<size_t>(n);
    }
    close(fd);
}

void GravarArquivoTexto(std::string_view Arquivo, std::string_view Conteudo, bool CriarPastas) {
    GravarTextoEmArquivo(Arquivo, Conteudo, false, false, CriarPastas);
}

void GravarLinhaLog(std::string_view Arquivo, std::string_view Linha, bool Traduzir) {
    if (Aparar(Arquivo).empty())
        return;
    try {
        const std::string l = Traduzir ? TraduzirControles(Linha) : std::string(Linha);
        // An empty line is sent as the line break itself, with no further break added; as empty
        // content it would be ignored on an existing file.
        GravarTextoEmArquivo(Arquivo, l.empty() ? std::string_view("\r\n") : std::string_view(l), true,
                             !l.empty(), false);
    } catch (...) {
        // A log line must never stop the caller.
    }
}

bool ForcarGravacaoEmDisco(std::string_view Nome) {
    const std::string n = Aparar(Nome);
    // An empty name or a drive such as "C:" means the whole volume: the data folder is opened and
    // its file system flushed. Other names flush just that file.
    const bool unidade = n.empty() || (n.size() <= 3 && n.size() >= 2 && n[1] == ':');
    const std::string alvo = unidade ? platform::os::DataRoot() : caminho(n);
    const int fd = open(alvo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = unidade ? syncfs(fd) == 0 : fsync(fd) == 0;
    close(fd);
    return ok;
}

// Reads the file in blocks of 64 KiB and returns the version after the first mark, in four parts.
// The result is empty if the file can't be opened or holds no mark.
std::string VersaoDoArquivo(std::string_view Arquivo) {
    std::ifstream f(caminho(Arquivo), std::ios::binary);
    if (!f)
        return {};
    // The key is assembled here so that only the mark itself holds it whole.
    const std::string chave = std::string("@(#)ZORVANA") + "-VERSAO:";
    std::string bloco(1 << 16, '\0');
    std::string resto;
    while (f) {
        f.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
        const auto lidos = static_cast<size_t>(f.gcount());
        if (lidos == 0)
            break;
        // The tail of the previous block goes in front, so a key split between two blocks is still
        // found.
        std::string janela = resto + bloco.substr(0, lidos);
        const size_t p = janela.find(chave);
        if (p != std::string::npos) {
            std::string v;
            size_t i = p + chave.size();
            while (true) {
                // The version ends at the zero byte or after 64 characters, which bounds the
                // reading of a file whose mark has no end.
                for (; i < janela.size() && janela[i] != '\0' && v.size() < 64; ++i)
                    v.push_back(janela[i]);
                // If the window ended before the zero byte, the text continues in the next block,
                // read just below.
                if (i < janela.size() || v.size() >= 64 || !f)
                    break;
                f.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
                janela.assign(bloco.data(), static_cast<size_t>(f.gcount()));
                i = 0;
                if (janela.empty())
                    break;
            }
            return versaoEmQuatroPartes(v);
        }
        resto = janela.size() > chave.size() ? janela.substr(janela.size() - chave.size()) : janela;
    }
    return {};
}

std::string VersaoDoPrograma() {
    // Skips the key by its length, so this literal must stay equal to the start of kMarcaVersao.
    return versaoEmQuatroPartes(kMarcaVersao + std::strlen("@(#)ZORVANA-VERSAO:"));
}

// --- Processes, libraries and objects ---------------------------------------------------------------

std::vector<std::string> DividirParametros(std::string_view Parametros) {
    std::vector<std::string> args;
    std::string atual;
    bool temItem = false, aspas = false;
    for (size_t i = 0; i < Parametros.size(); ++i) {
        const char c = Parametros[i];
        if (c == '"') {
            if (aspas && i + 1 < Parametros.size() && Parametros[i + 1] == '"') {
                atual.push_back('"');
                ++i;
            } else {
                aspas = !aspas;
            }
            // Records that an item has begun even if it has no characters; without it, "" would
            // not yield an empty argument.
            temItem = true;
        } else if ((c == ' ' || c == '\t') && !aspas) {
            if (temItem)
                args.push_back(std::move(atual));
            atual.clear();
            temItem = false;
        } else {
            atual.push_back(c);
            temItem = true;
        }
    }
    if (temItem)
        args.push_back(std::move(atual));
    return args;
}

// Returns the exit code when it waits and 0 once started when it doesn't. -1 means that the
// program couldn't be started, that waiting failed, or that it didn't end by a normal exit.
int ExecutarPrograma(std::string_view Comando, const std::vector<std::string> &Argumentos, bool Aguardar,
                     int /*Exibicao*/) {
    std::string programa = resolverPrograma(caminho(Comando));
    if (programa.empty())
        return -1;
    std::vector<std::string> args;
    struct stat st {};
    const bool arquivo = stat(programa.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // A regular file without execute permission counts as a document. Argumentos is not passed on
    // in that case.
    if (arquivo && access(programa.c_str(), X_OK) != 0) {
        // A document: hand it to the desktop's opener.
        args = {"xdg-open", programa};
        programa = "xdg-open";
    } else {
        args.push_back(programa);
        args.insert(args.end(), Argumentos.begin(), Argumentos.end());
    }
    // The pointers refer to the strings in args, so args must not change until the program has
    // been started. The null pointer marks the end of the list.
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, programa.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    if (!Aguardar) {
        // Reap it in the background so that no zombie is left behind.
        std::thread([pid] {
            int s = 0;
            while (waitpid(pid, &s, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return 0;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // Only an interruption by a signal repeats the wait.
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status)) {
        // posix_spawnp reports a missing program only through the child's exit code 127.
        return WEXITSTATUS(status);
    }
    return -1;
}

int ExecutarPrograma(std::string_view Comando, std::string_view Parametros, bool Aguardar, int Exibicao) {
    return ExecutarPrograma(Comando, DividirParametros(Parametros), Aguardar, Exibicao);
}

namespace {
// A bare library name refers to the program's folder, not to the system's search path. Loading and
// unloading both use this, so the same name reaches the same library.
std::string caminhoBiblioteca(std::string_view Biblioteca) {
    const std::string b = caminho(Biblioteca);
    if (b.find('/') != std::string::npos)
        return b;
    return platform::os::PastaDoPrograma() + b;
}
} // namespace

bool CarregarFuncaoDLL(std::string_view Biblioteca, std::string_view Funcao, void *&Endereco) {
    Endereco = nullptr;
    if (Aparar(Biblioteca).empty() || Funcao.empty())
        return false;
    const std::string nome = caminhoBiblioteca(Biblioteca);
    // Loaded once: a library already in memory is not referenced again at every look-up.
    void *h = dlopen(nome.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // The probe adds a reference if the library is loaded, and this gives it back. The handle
    // still works because the reference from the first load remains.
    if (h)
        dlclose(h);
    else
        h = dlopen(nome.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return false;
    Endereco = dlsym(h, std::string(Funcao).c_str());
    return Endereco != nullptr;
}

bool DescarregarDLL(std::string_view Biblioteca) {
    if (Aparar(Biblioteca).empty())
        return true;
    const std::string nome = caminhoBiblioteca(Biblioteca);
    void *h = dlopen(nome.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return true;
    // Two closes: the first undoes the probe just made, the second drops the reference kept by
    // CarregarFuncaoDLL. Addresses obtained from the library must not be used after it is
    // unloaded.
    dlclose(h);
    return dlclose(h) == 0;
}

void DefinirBlockInput(TBlockInput Funcao) {
    auto &e = estadoBloqueio();
    e.fornecida.store(Funcao);
    // Before binding, the function is only kept for later; once binding has happened, it replaces
    // the bound one at once.
    if (e.tentou.load())
        e.vinculada.store(Funcao);
}

void VincularBloqueioEntrada() {
    auto &e = estadoBloqueio();
    // The exchange lets just one caller bind, even with several threads; later calls change
    // nothing.
    if (e.tentou.exchange(true))
        return;
    e.vinculada.store(e.fornecida.load());
}

TBlockInput BlockInputVinculado() {
    // Null until binding has taken place or when no function was supplied, so callers must check
    // it.
    return estadoBloqueio().vinculada.load();
}

std::string CodigoErroEmHexa(int64_t Codigo) {
    // Code 0 stands for the current errno, so call this before anything else can change it. Only
    // the low 32 bits are kept: -1 gives "FFFFFFFF".
    const uint32_t c = static_cast<uint32_t>(Codigo == 0 ? errno : Codigo);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s(8, '0');
    for (int i = 0; i < 8; ++i)
        s[7 - i] = kHex[(c >> (4 * i)) & 15];
    return s;
}

void DefinirPropriedadePorNome(IPropriedadesPorNome *Objeto, std::string_view Propriedade,
                               std::string_view Valor) {
    // A null object is accepted and simply ignored.
    if (Objeto)
        Objeto->DefinirPropriedade(Propriedade, Valor);
}

} // namespace zv::base
