// Test entry: before anything starts a thread or the database engine, the process takes a mount namespace
// of its own and mounts a small memory file system as the engine's lock folder (FIREBIRD_LOCK). Nothing of
// it is seen outside this process, and it goes with the process. Without the privilege to mount, the tests
// say so and skip.

#include "PastaBloqueioPequena.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>

namespace zv::test {

std::string &PastaBloqueioPequena() {
    static std::string pasta;
    return pasta;
}
std::string &MotivoSemPastaPequena() {
    static std::string motivo;
    return motivo;
}

} // namespace zv::test

int main(int argc, char **argv) {
    char modelo[] = "/tmp/zv-fblock-pequeno-XXXXXX";
    if (::unshare(CLONE_NEWNS) != 0) {
        zv::test::MotivoSemPastaPequena() = "sem permissão para um espaço de montagem próprio";
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !::mkdtemp(modelo) ||
               ::mount(
                   "tmpfs", modelo, "tmpfs", MS_NOSUID | MS_NODEV,
                   ("size=" + std::to_string(zv::test::kTamanhoPastaBloqueioMB) + "m,mode=0700").c_str()) !=
                   0) {
        zv::test::MotivoSemPastaPequena() = "a pasta de bloqueio pequena não pôde ser montada";
    } else {
        zv::test::PastaBloqueioPequena() = modelo;
        ::setenv("FIREBIRD_LOCK", modelo, 1);
        ::unsetenv("FIREBIRD"); // the engine's configuration is made inside the small folder too
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int r = RUN_ALL_TESTS();
    if (!zv::test::PastaBloqueioPequena().empty()) {
        ::umount2(modelo, MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove(modelo, ec);
    }
    return r;
}
