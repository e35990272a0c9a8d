// From a key press in the search field to the result list painted, with 100,000 responses
// (200 lists of 584 items: 84 folders and 500 responses of about 200 bytes each) on the
// quick-responses screen. Words are typed letter by letter, as an operator types them; the field
// is emptied between words, which brings the tree back; that is measured on its own.
//   bench_ui_search [rounds]
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ui/screens/quick_responses/quick_responses_search_view.h"
#include "ui/screens/quick_responses/tree_body.h"
#include "ui/widgets/custom_text_field.h"
#include "ui_bench_scene.h"

namespace talvora::bench {
namespace {

// Counts paints of the result list and of the tree, wherever they are.
class PaintCounter final : public QObject {
public:
    // Both counters only grow. A waiting step notes the value first and then waits for a higher
    // one, so they are not reset between steps.
    int paints = 0;
    int treePaints = 0;

protected:
    // An item view paints its rows on its viewport, a child widget, so the event arrives there and
    // the view is found as the parent. The comparison with viewport() leaves out other children,
    // such as headers. Returning false lets the event go on to the widget, which still paints.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            auto* view = widget ? qobject_cast<QAbstractItemView*>(widget->parentWidget()) : nullptr;
            if (view && view->viewport() == widget) {
                if (qobject_cast<QuickResponsesSearchView*>(view->parentWidget())) ++paints;
                if (qobject_cast<TreeBody*>(view)) ++treePaints;
            }
        }
        return false;
    }
};

// CPU time of this thread: the figure that other programs on the machine disturb least.
double threadCpuMs() {
    // The clock stands still while the thread sleeps, so waiting inside spinUntil adds nothing,
    // and work done on other threads is not in the figure either.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Takes a copy, so sorting leaves the caller's figures in the order they were measured. An even
// count averages the two middle values: 1, 2, 4, 9 gives 3. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    // With the default 5 rounds there are 65 keystrokes (5 and 8 letters a round), and a share of
    // 0.9 gives 58.5, cut to index 58, the 59th smallest. The min keeps a share of 1 on the last
    // element instead of one past it.
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

}  // namespace
}  // namespace talvora::bench

int main(int argc, char** argv) {
    using namespace talvora;
    using namespace talvora::bench;
    // Has to precede the QApplication, which picks its platform plugin from the environment when
    // it is constructed.
    useOffscreenPlatform();
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QElapsedTimer loading;
    loading.start();
    // The constructor runs the event loop until the tree is visible or its wait times out, so the
    // time printed next covers generating, loading and showing the library.
    UiScene scene(200, 584);
    std::printf("library: %zu items, shown as a tree after %lld ms\n", scene.responses(), loading.elapsed());

    PaintCounter counter;
    // Installed on the application, the filter sees the events of widgets created later too, such
    // as a result view that appears only once a search starts.
    application.installEventFilter(&counter);
    int published = 0;
    scene.bloc().listen(&scene.screen(), [&](const QuickResponsesStatePtr&) { ++published; });

    QWidget* editor = scene.screen().view()->searchField()->editor();
    editor->setFocus();
    const std::vector<std::pair<std::string, std::u16string>> words{{"price", u"price"}, {"доставка", u"доставка"}};
    std::map<std::string, std::vector<double>> byPrefix;
    std::map<std::string, std::vector<double>> cpuByPrefix;
    std::vector<double> all;
    std::vector<double> allCpu;
    std::vector<double> backToTree;
    std::vector<double> backToTreeCpu;
    // The maps sort their keys by bytes; this list keeps the prefixes as they were first typed,
    // for the rows of the table.
    std::vector<std::string> order;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [word, letters] : words) {
            QString typed;
            for (char16_t letter : letters) {
                typed += QChar(letter);
                // Read before the key is sent, so that a state published while sendEvent is still
                // running counts as well.
                const int publishedBefore = published;
                QElapsedTimer timer;
                timer.start();
                const double cpuStart = threadCpuMs();
                // Qt names the key of a letter by its capital.
                const int key = QChar(letter).toUpper().unicode();
                // sendEvent delivers at once and does not take ownership, so the event can live on
                // the stack.
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(letter)));
                QCoreApplication::sendEvent(editor, &press);
                int paintsAtResults = -1;
                // The wait has two stages. First a new state must be published, and the paint
                // count at that moment is kept; then the list must be painted once more. If the
                // count is 7 when the state is noticed, the wait ends at 8. Earlier paints may
                // still show the results of the shorter prefix.
                const bool painted = spinUntil([&] {
                    if (paintsAtResults < 0 && published > publishedBefore) paintsAtResults = counter.paints;
                    return paintsAtResults >= 0 && counter.paints > paintsAtResults;
                });
                // Both figures are taken before the key release is sent, which keeps its handling
                // out of them.
                const double ms = timer.nsecsElapsed() / 1e6;
                const double cpuMs = threadCpuMs() - cpuStart;
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(letter)));
                QCoreApplication::sendEvent(editor, &release);
                if (!painted) {
                    std::fprintf(stderr, "the result list was not painted after '%s'\n", typed.toStdString().c_str());
                    return 1;
                }
                const std::string prefix = typed.toStdString();
                // Later rounds type the same prefixes again and add to the same entries, so each
                // prefix is listed once and its median runs over the rounds.
                if (!byPrefix.contains(prefix)) order.push_back(prefix);
                byPrefix[prefix].push_back(ms);
                cpuByPrefix[prefix].push_back(cpuMs);
                all.push_back(ms);
                allCpu.push_back(cpuMs);
            }
            // Emptying the field brings the tree back, every node collapsed.
            const int treePaintsBefore = counter.treePaints;
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = threadCpuMs();
            // Selecting everything first lets a single backspace empty the field, so the search
            // text changes once and not once for each letter.
            QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
            QCoreApplication::sendEvent(editor, &selectAll);
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &erase);
            if (!spinUntil([&] { return counter.treePaints > treePaintsBefore; })) {
                std::fprintf(stderr, "the tree did not come back\n");
                return 1;
            }
            backToTree.push_back(timer.nsecsElapsed() / 1e6);
            backToTreeCpu.push_back(threadCpuMs() - cpuStart);
            // Runs the events still queued after the tree's paint, so that they are not charged to
            // the first letter of the next word.
            QCoreApplication::processEvents();
        }
    }

    std::printf("%-10s %9s %14s %13s\n", "typed", "results", "median wall ms", "median CPU ms");
    for (const auto& prefix : order) {
        // The search is run again here, outside the timed part, just to count its results.
        const auto results = scene.bloc().search(prefix).size();
        // Cyrillic letters take two bytes and one column.
        const int pad = 10 + static_cast<int>(prefix.size() - QString::fromStdString(prefix).size());
        // For "дос" the prefix has 6 bytes and 3 characters, so pad is 13: printf counts bytes,
        // and the 3 extra keep the columns aligned.
        std::printf("%-*s %9zu %14.1f %13.1f\n", pad, prefix.c_str(), results, median(byPrefix[prefix]),
                    median(cpuByPrefix[prefix]));
    }
    std::printf("all %zu keystrokes: wall median %.1f ms, 90th percentile %.1f ms, worst %.1f ms; CPU median %.1f ms\n",
                all.size(), median(all), percentile(all, 0.9), *std::max_element(all.begin(), all.end()),
                median(allCpu));
    std::printf("emptied field to the tree painted: wall median %.1f ms, CPU median %.1f ms\n", median(backToTree),
                median(backToTreeCpu));
    return 0;
}
