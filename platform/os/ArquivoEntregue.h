#pragma once

// Files other programs hand over through a folder (the back office's import files, the order program's
// command and order files). Only a regular file is ever opened: a link (which could point anywhere, a
// file outside the data root among them), a pipe (which would hang the reader), a device or a folder
// standing under a hand-over name is refused without being opened, and set aside by the caller.

#include <string>

namespace zv::platform::os {

// What stands under a name, seen without following a link.
enum class TipoEntrada { Ausente, Comum, Link, Pasta, Pipe, Especial };

TipoEntrada TipoDaEntrada(const std::string &caminho);

// "um link", "uma pasta", "um pipe", "um dispositivo ou arquivo especial" (for the log lines).
const char *DescricaoEntrada(TipoEntrada tipo);

// A hand-over file opened for reading, closed with the object.
class ArquivoEntregue {
public:
    // Opens the file only when it is a regular file: never through a link, and a pipe or device is
    // never opened at all (a pipe swapped in after the check is seen before it is read). `Tipo()` tells
    // what was found; `Aberto()` is false for anything but a regular file.
    explicit ArquivoEntregue(const std::string &caminho);
    ~ArquivoEntregue();
    ArquivoEntregue(const ArquivoEntregue &) = delete;
    ArquivoEntregue &operator=(const ArquivoEntregue &) = delete;

    bool Aberto() const { return fd_ >= 0; }
    TipoEntrada Tipo() const { return tipo_; }
    int Descritor() const { return fd_; }
    long long Tamanho() const { return tamanho_; }

private:
    int fd_ = -1;
    TipoEntrada tipo_ = TipoEntrada::Ausente;
    long long tamanho_ = 0;
};

// Moves the entry itself (a link, not what it points at) into `pasta`, created when missing (a link in
// its place is removed, never followed), beside an earlier one of the same name as
// "<nome>_<n><extensão>". Returns the new path; throws std::runtime_error when it cannot.
std::string AfastarEntrada(const std::string &caminho, const std::string &pasta);

// Writes a file other programs read (an answer, an export): the content goes to a new file beside it and
// is renamed over the name, so whatever stood there (a link, a pipe, an older file) is replaced and never
// written through. Mode 0600 when `reservado`, else 0644. Throws std::runtime_error when it cannot (a
// folder under that name included).
void GravarArquivoComum(const std::string &caminho, const std::string &conteudo, bool reservado = false);

} // namespace zv::platform::os
