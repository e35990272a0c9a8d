// What marking the search query costs where it is painted: a result list of 10,000 rows (the
// rows in sight, as the list paints them) and a response of 10,000 characters in the pane, each
// painted with and without a query; and marking the response anew, as a new query does.
//   bench_highlight [rounds]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/quick_responses/show_item_bloc.h"
#include "services/library/i_quick_response_repository.h"
#include "ui/screens/quick_responses/quick_responses_search_view.h"
#include "ui/widgets/plain_text_view.h"

namespace talvora::bench {
namespace {

// The result is the element at index size / 2 of the sorted times: for 200 rounds that is index
// 100, the 101st smallest. A few slow rounds hardly move it, as they would a mean. rounds must be
// at least 1, or there is no element to read.
double medianMs(int rounds, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number; max raises that, and negative values, to 1, so
    // medianMs has a time to return.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::string query = "price";

    std::vector<QuickResponseDetailedData> found;
    for (int i = 0; i < 10000; ++i) {
        found.push_back(QuickResponseDetailedData(
            {.id = i + 1,
             .name = "Delivery price for order group " + std::to_string(i) + " and its Price list",
             .text = "text",
             .path = "Sales > Pricing"}));
    }
    ShowItemBloc showItem;
    QuickResponsesSearchView results(nullptr, showItem);
    results.resize(525, 580);
    results.setResults(found);
    results.show();
    // Pending show and layout events run here, before the viewport's size is taken for the image.
    QApplication::processEvents();
    QWidget* viewport = results.list()->viewport();
    QImage listImage(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    // render paints into the image within the call, so the timer covers the paint without a turn
    // of the event loop.
    const auto paintList = [&] { viewport->render(&listImage); };

    // The sentence below has 50 characters, so the loop ends after 200 copies at exactly 10,000.
    // "price" stands in it twice, "prices" once.
    std::string text;
    while (text.size() < 10000) text += "The price list changes on Monday; ask for prices. ";
    PlainTextView pane(PlainTextView::Height::Scrolls);
    pane.resize(360, 600);
    pane.setText(QString::fromStdString(text));
    pane.show();
    QApplication::processEvents();
    QImage paneImage(pane.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const auto paintPane = [&] { pane.viewport()->render(&paneImage); };

    // The plain figure has to be taken before setHighlight, because the same view is then painted
    // with the query set.
    const double listPlain = medianMs(rounds, paintList);
    results.setHighlight(QString::fromStdString(query));
    const double listMarked = medianMs(rounds, paintList);
    const double panePlain = medianMs(rounds, paintPane);
    pane.setHighlight(QString::fromStdString(query));
    const double paneMarked = medianMs(rounds, paintPane);
    // The pane holds "price" at this point. flip makes the first round set "prices", the second
    // "price" and so on, so no round sets the query that is already there.
    int flip = 0;
    const double remark = medianMs(
        rounds, [&] { pane.setHighlight(QString::fromStdString(++flip % 2 ? "prices" : query)); });

    std::printf(
        "result list, 10,000 rows (%d marks in sight): paint %.3f ms plain, %.3f ms marked "
        "(+%.3f)\n",
        int(results.list()->height() / 40), listPlain, listMarked, listMarked - listPlain);
    std::printf("pane, %zu characters (%zu marks): paint %.3f ms plain, %.3f ms marked (+%.3f)\n",
                text.size(), pane.marked().size(), panePlain, paneMarked, paneMarked - panePlain);
    std::printf("pane, marking a new query in the text: %.3f ms\n", remark);
    return 0;
}

}  // namespace
}  // namespace talvora::bench

int main(int argc, char** argv) { return talvora::bench::run(argc, argv); }
