// The fuzz targets' driver in builds without libFuzzer: runs every seed file given (files or folders),
// then a fixed number of inputs made from them by small deterministic mutations (bit flips, bytes
// changed, inserted, removed, pieces of two seeds joined). A crash or a sanitizer report stops the run;
// otherwise it prints how many inputs ran.
//
//   fuzz_<alvo> [-runs=N] [-seed=S] SEMENTE...

#include "AlvoFuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void juntar(const fs::path &caminho, std::vector<std::string> &sementes) {
    std::error_code ec;
    if (fs::is_directory(caminho, ec)) {
        std::vector<fs::path> arquivos;
        for (const auto &e : fs::recursive_directory_iterator(caminho, ec))
            if (e.is_regular_file(ec))
                arquivos.push_back(e.path());
        std::sort(arquivos.begin(), arquivos.end());
        for (const auto &a : arquivos)
            juntar(a, sementes);
        return;
    }
    std::ifstream f(caminho, std::ios::binary);
    if (f)
        sementes.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void executar(const std::string &entrada) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(entrada.data()), entrada.size());
}

std::string mutar(const std::vector<std::string> &sementes, std::mt19937_64 &rng) {
    std::string s = sementes[rng() % sementes.size()];
    const int passos = 1 + static_cast<int>(rng() % 4);
    static const char *marcas[] = {"<",     ">",
                                   "</",    "=",
                                   "\"",    "&amp;",
                                   "&#10;", "\r\n",
                                   "-1",    "999999999999999999",
                                   "1e308", "\xE2\x80\xAE",
                                   "\xFF",  "[",
                                   "]"};
    for (int p = 0; p < passos; ++p) {
        const size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 6) {
        case 0: // bit flip
            if (!s.empty())
                s[pos % s.size()] ^= static_cast<char>(1u << (rng() % 8));
            break;
        case 1: // byte changed
            if (!s.empty())
                s[pos % s.size()] = static_cast<char>(rng() % 256);
            break;
        case 2: // bytes removed
            if (!s.empty())
                s.erase(pos % s.size(), 1 + rng() % 16);
            break;
        case 3: // a token inserted
            s.insert(pos, marcas[rng() % (sizeof marcas / sizeof *marcas)]);
            break;
        case 4: { // a piece of another seed
            const std::string &o = sementes[rng() % sementes.size()];
            if (!o.empty()) {
                const size_t ini = rng() % o.size();
                s.insert(pos, o.substr(ini, 1 + rng() % 256));
            }
            break;
        }
        default: // cut short
            s.resize(pos);
            break;
        }
    }
    return s;
}

} // namespace

int main(int argc, char **argv) {
    long runs = 1000;
    unsigned long long semente = 1;
    std::vector<std::string> sementes;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0)
            runs = std::atol(argv[i] + 6);
        else if (std::strncmp(argv[i], "-seed=", 6) == 0)
            semente = std::strtoull(argv[i] + 6, nullptr, 10);
        else if (argv[i][0] != '-')
            juntar(argv[i], sementes);
    }
    if (sementes.empty())
        sementes.emplace_back();
    for (const auto &s : sementes)
        executar(s);
    std::mt19937_64 rng(semente);
    for (long i = 0; i < runs; ++i)
        executar(mutar(sementes, rng));
    std::printf("%zu sementes, %ld entradas mutadas: nenhuma falha\n", sementes.size(), runs);
    return 0;
}
