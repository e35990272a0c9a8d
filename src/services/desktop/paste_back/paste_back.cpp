/*
 * Returns the focus to a remembered window and sends it the paste keys. rememberSource() has to
 * run while that window is still active; pasteIntoSource() then asks for the focus and lets a
 * timer poll until the window has it or the limit passes. Both ways out go through _end(), which
 * stops the wait and emits finished().
 */
#include "services/desktop/paste_back/paste_back.h"

#include "core/logger.h"

namespace talvora {

PasteBack::PasteBack(std::shared_ptr<IPasteKeys> keys) : PasteBack(std::move(keys), Timing{}) {}

PasteBack::PasteBack(std::shared_ptr<IPasteKeys> keys, Timing timing)
    : _keys(std::move(keys)), _timing(timing) {
    _timer.setInterval(_timing.poll);
    connect(&_timer, &QTimer::timeout, this, [this] { _poll(); });
}

void PasteBack::rememberSource() {
    if (!_enabled || !_keys->available()) return;
    _source = _keys->activeWindow();
}

void PasteBack::pasteIntoSource() {
    if (!_enabled) return;
    // The earlier request gets its own finished(false) before the new wait replaces it.
    if (_waitingFor) _end(false, "another copy came first");
    if (!_keys->available()) return _end(false, "this session cannot send keys to other programs");
    if (!_source) return _end(false, "no window had the focus before the assistant came up");
    if (!_keys->exists(*_source)) return _end(false, "the window it came from is gone");
    _waitingFor = _source;
    _deadline = std::chrono::steady_clock::now() + _timing.limit;
    _keys->activate(*_source);
    _timer.start();
    // The window may have the focus already, so the first look does not wait for a timer interval.
    _poll();
}

void PasteBack::_poll() {
    if (!_waitingFor) return;
    if (_keys->activeWindow() == _waitingFor) {
        // Checked again: the window may have closed while it was being focused.
        if (!_keys->exists(*_waitingFor)) return _end(false, "the window it came from is gone");
        _keys->sendPaste();
        return _end(true, {});
    }
    // Tested after the focus, so a poll that runs late still pastes if the window has become
    // active.
    if (std::chrono::steady_clock::now() >= _deadline)
        _end(false, "the window it came from did not get the focus in time");
}

void PasteBack::_end(bool pasted, const std::string& why) {
    _timer.stop();
    // Cleared before the signal, so a slot that asks for another paste finds no wait in progress.
    _waitingFor.reset();
    printToLog(pasted ? std::string("Pasted into the window the operator came from")
                      : "Not pasted: " + why + "; the response stays on the clipboard");
    emit finished(pasted);
}

}  // namespace talvora
