#pragma once

namespace talvora {

// Whether the assistant starts with the operator's desktop session (into the tray).
class IAutostart {
public:
    virtual ~IAutostart() = default;
    virtual bool isEnabled() const = 0;
    // Writes or removes the system's start entry; raises a Failure when that cannot be done.
    virtual void setEnabled(bool enabled) = 0;
};

}  // namespace talvora
