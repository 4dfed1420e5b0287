#pragma once

#include <mutex>

namespace zv::platform::carga {

// A shared library opened at the first call of one of its functions, not at the program's start. The
// network and printing libraries bring two dozen others with them (TLS, Kerberos, LDAP, service
// discovery): the till pays for them when it first sends or prints, never at start-up or at a sale
// screen that only records.
class BibliotecaTardia {
public:
    explicit constexpr BibliotecaTardia(const char *nome) : nome_(nome) {}

    // The function by name, or null when the library or the function cannot be had; the library stays
    // open for the rest of the run.
    template <typename F> F *Funcao(const char *nome) { return reinterpret_cast<F *>(Simbolo(nome)); }
    void *Simbolo(const char *nome);

    // Whether the library has been opened in this process so far (by this loader or anyone else).
    bool Carregada() const;

private:
    const char *nome_;
    std::once_flag aberta_;
    void *handle_ = nullptr;
};

} // namespace zv::platform::carga
