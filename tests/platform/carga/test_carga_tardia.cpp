// libcurl and libcups through the program's own entry points: neither is in the process until one of
// its functions is called, and then each call reaches the library with its arguments whole.

#include "platform/carga/BibliotecaTardia.h"

#include <cups/cups.h>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using zv::platform::carga::BibliotecaTardia;

size_t juntar(char *dados, size_t tamanho, size_t n, void *destino) {
    static_cast<std::string *>(destino)->append(dados, tamanho * n);
    return tamanho * n;
}

class ArquivoLocal {
public:
    explicit ArquivoLocal(const std::string &conteudo) {
        std::string modelo = (std::filesystem::temp_directory_path() / "zvcarga-XXXXXX").string();
        const int fd = mkstemp(modelo.data());
        ::close(fd);
        caminho_ = modelo;
        std::ofstream(caminho_, std::ios::binary) << conteudo;
    }
    ~ArquivoLocal() { std::filesystem::remove(caminho_); }
    std::string url() const { return "file://" + caminho_; }

private:
    std::string caminho_;
};

// One test for the whole life of the process's libcurl: before, the easy calls of each argument kind,
// the multi calls, and the lists.
TEST(CargaTardia, CurlSoAbreNaPrimeiraChamadaERepassaCadaTipoDeArgumento) {
    BibliotecaTardia libcurl("libcurl.so.4");
    ASSERT_FALSE(libcurl.Carregada());

    std::string conteudo;
    for (int i = 0; i < 5000; ++i)
        conteudo += static_cast<char>('a' + i % 26);
    ArquivoLocal arquivo(conteudo);
    CURL *curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    EXPECT_TRUE(libcurl.Carregada());

    // Long, text and function-pointer options, and an answer read through a pointer.
    std::string recebido;
    ASSERT_EQ(curl_easy_setopt(curl, CURLOPT_URL, arquivo.url().c_str()), CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &juntar), CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &recebido), CURLE_OK);
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    EXPECT_EQ(recebido, conteudo);
    curl_off_t baixados = 0;
    ASSERT_EQ(curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &baixados), CURLE_OK);
    EXPECT_EQ(baixados, 5000);

    // A curl_off_t option: the transfer starts where it says.
    struct Caso {
        curl_off_t inicio;
        size_t recebidos;
    };
    for (const Caso c : {Caso{4990, 10}, Caso{0, 5000}}) {
        SCOPED_TRACE(c.inicio);
        recebido.clear();
        ASSERT_EQ(curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, c.inicio), CURLE_OK);
        ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
        EXPECT_EQ(recebido, conteudo.substr(5000 - c.recebidos));
    }
    // A blob option is taken (copied) whole.
    const char pem[] = "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n";
    curl_blob blob{const_cast<char *>(pem), sizeof pem - 1, CURL_BLOB_COPY};
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, static_cast<CURLoption>(CURLOPTTYPE_LONG + 9999), 1L),
              CURLE_UNKNOWN_OPTION);
    EXPECT_STREQ(curl_easy_strerror(CURLE_UNKNOWN_OPTION), "An unknown option was passed in to libcurl");

    char *escapado = curl_easy_escape(curl, "a b/ç", 0);
    ASSERT_NE(escapado, nullptr);
    EXPECT_STREQ(escapado, "a%20b%2F%C3%A7");
    curl_free(escapado);

    // The same transfer through the multi interface, as the request engine runs it.
    curl_easy_reset(curl);
    recebido.clear();
    curl_easy_setopt(curl, CURLOPT_URL, arquivo.url().c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &juntar);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &recebido);
    CURLM *multi = curl_multi_init();
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(curl_multi_add_handle(multi, curl), CURLM_OK);
    int correndo = 1;
    for (int voltas = 0; correndo && voltas < 1000; ++voltas) {
        ASSERT_EQ(curl_multi_perform(multi, &correndo), CURLM_OK);
        if (correndo) {
            ASSERT_EQ(curl_multi_poll(multi, nullptr, 0, 100, nullptr), CURLM_OK);
        }
    }
    int restantes = 0;
    CURLMsg *msg = curl_multi_info_read(multi, &restantes);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->msg, CURLMSG_DONE);
    EXPECT_EQ(msg->data.result, CURLE_OK);
    EXPECT_EQ(recebido, conteudo);
    EXPECT_EQ(curl_multi_wakeup(multi), CURLM_OK);
    EXPECT_EQ(curl_multi_remove_handle(multi, curl), CURLM_OK);
    EXPECT_EQ(curl_multi_cleanup(multi), CURLM_OK);
    curl_easy_cleanup(curl);

    curl_slist *lista = curl_slist_append(nullptr, "A: 1");
    lista = curl_slist_append(lista, "B: 2");
    ASSERT_NE(lista, nullptr);
    ASSERT_NE(lista->next, nullptr);
    EXPECT_STREQ(lista->next->data, "B: 2");
    curl_slist_free_all(lista);
    EXPECT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
}

TEST(CargaTardia, CupsSoAbreNaPrimeiraChamada) {
    BibliotecaTardia libcups("libcups.so.2");
    ASSERT_FALSE(libcups.Carregada());
    // No print server here: the queues come back empty, through the library itself.
    setenv("CUPS_SERVER", "/nonexistent/zv-cups.sock", 1);
    cups_dest_t *destinos = reinterpret_cast<cups_dest_t *>(1);
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
    EXPECT_TRUE(libcups.Carregada());
    cupsFreeDests(n, destinos);
    cups_option_t opcao{const_cast<char *>("device-uri"), const_cast<char *>("usb://x")};
    EXPECT_STREQ(cupsGetOption("device-uri", 1, &opcao), "usb://x");
    EXPECT_EQ(cupsGetOption("outra", 1, &opcao), nullptr);
    EXPECT_EQ(cupsCreateJob(CUPS_HTTP_DEFAULT, "Caixa", "doc", 0, nullptr), 0);
    EXPECT_NE(cupsLastErrorString(), nullptr);
}

TEST(CargaTardia, BibliotecaAusenteNaoTemFuncoes) {
    BibliotecaTardia ausente("libzv-nao-existe.so.1");
    EXPECT_EQ(ausente.Simbolo("qualquer"), nullptr);
    EXPECT_FALSE(ausente.Carregada());
    BibliotecaTardia libz("libz.so.1");
    EXPECT_NE(libz.Simbolo("zlibVersion"), nullptr);
    EXPECT_EQ(libz.Simbolo("zv_nao_existe"), nullptr);
}

} // namespace
