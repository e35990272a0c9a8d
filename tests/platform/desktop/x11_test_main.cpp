#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "x11_test_display.h"

namespace {

// An X server of the tests' own on a display nobody uses, gone when the tests end.
class Xvfb {
public:
    Xvfb() {
        for (int display = 57; display < 90 && _pid <= 0; ++display) _tryDisplay(display);
    }
    ~Xvfb() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
    }
    bool running() const { return _pid > 0; }
    const std::string& name() const { return _name; }

private:
    void _tryDisplay(int display) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
        const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
        if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) return;
        const std::string name = ":" + std::to_string(display);
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid < 0) return;
        // Up when its socket appears; gone when it could not take the display.
        for (int waited = 0; waited < 100; ++waited) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return;
            if (std::filesystem::exists(socket)) {
                _pid = pid;
                _name = name;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    pid_t _pid = 0;
    std::string _name;
};

}  // namespace

namespace talvora::test {
std::string x11Display;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    Xvfb xvfb;
    if (xvfb.running()) {
        talvora::test::x11Display = xvfb.name();
        setenv("DISPLAY", xvfb.name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int result = 0;
    {
        QApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
