#include "app/startup/deferred_system_tray.h"

#include "core/async.h"
#include "core/first_frame.h"

namespace talvora {

DeferredSystemTray::DeferredSystemTray(std::shared_ptr<ISystemTray> tray)
    : _tray(std::move(tray)) {}

QCoro::Task<void> DeferredSystemTray::init(const std::string& languageCode) {
    _languageCode = languageCode;
    if (!FirstFrame::awaited()) {
        co_await _tray->init(languageCode);
        co_return;
    }
    // Its failures go to the global handler, as they did through the caller's detached start.
    FirstFrame::after([weak = weak_from_this()] {
        if (const auto self = weak.lock()) detach(self->_tray->init(self->_languageCode));
    });
}

QCoro::Task<void> DeferredSystemTray::updateMenu(const std::string& languageCode) {
    _languageCode = languageCode;
    // Before the frame the tray is not set up yet; its set-up takes this language.
    if (FirstFrame::awaited()) co_return;
    co_await _tray->updateMenu(languageCode);
}

}  // namespace talvora
