#include <QCoreApplication>

#include <gtest/gtest.h>

// The Secret Service is reached through GLib's main loop, which a plain QCoreApplication runs on
// Linux (the offscreen GUI platform of the other tests does not).
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
