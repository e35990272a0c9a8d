#pragma once

#include <memory>

#include "platform/desktop/fakes/fake_app_window.h"
#include "services/desktop/service_lookup.h"
#include "services/desktop/window_manager/i_window_manager.h"

namespace talvora::test {

// A window manager around a fake window, for services that ask it to show or minimize.
class FakeWindowManager final : public IWindowManager {
public:
    QCoro::Task<void> init() override { co_return; }
    IAppWindow& window() override { return *fakeWindow; }

    std::shared_ptr<FakeAppWindow> fakeWindow = std::make_shared<FakeAppWindow>();
};

template <typename T>
ServiceLookup<T> lookupOf(std::shared_ptr<T> service) {
    return [service] { return service; };
}

}  // namespace talvora::test
