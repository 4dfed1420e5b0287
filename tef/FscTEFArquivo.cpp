/*
 * Keeps the fields of a TEF exchange as one sorted list of raw "key = value" lines and moves that
 * list to and from disk. Keys are not indexed: reading a field scans the list for its prefix and
 * parses the line found into the single shared linha_, so each read replaces the result of the one
 * before. Writing a field removes the old line and inserts the new one in order. Insertion is a
 * binary search, so whatever fills the list must leave it sorted by comparar and free of equal
 * lines.
 */
#include "tef/FscTEFArquivo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <fmt/format.h>

#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "platform/os/ArquivoEntregue.h"
#include "platform/os/CodePage.h"

namespace zv::tef {

namespace {

constexpr std::string_view kSeparador = " = ";

// Order of the list and test for duplicates in one, so both must go through here. Only ASCII
// letters are folded: "abc" equals "ABC", while accented letters compare by their UTF-8 bytes.
// When one text begins the other, the shorter comes first.
int comparar(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'a' && ca <= 'z')
            ca -= 32;
        if (cb >= 'a' && cb <= 'z')
            cb -= 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Trimmed text as an integer; 0 when it is not one.
int64_t inteiro(std::string_view texto) {
    // The whole trimmed text must be a number: " 012 " gives 12, while "12a", an empty text and a
    // value beyond 64 bits all give 0.
    const std::string t = base::Aparar(texto);
    int64_t v = 0;
    auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
    return erro == std::errc() && fim == t.data() + t.size() ? v : 0;
}

std::string utf16ParaUtf8(std::string_view bytes, bool bigEndian) {
    return platform::os::ConverterPagina(bytes, bigEndian ? "UTF-16BE" : "UTF-16LE", "UTF-8");
}

// The text of a file: a byte-order mark chooses the encoding, otherwise it is Windows-1252.
std::string decodificar(const std::string &bytes) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
    if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0)
        return utf16ParaUtf8(std::string_view(bytes).substr(2), false);
    if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0)
        return utf16ParaUtf8(std::string_view(bytes).substr(2), true);
    return platform::os::AnsiParaUtf8(bytes);
}

} // namespace

// Identification 1 with sequence 0 gives "001-000". GravaInformacao and LeLinha build their search
// prefix from this text, so a change here stops them from finding fields already stored.
std::string MontarChaveTEF(int Identificacao, int Sequencia) {
    return fmt::format("{:03d}-{}", Identificacao, base::InteiroComZeros(Sequencia, 3));
}

void TFscTEFLinha::SetLinha(std::string_view linha) {
    linha_ = std::string(linha);
    // The added blank lets a line whose trailing space was lost, such as "001-000 =", still match
    // the separator and count as a field with an empty value.
    const std::string comBranco = linha_ + " ";
    const size_t p = comBranco.find(kSeparador);
    if (p == std::string::npos) {
        identificacao_ = 0;
        sequencia_ = 0;
        informacao_.SetAsString("");
        return;
    }
    const std::string chave = linha_.substr(0, p);
    // When only the added blank completed the separator, p + 3 lies one past the end: for "001-000
    // =" p is 7 and the size 9. substr would throw there, so the value is set to empty instead.
    informacao_.SetAsString(p + 3 <= linha_.size() ? linha_.substr(p + 3) : std::string());
    // Split at the first "-", but never before the fourth character (keys such as "0120000").
    size_t traco = chave.find('-');
    if (traco == std::string::npos || traco < 3)
        traco = 3;
    // In "0120000" there is no dash, so the split falls at 3: identification 12, the fourth
    // character skipped, sequence 0 from "000". In "1234-005" the dash at 4 gives 1234 and 5. Keys
    // that are not numeric read as 0, and only Chave() still tells them apart.
    identificacao_ = static_cast<int>(inteiro(chave.substr(0, std::min(traco, chave.size()))));
    const std::string seq = traco + 1 < chave.size() ? chave.substr(traco + 1, 3) : std::string();
    sequencia_ = static_cast<int16_t>(inteiro(seq));
}

std::string TFscTEFLinha::Chave() const {
    const size_t p = (linha_ + " ").find(kSeparador);
    if (p == std::string::npos)
        return MontarChaveTEF(identificacao_, sequencia_);
    return linha_.substr(0, p);
}

TFscTEFLinha &TFscTEFArquivo::Linha(int Index) {
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and is
    // caught the same way.
    linha_.SetLinha(conteudo_.at(static_cast<size_t>(Index)));
    return linha_;
}

void TFscTEFArquivo::Adicionar(std::string_view linha) {
    auto it = std::lower_bound(conteudo_.begin(), conteudo_.end(), linha,
                               [](const std::string &a, std::string_view b) { return comparar(a, b) < 0; });
    // The line already stored wins, even when the new one differs from it in letter case.
    if (it != conteudo_.end() && comparar(*it, linha) == 0)
        return;
    conteudo_.insert(it, std::string(linha));
}

std::string TFscTEFArquivo::Texto() const {
    std::string r;
    for (const auto &l : conteudo_) {
        if (!r.empty())
            r += '\n';
        r += l;
    }
    return r;
}

std::optional<std::string> LerArquivoComum(const std::string &NomeArquivo) {
    const platform::os::ArquivoEntregue arquivo(NomeArquivo);
    if (!arquivo.Aberto())
        return std::nullopt;
    std::string bytes;
    char bloco[8192];
    for (;;) {
        const ssize_t n = ::read(arquivo.Descritor(), bloco, sizeof bloco);
        // A signal interrupted the read before any byte came, so it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFscTEFArquivo(fmt::format("Erro ao ler o arquivo: {}", NomeArquivo));
        if (n == 0)
            return bytes;
        bytes.append(bloco, static_cast<size_t>(n));
    }
}

void TFscTEFArquivo::LeArquivo(const std::string &NomeArquivo) {
    // The list is emptied first and filled only by the last statement, so after an exception it is
    // empty and never holds the previous file's fields.
    Clear();
    const auto tipo = platform::os::TipoDaEntrada(NomeArquivo);
    if (tipo != platform::os::TipoEntrada::Comum && tipo != platform::os::TipoEntrada::Ausente)
        throw EFscTEFArquivo(fmt::format("Arquivo: {} não é um arquivo comum ({})", NomeArquivo,
                                         platform::os::DescricaoEntrada(tipo)));
    // A missing name passes the check above and is reported here as not found. The result is
    // tested again because the entry can change between the two calls.
    const std::optional<std::string> lido = LerArquivoComum(NomeArquivo);
    if (!lido)
        throw EFscTEFArquivo(fmt::format("Arquivo: {} não encontrado", NomeArquivo));
    const std::string &bytes = *lido;
    const std::string texto = decodificar(bytes);
    // Read whole, then sorted once: placing each line in turn would move the list at every line of a
    // file written in descending order.
    std::vector<std::string> linhas;
    size_t inicio = 0;
    while (inicio < texto.size()) {
        // CR, LF and CR LF each end one line, so "a\r\n\r\nb" gives "a", an empty line and "b". A
        // break at the very end adds no extra line.
        size_t fim = texto.find_first_of("\r\n", inicio);
        if (fim == std::string::npos)
            fim = texto.size();
        linhas.emplace_back(std::string_view(texto).substr(inicio, fim - inicio));
        if (fim < texto.size() && texto[fim] == '\r' && fim + 1 < texto.size() && texto[fim + 1] == '\n')
            ++fim;
        inicio = fim + 1;
    }
    // Of equal lines the first one read stays, as when they are added one by one.
    std::stable_sort(linhas.begin(), linhas.end(),
                     [](const std::string &a, const std::string &b) { return comparar(a, b) < 0; });
    // unique compares neighbours only, so it relies on the sort above and must use the same
    // comparison.
    linhas.erase(std::unique(linhas.begin(), linhas.end(),
                             [](const std::string &a, const std::string &b) { return comparar(a, b) == 0; }),
                 linhas.end());
    conteudo_ = std::move(linhas);
}

// The managers' folders are shared with their group: whatever stands under the name and is not a regular
// file (a link that would carry the fields into another file, a pipe that would hold the till, a folder) is
// refused without being opened. The fields go to a new file of our own beside it, renamed over the name,
// so nothing is ever written through what stood there and a reader never sees them half written.
void TFscTEFArquivo::GravarArquivo(const std::string &NomeArquivo, bool DoFlushToDisk) const {
    std::string texto;
    for (const auto &l : conteudo_)
        texto += l + "\r\n";
    const std::string bytes = platform::os::Utf8ParaAnsi(texto);
    auto falha = [&](int erro) {
        return EFscTEFArquivo(
            fmt::format("Erro ao gravar o arquivo: {}\r\n{}", NomeArquivo, std::strerror(erro)));
    };
    const auto tipo = platform::os::TipoDaEntrada(NomeArquivo);
    if (tipo != platform::os::TipoEntrada::Comum && tipo != platform::os::TipoEntrada::Ausente)
        throw EFscTEFArquivo(fmt::format("Arquivo: {} não é um arquivo comum ({})", NomeArquivo,
                                         platform::os::DescricaoEntrada(tipo)));
    static std::atomic<unsigned> contador{0};
    // Process id and counter keep two writers apart, and the same folder keeps the rename below
    // within one file system, where it replaces the name in a single step.
    const std::string temporario =
        fmt::format("{}.tmp-{}-{}", NomeArquivo, static_cast<long>(::getpid()), ++contador);
    // O_EXCL fails if the temporary name already exists, as a link or otherwise, so no other file
    // is overwritten. Mode 0660, less the umask, leaves the file open to the group.
    const int fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0)
        throw falha(errno);
    int erro = 0;
    // write may take only part of the bytes, so the loop goes on from what was accepted. A result
    // of 0 becomes EIO, since repeating it could go on for ever.
    for (size_t escrito = 0; !erro && escrito < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + escrito, bytes.size() - escrito);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            erro = n < 0 ? errno : EIO;
        else
            escrito += static_cast<size_t>(n);
    }
    if (!erro && DoFlushToDisk && ::fsync(fd) != 0)
        erro = errno;
    // Some write errors appear only at close, so its result counts too, but it does not replace an
    // earlier error.
    if (::close(fd) != 0 && !erro)
        erro = errno;
    if (!erro && ::rename(temporario.c_str(), NomeArquivo.c_str()) != 0)
        erro = errno;
    // The code is kept in erro because unlink may change errno before the message is built.
    if (erro) {
        ::unlink(temporario.c_str());
        throw falha(erro);
    }
    if (DoFlushToDisk) {
        // The rename is recorded in the folder, so the folder follows the file to disk. The slash
        // stays in the path, so that "/x" gives "/" and not an empty name.
        const size_t barra = NomeArquivo.find_last_of('/');
        base::ForcarGravacaoEmDisco(barra == std::string::npos ? "." : NomeArquivo.substr(0, barra + 1));
    }
}

void TFscTEFArquivo::GravaInformacao(std::string_view Chave, std::string_view Informacao) {
    // The separator is part of the prefix, so key "001-00" does not match a line of "001-000".
    const std::string prefixo = std::string(Chave) + std::string(kSeparador);
    auto it = std::find_if(conteudo_.begin(), conteudo_.end(),
                           [&](const std::string &l) { return l.compare(0, prefixo.size(), prefixo) == 0; });
    if (it != conteudo_.end())
        conteudo_.erase(it);
    // An empty value deletes the field. A new value goes through Adicionar because the text after
    // the key also decides the line's place.
    if (!Informacao.empty())
        Adicionar(prefixo + std::string(Informacao));
}

void TFscTEFArquivo::GravaInformacao(std::string_view Chave, const base::TFscInformacao &Informacao) {
    // This and the numbered overloads all end in the text overload. It is virtual, so a derived
    // class that replaces it receives these calls as well.
    GravaInformacao(Chave, std::string_view(Informacao.AsString()));
}

void TFscTEFArquivo::GravaInformacao(int Identificacao, int Sequencia, std::string_view Informacao) {
    GravaInformacao(std::string_view(MontarChaveTEF(Identificacao, Sequencia)), Informacao);
}

void TFscTEFArquivo::GravaInformacao(int Identificacao, int Sequencia,
                                     const base::TFscInformacao &Informacao) {
    GravaInformacao(std::string_view(MontarChaveTEF(Identificacao, Sequencia)),
                    std::string_view(Informacao.AsString()));
}

// The result is the same object that Linha fills, so either call overwrites what the other
// returned. Copy the value before reading a second field.
TFscTEFLinha &TFscTEFArquivo::LeLinha(int Identificacao, int Sequencia) {
    const std::string chave = MontarChaveTEF(Identificacao, Sequencia);
    const std::string prefixo = chave + std::string(kSeparador);
    for (const auto &l : conteudo_)
        if (l.compare(0, prefixo.size(), prefixo) == 0) {
            linha_.SetLinha(l);
            return linha_;
        }
    linha_.SetLinha(prefixo + " ");
    return linha_;
}

} // namespace zv::tef
