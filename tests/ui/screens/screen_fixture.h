#pragma once

#include <functional>
#include <memory>

#include "app/wiring/bloc_wrapper.h"
#include "ui/shell/app.h"
#include "app/wiring/wired_services.h"

namespace talvora::test {

// A shown frame with the views' state holders over WiredServices; whichever screen it is asked
// for, it shows the one the test builds.
class ScreenFixture : public ::testing::Test, protected WiredServices {
protected:
    template <typename View>
    View* _mount(std::function<View*(BlocWrapper&)> build) {
        _blocs = std::make_unique<BlocWrapper>(_registry);
        _app = std::make_unique<App>([this, build](Screen screen) {
            _screens.push_back(screen);
            return build(*_blocs);
        });
        _app->setBlocs(_blocs.get());
        _app->followSettings(_blocs->settingsCubit());
        _app->resize(960, 756);
        _app->show();
        return static_cast<View*>(_app->navigator().currentScreen());
    }

    // The views go before the holders they listen to.
    void TearDown() override {
        _app.reset();
        _blocs.reset();
    }

    std::vector<Screen> _screens;  // every screen the frame was asked for
    std::unique_ptr<BlocWrapper> _blocs;
    std::unique_ptr<App> _app;
};

}  // namespace talvora::test
