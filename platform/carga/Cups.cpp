// libcups's functions that the program calls, each opening libcups at its first use and handing the call
// over. A library that cannot be opened answers as a print system that cannot be reached: no queues, no
// job, an error status, and a text that says why.

#include <cups/cups.h>

#include "platform/carga/BibliotecaTardia.h"

namespace {

zv::platform::carga::BibliotecaTardia &libcups() {
    static zv::platform::carga::BibliotecaTardia biblioteca("libcups.so.2");
    return biblioteca;
}

} // namespace

#define ZV_REAL(nome) static const auto real = libcups().Funcao<decltype(nome)>(#nome)

extern "C" {

int cupsGetDests2(http_t *http, cups_dest_t **destinos) {
    ZV_REAL(cupsGetDests2);
    if (real)
        return real(http, destinos);
    if (destinos)
        *destinos = nullptr;
    return 0;
}

void cupsFreeDests(int n, cups_dest_t *destinos) {
    ZV_REAL(cupsFreeDests);
    if (real)
        real(n, destinos);
}

const char *cupsGetOption(const char *nome, int n, cups_option_t *opcoes) {
    ZV_REAL(cupsGetOption);
    return real ? real(nome, n, opcoes) : nullptr;
}

const char *cupsLastErrorString(void) {
    ZV_REAL(cupsLastErrorString);
    return real ? real() : "Biblioteca libcups indisponível";
}

int cupsCreateJob(http_t *http, const char *nome, const char *titulo, int n, cups_option_t *opcoes) {
    ZV_REAL(cupsCreateJob);
    return real ? real(http, nome, titulo, n, opcoes) : 0;
}

http_status_t cupsStartDocument(http_t *http, const char *nome, int trabalho, const char *documento,
                                const char *formato, int ultimo) {
    ZV_REAL(cupsStartDocument);
    return real ? real(http, nome, trabalho, documento, formato, ultimo) : HTTP_STATUS_ERROR;
}

http_status_t cupsWriteRequestData(http_t *http, const char *dados, size_t tamanho) {
    ZV_REAL(cupsWriteRequestData);
    return real ? real(http, dados, tamanho) : HTTP_STATUS_ERROR;
}

ipp_status_t cupsFinishDocument(http_t *http, const char *nome) {
    ZV_REAL(cupsFinishDocument);
    return real ? real(http, nome) : IPP_STATUS_ERROR_INTERNAL;
}

int cupsCancelJob(const char *nome, int trabalho) {
    ZV_REAL(cupsCancelJob);
    return real ? real(nome, trabalho) : 0;
}

} // extern "C"
