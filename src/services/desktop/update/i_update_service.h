#pragma once

#include <QCoroTask>

namespace talvora {

// Looks for a newer version of the assistant in the update feed. Nothing is ever downloaded or
// run: a newer version is offered as a web page to open in the browser.
class IUpdateService {
public:
    virtual ~IUpdateService() = default;
    // Starts one check in the background and then one every hour (none without an http(s) feed).
    virtual QCoro::Task<void> init() = 0;
    // In the background only a newer version is shown; otherwise every outcome is (newer, up to
    // date, feed unreadable). Completes when the check and its dialog are done.
    virtual QCoro::Task<void> getUpdate(bool inBackground = false) = 0;
};

}  // namespace talvora
