/*
 * Connects a global key source to the chord recogniser and turns the recognised actions into
 * window requests. init creates the source and starts it with a callback into _onKey, which posts
 * each show or hide to the application's event loop.
 */
#include "services/desktop/key_event_manager/chord_key_event_manager.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core/failure.h"
#include "core/failure_handler.h"
#include "core/logger.h"

namespace talvora {

ChordKeyEventManager::ChordKeyEventManager(SourceFactory makeSource,
                                           ServiceLookup<IWindowManager> windows)
    : _makeSource(std::move(makeSource)), _windows(std::move(windows)) {}

QCoro::Task<void> ChordKeyEventManager::init() {
    if (_keyboardEvent) throw PlainFailure("global keys are already installed");
    // Stored before the start, so a source that fails to start stays set and a further init still
    // throws.
    _keyboardEvent = _makeSource();
    const bool started =
        _keyboardEvent->start([this](int virtualKey, bool isKeyUp) { _onKey(virtualKey, isKeyUp); });
    if (!started) {
        printToLog("Global keys are unavailable (" + _keyboardEvent->unavailableReason() +
                   "); open the assistant from its tray icon");
    }
    co_return;
}

void ChordKeyEventManager::_onKey(int virtualKey, bool isKeyUp) {
    const auto action = _recognizer.handle(virtualKey, isKeyUp);
    // Ordinary typing ends here, and nothing is queued for it.
    if (action == KeyChordRecognizer::Action::None) return;
    // Copies, not this: the request may run after a test has dropped the manager.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [windows = _windows, action] {
            // An exception must not escape into Qt's event loop, so a failed window lookup or call
            // is reported here.
            try {
                IAppWindow& window = windows()->window();
                if (action == KeyChordRecognizer::Action::ShowWindow) {
                    window.show();
                } else {
                    window.blur();
                    window.minimize();
                }
            } catch (...) {
                reportFailure(std::current_exception());
            }
        },
        Qt::QueuedConnection);
}

}  // namespace talvora
