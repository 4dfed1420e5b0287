// Test entry: the windows and the SQL drivers need a Qt application (offscreen under ctest).

#include "app/Utilitarios.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    zv::app::AjustaFormatoRegional();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
