#pragma once

#include <QSize>

namespace talvora {

// What the window placement needs to know about the displays.
class IScreenInfo {
public:
    virtual ~IScreenInfo() = default;
    // The primary display's full size (not its work area) in logical units; empty when unknown.
    virtual QSize primaryDisplaySize() const = 0;
};

}  // namespace talvora
