// Test entry: the sale screen needs a Qt application with widgets (offscreen under ctest).
//
// The engine finds a process that was killed holding the database only when a lock wait of another one
// times out (DeadlockTimeout, 10 s by default); these tests kill one after another, so this program and
// the ones it starts share a configuration that checks after 1 s.

#include "TempDir.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char **argv) {
    namespace fs = std::filesystem;
    zv::test::TempDir conf;
    {
        std::ofstream(fs::path(conf.path()) / "firebird.conf")
            << "ServerMode = SuperClassic\nDeadlockTimeout = 1\n";
        std::error_code ec;
        fs::create_directories(fs::path(conf.path()) / "intl", ec);
        for (const char *p : {"/usr/lib/x86_64-linux-gnu/firebird/3.0/intl", "/usr/lib/firebird/3.0/intl"})
            for (const auto &e : fs::directory_iterator(p, ec))
                fs::copy_file(e.path(), fs::path(conf.path()) / "intl" / e.path().filename(),
                              fs::copy_options::overwrite_existing, ec);
        setenv("FIREBIRD", conf.path().c_str(), 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
