#include <QApplication>

#include <gtest/gtest.h>

// Fonts, painting and the preview window need an application object (offscreen under ctest).
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
