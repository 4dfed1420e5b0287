// Test entry: the screens and SQL drivers need a Qt application (offscreen under ctest).

#include "app/AplicacaoCaixa.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    zv::app::AplicacaoCaixa app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
