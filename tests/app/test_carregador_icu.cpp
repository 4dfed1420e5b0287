// The programs' own dlopen: ICU library names are answered from the folder of the ICU already loaded,
// at once; every other name goes through the usual search.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <string>

namespace {

// Full path of the ICU common library the process holds (Qt brings it in).
std::string icuCarregado() {
    std::string caminho;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *dados) {
            const std::string nome = info->dlpi_name ? info->dlpi_name : "";
            if (nome.find("/libicuuc.so.") == std::string::npos)
                return 0;
            *static_cast<std::string *>(dados) = nome;
            return 1;
        },
        &caminho);
    return caminho;
}

TEST(CarregadorIcu, NomesDoIcuNaPastaDoCarregado) {
    const std::string carregado = icuCarregado();
    ASSERT_FALSE(carregado.empty());
    const std::string pasta = carregado.substr(0, carregado.rfind('/') + 1);
    const std::string nome = carregado.substr(pasta.size());

    // The engine's own version opens the library already loaded.
    void *porNome = dlopen(nome.c_str(), RTLD_LAZY);
    ASSERT_NE(porNome, nullptr) << dlerror();
    void *porCaminho = dlopen(carregado.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_EQ(porNome, porCaminho);
    dlclose(porCaminho);
    dlclose(porNome);

    // Versions that are not there fail, with the loader's message naming the folder looked in.
    for (const char *ausente : {"libicuuc.so.5_2", "libicuuc.so.419", "libicui18n.so.4"}) {
        SCOPED_TRACE(ausente);
        dlerror();
        EXPECT_EQ(dlopen(ausente, RTLD_LAZY), nullptr);
        const char *erro = dlerror();
        ASSERT_NE(erro, nullptr);
        EXPECT_TRUE(std::string(erro).starts_with(pasta + ausente)) << erro;
    }
}

TEST(CarregadorIcu, OutrosNomesComoSempre) {
    void *z = dlopen("libz.so.1", RTLD_LAZY);
    EXPECT_NE(z, nullptr) << dlerror();
    if (z)
        dlclose(z);
    EXPECT_NE(dlopen(nullptr, RTLD_LAZY), nullptr);
    dlerror();
    EXPECT_EQ(dlopen("libzv-nao-existe.so.1", RTLD_LAZY), nullptr);
    const char *erro = dlerror();
    ASSERT_NE(erro, nullptr);
    EXPECT_TRUE(std::string(erro).starts_with("libzv-nao-existe.so.1")) << erro;
}

} // namespace
