#pragma once

// The process's memory as the kernel counts it, for the benchmarks that report it: the peak resident set
// (VmHWM) and the resident set split into anonymous memory (heaps, caches, stacks: ours to cut) and pages
// of mapped files (the libraries' code and data). With ZV_BENCH_MAPAS=1 the resident kilobytes of each
// mapped file and of the anonymous memory go to standard error, the largest first.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zv::bench {

struct MemoriaProcesso {
    long long picoKb = 0, anonimaKb = 0, arquivosKb = 0;
};

inline MemoriaProcesso LerMemoria() {
    MemoriaProcesso m;
    std::ifstream status("/proc/self/status");
    std::string linha;
    while (std::getline(status, linha)) {
        std::istringstream s(linha);
        std::string nome;
        long long kb = 0;
        s >> nome >> kb;
        if (nome == "VmHWM:")
            m.picoKb = kb;
        else if (nome == "RssAnon:")
            m.anonimaKb = kb;
        else if (nome == "RssFile:")
            m.arquivosKb = kb;
    }
    return m;
}

inline void MostrarMapas() {
    std::ifstream smaps("/proc/self/smaps");
    std::map<std::string, long long> porArquivo;
    std::string linha, atual;
    while (std::getline(smaps, linha)) {
        if (linha.empty())
            continue;
        if (linha.find(':') != std::string::npos && linha.rfind("Rss:", 0) == 0) {
            porArquivo[atual] += std::atoll(linha.c_str() + 4);
        } else if (std::isxdigit(static_cast<unsigned char>(linha[0])) && linha.find('-') < 17) {
            // "start-end perms offset dev inode [path]"
            std::istringstream s(linha);
            std::string campo;
            for (int i = 0; i < 5; ++i)
                s >> campo;
            std::getline(s, atual);
            atual.erase(0, atual.find_first_not_of(' '));
            if (atual.empty() || atual[0] == '[')
                atual = "(anônima) " + atual;
        }
    }
    std::vector<std::pair<long long, std::string>> ordem;
    for (const auto &[arquivo, kb] : porArquivo)
        ordem.emplace_back(kb, arquivo);
    std::sort(ordem.rbegin(), ordem.rend());
    for (const auto &[kb, arquivo] : ordem)
        if (kb >= 256)
            std::fprintf(stderr, "%8lld kB  %s\n", kb, arquivo.c_str());
}

// The figures as the benchmark's counters, in MiB.
inline void RegistrarMemoria(benchmark::State &state) {
    const MemoriaProcesso m = LerMemoria();
    state.counters["VmHWM_MiB"] = static_cast<double>(m.picoKb) / 1024;
    state.counters["anonima_MiB"] = static_cast<double>(m.anonimaKb) / 1024;
    state.counters["arquivos_MiB"] = static_cast<double>(m.arquivosKb) / 1024;
    if (const char *mapas = std::getenv("ZV_BENCH_MAPAS"); mapas && std::string(mapas) == "1")
        MostrarMapas();
}

} // namespace zv::bench
