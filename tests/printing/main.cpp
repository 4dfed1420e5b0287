#include <QGuiApplication>

#include <gtest/gtest.h>

// Fonts and PDF painting need an application object (offscreen under ctest).
int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
