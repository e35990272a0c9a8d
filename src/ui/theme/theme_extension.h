#pragma once

namespace talvora {

// A set of values that a theme carries beyond the toolkit's own, animated between themes.
class ThemeExtension {
public:
    virtual ~ThemeExtension() = default;
};

}  // namespace talvora
