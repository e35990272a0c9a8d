// Resident memory of the quick-responses screen showing the tree, with 10,000 responses (20 lists
// of 584 items: 84 folders and 500 responses of about 200 bytes each) against an empty library.
// Each library is measured in a process of its own:
//   bench_ui_memory            runs each case and prints the differences
//   bench_ui_memory <lists> [open]
//                              one library of <lists> lists, with every row of the tree open when
//                              asked; prints "resident_kib <rss> <trimmed>"
#include <QApplication>
#include <QProcess>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ui/screens/quick_responses/quick_responses_screen.h"
#include "ui/screens/quick_responses/tree_body.h"
#include "ui_bench_scene.h"

namespace {

long residentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

bool measure(const QString& program, const QStringList& arguments, long& rss, long& trimmed) {
    QProcess child;
    child.start(program, arguments);
    if (!child.waitForFinished(600000) || child.exitCode() != 0) return false;
    // The log shares standard output; the figures come on a line of their own.
    const QByteArray output = child.readAllStandardOutput();
    const qsizetype at = output.lastIndexOf("resident_kib ");
    return at >= 0 && std::sscanf(output.constData() + at, "resident_kib %ld %ld", &rss, &trimmed) == 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace talvora::bench;
    useOffscreenPlatform();
    QApplication application(argc, argv);
    if (argc > 1) {
        UiScene scene(static_cast<std::size_t>(std::stoul(argv[1])), 584);
        if (argc > 2) {
            if (auto* tree = qobject_cast<talvora::TreeBody*>(scene.screen().view()->body())) tree->expandAll();
            QCoreApplication::processEvents();
        }
        const long rss = residentKib();
        // What the heap still holds once freed blocks go back to the system.
        malloc_trim(0);
        std::printf("resident_kib %ld %ld\n", rss, residentKib());
        return 0;
    }

    const QString self = QCoreApplication::applicationFilePath();
    long emptyRss = 0, emptyTrimmed = 0, fullRss = 0, fullTrimmed = 0, openRss = 0, openTrimmed = 0;
    if (!measure(self, {"0"}, emptyRss, emptyTrimmed) || !measure(self, {"20"}, fullRss, fullTrimmed) ||
        !measure(self, {"20", "open"}, openRss, openTrimmed)) {
        std::fprintf(stderr, "a measuring run failed\n");
        return 1;
    }
    const auto row = [](const char* what, long rss, long trimmed) {
        std::printf("%-40s %9.1f MiB %9.1f MiB\n", what, rss / 1024.0, trimmed / 1024.0);
    };
    std::printf("%-40s %13s %13s\n", "", "resident", "after trim");
    row("empty library", emptyRss, emptyTrimmed);
    row("10,000 responses, tree shown", fullRss, fullTrimmed);
    row("10,000 responses, every row open", openRss, openTrimmed);
    row("the library costs (tree shown)", fullRss - emptyRss, fullTrimmed - emptyTrimmed);
    row("the library costs (every row open)", openRss - emptyRss, openTrimmed - emptyTrimmed);
    return 0;
}
