// Test entry: the windows and the SQL drivers need the till's Qt application (offscreen under ctest).

#include "app/AplicacaoCaixa.h"
#include "app/Utilitarios.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    zv::app::AplicacaoCaixa app(argc, argv);
    zv::app::AjustaFormatoRegional();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
