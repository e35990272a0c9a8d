#pragma once

#include <string>
#include <vector>

#include "services/desktop/system_tray/i_system_tray.h"

namespace talvora::test {

// A tray that records what it was asked: "init <language>", "updateMenu <language>".
class RecordingTray final : public ISystemTray {
public:
    std::vector<std::string> calls;

    QCoro::Task<void> init(const std::string& languageCode) override {
        calls.push_back("init " + languageCode);
        co_return;
    }
    QCoro::Task<void> updateMenu(const std::string& languageCode) override {
        calls.push_back("updateMenu " + languageCode);
        co_return;
    }
};

}  // namespace talvora::test
