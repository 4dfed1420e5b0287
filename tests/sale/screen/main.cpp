// Test entry: the sale screen needs the till's Qt application with widgets (offscreen under ctest).

#include "app/AplicacaoCaixa.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    zv::app::AplicacaoCaixa app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
