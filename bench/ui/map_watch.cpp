// Times a program from its start to its first window being mapped on the screen, as the window
// manager maps it (the top-level window under the root that holds the program's window), then
// stops the program with SIGTERM and waits for it to end.
//   bench_map_watch [--output FILE] [--timeout SECONDS] -- PROGRAM [ARGUMENTS...]
// Prints "map_ms <milliseconds>" on standard output; the program's own output goes to FILE
// (else /dev/null). Needs DISPLAY; exits 1 when no window came within the time-out.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

bool ownedBy(Display* display, Window window, Atom pidAtom, pid_t pid) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                          &format, &count, &remaining, &data);
    const bool owned = status == Success && type == XA_CARDINAL && format == 32 && count == 1 &&
                       static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data) XFree(data);
    return owned;
}

// The mapped top-level window is the program's own, or the window manager's frame around it.
bool holdsWindowOf(Display* display, Window top, Atom pidAtom, pid_t pid) {
    if (ownedBy(display, top, pidAtom, pid)) return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, top, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = ownedBy(display, children[i], pidAtom, pid);
    if (children) XFree(children);
    return found;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }  // windows that went meanwhile

bool endChild(pid_t pid) {
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output = "/dev/null";
    int timeoutSeconds = 60;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string argument = argv[first];
        if (argument == "--") {
            ++first;
            break;
        }
        if (argument == "--output" && first + 1 < argc) {
            output = argv[++first];
        } else if (argument == "--timeout" && first + 1 < argc) {
            timeoutSeconds = std::atoi(argv[++first]);
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[first]);
            return 2;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr,
                     "usage: bench_map_watch [--output FILE] [--timeout S] -- PROGRAM ...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        close(ConnectionNumber(display));
        execv(argv[first], argv + first);
        std::perror("exec");
        _exit(127);
    }

    const auto deadline = start + std::chrono::seconds(timeoutSeconds);
    double mapMs = -1;
    while (mapMs < 0 && Clock::now() < deadline) {
        if (!XPending(display)) {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.event != root || event.xmap.override_redirect)
            continue;
        const auto at = Clock::now();
        if (holdsWindowOf(display, event.xmap.window, pidAtom, pid))
            mapMs = std::chrono::duration<double, std::milli>(at - start).count();
    }
    endChild(pid);
    XCloseDisplay(display);
    if (mapMs < 0) {
        std::fprintf(stderr, "no window of %s mapped within %d s\n", argv[first], timeoutSeconds);
        return 1;
    }
    std::printf("map_ms %.1f\n", mapMs);
    return 0;
}
