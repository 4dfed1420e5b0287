#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

struct stat;

namespace zv::platform::os {

// A text as one log line: line breaks, tabs and the other control characters (and the bidirectional
// overrides, which would reorder what a reader sees) shown escaped ("\n", "\x1B", "\u202E"), a byte
// that is not valid UTF-8 shown as "\xC3" (never taken together with a line break after it), and a
// text longer than `limite` characters cut there, with its whole length noted. Text from outside can
// then neither forge a line of its own nor flood the log.
std::string TextoDeUmaLinha(std::string_view texto, size_t limite = 300);

// One line of a text log: "[dd/mm/yyyy hh:mm:ss] : " + text, CR LF, Windows-1252 bytes. When the file
// already holds `limiteLinhas` lines it is emptied and restarts with the reset line. One event is one
// line: the text is written as TextoDeUmaLinha gives it. Never throws: a log that cannot be written is
// reported on standard error and the caller goes on.
class LogFile {
public:
    using Relogio = std::function<std::chrono::system_clock::time_point()>;

    LogFile(std::string arquivo, long long limiteLinhas);
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    const std::string &Arquivo() const { return arquivo_; }
    bool Escrever(std::string_view texto);

    // For tests: a fixed clock instead of the system's.
    void DefinirRelogio(Relogio relogio) { relogio_ = std::move(relogio); }

    static constexpr const char *kTextoLimite = "Limite de Linhas Atingido! Limpando log...";

private:
    std::string prefixo() const;
    bool escrever(std::string_view texto);
    // Appends to the file kept open, opening it again when the name no longer gives it (`atual`: what
    // the name gave just before, none when it gave nothing).
    void acrescentar(const std::string &texto, const struct stat *atual);
    void fechar();

    std::string arquivo_;
    long long limite_;
    Relogio relogio_;
    std::mutex mutex_;
    // The file's lines as counted, valid while the file keeps the size our last write left: a full log
    // is then not read again for every line written (another writer changes the size).
    long long linhasContadas_ = -1;
    long long tamanhoContado_ = -1;
    // The file's size right after our last line (which ends with its break): at that size the file is
    // not read to see whether its last line is complete.
    long long tamanhoAposLinha_ = -1;
    // The file kept open for appending (O_APPEND: another writer's lines never get overwritten) and
    // which file it is.
    int fd_ = -1;
    unsigned long long dev_ = 0, ino_ = 0;
};

// The program's logs, kept next to the executable.
class ProgramLogs {
public:
    // The logs of the program folder of the data root.
    ProgramLogs();
    explicit ProgramLogs(const std::string &pasta);

    // The program log "logPDV.txt": events and errors, emptied at 3000 lines.
    void Log(std::string_view texto) { log_.Escrever(texto); }
    // The display log "logDisplay.txt": every text shown on the sale screen's display line.
    void LogDisplay(std::string_view texto) { display_.Escrever(texto); }
    // "logNotasOffline.txt": the contingency notes' events, emptied at 3000 lines.
    void LogNotasOffline(std::string_view texto) { notasOffline_.Escrever(texto); }
    // "logUpdate.txt": the updater's steps, emptied at 3000 lines.
    void GravarLogAtualizacao(std::string_view texto) { atualizacao_.Escrever(texto); }

    LogFile &ArquivoLog() { return log_; }
    LogFile &ArquivoDisplay() { return display_; }

    static constexpr long long kLimitePadrao = 3000;
    static constexpr long long kLimiteDisplay = 999'999'999;

private:
    LogFile log_;
    LogFile display_;
    LogFile notasOffline_;
    LogFile atualizacao_;
};

} // namespace zv::platform::os
