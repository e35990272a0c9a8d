#include <QApplication>

#include <gtest/gtest.h>

// Tests that touch Qt share one application object; widget tests run on the offscreen platform.
int main(int argc, char** argv) {
#if !defined(_WIN32)  // Windows builds of Qt have no offscreen platform; Wine draws on Xvfb.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
