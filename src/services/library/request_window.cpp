#include "services/library/request_window.h"

#include <algorithm>
#include <utility>

namespace talvora::library_detail {

RequestWindow::RequestWindow(int size) : _size(std::max(1, size)) {}

void RequestWindow::setSource(Source source) {
    _source = std::make_shared<Source>(std::move(source));
    _fill();
}

void RequestWindow::close() { _source.reset(); }

void RequestWindow::_fill() {
    // A request that ends while it is being sent makes its room in the loop below.
    if (_filling) return;
    _filling = true;
    while (_inFlight < _size && _source) {
        // Held: dropping what it will not send may end the download, which closes the window
        // while the source still runs.
        const std::shared_ptr<Source> source = _source;
        Send send = (*source)();
        if (!send && source == _source) break;
        if (!send) continue;  // replaced meanwhile: the new one is asked
        ++_inFlight;
        // Runs on its own; it holds the window until it has made room.
        _track(shared_from_this(), std::move(send));
    }
    _filling = false;
}

QCoro::Task<void> RequestWindow::_track(std::shared_ptr<RequestWindow> window, Send send) {
    auto request = send();
    co_await std::move(request);
    --window->_inFlight;
    window->_fill();
}

}  // namespace talvora::library_detail
