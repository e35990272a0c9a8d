#pragma once

#include <QCoroTask>
#include <functional>
#include <memory>

namespace talvora::library_detail {

// Keeps at most `size` requests in flight: whenever one ends, the next is taken from the source
// and sent, in the order the source gives them. A handful in flight instead of thousands keeps
// the HTTP client out of its own queueing, whose cost grows faster than its queue.
class RequestWindow : public std::enable_shared_from_this<RequestWindow> {
public:
    // Sends one request; completes when it has ended, and never fails.
    using Send = std::function<QCoro::Task<void>()>;
    // The next request to send, or an empty function when there is none for now.
    using Source = std::function<Send()>;

    explicit RequestWindow(int size);

    // Takes requests from `source` from now on and sends as many as there is room for.
    void setSource(Source source);
    // Sends nothing more; the requests in flight run to their end.
    void close();

    int inFlight() const { return _inFlight; }

private:
    void _fill();
    static QCoro::Task<void> _track(std::shared_ptr<RequestWindow> window, Send send);

    int _size;
    int _inFlight = 0;
    bool _filling = false;
    std::shared_ptr<Source> _source;
};

}  // namespace talvora::library_detail
