// The embedded Firebird engine finds ICU at its first attach by trying a few hundred versioned library
// names, oldest first, each through the whole library search: half a second of the till's start. The
// program's own dlopen sends those names straight to the folder of the ICU the process already holds
// (Qt's), where the missing ones fail at once and the engine's version loads as before.

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

namespace {

using FuncDlopen = void *(*)(const char *, int);

bool nomeIcu(const char *arquivo) {
    return std::strchr(arquivo, '/') == nullptr && (std::strncmp(arquivo, "libicuuc.so.", 12) == 0 ||
                                                    std::strncmp(arquivo, "libicui18n.so.", 14) == 0);
}

// The folder (with its final slash) of the ICU common library loaded in the process; empty when none.
std::string pastaIcuCarregada() {
    std::string pasta;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *dados) {
            const char *nome = info->dlpi_name;
            const char *barra = nome ? std::strrchr(nome, '/') : nullptr;
            if (!barra || std::strncmp(barra + 1, "libicuuc.so.", 12) != 0)
                return 0;
            static_cast<std::string *>(dados)->assign(nome, static_cast<size_t>(barra - nome + 1));
            return 1;
        },
        &pasta);
    return pasta;
}

void *dlopenIcu(const char *arquivo, int modo, FuncDlopen original) {
    const std::string pasta = pastaIcuCarregada();
    if (pasta.empty())
        return original(arquivo, modo);
    return original((pasta + arquivo).c_str(), modo);
}

} // namespace

extern "C" void *dlopen(const char *arquivo, int modo) {
    static const auto original = reinterpret_cast<FuncDlopen>(dlsym(RTLD_NEXT, "dlopen"));
    if (arquivo && nomeIcu(arquivo))
        return dlopenIcu(arquivo, modo, original);
    // A jump, not a call: the library search follows the caller's own run path, as without this function.
    return original(arquivo, modo);
}
