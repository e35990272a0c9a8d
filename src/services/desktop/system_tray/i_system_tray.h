#pragma once

#include <QCoroTask>

#include <string>

namespace talvora {

// The tray icon with its menu "Open App" / "Close App" in the interface language. The language
// is a code ("en", "pt", "ru"); any other gives English.
class ISystemTray {
public:
    virtual ~ISystemTray() = default;
    // Sets the icon, its click and its menu up. A second init fails.
    virtual QCoro::Task<void> init(const std::string& languageCode) = 0;
    // Rebuilds the menu in the language (the caller waits 100 ms after a change of language).
    virtual QCoro::Task<void> updateMenu(const std::string& languageCode) = 0;
};

}  // namespace talvora
