#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "x11_test_display.h"

namespace {

// An X server of the tests' own, gone when the tests end. Xvfb picks a free display itself
// and reports it once it listens: test processes start side by side, and a number chosen here
// could be taken by another one between the check and the start.
class Xvfb {
public:
    Xvfb() {
        int ready[2];
        if (pipe(ready) != 0) return;
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        if (pid < 0) {
            close(ready[0]);
            return;
        }
        _pid = pid;
        const std::string number = _readLine(ready[0]);
        close(ready[0]);
        if (number.empty())
            _stop();
        else
            _name = ":" + number;
    }
    ~Xvfb() { _stop(); }
    bool running() const { return !_name.empty(); }
    const std::string& name() const { return _name; }

private:
    // Blocks until Xvfb writes its display number, or gives up when it exits without one.
    static std::string _readLine(int fd) {
        std::string line;
        char c = 0;
        while (read(fd, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    void _stop() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
        _pid = 0;
        _name.clear();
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
