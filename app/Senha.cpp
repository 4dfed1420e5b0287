/*
 * Makes salted password hashes that describe themselves and checks typed passwords against them.
 * Generating draws a random salt, derives a key and joins prefix, iteration count, salt and key
 * into one text; checking takes that text apart and derives again with the salt and count found in
 * it. The two must therefore agree on the layout. The MD5 function stands apart and shares only
 * the hex writer.
 */
#include "app/Senha.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace zv::app {

namespace {

constexpr std::string_view kPrefixo = "pbkdf2-sha256$";
// Used for new hashes only: a check takes the count from the stored text, so changing this leaves
// existing hashes valid.
constexpr int kIteracoes = 20000;
constexpr size_t kTamanhoSal = 16;
// Changing this would make SenhaConfere refuse the hashes already stored, as it demands exactly
// this length.
constexpr size_t kTamanhoHash = 32;

std::string hex(const unsigned char *p, size_t n) {
    static const char *d = "0123456789abcdef";
    std::string r;
    for (size_t i = 0; i < n; ++i) {
        r += d[p[i] >> 4];
        r += d[p[i] & 15];
    }
    return r;
}

// Decodes two digits per byte, in either case: "4b" gives 4 * 16 + 11 = 75. An odd length or a
// foreign character gives false, and `out` may then hold the bytes decoded so far. Empty text
// gives true and no bytes.
bool deHex(std::string_view s, std::vector<unsigned char> &out) {
    if (s.size() % 2)
        return false;
    auto v = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        const int a = v(s[i]), b = v(s[i + 1]);
        if (a < 0 || b < 0)
            return false;
        out.push_back(static_cast<unsigned char>(a * 16 + b));
    }
    return true;
}

std::vector<unsigned char> derivar(std::string_view senha, const std::vector<unsigned char> &sal,
                                   int iteracoes) {
    std::vector<unsigned char> r(kTamanhoHash);
    if (!PKCS5_PBKDF2_HMAC(senha.data(), static_cast<int>(senha.size()), sal.data(),
                           static_cast<int>(sal.size()), iteracoes, EVP_sha256(), static_cast<int>(r.size()),
                           r.data()))
        throw std::runtime_error("Falha ao calcular o resumo da senha.");
    return r;
}

} // namespace

std::string GerarHashSenha(std::string_view senha) {
    std::vector<unsigned char> sal(kTamanhoSal);
    if (RAND_bytes(sal.data(), static_cast<int>(sal.size())) != 1)
        throw std::runtime_error("Falha ao gerar o sal da senha.");
    const auto h = derivar(senha, sal, kIteracoes);
    return std::string(kPrefixo) + std::to_string(kIteracoes) + "$" + hex(sal.data(), sal.size()) + "$" +
           hex(h.data(), h.size());
}

bool SenhaEmHash(std::string_view armazenada) {
    return armazenada.substr(0, kPrefixo.size()) == kPrefixo;
}

// A stored password in clear gives false whatever was typed; SenhaEmHash lets the caller tell that
// case apart.
bool SenhaConfere(std::string_view armazenada, std::string_view digitada) {
    if (!SenhaEmHash(armazenada))
        return false;
    std::string_view resto = armazenada.substr(kPrefixo.size());
    const auto p1 = resto.find('$');
    // With no first '$' the search starts at 0, because npos + 1 would wrap; the test below then
    // refuses the text.
    const auto p2 = resto.find('$', p1 == std::string_view::npos ? 0 : p1 + 1);
    if (p1 == std::string_view::npos || p2 == std::string_view::npos)
        return false;
    int iteracoes = 0;
    for (char c : resto.substr(0, p1)) {
        // The limit is tested before the multiplication, so the largest value reached is
        // 10,000,000 * 10 + 9 = 100,000,009, which fits an int. An empty count stays 0 and is
        // refused below.
        if (c < '0' || c > '9' || iteracoes > 10'000'000)
            return false;
        iteracoes = iteracoes * 10 + (c - '0');
    }
    std::vector<unsigned char> sal, esperado;
    // The length test must come before the comparison, which reads kTamanhoHash bytes from both
    // sides.
    if (iteracoes <= 0 || !deHex(resto.substr(p1 + 1, p2 - p1 - 1), sal) ||
        !deHex(resto.substr(p2 + 1), esperado) || esperado.size() != kTamanhoHash)
        return false;
    const auto h = derivar(digitada, sal, iteracoes);
    // The comparison takes the same time wherever the first difference lies, unlike memcmp.
    return CRYPTO_memcmp(h.data(), esperado.data(), h.size()) == 0;
}

std::string Md5Hex(std::string_view texto) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(texto.data(), texto.size(), md, &n, EVP_md5(), nullptr);
    return hex(md, n);
}

} // namespace zv::app
