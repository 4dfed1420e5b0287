// libcurl's functions that the program calls, each opening libcurl at its first use and handing the call
// over. A library that cannot be opened answers as libcurl does when it cannot start: CURLE_FAILED_INIT,
// a null handle.

// The plain declarations: the header's type-checking macros would replace the definitions below.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "platform/carga/BibliotecaTardia.h"

#include <cstdarg>

namespace {

zv::platform::carga::BibliotecaTardia &libcurl() {
    static zv::platform::carga::BibliotecaTardia biblioteca("libcurl.so.4");
    return biblioteca;
}

} // namespace

#define ZV_REAL(nome) static const auto real = libcurl().Funcao<decltype(nome)>(#nome)

extern "C" {

CURLcode curl_global_init(long flags) {
    ZV_REAL(curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL *curl_easy_init(void) {
    ZV_REAL(curl_easy_init);
    return real ? real() : nullptr;
}

// Each option takes one value whose type its number tells: a long, a pointer (data or function), a
// curl_off_t or a blob's pointer.
CURLcode curl_easy_setopt(CURL *curl, CURLoption opcao, ...) {
    ZV_REAL(curl_easy_setopt);
    if (!real)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, opcao);
    CURLcode r;
    if (opcao < CURLOPTTYPE_OBJECTPOINT)
        r = real(curl, opcao, va_arg(args, long));
    else if (opcao < CURLOPTTYPE_OFF_T)
        r = real(curl, opcao, va_arg(args, void *));
    else if (opcao < CURLOPTTYPE_BLOB)
        r = real(curl, opcao, va_arg(args, curl_off_t));
    else
        r = real(curl, opcao, va_arg(args, void *));
    va_end(args);
    return r;
}

// Every item is answered through one pointer.
CURLcode curl_easy_getinfo(CURL *curl, CURLINFO item, ...) {
    ZV_REAL(curl_easy_getinfo);
    if (!real)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, item);
    const CURLcode r = real(curl, item, va_arg(args, void *));
    va_end(args);
    return r;
}

CURLcode curl_easy_perform(CURL *curl) {
    ZV_REAL(curl_easy_perform);
    return real ? real(curl) : CURLE_FAILED_INIT;
}

void curl_easy_reset(CURL *curl) {
    ZV_REAL(curl_easy_reset);
    if (real)
        real(curl);
}

void curl_easy_cleanup(CURL *curl) {
    ZV_REAL(curl_easy_cleanup);
    if (real)
        real(curl);
}

const char *curl_easy_strerror(CURLcode codigo) {
    ZV_REAL(curl_easy_strerror);
    return real ? real(codigo) : "Biblioteca libcurl indisponível";
}

char *curl_easy_escape(CURL *curl, const char *texto, int tamanho) {
    ZV_REAL(curl_easy_escape);
    return real ? real(curl, texto, tamanho) : nullptr;
}

void curl_free(void *p) {
    ZV_REAL(curl_free);
    if (real)
        real(p);
}

curl_slist *curl_slist_append(curl_slist *lista, const char *texto) {
    ZV_REAL(curl_slist_append);
    return real ? real(lista, texto) : nullptr;
}

void curl_slist_free_all(curl_slist *lista) {
    ZV_REAL(curl_slist_free_all);
    if (real)
        real(lista);
}

CURLM *curl_multi_init(void) {
    ZV_REAL(curl_multi_init);
    return real ? real() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM *multi, CURL *curl) {
    ZV_REAL(curl_multi_add_handle);
    return real ? real(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM *multi, CURL *curl) {
    ZV_REAL(curl_multi_remove_handle);
    return real ? real(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM *multi, int *correndo) {
    ZV_REAL(curl_multi_perform);
    return real ? real(multi, correndo) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM *multi, curl_waitfd extras[], unsigned int nExtras, int limiteMs,
                          int *prontos) {
    ZV_REAL(curl_multi_poll);
    return real ? real(multi, extras, nExtras, limiteMs, prontos) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM *multi) {
    ZV_REAL(curl_multi_wakeup);
    return real ? real(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg *curl_multi_info_read(CURLM *multi, int *restantes) {
    ZV_REAL(curl_multi_info_read);
    return real ? real(multi, restantes) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM *multi) {
    ZV_REAL(curl_multi_cleanup);
    return real ? real(multi) : CURLM_INTERNAL_ERROR;
}

} // extern "C"
